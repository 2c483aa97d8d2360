// coresim: a stand-in for the recorder's core daemon on a development
// machine. Listens on the (rooted) daemon socket, writes every message it
// receives as one JSON line to its log, and answers the codes of its reply
// table.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/qxsocket_server.h"
#include "tools/coresim/actions.h"
#include "tools/coresim/reply_table.h"

namespace {

void usage(FILE *out)
{
    fputs("usage: coresim [--root DIR] [--socket DEVICE_PATH] [--log FILE] [--replies FILE]...\n"
          "  --root DIR      device root (default: NVR_ROOT)\n"
          "  --socket PATH   device path of the socket (default /var/run/qxsocket)\n"
          "  --log FILE      message log (default: the rooted /tmp/coresim.log)\n"
          "  --replies FILE  reply table entries that override the built-in ones per code\n",
          out);
}

// Appends to out in 64 KiB chunks. Returns false if the file will not open or a read fails.
bool read_file(const char *path, std::string *out)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out->append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

void make_parent_dirs(const std::string &path)
{
    size_t pos = 0;
    // Starting the search at 1 skips a leading slash. "/a/b/c.log" makes "/a" and "/a/b" but not
    // the file itself. mkdir errors, such as a directory that already exists, are ignored.
    while ((pos = path.find('/', pos + 1)) != std::string::npos)
        mkdir(path.substr(0, pos).c_str(), 0755);
}

struct Sim {
    ReplyTable table;
    // on_message skips the computed action for these codes, so an override file's reply wins, and
    // an override of "none" leaves the code unanswered.
    std::set<int32_t> overridden; // codes a --replies file gives
    FILE *log = nullptr;
    // Connections run on their own threads; this mutex keeps the lines from interleaving in the
    // log.
    std::mutex log_mu;
};

void log_message(Sim &sim, const QxMsgHeader &h, const uint8_t *payload)
{
    static const char digits[] = "0123456789abcdef";
    auto now = std::chrono::system_clock::now().time_since_epoch();
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    std::string line;
    line.reserve(80 + 2 * static_cast<size_t>(h.length));
    char head[96];
    // Milliseconds are split into seconds and a 3-digit fraction: 12345 ms gives "12.345". The
    // payload is written as lowercase hex, two digits per byte.
    snprintf(head, sizeof head, "{\"time\":%lld.%03lld,\"code\":%d,\"length\":%u,\"payload\":\"", ms / 1000, ms % 1000,
             static_cast<int>(h.code), static_cast<unsigned>(h.length));
    line += head;
    for (uint32_t i = 0; payload && i < h.length; ++i) {
        line += digits[payload[i] >> 4];
        line += digits[payload[i] & 15];
    }
    line += "\"}\n";
    std::lock_guard<std::mutex> lock(sim.log_mu);
    fwrite(line.data(), 1, line.size(), sim.log);
    // The line is flushed at once, so the log can be followed while the simulator runs.
    fflush(sim.log);
}

void on_message(Sim &sim, const std::shared_ptr<QxConn> &conn, const QxMsgHeader &h, const uint8_t *payload)
{
    log_message(sim, h, payload);
    if (!sim.overridden.count(h.code)) {
        // An action that returns false falls through to the reply table; get_line does this for a
        // channel never set.
        if (SimAction action = coresim_find_action(h.code)) {
            SimSend send = [&conn](int32_t code, const void *bytes, uint32_t length) {
                return qx_conn_send(conn, code, bytes, length);
            };
            if (action(SimRequest{h.code, payload, h.length}, send))
                return;
        }
    }
    const std::vector<SimReply> *replies = reply_table_find(sim.table, h.code);
    if (!replies)
        return;
    for (const SimReply &r : *replies) {
        // Each connection has its own thread: a delay holds up only the
        // client that asked.
        if (r.delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(r.delay_ms));
        // A failed send drops the rest of the replies for this request.
        if (qx_conn_send(conn, r.code, r.payload.empty() ? nullptr : r.payload.data(),
                         static_cast<uint32_t>(r.payload.size())) != 0)
            return;
    }
}

} // namespace

int main(int argc, char **argv)
{
    const char *root = nullptr;
    const char *socket_dev = "/var/run/qxsocket";
    const char *log_path = nullptr;
    std::vector<const char *> override_files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char **slot) {
            if (i + 1 >= argc) {
                fprintf(stderr, "coresim: %s needs a value\n", a.c_str());
                exit(2);
            }
            *slot = argv[++i];
        };
        if (a == "--root")
            value(&root);
        else if (a == "--socket")
            value(&socket_dev);
        else if (a == "--log")
            value(&log_path);
        else if (a == "--replies") {
            const char *f;
            value(&f);
            override_files.push_back(f);
        } else if (a == "-h" || a == "--help") {
            usage(stdout);
            return 0;
        } else {
            fprintf(stderr, "coresim: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (root)
        setenv("NVR_ROOT", root, 1); // before the first dev_path

    Sim sim;
    std::string error;
    if (!reply_table_load_builtin(&sim.table, &error)) {
        fprintf(stderr, "coresim: built-in reply table: %s\n", error.c_str());
        return 1;
    }
    // Files are applied in command-line order. A later file replaces an earlier file's list for
    // the same code, and every code from any file is marked overridden.
    for (const char *f : override_files) {
        std::string text;
        if (!read_file(f, &text)) {
            fprintf(stderr, "coresim: %s: %s\n", f, strerror(errno));
            return 1;
        }
        ReplyTable extra;
        if (!reply_table_load(text.c_str(), &extra, &error)) {
            fprintf(stderr, "coresim: %s: %s\n", f, error.c_str());
            return 1;
        }
        for (auto &p : extra.codes) {
            sim.overridden.insert(p.first);
            sim.table.codes[p.first] = std::move(p.second);
        }
    }

    std::string log_file = log_path ? std::string(log_path) : dev_path("/tmp/coresim.log");
    make_parent_dirs(log_file);
    // Opened for appending, so earlier runs stay in the log. "e" sets close-on-exec.
    sim.log = fopen(log_file.c_str(), "ae");
    if (!sim.log) {
        fprintf(stderr, "coresim: %s: %s\n", log_file.c_str(), strerror(errno));
        return 1;
    }

    // Signals are taken by sigwait below only; every thread inherits the mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Blocked before the server starts, so its threads inherit the mask and only sigwait receives
    // SIGINT and SIGTERM. SIGPIPE is ignored so that a write to a client that has gone away fails
    // instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string sock = dev_path(socket_dev);
    make_parent_dirs(sock);
    QxServer *server = qx_server_start(sock, [&sim](const std::shared_ptr<QxConn> &conn, const QxMsgHeader &h,
                                                    const uint8_t *payload) { on_message(sim, conn, h, payload); });
    if (!server) {
        fprintf(stderr, "coresim: %s: %s\n", sock.c_str(), strerror(errno));
        return 1;
    }
    fprintf(stderr, "coresim: listening on %s, %zu codes answered, log %s\n", sock.c_str(), sim.table.codes.size(),
            log_file.c_str());

    int sig = 0;
    // Retries until sigwait succeeds; the first SIGINT or SIGTERM then leads to shutdown.
    while (sigwait(&stop, &sig) != 0) {
    }
    qx_server_stop(server); // also removes the socket file
    fclose(sim.log);
    return 0;
}
