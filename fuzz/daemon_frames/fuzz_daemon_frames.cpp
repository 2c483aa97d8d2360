// Bytes from a peer, read as message frames the way both ends of the daemon
// socket read them: frames come out whole or the stream is refused.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/qxsocket_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
        return 0;
    int buf = 1 << 20;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
    setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(sv[0], data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(sv[0]);
    size_t consumed = 0;
    for (;;) {
        QxMsgHeader h;
        std::unique_ptr<uint8_t[]> payload;
        int r = qx_read_frame(sv[1], &h, &payload);
        if (r != 1)
            break;
        if (h.length > QX_MAX_PAYLOAD || (h.length > 0) != static_cast<bool>(payload))
            abort();
        consumed += 16 + h.length;
        if (consumed > done || std::memcmp(payload.get() ? payload.get() : data, data + consumed - h.length, h.length))
            abort();
    }
    close(sv[1]);
    return 0;
}
