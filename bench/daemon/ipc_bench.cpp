// Prints median and percentiles of daemon round trips:
//   plain socket     16-byte frame ping-pong over a socketpair, no library
//   library          qx_sock_send_msg until the reply callback has run
//   cgi_start_ipc    a whole waited exchange (includes the 10 ms pause
//                    after the send), daemon answering at once
//   ... 15ms daemon  the same with a daemon that takes 15 ms to answer
//   ... 40ms polling that exchange noticed by sleeping in 40 ms steps
//   bench_daemon [exchanges]   (default 100 waited exchanges per row)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "daemon/ipc.h"
#include "platform/paths.h"
#include "platform/qxsocket_server.h"

using Clock = std::chrono::steady_clock;

namespace {

std::mutex g_mu;
std::condition_variable g_cv;
int g_replies = 0;

void reply_cb(void *, const QxMsgHeader *h, const void *payload)
{
    if (!payload || h->code != 8400)
        return;
    g_callback_done = 1;
    std::lock_guard<std::mutex> lock(g_mu);
    ++g_replies;
    g_cv.notify_all();
}

void print_row(const char *name, std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    auto pct = [&](double p) { return us[std::min(us.size() - 1, static_cast<size_t>(p * (us.size() - 1) + 0.5))]; };
    printf("%-16s %7zu %11.1f %11.1f %11.1f %11.1f %11.1f\n", name, us.size(), pct(0.0), pct(0.5), pct(0.9), pct(0.99),
           us.back());
}

template <class F>
std::vector<double> measure(int n, F one)
{
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        auto t0 = Clock::now();
        one();
        out.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    int n = argc > 1 ? atoi(argv[1]) : 100;
    if (n < 1)
        n = 100;
    char root[] = "/tmp/nvrbench.XXXXXX";
    if (!mkdtemp(root))
        return 1;
    setenv("NVR_ROOT", root, 1);
    std::string dir = std::string(root) + "/var/run";
    mkdir((std::string(root) + "/var").c_str(), 0755);
    mkdir(dir.c_str(), 0755);

    int32_t status = 0;
    QxServer *server = qx_server_start(dev_path(QX_SOCKET_PATH),
                                       [&](const std::shared_ptr<QxConn> &conn, const QxMsgHeader &h, const uint8_t *) {
                                           // 3401: a daemon that needs 15 ms, longer than the send pause.
                                           if (h.code == 3401)
                                               std::this_thread::sleep_for(std::chrono::milliseconds(15));
                                           if (h.code == 3400 || h.code == 3401)
                                               qx_conn_send(conn, 8400, &status, sizeof status);
                                       });
    if (!server) {
        perror("listen");
        return 1;
    }

    // Baseline: an echo thread on a socketpair, same frame size.
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    std::thread echo([fd = sv[1]] {
        unsigned char buf[20];
        while (read(fd, buf, 16) == 16 && write(fd, buf, 20) == 20) {
        }
    });
    unsigned char frame[20] = {};
    auto plain = measure(n * 20, [&] {
        if (write(sv[0], frame, 16) != 16 || read(sv[0], frame, 20) != 20)
            abort();
    });
    shutdown(sv[0], SHUT_RDWR);
    echo.join();
    close(sv[0]);
    close(sv[1]);

    qx_sock_init(reply_cb, 0, 3, QX_SOCKET_PATH);
    auto library = measure(n * 20, [&] {
        std::unique_lock<std::mutex> lock(g_mu);
        int before = g_replies;
        qx_sock_send_msg(1, 3400, nullptr, 0, 0);
        g_cv.wait(lock, [&] { return g_replies > before; });
    });

    auto waited = measure(n, [&] { cgi_start_ipc(reply_cb, 3400, 0, nullptr, 0); });
    auto waited_slow = measure(n, [&] { cgi_start_ipc(reply_cb, 3401, 0, nullptr, 0); });

    auto polled = measure(n, [&] {
        qx_sock_init(reply_cb, 0, 3, QX_SOCKET_PATH);
        g_callback_done = 0;
        qx_sock_send_msg(1, 3401, nullptr, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int i = 0; i < 1000 && !g_callback_done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
    });
    cgi_stop_ipc();
    qx_server_stop(server);
    rmdir(dir.c_str());
    rmdir((std::string(root) + "/var").c_str());
    rmdir(root);

    printf("%-16s %7s %11s %11s %11s %11s %11s\n", "round trip (us)", "n", "min", "median", "p90", "p99", "max");
    print_row("plain socket", plain);
    print_row("library", library);
    print_row("cgi_start_ipc", waited);
    print_row("... 15ms daemon", waited_slow);
    print_row("... 40ms polling", polled);
    return 0;
}
