/*
 * A fake daemon that listens on a socket through the qx server, records every message it receives,
 * and answers with replies scripted per request code. The server calls on_message for each
 * message. It appends the message under mu_, runs a copy of that code's script outside the lock,
 * and sends undelayed replies at once or starts a timer thread for each delayed one. Timer threads
 * share the Shared block with the destructor, which wakes, drops and joins them. Tests read the
 * record through messages, codes and the wait helpers, which settle or poll first, and decode log
 * or settings payloads with the static helpers.
 */
#include "tests/support/fake_daemon.h"

#include <cerrno>
#include <condition_variable>
#include <stdexcept>
#include <algorithm>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/qxsocket_server.h"

namespace nvrtest {

// Delayed replies run on threads of their own; they hold this (not the
// daemon) so that a reply still sleeping when the daemon goes away finds a
// closed connection instead of freed memory.
struct FakeDaemon::Shared {
    // Guards stopping and timers; the daemon's own mu_ guards the received list and the scripts.
    std::mutex mu;
    // Wakes sleeping timer threads when stopping is set, so they return without sending.
    std::condition_variable cv;
    bool stopping = false;
    std::vector<std::thread> timers;
};

namespace {

// Creates each folder before the last '/', not the socket itself: "/a/b/sock" makes "/a" and then
// "/a/b".
void make_parent_dirs(const std::string &path)
{
    size_t pos = 0;
    while ((pos = path.find('/', pos + 1)) != std::string::npos)
        mkdir(path.substr(0, pos).c_str(), 0755);
}

} // namespace

FakeDaemon::FakeDaemon(const std::string &socket_path) : path_(socket_path), shared_(std::make_shared<Shared>())
{
    make_parent_dirs(path_);
    // The handler passes the address of the connection's shared_ptr as an untyped pointer;
    // on_message casts it back.
    server_ =
        qx_server_start(path_, [this](const std::shared_ptr<QxConn> &conn, const QxMsgHeader &h,
                                      const uint8_t *payload) { on_message(&conn, h, payload, qx_conn_id(conn)); });
    if (!server_)
        throw std::runtime_error("fake daemon cannot listen at " + path_ + ": " + strerror(errno));
}

FakeDaemon::~FakeDaemon()
{
    std::vector<std::thread> timers;
    {
        // Replies still waiting for their time are dropped.
        std::lock_guard<std::mutex> lock(shared_->mu);
        // Set before the server stops, so a timer waking afterwards sees stopping and never sends
        // on a closed connection.
        shared_->stopping = true;
        shared_->cv.notify_all();
    }
    qx_server_stop(server_);
    {
        std::lock_guard<std::mutex> lock(shared_->mu);
        // Timers are taken out under the lock but joined outside it, because each waiting thread
        // needs mu to return from wait_until.
        timers.swap(shared_->timers);
    }
    for (auto &t : timers)
        t.join();
}

void FakeDaemon::on_message(const void *conn_ptr, const QxMsgHeader &h, const uint8_t *payload, int connection)
{
    const auto &conn = *static_cast<const std::shared_ptr<QxConn> *>(conn_ptr);
    DaemonMessage m;
    m.code = h.code;
    m.tag = h.tag;
    m.received = std::chrono::steady_clock::now();
    m.connection = connection;
    // A message without payload is recorded with an empty payload.
    if (payload)
        m.payload.assign(payload, payload + h.length);

    Script script;
    {
        std::lock_guard<std::mutex> lock(mu_);
        received_.push_back(m);
        auto it = scripts_.find(h.code);
        if (it != scripts_.end())
            script = it->second;
    }
    if (!script)
        return;
    std::vector<DaemonReply> out = script(m);
    // Undelayed replies go out in order before the next request is read;
    // delayed ones from a timer thread each, measured from the arrival.
    std::shared_ptr<QxConn> keep = conn;
    for (const DaemonReply &r : out) {
        auto send = [keep, r] {
            qx_conn_send(keep, r.code, r.payload.empty() ? nullptr : r.payload.data(),
                         static_cast<uint32_t>(r.payload.size()));
        };
        if (r.delay.count() <= 0) {
            send();
            continue;
        }
        // Delays count from arrival, not from sending: replies delayed 100 ms and 200 ms leave
        // about 100 ms apart.
        auto due = m.received + r.delay;
        std::shared_ptr<Shared> shared = shared_;
        std::lock_guard<std::mutex> lock(shared_->mu);
        // Once stopping is set, this reply and every later one of the list are dropped.
        if (shared_->stopping)
            return;
        shared_->timers.emplace_back([send, due, shared] {
            {
                std::unique_lock<std::mutex> wait(shared->mu);
                // wait_until returns true only when stopping was set before due; on a plain
                // timeout the predicate is false and the reply is sent.
                if (shared->cv.wait_until(wait, due, [&] { return shared->stopping; }))
                    return;
            }
            send();
        });
    }
}

void FakeDaemon::reply(int32_t code, const Bytes &payload, std::chrono::milliseconds delay)
{
    // One reply carrying the usual reply code for this request code, given again each time the
    // code arrives.
    replies(code, {DaemonReply{cgi_ipc_reply_code(code), payload, delay}});
}

void FakeDaemon::replies(int32_t code, std::vector<DaemonReply> messages)
{
    reply_with(code, [messages](const DaemonMessage &) { return messages; });
}

// Replaces any earlier script for the code; with none, messages of the code are only recorded.
void FakeDaemon::reply_with(int32_t code, Script script)
{
    std::lock_guard<std::mutex> lock(mu_);
    scripts_[code] = std::move(script);
}

void FakeDaemon::no_reply(int32_t code)
{
    std::lock_guard<std::mutex> lock(mu_);
    scripts_.erase(code);
}

void FakeDaemon::settle() const
{
    // Idle twice in a row: a client's bytes already written are all taken in.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int quiet = 0;
    // Polls every 200 µs for up to 3 seconds; when the server never stays quiet it returns anyway,
    // with no failure.
    while (quiet < 2 && std::chrono::steady_clock::now() < until) {
        if (qx_server_idle(server_))
            ++quiet;
        else
            quiet = 0;
        if (quiet < 2)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

std::vector<DaemonMessage> FakeDaemon::messages() const
{
    // Settling first makes messages the client has already written appear in the result.
    settle();
    std::vector<DaemonMessage> out;
    {
        std::lock_guard<std::mutex> lock(mu_);
        out = received_;
    }
    // Each connection has a reading thread of its own, so two messages a
    // request sent on two connections one after the other (the link closed
    // and opened again) may be taken in the other way round on a busy
    // machine. Connections are numbered in the order the clients made them:
    // in that order, and in arrival order within each, is the order sent.
    std::stable_sort(out.begin(), out.end(),
                     [](const DaemonMessage &a, const DaemonMessage &b) { return a.connection < b.connection; });
    return out;
}

std::vector<DaemonMessage> FakeDaemon::messages(int32_t code) const
{
    std::vector<DaemonMessage> out;
    for (auto &m : messages())
        if (m.code == code)
            out.push_back(m);
    return out;
}

std::vector<int32_t> FakeDaemon::codes() const
{
    std::vector<int32_t> out;
    for (auto &m : messages())
        out.push_back(m.code);
    return out;
}

// Counts every message recorded since the last clear, whatever its code, polling each millisecond
// without settling.
bool FakeDaemon::wait_for(size_t n, std::chrono::milliseconds timeout) const
{
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            if (received_.size() >= n)
                return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool FakeDaemon::wait_for_code(int32_t code, size_t n, std::chrono::milliseconds timeout) const
{
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        size_t count = 0;
        {
            std::lock_guard<std::mutex> lock(mu_);
            for (auto &m : received_)
                count += m.code == code;
        }
        if (count >= n)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void FakeDaemon::clear()
{
    // Settles first so late messages from an earlier request don't survive the clear.
    settle();
    std::lock_guard<std::mutex> lock(mu_);
    received_.clear();
}

LogFields LogFields::of(const LogInfo &rec)
{
    LogFields f;
    f.sub_type = rec.sub_type;
    f.param_type = rec.param_type;
    f.channel = rec.channel;
    // strnlen caps the text at the array size, so a field filled without a terminating NUL is
    // still read in bounds.
    f.user_name.assign(rec.user_name, strnlen(rec.user_name, sizeof rec.user_name));
    f.client_addr.assign(rec.client_addr, strnlen(rec.client_addr, sizeof rec.client_addr));
    f.main_type = rec.main_type;
    f.remote = rec.remote;
    return f;
}

void PrintTo(const LogFields &f, std::ostream *os)
{
    *os << "{sub_type " << f.sub_type << ", param_type " << f.param_type << ", channel " << f.channel << ", user \""
        << f.user_name << "\", addr \"" << f.client_addr << "\", main_type " << f.main_type << ", remote " << f.remote
        << "}";
}

LogInfo FakeDaemon::log_record(const DaemonMessage &message)
{
    LogInfo rec{};
    // Either record size is accepted; only the first sizeof(LogInfo) bytes are read. A wrong size
    // marks the test failed but returns a zeroed record so the test can go on.
    if (message.payload.size() != sizeof(LogInfo) && message.payload.size() != sizeof(LogInfoMask)) {
        ADD_FAILURE() << "message " << message.code << " has " << message.payload.size()
                      << " bytes, not an operation-log record";
        return rec;
    }
    std::memcpy(&rec, message.payload.data(), sizeof rec);
    return rec;
}

uint64_t FakeDaemon::log_mask(const DaemonMessage &message)
{
    if (message.payload.size() != sizeof(LogInfoMask)) {
        ADD_FAILURE() << "message " << message.code << " has " << message.payload.size()
                      << " bytes, not a masked operation-log record";
        return 0;
    }
    LogInfoMask m;
    std::memcpy(&m, message.payload.data(), sizeof m);
    return m.channel_mask;
}

std::string FakeDaemon::settings_group(const DaemonMessage &message)
{
    // The notice is a fixed 32-byte field whose text ends at the first NUL or at the field's end.
    if (message.payload.size() != 32) {
        ADD_FAILURE() << "message " << message.code << " has " << message.payload.size()
                      << " bytes, not a settings-changed notice";
        return {};
    }
    const char *p = reinterpret_cast<const char *>(message.payload.data());
    return std::string(p, strnlen(p, 32));
}

} // namespace nvrtest
