// AES-256-GCM sealing of web packages with libcrypto.

#include "platform/aes.h"
#include "platform/crypto_ready.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>
#include <memory>

namespace {

// Deleter for the cipher context, so every early return in both functions frees it.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Makes the 32-byte AES-256 key as the SHA-256 digest of the key characters. strnlen stops at
// WEB_AES_KEY_MAX + 1, so a 33-character key is seen as too long without reading further. Null and
// empty keys fail as well.
bool derive_key(const char *key, unsigned char out[SHA256_DIGEST_LENGTH])
{
    if (!key)
        return false;
    crypto_ready();
    const size_t n = strnlen(key, WEB_AES_KEY_MAX + 1);
    if (n == 0 || n > WEB_AES_KEY_MAX)
        return false;
    SHA256(reinterpret_cast<const unsigned char *>(key), n, out);
    return true;
}

} // namespace

int aesDecryWeb(const unsigned char *data, const char *key, unsigned char *output, int length)
{
    unsigned char k[SHA256_DIGEST_LENGTH];
    // Data shorter than nonce plus tag (28 bytes) is refused. Exactly 28 bytes is an empty
    // package, with cipher_len 0.
    if (!data || !output || length < WEB_AES_NONCE + WEB_AES_TAG || !derive_key(key, k))
        return -1;
    const int cipher_len = length - WEB_AES_NONCE - WEB_AES_TAG;
    Ctx ctx(EVP_CIPHER_CTX_new());
    int n = 0, tail = 0;
    unsigned char tag[WEB_AES_TAG];
    // The tag is the last 16 bytes. For length 100, cipher_len is 72 and the tag starts at offset
    // 84.
    memcpy(tag, data + WEB_AES_NONCE + cipher_len, sizeof tag);
    // The IV length must be set between the cipher init and the key/nonce init. The tag must be
    // set before DecryptFinal_ex, which is the call that reports a mismatch.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, WEB_AES_NONCE, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, k, data) != 1 ||
        (cipher_len > 0 && EVP_DecryptUpdate(ctx.get(), output, &n, data + WEB_AES_NONCE, cipher_len) != 1) ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, WEB_AES_TAG, tag) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), output + n, &tail) != 1) {
        // Nothing of a refused package may be used.
        memset(output, 0, static_cast<size_t>(cipher_len));
        return -1;
    }
    return n + tail;
}

int aesEncryWeb(const unsigned char *plain, const char *key, unsigned char *output, int length)
{
    unsigned char k[SHA256_DIGEST_LENGTH];
    // plain may be null only when length is 0.
    if ((!plain && length > 0) || !output || length < 0 || !derive_key(key, k))
        return -1;
    // The nonce is generated straight into the first 12 bytes of output. The cipher text follows
    // it and the tag is appended behind that.
    unsigned char *nonce = output;
    if (RAND_bytes(nonce, WEB_AES_NONCE) != 1)
        return -1;
    Ctx ctx(EVP_CIPHER_CTX_new());
    int n = 0, tail = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, WEB_AES_NONCE, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, nonce) != 1 ||
        (length > 0 && EVP_EncryptUpdate(ctx.get(), output + WEB_AES_NONCE, &n, plain, length) != 1) ||
        EVP_EncryptFinal_ex(ctx.get(), output + WEB_AES_NONCE + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, WEB_AES_TAG, output + WEB_AES_NONCE + n + tail) != 1)
        return -1;
    // For 10 plain bytes this is 12 + 10 + 16 = 38.
    return WEB_AES_NONCE + n + tail + WEB_AES_TAG;
}
