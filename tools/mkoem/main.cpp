// mkoem: seals a zip archive as the OEM customisation package the device
// takes at "/oem": encrypted with the key text (platform/aes.h), then Base64.
//
//   mkoem KEY ARCHIVE.zip PACKAGE
//
// The key is at most 32 characters and is given to "/oem" as "aes=KEY".

#include "platform/aes.h"
#include "platform/base64.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool read_all(const char *path, std::vector<unsigned char> *out)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + n);
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: mkoem KEY ARCHIVE.zip PACKAGE\n");
        return 2;
    }
    const char *key = argv[1];
    if (!key[0] || strlen(key) > WEB_AES_KEY_MAX) {
        fprintf(stderr, "mkoem: the key must have 1 to %d characters\n", WEB_AES_KEY_MAX);
        return 2;
    }
    std::vector<unsigned char> plain;
    if (!read_all(argv[2], &plain)) {
        perror(argv[2]);
        return 1;
    }
    std::vector<unsigned char> sealed(plain.size() + WEB_AES_NONCE + WEB_AES_TAG);
    const int n = aesEncryWeb(plain.data(), key, sealed.data(), static_cast<int>(plain.size()));
    if (n < 0) {
        fprintf(stderr, "mkoem: encryption failed\n");
        return 1;
    }
    const std::string text = qx_base64_encode(sealed.data(), static_cast<size_t>(n));
    FILE *out = fopen(argv[3], "wb");
    if (!out || fwrite(text.data(), 1, text.size(), out) != text.size() || fclose(out) != 0) {
        perror(argv[3]);
        return 1;
    }
    return 0;
}
