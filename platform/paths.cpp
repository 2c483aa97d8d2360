/*
 * Maps device paths onto the NVR_ROOT folder. nvr_root reads the variable once and caches it.
 * dev_path and dev_path_buf both join the root to an absolute path after dropping the root's
 * trailing slashes, and leave relative paths alone.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <cstring>

const char *nvr_root()
{
    static const char *root = [] {
        const char *r = getenv("NVR_ROOT");
        return r ? r : "";
    }();
    return root;
}

std::string dev_path(const char *device_path)
{
    if (!device_path)
        return std::string();
    const char *root = nvr_root();
    if (device_path[0] != '/' || !root[0])
        return std::string(device_path);
    std::string out(root);
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    out += device_path;
    return out;
}

int dev_path_buf(const char *device_path, char *out, size_t size)
{
    if (!out || size == 0)
        return -1;
    out[0] = '\0';
    if (!device_path)
        return -1;
    const char *root = nvr_root();
    size_t rlen = device_path[0] == '/' ? strlen(root) : 0;
    // For example, root "/tmp/dev/" with "/etc/hosts" gives "/tmp/dev/etc/hosts". A root of "/"
    // stays one character long, so the result is "//etc/hosts".
    while (rlen > 1 && root[rlen - 1] == '/')
        rlen--;
    size_t plen = strlen(device_path);
    // The +1 is for the terminator, which the second memcpy copies along with the path.
    if (rlen + plen + 1 > size)
        return -1;
    memcpy(out, root, rlen);
    memcpy(out + rlen, device_path, plen + 1);
    return 0;
}
