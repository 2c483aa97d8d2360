// Camera discovery and network set-up through the real webcgi: search
// replies as JSON, connection tests and network changes at their offsets.

#include "tests/cameras/camera_fixture.h"

#include "modules/cameras/wire_devices.h"
#include "platform/net_query.h"

#include <string>

using namespace camtest;
using cameras::kDiscoveredTable;

namespace {

// Returns the payload of the one message the fake daemon recorded under code; any other count
// fails the check but still returns, giving an empty Bytes when nothing arrived so later
// comparisons never index past the end.
Bytes only_payload(const FakeDaemon &daemon, int32_t code)
{
    auto msgs = daemon.messages(code);
    EXPECT_EQ(msgs.size(), 1u) << "code " << code;
    return msgs.empty() ? Bytes{} : msgs[0].payload;
}

} // namespace

TEST_F(CameraTest, DiscoveryListsEveryWholeRecord)
{
    // Record 0 pinned at the wire offsets, texts filling their fields.
    Bytes first(760, 0);
    // The identifier fills all 32 bytes of its field with no terminating zero, yet the expected
    // JSON shows all 32 characters, so the reply must be read up to the field width rather than up
    // to a zero byte. The same holds for sn at 264 (128 bytes), netif at 620 (8 bytes) and snReal
    // at 696 (64 bytes, ending on the record's last byte, 759).
    put_text(first, 0, std::string(32, '1'));
    put_text(first, 32, "00:11:22:33:44:55");
    put_i32(first, 64, 8080);
    put_i32(first, 68, 2);
    put_text(first, 72, "Vendor");
    put_text(first, 264, std::string(128, 's'));
    put_text(first, 392, "fw1");
    put_text(first, 456, "M1");
    put_i32(first, 520, 11);
    put_text(first, 524, "255.0.0.0");
    put_text(first, 556, "10.0.0.53");
    put_text(first, 588, "10.0.0.1");
    put_text(first, 620, "eth0eth0");
    put_i32(first, 628, 1);
    put_text(first, 632, "Hall");
    put_text(first, 696, std::string(64, 'r'));
    // Record 1 has a name the page cannot show; a partial third record follows.
    Bytes second = record_from_json(kDiscoveredTable, R"({"ipAddr":"10.0.0.9","managePort":80,"name":"Caf\u00e9"})");
    // The reply is two whole 760-byte records (1520 bytes) followed by 500 bytes, fewer than a
    // record; the expected answer lists only two entries, so the short tail is dropped rather than
    // decoded. The second record carries only address, port and a non-ASCII name, and the answer
    // shows that name as an empty text with every unset field as "" or 0.
    daemon.reply(3200, joined(joined(first, second), Bytes(500, 'z')));

    // The request payload for 3200 is expected to be just the protocol as one 4-byte integer; the
    // nic value does not appear in it.
    auto r = post("/2006", R"({"protocol":2,"nic":"eth0"})");
    EXPECT_EQ(only_payload(daemon, 3200), bytes_of(int32_t{2}));
    // Keys come out in the order ipAddr, managePort, protocol, macAddr and so on, not in wire
    // order, where the MAC at 32 precedes the port at 64.
    expect_json(r, R"({"resultString":"OK","IPC":[{"ipAddr":")" + std::string(32, '1') +
                       R"(","managePort":8080,"protocol":2,"macAddr":"00:11:22:33:44:55","vendor":"Vendor","sn":")" +
                       std::string(128, 's') +
                       R"(","fwVersion":"fw1","model":"M1","modelId":11,"netmask":"255.0.0.0","dns":"10.0.0.53",)"
                       R"("gateway":"10.0.0.1","netif":"eth0eth0","active_status":1,"name":"Hall","snReal":")" +
                       std::string(64, 'r') +
                       R"("},{"ipAddr":"10.0.0.9","managePort":80,"protocol":0,"macAddr":"","vendor":"","sn":"",)"
                       R"("fwVersion":"","model":"","modelId":0,"netmask":"","dns":"","gateway":"","netif":"",)"
                       R"("active_status":0,"name":"","snReal":""}]})");
}

// Each case must be dropped with no answer: protocol 8 or -1 for search, a form-style body, an
// empty address, a missing or negative port, a connection test with camProtocol 8 or none, a
// network change with port 65536, protocol 8 or no password, and a truncated JSON object.
TEST_F(CameraTest, DiscoveryAndTestsIgnoreInvalidRequests)
{
    const struct {
        const char *path;
        const char *body;
    } cases[] = {
        {"/2006", R"({"protocol":8})"},
        {"/2006", R"({"protocol":-1})"},
        {"/2006", "protocol=1"},
        {"/2014", R"({"ipAddr":"","managePort":80,"camProtocol":0})"},
        {"/2014", R"({"ipAddr":"10.0.0.2","camProtocol":0})"},
        {"/2014", R"({"ipAddr":"10.0.0.2","managePort":-1,"camProtocol":0})"},
        {"/2015", R"({"ipAddr":"10.0.0.2","managePort":80,"camProtocol":8})"},
        {"/2015", R"({"ipAddr":"10.0.0.2","managePort":80})"},
        {"/2011", R"({"macAddr":"m","oldIpcAddr":"a","newIpcAddr":"b","netmask":"n","gateway":"g",)"
                  R"("primaryDNS":"d","username":"u","password":"p","port":65536,"protocol":0})"},
        {"/2011", R"({"macAddr":"m","oldIpcAddr":"a","newIpcAddr":"b","netmask":"n","gateway":"g",)"
                  R"("primaryDNS":"d","username":"u","password":"p","port":80,"protocol":8})"},
        {"/2011", R"({"macAddr":"m","oldIpcAddr":"a","newIpcAddr":"b","netmask":"n","gateway":"g",)"
                  R"("primaryDNS":"d","username":"u","port":80,"protocol":0})"},
        {"/2011", "{"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        expect_no_answer(post(c.path, c.body));
    }
    // Checked once after all cases, so not a single invalid request may reach the daemon under any
    // code.
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(CameraTest, ConnectionTestsSendTheirPayloadsAndNameTheResult)
{
    // The 40-character address, 70-character user and 40-character password are longer than their
    // wire fields, and port 0 shows how each test path treats a zero port.
    const std::string body = R"({"ipAddr":")" + std::string(40, 'a') + R"(","managePort":0,"userName":")" +
                             std::string(70, 'u') + R"(","password":")" + std::string(40, 'p') +
                             R"(","camProtocol":7})";
    // The reply is queued before the post so that the webcgi's request to 3202 finds it waiting.
    daemon.reply(3202, bytes_of(int32_t{0}));
    expect_text(post("/2014", body), "OK");
    Bytes p = only_payload(daemon, 3202);
    // The 3202 payload is 208 bytes: address at 0 cut to 31 characters, port at 32, user at 36 cut
    // to 63, password at 100 cut to 32, protocol at 136, and zeros elsewhere.
    Bytes want(208, 0);
    put_text(want, 0, std::string(31, 'a'));
    put_i32(want, 32, 0); // the port as it came
    put_text(want, 36, std::string(63, 'u'));
    put_text(want, 100, std::string(32, 'p'));
    put_i32(want, 136, 7);
    EXPECT_EQ(p, want);

    // Drops the recorded messages so that only_payload sees the next request alone and its count
    // of one holds.
    daemon.clear();
    daemon.reply(3227, bytes_of(int32_t{0}));
    expect_text(post("/2015", body), "OK");
    p = only_payload(daemon, 3227);
    // The 3227 layout is the 3202 one moved down by 4 bytes: its first four bytes stay zero,
    // address at 4, port at 36, user at 40, password at 104, protocol at 140, in 148 bytes.
    want.assign(148, 0);
    put_text(want, 4, std::string(31, 'a'));
    put_i32(want, 36, 80); // the web port is at least 80
    put_text(want, 40, std::string(63, 'u'));
    put_text(want, 104, std::string(32, 'p'));
    put_i32(want, 140, 7);
    EXPECT_EQ(p, want);

    daemon.clear();
    daemon.reply(3227, bytes_of(int32_t{0}));
    // A port of 8080 is kept as given, so 80 acts as a lower bound rather than a fixed value.
    expect_text(post("/2015", R"({"ipAddr":"h","managePort":8080,"camProtocol":0})"), "OK");
    EXPECT_EQ(i32_at(only_payload(daemon, 3227), 36), 8080);

    // Both 0 and 4 read as OK, 1, 2 and 5 have their own names, and 3 as well as any unlisted
    // value such as -1 gives UNKOWNERROR, spelled exactly as the answer is compared.
    const std::pair<int32_t, const char *> results[] = {
        {0, "OK"},          {4, "OK"},          {1, "NETWORKERROR"}, {2, "USERERROR"}, {5, "BANDWIDTHERROR"},
        {3, "UNKOWNERROR"}, {-1, "UNKOWNERROR"}};
    for (const char *path : {"/2014", "/2015"})
        for (auto [result, text] : results) {
            SCOPED_TRACE(std::string(path) + " " + std::to_string(result));
            // path[4] is the last digit of "/2014" or "/2015": '4' selects code 3202 and '5'
            // selects 3227. Each pass queues one reply that the following post consumes.
            daemon.reply(path[4] == '4' ? 3202 : 3227, bytes_of(result));
            expect_text(post(path, R"({"ipAddr":"h","managePort":80,"camProtocol":0})"), text);
        }
}

TEST_F(CameraTest, NetworkChangeSendsTheNewSettingsAndNamesTheResult)
{
    // The 60-character MAC and 40-character password overflow their fields, port 65535 is the
    // highest accepted (65536 is refused above), and netif carries text past a colon.
    const std::string body = R"({"macAddr":")" + std::string(60, 'm') +
                             R"(","oldIpcAddr":"10.0.0.5","newIpcAddr":"10.0.0.6","netmask":"255.255.255.0",)"
                             R"("gateway":"10.0.0.1","primaryDNS":"10.0.0.53","port":65535,"username":"admin",)"
                             R"("password":")" +
                             std::string(40, 'p') + R"(","protocol":7,"netif":"eth0:1234"})";
    daemon.reply(3205, bytes_of(int32_t{0}));
    expect_json(post("/2011", body), R"({"resultString":"OK"})");
    // The 388-byte 3205 payload keeps MAC at 0 cut to 47 characters, the four addresses at 32-byte
    // steps from 48 to 176, port at 208, user at 212, password at 276 cut to 32, protocol at 312,
    // and netif at 380 holding only "eth0:".
    Bytes want(388, 0);
    put_text(want, 0, std::string(47, 'm'));
    put_text(want, 48, "10.0.0.5");
    put_text(want, 80, "10.0.0.6");
    put_text(want, 112, "255.255.255.0");
    put_text(want, 144, "10.0.0.1");
    put_text(want, 176, "10.0.0.53");
    put_i32(want, 208, 65535);
    put_text(want, 212, "admin");
    put_text(want, 276, std::string(32, 'p'));
    put_i32(want, 312, 7);
    put_text(want, 380, "eth0:");
    EXPECT_EQ(only_payload(daemon, 3205), want);

    // Result 0 is checked above as OK; here 1 to 4 have their own names, while 5 and any other
    // value such as -1 give "ERROR".
    const std::pair<int32_t, const char *> results[] = {{1, "NETWORK_ERR"}, {2, "INVALID_USER"},
                                                        {3, "UNKNOWN_ERR"}, {4, "PROTO_NOT_SUPPORT"},
                                                        {5, "ERROR"},       {-1, "ERROR"}};
    for (auto [result, text] : results) {
        SCOPED_TRACE(result);
        daemon.reply(3205, bytes_of(result));
        expect_json(post("/2011", body), std::string(R"({"resultString":")") + text + "\"}");
    }
}

TEST_F(CameraTest, BatchNetworkChangeSendsOneNoticePerExistingEntry)
{
    const std::string entry = R"({"macAddr":"m1","oldIpcAddr":"10.0.0.5","newIpcAddr":"10.0.0.6","port":80,)"
                              R"("password":")" +
                              std::string(40, 'p') + R"(","channelId":4,"modifynum":2})";
    // More entries claimed than the array holds; a null and a number are no entries.
    expect_text(post("/2032", R"({"cnt":9,"oIPCAddr":[)" + entry + R"(,null,7,{"macAddr":"m2","channelId":5}]})"),
                "OK");
    // Waits until two 3229 notices have been recorded before reading them; the test fails if they
    // never arrive.
    ASSERT_TRUE(daemon.wait_for_code(3229, 2));
    auto msgs = daemon.messages(3229);
    ASSERT_EQ(msgs.size(), 2u);
    // The 396-byte notice shares the 3205 offsets for MAC, both addresses, port and password (cut
    // to 32), then adds channelId at 388 and modifynum at 392.
    Bytes want(396, 0);
    put_text(want, 0, "m1");
    put_text(want, 48, "10.0.0.5");
    put_text(want, 80, "10.0.0.6");
    put_i32(want, 208, 80);
    put_text(want, 276, std::string(32, 'p'));
    put_i32(want, 388, 4);
    put_i32(want, 392, 2);
    EXPECT_EQ(msgs[0].payload, want);
    EXPECT_EQ(text_at(msgs[1].payload, 0, 48), "m2");
    EXPECT_EQ(i32_at(msgs[1].payload, 388), 5);

    // Fewer claimed than given: only those.
    daemon.clear();
    // With a count of 1 and two entries, only the first is sent.
    expect_text(post("/2032", R"({"cnt":1,"oIPCAddr":[)" + entry + "," + entry + "]}"), "OK");
    ASSERT_TRUE(daemon.wait_for_code(3229));
    EXPECT_EQ(daemon.messages(3229).size(), 1u);

    daemon.clear();
    // A negative count, a missing array and a non-JSON body still answer "OK" but send no notice
    // at all.
    for (const char *body : {R"({"cnt":-3,"oIPCAddr":[{}]})", R"({"cnt":2})", "x"})
        expect_text(post("/2032", body), "OK");
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(CameraTest, BatchResultsListAtMostSixtyFourEntries)
{
    struct Case {
        int32_t count;
        size_t listed;
    } cases[] = {{2, 2}, {70, 64}, {-3, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // 3344 bytes is 16 bytes of header with the count at offset 4, plus 64 entries of 52 bytes
        // each: a 48-byte MAC, then a 4-byte result.
        Bytes reply(3344, 0);
        put_i32(reply, 4, c.count);
        for (int i = 0; i < 64; ++i) {
            // Entry 0's MAC fills its 48 bytes with no terminator, and the expected answer still
            // shows all 48 characters.
            put_text(reply, 16 + 52 * i, i == 0 ? std::string(48, 'f') : "mac" + std::to_string(i));
            put_i32(reply, 16 + 52 * i + 48, i);
        }
        daemon.reply(3230, reply);
        auto r = post("/2033", "");
        std::string list;
        for (size_t i = 0; i < c.listed; ++i)
            list += std::string(i ? "," : "") + R"({"mac":")" +
                    (i == 0 ? std::string(48, 'f') : "mac" + std::to_string(i)) + R"(","result":)" + std::to_string(i) +
                    "}";
        expect_json(r, R"({"IPC":[)" + list + "]}");
    }
}

TEST_F(CameraTest, Ipv6SupportIsTheRecordersOwn)
{
    // The answer is the decimal text of net_is_haveipv6() as it runs in the test process, and no
    // daemon message is involved.
    expect_text(get("/2034"), std::to_string(net_is_haveipv6()));
    EXPECT_TRUE(daemon.codes().empty());
}
