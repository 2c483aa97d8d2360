// Client-named files: whatever name a client sends, the folder check takes
// only one plain component, and nothing it opens is a file outside the
// folder, whether reached by "..", an absolute path or a link.

#include "platform/client_files.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

static struct stat g_secret;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static char root[] = "/tmp/fuzzfiles.XXXXXX";
    if (!mkdtemp(root))
        abort();
    setenv("NVR_ROOT", root, 1);
    const std::string r(root);
    mkdir((r + "/box").c_str(), 0700);
    mkdir((r + "/box/sub").c_str(), 0700);
    for (const char *f : {"/secret", "/box/a", "/box/..x", "/box/sub/b"}) {
        const int fd = open((r + f).c_str(), O_WRONLY | O_CREAT, 0600);
        if (fd < 0)
            abort();
        close(fd);
    }
    if (symlink((r + "/secret").c_str(), (r + "/box/out").c_str()) != 0 ||
        symlink("../secret", (r + "/box/up").c_str()) != 0 || symlink("a", (r + "/box/in").c_str()) != 0 ||
        mkfifo((r + "/box/fifo").c_str(), 0600) != 0 || stat((r + "/secret").c_str(), &g_secret) != 0)
        abort();
    return 0;
}

// Whether fd is the file outside the folder.
static bool is_secret(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_dev == g_secret.st_dev && st.st_ino == g_secret.st_ino;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the folder's rules; the rest is the client's text,
    // zero bytes included.
    const unsigned rules = data[0] & 3u;
    const std::string_view name(reinterpret_cast<const char *>(data + 1), size - 1);

    const bool plain = plain_file_name(name, rules);
    const bool expected =
        !name.empty() && name.size() <= NAME_MAX && name != "." && name != ".." && name.find('/') == name.npos &&
        name.find('\0') == name.npos &&
        (!(rules & NAME_NO_DOTS_OR_BACKSLASH) || (name.find("..") == name.npos && name.find('\\') == name.npos)) &&
        (!(rules & NAME_NOT_HIDDEN) || name[0] != '.');
    if (plain != expected)
        abort();

    // A path is inside the folder exactly when it is the folder, '/' and a
    // plain name; the name given back is that last part.
    const std::string path = "/box/" + std::string(name);
    const std::string_view got = name_in_folder(path, "/box");
    if (plain_file_name(name) ? got != name : !got.empty())
        abort();
    const std::string_view raw(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::string_view inside = name_in_folder(raw, "/box");
    if (!inside.empty() && std::string("/box/").append(inside) != raw)
        abort();

    for (FolderLinks links : {FolderLinks::refuse, FolderLinks::inside}) {
        const int fd = open_in_folder("/box", name, links, rules);
        if (fd < 0)
            continue;
        const bool wrong = !plain || is_secret(fd) || (links == FolderLinks::refuse && (name == "in" || name == "out"));
        close(fd);
        if (wrong)
            abort();
    }
    if (regular_file_in_folder("/box", name) &&
        (!plain_file_name(name) || name == "in" || name == "out" || name == "up"))
        abort();
    return 0;
}
