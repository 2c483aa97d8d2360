// Server side of the message socket: an accepting thread and one thread per
// connection. Used by the daemon simulator and the tests' fake daemon.

#include "platform/qxsocket_server.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// One accepted client, shared by its connection thread, its ConnEntry and any handler that keeps
// the shared_ptr. The descriptor is closed only here, when the last holder lets go, so shutdown
// elsewhere ends I/O while the number stays valid for every thread still using it.
struct QxConn {
    int fd = -1;
    int id = 0;
    // Serializes qx_conn_send so frames sent from different threads never interleave on the
    // socket.
    std::mutex wmu;
    // Set once the connection thread has left its loop; from then on qx_conn_send refuses the
    // connection and qx_server_idle skips it.
    std::atomic<bool> closed{false};
    // True from the moment poll reports input until the handler returns; qx_server_idle reads it.
    std::atomic<bool> busy{false};
    ~QxConn()
    {
        if (fd >= 0)
            close(fd);
    }
};

namespace {
struct ConnEntry {
    std::shared_ptr<QxConn> conn;
    std::thread thread;
    // Kept apart from the thread object so reap can tell, from the accept thread, which entries
    // can be joined without blocking.
    std::shared_ptr<std::atomic<bool>> done;
};
} // namespace

struct QxServer {
    std::string path;
    int listen_fd = -1;
    // A pipe: the byte that qx_server_stop writes to wake[1] makes the accept thread's poll return
    // and the loop exit.
    int wake[2] = {-1, -1};
    QxServerHandler handler;
    std::thread acceptor;
    mutable std::mutex mu;
    std::vector<ConnEntry> conns;
    // True while a ready listening socket is being handled, covering the gap between the client
    // leaving the backlog and its entry joining conns.
    std::atomic<bool> accepting{false};
    std::atomic<int> accepted{0};
};

// Waits for input, reads one frame and hands it to the handler on this thread. Anything other than
// one whole frame ends the loop: end of stream, a short read, an oversize length or a poll error.
static void serve_connection(QxServer *server, std::shared_ptr<QxConn> conn, std::shared_ptr<std::atomic<bool>> done)
{
    for (;;) {
        pollfd p{conn->fd, POLLIN, 0};
        // This poll has no timeout. A shutdown from qx_server_stop or qx_conn_close wakes it with
        // the socket at end of stream, so the next read ends the loop.
        int r = poll(&p, 1, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            break;
        // Busy before the first byte is taken, so qx_server_idle never sees
        // an empty socket and an idle thread while a frame is in flight.
        conn->busy = true;
        QxMsgHeader h;
        std::unique_ptr<uint8_t[]> payload;
        if (qx_read_frame(conn->fd, &h, &payload) != 1)
            break;
        if (server->handler)
            server->handler(conn, h, h.length ? payload.get() : nullptr);
        conn->busy = false;
    }
    conn->closed = true;
    // This tells the client the link is gone; the descriptor itself stays open until the last
    // shared_ptr is dropped.
    shutdown(conn->fd, SHUT_RDWR);
    conn->busy = false;
    *done = true;
}

// Joins connection threads that have ended. Caller holds server->mu.
static void reap(QxServer *server)
{
    for (auto it = server->conns.begin(); it != server->conns.end();) {
        // A set flag means the thread body has finished, so join returns at once.
        if (*it->done) {
            it->thread.join();
            it = server->conns.erase(it);
        } else {
            ++it;
        }
    }
}

static void accept_loop(QxServer *server)
{
    for (;;) {
        pollfd p[2] = {{server->listen_fd, POLLIN, 0}, {server->wake[0], POLLIN, 0}};
        int r = poll(p, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        // The wake pipe wins over a waiting client: once stop has written its byte, no further
        // connection is taken.
        if (r < 0 || (p[1].revents & POLLIN))
            break;
        if (!(p[0].revents & POLLIN))
            continue;
        server->accepting = true;
        int fd = accept4(server->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            auto conn = std::make_shared<QxConn>();
            conn->fd = fd;
            // Pre-increment, so the first connection gets id 1.
            conn->id = ++server->accepted;
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::lock_guard<std::mutex> lock(server->mu);
            // Reaping on every accept keeps finished entries from piling up; otherwise only
            // qx_server_stop removes them.
            reap(server);
            try {
                server->conns.push_back(ConnEntry{conn, std::thread(serve_connection, server, conn, done), done});
            } catch (...) {
                // No thread for it: the connection closes with conn.
            }
        }
        server->accepting = false;
    }
}

QxServer *qx_server_start(const std::string &fs_path, QxServerHandler handler)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The size check leaves room for the terminating null that the memcpy below copies.
    if (fs_path.empty() || fs_path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::memcpy(addr.sun_path, fs_path.c_str(), fs_path.size() + 1);
    auto *server = new QxServer;
    server->path = fs_path;
    server->handler = std::move(handler);
    // Undoes whatever was set up; errno stays the one of the failed step.
    auto fail = [server] {
        int saved = errno;
        if (server->listen_fd >= 0)
            close(server->listen_fd);
        for (int fd : server->wake)
            if (fd >= 0)
                close(fd);
        delete server;
        errno = saved;
        return nullptr;
    };
    server->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server->listen_fd < 0 || pipe2(server->wake, O_CLOEXEC) != 0)
        return fail();
    // Removes whatever file is at the path, so that bind does not fail because an old socket file
    // exists.
    unlink(fs_path.c_str());
    if (bind(server->listen_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        listen(server->listen_fd, 64) != 0)
        return fail();
    try {
        server->acceptor = std::thread(accept_loop, server);
    } catch (...) {
        // bind has already created the socket file, so it is removed before fail closes the
        // descriptors.
        unlink(fs_path.c_str());
        return fail();
    }
    return server;
}

// The order matters. Stopping the acceptor first means the list can no longer grow. The list is
// then taken under the lock, and every socket is shut so each thread's poll returns. Joining last
// waits out handler calls in progress.
void qx_server_stop(QxServer *server)
{
    if (!server)
        return;
    char one = 1;
    while (write(server->wake[1], &one, 1) < 0 && errno == EINTR) {
    }
    server->acceptor.join();
    std::vector<ConnEntry> conns;
    {
        std::lock_guard<std::mutex> lock(server->mu);
        conns.swap(server->conns);
    }
    for (auto &e : conns)
        shutdown(e.conn->fd, SHUT_RDWR);
    for (auto &e : conns)
        e.thread.join();
    close(server->listen_fd);
    close(server->wake[0]);
    close(server->wake[1]);
    unlink(server->path.c_str());
    delete server;
}

bool qx_server_idle(const QxServer *server)
{
    if (!server)
        return true;
    // Order matters: look at the bytes first, then the busy flags, so a
    // thread that takes the bytes in between is still seen as busy.
    pollfd p{server->listen_fd, POLLIN, 0};
    // A client still in the listen backlog counts as pending work.
    if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN))
        return false;
    if (server->accepting)
        return false;
    std::lock_guard<std::mutex> lock(server->mu);
    for (const auto &e : server->conns) {
        if (e.conn->closed)
            continue;
        int pending = 0;
        // FIONREAD gives the bytes received on this connection but not yet read.
        if (ioctl(e.conn->fd, FIONREAD, &pending) == 0 && pending > 0)
            return false;
        if (e.conn->busy)
            return false;
    }
    return true;
}

// Counts every connection accepted, including those closed since.
int qx_server_connections(const QxServer *server) { return server ? server->accepted.load() : 0; }

int qx_conn_send(const std::shared_ptr<QxConn> &conn, int32_t code, const void *payload, uint32_t length, uint64_t tag)
{
    if (!conn || conn->closed)
        return -1;
    std::lock_guard<std::mutex> lock(conn->wmu);
    return qx_write_frame(conn->fd, code, payload, length, tag);
}

int qx_conn_id(const std::shared_ptr<QxConn> &conn) { return conn ? conn->id : 0; }

void qx_conn_close(const std::shared_ptr<QxConn> &conn)
{
    // Shutdown only: the thread sees end of stream and ends, and the descriptor closes with the
    // last reference.
    if (conn)
        shutdown(conn->fd, SHUT_RDWR);
}
