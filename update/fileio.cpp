/*
 * Moves a whole buffer with pread or pwrite at an offset, looping over partial transfers and
 * restarting calls interrupted by a signal; unique_fd closes its descriptor when destroyed unless
 * it was handed over with release().
 */
#include "update/fileio.h"

#include <cerrno>
#include <unistd.h>

unique_fd::~unique_fd()
{
    if (fd >= 0)
        close(fd);
}

ssize_t full_pread(int fd, void *buf, size_t len, off_t off)
{
    size_t done = 0;
    while (done < len) {
        ssize_t n = pread(fd, (char *)buf + done, len - done, off + (off_t)done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // A zero-byte read means end of file, so the partial count is returned and the caller sees
        // a short read rather than an error.
        if (n == 0)
            break;
        done += (size_t)n;
    }
    return (ssize_t)done;
}

ssize_t full_pwrite(int fd, const void *buf, size_t len, off_t off)
{
    size_t done = 0;
    while (done < len) {
        ssize_t n = pwrite(fd, (const char *)buf + done, len - done, off + (off_t)done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += (size_t)n;
    }
    return (ssize_t)done;
}
