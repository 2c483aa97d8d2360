// User account requests through the real webcgi: "/6070" to "/6077", "/1024".

#include "tests/system/system_fixture.h"

#include <cstring>
#include <sqlite3.h>

using namespace systest;

namespace {

const std::vector<std::string> kUserListOrder = {
    "id",
    "enable",
    "name",
    "password",
    "type",
    "permission",
    "localLiveView",
    "localPlayback",
    "localRetrieve",
    "localSmartAnalysis",
    "localEvent",
    "localCamera",
    "localStorage",
    "localSettings",
    "localStatus",
    "localShutdown",
    "localliveview",
    "localplayback",
    "remotePermission",
    "remoteLiveView",
    "remotePlayback",
    "remoteRetrieve",
    "remoteSmartAnalysis",
    "remoteEvent",
    "remoteCamera",
    "remoteStorage",
    "remoteSettings",
    "remoteStatus",
    "remoteShutdown",
    "remoteliveview",
    "remoteplayback",
};

const char *const kNewUser =
    R"({"name": "op1", "password": "0192023a7bbd73250516f069df18b500", "type": 1,)"
    R"( "permission": 2, "remotePermission": -1, "localliveview": "1011", "localplayback": "01",)"
    R"( "remoteliveview": "11111111111111111111111111111111111", "remoteplayback": "x1",)"
    R"( "localCamera": 1, "remoteStatus": 1})";

int id_of(const std::string &answer)
{
    EXPECT_EQ(answer.rfind("id=", 0), 0u) << answer;
    return atoi(answer.c_str() + 3);
}

} // namespace

TEST_F(SystemTest, AddStoresTheRecordAndAnswersItsId)
{
    auto r = post("/6071", kNewUser, {{"REMOTE_ADDR", "::ffff:192.168.1.20"}});
    EXPECT_EQ(r.header, TEXT_HEADER);
    int id = id_of(r.body);
    ASSERT_GE(id, 0);
    ASSERT_LT(id, 100);

    user_info u = user_row(id);
    EXPECT_EQ(u.enable, 1);
    EXPECT_STREQ(u.name, "op1");
    EXPECT_STREQ(u.password, "0192023a7bbd73250516f069df18b500");
    EXPECT_EQ(u.type, 1);
    EXPECT_EQ(u.permission, 2);
    EXPECT_EQ(u.remotePermission, -1);
    EXPECT_EQ(u.localliveview_mask, 13u); // "1011": bits 0, 2, 3
    EXPECT_EQ(u.localplayback_mask, 2u);
    EXPECT_EQ(u.remoteliveview_mask, 0xffffffffu); // only the first 32 characters count
    EXPECT_EQ(u.remoteplayback_mask, 2u);
    EXPECT_EQ(u.localCamera, 1);
    EXPECT_EQ(u.remoteStatus, 1);
    EXPECT_EQ(u.localLiveView, 0); // absent flags read 0
    EXPECT_STREQ(u.reserved, "0");

    ASSERT_EQ(daemon.messages(3505).size(), 1u);
    EXPECT_TRUE(daemon.messages(3505)[0].payload.empty());
    auto logs = daemon.messages(3485);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(logs[0])), (LogFields{204, 921, 0, kUser, "::ffff:192.168.1.20"}));
}

TEST_F(SystemTest, AddWithMissingTextsStoresNullTexts)
{
    auto r = post("/6071", R"({"type": 0, "permission": -1, "remotePermission": 0})");
    int id = id_of(r.body);
    user_info u = user_row(id);
    EXPECT_STREQ(u.name, "(null)");
    EXPECT_STREQ(u.password, "(null)");
    EXPECT_STREQ(u.localliveview, "(null)");
    EXPECT_EQ(u.localliveview_mask, 0u);
}

TEST_F(SystemTest, AddCutsLongTextsToTheirFields)
{
    std::string name(100, 'n');
    std::string pass(40, 'p');
    std::string chans(80, '1');
    auto r = post("/6071", R"({"type": 0, "permission": 0, "remotePermission": 0, "name": ")" + name +
                               R"(", "password": ")" + pass + R"(", "localplayback": ")" + chans + R"("})");
    user_info u = user_row(id_of(r.body));
    EXPECT_EQ(std::string(u.name), name.substr(0, 63));
    EXPECT_EQ(std::string(u.password), pass.substr(0, 32));
    EXPECT_EQ(std::string(u.localplayback), chans.substr(0, 64));
}

TEST_F(SystemTest, InvalidAddGetsNoAnswerAndChangesNothing)
{
    int before = read_user_count(db().c_str());
    const char *cases[] = {
        "not json",
        R"({"permission": 0, "remotePermission": 0, "name": "x"})", // no type
        R"({"type": 4, "permission": 0, "remotePermission": 0, "name": "x"})",
        R"({"type": -1, "permission": 0, "remotePermission": 0, "name": "x"})",
        R"({"type": 1, "permission": -2, "remotePermission": 0, "name": "x"})",
        R"({"type": 1, "remotePermission": 0, "name": "x"})", // no permission
        R"({"type": 1, "permission": 0, "remotePermission": -5, "name": "x"})",
        R"({"type": 1, "permission": 0, "name": "x"})", // no remotePermission
    };
    for (const char *body : cases) {
        SCOPED_TRACE(body);
        // post() fails the test on a signal or a sanitizer report as well.
        expect_no_answer(post("/6071", body));
    }
    EXPECT_EQ(read_user_count(db().c_str()), before);
    EXPECT_TRUE(daemon.messages().empty());
}

TEST_F(SystemTest, DuplicateNamesAreRefusedOnTheirFirst31Characters)
{
    std::string base(31, 'a');
    int first =
        id_of(post("/6071", R"({"type": 1, "permission": 0, "remotePermission": 0, "name": ")" + base + R"(b"})").body);
    ASSERT_GE(first, 0);
    int count = read_user_count(db().c_str());
    struct Case {
        std::string name;
        std::string answer;
    } cases[] = {
        {base + "b", "SAMEUSER"},
        {base + "different tail", "SAMEUSER"},
        {base.substr(0, 30) + "c", ""}, // differs inside the first 31: a new user
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = post("/6071", R"({"type": 1, "permission": 0, "remotePermission": 0, "name": ")" + c.name + R"("})");
        if (c.answer.empty())
            EXPECT_EQ(r.body.rfind("id=", 0), 0u);
        else
            expect_text(r, c.answer);
    }
    EXPECT_EQ(read_user_count(db().c_str()), count + 1);
}

TEST_F(SystemTest, FullTableIsRefusedBeforeTheRequestIsRead)
{
    for (int i = 0; i < 100 && read_user_count(db().c_str()) < 100; ++i)
        seed_user("u" + std::to_string(i), "d", 1);
    ASSERT_EQ(read_user_count(db().c_str()), 100);
    for (const char *body : {"not json at all", kNewUser}) {
        SCOPED_TRACE(body);
        expect_text(post("/6071", body), "FAILED_FULL");
    }
    EXPECT_EQ(read_user_count(db().c_str()), 100);
    EXPECT_TRUE(daemon.messages().empty());
}

TEST_F(SystemTest, ListShowsEnabledUsersWithMembersInOrder)
{
    int a = seed_user("alice", "aa", 1);
    int b = seed_user("bob", "bb", 2);
    ASSERT_TRUE(is_answer(post("/6073", "{\"id\": " + std::to_string(a) + ", \"type\": 1}"), answer::text("OK")));

    auto r = get("/6070");
    EXPECT_EQ(r.header, JSON_HEADER);
    json_object *list = json_tokener_parse(r.body.c_str());
    ASSERT_TRUE(list && json_object_is_type(list, json_type_array)) << r.body;
    bool saw_bob = false;
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        json_object *u = json_object_array_get_idx(list, i);
        std::string text = json_object_to_json_string(u);
        EXPECT_EQ(member_names(text), kUserListOrder) << text;
        json_object *v;
        ASSERT_TRUE(json_object_object_get_ex(u, "name", &v));
        std::string name = json_object_get_string(v);
        EXPECT_NE(name, "alice");
        if (name == "bob") {
            saw_bob = true;
            json_object_object_get_ex(u, "id", &v);
            EXPECT_EQ(json_object_get_int(v), b);
            json_object_object_get_ex(u, "localliveview", &v);
            EXPECT_STREQ(json_object_get_string(v), "1100");
            json_object_object_get_ex(u, "remotePermission", &v);
            EXPECT_EQ(json_object_get_int(v), -1);
            json_object_object_get_ex(u, "remoteShutdown", &v);
            EXPECT_EQ(json_object_get_int(v), 1);
        }
    }
    EXPECT_TRUE(saw_bob) << r.body;
    json_object_put(list);
}

TEST_F(SystemTest, ChangeSetsPresentMembersAndKeepsMasksAndPermissions)
{
    int id = id_of(post("/6071", kNewUser).body);
    daemon.clear();
    auto r = post("/6072", "{\"id\": " + std::to_string(id) +
                               R"(, "localliveview": "0000", "password": "abc", "localCamera": 0,)"
                               R"( "remoteEvent": 1, "permission": 7, "remotePermission": 7, "type": 2})");
    expect_text(r, "OK");
    user_info u = user_row(id);
    EXPECT_STREQ(u.localliveview, "0000");
    EXPECT_EQ(u.localliveview_mask, 13u); // the old mask stays
    EXPECT_STREQ(u.password, "abc");
    EXPECT_EQ(u.type, 2);
    EXPECT_EQ(u.localCamera, 0);
    EXPECT_EQ(u.remoteEvent, 1);
    EXPECT_EQ(u.remoteStatus, 1); // absent: kept
    EXPECT_STREQ(u.name, "op1");  // absent: kept
    EXPECT_EQ(u.permission, 2);   // never changed here
    EXPECT_EQ(u.remotePermission, -1);

    auto notices = daemon.messages(3505);
    ASSERT_EQ(notices.size(), 1u);
    ASSERT_EQ(notices[0].payload.size(), 4u);
    int32_t sent;
    memcpy(&sent, notices[0].payload.data(), 4);
    EXPECT_EQ(sent, id);
    EXPECT_TRUE(daemon.messages(3485).empty()); // a change sends no log record
}

TEST_F(SystemTest, RenameToAnotherUsersNameIsRefused)
{
    int three = seed_user("three", "d3", 1);
    int five = seed_user("five", "d5", 1);
    expect_text(post("/6072", "{\"id\": " + std::to_string(three) + R"(, "name": "five", "password": "new"})"),
                "SAMEUSER");
    EXPECT_STREQ(user_row(three).name, "three");
    EXPECT_STREQ(user_row(three).password, "d3");
    EXPECT_STREQ(user_row(five).name, "five");

    expect_text(post("/6072", "{\"id\": " + std::to_string(three) + R"(, "name": "three", "password": "new"})"), "OK");
    EXPECT_STREQ(user_row(three).password, "new");
}

TEST_F(SystemTest, ChangeOutsideTheTableIsRefused)
{
    for (const char *body :
         {R"({"id": 100, "name": "x"})", R"({"id": -1, "name": "x"})", R"({"name": "x"})", "{oops"}) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/6072", body));
    }
    EXPECT_TRUE(daemon.messages().empty());
    user_info u{};
    EXPECT_NE(read_user(db().c_str(), &u, 100), 0);
}

TEST_F(SystemTest, DeleteClearsTheRowAndLogs)
{
    int id = seed_user("gone", "dd", 1);
    expect_text(post("/6073", "{\"id\": " + std::to_string(id) + ", \"type\": 3}",
                     {{"HTTP_COOKIE", "userName=op2"}, {"REMOTE_ADDR", "fe80::1%eth0"}}),
                "OK");
    user_info u{};
    read_user(db().c_str(), &u, id);
    EXPECT_EQ(u.enable, 0);
    EXPECT_STREQ(u.name, "");

    auto notices = daemon.messages(3505);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].payload, bytes_of(int32_t(id)));
    auto logs = daemon.messages(3485);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(logs[0])), (LogFields{204, 922, 0, "op2", "fe80::1%eth0"}));
}

TEST_F(SystemTest, InvalidDeleteGetsNoAnswer)
{
    int id = seed_user("kept", "dd", 1);
    std::string sid = std::to_string(id);
    for (std::string body :
         {"{\"id\": " + sid + ", \"type\": 4}", "{\"id\": " + sid + ", \"type\": -1}", "{\"id\": " + sid + "}",
          std::string("{\"id\": 100, \"type\": 1}"), std::string("{\"id\": -1, \"type\": 1}"),
          std::string("{\"type\": 1}"), std::string("[1]")}) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/6073", body));
    }
    EXPECT_EQ(user_row(id).enable, 1);
    EXPECT_TRUE(daemon.messages().empty());
}

TEST_F(SystemTest, NoticesReachTheDaemon)
{
    struct Case {
        const char *request;
        int32_t code;
    } cases[] = {{"/6076", 3267}, {"/6077", 3505}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        daemon.clear();
        expect_text(post(c.request, ""), "OK");
        ASSERT_EQ(daemon.codes(), std::vector<int32_t>{c.code});
        EXPECT_TRUE(daemon.messages()[0].payload.empty());
    }
}

TEST_F(SystemTest, PoePasswordAnswersTheDaemonsResult)
{
    daemon.reply(3265, bytes_of(int32_t(-7)));
    expect_text(post("/6075", ""), "-7");
    EXPECT_TRUE(daemon.messages(3265).at(0).payload.empty());

    // A reply too short for a result is an error at once, not after the budget.
    daemon.reply(3265, Bytes{1, 2});
    expect_json_error(post("/6075", ""));
}

TEST_F(SystemTest, PermissionNoticeClearsTheFlag)
{
    ASSERT_EQ(add_param_value(db().c_str(), "permission_update", "1"), 0);
    expect_text(post("/1024", ""), "OK");
    EXPECT_EQ(get_param_int(db().c_str(), "permission_update", -1), 0);
}

TEST_F(SystemTest, OemUsersAreListedOnlyWhenTheirStoreExists)
{
    expect_no_answer(get("/6074"));
    EXPECT_FALSE(dev.exists(QXDB_OEM_PATH)); // never created by a look

    sqlite3 *oem = nullptr;
    ASSERT_EQ(sqlite3_open(dev.path(QXDB_OEM_PATH).c_str(), &oem), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(oem,
                           "CREATE TABLE user(id INTEGER, enable INTEGER, name TEXT, password TEXT, type INTEGER,"
                           " permission INTEGER, remotePermission INTEGER);"
                           "INSERT INTO user VALUES(0, 1, 'oemadmin', 'abc', 0, -1, 3);"
                           "INSERT INTO user VALUES(1, 0, 'gone', 'x', 1, 0, 0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(oem);

    // As bytes: json-c's own spacing, as the browser gets it.
    expect_output(get("/6074"), std::string(JSON_HEADER) +
                                    R"([ { "id": 0, "enable": 1, "name": "oemadmin", "password": "abc", "type": 0,)"
                                    R"( "permission": -1, "remotePermission": 3 } ])");
}
