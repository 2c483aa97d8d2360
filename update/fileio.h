#pragma once
// Whole reads and writes at an offset, and a descriptor closed with its
// holder: what the flash layer, the image reader and the writers share.

#include <cstddef>
#include <sys/types.h>

// Closes the descriptor when it goes out of scope.
struct unique_fd {
    int fd = -1;
    unique_fd() = default;
    explicit unique_fd(int f) : fd(f) {}
    unique_fd(const unique_fd &) = delete;
    unique_fd &operator=(const unique_fd &) = delete;
    ~unique_fd();
    // Hands the descriptor over; the holder no longer closes it.
    int release()
    {
        int f = fd;
        fd = -1;
        return f;
    }
};

// Reads len bytes at off unless the file ends first: the count read (short
// at the end), or -1 when a read fails.
ssize_t full_pread(int fd, void *buf, size_t len, off_t off);
// Writes len bytes at off: the count written, or -1 when a write fails. A
// write that takes nothing ends it with a short count.
ssize_t full_pwrite(int fd, const void *buf, size_t len, off_t off);
