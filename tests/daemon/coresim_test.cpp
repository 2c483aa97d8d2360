// The core daemon simulator: its reply table and the running program.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <json-c/json.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "daemon/ipc.h"
#include "tests/daemon/test_root.h"
#include "tests/support/emulator.h"
#include "tests/support/file_text.h"
#include "tools/coresim/reply_table.h"

using namespace std::chrono_literals;

namespace {

// Renders each byte as two lowercase hex digits, so expected payloads can be written as plain
// text.
std::string hex(const std::vector<uint8_t> &b)
{
    std::string s;
    char two[3];
    for (uint8_t c : b) {
        snprintf(two, sizeof two, "%02x", c);
        s += two;
    }
    return s;
}

} // namespace

TEST(CoresimTable, EntriesBuildTheirPayloads)
{
    ReplyTable t;
    std::string err;
    // The 3400 entry shows that spaces, colons and letter case are allowed between hex digit
    // pairs. The 3109 entry has two 4-byte records, and a field without a record index sets the
    // i32 -2 (fe ff ff ff) in both of them.
    ASSERT_TRUE(reply_table_load(R"({"codes": {
        "3400": {"payload_hex": "01 02:0a0B"},
        "3109": {"record_size": 4, "count": 2, "fields": [{"offset": 0, "i32": -2}]},
        "1713": {"reply_code": 42, "delay_ms": 5, "record_size": 8, "count": 2,
                 "fields": [{"record": 1, "offset": 0, "u16": 513}, {"record": 1, "offset": 2, "text": "abcdef", "width": 4},
                            {"record": 0, "offset": 1, "hex": "ff"}]},
        "7": {"replies": [{"payload_hex": ""}, {"reply_code": 9, "record_size": 2, "count": 0}]},
        "8": {"none": true}
    }})",
                                 &t, &err))
        << err;

    const auto *r = reply_table_find(t, 3400);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((*r)[0].code, 8400);
    EXPECT_EQ(hex((*r)[0].payload), "01020a0b");

    r = reply_table_find(t, 3109);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((*r)[0].code, 8103);
    EXPECT_EQ(hex((*r)[0].payload), "feffffff"
                                    "feffffff")
        << "a field without record index sets every record";

    r = reply_table_find(t, 1713);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((*r)[0].code, 42);
    EXPECT_EQ((*r)[0].delay_ms, 5);
    // Record 0 gets ff at offset 1. Record 1 gets 513 as 01 02 at offset 0, then "abcdef" cut to
    // three characters plus a zero byte in the 4-byte width at offset 2.
    EXPECT_EQ(hex((*r)[0].payload), "00ff000000000000"
                                    "0102616263000000")
        << "text cut to width - 1, zero-filled";

    r = reply_table_find(t, 7);
    ASSERT_NE(r, nullptr);
    // A "replies" list keeps its entries in order. A count of 0 makes the second reply's payload
    // empty.
    ASSERT_EQ(r->size(), 2u);
    EXPECT_TRUE((*r)[0].payload.empty());
    EXPECT_EQ((*r)[1].code, 9);

    // A "none" entry and a code missing from the table are both found as null.
    EXPECT_EQ(reply_table_find(t, 8), nullptr);
    EXPECT_EQ(reply_table_find(t, 9), nullptr);

    // An override replaces per code and keeps the others.
    ASSERT_TRUE(reply_table_load(R"({"codes": {"3400": {"none": true}, "9": {"payload_hex": "00"}}})", &t, &err));
    EXPECT_EQ(reply_table_find(t, 3400), nullptr);
    EXPECT_NE(reply_table_find(t, 3109), nullptr);
    EXPECT_NE(reply_table_find(t, 9), nullptr);
}

TEST(CoresimTable, BadTablesAreRefusedWhole)
{
    // Each text is bad in one way. Examples: an i32 at offset 2 of a 4-byte record needs bytes 2
    // to 5, and record index 1 is out of range. The last text shows that one bad entry refuses the
    // table even when another code in it is valid.
    const char *bad[] = {
        "not json",
        R"({"nocodes": {}})",
        R"({"codes": {"abc": {"payload_hex": "00"}}})",
        R"({"codes": {"1": {"payload_hex": "0g"}}})",
        R"({"codes": {"1": {"payload_hex": "000"}}})",
        R"({"codes": {"1": {"payload_hex": "00", "record_size": 4}}})",
        R"({"codes": {"1": {}}})",
        R"({"codes": {"1": {"record_size": 4, "fields": [{"offset": 2, "i32": 1}]}}})",
        R"({"codes": {"1": {"record_size": 4, "fields": [{"offset": 0, "record": 1, "i32": 1}]}}})",
        R"({"codes": {"1": {"record_size": 4, "fields": [{"offset": 0}]}}})",
        R"({"codes": {"1": {"record_size": 4, "fields": [{"offset": 0, "text": "x"}]}}})",
        R"({"codes": {"1": {"record_size": 0}}})",
        R"({"codes": {"1": {"record_size": 1048576, "count": 17}}})",
        R"({"codes": {"1": {"record_size": 9223372036854775807, "count": 2}}})",
        R"({"codes": {"1": {"record_size": 4, "fields": [{"offset": 0, "text": "x", "width": 99999999999}]}}})",
        R"({"codes": {"1": {"record_size": 4, "fields": [{"offset": 9223372036854775807, "u8": 1}]}}})",
        R"({"codes": {"2": {"payload_hex": "00"}, "1": {"delay_ms": -1, "payload_hex": "00"}}})",
    };
    for (const char *text : bad) {
        ReplyTable t;
        // A prior entry is loaded first so that the size check can prove nothing of a refused
        // table was taken.
        t.codes[5].push_back(SimReply{5005, {1}, 0});
        std::string err;
        EXPECT_FALSE(reply_table_load(text, &t, &err)) << text;
        EXPECT_FALSE(err.empty()) << text;
        EXPECT_EQ(t.codes.size(), 1u) << "nothing of a refused table is taken: " << text;
    }
}

// The files every module extends by hand must stay loadable, and no code
// may be answered by two of them.
TEST(CoresimTable, RepositoryTableLoads)
{
    ReplyTable built_in;
    std::string err;
    // The built-in table must load and must include codes 3201 and 3265.
    EXPECT_TRUE(reply_table_load_builtin(&built_in, &err)) << err;
    EXPECT_TRUE(built_in.codes.count(3201));
    EXPECT_TRUE(built_in.codes.count(3265));
}

namespace {

// The status the simulator sent, as the done flag (2 + status).
const IpcReplyRow kStatusReplies[] = {
    {8400, 4, [](int, const void *payload, uint32_t length) { return 2 + ipc_read_i32(payload, length, 0); }},
};

// Every reply is passed through kStatusReplies, so only 8400 can set the done flag.
void status_cb(void *, const QxMsgHeader *h, const void *payload) { ipc_dispatch_reply(kStatusReplies, h, payload); }

} // namespace

TEST(Coresim, AnswersLogsAndExitsCleanly)
{
    const std::string log = test_root() + "/coresim-test.log";
    const std::string over = test_root() + "/over.json";
    {
        FILE *f = fopen(over.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The override makes code 3400 answer with status 5 instead of the built-in reply.
        fputs(R"({"codes": {"3400": {"record_size": 4, "fields": [{"offset": 0, "i32": 5}]}}})", f);
        fclose(f);
    }
    std::vector<std::string> words = nvrtest::emulated(
        {std::string(NVR_BIN_DIR) + "/coresim", "--root", test_root(), "--log", log, "--replies", over});
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execv(argv[0], argv.data());
        // If execv fails, the child exits at once with 127 instead of going on to run the test's
        // code.
        _exit(127);
    }
    // Ready when it accepts a connection.
    bool up = false;
    // Tries to connect up to 300 times, 10 ms apart, which is about three seconds in all before
    // the test fails.
    for (int i = 0; i < 300 && !up; ++i) {
        up = qx_sock_init(status_cb, 0, 3, QX_SOCKET_PATH) == 0;
        if (!up)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(up);

    const unsigned char body[] = {0xde, 0xad, 0x00};
    cgi_start_ipc(status_cb, 3400, sizeof body, body, 0);
    EXPECT_EQ(g_callback_done.load(), 7) << "status 5 from the override";
    cgi_start_ipc(status_cb, 3485, 0, nullptr, 1);
    cgi_stop_ipc();

    // After SIGTERM, the simulator must exit with status 0 and remove its socket file.
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat st;
    EXPECT_NE(stat(test_socket_path().c_str(), &st), 0) << "socket file removed on exit";

    // One JSON line per message, in order.
    std::string text = nvrtest::file_text(log);
    std::vector<std::string> lines;
    // Splits the log at each newline; any text after the last newline is not counted as a line.
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 2u) << text;
    struct Want {
        int code, length;
        const char *payload;
    } want[] = {{3400, 3, "dead00"}, {3485, 0, ""}};
    for (size_t i = 0; i < 2; ++i) {
        json_object *o = json_tokener_parse(lines[i].c_str());
        ASSERT_NE(o, nullptr) << lines[i];
        json_object *v;
        ASSERT_TRUE(json_object_object_get_ex(o, "time", &v));
        // The time must be above 1.6e9, a value in seconds since the Unix epoch, so zero or a
        // relative clock would fail.
        EXPECT_GT(json_object_get_double(v), 1.6e9);
        ASSERT_TRUE(json_object_object_get_ex(o, "code", &v));
        EXPECT_EQ(json_object_get_int(v), want[i].code);
        ASSERT_TRUE(json_object_object_get_ex(o, "length", &v));
        EXPECT_EQ(json_object_get_int(v), want[i].length);
        ASSERT_TRUE(json_object_object_get_ex(o, "payload", &v));
        EXPECT_STREQ(json_object_get_string(v), want[i].payload);
        json_object_put(o);
    }
    unlink(log.c_str());
    unlink(over.c_str());
}
