// Client side of the message socket and the frame I/O both sides share.

#include "platform/qxsocket.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/qxsocket_server.h"

void qx_header_encode(const QxMsgHeader &header, unsigned char out[16])
{
    uint32_t code = static_cast<uint32_t>(header.code);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<unsigned char>(code >> (8 * i));
        out[4 + i] = static_cast<unsigned char>(header.length >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        out[8 + i] = static_cast<unsigned char>(header.tag >> (8 * i));
}

QxMsgHeader qx_header_decode(const unsigned char in[16])
{
    uint32_t code = 0, length = 0;
    uint64_t tag = 0;
    for (int i = 0; i < 4; ++i) {
        code |= static_cast<uint32_t>(in[i]) << (8 * i);
        length |= static_cast<uint32_t>(in[4 + i]) << (8 * i);
    }
    for (int i = 0; i < 8; ++i)
        tag |= static_cast<uint64_t>(in[8 + i]) << (8 * i);
    QxMsgHeader h;
    h.code = static_cast<int32_t>(code);
    h.length = length;
    h.tag = tag;
    return h;
}

// Reads exactly size bytes. size when done, 0..size-1 when the stream ended
// early, -1 on error.
static ssize_t read_full(int fd, void *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, static_cast<char *>(buffer) + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int qx_read_frame(int fd, QxMsgHeader *header, std::unique_ptr<uint8_t[]> *payload)
{
    unsigned char raw[16];
    ssize_t n = read_full(fd, raw, sizeof raw);
    if (n == 0)
        return 0;
    if (n != static_cast<ssize_t>(sizeof raw))
        return -1;
    *header = qx_header_decode(raw);
    payload->reset();
    if (header->length > QX_MAX_PAYLOAD)
        return -1;
    if (header->length == 0)
        return 1;
    payload->reset(new (std::nothrow) uint8_t[header->length]);
    if (!*payload)
        return -1;
    if (read_full(fd, payload->get(), header->length) != static_cast<ssize_t>(header->length)) {
        payload->reset();
        return -1;
    }
    return 1;
}

int qx_write_frame(int fd, int32_t code, const void *payload, uint32_t length, uint64_t tag)
{
    if (fd < 0 || length > QX_MAX_PAYLOAD || (length > 0 && !payload))
        return -1;
    unsigned char raw[16];
    qx_header_encode(QxMsgHeader{code, length, tag}, raw);
    iovec iov[2];
    iov[0].iov_base = raw;
    iov[0].iov_len = sizeof raw;
    iov[1].iov_base = const_cast<void *>(payload);
    iov[1].iov_len = length;
    int count = length ? 2 : 1;
    iovec *cur = iov;
    while (count > 0) {
        msghdr msg{};
        msg.msg_iov = cur;
        msg.msg_iovlen = static_cast<size_t>(count);
        // MSG_NOSIGNAL: a vanished peer must be an error result, not SIGPIPE.
        ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        size_t left = static_cast<size_t>(n);
        while (count > 0 && left >= cur->iov_len) {
            left -= cur->iov_len;
            ++cur;
            --count;
        }
        if (count > 0) {
            cur->iov_base = static_cast<char *>(cur->iov_base) + left;
            cur->iov_len -= left;
        }
    }
    return 0;
}

namespace {

// The one link of this process. Never destroyed: a request may exit with the
// link still open, and a joinable thread must not meet a destructor then.
struct Client {
    std::mutex mu;  // link state: connect, teardown
    std::mutex wmu; // one frame at a time on the socket
    std::atomic<int> fd{-1};
    std::thread reader;
    std::atomic<bool> broken{false};
    std::atomic<qx_sock_callback> callback{nullptr};
    std::string path; // device path of the link
};

Client &client()
{
    static Client *c = new Client;
    return *c;
}

// Set on the delivery thread: it may start delivering before the thread
// object that runs it has been stored.
thread_local bool t_delivering = false;

bool on_reader_thread(Client &) { return t_delivering; }

void deliver_loop(Client *c, int fd)
{
    t_delivering = true;
    for (;;) {
        QxMsgHeader h;
        std::unique_ptr<uint8_t[]> payload;
        if (qx_read_frame(fd, &h, &payload) != 1)
            break;
        qx_sock_callback cb = c->callback.load();
        if (cb)
            cb(nullptr, &h, h.length ? payload.get() : nullptr);
    }
    // Let the daemon see the link closed now; the descriptor itself is
    // closed by the next connect or qx_sock_uninit, after this thread ended.
    shutdown(fd, SHUT_RDWR);
    c->broken = true;
}

// Caller holds c.mu.
void teardown(Client &c)
{
    int fd = c.fd.load();
    if (fd >= 0)
        shutdown(fd, SHUT_RDWR);
    if (c.reader.joinable())
        c.reader.join();
    if (fd >= 0)
        close(fd);
    c.fd = -1;
    c.broken = false;
}

// Caller holds c.mu; the old link is torn down.
int connect_link(Client &c)
{
    std::string real = dev_path(c.path.c_str());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (real.empty() || real.size() >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, real.c_str(), real.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int r;
    do {
        r = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        close(fd);
        return -1;
    }
    c.fd = fd;
    c.broken = false;
    try {
        c.reader = std::thread(deliver_loop, &c, fd);
    } catch (...) {
        close(fd);
        c.fd = -1;
        return -1;
    }
    return 0;
}

} // namespace

int qx_sock_init(qx_sock_callback callback, int, int, const char *path)
{
    if (!path || !*path)
        return -1;
    Client &c = client();
    c.callback = callback;
    if (on_reader_thread(c))
        return c.broken ? -1 : 0;
    std::lock_guard<std::mutex> lock(c.mu);
    if (c.fd >= 0 && !c.broken && c.path == path)
        return 0;
    teardown(c);
    c.path = path;
    return connect_link(c);
}

int qx_sock_send_msg(int, int32_t code, const void *payload, uint32_t length, uint64_t tag)
{
    if (length > QX_MAX_PAYLOAD || (length > 0 && !payload))
        return -1;
    Client &c = client();
    if (on_reader_thread(c)) {
        // From inside a callback: use the link as it is, never reconnect
        // (that would wait for this very thread).
        std::lock_guard<std::mutex> w(c.wmu);
        return c.broken ? -1 : qx_write_frame(c.fd, code, payload, length, tag);
    }
    std::lock_guard<std::mutex> lock(c.mu);
    if (c.fd < 0 || c.broken) {
        if (c.path.empty())
            return -1;
        teardown(c);
        if (connect_link(c) != 0)
            return -1;
    }
    std::lock_guard<std::mutex> w(c.wmu);
    if (qx_write_frame(c.fd, code, payload, length, tag) != 0) {
        c.broken = true;
        return -1;
    }
    return 0;
}

int qx_sock_uninit()
{
    Client &c = client();
    if (on_reader_thread(c))
        return -1;
    std::lock_guard<std::mutex> lock(c.mu);
    c.callback = nullptr;
    teardown(c);
    c.path.clear();
    return 0;
}
