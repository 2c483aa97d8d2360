// PPPoE, DDNS, e-mail, multicast and SNMP through the real webcgi.

#include "tests/network/network_fixture.h"

using namespace nettest;

TEST_F(NetworkTest, PppoeAndDdnsRoundTrip)
{
    EXPECT_EQ(post("/7011", R"({"enable":1,"autoConnect":1,"userName":"dsl","password":"pw"})").body, "OK");
    Json p(get("/7010").body);
    EXPECT_EQ(member_names(p.obj),
              (std::vector<std::string>{"enable", "autoConnect", "userName", "password", "pppoeipaddr"}));
    EXPECT_EQ(p.s("userName"), "dsl");
    EXPECT_EQ(p.s("pppoeipaddr"), "0.0.0.0"); // no ppp0 here

    EXPECT_EQ(post("/7021", R"({"enable":1,"domain":"d.example","userName":")" + std::string(40, 'u') +
                                R"(","hostName":"cam","http":8080,"rtsp":8554,"updateFreq":30})")
                  .body,
              "OK");
    Json j(get("/7020").body);
    EXPECT_EQ(member_names(j.obj),
              (std::vector<std::string>{"enable", "domain", "userName", "password", "hostName", "ddnsurl",
                                        "freeDNSHash", "updateFreq", "http_port", "rtsp_port", "mac"}));
    EXPECT_EQ(j.s("userName"), std::string(31, 'u'));
    EXPECT_EQ(j.s("password"), "(null)");
    EXPECT_EQ(j.i("http_port"), 8080);
    EXPECT_EQ(j.i("rtsp_port"), 8554);

    auto groups = daemon.messages(1702);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(FakeDaemon::settings_group(groups[0]), "pppoe");
    EXPECT_EQ(FakeDaemon::settings_group(groups[1]), "ddns");
    EXPECT_EQ(logs(), (std::vector<nvrtest::LogFields>{{204, 915, 0, "admin", "10.1.2.3"},
                                                       {204, 916, 0, "admin", "10.1.2.3"}}));
}

TEST_F(NetworkTest, ServiceChecksRefuseSilentlyAndStoreNothing)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/7011", R"({"enable":2})"},
        {"/7021", R"({"enable":1,"updateFreq":-1})"},
        {"/7021", R"({"updateFreq":5})"},
        {"/7031", R"({"smtpPort":25,"enableTls":3,"enableAttach":0,"captureInterval":1})"},
        {"/7031", R"({"smtpPort":25,"enableTls":0,"enableAttach":0})"},
        {"/7091", "garbage"},
    };
    for (const auto &[path, body] : cases)
        EXPECT_EQ(post(path, body).output, "") << path << " " << body;
    EXPECT_TRUE(daemon.messages().empty());
    ddns_info dd;
    read_ddns(d(), &dd);
    EXPECT_EQ(dd.updateFreq, 60);
    snmp_info s;
    read_snmp(d(), &s);
    EXPECT_STREQ(s.read_community, "public");
}

TEST_F(NetworkTest, EmailStoresReceiversAndHostName)
{
    auto r = post("/7031", R"({"enable":1,"userName":"u","password":"p","smtpServer":"smtp.example",
        "smtpPort":587,"enableTls":2,"enableAttach":1,"captureInterval":3,"senderName":"NVR",
        "senderAddr":"nvr@example.com","enableHostName":1,"hostName":"nvr-host",
        "receivers":[{"receiverAddr":"a@x","receiverName":"A"},{"receiverAddr":"b@x","receiverName":"B"}]})");
    EXPECT_EQ(r.body, "OK");
    email_info e;
    read_email(d(), &e);
    EXPECT_STREQ(e.receivers[1].receiverAddr, "b@x");
    EXPECT_STREQ(e.receivers[2].receiverName, "(null)");
    EXPECT_STREQ(e.receivers[2].receiverAddr, "(null)");
    port_info p;
    read_port(d(), &p);
    EXPECT_STREQ(p.hostName, "nvr-host");
    EXPECT_EQ(p.httpPort, 80);
    EXPECT_EQ(FakeDaemon::settings_group(daemon.messages(1702).at(0)), "mail");
    EXPECT_EQ(logs(), (std::vector<nvrtest::LogFields>{{204, 917, 0, "admin", "10.1.2.3"}}));

    EXPECT_STREQ(e.senderAddr, "nvr@example.com");
    EXPECT_EQ(e.enableTls, 2);
    EXPECT_EQ(e.captureInterval, 3);

    Json j(get("/7030").body);
    EXPECT_EQ(member_names(j.obj),
              (std::vector<std::string>{"enable", "userName", "password", "smtpServer", "smtpPort", "senderAddr",
                                        "senderName", "enableTls", "enableAttach", "captureInterval", "enableHostName",
                                        "hostName", "receivers"}));
    EXPECT_EQ(j.i("smtpPort"), 587);
    EXPECT_EQ(j.s("senderName"), "NVR");
    EXPECT_EQ(j.s("hostName"), "nvr-host");
    ASSERT_EQ(json_object_array_length(j.get("receivers")), 3u);
    json_object *second = json_object_array_get_idx(j.get("receivers"), 1);
    EXPECT_EQ(member_names(second), (std::vector<std::string>{"receiverAddr", "receiverName"}));
}

TEST_F(NetworkTest, MulticastKeepsAbsentMembersAndSendsTheRecord)
{
    daemon.reply(1729, i32_bytes(0));
    EXPECT_EQ(post("/7034", R"({"enable":1})").body, R"({ "res": 0 })");
    Bytes p = daemon.messages(1729).at(0).payload;
    ASSERT_EQ(p.size(), 72u);
    EXPECT_EQ(i32_at(p, 0), 1);
    EXPECT_EQ(text_at(p, 4, 68), "239.255.0.1");
    EXPECT_EQ(post("/7034", R"({"ip":")" + std::string(70, '9') + R"("})").body, R"({ "res": 0 })");
    EXPECT_EQ(get("/7033").body, R"({ "enable": 1, "ip": ")" + std::string(64, '9') + R"(" })");
    EXPECT_EQ(post("/7034", "x").body, JSON_ERROR);
}

TEST_F(NetworkTest, SnmpOverwritesEveryFieldAndChecksAChangedPort)
{
    set_param_int(d(), "max_poe_num", 8);
    EXPECT_EQ(post("/7091", R"({"port":23002,"v1_enable":1})").body, "POE_Port_Error");
    snmp_info s;
    read_snmp(d(), &s);
    EXPECT_EQ(s.v1_enable, 0);

    EXPECT_EQ(post("/7091", R"({"port":1161,"v2c_enable":1,"read_community":"ro"})").body, "OK");
    read_snmp(d(), &s);
    EXPECT_EQ(s.port, 1161);
    EXPECT_EQ(s.v2c_enable, 1);
    EXPECT_STREQ(s.read_community, "ro");
    EXPECT_STREQ(s.write_community, "(null)");
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1702})); // no log record
    Json j(get("/7090").body);
    EXPECT_EQ(j.i("port"), 1161);
    EXPECT_EQ(j.i("httpPort"), 80);
    const std::vector<std::string> names = member_names(j.obj);
    ASSERT_EQ(names.size(), 18u + 4u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
              (std::vector<std::string>{"sshPort", "httpPort", "rtspPort", "httpsPort"}));
}

TEST_F(NetworkTest, P2pStatusAnswersTheRecordInPageOrder)
{
    Bytes rec(748, 0);
    memcpy(rec.data() + 8, "M-32-chars-model-without-end-000", 32); // no terminator
    int32_t status = 1, region = 3;
    memcpy(rec.data() + 4, &status, 4);
    memcpy(rec.data() + 744, &region, 4);
    daemon.reply(3702, rec);
    Json j(post("/7060", "").body);
    EXPECT_EQ(member_names(j.obj),
              (std::vector<std::string>{"enable", "company", "email", "p2pstatus", "cloudAccount", "registerCode",
                                        "dealer", "model", "ipc", "cloudServer", "region"}));
    EXPECT_EQ(j.s("model"), "M-32-chars-model-without-end-000");
    EXPECT_EQ(j.i("region"), 3);

    // Disabling stores the record; enabling does not.
    daemon.reply(3701, i32_bytes(0));
    EXPECT_EQ(post("/7061", R"({"enableP2P":0,"region":5})").body, "OK");
    p2p_info info;
    read_p2p_info(d(), &info);
    EXPECT_EQ(info.region, 5);
    daemon.reply(3700, i32_bytes(0));
    EXPECT_EQ(post("/7061", R"({"enableP2P":1,"region":6})").body, "ERR_OK");
    read_p2p_info(d(), &info);
    EXPECT_EQ(info.region, 5);
    EXPECT_EQ(info.enable, 0);
}
