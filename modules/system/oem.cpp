// The OEM customisation package: Base64 text of an encrypted zip archive,
// unpacked into "/mnt/nand2" once its member names are known to stay there.

#include "modules/system/system.h"

#include "frontend/web_utils.h"
#include "platform/aes.h"
#include "platform/base64.h"
#include "platform/client_files.h"
#include "platform/paths.h"
#include "platform/runner.h"
#include "store/codecs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kArchive[] = "/tmp/oem.zip";
const char kTarget[] = "/mnt/nand2";
const char kMarker[] = "/mnt/nand2/oem_upload";

struct FreeDeleter {
    void operator()(void *p) const { free(p); }
};

uint32_t le16(const unsigned char *p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t le32(const unsigned char *p) { return le16(p) | le16(p + 2) << 16; }

// A member name that would be written outside the target folder: absolute,
// or with a ".." component ('\' counts as a separator too, as unzip reads
// archives made on other systems).
bool escapes(const unsigned char *name, size_t length)
{
    if (length == 0 || memchr(name, 0, length))
        return true;
    if (name[0] == '/' || name[0] == '\\')
        return true;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i == length || name[i] == '/' || name[i] == '\\') {
            if (i - start == 2 && name[start] == '.' && name[start + 1] == '.')
                return true;
            start = i + 1;
        }
    }
    return false;
}

// True when bytes are a zip archive whose every member unpacks inside the
// target: names as above, and no symbolic link (a link member followed by a
// member below it would write through the link). Archives this check cannot
// read whole (ZIP64, damaged directories) are refused.
bool archive_is_safe(const unsigned char *bytes, size_t size)
{
    const size_t eocd_size = 22;
    if (size < eocd_size)
        return false;
    size_t eocd = size - eocd_size;
    const size_t lowest = size > eocd_size + 0xFFFF ? size - eocd_size - 0xFFFF : 0;
    while (!(le32(bytes + eocd) == 0x06054b50 && eocd + eocd_size + le16(bytes + eocd + 20) == size)) {
        if (eocd == lowest)
            return false;
        --eocd;
    }
    const uint32_t entries = le16(bytes + eocd + 10);
    const uint32_t dir_size = le32(bytes + eocd + 12);
    const uint32_t dir_offset = le32(bytes + eocd + 16);
    if (entries == 0xFFFF || dir_offset == 0xFFFFFFFF || le16(bytes + eocd + 4) != 0 ||
        static_cast<uint64_t>(dir_offset) + dir_size > eocd)
        return false;
    size_t pos = dir_offset;
    const size_t end = static_cast<size_t>(dir_offset) + dir_size;
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t header = 46;
        if (pos + header > end || le32(bytes + pos) != 0x02014b50)
            return false;
        const uint32_t made_by_system = bytes[pos + 5];
        const uint32_t name_len = le16(bytes + pos + 28);
        const uint32_t extra_len = le16(bytes + pos + 30);
        const uint32_t comment_len = le16(bytes + pos + 32);
        const uint32_t mode = le32(bytes + pos + 38) >> 16;
        if (pos + header + name_len + extra_len + comment_len > end)
            return false;
        if (escapes(bytes + pos + header, name_len))
            return false;
        if (made_by_system == 3 && S_ISLNK(mode))
            return false;
        pos += header + name_len + extra_len + comment_len;
    }
    return true;
}

// The key that follows "aes=", up to the next '&' of the query (a '&' in a
// key would have reached us encoded) and at most 32 characters.
bool key_of(const char *param, char key[WEB_AES_KEY_MAX + 1])
{
    const char *at = strstr(param, "aes=");
    if (!at)
        return false;
    at += 4;
    const size_t n = strcspn(at, "&");
    const size_t take = n < size_t{WEB_AES_KEY_MAX} ? n : size_t{WEB_AES_KEY_MAX};
    memcpy(key, at, take);
    key[take] = '\0';
    return true;
}

// The upload's temp path: the text before " & ", a file directly under /tmp.
std::string upload_path(const char *param)
{
    const char *cut = strstr(param, " & ");
    std::string path(param, cut ? static_cast<size_t>(cut - param) : strlen(param));
    if (path.size() > 63 || upload_name(path).empty())
        return "";
    return path;
}

// The plain archive, or an empty result when the package is not one.
std::string open_package(const std::string &path, const char *key)
{
    int length = 0;
    std::unique_ptr<char, FreeDeleter> text(qx_get_file_data(path.c_str(), &length));
    if (!text || length <= 0)
        return "";
    const size_t room = qx_base64_decoded_max(static_cast<size_t>(length));
    std::unique_ptr<unsigned char[]> sealed(new unsigned char[room]);
    const int sealed_len = qx_base64_decode(text.get(), static_cast<size_t>(length), sealed.get(), room);
    text.reset();
    if (sealed_len <= 0)
        return "";
    std::string plain(static_cast<size_t>(sealed_len), '\0');
    const int plain_len = aesDecryWeb(sealed.get(), key, reinterpret_cast<unsigned char *>(plain.data()), sealed_len);
    if (plain_len <= 0)
        return "";
    plain.resize(static_cast<size_t>(plain_len));
    return plain;
}

Answer refuse() { return Answer::text("ERROR"); }

} // namespace

Answer on_upload_oem(const char *param)
{
    if (!param)
        return refuse();
    char key[WEB_AES_KEY_MAX + 1];
    if (!key_of(param, key))
        return refuse();
    const std::string upload = upload_path(param);
    if (upload.empty())
        return refuse();
    const std::string plain = open_package(upload, key);
    if (plain.empty())
        return refuse();
    unlink(dev_path(upload.c_str()).c_str());
    if (!archive_is_safe(reinterpret_cast<const unsigned char *>(plain.data()), plain.size()))
        return refuse();
    if (qx_wirte_file_data(kArchive, plain.data(), static_cast<int>(plain.size())) != 0)
        return refuse();
    const std::string archive = dev_path(kArchive);
    const std::string target = dev_path(kTarget) + "/";
    const char *const argv[] = {"unzip", "-o", archive.c_str(), "-d", target.c_str(), nullptr};
    // unzip lists what it unpacks: that must not reach the answer.
    run_command_to_file(argv, "/dev/null", true);
    // unzip's 1 means warnings only: everything was unpacked.
    const int status = run_command_last_status();
    const bool unpacked = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
    unlink(archive.c_str());
    if (!unpacked)
        return refuse();
    const int fd = open(dev_path(kMarker).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
    return Answer::text("OK");
}
