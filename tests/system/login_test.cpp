// Log-in, log-out, the mail log-in and the language list through the real
// webcgi: "/1000", "/1014", "/1018", "/1001".

#include "tests/system/system_fixture.h"

#include <cctype>
#include <sys/stat.h>

using namespace systest;
using nvrtest::bytes_of;

namespace {

const char *const kAdminDigest = "0192023a7bbd73250516f069df18b500"; // admin123

const std::vector<std::string> kLoginOrder = {
    "type", "userName", "permission",
    "localLiveView", "localPlayback", "localRetrieve", "localSmartAnalysis", "localEvent",
    "localCamera", "localStorage", "localSettings", "localStatus", "localShutdown",
    "localliveview", "localplayback", "remotePermisson",
    "remoteLiveView", "remotePlayback", "remoteRetrieve", "remoteSmartAnalysis", "remoteEvent",
    "remoteCamera", "remoteStorage", "remoteSettings", "remoteStatus", "remoteShutdown",
    "remoteliveview", "remoteplayback", "sessionId", "failoverMode", "sameChannel",
    "hardwareVersion", "softwareVersion", "model",
};

std::string login_body(const std::string &name, const std::string &digest)
{
    return R"({"userName": ")" + name + R"(", "md5": ")" + digest + R"("})";
}

std::string member(const std::string &json_text, const char *key)
{
    json_object *obj = json_tokener_parse(json_text.c_str());
    json_object *v = nullptr;
    std::string out = "<missing>";
    if (obj && json_object_object_get_ex(obj, key, &v))
        out = json_object_get_string(v);
    json_object_put(obj);
    return out;
}

} // namespace

TEST_F(SystemTest, LoginAnswersTheUserInOrderAsText)
{
    int id = seed_user("viewer", "5f4dcc3b5aa765d61d8327deb882cf99", 1);
    user_info u = user_row(id);
    u.remotePermission = 9;
    u.localStatus = 1;
    ASSERT_EQ(write_user(db().c_str(), &u), 0);

    auto r = post("/1000", login_body("viewer", "5f4dcc3b5aa765d61d8327deb882cf99"),
                  {{"HTTP_COOKIE", ""}, {"REMOTE_ADDR", "192.168.1.30"}});
    EXPECT_EQ(r.header, TEXT_HEADER);
    EXPECT_EQ(member_names(r.body), kLoginOrder) << r.body;
    EXPECT_EQ(member(r.body, "type"), "1");
    EXPECT_EQ(member(r.body, "userName"), "viewer");
    EXPECT_EQ(member(r.body, "remotePermisson"), "9");
    EXPECT_EQ(member(r.body, "localStatus"), "1");
    EXPECT_EQ(member(r.body, "localliveview"), "1100");
    EXPECT_EQ(member(r.body, "remoteplayback"), "0001");
    EXPECT_EQ(r.body.find("\"sameChannel\": 0"), r.body.find("\"sameChannel\""));

    std::string session = member(r.body, "sessionId");
    ASSERT_EQ(session.size(), 32u);
    for (char c : session)
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(c))) << session;
    // Two log-ins in the same second still get different identifiers.
    auto again = post("/1000", login_body("viewer", "5f4dcc3b5aa765d61d8327deb882cf99"));
    EXPECT_NE(member(again.body, "sessionId"), session);

    auto logs = daemon.messages(3485);
    ASSERT_EQ(logs.size(), 2u);
    // The user comes from the request, not the (empty) cookie.
    EXPECT_EQ(nvrtest::LogFields::of(nvrtest::FakeDaemon::log_record(logs[0])),
              (nvrtest::LogFields{201, 900, 0, "viewer", "192.168.1.30"}));
}

TEST_F(SystemTest, LoginReportsDeviceFactsFromTheStore)
{
    seed_user("viewer", "d1", 1);
    ASSERT_EQ(add_param_value(db().c_str(), "failover_mode", "3"), 0);
    ASSERT_EQ(add_param_value(db().c_str(), "same_channel_exist", "2"), 0);
    ASSERT_EQ(add_param_value(db().c_str(), "hardware_version", "V2.0"), 0);
    ASSERT_EQ(add_param_value(db().c_str(), "model", "N8"), 0);
    auto r = post("/1000", login_body("viewer", "d1"));
    EXPECT_EQ(member(r.body, "failoverMode"), "3");
    EXPECT_EQ(member(r.body, "sameChannel"), "1");
    EXPECT_EQ(member(r.body, "hardwareVersion"), "V2.0");
    EXPECT_EQ(member(r.body, "model"), "N8");
    EXPECT_NE(member(r.body, "softwareVersion"), "<missing>");
}

TEST_F(SystemTest, LoginRefusals)
{
    seed_user("viewer", "5f4dcc3b5aa765d61d8327deb882cf99", 1);
    seed_user("locked", "abcdef", 3);
    const std::string long_name = std::string(31, 'a') + "long";
    seed_user(long_name, "d2", 1);
    seed_user(std::string(70, 'z'), "d3", 2); // kept as its first 63 characters
    struct Case {
        std::string body;
        std::string answer; // whole body, or the type of a log-in that succeeds ("": 1)
    } cases[] = {
        {login_body("viewer", "5F4DCC3B5AA765D61D8327DEB882CF99"), ""}, // upper case matches
        {login_body("viewer", "5f4dcc3b5aa765d61d8327deb882cf98"), "{ \"type\": -1 }"},
        {login_body("nobody", ""), "{ \"type\": -1 }"},
        {R"({"md5": "5f4dcc3b5aa765d61d8327deb882cf99"})", "{ \"type\": -1 }"},
        {login_body("viewe", "5f4dcc3b5aa765d61d8327deb882cf99"), "{ \"type\": -1 }"},
        {login_body("locked", "abcdef"), "{ \"type\": -2 }"},
        {login_body("locked", "wrong"), "{ \"type\": -2 }"},
        {login_body(long_name, "d2"), ""},
        {login_body(std::string(31, 'a') + "other", "d2"), "{ \"type\": -1 }"}, // same first 31 only
        {login_body(std::string(70, 'z'), "d3"), "2"},
    };
    for (const Case &c : cases) {
        daemon.clear();
        auto r = post("/1000", c.body);
        EXPECT_EQ(r.header, TEXT_HEADER) << c.body;
        if (c.answer.size() <= 1 || c.answer[0] != '{') {
            EXPECT_EQ(member(r.body, "type"), c.answer.empty() ? "1" : c.answer) << c.body;
            EXPECT_EQ(daemon.messages(3485).size(), 1u) << c.body;
        } else {
            EXPECT_EQ(r.body, c.answer) << c.body;
            EXPECT_TRUE(daemon.messages().empty()) << c.body;
        }
    }
    for (const char *body : {"", "not json"}) {
        auto r = post("/1000", body);
        EXPECT_EQ(r.output, "") << body;
    }
}

TEST_F(SystemTest, FactoryAdministratorCanLogIn)
{
    auto r = post("/1000", login_body("admin", kAdminDigest));
    EXPECT_EQ(member(r.body, "userName"), "admin");
    EXPECT_EQ(member(r.body, "type"), "0");
    EXPECT_EQ(member(r.body, "permission"), "-1");
    // The certificate folders exist after a log-in.
    struct stat st;
    EXPECT_EQ(stat(dev.path("/mnt/nand/ssl/tmp").c_str(), &st), 0);
}

TEST_F(SystemTest, LogoutIsLogged)
{
    auto r = post("/1014", "", {{"HTTP_COOKIE", "userName=op1"}, {"REMOTE_ADDR", "10.0.0.9"}});
    EXPECT_EQ(r.output, std::string(TEXT_HEADER) + "OK");
    auto logs = daemon.messages(3485);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(nvrtest::LogFields::of(nvrtest::FakeDaemon::log_record(logs[0])),
              (nvrtest::LogFields{202, 900, 0, "op1", "10.0.0.9"}));
}

TEST_F(SystemTest, MailLoginSetsCookiesForTheHostAndRedirects)
{
    daemon.reply(3504, bytes_of(int32_t(0)));
    struct Case {
        std::string host;
        std::string domain;
    } cases[] = {
        {"192.168.1.10:8080", "192.168.1.10"},
        {"nvr.example\r\nSet-Cookie: evil=1", "nvr.example"},
        {"a.example; domain=b.example", "a.example"},
        {"a.example,b", "a.example"},
        {"a.example b", "a.example"},
        {std::string(60, 'h'), std::string(49, 'h')},
    };
    for (const Case &c : cases) {
        daemon.clear();
        auto r = nvrtest::cgi_get(dev, "/1018", "token=abc&x=1", {{"HTTP_HOST", c.host}});
        std::string expect_tail = "; path=/\r\n";
        int cookies = 0;
        for (const char *name : {"userName=temp;", "userType=2;", "permission=0;", "sessionId=0;",
                                 "language=en-US;"}) {
            std::string line = std::string("Set-Cookie: ") + name + " domain=" + c.domain + "; expires=";
            EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
            ++cookies;
        }
        EXPECT_EQ(cookies, 5);
        EXPECT_EQ(r.output.find("evil"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.rfind("Location: ../../html/index.html\r\n\r\n"),
                  r.output.size() - strlen("Location: ../../html/index.html\r\n\r\n"))
            << r.output;
        auto sent = daemon.messages(3504);
        ASSERT_EQ(sent.size(), 1u);
        nvrtest::Bytes expect(256, 0);
        memcpy(expect.data(), "token=abc&x=1", 13);
        EXPECT_EQ(sent[0].payload, expect);
    }

    daemon.reply(3504, bytes_of(int32_t(5)));
    auto r = nvrtest::cgi_get(dev, "/1018", "token=abc", {{"HTTP_HOST", "h:1"}});
    EXPECT_EQ(r.output, "Location: ../../html/home.html\r\n\r\n");
}

TEST_F(SystemTest, MailLoginWithoutStatusIsAnError)
{
    daemon.reply(3504, nvrtest::Bytes{0, 0});
    auto r = nvrtest::cgi_get(dev, "/1018", "token=abc");
    EXPECT_EQ(r.output, std::string(TEXT_HEADER) + "CGI ERROR");
}

TEST_F(SystemTest, LanguageListReplacesTheFileWhole)
{
    const std::string list =
        R"({"defaultLan": "en-US", "list": [{"value": "en-US", "name": "English", "isDefault": true},)"
        R"( {"value": "de-DE", "name": "Deutsch", "isDefault": false}]})";
    dev.write_file("/opt/app/www/webfile/json/languages.json", "old\n");
    auto r = post("/1001", list);
    EXPECT_EQ(r.output, std::string(TEXT_HEADER) + "OK");
    EXPECT_EQ(dev.read_file("/opt/app/www/webfile/json/languages.json"), list + "\n");
    EXPECT_FALSE(dev.exists("/opt/app/www/webfile/json/languages_bak.json"));
    EXPECT_TRUE(dev.exists("/tmp/cgilockfile"));
}

TEST_F(SystemTest, InvalidLanguageListChangesNothing)
{
    dev.write_file("/opt/app/www/webfile/json/languages.json", "old\n");
    const char *cases[] = {
        R"({"defaultLan": "en", "list": [{"value": "en", "name": "English", "isDefault": 1}]})",
        R"({"defaultLan": "", "list": [{"value": "en", "name": "English", "isDefault": true}]})",
        R"({"list": [{"value": "en", "name": "English", "isDefault": true}]})",
        R"({"defaultLan": "en", "list": []})",
        R"({"defaultLan": "en", "list": {"value": "en"}})",
        R"({"defaultLan": "en", "list": [{"value": "", "name": "English", "isDefault": true}]})",
        R"({"defaultLan": "en", "list": [{"value": "en", "isDefault": true}]})",
        R"({"defaultLan": "en", "list": [{"value": "en", "name": "E", "isDefault": true}, 5]})",
        R"({"defaultLan": 5, "list": [{"value": "en", "name": "E", "isDefault": true}]})",
        "not json",
    };
    for (const char *body : cases) {
        auto r = post("/1001", body);
        EXPECT_EQ(r.output, "") << body;
    }
    EXPECT_EQ(dev.read_file("/opt/app/www/webfile/json/languages.json"), "old\n");
    EXPECT_FALSE(dev.exists("/opt/app/www/webfile/json/languages_bak.json"));
}

TEST_F(SystemTest, LanguageListThatCannotBeWrittenLeavesTheOldFile)
{
    const std::string list =
        R"({"defaultLan": "en-US", "list": [{"value": "en-US", "name": "English", "isDefault": true}]})";
    dev.write_file("/opt/app/www/webfile/json/languages.json", "old\n");
    // A folder in the way of the new file: it cannot be opened for writing.
    mkdir(dev.path("/opt/app/www/webfile/json/languages_bak.json").c_str(), 0755);
    auto r = post("/1001", list);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(dev.read_file("/opt/app/www/webfile/json/languages.json"), "old\n");
}
