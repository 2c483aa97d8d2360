#include "platform/splice_copy.h"

#include "platform/client_files.h"

#include <cerrno>
#include <sys/sendfile.h>
#include <unistd.h>

namespace {

// For descriptor pairs the kernel cannot copy between.
int plain_copy(int fd_in, int fd_out)
{
    char buf[65536];
    for (;;) {
        const ssize_t r = read(fd_in, buf, sizeof buf);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
        if (!write_all(fd_out, buf, static_cast<size_t>(r)))
            return -1;
    }
}

} // namespace

int qx_spliced_copy_ex(int fd_in, int fd_out)
{
    if (fd_in < 0 || fd_out < 0)
        return -1;
    bool copied_any = false;
    for (;;) {
        const ssize_t n = sendfile(fd_out, fd_in, nullptr, 1 << 20);
        if (n > 0) {
            copied_any = true;
            continue;
        }
        if (n == 0)
            return 0;
        if (errno == EINTR || errno == EAGAIN)
            continue;
        // Nothing moved yet: the kernel cannot copy between these two, so
        // the bytes go through a buffer instead.
        if (!copied_any && (errno == EINVAL || errno == ENOSYS))
            return plain_copy(fd_in, fd_out);
        return -1;
    }
}
