// PTZ action entries one at a time, the camera-side alarms and the older
// motion and video-loss requests through the real webcgi.

#include "tests/video/video_fixture.h"

#include "modules/video/wire.h"
#include "modules/video/wire_events.h"
#include "store/records/camera_alarms.h"
#include "tests/support/emulator.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <utility>

using namespace videotest;
using namespace video;

namespace {

// Adds readers for stored PTZ entries and for camera IO and volume rows, plus a check for the
// single log message each setter sends on 3485.
class CameraAlarmsTest : public VideoTest {
protected:
    // Reads up to PTZ_PARAMS_NUM entries for one event type and channel, and returns only the n
    // that were filled, in stored order.
    std::vector<ptz_action_param> entries(int type, int ch)
    {
        ptz_action_param e[PTZ_PARAMS_NUM] = {};
        int n = 0;
        read_ptz_params(db().c_str(), e, type, ch, &n);
        return {e, e + n};
    }
    // Reads a channel's stored camera IO row. volume_row reads the volume-detection row into the
    // same struct.
    camera_alarm cameraio_row(int ch)
    {
        camera_alarm r;
        read_cameraio(db().c_str(), &r, ch);
        return r;
    }
    camera_alarm volume_row(int ch)
    {
        camera_alarm r;
        read_volumedetect(db().c_str(), &r, ch);
        return r;
    }
    // Waits for a message on 3485 and expects exactly one. If none arrived, it returns a default
    // LogFields so the caller's comparison fails instead of indexing an empty list.
    LogFields only_log()
    {
        EXPECT_TRUE(daemon.wait_for_code(3485));
        auto logs = daemon.messages(3485);
        EXPECT_EQ(logs.size(), 1u);
        return logs.empty() ? LogFields{} : LogFields::of(FakeDaemon::log_record(logs[0]));
    }
};

// Builds one entry's members without braces. patrol is value+1 and pattern is value+2, so a stored
// field shows which member the action kept.
std::string ptz_entry(int chn_id, int ptz, int action, int value)
{
    return R"("chn_id":)" + std::to_string(chn_id) + R"(,"acto_ptz_channel":)" + std::to_string(ptz) +
           R"(,"acto_ptz_type":)" + std::to_string(action) + R"(,"acto_ptz_preset":)" + std::to_string(value) +
           R"(,"acto_ptz_patrol":)" + std::to_string(value + 1) + R"(,"acto_ptz_pattern":)" + std::to_string(value + 2);
}

} // namespace

TEST_F(CameraAlarmsTest, PtzEntriesAreAddedListedChangedAndDeletedOneAtATime)
{
    // Only the member of the entry's action is stored; the others stay 0.
    expect_text(post("/6160", R"({"type":1,)" + ptz_entry(4, 2, 1, 7) + "}"), "OK");
    // PTZ 3 with action 3 keeps pattern 5+2 = 7. PTZ 9 with action 2 keeps patrol 1+1 = 2.
    expect_text(post("/6160", R"({"type":1,)" + ptz_entry(4, 3, 3, 5) + "}"), "OK");
    expect_text(post("/6160", R"({"type":1,)" + ptz_entry(4, 9, 2, 1) + "}"), "OK");
    // The same PTZ channel again replaces its entry instead of adding one.
    expect_text(post("/6160", R"({"type":1,)" + ptz_entry(4, 2, 1, 8) + "}"), "OK");
    auto e = entries(PTZ_EVENT_MOTION, 4);
    ASSERT_EQ(e.size(), 3u);
    // The re-added PTZ 2 keeps its first position, now with preset 8 and patrol 0.
    EXPECT_EQ(e[0].acto_ptz_preset, 8);
    EXPECT_EQ(e[0].acto_ptz_patrol, 0);
    EXPECT_EQ(e[1].acto_ptz_pattern, 7);
    EXPECT_EQ(e[1].acto_ptz_preset, 0);

    // The list never reports the pattern.
    expect_json(post("/6161", R"({"type":1,"chn_id":4})"),
                R"({"ptzInfo":[{"acto_ptz_channel":2,"acto_ptz_type":1,"acto_ptz_preset":8,"acto_ptz_patrol":0},)"
                R"({"acto_ptz_channel":3,"acto_ptz_type":3,"acto_ptz_preset":0,"acto_ptz_patrol":0},)"
                R"({"acto_ptz_channel":9,"acto_ptz_type":2,"acto_ptz_preset":0,"acto_ptz_patrol":2}]})");

    // Entry 3 becomes PTZ channel 5 with a preset.
    expect_text(post("/6163", R"({"type":1,"old_chn_id":3,)" + ptz_entry(4, 5, 1, 11) + "}"), "OK");
    // Deleting PTZ 2 leaves the changed entry first and PTZ 9 second.
    expect_text(post("/6162", R"({"type":1,"chn_id":4,"acto_ptz_channel":2})"), "OK");
    e = entries(PTZ_EVENT_MOTION, 4);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].acto_ptz_channel, 5);
    EXPECT_EQ(e[0].acto_ptz_preset, 11);
    EXPECT_EQ(e[1].acto_ptz_channel, 9);

    // The batch skips what it does not hold, and a hole is no channel 0.
    expect_text(post("/6164", R"({"type":1,"chn_id":4,"ptzChannel":[9,null,44]})"), "OK");
    e = entries(PTZ_EVENT_MOTION, 4);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].acto_ptz_channel, 5);
    // Editing PTZ entries sends nothing to the daemon.
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(CameraAlarmsTest, PtzEntriesOfPeopleCountingAndOtherTypesAreKeptApart)
{
    // Type 20 goes to the people-counting entries and type 14 to the general table under its own
    // type. Neither shows up under motion.
    expect_text(post("/6160", R"({"type":20,)" + ptz_entry(2, 6, 1, 3) + "}"), "OK");
    expect_text(post("/6160", R"({"type":14,)" + ptz_entry(2, 7, 1, 4) + "}"), "OK");
    ptz_action_param pc[PEOPLECNT_PTZ_PARAMS_NUM] = {};
    int n = 0;
    read_peoplecnt_ptz_params(db().c_str(), pc, 2, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(pc[0].acto_ptz_channel, 6);
    ASSERT_EQ(entries(14, 2).size(), 1u);
    EXPECT_EQ(entries(14, 2)[0].acto_ptz_channel, 7);
    EXPECT_TRUE(entries(PTZ_EVENT_MOTION, 2).empty());

    // People counting keeps at most 16 entries: a 17th is not stored.
    for (int ptz = 10; ptz < 30; ++ptz)
        expect_text(post("/6160", R"({"type":20,)" + ptz_entry(2, ptz, 1, 1) + "}"), "OK");
    // After 1 + 20 adds, the count is still 16.
    read_peoplecnt_ptz_params(db().c_str(), pc, 2, &n);
    EXPECT_EQ(n, PEOPLECNT_PTZ_PARAMS_NUM);

    // Changing entry 6 to PTZ 8 with action 2 stores patrol 2+1 = 3, in the same first slot.
    expect_text(post("/6163", R"({"type":20,"old_chn_id":6,)" + ptz_entry(2, 8, 2, 2) + "}"), "OK");
    read_peoplecnt_ptz_params(db().c_str(), pc, 2, &n);
    EXPECT_EQ(pc[0].acto_ptz_channel, 8);
    EXPECT_EQ(pc[0].acto_ptz_patrol, 3);
}

TEST_F(CameraAlarmsTest, PtzEntryRequestsRefuseNegativeIds)
{
    const std::string before = store_snapshot();
    // Each case is a path and a body joined by '|'. They are split at the first '|', since no path
    // contains one.
    for (const std::string &c : {std::string("/6160|{\"type\":1,") + ptz_entry(-1, 2, 1, 1) + "}",
                                 std::string("/6161|{\"type\":1,\"chn_id\":-1}"),
                                 std::string("/6162|{\"type\":1,\"chn_id\":0,\"acto_ptz_channel\":-2}"),
                                 std::string("/6162|{\"type\":1,\"chn_id\":-3,\"acto_ptz_channel\":2}"),
                                 std::string("/6163|{\"type\":1,\"old_chn_id\":2,") + ptz_entry(-1, 2, 1, 1) + "}",
                                 std::string("/6164|{\"type\":1,\"chn_id\":-1,\"ptzChannel\":[2]}")}) {
        SCOPED_TRACE(c);
        auto bar = c.find('|');
        expect_text_error(post(c.substr(0, bar), c.substr(bar + 1)));
    }
    for (const char *path : {"/6160", "/6161", "/6162", "/6163", "/6164"})
        expect_no_answer(post(path, "{not json"));
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(CameraAlarmsTest, CameraIoAlarmIsStoredSentAndLogged)
{
    auto r = post("/6091", R"({"camId":6,"enable":1,"type":3,"triActions":5,"triChannels":"0110"})");
    expect_text(r, "OK");
    Bytes p = sent(3214);
    // The camera IO block is 12 bytes: camId, enable and type. triActions and triChannels are only
    // stored.
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(i32_at(p, 0), 6);
    EXPECT_EQ(i32_at(p, 4), 1);
    EXPECT_EQ(i32_at(p, 8), 3);
    // The log carries camId+1, here 7.
    EXPECT_EQ(only_log(), (LogFields{204, 923, 7, kUser, kRemoteAddr}));
    camera_alarm rec = cameraio_row(6);
    EXPECT_EQ(rec.enable, 1);
    EXPECT_EQ(rec.triActions, 5);
    EXPECT_STREQ(rec.triChannels, "0110");
    // "0110" sets bits 1 and 2.
    EXPECT_EQ(rec.chn_mask, 0x6);
}

TEST_F(CameraAlarmsTest, AudioVolumeAlarmIsStoredSentAndLogged)
{
    // camId 63 is accepted, while 64 is refused in the next test.
    auto r = post("/6093", R"({"camId":63,"enable":0,"type":1,"triActions":2,"triChannels":"1",)"
                           R"("volume":70,"duration":4,"onEvent":1,"offEvent":2,"ongoingEvent":3})");
    expect_text(r, "OK");
    Bytes p = sent(3216);
    ASSERT_EQ(p.size(), 32u);
    const int32_t want[] = {63, 0, 1, 70, 4, 1, 2, 3};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(i32_at(p, 4 * i), want[i]) << "word " << i;
    // The log carries 63+1 = 64.
    EXPECT_EQ(only_log(), (LogFields{204, 924, 64, kUser, kRemoteAddr}));
    EXPECT_EQ(volume_row(63).triActions, 2);
    // triChannels "1" sets only bit 0.
    EXPECT_EQ(volume_row(63).chn_mask, 1);
}

TEST_F(CameraAlarmsTest, CameraAlarmSettersStaySilentOnMissingOrBadMembers)
{
    // io holds every member the camera IO setter needs, and vol adds the volume members on top.
    const std::string io = R"("camId":1,"enable":1,"type":0,"triActions":1,"triChannels":"1")";
    const std::string vol = R"(,"volume":1,"duration":1,"onEvent":1,"offEvent":1,"ongoingEvent":1)";
    const std::string before = store_snapshot();
    struct Case {
        const char *path;
        std::string body;
    } cases[] = {
        {"/6091", R"({"camId":1,"enable":1,"type":0,"triActions":1})"},
        {"/6091", R"({"camId":64,"enable":1,"type":0,"triActions":1,"triChannels":"1"})"},
        {"/6091", R"({"camId":1,"enable":2,"type":0,"triActions":1,"triChannels":"1"})"},
        {"/6091", R"({"camId":1,"enable":1,"type":-1,"triActions":1,"triChannels":"1"})"},
        {"/6091", "not json"},
        {"/6093", "{" + io + "}"},
        {"/6093", "{" + io + R"(,"volume":1,"duration":-1,"onEvent":1,"offEvent":1,"ongoingEvent":1})"},
        {"/6093", "{" + io + R"(,"volume":1,"duration":1,"onEvent":1,"offEvent":1,"ongoingEvent":-5})"},
        {"/6093", R"({"camId":-1,"enable":1,"type":0,"triActions":1,"triChannels":"1")" + vol + "}"},
    };
    // Each case lacks a member or has one out of range. The setter answers nothing, sends nothing
    // and stores nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        expect_no_answer(post(c.path, c.body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(CameraAlarmsTest, CameraAlarmRepliesAreReadAtTheirOffsets)
{
    // Filling with 0x11 leaves the words at 0 and 20 nonzero, and the reader does not report them.
    Bytes io(sizeof(CameraIoReply), 0x11);
    put_i32(io, 4, 3);
    put_i32(io, 8, 1);
    put_i32(io, 12, 2);
    put_i32(io, 16, 9);
    put_text(io, 24, std::string(65, '1')); // no terminator in its field
    daemon.reply(3213, io);
    // The body is a bare channel number. All 65 characters come back, bounded by the field's size.
    expect_json(post("/6090", "3"),
                R"({"camId":3,"enable":1,"type":2,"triActions":9,"triChannels":")" + std::string(65, '1') + R"("})");
    EXPECT_EQ(daemon.messages(3213).at(0).payload, bytes_of(int32_t{3}));

    Bytes vol(sizeof(VolumeReply), 0);
    // camId 5 is at 4, followed by enable, type, volume, duration, onEvent, offEvent, ongoingEvent
    // and triActions up to 36. The triChannels text is at 44.
    const int32_t words[] = {0, 5, 1, 2, 40, 6, 7, 8, 9, 10, 0};
    for (size_t i = 0; i < 11; ++i)
        put_i32(vol, 4 * i, words[i]);
    put_text(vol, 44, "0101");
    daemon.reply(3215, vol);
    expect_json(post("/6092", "5"), R"({"camId":5,"enable":1,"type":2,"volume":40,"duration":6,"onEvent":7,)"
                                    R"("offEvent":8,"ongoingEvent":9,"triActions":10,"triChannels":"0101"})");

    Bytes area(sizeof(MotionArea), 0);
    put_i32(area, 0, 1);
    put_text(area, 4, "1100");
    const int32_t tail[] = {4, 2, 0, 7, 1, 2, 3}; // sensitivity .. fishinstall
    for (size_t i = 0; i < 7; ++i)
        put_i32(area, 304 + 4 * i, tail[i]);
    // enable is at 0 and the map text at 4. The 2 at 308 is not reported, and result comes from
    // 312.
    daemon.reply(3206, area);
    expect_json(post("/6098", R"({"id":2})"), R"({"map":"1100","sensitivity":4,"result":0,"enable":1,)"
                                              R"("modelType":7,"fishdisplay":1,"fishtransfer":2,"fishinstall":3})");

    daemon.clear();
    // Out-of-range channels get no answer and nothing is sent.
    expect_no_answer(post("/6090", "64"));
    expect_no_answer(post("/6092", "-1"));
    expect_no_answer(post("/6098", R"({"id":-1})"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(CameraAlarmsTest, OlderMotionSetReplacesTheRecordAndTellsTheCamera)
{
    // The old row carries email, PTZ and picture settings that the request does not mention.
    motion old = motion_row(7);
    old.email_enable = 1;
    old.ptz_interval = 9;
    strcpy(old.tri_channels_pic, "11");
    write_motion(db().c_str(), &old);

    // The 320 characters are all kept in the stored record, while the camera's 300-byte field gets
    // 299.
    const std::string table = std::string(320, 'a');
    auto r = post("/6012", R"({"camId":7,"enable":2,"sensitivity":4,"triChannels":"101","triAlarms":3,)"
                           R"("interval":15,"motionTable":")" +
                               table + R"(","enableQX":1})");
    expect_text(r, "OK");
    EXPECT_EQ(sent(1403), bytes_of(int32_t{7}));
    Bytes area = sent(3207);
    ASSERT_EQ(area.size(), 332u);
    EXPECT_EQ(text_at(area, 4, 300), std::string(299, 'a'));
    // The area word at 0 is 0 here, although the body's enable is 2.
    EXPECT_EQ(i32_at(area, 0), 0);
    EXPECT_EQ(i32_at(area, 304), 4);
    // sensitivity is at 304 and camId at 308.
    EXPECT_EQ(i32_at(area, 308), 7);
    Bytes sw = sent(3212);
    EXPECT_EQ(i32_at(sw, 0), 7);
    // enableQX 1 turns the switch on, at word 4 of the 3212 block.
    EXPECT_EQ(i32_at(sw, 4), 1);
    EXPECT_EQ(i32_at(sw, 264), 0);
    Bytes allday = sent(3209);
    // The 1216-byte schedule holds camId, then seven day entries of 136 bytes from 68. Each entry
    // has its day index, a 1, and a first period ending at hour 24.
    ASSERT_EQ(allday.size(), 1216u);
    EXPECT_EQ(i32_at(allday, 0), 7);
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(i32_at(allday, 68 + 136 * d), d);
        EXPECT_EQ(i32_at(allday, 68 + 136 * d + 4), 1);
        EXPECT_EQ(i32_at(allday, 68 + 136 * d + 8 + 8), 24); // first period ends 24:00
    }
    // The log carries 7+1 = 8.
    EXPECT_EQ(only_log(), (LogFields{204, 909, 8, kUser, kRemoteAddr}));

    motion m = motion_row(7);
    EXPECT_EQ(m.enable, 2);
    EXPECT_EQ(m.enableQX, 1);
    EXPECT_EQ(std::string(m.motionTable), table);
    EXPECT_EQ(m.chn_mask, 0x5);
    // The whole record is replaced, so members the body lacks fall back to 0 or empty.
    EXPECT_EQ(m.email_enable, 0);
    EXPECT_EQ(m.ptz_interval, 0);
    EXPECT_STREQ(m.tri_channels_pic, "");

    // enableQX 0: the switch goes off and no schedule follows.
    daemon.clear();
    expect_text(post("/6012", R"({"camId":7,"enable":0,"sensitivity":1,"triChannels":"","triAlarms":0,)"
                              R"("interval":0,"motionTable":"","enableQX":0})"),
                "OK");
    EXPECT_EQ(i32_at(sent(3212), 4), 0);
    EXPECT_TRUE(daemon.messages(3209).empty());
}

TEST_F(CameraAlarmsTest, OlderMotionSetStaysSilentOnBadInput)
{
    const std::string full = R"("sensitivity":1,"triChannels":"1","triAlarms":0,"interval":0,"motionTable":"",)"
                             R"("enableQX":0)";
    const std::string before = store_snapshot();
    for (const std::string &body :
         {R"({"camId":1,"enable":3,)" + full + "}", R"({"camId":64,"enable":1,)" + full + "}",
          std::string(R"({"camId":1,"enable":1,"sensitivity":-1,"triChannels":"1","triAlarms":0,"interval":0,)"
                      R"("motionTable":"","enableQX":0})"),
          std::string(R"({"camId":1,"enable":1,"sensitivity":1})"), std::string("nope")}) {
        SCOPED_TRACE(body);
        // Bad enable, camId 64, negative sensitivity, missing members and non-JSON bodies each get
        // no answer.
        expect_no_answer(post("/6012", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(CameraAlarmsTest, LegacySchedulesRoundTripThroughTheActionSetTables)
{
    // Storing the schedule sends camId 4 on 1403.
    expect_text(post("/6013", R"({"camId":4,"schedule":)" + schedule_input("07:00", "09:00", 1) + "}"), "OK");
    EXPECT_EQ(sent(1403), bytes_of(int32_t{4}));
    expect_json(post("/6011", "4"), schedule_output("07:00", "09:00", 1));
    // The same schedule the action set shows as its audible one.
    EXPECT_EQ(slot0(schedule(read_motion_audible_schedule, 4)), "07:00-09:00/1");

    daemon.clear();
    // A missing video-loss row is created under its own channel, never row 0.
    video_lost key{};
    key.chnid = 5;
    // This removes channel 5's video-loss row so the setter must create it. Row 0 is copied next
    // so it can be compared afterwards.
    store_delete_rows(db().c_str(), &video_lost_family, &key, 1);
    video_lost zero = loss_row(0);
    expect_text(post("/6017", R"({"camId":5,"enable":1,"schedule":)" + schedule_input("10:00", "11:00", 2) + "}"),
                "OK");
    // camId 5 is sent on 1402.
    EXPECT_EQ(sent(1402), bytes_of(int32_t{5}));
    EXPECT_EQ(loss_row(5).enable, 1);
    EXPECT_EQ(loss_row(5).chnid, 5);
    video_lost row0 = loss_row(0);
    EXPECT_EQ(0, memcmp(&zero, &row0, sizeof zero)) << "row 0 changed";
    expect_json(post("/6015", "5"), schedule_output("10:00", "11:00", 2));
    EXPECT_EQ(slot0(schedule(read_videoloss_audible_schedule, 5)), "10:00-11:00/2");

    // No schedule member: the stored one stays.
    expect_text(post("/6017", R"({"camId":5,"enable":0})"), "OK");
    expect_json(post("/6015", "5"), schedule_output("10:00", "11:00", 2));
    expect_no_answer(post("/6015", "64"));
    // Channel 64 is refused on both paths.
    expect_no_answer(post("/6017", R"({"camId":64,"enable":1})"));
}

TEST_F(CameraAlarmsTest, OlderVideoLossSetStoresTriggersButNotEnable)
{
    // The body has enable 1, yet the read below reports 0.
    expect_text(post("/6016", R"({"camId":2,"enable":1,"triAlarms":6,"interval":30})"), "OK");
    EXPECT_EQ(sent(1402), bytes_of(int32_t{2}));
    // The log carries 2+1 = 3.
    EXPECT_EQ(only_log(), (LogFields{204, 908, 3, kUser, kRemoteAddr}));
    expect_json(post("/6014", "2"), R"({"camId":2,"enable":0,"triAlarms":6,"interval":30})");

    daemon.clear();
    const std::string before = store_snapshot();
    for (const char *body :
         {R"({"camId":2,"enable":3,"triAlarms":6,"interval":30})",
          R"({"camId":2,"enable":1,"triAlarms":-1,"interval":30})", R"({"camId":2,"enable":1,"interval":30})",
          R"({"camId":64,"enable":1,"triAlarms":1,"interval":1})"}) {
        SCOPED_TRACE(body);
        // Bad enable, negative or missing triAlarms, and camId 64 each get no answer.
        expect_no_answer(post("/6016", body));
    }
    expect_no_answer(post("/6014", "64"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(CameraAlarmsTest, OlderMotionRecordRequestsSetTheirFields)
{
    // One request sets both the record and the audible schedule. With enableQX 1, the test waits
    // for the all-day schedule on 3209.
    expect_text(post("/6113", R"({"camId":9,"sensitivity":5,"enableQX":1,"enable":1,"triAlarms":2,"interval":11,)"
                              R"("schedule":)" +
                                  schedule_input("01:00", "05:00", 1) + "}"),
                "OK");
    ASSERT_TRUE(daemon.wait_for_code(3209));
    // Two notices go out on 1403, and no log is written on this path.
    EXPECT_EQ(daemon.messages(1403).size(), 2u);
    EXPECT_TRUE(daemon.messages(3485).empty());
    EXPECT_EQ(i32_at(daemon.messages(3212).at(0).payload, 4), 1);
    motion m = motion_row(9);
    EXPECT_EQ(m.sensitivity, 5);
    EXPECT_EQ(m.enableQX, 1);
    EXPECT_EQ(m.interval, 11);
    EXPECT_EQ(slot0(schedule(read_motion_audible_schedule, 9)), "01:00-05:00/1");

    daemon.clear();
    // "/6114" without triChannels stores "(null)", which selects no channel.
    expect_text(post("/6114", R"({"camId":9,"sensitivity":2,"triAlarms":1,"interval":3,"enableQX":0})"), "OK");
    EXPECT_EQ(sent(1403), bytes_of(int32_t{9}));
    // "/6114" does write a log, with 9+1 = 10.
    EXPECT_EQ(only_log(), (LogFields{204, 909, 10, kUser, kRemoteAddr}));
    m = motion_row(9);
    EXPECT_STREQ(m.triChannels, "(null)");
    EXPECT_EQ(m.chn_mask, 0);
    EXPECT_EQ(m.enable, 1); // not a member of "/6114"
    EXPECT_EQ(m.enableQX, 0);

    daemon.clear();
    // Channels 64 and -1 are refused on both paths.
    expect_no_answer(post("/6113", R"({"camId":64})"));
    expect_no_answer(post("/6114", R"({"camId":-1})"));
    EXPECT_TRUE(daemon.codes().empty());
}

// A request killed as it enters any of its sync points (a power cut there)
// keeps all of its change or none of it: "/6113" stores the motion record
// and its schedule, "/6112" the dialog of one channel and the copy to
// another, and neither is ever found half stored.
TEST_F(CameraAlarmsTest, ACutAtAnySyncPointKeepsAllOfTheMotionChangeOrNone)
{
    // Sync points are found by tracing webcgi's system calls, which a test
    // program running under user-mode emulation cannot do; the cut's outcome
    // does not depend on the processor.
    if (!nvrtest::emulator_words().empty())
        GTEST_SKIP() << "system calls cannot be traced under emulation";
    // The schedule both cases return to is one slot, 07:00-08:00 with action type 1, on day 0.
    week_schedule old_schedule;
    memset(&old_schedule, 0, sizeof old_schedule);
    strcpy(old_schedule.day[0].slot[0].start_time, "07:00");
    strcpy(old_schedule.day[0].slot[0].end_time, "08:00");
    old_schedule.day[0].slot[0].action_type = 1;
    // Reads channel ch's motion row, applies change and writes the row back. A failed write fails
    // the case.
    auto set_motion = [&](int ch, auto change) {
        motion m = motion_row(ch);
        change(m);
        ASSERT_EQ(write_motion(db().c_str(), &m), 0);
    };

    struct Case {
        const char *path;
        std::string body;
        std::function<void()> reset;                  // both parts back to their old values
        std::function<std::pair<bool, bool>()> parts; // which part is new
    } cases[] = {
        {"/6113",
         R"({"camId":9,"sensitivity":5,"enableQX":0,"enable":1,"triAlarms":2,"interval":11,"schedule":)" +
             schedule_input("01:00", "05:00", 1) + "}",
         [&] {
             // Sensitivity 2 and old_schedule are the old values, while parts() looks for the new
             // sensitivity 5 and the new slot.
             set_motion(9, [](motion &m) { m.sensitivity = 2; });
             ASSERT_EQ(write_motion_audible_schedule(db().c_str(), &old_schedule, 9), 0);
         },
         [&] {
             return std::pair{motion_row(9).sensitivity == 5,
                              slot0(schedule(read_motion_audible_schedule, 9)) == "01:00-05:00/1"};
         }},
        {"/6112",
         R"({"chnid":2,"enableQX":0,"sensitivity":6,"copyCnt":1,"copyChn":[5],)"
         R"("dialog":{"chnid":7,"enable":1,"triAlarms":2}})",
         [&] {
             // "/6112" writes the dialog to channel 7 and the copy to channel 5, and reset undoes
             // each of them.
             set_motion(7, [](motion &m) { m.triAlarms = 0; });
             set_motion(5, [](motion &m) { m.sensitivity = 1; });
         },
         [&] {
             return std::pair{motion_row(7).triAlarms == 2, motion_row(5).sensitivity == 6};
         }},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.path);
        CgiRequest req;
        req.method = "POST";
        req.path_info = c.path;
        req.content_type = "application/json";
        req.body = c.body;
        req.env = {{"HTTP_COOKIE", kCookie}, {"REMOTE_ADDR", kRemoteAddr}};
        // count_syncs makes the run report how many sync points it crossed.
        req.count_syncs = true;
        c.reset();
        ASSERT_EQ(c.parts(), std::pair(false, false));
        // The uncut run shows the request succeeds and that parts() sees both changes. It also
        // gives the number of cuts to try.
        CgiResult whole = run(req);
        expect_text(whole, "OK");
        ASSERT_EQ(c.parts(), std::pair(true, true));
        ASSERT_GT(whole.syncs, 0);

        int none = 0;
        for (int cut = 1; cut <= whole.syncs; ++cut) {
            SCOPED_TRACE("cut at sync point " + std::to_string(cut) + " of " + std::to_string(whole.syncs));
            // Each cut starts from the old values, so whatever parts() sees afterwards comes from
            // this run alone.
            c.reset();
            req.cut_at_sync = cut;
            CgiResult r = run_webcgi(dev, req);
            // 128 + SIGKILL is the status expected when the request is killed at the cut rather
            // than finishing.
            EXPECT_EQ(r.status, 128 + SIGKILL);
            const auto [first, second] = c.parts();
            EXPECT_EQ(first, second) << "one part of the change was kept without the other";
            // Counts the cuts that left neither part new.
            none += !first && !second;
        }
        EXPECT_GT(none, 0); // the cuts fell inside the commit, not only after it
        // Clears recorded messages before the next case.
        daemon.clear();
    }
}
