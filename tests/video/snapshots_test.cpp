// Snapshot schedules and settings, snapshots started and stopped now, and
// the exception triggers and notifications through the real webcgi.

#include "tests/video/video_fixture.h"

#include "store/records/snapshots.h"

using namespace videotest;

namespace {

// Snapshot tests share the video fixture and add one helper that reads a channel's stored row.
class SnapshotTest : public VideoTest {
protected:
    snapshot_params snapshot_row(int ch)
    {
        // The read's return code is not checked; callers compare against the row read back.
        snapshot_params r;
        read_snapshot(db().c_str(), &r, ch);
        return r;
    }
};

// The channel list payload: the channels, then their count at 256.
Bytes channel_list(std::initializer_list<int32_t> channels)
{
    // 64 int32 channel slots fill the first 256 bytes, and the count goes at 256.
    Bytes b(260, 0);
    size_t i = 0;
    for (int32_t ch : channels)
        put_i32(b, 4 * i++, ch);
    put_i32(b, 256, static_cast<int32_t>(channels.size()));
    return b;
}

// The start flag goes at 0, then a 1 at 4 + 4*ch for each channel; channel 63 lands at 256, the
// last slot.
Bytes start_stop(int32_t start, std::initializer_list<int> channels)
{
    Bytes b(260, 0);
    put_i32(b, 0, start);
    for (int ch : channels)
        put_i32(b, 4 + 4 * ch, 1);
    return b;
}

std::string exception_http(int id, const std::string &url)
{
    // The url is pasted in unescaped, so callers pass text already escaped for JSON.
    return R"({"exceptId":)" + std::to_string(id) + R"(,"url":")" + url + R"(","username":"u","password":"p"})";
}

} // namespace

TEST_F(SnapshotTest, OneScheduleIsStoredForTheListedChannelsOnly)
{
    week_schedule before99;
    read_snapshot_schedule(db().c_str(), &before99, 5);
    // cnt 4 covers 3, 99, null and 12; 99 and the null are dropped, and 40 lies past cnt.
    auto r =
        post("/6175", R"({"cnt":4,"chnid":[3,99,null,12,40],"schedule":)" + schedule_input("06:00", "07:30", 1) + "}");
    expect_text(r, "OK");
    // The daemon gets only the accepted channels, 3 and 12, with the count 2 at 256.
    EXPECT_EQ(sent(1312), channel_list({3, 12}));
    expect_json(post("/6174", "3"), schedule_output("06:00", "07:30", 1));
    expect_json(post("/6174", "12"), schedule_output("06:00", "07:30", 1));
    // Past cnt, and channels not listed, keep theirs.
    expect_json(post("/6174", "40"), schedule_output());
    expect_json(post("/6174", "5"), schedule_output());

    // Without a schedule member nothing is stored over the old ones.
    daemon.clear();
    expect_text(post("/6175", R"({"cnt":1,"chnid":[3]})"), "OK");
    // Even without a schedule member, the channel list is still sent to the daemon.
    EXPECT_EQ(sent(1312), channel_list({3}));
    expect_json(post("/6174", "3"), schedule_output("06:00", "07:30", 1));
    // A body that is not JSON answers with the text error.
    expect_text_error(post("/6175", "oops"));
}

TEST_F(SnapshotTest, SettingsAreCopiedToTheListedChannels)
{
    auto r = post("/6177", R"({"resolution":2,"quality":3,"interval":10,"interval_unit":1,"expiration_date":7,)"
                           R"("cnt":3,"chnid":[8,64,1]})");
    expect_text(r, "OK");
    EXPECT_EQ(sent(1311), channel_list({8, 1}));
    const char *want = R"({"resolution":2,"quality":3,"interval":10,"interval_unit":1,"expiration_date":7})";
    expect_json(post("/6176", "8"), want);
    expect_json(post("/6176", "1"), want);
    expect_json(post("/6176", "2"), R"({"resolution":0,"quality":0,"interval":0,"interval_unit":0,)"
                                    R"("expiration_date":0})");
    // The row's id is the channel number.
    EXPECT_EQ(snapshot_row(8).id, 8);
    // An unknown channel answers zeros.
    expect_json(post("/6176", "999"), R"({"resolution":0,"quality":0,"interval":0,"interval_unit":0,)"
                                      R"("expiration_date":0})");
    // A count past the array uses what is there.
    daemon.clear();
    // A cnt of 50 with a one-element array uses only channel 4.
    expect_text(post("/6177", R"({"quality":1,"cnt":50,"chnid":[4]})"), "OK");
    EXPECT_EQ(sent(1311), channel_list({4}));
    EXPECT_EQ(snapshot_row(4).quality, 1);
    expect_text_error(post("/6177", "[1,"));
}

TEST_F(SnapshotTest, StartAndStopAreSentAsTheirLists)
{
    expect_text(post("/6178", R"({"stopCnt":2,"stopChnId":[5,63]})"), "OK");
    ASSERT_TRUE(daemon.wait_for_code(1313));
    ASSERT_EQ(daemon.messages(1313).size(), 1u);
    // Only a stop list: one message with the start flag 0, which marks channels 5 and 63.
    EXPECT_EQ(daemon.messages(1313)[0].payload, start_stop(0, {5, 63}));

    daemon.clear();
    // snapshotCnt 2 covers 0 and 70; 70 is dropped. stopCnt 1 covers 9 only. The start message is
    // sent before the stop message.
    expect_text(post("/6178", R"({"snapshotCnt":2,"snapshotChnId":[0,70,2],"stopCnt":1,"stopChnId":[9,10]})"), "OK");
    ASSERT_TRUE(daemon.wait_for_code(1313));
    auto msgs = daemon.messages(1313);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].payload, start_stop(1, {0}));
    EXPECT_EQ(msgs[1].payload, start_stop(0, {9}));

    daemon.clear();
    // An empty object answers "OK" but sends nothing; "x" is refused.
    expect_text(post("/6178", "{}"), "OK");
    expect_text_error(post("/6178", "x"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(SnapshotTest, ExceptionSettingsRoundTrip)
{
    // The URL holds a valid escape, an invalid one, and JSON-escaped quotes.
    const std::string url = "http://cam/%41%zz?q=\\\"1\\\"";
    // Eight triggers are posted; the answer at 647 holds only the first seven.
    auto r = post("/6998", R"({"exception":[1,0,1,0,1,0,1,9],"recordFailedMailInterval":30,)"
                           R"("httpParams":{"ipConflict":)" +
                               exception_http(3, url) + "}}");
    expect_output(r, std::string(JSON_HEADER) + R"({"status":"CGI SUCCESS"})");
    ASSERT_TRUE(daemon.wait_for_code(3394));
    // 2104 goes first, with an empty payload, and 3394 follows.
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{2104, 3394}));
    EXPECT_TRUE(daemon.messages(2104)[0].payload.empty());

    exception_http_params http[EXCEPTION_KIND_NUM];
    read_exception_http_params(db().c_str(), http);
    for (int k = 0; k < EXCEPTION_KIND_NUM; ++k)
        EXPECT_EQ(http[k].exceptId, k == 3 ? 3 : -1) << k;
    // The JSON escapes are removed, but %41 and %zz are kept as literal text.
    EXPECT_STREQ(http[3].url, "http://cam/%41%zz?q=\"1\"");

    std::string params;
    for (int k = 0; k < EXCEPTION_KIND_NUM; ++k) {
        const char *name = get_exception_name(k);
        // Kinds with an empty name are left out of the answer.
        if (!*name)
            continue;
        params += std::string(params.empty() ? "" : ",") + "\"" + name +
                  "\":" + (k == 3 ? exception_http(3, url) : R"({"exceptId":-1,"url":"","username":"","password":""})");
    }
    expect_json(post("/6999", ""),
                R"({"httpParams":{)" + params + R"(},"exception":[1,0,1,0,1,0,1],"recordFailedMailInterval":30})");
}

TEST_F(SnapshotTest, ExceptionSetWithoutSevenTriggersDoesNothing)
{
    const std::string before = store_snapshot();
    // Six triggers, no triggers, triggers as a string, and text that is not JSON: none gets an
    // answer, and nothing is sent or stored.
    for (const char *body : {R"({"exception":[1,1,1,1,1,1],"httpParams":{}})", R"({"httpParams":{}})",
                             R"({"exception":"1111111"})", "not json"}) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/6998", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));

    // Without httpParams the notifications stay as they are.
    expect_json(post("/6998", R"({"exception":[2,2,2,2,2,2,2]})"), R"({"status":"CGI SUCCESS"})");
    // Without httpParams, 2104 is still sent but 3394 is not.
    ASSERT_TRUE(daemon.wait_for_code(2104));
    EXPECT_TRUE(daemon.messages(3394).empty());
}
