/*
 * Turns a client's name into a file inside one chosen folder. A name passes plain_file_name first.
 * Then either openat with O_NOFOLLOW is used on the folder's descriptor (refuse), or realpath is
 * used with a prefix test (inside). keep_if_regular then accepts only regular files. copy_file
 * writes into an mkostemp file beside the target, copies exactly the source's size, syncs and
 * renames.
 */
#include "platform/client_files.h"

#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder as a descriptor: links on the way to it are resolved, so a
// name is then looked up in the folder itself.
int open_folder(const char *folder)
{
    if (!folder)
        return -1;
    // O_DIRECTORY makes the open fail when the folder path names something other than a directory.
    return open(dev_path(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A descriptor of a regular file, or -1 (the descriptor closed). Opened
// without blocking so that a FIFO in its place cannot stall the request.
int keep_if_regular(int fd)
{
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// O_NOFOLLOW fails with ELOOP when the last component is a link. O_NONBLOCK keeps a FIFO from
// waiting for a writer. O_NOCTTY stops a terminal becoming the controlling one.
const int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int open_refusing_links(const char *folder, const std::string &name)
{
    const int dir = open_folder(folder);
    if (dir < 0)
        return -1;
    // name is a single component, so only a link at the name itself could be met, and O_NOFOLLOW
    // refuses it. The folder descriptor is closed whether or not this succeeds.
    const int fd = openat(dir, name.c_str(), kReadFlags);
    close(dir);
    return keep_if_regular(fd);
}

// Both the folder and the file resolved; the file must still lie below the
// folder once every link on its way is followed.
int open_within(const char *folder, const std::string &name)
{
    const std::string dir = dev_path(folder);
    char real_dir[PATH_MAX];
    char real_file[PATH_MAX];
    if (!realpath(dir.c_str(), real_dir) || !realpath((dir + "/" + name).c_str(), real_file))
        return -1;
    const size_t n = strlen(real_dir);
    // A matching prefix alone is not enough: with "/data/lang", the file "/data/language/x"
    // matches n bytes but has 'u' at n. The root folder "/" is accepted because there real_file[1]
    // is the name's first character.
    const bool below = strncmp(real_file, real_dir, n) == 0 && (real_file[n] == '/' || (n == 1 && real_dir[0] == '/'));
    if (!below)
        return -1;
    // The resolved path holds no links, so O_NOFOLLOW in kReadFlags does not refuse a link that
    // was followed within the folder.
    return keep_if_regular(open(real_file, kReadFlags));
}

// Copies exactly size bytes: a source that grows while it is read does not
// keep the request busy, one that shrinks is a failed copy.
bool copy_bytes(int in, int out, off_t size)
{
    char buf[65536];
    while (size > 0) {
        // Each read is capped at the buffer: 100000 bytes are read as 65536, then 34464.
        const size_t want = size < static_cast<off_t>(sizeof buf) ? static_cast<size_t>(size) : sizeof buf;
        const ssize_t r = read(in, buf, want);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            // A zero read means the source ended before size bytes. EIO is set so the caller sees
            // a real errno.
            if (r == 0)
                errno = EIO;
            return false;
        }
        if (!write_all(out, buf, static_cast<size_t>(r)))
            return false;
        size -= r;
    }
    return true;
}

} // namespace

bool write_all(int fd, const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        // A short write advances past what was taken. A zero write is reported as EIO rather than
        // looping forever.
        const ssize_t w = write(fd, bytes, size);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        bytes += w;
        size -= static_cast<size_t>(w);
    }
    return true;
}

bool plain_file_name(std::string_view name, unsigned rules)
{
    if (name.empty() || name.size() > NAME_MAX || name == "." || name == "..")
        return false;
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    // ".." is refused anywhere in the name, so "a..b" fails too, not only the component "..".
    if ((rules & NAME_NO_DOTS_OR_BACKSLASH) &&
        (name.find("..") != std::string_view::npos || name.find('\\') != std::string_view::npos))
        return false;
    if ((rules & NAME_NOT_HIDDEN) && name[0] == '.')
        return false;
    return true;
}

std::string_view name_in_folder(std::string_view path, std::string_view folder)
{
    // "/tmp/a.pem" with "/tmp" passes: its size is 10 > 5, the prefix matches and path[4] is '/'.
    // "/tmpx/a" fails at path[4], and "/tmp/" fails the size test.
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
        return {};
    const std::string_view name = path.substr(folder.size() + 1);
    // A deeper path such as "/tmp/a/b" gives "a/b", which plain_file_name refuses.
    return plain_file_name(name) ? name : std::string_view();
}

bool regular_file_in_folder(const char *folder, std::string_view name)
{
    if (!plain_file_name(name))
        return false;
    const int dir = open_folder(folder);
    if (dir < 0)
        return false;
    struct stat st;
    // AT_SYMLINK_NOFOLLOW stats a link itself, so a link at the name is not S_ISREG even when it
    // points to a regular file.
    const bool regular = fstatat(dir, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    close(dir);
    return regular;
}

std::string_view upload_name(std::string_view path)
{
    const std::string_view name = name_in_folder(path, UPLOAD_DIR);
    return regular_file_in_folder(UPLOAD_DIR, name) ? name : std::string_view();
}

int open_in_folder(const char *folder, std::string_view name, FolderLinks links, unsigned rules)
{
    if (!folder || !plain_file_name(name, rules))
        return -1;
    const std::string plain(name);
    return links == FolderLinks::refuse ? open_refusing_links(folder, plain) : open_within(folder, plain);
}

int copy_file(const std::string &from, const std::string &to, int mode)
{
    // A link at from fails the open with ELOOP.
    const int in = open(from.c_str(), kReadFlags);
    if (in < 0)
        return -1;
    struct stat st;
    const bool got = fstat(in, &st) == 0;
    if (!got || !S_ISREG(st.st_mode)) {
        // A file that is not regular reports EINVAL. A failed fstat keeps its own errno, saved
        // across close.
        const int e = got ? EINVAL : errno;
        close(in);
        errno = e;
        return -1;
    }
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
    std::string temp = to + ".XXXXXX";
    // The temporary file sits in to's folder, so the rename stays on one file system and replaces
    // to in one step.
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const int e = errno;
        close(in);
        errno = e;
        return -1;
    }
    // With -1 only the source's 0777 bits are kept. An explicit mode may also carry setuid, setgid
    // and sticky bits (07777).
    const mode_t bits = mode < 0 ? st.st_mode & 0777 : static_cast<mode_t>(mode) & 07777;
    // Each step runs only if the previous one succeeded. fsync comes before the rename so the
    // renamed file already holds its data.
    bool ok = fchmod(out, bits) == 0 && copy_bytes(in, out, st.st_size) && fsync(out) == 0;
    int e = errno;
    close(in);
    // A close error counts only when nothing failed before it, so the first errno is the one
    // reported.
    if (close(out) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && rename(temp.c_str(), to.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    // The temporary file is removed on any failure, including a failed rename.
    if (!ok) {
        unlink(temp.c_str());
        errno = e;
        return -1;
    }
    return 0;
}
