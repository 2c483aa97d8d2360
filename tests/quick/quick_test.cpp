// The factory quick settings of module 1: "/3300" to "/3304".

#include "store/records/cameras.h"
#include "store/records/network.h"
#include "store/records/record_schedules.h"
#include "tests/support/answers.h"
#include "tests/support/request_fixture.h"
#include "tests/support/wire_bytes.h"

using namespace nvrtest;

namespace {

class QuickTest : public RequestTest {
protected:
    // Reads the camera row id from the store the request wrote; the read's return value is not
    // checked.
    camera camera_row(int id)
    {
        camera c;
        read_camera(db().c_str(), &c, id);
        return c;
    }
    // Reads one stored parameter into a 64-byte buffer and returns it as text.
    std::string param(const char *key)
    {
        char v[64];
        get_param_value(db().c_str(), key, v, sizeof v, "?");
        return v;
    }
};

} // namespace

TEST_F(QuickTest, SettingsAreStoredAndAnswered)
{
    expect_text(post("/3300", R"({"sshEnable":1})"), "OK");
    port_info p;
    read_port(db().c_str(), &p);
    EXPECT_EQ(p.enableSsh, 1);
    // The 1702 notice is waited for rather than read at once, and it names the "more" settings
    // group.
    ASSERT_TRUE(daemon.wait_for_code(1702));
    EXPECT_EQ(FakeDaemon::settings_group(daemon.messages(1702)[0]), "more");

    expect_text(post("/3301", R"({"autoLoginEnable":1})"), "OK");
    EXPECT_EQ(param("local_auth_enable"), "1");
    expect_text(post("/3303", R"({"wizardEnable":1})"), "OK");
    EXPECT_EQ(param("wizard_enable"), "1");
}

TEST_F(QuickTest, RecordModeGoesToEveryChannelThenEachIsAnnounced)
{
    record kept;
    // Channel 5 is given a non-default audio and post-record setting, so the test can show that
    // /3302 rewrites only the mode.
    read_record(db().c_str(), &kept, 5);
    kept.audioEnable = 1;
    kept.postRecordDuration = 30;
    ASSERT_EQ(write_record(db().c_str(), &kept), 0);

    expect_text(post("/3302", R"({"recordMode":2})"), "OK");
    record rows[RECORD_CHANNEL_NUM];
    int count = 0;
    read_records(db().c_str(), rows, &count);
    ASSERT_EQ(count, RECORD_CHANNEL_NUM);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(rows[i].id, i);
        EXPECT_EQ(rows[i].mode, 2) << i;
    }
    EXPECT_EQ(rows[5].audioEnable, 1); // the rest of each row is kept
    EXPECT_EQ(rows[5].postRecordDuration, 30);

    // Waits for one 1407 notice per channel. Each carries the channel as a little-endian int32, so
    // channel 5 is {5,0,0,0}.
    ASSERT_TRUE(daemon.wait_for_code(1407, RECORD_CHANNEL_NUM));
    EXPECT_EQ(daemon.codes(), std::vector<int32_t>(RECORD_CHANNEL_NUM, 1407));
    auto notices = daemon.messages(1407);
    for (int i = 0; i < RECORD_CHANNEL_NUM; ++i)
        EXPECT_EQ(notices[i].payload, (Bytes{static_cast<uint8_t>(i), 0, 0, 0}));
}

TEST_F(QuickTest, CameraSetUpStoresTheRowAndAnnouncesIt)
{
    // No password is sent, and the row then reads back as the text "(null)" with camProtocol 0.
    expect_text(post("/3304", R"({"id":63,"enable":1,"ipAddr":"10.0.0.9","managePort":8000,"userName":"op"})"), "OK");
    camera c = camera_row(63);
    EXPECT_EQ(c.id, 63);
    EXPECT_EQ(c.enable, 1);
    EXPECT_STREQ(c.ipAddr, "10.0.0.9");
    EXPECT_EQ(c.managePort, 8000);
    EXPECT_STREQ(c.userName, "op");
    EXPECT_STREQ(c.password, "(null)");
    EXPECT_EQ(c.camProtocol, 0);
    // An enabled camera is announced with 1201 and its id. The disabled camera below is announced
    // with 1202 instead.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1201}));
    EXPECT_EQ(daemon.messages(1201)[0].payload, (Bytes{63, 0, 0, 0}));

    daemon.clear();
    expect_text(post("/3304", R"({"id":2,"enable":0,"ipAddr":"10.0.0.8","managePort":0})"), "OK");
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1202}));
}

TEST_F(QuickTest, InvalidInputChangesNothing)
{
    // The refused /3304 bodies have id 64 or -1, enable 2, an empty ipAddr, managePort -1 or no
    // id. /3302 refuses modes 3 and -1 and a missing mode, and each path refuses non-JSON.
    const std::string before = store_snapshot();
    struct Case {
        const char *path;
        const char *body;
    } cases[] = {
        {"/3304", R"({"id":64,"enable":1,"ipAddr":"10.0.0.9","managePort":80})"}, // no camera row 64
        {"/3304", R"({"id":-1,"enable":1,"ipAddr":"10.0.0.9","managePort":80})"},
        {"/3304", R"({"id":1,"enable":2,"ipAddr":"10.0.0.9","managePort":80})"},
        {"/3304", R"({"id":1,"enable":1,"ipAddr":"","managePort":80})"},
        {"/3304", R"({"id":1,"enable":1,"ipAddr":"10.0.0.9","managePort":-1})"},
        {"/3304", R"({"enable":1,"ipAddr":"10.0.0.9","managePort":80})"},
        {"/3302", R"({"recordMode":3})"}, // the rows hold modes 0..2
        {"/3302", R"({"recordMode":-1})"},
        {"/3302", R"({})"},
        {"/3302", "x"},
        {"/3300", "x"},
        {"/3301", "x"},
        {"/3303", "x"},
        {"/3304", "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        expect_no_answer(post(c.path, c.body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}
