/*
 * Puts NVR_ROOT, minus its trailing slashes, before an absolute path: "/srv/x/" and "/dev/mtd1"
 * give "/srv/x/dev/mtd1"; a root made only of slashes changes nothing.
 */
#include "update/devroot.h"

#include <cstdlib>
#include <cstring>

std::string upd_root_path(const char *path)
{
    if (!path)
        return std::string();
    const char *root = getenv("NVR_ROOT");
    if (!root || !*root || path[0] != '/')
        return std::string(path);
    std::string out(root);
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    if (out == "/")
        return std::string(path);
    out += path;
    return out;
}
