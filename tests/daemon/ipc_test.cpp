// Send-and-wait protocol, common reply conversions, the operation-log
// record and the reply readers.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include "daemon/ipc.h"
#include "frontend/cgi.h"
#include "frontend/web_utils.h"
#include "platform/checks.h"
#include "tests/daemon/test_root.h"
#include "tests/support/fake_daemon.h"

using namespace std::chrono_literals;
using nvrtest::Bytes;
using nvrtest::FakeDaemon;
using nvrtest::LogFields;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The pauses of this thread, as counted by nanosleep below.
struct Pauses {
    int count = 0;
    std::chrono::nanoseconds last{0};
    Clock::time_point last_end;
};
thread_local Pauses t_pauses;

} // namespace

// The exchange's pauses are counted where they happen instead of being
// inferred from how long a call took, which depends on the machine's load:
// this program's own nanosleep is the one its code calls (the pause of
// std::this_thread::sleep_for too). It sleeps as the C library's does.
extern "C" int nanosleep(const struct timespec *request, struct timespec *remain)
{
    const int r = clock_nanosleep(CLOCK_REALTIME, 0, request, remain);
    if (request) {
        t_pauses.count++;
        t_pauses.last = std::chrono::seconds(request->tv_sec) + std::chrono::nanoseconds(request->tv_nsec);
        t_pauses.last_end = Clock::now();
    }
    if (r == 0)
        return 0;
    errno = r;
    return -1;
}

namespace {

// The whole budget of a code's waited exchange.
double budget_ms(int code) { return cgi_ipc_wait_budget(code) * double(CGI_IPC_WAIT_STEP_MS); }

// Captures what is written as the request's answer.
class Output {
public:
    Output() : file_(tmpfile()) { cgiOut = file_; }
    ~Output()
    {
        cgiOut = nullptr;
        fclose(file_);
    }
    std::string text()
    {
        fflush(file_);
        std::string out;
        rewind(file_);
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, file_)) > 0)
            out.append(buf, n);
        return out;
    }

private:
    FILE *file_;
};

// Runs fn where a reply handler runs (an open exchange, on the delivery
// path), writes what it answered and returns its done flag.
int as_reply_handler(const std::function<int()> &fn)
{
    static const std::function<int()> *current;
    static int done;
    current = &fn;
    done = 0;
    QxMsgHeader h{};
    h.code = 1;
    h.length = 1;
    const unsigned char byte = 0;
    ipc_await_reply(1);
    ipc_deliver_reply([](void *, const QxMsgHeader *, const void *) { done = (*current)(); }, &h, &byte);
    ipc_close_exchange().write();
    return done;
}

// A module's reply table and dispatcher: status replies through the common
// JSON conversion, as many modules have them.
int answer_other(int, const void *, uint32_t) { return ipc_reply_text("other"); }

const IpcReplyRow kStatusReplies[] = {
    {8400, 4, on_cgi_common_json_cb},
    {8486, 4, on_cgi_common_json_cb},
    {8401, 4, answer_other},
};

void status_cb(void *, const QxMsgHeader *h, const void *payload) { ipc_dispatch_reply(kStatusReplies, h, payload); }

class IpcTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        cgi_stop_ipc();
        cgiCookie = nullptr;
        cgiRemoteAddr = nullptr;
    }
};

} // namespace

TEST(IpcBudget, EveryRowOfTheTable)
{
    struct Row {
        int waits;
        std::vector<int> codes;
    };
    const Row rows[] = {
        {1500, {3700, 3702}},
        {3000, {1153, 1171, 3102, 3104, 3223, 3259, 3263, 3360, 3365, 3401, 3535}},
        {6000, {1701, 1713, 1716, 3200, 3201, 3202, 3203, 3204, 3205, 3227, 3402, 3409, 3420, 3440, 3528}},
        {15000, {3230, 3350, 3434, 3494, 3495}},
        {30000, {3379}},
        {1000, {3486, 3485, 0, -1, 3400, 3701, 3378, 1702, 9999}},
    };
    for (const Row &row : rows)
        for (int code : row.codes)
            EXPECT_EQ(cgi_ipc_wait_budget(code), row.waits) << "code " << code;
}

TEST(IpcBudget, ReplyCodes)
{
    EXPECT_EQ(cgi_ipc_reply_code(3400), 8400);
    EXPECT_EQ(cgi_ipc_reply_code(1713), 6713);
    EXPECT_EQ(cgi_ipc_reply_code(3109), 8103);
}

TEST_F(IpcTest, MissingCallbackOrInconsistentPayloadSendsNothing)
{
    FakeDaemon daemon(test_socket_path());
    char b[4] = {};
    EXPECT_EQ(cgi_start_ipc(nullptr, 3485, 4, b, 1), -1);
    EXPECT_EQ(cgi_start_ipc(status_cb, 3485, 4, nullptr, 1), -1);
    EXPECT_EQ(cgi_start_ipc(status_cb, 3485, -1, b, 1), -1);
    t_pauses = {};
    EXPECT_EQ(cgi_start_ipc(status_cb, 3485, QX_MAX_PAYLOAD + 1, b, 1), -1);
    EXPECT_EQ(t_pauses.count, 0) << "refused at once, not retried";
    EXPECT_TRUE(daemon.messages().empty());
}

TEST_F(IpcTest, FireAndForgetIsOneAttemptAndOnePause)
{
    FakeDaemon daemon(test_socket_path());
    daemon.reply(3023, {0, 0, 0, 0}, 1h); // a reply it must not wait for
    t_pauses = {};
    auto t0 = Clock::now();
    EXPECT_EQ(cgi_start_ipc(status_cb, 3023, 0, nullptr, 1), 0);
    double ms = ms_since(t0);
    EXPECT_EQ(t_pauses.count, 1) << "one pause, not two";
    EXPECT_EQ(t_pauses.last, std::chrono::milliseconds(CGI_IPC_SEND_PAUSE_MS));
    EXPECT_GE(ms, 10.0);
    EXPECT_LT(ms, budget_ms(3023)) << "a wait of the code's budget";
    EXPECT_EQ(daemon.codes(), std::vector<int32_t>{3023});
}

TEST_F(IpcTest, WaitedExchangeWakesWhenTheCallbackIsDone)
{
    // The reply comes 30 ms after the request, in the wait's first step (the
    // steps start after the send's pause). A wait that ended only at the
    // ends of its steps could never end inside that step; one that wakes
    // does, unless the machine's load holds it up, hence a few runs.
    FakeDaemon daemon(test_socket_path());
    int32_t status = -7;
    daemon.reply(3400, nvrtest::bytes_of(status), 30ms);
    static Clock::time_point arrived;
    auto timed_cb = [](void *c, const QxMsgHeader *h, const void *p) {
        arrived = Clock::now(); // before the flag is set, so seen once it is
        status_cb(c, h, p);
    };
    bool woke_inside_the_step = false;
    for (int run = 0; run < 10 && !woke_inside_the_step; ++run) {
        Output answer;
        t_pauses = {};
        EXPECT_EQ(cgi_start_ipc(timed_cb, 3400, 0, nullptr, 0), 0);
        const Clock::time_point done = Clock::now();
        ASSERT_EQ(g_callback_done.load(), 1);
        ipc_close_exchange().write();
        EXPECT_EQ(answer.text(), "Content-type: application/json\r\n\r\n{ \"status\": -7 }");
        ASSERT_EQ(t_pauses.count, 1);
        const Clock::time_point step_end = t_pauses.last_end + std::chrono::milliseconds(CGI_IPC_WAIT_STEP_MS);
        woke_inside_the_step = arrived > t_pauses.last_end && done < step_end;
        cgi_stop_ipc();
    }
    EXPECT_TRUE(woke_inside_the_step);
}

TEST_F(IpcTest, RepliesWithoutARecordDoNotEndTheWait)
{
    // An empty reply and one shorter than a record come first; only the
    // proper reply 80 ms later may end the wait.
    FakeDaemon daemon(test_socket_path());
    int32_t ok = 0;
    daemon.replies(3400, {{8400, {}, 0ms}, {8400, {1, 2}, 0ms}, {8400, nvrtest::bytes_of(ok), 80ms}});
    Output answer;
    auto t0 = Clock::now();
    cgi_start_ipc(status_cb, 3400, 0, nullptr, 0);
    double ms = ms_since(t0);
    EXPECT_GE(ms, 80.0);
    EXPECT_LT(ms, budget_ms(3400)) << "ended by the budget, not by the reply";
    EXPECT_EQ(g_callback_done.load(), 1);
    ipc_close_exchange().write();
    EXPECT_EQ(answer.text(), "Content-type: application/json\r\n\r\n{ \"status\": 0 }");
}

// The one slow test: the smallest budget (1000 x 40 ms) run out in full,
// for a code outside the table; a reply just after it is not delivered.
TEST_F(IpcTest, NoReplyWaitsOutTheBudgetThenLateRepliesAreDropped)
{
    FakeDaemon daemon(test_socket_path());
    int32_t ok = 0;
    daemon.reply(3486, nvrtest::bytes_of(ok), 40500ms);
    Output answer;
    auto t0 = Clock::now();
    cgi_start_ipc(status_cb, 3486, 0, nullptr, 0);
    double ms = ms_since(t0);
    EXPECT_EQ(g_callback_done.load(), 0);
    EXPECT_GE(ms, 40000.0);
    EXPECT_LT(ms, 40400.0);
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(g_callback_done.load(), 0);
    ipc_close_exchange().write();
    EXPECT_EQ(answer.text(), "") << "the handler's own error answer must stay the only one";
}

// One answer per request: whatever the daemon sends, only the reply of the
// awaited request reaches a handler, and only until one has answered.
TEST_F(IpcTest, OnlyTheAwaitedReplyIsAnsweredAndOnlyOnce)
{
    FakeDaemon daemon(test_socket_path());
    int32_t first = 4, second = 5;
    // Sent together, so they arrive in this order (delayed replies, each
    // from a thread of its own, may overtake one another on a loaded machine).
    daemon.replies(3400, {{8401, nvrtest::bytes_of(first), 0ms},  // another request's reply
                          {8400, {}, 0ms},                        // no payload: ignored
                          {8400, nvrtest::bytes_of(first), 0ms},  // the answer
                          {8400, nvrtest::bytes_of(second), 0ms}, // repeated
                          {8401, nvrtest::bytes_of(second), 0ms}});
    Output answer;
    {
        IpcOutcome r = ipc_exchange(status_cb, 3400, nullptr, 0, CGI_TEXT);
        EXPECT_EQ(r.done, IPC_ANSWERED);
        r.answer.write();
    }
    EXPECT_EQ(answer.text(), "Content-type: application/json\r\n\r\n{ \"status\": 4 }");
}

TEST_F(IpcTest, AHandlerThatAnswersNothingKeepsTheRequestWaiting)
{
    FakeDaemon daemon(test_socket_path());
    int32_t status = 3;
    // Too short for a record: the common conversion answers nothing.
    daemon.replies(3400, {{8400, {1, 2}, 0ms}, {8400, nvrtest::bytes_of(status), 20ms}});
    Output answer;
    {
        IpcOutcome r = ipc_exchange(status_cb, 3400, nullptr, 0, CGI_TEXT);
        EXPECT_EQ(r.done, IPC_ANSWERED);
        r.answer.write();
    }
    EXPECT_EQ(answer.text(), "Content-type: application/json\r\n\r\n{ \"status\": 3 }");
}

TEST_F(IpcTest, TheHandlersResultIsTheDoneFlag)
{
    FakeDaemon daemon(test_socket_path());
    static const IpcReplyRow marking[] = {{8400, 4, [](int count, const void *p, uint32_t n) -> int {
                                               ipc_reply_text("OK");
                                               return count ? 2 + ipc_read_i32(p, n, 0) : IPC_ANSWERED;
                                           }}};
    auto marking_cb = [](void *, const QxMsgHeader *h, const void *p) { ipc_dispatch_reply(marking, h, p); };
    int32_t status = 5;
    daemon.reply(3400, nvrtest::bytes_of(status));
    Output answer;
    {
        IpcOutcome r = ipc_exchange(marking_cb, 3400, nullptr, 0, CGI_TEXT);
        EXPECT_EQ(r.done, 7);
        r.answer.write();
    }
    // A fire-and-forget send resets the flag and closes nothing it should not.
    EXPECT_EQ(cgi_start_ipc(marking_cb, 3023, 0, nullptr, 1), 0);
    EXPECT_EQ(g_callback_done.load(), 0);
    EXPECT_EQ(answer.text(), "Content-type: text/plain\r\n\r\nOK");
}

#ifdef NVR_DEBUG_CHECKS
// A request waiting for the daemon while it holds the store's write lock
// would stall the daemon for up to the whole budget.
TEST_F(IpcTest, AWaitedExchangeInsideAStoreTransactionIsRefused)
{
    FakeDaemon daemon(test_socket_path());
    int32_t status = 0;
    daemon.reply(3400, nvrtest::bytes_of(status));
    Output answer;
    store_transaction_opened();
    EXPECT_EQ(cgi_start_ipc(status_cb, 3400, 0, nullptr, 0), -1);
    {
        IpcOutcome r = ipc_exchange(status_cb, 3400, nullptr, 0, CGI_TEXT);
        EXPECT_EQ(r.done, -1);
        r.answer.write();
    }
    // Fire-and-forget sends hold nothing up.
    EXPECT_EQ(cgi_start_ipc(status_cb, 3023, 0, nullptr, 1), 0);
    store_transaction_closed();
    EXPECT_EQ(daemon.codes(), std::vector<int32_t>{3023});
    EXPECT_EQ(answer.text(), "Content-type: text/plain\r\n\r\nCGI ERROR");
    {
        IpcOutcome r = ipc_exchange(status_cb, 3400, nullptr, 0, CGI_TEXT);
        EXPECT_EQ(r.done, IPC_ANSWERED);
        r.answer.write();
    }
}
#endif

TEST_F(IpcTest, ACallbackThatSendsDoesNotWaitOnItself)
{
    FakeDaemon daemon(test_socket_path());
    int32_t ok = 0;
    daemon.reply(3400, nvrtest::bytes_of(ok));
    static const IpcReplyRow chaining[] = {{8400, 4, [](int, const void *, uint32_t) -> int {
                                                cgi_start_ipc(cgi_ipc_ignore_cb, 3023, 0, nullptr, 0);
                                                return IPC_ANSWERED;
                                            }}};
    auto chaining_cb = [](void *, const QxMsgHeader *h, const void *p) { ipc_dispatch_reply(chaining, h, p); };
    auto t0 = Clock::now();
    cgi_start_ipc(chaining_cb, 3400, 0, nullptr, 0);
    // Waiting on itself, it would hold up its own reply for a whole budget.
    EXPECT_LT(ms_since(t0), budget_ms(3023));
    EXPECT_EQ(g_callback_done.load(), 1);
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{3400, 3023}));
}

TEST_F(IpcTest, SendsAreRetriedUntilTheDaemonListens)
{
    unlink(test_socket_path().c_str());
    std::unique_ptr<FakeDaemon> daemon;
    // Timed from before the daemon's thread starts, which may run at once.
    t_pauses = {};
    auto t0 = Clock::now();
    std::thread later([&] {
        std::this_thread::sleep_for(100ms);
        daemon = std::make_unique<FakeDaemon>(test_socket_path());
    });
    EXPECT_EQ(cgi_start_ipc(status_cb, 3023, 0, nullptr, 1), 0);
    double ms = ms_since(t0);
    later.join();
    EXPECT_GE(ms, 100.0);
    // Retried, each attempt followed by the same short pause.
    EXPECT_GE(t_pauses.count, 2);
    EXPECT_EQ(t_pauses.last, std::chrono::milliseconds(CGI_IPC_SEND_PAUSE_MS));
    EXPECT_EQ(daemon->codes(), std::vector<int32_t>{3023});
}

TEST(IpcCommon, JsonCallback)
{
    struct Case {
        int count;
        int32_t status;
        const char *answer; // null: nothing written, flag stays 0
    };
    const Case cases[] = {
        {1, 0, "{ \"status\": 0 }"},
        {3, -5, "{ \"status\": -5 }"},
        {0, 9, nullptr},
        {-1, 9, nullptr},
    };
    for (const Case &c : cases) {
        Output answer;
        int done = as_reply_handler([&] { return on_cgi_common_json_cb(c.count, &c.status, sizeof c.status); });
        if (c.answer) {
            EXPECT_EQ(answer.text(), std::string("Content-type: application/json\r\n\r\n") + c.answer);
            EXPECT_EQ(done, IPC_ANSWERED);
        } else {
            EXPECT_EQ(answer.text(), "");
            EXPECT_EQ(done, IPC_NOT_ANSWERED);
        }
    }
}

TEST(IpcCommon, TextCallback)
{
    const std::string long_data(400, 'x');
    struct Case {
        int status;
        const char *data;
        std::string body;
    };
    const Case cases[] = {
        {0, nullptr, "CGI OK status:[0]"},
        {3, "abc", "CGI OK status:[3], data:[abc]"},
        {-1, "", "CGI ERROR status:[-1], data:[]"},
        {-22, nullptr, "CGI ERROR status:[-22]"},
        {1, long_data.c_str(), ("CGI OK status:[1], data:[" + long_data).substr(0, 255)},
    };
    for (const Case &c : cases) {
        Output answer;
        EXPECT_EQ(as_reply_handler([&] { return on_cgi_common_text_cb(0, c.status, c.data); }), IPC_ANSWERED);
        EXPECT_EQ(answer.text(), "Content-type: text/plain\r\n\r\n" + c.body);
    }
}

TEST_F(IpcTest, LogInfoCarriesCookieUserAndClientAddress)
{
    cgiCookie = "lang=en; userName=admin; sessionId=5";
    cgiRemoteAddr = "::ffff:10.1.2.3";
    LogInfo rec;
    std::memset(&rec, 0xAA, sizeof rec);
    ASSERT_EQ(cgi_init_log_info(&rec), 0);
    const auto *raw = reinterpret_cast<const unsigned char *>(&rec);
    EXPECT_STREQ(reinterpret_cast<const char *>(raw + 82), "admin");
    EXPECT_STREQ(reinterpret_cast<const char *>(raw + 36), "::ffff:10.1.2.3");
    EXPECT_EQ(ipc_read_i32(raw, sizeof rec, 0), 4);
    EXPECT_EQ(ipc_read_i32(raw, sizeof rec, 28), 1);
    // Everything else cleared.
    LogInfo want{};
    want.main_type = 4;
    want.remote = 1;
    std::strcpy(want.client_addr, "::ffff:10.1.2.3");
    std::strcpy(want.user_name, "admin");
    EXPECT_EQ(0, std::memcmp(&rec, &want, sizeof rec));
}

TEST_F(IpcTest, LogInfoEdgeCases)
{
    EXPECT_EQ(cgi_init_log_info(nullptr), -1);

    LogInfo rec;
    cgiCookie = nullptr;
    cgiRemoteAddr = nullptr;
    ASSERT_EQ(cgi_init_log_info(&rec), 0);
    EXPECT_STREQ(rec.user_name, "");
    EXPECT_STREQ(rec.client_addr, "");
    EXPECT_EQ(rec.main_type, 4);
    EXPECT_EQ(rec.remote, 1);

    const std::string addr(60, '7');
    const std::string user(100, 'u');
    const std::string cookie = "userName=" + user;
    cgiRemoteAddr = addr.c_str();
    cgiCookie = cookie.c_str();
    ASSERT_EQ(cgi_init_log_info(&rec), 0);
    EXPECT_EQ(std::string(rec.client_addr), addr.substr(0, 45));
    EXPECT_EQ(std::string(rec.user_name), user.substr(0, 63));
}

TEST(LogDetail, PackedAtTheDetailArea)
{
    LogInfo rec{};
    const unsigned char bytes[] = {9, 8, 7};
    ASSERT_EQ(qxfs_log_pack_detail(&rec, 111, bytes, 3), 0);
    const auto *raw = reinterpret_cast<const unsigned char *>(&rec);
    EXPECT_EQ(ipc_read_i32(raw, sizeof rec, 148), 7);
    EXPECT_EQ(ipc_read_i32(raw, sizeof rec, 152), 111);
    EXPECT_EQ(raw[156], 9);
    EXPECT_EQ(raw[158], 7);
    EXPECT_EQ(raw[159], 0);

    std::vector<unsigned char> big(600, 0x33);
    ASSERT_EQ(qxfs_log_pack_detail(&rec, 101, big.data(), 600), 0);
    EXPECT_EQ(rec.detail_size, 512);
    EXPECT_EQ(rec.detail[511], 0x33);
    EXPECT_EQ(rec.reserved3[0], 0) << "never writes past the detail area";

    EXPECT_EQ(qxfs_log_pack_detail(nullptr, 1, bytes, 1), -1);
    EXPECT_EQ(qxfs_log_pack_detail(&rec, 1, nullptr, 1), -1);
    EXPECT_EQ(qxfs_log_pack_detail(&rec, 1, bytes, -1), -1);
    EXPECT_EQ(rec.detail_size, 512) << "refused calls leave the record";
}

TEST_F(IpcTest, LogAndNoticeMessagesOnTheWire)
{
    FakeDaemon daemon(test_socket_path());
    cgiCookie = "userName=op";
    cgiRemoteAddr = "10.0.0.9";
    ASSERT_EQ(cgi_log_operation(204, 914, 3), 0);

    LogInfo rec;
    cgi_init_log_info(&rec);
    rec.sub_type = 204;
    rec.param_type = 909;
    ASSERT_EQ(cgi_send_log_info_mask(&rec, 0x8000000100000005ull), 0);
    ASSERT_EQ(cgi_send_settings_changed("network"), 0);
    ASSERT_EQ(cgi_send_settings_changed("a-group-name-longer-than-thirty-one-bytes"), 0);

    auto msgs = daemon.messages();
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].code, 3485);
    ASSERT_EQ(msgs[0].payload.size(), 672u);
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(msgs[0])), (LogFields{204, 914, 3, "op", "10.0.0.9"}));

    EXPECT_EQ(msgs[1].code, 3509);
    ASSERT_EQ(msgs[1].payload.size(), 680u);
    // The mask as two little-endian words, channels 0-31 first.
    EXPECT_EQ(ipc_read_i32(msgs[1].payload.data(), 680, 672), 5);
    EXPECT_EQ(ipc_read_i32(msgs[1].payload.data(), 680, 676), static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(FakeDaemon::log_record(msgs[1]).param_type, 909);

    EXPECT_EQ(msgs[2].code, 1702);
    ASSERT_EQ(msgs[2].payload.size(), 32u);
    Bytes want(32, 0);
    std::memcpy(want.data(), "network", 7);
    EXPECT_EQ(msgs[2].payload, want);
    EXPECT_EQ(FakeDaemon::settings_group(msgs[3]), "a-group-name-longer-than-thirty");
    EXPECT_EQ(msgs[3].payload[31], 0);
}

// A reply handler learns what it needs of its request from the exchange's
// context, never from what another exchange left behind.
namespace {
struct AskedChannel {
    int32_t channel;
    int32_t echoed; // written back by the handler
};
int answer_channel(int, const void *, uint32_t)
{
    AskedChannel *asked = ipc_exchange_context_as<AskedChannel>();
    // A notice from the handler sends only: the exchange and its context stay.
    ipc_notice(3023);
    AskedChannel *after = ipc_exchange_context_as<AskedChannel>();
    if (!asked || after != asked)
        return ipc_reply_text(asked ? "context lost" : "no context");
    asked->echoed = asked->channel;
    return ipc_reply_text(("channel " + std::to_string(asked->channel)).c_str());
}
const IpcReplyRow kChannelReplies[] = {{8400, 4, answer_channel}};
void channel_cb(void *, const QxMsgHeader *h, const void *p) { ipc_dispatch_reply(kChannelReplies, h, p); }
} // namespace

TEST_F(IpcTest, TheExchangesContextReachesItsReplyHandler)
{
    FakeDaemon daemon(test_socket_path());
    int32_t ok = 0;
    daemon.reply(3400, nvrtest::bytes_of(ok), 5ms);
    struct Case {
        AskedChannel *context;
        const char *answer;
    };
    AskedChannel first{7, -1}, second{42, -1};
    // The second exchange must not see the first one's (by then stale)
    // context, nor the third, started without one, the second's.
    const Case cases[] = {{&first, "channel 7"}, {&second, "channel 42"}, {nullptr, "no context"}};
    for (const Case &c : cases) {
        Output answer;
        {
            IpcOutcome r = ipc_exchange(channel_cb, 3400, nullptr, 0, CGI_TEXT, c.context);
            EXPECT_EQ(r.done, IPC_ANSWERED);
            r.answer.write();
        }
        EXPECT_EQ(answer.text(), std::string("Content-type: text/plain\r\n\r\n") + c.answer);
        // Outside a reply handler there is no context to read.
        EXPECT_EQ(ipc_exchange_context(), nullptr);
    }
    EXPECT_EQ(first.echoed, 7) << "what the handler wrote is the request's once the exchange returns";
    EXPECT_EQ(second.echoed, 42);
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{3400, 3023, 3400, 3023, 3400, 3023}));
}

TEST_F(IpcTest, RepliesFedWithoutARequestCarryTheContextToo)
{
    FakeDaemon daemon(test_socket_path()); // for the handler's notice
    AskedChannel asked{5, -1};
    int32_t ok = 0;
    QxMsgHeader h{};
    h.code = 8400;
    h.length = sizeof ok;
    Output answer;
    ipc_await_reply(3400, &asked);
    ipc_deliver_reply(channel_cb, &h, &ok);
    ipc_close_exchange().write();
    EXPECT_EQ(answer.text(), "Content-type: text/plain\r\n\r\nchannel 5");
    EXPECT_EQ(asked.echoed, 5);
}

TEST_F(IpcTest, NoticesSendTheirPayloadsBytesAndWaitForNothing)
{
    FakeDaemon daemon(test_socket_path());
    daemon.reply(1404, {1, 0, 0, 0}); // a reply nobody waits for
    struct Pair {
        int32_t a;
        int32_t b;
    };
    const char text[8] = "abc";
    const unsigned char prefix[6] = {1, 2, 3, 4, 5, 6};
    const std::vector<std::pair<int, Bytes>> want = {
        {1404, {9, 0, 0, 0}},
        {1409, {1, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff}},
        {1415, {5, 0, 0, 0, 1, 0, 0, 0x80}},
        {1416, {'a', 'b', 'c', 0, 0, 0, 0, 0}},
        {3282, {1, 2, 3, 4}},
        {1401, {}},
    };
    Output answer;
    EXPECT_EQ(ipc_notice(1404, int32_t{9}), 0);
    EXPECT_EQ(ipc_notice(1409, Pair{1, -2}), 0);
    EXPECT_EQ(ipc_notice(1415, ipc_channel_mask(0x8000000100000005ull)), 0);
    EXPECT_EQ(ipc_notice(1416, text), 0) << "an array goes whole";
    EXPECT_EQ(ipc_notice(3282, prefix, 4), 0);
    EXPECT_EQ(ipc_notice(1401), 0);
    // Unusable payload arguments send nothing.
    EXPECT_EQ(ipc_notice(1401, nullptr, 4), -1);
    EXPECT_EQ(ipc_notice(1401, prefix, -1), -1);

    const auto msgs = daemon.messages();
    ASSERT_EQ(msgs.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(msgs[i].code, want[i].first) << i;
        EXPECT_EQ(msgs[i].payload, want[i].second) << "notice " << want[i].first;
    }
    EXPECT_EQ(g_callback_done.load(), 0);
    EXPECT_EQ(answer.text(), "") << "a notice answers nothing";
}

TEST(ReplyReaders, RecordsAndTextsStayInsideThePayload)
{
    struct Rec {
        int32_t id;
        char name[8];
    };
    unsigned char payload[30] = {};
    payload[0] = 1;
    std::memcpy(payload + 4, "ABCDEFGH", 8); // fills the field: no terminator
    payload[12] = 2;
    std::memcpy(payload + 16, "xy", 2);

    EXPECT_EQ(ipc_record_count(sizeof payload, sizeof(Rec)), 2);
    EXPECT_EQ(ipc_record_count(11u, sizeof(Rec)), 0);
    EXPECT_EQ(ipc_record_count(11u, 0), 0);

    Rec r;
    ASSERT_TRUE(ipc_get_record(payload, sizeof payload, 1, &r));
    EXPECT_EQ(r.id, 2);
    EXPECT_FALSE(ipc_get_record(payload, sizeof payload, 2, &r));
    EXPECT_EQ(r.id, 0);
    EXPECT_FALSE(ipc_get_record(payload, sizeof payload, -1, &r));
    EXPECT_FALSE(ipc_get_record(payload, sizeof payload, 0x7fffffff, &r));

    ASSERT_TRUE(ipc_get_record(payload, sizeof payload, 0, &r));
    char text[32];
    EXPECT_EQ(ipc_field_text(r.name, text, sizeof text), 8u);
    EXPECT_STREQ(text, "ABCDEFGH");
    EXPECT_EQ(ipc_field_text(r.name, text, 4), 3u);
    EXPECT_STREQ(text, "ABC");

    // A field that runs past the payload's end is read up to the end.
    const char tail[] = {'h', 'i', '!'};
    EXPECT_EQ(ipc_read_text(tail, 3, 1, 32, text, sizeof text), 2u);
    EXPECT_STREQ(text, "i!");
    EXPECT_EQ(ipc_read_text(tail, 3, 3, 32, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");

    EXPECT_EQ(ipc_read_i32(payload, sizeof payload, 26), 0);
    EXPECT_EQ(ipc_read_i32(payload, sizeof payload, 27, -1), -1);
    EXPECT_EQ(ipc_read_i32(payload, sizeof payload, 1000, -1), -1);
}

// One answer per request also inside one reply handler: its first answer
// stands, a second one is dropped, never written after it.
TEST(IpcReplies, TheFirstAnswerOfAnExchangeStands)
{
    Output answer;
    EXPECT_EQ(as_reply_handler([] {
                  ipc_reply_text("first");
                  return ipc_reply_error(CGI_JSON);
              }),
              IPC_ANSWERED);
    EXPECT_EQ(answer.text(), "Content-type: text/plain\r\n\r\nfirst");
}
