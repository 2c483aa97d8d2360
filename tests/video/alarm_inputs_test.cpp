// The recorder's alarm inputs as events: batch actions, PTZ entries and
// single schedules, on the inputs that exist only.

#include "tests/video/video_fixture.h"

#include "store/records/alarms.h"

using namespace videotest;

namespace {

// Schedule from 20:00 to 23:00 with trailing field 2, which reads back as "20:00-23:00/2".
const std::string kNight = schedule_input("20:00", "23:00", 2);

alarm_in input_row(const std::string &db, int id)
{
    // Reads the stored alarm input row with the given id from the test database.
    alarm_in r;
    read_alarm_in(db.c_str(), &r, id);
    return r;
}

} // namespace

TEST_F(VideoTest, AlarmInputBatchActionsTouchListedInputsOnly)
{
    // In chnid, 16 and null are dropped. Only 5 and 7 are stored and set in the mask sent with
    // code 1415, one bit per input id.
    expect_text(post("/6125", R"({"cnt":4,"chnid":[5,7,16,null],"enable":1,"interval":30,"schedule":)" + kNight + "}"),
                "OK");
    EXPECT_EQ(sent(1415), mask_bytes((1ull << 5) | (1ull << 7)));
    for (int id : {5, 7}) {
        alarm_in r = input_row(db(), id);
        EXPECT_EQ(r.id, id);
        EXPECT_EQ(r.enable, 1);
        EXPECT_EQ(r.interval, 30);
        EXPECT_EQ(slot0(schedule(read_alarmin_audible_schedule, id)), "20:00-23:00/2");
    }
    // Input 0 was not listed, so it keeps its defaults: disabled with the empty "-/0" schedule.
    EXPECT_EQ(input_row(db(), 0).enable, 0);
    EXPECT_EQ(slot0(schedule(read_alarmin_audible_schedule, 0)), "-/0");

    daemon.clear();
    // A 70-character snapshot string is stored cut to 64 characters.
    expect_text(post("/6126", R"({"cnt":1,"chnid":[7],"enable":2,"interval":9,"triSnapshot":")" + std::string(70, '1') +
                                  R"("})"),
                "OK");
    alarm_in r = input_row(db(), 7);
    EXPECT_EQ(r.email_enable, 2);
    EXPECT_EQ(r.email_interval, 9);
    EXPECT_EQ(std::string(r.triSnapshot), std::string(64, '1'));
    EXPECT_EQ(sent(1415), mask_bytes(1ull << 7));
    // Input 7 received no schedule in this post, so /6128 returns the empty one, while /6129 for
    // input 5 still returns the first post's schedule.
    expect_json(get("/6128", "7"), schedule_output());
    expect_json(get("/6129", "5"), schedule_output("20:00", "23:00", 2));
}

TEST_F(VideoTest, AlarmInputTriggersFollowTheSourceInput)
{
    week_schedule s;
    memset(&s, 0, sizeof s);
    // Effective schedule of source input 2, which the trigger copy must carry over to 3 and 4.
    snprintf(s.day[0].slot[0].start_time, 32, "06:00");
    snprintf(s.day[0].slot[0].end_time, 32, "07:00");
    write_alarmin_effective_schedule(db().c_str(), &s, 2);

    // Here triChannels "101" becomes chn_mask 0x5, that is bits 0 and 2.
    expect_text(post("/6127", R"({"camId":2,"type":0,"cnt":2,"chnid":[3,4],"triChannels":"101"})"), "OK");
    for (int id : {3, 4}) {
        alarm_in r = input_row(db(), id);
        EXPECT_STREQ(r.triChannels, "101");
        EXPECT_EQ(r.chn_mask, 0x5);
        EXPECT_EQ(slot0(schedule(read_alarmin_effective_schedule, id)), "06:00-07:00/0");
    }
    EXPECT_EQ(sent(1415), mask_bytes((1ull << 3) | (1ull << 4)));
    ASSERT_TRUE(daemon.wait_for_code(3509));
    auto log = daemon.messages(3509).at(0);
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(log)), (LogFields{204, 909, 0, kUser, kRemoteAddr}));
    // The log message carries the same mask of changed inputs as code 1415.
    EXPECT_EQ(FakeDaemon::log_mask(log), (1ull << 3) | (1ull << 4));

    expect_text(post("/6127", R"({"camId":2,"type":1,"cnt":1,"chnid":[3],"triAlarms":6})"), "OK");
    EXPECT_EQ(input_row(db(), 3).triAlarms, 6);

    daemon.clear();
    // camId 16 and -1 are out of range. Each request below is refused, with no answer or an error
    // text, sends nothing to the daemon and leaves the store unchanged.
    const std::string before = store_snapshot();
    expect_no_answer(post("/6127", R"({"camId":16,"type":1,"cnt":1,"chnid":[3],"triAlarms":6})"));
    expect_no_answer(post("/6127", R"({"camId":-1,"type":1,"cnt":1,"chnid":[3]})"));
    expect_text_error(post("/6167", R"({"camId":16,"cnt":1,"chnid":[3]})"));
    expect_text_error(post("/6170", R"({"camId":16,"schedule":)" + kNight + "}"));
    expect_text_error(post("/6170", R"({"camId":-1})"));
    // A body that is not JSON gets no answer.
    expect_no_answer(post("/6125", "no"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(VideoTest, AlarmInputPtzAndEffectiveSchedules)
{
    ptz_action_param e[PTZ_PARAMS_NUM] = {};
    // PTZ entry for camera 1 that the post copies to the listed inputs. Input 20 does not exist,
    // so only input 6 receives it.
    e[0] = {1, 2, 0, 1, 8, 0, 0};
    write_ptz_params_all(db().c_str(), e, ALARMIN_PTZ_EVENT, 1);
    expect_text(post("/6167", R"({"camId":1,"cnt":2,"chnid":[6,20],"schedule":)" + kNight + "}"), "OK");
    ptz_action_param got[PTZ_PARAMS_NUM];
    int n = 0;
    read_ptz_params(db().c_str(), got, ALARMIN_PTZ_EVENT, 6, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(got[0].chn_id, 6);
    EXPECT_EQ(got[0].acto_ptz_preset, 8);
    EXPECT_EQ(sent(1415), mask_bytes(1ull << 6));
    expect_json(get("/6168", "6"), schedule_output("20:00", "23:00", 2));

    daemon.clear();
    expect_text(post("/6170", R"({"camId":15,"schedule":)" + kNight + "}"), "OK");
    // /6170 notifies with code 1404, carrying camera id 15 as a 32-bit integer.
    EXPECT_EQ(sent(1404), bytes_of(int32_t{15}));
    expect_json(get("/6169", "15"), schedule_output("20:00", "23:00", 2));
}
