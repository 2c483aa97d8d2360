// Recorder and camera alarm outputs through the real webcgi: listing,
// reading and changing them, copies to other outputs and channels, manual
// switching, and the names of every output.

#include "tests/alarms/alarm_fixture.h"

using namespace alarmtest;
using nvrtest::FakeDaemon;

TEST_F(AlarmTest, FreshStoreListsFourOutputs)
{
    auto r = get("/6020");
    // A fresh store lists four outputs, each with its default name, disabled, type 0 and duration
    // 10.
    nvrtest::expect_output(
        r, std::string(nvrtest::JSON_HEADER) +
               "[ { \"id\": 0, \"name\": \"AlarmOut1\", \"type\": 0, \"enable\": 0, \"durationTime\": 10 }, "
               "{ \"id\": 1, \"name\": \"AlarmOut2\", \"type\": 0, \"enable\": 0, \"durationTime\": 10 }, "
               "{ \"id\": 2, \"name\": \"AlarmOut3\", \"type\": 0, \"enable\": 0, \"durationTime\": 10 }, "
               "{ \"id\": 3, \"name\": \"AlarmOut4\", \"type\": 0, \"enable\": 0, \"durationTime\": 10 } ]");
    // Listing sends no message.
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(AlarmTest, SetOutputStoresAndCopiesToOtherOutputsThenLogsOnce)
{
    // Copy entries: its own id, one past the range, one missing position.
    auto r = post("/6022", R"({"alarmId":0,"name":"Siren","enable":1,"type":1,"durationTime":30,
        "dialog":{"effective":)" +
                               schedule_json("08:00", "18:00", 2) + R"(},"copyCnt":5,"copyChn":[2,0,9,1]})");
    // Output 9 is out of range, the missing position adds nothing, and output 3 is not listed.
    // That leaves outputs 0, 1 and 2.
    nvrtest::expect_text(r, "OK");
    alarm_out o0 = output(0), o1 = output(1), o2 = output(2), o3 = output(3);
    EXPECT_STREQ(o0.name, "Siren");
    EXPECT_EQ((std::vector<int>{o0.enable, o0.type, o0.durationTime}), (std::vector<int>{1, 1, 30}));
    // Copies get enable, type and duration, but keep their own name.
    for (const alarm_out &c : {o1, o2}) {
        EXPECT_EQ((std::vector<int>{c.enable, c.type, c.durationTime}), (std::vector<int>{1, 1, 30}));
    }
    EXPECT_STREQ(o1.name, "AlarmOut2"); // names are never copied
    EXPECT_EQ(o3.enable, 0);
    EXPECT_EQ(o3.durationTime, 10);
    for (int id : {0, 1, 2}) {
        week_schedule s = read_sched(read_alarm_out_schedule, db(), id);
        // The copied schedule sits on the last day as well, with the same action type.
        EXPECT_STREQ(s.day[7].slot[0].start_time, "08:00") << id;
        EXPECT_EQ(s.day[7].slot[0].action_type, 2) << id;
    }
    EXPECT_STREQ(read_sched(read_alarm_out_schedule, db(), 3).day[0].slot[0].start_time, "");

    // One 1405 message per changed output, whose payload is that output's id, then a single log
    // message.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1405, 1405, 1405, 3509}));
    auto msgs = daemon.messages();
    EXPECT_EQ(msgs[0].payload, nvrtest::bytes_of(int32_t{0}));
    EXPECT_EQ(msgs[1].payload, nvrtest::bytes_of(int32_t{1}));
    EXPECT_EQ(msgs[2].payload, nvrtest::bytes_of(int32_t{2}));
    LogInfo log = FakeDaemon::log_record(msgs[3]);
    EXPECT_EQ(nvrtest::LogFields::of(log), (nvrtest::LogFields{204, 911, 1, "admin", "10.1.2.3"}));
    // The log mask 0x7 covers outputs 0 to 2 in one message.
    EXPECT_EQ(FakeDaemon::log_mask(msgs[3]), 0x7u);

    // Read back in the extended schedule form.
    auto g = post("/6021", R"({"alarmId":1})");
    Json j(g.body);
    EXPECT_EQ(member_names(g.body),
              (std::vector<std::string>{"id", "name", "type", "enable", "durationTime", "effective"}));
    EXPECT_EQ(j.s("name"), "AlarmOut2");
    EXPECT_EQ(j.i("durationTime"), 30);
    json_object *day0 = json_object_array_get_idx(j.get("effective"), 0);
    // The extended form gives 12 slots per day.
    EXPECT_EQ(json_object_array_length(day0), 12u);
    EXPECT_EQ(member_text(json_object_array_get_idx(day0, 0), "endTime"), "\"18:00\"");
}

TEST_F(AlarmTest, SetOutputWithoutScheduleOrFieldsKeepsThem)
{
    nvrtest::expect_text(post("/6022", R"({"alarmId":3,"name":"Lamp","dialog":{"effective":)" +
                                           schedule_json("01:00", "02:00", 1) + "}}"),
                         "OK");
    daemon.clear();
    // An empty dialog and no fields still send one 1405 message and one log message, but keep the
    // name and the schedule.
    nvrtest::expect_text(post("/6022", R"({"alarmId":3,"dialog":{}})"), "OK");
    EXPECT_STREQ(output(3).name, "Lamp");
    EXPECT_STREQ(read_sched(read_alarm_out_schedule, db(), 3).day[0].slot[0].start_time, "01:00");
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1405, 3509}));
    // The mask 0x8 is output 3's bit alone.
    EXPECT_EQ(FakeDaemon::log_mask(daemon.messages(3509).at(0)), 0x8u);
}

TEST_F(AlarmTest, BadOutputRequestsSendAndWriteNothing)
{
    struct Case {
        const char *name, *body;
        nvrtest::Answer answer;
    };
    const Case cases[] = {
        {"/6022", "not json", text_error()},
        {"/6022", R"({"name":"x"})", text_error()},
        {"/6022", R"({"alarmId":4,"name":"x"})", text_error()},
        {"/6022", R"({"alarmId":-1,"name":"x"})", text_error()},
        {"/6021", "not json", json_error()},
        {"/6021", R"({"alarmId":4})", json_error()},
        {"/6028", R"({"chnid":64})", json_error()},
        {"/6029", R"({"chnid":64,"alarmCnt":2,"alarm":[{"alarmName":"x"}]})", json_error()},
        {"/6029", R"({"chnid":1,"alarm":[{"alarmName":"x"}]})", json_error()},
        {"/6033", "{", text_error()},
        {"/6023", "{", none()},
    };
    // Taken before the bad requests, so no store write can go unseen.
    const std::string before = store_snapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.body);
        nvrtest::expect_answer(post(c.name, c.body), c.answer);
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
    for (int id = 0; id < 4; ++id)
        EXPECT_EQ(output(id).name, "AlarmOut" + std::to_string(id + 1));
    alarm_chnOut_event_name n;
    // Camera 1's first output still has no name after the refused "/6029" requests.
    read_alarm_chnOut_event_name(db().c_str(), &n, 1, 0);
    EXPECT_STREQ(n.name, "");
}

TEST_F(AlarmTest, SwitchingOutputsRelaysRecorderOutputsAndCameraOutputsUnchecked)
{
    nvrtest::expect_text(post("/6023", R"({"id":3,"enable":1})"), "OK");
    // The camera output request is relayed with channel 70, with no range check on the channel.
    nvrtest::expect_text(post("/6033", R"({"chnid":70,"alarmId":1,"state":1})"), "OK");
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1409, 3485, 3352}));
    auto msgs = daemon.messages();
    // The recorder output payload is the id, then enable.
    EXPECT_EQ(msgs[0].payload, nvrtest::bytes_of(std::vector<int32_t>{3, 1}));
    EXPECT_EQ(nvrtest::LogFields::of(FakeDaemon::log_record(msgs[1])),
              (nvrtest::LogFields{204, 911, 4, "admin", "10.1.2.3"}));
    // The camera payload is chnid, then alarmId, then state, exactly as sent.
    EXPECT_EQ(msgs[2].payload, nvrtest::bytes_of(std::vector<int32_t>{70, 1, 1}));
}

TEST_F(AlarmTest, SwitchingAnOutputTheRecorderHasNotSendsNothing)
{
    // The log channel is one higher than the id: at the top of int32 (where
    // the JSON reader also puts 99999999999 and 1e300) it overflowed.
    for (const char *id : {"2147483647", "99999999999", "1e300", "4", "-1"}) {
        SCOPED_TRACE(id);
        nvrtest::expect_no_answer(post("/6023", std::string(R"({"id":)") + id + R"(,"enable":1})"));
    }
    EXPECT_TRUE(daemon.codes().empty());
    // An absent id is output 0, as it always was.
    nvrtest::expect_text(post("/6023", R"({"enable":0})"), "OK");
    // With the id absent, output 0 is switched off.
    EXPECT_EQ(daemon.messages(1409).at(0).payload, nvrtest::bytes_of(std::vector<int32_t>{0, 0}));
}

TEST_F(AlarmTest, CameraOutputsAnswerTwoEntriesFromReplyAndStore)
{
    // The store is given names, delays and one schedule for camera 5. Only output 1 has a dialog
    // element.
    nvrtest::expect_text(post("/6029", R"({"chnid":5,"alarmCnt":2,"dialog":[{"alarmId":1,"effective":)" +
                                           schedule_json("06:00", "07:00", 1) +
                                           R"(}],"alarm":[{"alarmType":1,"delayTime":15,"alarmName":"Door"},
                                   {"alarmType":0,"delayTime":20,"alarmName":"Gate"}]})"),
                         "OK");
    alarms::CameraAlarmOutReply reply{};
    reply.chnid = 5;
    reply.alarmType[0] = 1;
    reply.alarmStatus[1] = 1;
    reply.alarmCnt = 1; // two entries whatever the camera counts
    daemon.reply(3296, nvrtest::bytes_of(reply));
    auto r = post("/6028", R"({"chnid":5})");
    // The query carries only the channel.
    EXPECT_EQ(daemon.messages(3296).at(0).payload, nvrtest::bytes_of(int32_t{5}));
    Json j(r.body);
    EXPECT_EQ(member_names(r.body), (std::vector<std::string>{"chnid", "alarmCnt", "alarm"}));
    // alarmCnt echoes the camera's reply, even though the list has two entries.
    EXPECT_EQ(j.i("alarmCnt"), 1);
    json_object *list = j.get("alarm");
    ASSERT_EQ(json_object_array_length(list), 2u);
    json_object *e0 = json_object_array_get_idx(list, 0), *e1 = json_object_array_get_idx(list, 1);
    EXPECT_EQ(member_names(e0),
              (std::vector<std::string>{"alarmType", "alarmStatus", "alarmName", "delayTime", "effective"}));
    // Names and delays come from the store. Type and status come from the reply.
    EXPECT_EQ(member_text(e0, "alarmName"), "\"Door\"");
    EXPECT_EQ(member_text(e0, "alarmType"), "1");
    EXPECT_EQ(member_text(e1, "alarmStatus"), "1");
    EXPECT_EQ(member_text(e1, "delayTime"), "20");
    json_object *eff = nullptr;
    json_object_object_get_ex(e1, "effective", &eff);
    // Output 1's effective schedule from the store, checked on day 3.
    EXPECT_EQ(member_text(json_object_array_get_idx(json_object_array_get_idx(eff, 3), 0), "startTime"), "\"06:00\"");
}

TEST_F(AlarmTest, CameraOutputReplyWithoutWholeRecordIsTheJsonError)
{
    // 10 bytes is shorter than one CameraAlarmOutReply record.
    daemon.reply(3296, Bytes(10, 0));
    nvrtest::expect_json_error(post("/6028", R"({"chnid":1})"));
}

TEST_F(AlarmTest, CameraOutputsCopyScheduleAndDelayToMaskedChannelsOnly)
{
    // 99 is outside channels 0..63 and is dropped. Channels 4 and 63 join channel 2.
    auto r = post("/6029", R"({"chnid":2,"alarmCnt":3,"copyCnt":3,"copyChn":[4,63,99],
        "dialog":[{"alarmId":0,"effective":)" +
                               schedule_json("10:00", "11:00", 1) + R"(}],"alarm":[{"alarmType":2,"delayTime":45}]})");
    nvrtest::expect_text(r, "OK");
    for (int chn = 0; chn < 64; ++chn) {
        alarm_chnOut_event_name n;
        read_alarm_chnOut_event_name(db().c_str(), &n, chn, 0);
        bool masked = chn == 2 || chn == 4 || chn == 63;
        // Masked channels get delay 45. The others keep the default delay of 10.
        EXPECT_EQ(n.delayTime, masked ? 45 : 10) << chn;
        EXPECT_STREQ(n.name, chn == 2 ? "(null)" : "") << chn; // names stay per channel
        week_schedule s;
        memset(&s, 0, sizeof s);
        read_alarm_chnOut_effective_schedule(db().c_str(), &s, chn, 0);
        EXPECT_STREQ(s.day[0].slot[0].start_time, masked ? "10:00" : "") << chn;
        alarm_chnOut_event_name second;
        read_alarm_chnOut_event_name(db().c_str(), &second, chn, 1);
        EXPECT_EQ(second.delayTime, 10) << chn; // output 1 not sent: untouched
    }
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{3324, 1418}));
    auto set = as<alarms::CameraAlarmOutSet>(daemon.messages(3324).at(0).payload);
    EXPECT_EQ(set.alarmCnt, 3);
    EXPECT_EQ(set.alarm[0].alarmId, 0);
    EXPECT_EQ(set.alarm[0].alarmType, 2);
    EXPECT_EQ(set.alarm[1].alarmType, 0);
    EXPECT_EQ(set.alarm[1].alarmId, 0); // a block the browser did not send stays zero
    // Bit 63 needs a 64-bit shift and is the top bit of the high half.
    const uint64_t mask = (1ull << 2) | (1ull << 4) | (1ull << 63);
    EXPECT_EQ((uint64_t{set.mask.high} << 32 | set.mask.low), mask);
    EXPECT_EQ(mask_of(daemon.messages(1418).at(0).payload), mask);
}

TEST_F(AlarmTest, AllOutputNamesOfRecorderAndCameras)
{
    nvrtest::expect_text(post("/6029", R"({"chnid":63,"alarmCnt":2,"alarm":[{"alarmName":"A"},{"alarmName":"B"}]})"),
                         "OK");
    auto r = get("/6032");
    Json j(r.body);
    // The recorder outputs keep their default names.
    EXPECT_EQ(j.text("nvr"), R"(["AlarmOut1","AlarmOut2","AlarmOut3","AlarmOut4"])");
    json_object *cam = j.get("camera");
    ASSERT_EQ(json_object_array_length(cam), 64u);
    EXPECT_STREQ(json_object_to_json_string_ext(json_object_array_get_idx(cam, 63), JSON_C_TO_STRING_PLAIN),
                 R"(["A","B"])");
    // Every camera lists two names. A channel that was never set gives two empty strings.
    EXPECT_STREQ(json_object_to_json_string_ext(json_object_array_get_idx(cam, 0), JSON_C_TO_STRING_PLAIN),
                 R"(["",""])");
}
