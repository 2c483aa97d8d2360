#pragma once
// The request tests' core daemon: listens on a (rooted) socket path,
// records every message it receives and answers what the test scripts.
//
//   nvrtest::DeviceRoot dev;
//   nvrtest::FakeDaemon daemon(dev.path("/var/run/qxsocket"));
//   daemon.reply(3400, nvrtest::bytes_of(status));          // answered with 8400
//   auto r = nvrtest::cgi_post_json(dev, "/6071", "{...}");
//   auto logs = daemon.messages(3485);                      // all received by now
//   LogInfo rec = nvrtest::FakeDaemon::log_record(logs.at(0));
//   EXPECT_EQ(nvrtest::LogFields::of(rec), (nvrtest::LogFields{204, 921, 0, "admin", "10.0.0.9"}));
//
// Codes nobody scripted get no reply, like a daemon that ignores them.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "daemon/ipc.h"

struct QxServer;

namespace nvrtest {

using Bytes = std::vector<uint8_t>;

struct DaemonMessage {
    int32_t code = 0;
    Bytes payload;
    uint64_t tag = 0;
    std::chrono::steady_clock::time_point received;
    int connection = 0; // which client connection (1, 2, ... in accept order)
};

struct DaemonReply {
    int32_t code = 0;                   // reply code as sent
    Bytes payload;                      // empty: a message without payload
    std::chrono::milliseconds delay{0}; // after the request arrived
};

// The daemon's reply to a request of request_code (its usual reply code),
// for scripts of several replies:
//   daemon.replies(3221, {reply_of(3221, p), reply_of(3221, p)});        // twice
//   daemon.replies(3221, {DaemonReply{8223, other}, reply_of(3221, p)}); // another code first
inline DaemonReply reply_of(int32_t request_code, Bytes payload,
                            std::chrono::milliseconds delay = std::chrono::milliseconds(0))
{
    return DaemonReply{cgi_ipc_reply_code(request_code), std::move(payload), delay};
}

// The bytes of a trivially copyable value or array of them.
template <class T>
Bytes bytes_of(const T &value)
{
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}
template <class T>
Bytes bytes_of(const std::vector<T> &values)
{
    Bytes b(values.size() * sizeof(T));
    if (!values.empty())
        std::memcpy(b.data(), values.data(), b.size());
    return b;
}

class FakeDaemon {
public:
    using Script = std::function<std::vector<DaemonReply>(const DaemonMessage &)>;

    // Starts listening at socket_path (a real file-system path, e.g.
    // dev.path("/var/run/qxsocket")); the folder is created when missing.
    explicit FakeDaemon(const std::string &socket_path);
    ~FakeDaemon(); // stops, closes every connection, removes the socket file
    FakeDaemon(const FakeDaemon &) = delete;
    FakeDaemon &operator=(const FakeDaemon &) = delete;

    bool listening() const { return server_ != nullptr; }
    const std::string &path() const { return path_; }

    // ---- scripting (a later call for the same code replaces the earlier) ----
    // One reply with code C + 5000 (8103 for 3109) and these bytes.
    void reply(int32_t code, const Bytes &payload, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Several messages, in order, for each request of code.
    void replies(int32_t code, std::vector<DaemonReply> messages);
    // Replies computed from the request.
    void reply_with(int32_t code, Script script);
    // No answer for code (the default for unscripted codes).
    void no_reply(int32_t code);

    // ---- what arrived ----
    // Every message so far, in the order clients sent them (connection by
    // connection, see fake_daemon.cpp). Waits (up to 3 s) until every
    // byte clients have already written is taken in, so after a webcgi run
    // has returned its messages are all here.
    std::vector<DaemonMessage> messages() const;
    std::vector<DaemonMessage> messages(int32_t code) const;
    std::vector<int32_t> codes() const;
    // Waits until at least n messages (of code, when given) arrived; false on
    // timeout, which only messages that never come run out (emulation and a
    // loaded machine take seconds for what is otherwise at once).
    bool wait_for(size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(60000)) const;
    bool wait_for_code(int32_t code, size_t n = 1,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(60000)) const;
    void clear();

    // Decodes an operation-log message (3485: 672 bytes, 3509: 680 bytes).
    // Fails the current test (and returns a cleared record) on another size.
    static LogInfo log_record(const DaemonMessage &message);
    static uint64_t log_mask(const DaemonMessage &message);
    // The name in a settings-changed notice (1702).
    static std::string settings_group(const DaemonMessage &message);

private:
    void on_message(const void *conn, const QxMsgHeader &header, const uint8_t *payload, int connection);
    void settle() const;

    std::string path_;
    QxServer *server_ = nullptr;
    mutable std::mutex mu_;
    std::vector<DaemonMessage> received_;
    std::map<int32_t, Script> scripts_;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Who did what where, as an operation-log record says it; compared whole:
//   EXPECT_EQ(LogFields::of(rec), (LogFields{204, 921, 0, "admin", "10.0.0.9"}));
// main_type and remote default to those of every record a handler sends.
struct LogFields {
    int64_t sub_type = 0;
    int32_t param_type = 0;
    int32_t channel = 0;
    std::string user_name;
    std::string client_addr;
    int32_t main_type = LOG_MAIN_OPERATION;
    int32_t remote = 1;

    static LogFields of(const LogInfo &rec);
    bool operator==(const LogFields &) const = default;
};
void PrintTo(const LogFields &fields, std::ostream *os);

} // namespace nvrtest
