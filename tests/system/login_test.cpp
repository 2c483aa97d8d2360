// Log-in, log-out, the mail log-in and the language list through the real
// webcgi: "/1000", "/1014", "/1018", "/1001".

#include "tests/system/system_fixture.h"

#include <cctype>
#include <sys/stat.h>

using namespace systest;

namespace {

// Digest the factory administrator account is expected to accept; only
// FactoryAdministratorCanLogIn uses it.
const char *const kAdminDigest = "0192023a7bbd73250516f069df18b500"; // admin123

// The whole log-in answer of a user made by seed_user (of type 1, with the
// remote permission and local status flag given), with its session and
// the device facts that close it.
std::string seeded_login_answer(const std::string &name, int remote_permission, int local_status,
                                const std::string &session, const std::string &facts)
{
    // The text is laid out in the exact member order of the answer because expect_json_text
    // compares it as text. Only userName, localStatus, remotePermisson, sessionId and the trailing
    // facts vary; the rest is fixed for a seeded type-1 user.
    return R"({"type":1,"userName":")" + name +
           R"(","permission":-1,"localLiveView":0,"localPlayback":1,"localRetrieve":0,"localSmartAnalysis":0,)"
           R"("localEvent":0,"localCamera":0,"localStorage":0,"localSettings":0,"localStatus":)" +
           std::to_string(local_status) +
           R"(,"localShutdown":0,"localliveview":"1100","localplayback":"0100","remotePermisson":)" +
           std::to_string(remote_permission) +
           R"(,"remoteLiveView":0,"remotePlayback":0,"remoteRetrieve":0,"remoteSmartAnalysis":0,"remoteEvent":0,)"
           R"("remoteCamera":0,"remoteStorage":0,"remoteSettings":0,"remoteStatus":0,"remoteShutdown":1,)"
           R"("remoteliveview":"0010","remoteplayback":"0001","sessionId":")" +
           session + "\"," + facts + "}";
}

// The facts of a store that names none of them.
const char *const kDefaultFacts =
    R"("failoverMode":0,"sameChannel":0,"hardwareVersion":"V1.1","softwareVersion":"7x.7.0.9","model":"")";

// A session identifier is exactly 32 decimal digits. The length check stops the test before the
// loop reports each character, and the cast to unsigned char keeps isdigit defined for any byte.
void expect_session_id(const std::string &session)
{
    ASSERT_EQ(session.size(), 32u) << session;
    for (char c : session)
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(c))) << session;
}

// Joins the parts without escaping, so names and digests given here must hold no quote or
// backslash.
std::string login_body(const std::string &name, const std::string &digest)
{
    return R"({"userName": ")" + name + R"(", "md5": ")" + digest + R"("})";
}

// Returns the member as text, so a number such as type -1 comes back as "-1". It gives "<missing>"
// when the text does not parse or lacks the key.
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
    // Rewrites the seeded row with remotePermission 9 and localStatus 1, so seeing them in the
    // answer proves they are read from the stored user.
    int id = seed_user("viewer", "5f4dcc3b5aa765d61d8327deb882cf99", 1);
    user_info u = user_row(id);
    u.remotePermission = 9;
    u.localStatus = 1;
    ASSERT_EQ(write_user(db().c_str(), &u), 0);

    // The empty cookie and a set REMOTE_ADDR let the log check below show that the name and
    // address come from the request.
    auto r = post("/1000", login_body("viewer", "5f4dcc3b5aa765d61d8327deb882cf99"),
                  {{"HTTP_COOKIE", ""}, {"REMOTE_ADDR", "192.168.1.30"}});
    // Only the session identifier is new in every answer.
    std::string session = member(r.body, "sessionId");
    expect_session_id(session);
    expect_json_text(r, seeded_login_answer("viewer", 9, 1, session, kDefaultFacts));
    // Two log-ins in the same second still get different identifiers.
    auto again = post("/1000", login_body("viewer", "5f4dcc3b5aa765d61d8327deb882cf99"));
    // Both log-ins run back to back, so a time-only identifier would repeat here.
    EXPECT_NE(member(again.body, "sessionId"), session);

    // Each successful log-in sends one 3485 log message, hence exactly two after the two log-ins.
    auto logs = daemon.messages(3485);
    ASSERT_EQ(logs.size(), 2u);
    // The user comes from the request, not the (empty) cookie.
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(logs[0])), (LogFields{201, 900, 0, "viewer", "192.168.1.30"}));
}

TEST_F(SystemTest, LoginRecordHoldsTheNameGivenFollowedByZeros)
{
    // The browser still carries another user's cookie, with a longer name:
    // the record names the user logging in, and no byte of the other name
    // is left behind its terminator.
    const std::string digest = "5f4dcc3b5aa765d61d8327deb882cf99";
    // Creates the user through "/6071", where an answer starting with "id=" means success. The
    // daemon log is then cleared so only the log-in's messages remain.
    auto added = post("/6071", R"({"name": "operator", "password": ")" + digest +
                                   R"(", "type": 1, "permission": 0, "remotePermission": 0})");
    ASSERT_EQ(added.body.rfind("id=", 0), 0u) << added.output;
    daemon.clear();

    // The cookie name "secondoperator" is longer than "operator", so any of its bytes left in the
    // buffer would show after the terminator.
    auto r = post("/1000", login_body("operator", digest), {{"HTTP_COOKIE", "userName=secondoperator"}});
    EXPECT_EQ(member(r.body, "userName"), "operator") << r.output;
    auto logs = daemon.messages(3485);
    ASSERT_EQ(logs.size(), 1u);
    ASSERT_EQ(logs[0].payload.size(), sizeof(LogInfo));
    const Bytes &record = logs[0].payload;
    // Cuts the 64-byte user_name field out of the raw LogInfo record: 8 name bytes plus 56 zeros
    // fill it exactly.
    const std::string user_field(record.begin() + offsetof(LogInfo, user_name),
                                 record.begin() + offsetof(LogInfo, user_name) + 64);
    EXPECT_EQ(user_field, "operator" + std::string(56, '\0'));
}

TEST_F(SystemTest, LoginReportsDeviceFactsFromTheStore)
{
    seed_user("viewer", "d1", 1);
    // Stored parameters replace the default facts. No software version is stored, so "7x.7.0.9"
    // stays in the answer.
    ASSERT_EQ(add_param_value(db().c_str(), "failover_mode", "3"), 0);
    ASSERT_EQ(add_param_value(db().c_str(), "same_channel_exist", "2"), 0);
    ASSERT_EQ(add_param_value(db().c_str(), "hardware_version", "V2.0"), 0);
    ASSERT_EQ(add_param_value(db().c_str(), "model", "N8"), 0);
    auto r = post("/1000", login_body("viewer", "d1"));
    std::string session = member(r.body, "sessionId");
    expect_session_id(session);
    // "same_channel_exist" 2 is the one value that reports a same channel.
    expect_json_text(r, seeded_login_answer("viewer", -1, 0, session,
                                            R"("failoverMode":3,"sameChannel":1,"hardwareVersion":"V2.0",)"
                                            R"("softwareVersion":"7x.7.0.9","model":"N8")"));
}

TEST_F(SystemTest, LoginRefusals)
{
    seed_user("viewer", "5f4dcc3b5aa765d61d8327deb882cf99", 1);
    seed_user("locked", "abcdef", 3);
    // A 35-character name; the case sharing only its first 31 characters is refused, so matching
    // looks past the 31st character.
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
        SCOPED_TRACE(c.body);
        daemon.clear();
        auto r = post("/1000", c.body);
        // An answer of "" or one character is a success: text header, the type member compared (""
        // meaning 1, "2" for the z user seeded with type 2) and one log message. Answers starting
        // with '{' are refusals compared as whole text, and they send no daemon message at all.
        if (c.answer.size() <= 1 || c.answer[0] != '{') {
            EXPECT_EQ(r.header, TEXT_HEADER);
            EXPECT_EQ(member(r.body, "type"), c.answer.empty() ? "1" : c.answer);
            EXPECT_EQ(daemon.messages(3485).size(), 1u);
        } else {
            expect_text(r, c.answer); // json-c's own spacing, as the browser gets it
            EXPECT_TRUE(daemon.messages().empty());
        }
    }
    // An empty or non-JSON body gets no answer, unlike a refusal, which answers with a type.
    for (const char *body : {"", "not json"}) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/1000", body));
    }
}

TEST_F(SystemTest, FactoryAdministratorCanLogIn)
{
    // No user is seeded here; the factory administrator logs in with type 0 and permission -1.
    auto r = post("/1000", login_body("admin", kAdminDigest));
    EXPECT_EQ(member(r.body, "userName"), "admin");
    EXPECT_EQ(member(r.body, "type"), "0");
    EXPECT_EQ(member(r.body, "permission"), "-1");
    // The certificate folders exist after a log-in.
    struct stat st;
    // stat returns 0 only when the folder exists under the device root.
    EXPECT_EQ(stat(dev.path("/mnt/nand/ssl/tmp").c_str(), &st), 0);
}

TEST_F(SystemTest, LogoutIsLogged)
{
    // Log-out answers "OK" and logs record 202 with the user taken from the cookie and the address
    // from REMOTE_ADDR.
    expect_text(post("/1014", "", {{"HTTP_COOKIE", "userName=op1"}, {"REMOTE_ADDR", "10.0.0.9"}}), "OK");
    auto logs = daemon.messages(3485);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(logs[0])), (LogFields{202, 900, 0, "op1", "10.0.0.9"}));
}

TEST_F(SystemTest, MailLoginSetsCookiesForTheHostAndRedirects)
{
    // Status 0 from code 3504 leads to the index.html redirect checked below; the status 5 set at
    // the end leads to home.html instead.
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
    // Each host is cut at a port colon, CR/LF, ';', ',' or space, so nothing after it reaches a
    // cookie's domain. A 60-character host keeps only its first 49 characters.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        daemon.clear();
        auto r = get("/1018", "token=abc&x=1", {{"HTTP_HOST", c.host}});
        std::string expect_tail = "; path=/\r\n";
        int cookies = 0;
        // All five cookies must carry the cut domain followed by an expiry, and the counter
        // confirms each name was checked.
        for (const char *name : {"userName=temp;", "userType=2;", "permission=0;", "sessionId=0;", "language=en-US;"}) {
            std::string line = std::string("Set-Cookie: ") + name + " domain=" + c.domain + "; expires=";
            EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
            ++cookies;
        }
        EXPECT_EQ(cookies, 5);
        EXPECT_EQ(r.output.find("evil"), std::string::npos) << r.output;
        // rfind landing at size minus the length proves the Location line and its blank line end
        // the output.
        EXPECT_EQ(r.output.rfind("Location: ../../html/index.html\r\n\r\n"),
                  r.output.size() - strlen("Location: ../../html/index.html\r\n\r\n"))
            << r.output;
        auto sent = daemon.messages(3504);
        ASSERT_EQ(sent.size(), 1u);
        // The query string goes to the daemon as a 256-byte zero-padded record, and 13 is the
        // length of "token=abc&x=1".
        Bytes expect(256, 0);
        memcpy(expect.data(), "token=abc&x=1", 13);
        EXPECT_EQ(sent[0].payload, expect);
    }

    daemon.reply(3504, bytes_of(int32_t(5)));
    expect_output(get("/1018", "token=abc", {{"HTTP_HOST", "h:1"}}), "Location: ../../html/home.html\r\n\r\n");
}

TEST_F(SystemTest, MailLoginWithoutStatusIsAnError)
{
    // Two bytes are fewer than the 4-byte status, so the answer is the text error.
    daemon.reply(3504, Bytes{0, 0});
    expect_text_error(get("/1018", "token=abc"));
}

TEST_F(SystemTest, LanguageListReplacesTheFileWhole)
{
    const std::string list =
        R"({"defaultLan": "en-US", "list": [{"value": "en-US", "name": "English", "isDefault": true},)"
        R"( {"value": "de-DE", "name": "Deutsch", "isDefault": false}]})";
    // The old text must be fully replaced: the new list is written with one trailing newline, no
    // backup file is left and the lock file exists afterwards.
    dev.write_file("/opt/app/www/webfile/json/languages.json", "old\n");
    expect_text(post("/1001", list), "OK");
    EXPECT_EQ(dev.read_file("/opt/app/www/webfile/json/languages.json"), list + "\n");
    EXPECT_FALSE(dev.exists("/opt/app/www/webfile/json/languages_bak.json"));
    EXPECT_TRUE(dev.exists("/tmp/cgilockfile"));
}

TEST_F(SystemTest, InvalidLanguageListChangesNothing)
{
    dev.write_file("/opt/app/www/webfile/json/languages.json", "old\n");
    // Each body breaks one rule: isDefault not boolean, empty or missing defaultLan, empty list,
    // list not an array, empty value, missing name, a non-object entry, defaultLan not a string,
    // and non-JSON text.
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
        SCOPED_TRACE(body);
        expect_no_answer(post("/1001", body));
    }
    // None of the refused bodies touched the file or left a backup behind it.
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
    expect_no_answer(post("/1001", list));
    // The failed write must leave the original file with its old text.
    EXPECT_EQ(dev.read_file("/opt/app/www/webfile/json/languages.json"), "old\n");
}
