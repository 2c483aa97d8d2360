// Clock, addressing, ports and push messages through the real webcgi.

#include "tests/network/network_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace nettest;

namespace {

// Body for /7001 with NTP off and failoverMode 0, the combination in which the manual time is
// passed on to the daemon; later asserts read each stored member back.
const char *const kTime = R"({"ntpEnable":0,"dstEnable":1,"timeZone":"GMT+01:00","timeZoneName":"Berlin",
  "ntpServer":"ntp.example","syncEnable":1,"syncInterval":12,"syncPc":0,"failoverMode":0,
  "manualTime":"2024-05-06 07:08:09"})";

// A TCP listener on a loopback address: the port is really in use.
struct HeldPort {
    int fd = -1;
    // Stays 0 if bind, listen or getsockname fails, which the test catches with ASSERT_GT before
    // using it.
    int port = 0;
    HeldPort()
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        // sin_port is left 0 by the value-initialization, so bind picks a free port; getsockname
        // then writes the chosen one back into a.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The && chain runs the calls in order and stops at the first failure, so port is only set
        // for a socket that is really listening.
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(fd, 1) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    // Closing at scope end frees the port, so later cases and tests do not find it in use.
    ~HeldPort() { close(fd); }
};

// Builds a complete /7051 body; extra is spliced in just before the closing brace and must begin
// with a comma, e.g. port_body(80, R"(,"pushType":4)") ends in "httpsPort":443,"pushType":4}.
std::string port_body(int http, const std::string &extra = "")
{
    return R"({"enableSsh":1,"sshPort":22,"httpPort":)" + std::to_string(http) +
           R"(,"rtspPort":554,"servicePort":6036,"enableMsg":1,"httpsPort":443)" + extra + "}";
}

} // namespace

TEST_F(NetworkTest, SetTimeStoresAnswersOkThenSetsClockAndLogs)
{
    // The reply is a full 32-bit record, so the request goes on to the clock and log messages
    // checked below.
    daemon.reply(1701, i32_bytes(0));
    auto r = post("/7001", kTime);
    // The whole CGI output, header and blank line included, not just the body.
    EXPECT_EQ(r.output, "Content-type: text/plain\r\n\r\nOK");
    time_info t;
    // Reads the fixture's store directly, so these checks do not depend on the GET handler.
    read_time(d(), &t);
    EXPECT_EQ(t.dstEnable, 1);
    EXPECT_STREQ(t.timeZone, "GMT+01:00");
    EXPECT_STREQ(t.timeZoneName, "Berlin");
    EXPECT_STREQ(t.ntpServer, "ntp.example");
    EXPECT_EQ(t.syncEnable, 1);
    EXPECT_EQ(t.syncInterval, 12);

    // The 6701 reply makes the clock take over (1711) before the log record.
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1701, 1711, 3485}));
    // The manual time travels in a fixed 32-byte field.
    Bytes p = daemon.messages(1701).at(0).payload;
    ASSERT_EQ(p.size(), 32u);
    // The expected text keeps the JSON quotes around the time.
    EXPECT_EQ(text_at(p, 0, 32), "\"2024-05-06 07:08:09\"");
    EXPECT_EQ(logs(), (std::vector<nvrtest::LogFields>{{225, 900, 0, "admin", "10.1.2.3"}}));

    auto g = get("/7000");
    Json j(g.body);
    // member_names keeps object order, so this pins the answer's layout; failoverMode and
    // manualTime are stored but never answered.
    EXPECT_EQ(member_names(j.obj),
              (std::vector<std::string>{"dateYear", "dateMon", "dateDay", "dateHour", "dateMin", "dateSec",
                                        "serverTime", "ntpEnable", "dstEnable", "timeZone", "timeZoneName", "ntpServer",
                                        "syncEnable", "syncInterval", "syncPc"}));
    EXPECT_EQ(j.s("timeZoneName"), "Berlin");
    // Only the length is checked, since the value follows the clock of the test machine.
    EXPECT_EQ(j.s("dateMon").size(), 2u);
}

TEST_F(NetworkTest, SetTimeWithoutManualTimeSendsZeros)
{
    // NTP on, or failover mode 2: the daemon gets no manual time. A reply
    // without a record still answers nothing after the "OK".
    daemon.reply(1701, Bytes{1});
    // Both bodies carry manualTime "x": the first with ntpEnable 1, the second with failoverMode
    // 2, and in neither may "x" reach the daemon.
    for (const char *body : {R"({"ntpEnable":1,"dstEnable":0,"timeZone":"a","timeZoneName":"b","syncEnable":0,
                                 "syncInterval":0,"syncPc":0,"manualTime":"x"})",
                             R"({"ntpEnable":0,"dstEnable":0,"timeZone":"a","timeZoneName":"b","syncEnable":0,
                                 "syncInterval":0,"syncPc":0,"failoverMode":2,"manualTime":"x"})"}) {
        // Clearing makes messages(1701).at(0) the message of this iteration's post.
        daemon.clear();
        EXPECT_EQ(post("/7001", body).body, "OK");
        // The 32-byte field is all zeros instead of the text.
        EXPECT_EQ(daemon.messages(1701).at(0).payload, Bytes(32, 0));
    }
}

TEST_F(NetworkTest, SetRequestsRefuseBadInputSilently)
{
    // Each case fails a different check: not JSON, ntpEnable 2, missing syncPc, an array, mode 5,
    // enableSsh 2, httpPort -1, missing enableMsg, broken JSON and an empty body.
    struct Case {
        const char *path, *body;
    } cases[] = {
        {"/7001", "not json"},
        {"/7001",
         R"({"ntpEnable":2,"dstEnable":0,"timeZone":"a","timeZoneName":"b","syncEnable":0,"syncInterval":0,"syncPc":0})"},
        {"/7001", R"({"ntpEnable":0,"dstEnable":0,"timeZone":"a","timeZoneName":"b","syncEnable":0,"syncInterval":0})"},
        {"/7041", "[1]"},
        {"/7041", R"({"mode":5,"ipAddr":"10.9.9.9"})"},
        {"/7051", R"({"enableSsh":2,"sshPort":22,"httpPort":80,"rtspPort":554,"servicePort":1,"enableMsg":0})"},
        {"/7051", R"({"enableSsh":1,"sshPort":22,"httpPort":-1,"rtspPort":554,"servicePort":1,"enableMsg":0})"},
        {"/7051", R"({"enableSsh":1,"sshPort":22,"httpPort":80,"rtspPort":554,"servicePort":1})"},
        {"/7070", "{"},
        {"/7071", ""},
    };
    for (const Case &c : cases) {
        auto r = post(c.path, c.body);
        // A refusal prints nothing at all, not even the Content-type header.
        EXPECT_EQ(r.output, "") << c.path << " " << c.body;
    }
    // No case sent any daemon message, so every check happens before the first send.
    EXPECT_TRUE(daemon.messages().empty());
    network_info n;
    read_network(d(), &n);
    // The stored network, time and port settings still hold the fixture's defaults.
    EXPECT_STREQ(n.port1.ipAddr, "192.168.1.100");
    time_info t;
    read_time(d(), &t);
    EXPECT_STREQ(t.timeZoneName, "Greenwich");
    port_info p;
    read_port(d(), &p);
    EXPECT_EQ(p.httpPort, 80);
    EXPECT_EQ(p.enableSsh, 0);
}

TEST_F(NetworkTest, SetNetworkOverlaysPresentMembersOnly)
{
    {
        network_info n;
        read_network(d(), &n);
        // hostName goes straight into storage; the request below has no hostName member, so it
        // must survive the overlay.
        strcpy(n.hostName, "kept-by-1012");
        write_network(d(), &n);
    }
    // ip6Addr2 is 80 characters, longer than the stored field; slaveClear and Conflict drive the
    // first daemon message and the second log record.
    auto r = post("/7041", R"({"mode":0,"ipAddr":"10.0.0.5","ip6networkType2":2,"ip6gateway2":"fe80::1",
                               "ip6Addr2":")" +
                               std::string(80, 'a') + R"(","slaveClear":3,"Conflict":1})");
    EXPECT_EQ(r.body, "OK");
    network_info n;
    read_network(d(), &n);
    EXPECT_STREQ(n.port1.ipAddr, "10.0.0.5");
    // netmask is absent from the request, so the stored value stays.
    EXPECT_STREQ(n.port1.netmask, "255.255.255.0");
    EXPECT_STREQ(n.port2.ipAddr, "192.168.2.100");
    EXPECT_STREQ(n.hostName, "kept-by-1012");
    EXPECT_EQ(n.ip6networkType2, 2);
    // The long address is cut to 63 characters, not refused.
    EXPECT_EQ(std::string(n.ip6port2.addr), std::string(63, 'a'));
    EXPECT_STREQ(n.ip6port2.gateway, ""); // a live gateway is never taken from a request

    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{3023, 1702, 3485, 3485}));
    // The slaveClear value 3 is sent as a 32-bit integer.
    EXPECT_EQ(daemon.messages(3023).at(0).payload, i32_bytes(3));
    EXPECT_EQ(FakeDaemon::settings_group(daemon.messages(1702).at(0)), "network");
    // Conflict 1 adds this exception record after the ordinary one.
    nvrtest::LogFields conflict{406, 914, 0, "admin", "10.1.2.3", LOG_MAIN_EXCEPTION};
    EXPECT_EQ(logs(), (std::vector<nvrtest::LogFields>{{204, 914, 0, "admin", "10.1.2.3"}, conflict}));

    // Bonded mode 2 takes the primary port and the bonded block.
    daemon.clear();
    // In mode 2, ipAddr and mtu are written to the bond block, not to port1.
    EXPECT_EQ(post("/7041", R"({"mode":2,"primaryNet":1,"ipAddr":"10.1.1.1","mtu":9000})").body, "OK");
    read_network(d(), &n);
    EXPECT_EQ(n.mode, 2);
    EXPECT_EQ(n.primaryNet, 1);
    EXPECT_STREQ(n.bond.ipAddr, "10.1.1.1");
    EXPECT_EQ(n.bond.mtu, 9000);
    EXPECT_STREQ(n.port1.ipAddr, "10.0.0.5");
    // This body has no Conflict member, so only one record is logged.
    EXPECT_EQ(logs().size(), 1u);
    // /7042 answers the stored mode as bare text.
    EXPECT_EQ(get("/7042").body, "2");

    // Any other number selects the view of the stored mode.
    Json bonded(get("/7040", "7").body);
    EXPECT_EQ(member_names(bonded.obj),
              (std::vector<std::string>{"mode", "hostName", "primaryNet", "enableNetwork1", "networkType", "ipAddr",
                                        "netmask", "gateway", "macAddr", "DNS1", "DNS2", "mtu", "ip6networkType",
                                        "defaultRoute"}))
        << "bond0 does not exist here: no live IPv6 members";
    EXPECT_EQ(bonded.s("ipAddr"), "10.1.1.1");
    // "0" selects the separate view even though the stored mode is now 2.
    Json separate(get("/7040", "0").body);
    EXPECT_EQ(separate.s("ipAddr"), "10.0.0.5");
    EXPECT_EQ(separate.s("hostName"), "kept-by-1012");
}

// Each port of the separate view answers its members under its own names,
// the IPv6 members and MAC between its address and its name servers.
TEST_F(NetworkTest, SeparateViewAnswersEachPortUnderItsOwnNames)
{
    {
        network_info n;
        read_network(d(), &n);
        // Both IPv6 types are set to 0, and port2 is given values of its own, so each member can
        // be told apart by port.
        n.ip6networkType = 0;
        n.ip6networkType2 = 0;
        strcpy(n.port2.ipAddr, "10.9.9.9");
        strcpy(n.port2.dns2, "9.9.9.9");
        n.port2.mtu = 1400;
        strcpy(n.ip6port2.addr, "2001:db8::9");
        write_network(d(), &n);
    }
    Json j(get("/7040", "0").body);
    EXPECT_EQ(member_names(j.obj), (std::vector<std::string>{"mode",           "hostName",       "enableNetwork1",
                                                             "networkType",    "ipAddr",         "netmask",
                                                             "gateway",        "ip6networkType", "ip6Addr",
                                                             "ip6netmask",     "ip6gateway",     "macAddr",
                                                             "DNS1",           "DNS2",           "mtu",
                                                             "enableNetwork2", "networkType2",   "ipAddr2",
                                                             "netmask2",       "gateway2",       "ip6networkType2",
                                                             "ip6Addr2",       "ip6netmask2",    "ip6gateway2",
                                                             "macAddr2",       "DNS12",          "DNS22",
                                                             "mtu2",           "defaultRoute"}));
    EXPECT_EQ(j.s("ipAddr2"), "10.9.9.9");
    EXPECT_EQ(j.s("DNS22"), "9.9.9.9");
    EXPECT_EQ(j.i("mtu2"), 1400);
    EXPECT_EQ(j.s("ip6Addr2"), "2001:db8::9");
    // port1's answer is not taken from port2's fields.
    EXPECT_NE(j.s("ipAddr"), "10.9.9.9");
}

TEST_F(NetworkTest, NetworkViewsAnswerStoredIpv6AndOnlyRouteForUnknownMode)
{
    {
        network_info n;
        read_network(d(), &n);
        // Stored IPv6 values for port1 with type 1; the answer must come from storage.
        n.ip6networkType = 1;
        strcpy(n.ip6port1.addr, "2001:db8::5");
        strcpy(n.ip6port1.netmask, "64");
        strcpy(n.ip6port1.gateway, "2001:db8::1");
        n.defaultRoute = 1;
        write_network(d(), &n);
    }
    Json j(get("/7040", "0").body);
    EXPECT_EQ(j.s("ip6Addr"), "2001:db8::5");
    EXPECT_EQ(j.s("ip6gateway"), "2001:db8::1");
    EXPECT_EQ(j.i("defaultRoute"), 1);

    network_info n;
    read_network(d(), &n);
    // 9 is a mode that neither view handles.
    n.mode = 9;
    write_network(d(), &n);
    // With an unknown stored mode a numeric selector answers only defaultRoute, and as 0 even
    // though 1 is stored.
    EXPECT_EQ(get("/7040", "7").body, R"({ "defaultRoute": 0 })");
    // A text that is no number selects the separate view.
    EXPECT_EQ(Json(get("/7040", "x").body).i("mode"), 9);
}

TEST_F(NetworkTest, MacConfGetsColonsBetweenPairs)
{
    // The long case stands for 63 read characters: 31 pairs get 31 colons, 63 + 31 = 94.
    const std::pair<std::string, std::string> cases[] = {
        {"0012AB34CD56", "00:12:AB:34:CD:56"},
        {"0012AB34CD5", "00:12:AB:34:CD:5"},
        {"00-12", "00-1:2"}, // the positions count, not the pairs
        // The configured text is read up to 63 characters; its colon form
        // needs half as much again.
        {std::string(100, 'a'), std::string(94, 'x')},
    };
    for (const auto &[conf, want] : cases) {
        // The file is written with a trailing newline, the way the device writes it.
        dev.write_file("/mnt/nand/mac.conf", conf + "\n");
        Json j(get("/7044").body);
        // An 'x' string marks a case in which only the length and the start of the answer are
        // checked.
        if (want[0] != 'x') {
            EXPECT_EQ(j.s("mac0"), want) << conf;
        } else {
            EXPECT_EQ(j.s("mac0").size(), want.size());
            EXPECT_EQ(j.s("mac0").substr(0, 6), "aa:aa:");
        }
    }
}

TEST_F(NetworkTest, SetPortsStoresPortsAndPushSettings)
{
    // channel_num 100 is more than the 64 event slots, and pushTypeArr fills only the first two.
    auto r = post("/7051", port_body(8080, R"(,"enableAccess":1,"channel_num":100,"pushType":3,
        "PushTypeNvrAlarmIn":7,"pushTypeArr":[5,6],"pushNvrPos":"front","pushVideoStream":1,"needReboot":1)"));
    EXPECT_EQ(r.body, "OK");
    port_info p;
    read_port(d(), &p);
    EXPECT_EQ(p.enableSsh, 1);
    EXPECT_EQ(p.httpPort, 8080);
    EXPECT_EQ(p.servicePort, 6036); // checked, not stored
    EXPECT_EQ(get_param_int(d(), "push_type", -1), 3);
    EXPECT_EQ(get_param_int(d(), "pushmsg_alarmin_type", -1), 7);
    EXPECT_EQ(get_param_int(d(), "video_push_stream", -1), 1);
    EXPECT_EQ(get_param_int(d(), "enable_push_msg", -1), 1);
    // 64 slots, as many as read_push_msg_events fills.
    push_msg_event events[64];
    int count = 0;
    read_push_msg_events(d(), events, &count);
    EXPECT_EQ(count, 64); // "channel_num" 100 reaches the 64 channels only
    // events[1] takes the second array element; events[2], past the array's end, holds 0.
    EXPECT_EQ(events[1].pushType, 6);
    EXPECT_EQ(events[2].pushType, 0);

    // The push messages come before the settings-group message, and each group is followed by its
    // own 3485.
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{3618, 3617, 3485, 1702, 3485, 1703}));
    EXPECT_EQ(text_at(daemon.messages(3617).at(0).payload, 0, 10), "1");
    // The 3617 payload is a fixed 10-byte text field.
    EXPECT_EQ(daemon.messages(3617).at(0).payload.size(), 10u);
    EXPECT_EQ(FakeDaemon::settings_group(daemon.messages(1702).at(0)), "more");
    EXPECT_EQ(logs(), (std::vector<nvrtest::LogFields>{{204, 918, 0, "admin", "10.1.2.3"},
                                                       {200, 900, 0, "admin", "10.1.2.3"}}));

    Json j(get("/7050").body);
    EXPECT_EQ(member_names(j.obj),
              (std::vector<std::string>{"enableSsh", "sshPort", "httpPort", "httpsPort", "rtspPort", "servicePort",
                                        "enable_access", "PushTypeArr", "PushNvrAlarmInType", "enableMsg",
                                        "push_stream", "pushNvrPos"}));
    EXPECT_EQ(j.i("httpPort"), 8080);
    // The answer always lists 32 entries, though only two were sent.
    EXPECT_EQ(json_object_array_length(j.get("PushTypeArr")), 32u);
    EXPECT_EQ(json_object_get_int(json_object_array_get_idx(j.get("PushTypeArr"), 0)), 5);
    EXPECT_EQ(j.s("pushNvrPos"), "front");
}

TEST_F(NetworkTest, ReservedPoePortsAndPortsInUseAreRefused)
{
    // A real listener holds a loopback port, so the in-use check meets a port that is truly bound.
    HeldPort held;
    ASSERT_GT(held.port, 0);
    // 23003 is refused with max_poe_num 4 or 16 but accepted with 0, so the reserved ports depend
    // on the PoE count; a held port is refused with the same answer.
    struct Case {
        int poe;
        int http;
        const char *answer;
    } cases[] = {
        {4, 23003, "POE_Port_Error"},
        {16, 23003, "POE_Port_Error"},
        {8, 23009, "OK"},
        {0, 23003, "OK"},
        {3, 23001, "OK"},
        {0, held.port, "POE_Port_Error"},
    };
    for (const Case &c : cases) {
        set_param_int(d(), "max_poe_num", c.poe);
        port_info p;
        read_port(d(), &p);
        // Resetting httpPort to 80 each round makes every request a change, which is what gets
        // checked.
        p.httpPort = 80;
        write_port(d(), &p);
        daemon.clear();
        auto r = post("/7051", port_body(c.http, R"(,"pushType":4)"));
        EXPECT_EQ(r.body, c.answer) << c.poe << " " << c.http;
        read_port(d(), &p);
        // A refused request leaves the stored port at 80.
        EXPECT_EQ(p.httpPort, std::string(c.answer) == "OK" ? c.http : 80);
        // The push settings are applied before the ports are checked.
        EXPECT_EQ(get_param_int(d(), "push_type", -1), 4);
        if (std::string(c.answer) != "OK") {
            // No log record is sent for a refused request.
            EXPECT_TRUE(daemon.messages(3485).empty());
        }
    }
    // An unchanged port is not tested, even when it is now in use.
    port_info p;
    read_port(d(), &p);
    p.httpPort = held.port;
    write_port(d(), &p);
    EXPECT_EQ(post("/7051", port_body(held.port)).body, "OK");
}

TEST_F(NetworkTest, SmallQueriesAnswerTheirParameters)
{
    set_param_int(d(), "max_poe_num", 8);
    add_param_value(d(), "ch_access", "1");
    EXPECT_EQ(get("/7092").body, R"({ "access": 1 })");
    EXPECT_EQ(get("/7093").body, R"({ "max_poe_num": 8 })");
    // An empty body is enough; the daemon gets 32 zero bytes.
    EXPECT_EQ(post("/7043", "").body, "OK");
    EXPECT_EQ(daemon.messages(1712).at(0).payload, Bytes(32, 0));
}

// Every waited request of the module: the payload it sends, the answer of a
// scripted reply, and the answer of a reply shorter than one record.
TEST_F(NetworkTest, ContractOfWaitedRequests)
{
    // payload_size is the exact size sent; answer is the body for the scripted reply, short_answer
    // the body for a one-byte reply.
    struct Row {
        const char *path, *body;
        int32_t code;
        size_t payload_size;
        Bytes reply;
        const char *answer;
        const char *short_answer;
    } rows[] = {
        {"/7070", R"({"ip":"10.0.0.7"})", 3005, 20, i32_bytes(1), "-1", TEXT_ERROR},
        {"/7070", R"({"ip":"10.0.0.7"})", 3005, 20, i32_bytes(0), "0", TEXT_ERROR},
        {"/7071", R"({"dev":"eth1","ip":"10.0.0.7"})", 3006, 32, i32_bytes(5), "-1", TEXT_ERROR},
        {"/7096", R"({"defaultRoute":1})", 1724, 4, i32_bytes(7), R"({ "res": 7 })", JSON_ERROR},
        {"/7094", "", 3309, 0, i32_bytes(2), R"({ "status": 2 })", JSON_ERROR},
        {"/7032", "", 3409, 32, i32_bytes(1), "ERROR", TEXT_ERROR},
        {"/7032", "", 3409, 32, i32_bytes(0), "OK", TEXT_ERROR},
        {"/7034", R"({"enable":1})", 1729, 72, i32_bytes(3), R"({ "res": 3 })", JSON_ERROR},
        {"/7061", R"({"enableP2P":1,"region":2})", 3700, 488, i32_bytes(4), "ERR_UNKNOWN", TEXT_ERROR},
        {"/7061", R"({"enableP2P":1})", 3700, 488, i32_bytes(6), "ERR_AUTH_FAILED", TEXT_ERROR},
        {"/7061", R"({"enableP2P":0})", 3701, 488, i32_bytes(1), "ERR", TEXT_ERROR},
        {"/7095", "", 2302, 0, i32_bytes(9), R"({ "res": 0 })", R"({ "res": 0 })"},
        {"/7080", R"({"InstallType":1})", 3316, 892, i32_bytes(0), "OK", "OK"},
    };
    for (const Row &row : rows) {
        // Each row runs twice: once with its scripted record, once with a single byte.
        for (bool whole : {true, false}) {
            daemon.clear();
            daemon.reply(row.code, whole ? row.reply : Bytes{1});
            auto r = post(row.path, row.body);
            EXPECT_EQ(r.body, whole ? row.answer : row.short_answer) << row.path << " " << row.body;
            auto sent = daemon.messages(row.code);
            // Exactly one message goes out even when the reply is short.
            ASSERT_EQ(sent.size(), 1u) << row.path;
            EXPECT_EQ(sent[0].payload.size(), row.payload_size) << row.path;
        }
    }
    // The /7080 payload holds the text "(null)" in the 64-byte field at offset 7.
    EXPECT_EQ(text_at(daemon.messages(3316).at(0).payload, 7, 64), "(null)");
}
