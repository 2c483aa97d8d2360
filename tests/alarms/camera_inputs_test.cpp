// Camera alarm inputs through the real webcgi: the daemon's live state with
// the stored action sets, and changes copied to other channels.

#include "tests/alarms/alarm_fixture.h"

using namespace alarmtest;

namespace {

// ptzChnId and ptzType say where the PTZ actions go: the browser names
// the dialog's own channel and event.
std::string dialog_element(int chn, int alarm_id)
{
    // Builds one dialog element for alarm_id. Its three schedules differ only in their times
    // (effective 02:00–03:00, audible 04:00–05:00, white 06:00–07:00), so a read-back shows which
    // schedule was stored where. It also carries interval 12, one PTZ action and the white-LED
    // triple [9,1,20]. ptzType is computed with converse_chn_alarmid_to_event_in, so the PTZ rows
    // land under the event number that the copy test later reads.
    return R"({"alarmId":)" + std::to_string(alarm_id) + R"(,"effective":)" + schedule_json("02:00", "03:00", 1) +
           R"(,"audible":)" + schedule_json("04:00", "05:00", 1) + R"(,"white":)" + schedule_json("06:00", "07:00", 1) +
           R"(,"whiteInfo":[[9,1,20]],"httpParams":{"url":"http://x"},"ptzChnId":)" + std::to_string(chn) +
           R"(,"ptzType":)" + std::to_string(converse_chn_alarmid_to_event_in(alarm_id)) +
           R"(,"ptzParams":[{"acto_ptz_channel":2,"acto_ptz_preset":4}],"interval":12,"triAlarms":3,
             "triChannels":"0101","triChnAlarms":["1",""],"audioId":1,"http_notification_interval":8})";
}

} // namespace

// The camera inputs get their own event numbers, and PTZ rows are stored under them. If one of
// those numbers matched another event type's, the two would share stored rows.
TEST_F(AlarmTest, CameraInputEventNumbersAvoidEveryOtherEventType)
{
    // The event numbers already taken by other event types, as they stand in the code.
    const std::vector<int> used = {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 26};
    std::vector<int> ours;
    // Alarm indexes 0 to 3 are the four inputs a camera can have.
    for (int k = 0; k < 4; ++k)
        ours.push_back(converse_chn_alarmid_to_event_in(k));
    for (int e : ours) {
        EXPECT_EQ(std::count(used.begin(), used.end(), e), 0) << e;
        // A count of exactly 1 within ours means no two indexes map to the same event.
        EXPECT_EQ(std::count(ours.begin(), ours.end(), e), 1) << e;
    }
    // Index 4 is past the four inputs and gives -1 rather than an event number.
    EXPECT_EQ(converse_chn_alarmid_to_event_in(4), -1);
}

TEST_F(AlarmTest, CameraInputsSetThenGetWithTheCamerasCount)
{
    // Channel 3 with alarmCnt 2. Only alarm 1 has a dialog element, while both alarms get an entry
    // in the alarm array.
    auto r = post("/6025", R"({"chnid":3,"alarmCnt":2,"dialog":[)" + dialog_element(3, 1) +
                               R"(],"alarm":[{"alarmEnable":1,"alarmType":0,"alarmName":"Fence"},
                                 {"alarmEnable":0,"alarmType":1,"alarmName":"Shed"}]})");
    nvrtest::expect_text(r, "OK");
    alarm_chnIn_event rec = chn_in(3, 1);
    // This is the stored enable field, not alarmEnable from the alarm array. With an interval in
    // the dialog it is 2.
    EXPECT_EQ(rec.enable, 2);
    EXPECT_EQ(rec.interval, 12);
    // triChannels "0101" sets bit k for each '1' at position k. Positions 1 and 3 give 0x2 | 0x8 =
    // 0xa.
    EXPECT_EQ(rec.chn_mask, 0xa);
    // Alarm 0 had no dialog element, so its record keeps its zero interval.
    EXPECT_EQ(chn_in(3, 0).interval, 0);

    // The camera's canned answer: alarm 1 is enabled, of type 1, with status 1, and the count is
    // 2.
    alarms::CameraAlarmInReply reply{};
    reply.chnid = 3;
    reply.alarmEnable[1] = 1;
    reply.alarmType[1] = 1;
    reply.alarmStatus[1] = 1;
    reply.alarmCnt = 2;
    daemon.reply(3298, nvrtest::bytes_of(reply));
    // Drops the messages recorded by the set, so at(0) below is the get's own query.
    daemon.clear();
    auto g = post("/6024", R"({"chnid":3})");
    auto query = as<alarms::CameraAlarmInQuery>(daemon.messages(3298).at(0).payload);
    EXPECT_EQ(query.chnid, 3);
    // The query asks for 4 alarms although the set used alarmCnt 2.
    EXPECT_EQ(query.alarmCnt, 4);
    Json j(g.body);
    json_object *list = j.get("alarm");
    // The answer list follows the reply's alarmCnt of 2.
    ASSERT_EQ(json_object_array_length(list), 2u);
    json_object *e = json_object_array_get_idx(list, 1);
    EXPECT_EQ(member_names(e), (std::vector<std::string>{"alarmEnable",
                                                         "alarmType",
                                                         "alarmStatus",
                                                         "alarmName",
                                                         "effective",
                                                         "audible",
                                                         "interval",
                                                         "audioId",
                                                         "audioIdMask",
                                                         "email",
                                                         "email_interval",
                                                         "email_pic_enable",
                                                         "tri_channels_pic",
                                                         "ptz",
                                                         "ptz_interval",
                                                         "ptzParams",
                                                         "alarmout_interval",
                                                         "triAlarms",
                                                         "triChannels",
                                                         "triChnAlarms",
                                                         "white",
                                                         "whiteInfo",
                                                         "white_interval",
                                                         "http_notification_interval",
                                                         "httpSche",
                                                         "httpParams"}));
    // The name comes from the store, because the set wrote "Shed" for alarm 1. The status comes
    // from the camera reply.
    EXPECT_EQ(member_text(e, "alarmName"), "\"Shed\"");
    EXPECT_EQ(member_text(e, "alarmStatus"), "1");
    EXPECT_EQ(member_text(e, "triChnAlarms"), R"(["1",""])");
    // The triple [9,1,20] from the dialog comes back as an object, in the order chnid, mode, time.
    EXPECT_EQ(member_text(e, "whiteInfo"), R"([{"chnid":9,"mode":1,"time":20}])");
    // Members the dialog did not send, acto_ptz_type and acto_ptz_patrol, come back as 0.
    EXPECT_EQ(member_text(e, "ptzParams"),
              R"([{"acto_ptz_channel":2,"acto_ptz_type":0,"acto_ptz_preset":4,"acto_ptz_patrol":0}])");
    // chnId is filled from the request's channel, and username and password default to empty.
    // json-c's default output escapes '/' as "\/".
    EXPECT_EQ(member_text(e, "httpParams"), R"({"chnId":3,"url":"http:\/\/x","username":"","password":""})");
    EXPECT_EQ(member_text(e, "http_notification_interval"), "8");
    json_object *audible = nullptr;
    json_object_object_get_ex(e, "audible", &audible);
    // The first slot of the first day of the audible schedule holds the start time sent in the
    // dialog.
    EXPECT_EQ(member_text(json_object_array_get_idx(json_object_array_get_idx(audible, 0), 0), "startTime"),
              "\"04:00\"");
    // Alarm 0 keeps the name from the alarm array, even though it had no dialog element.
    EXPECT_EQ(member_text(json_object_array_get_idx(list, 0), "alarmName"), "\"Fence\"");
}

TEST_F(AlarmTest, CameraInputReplyShorterThanARecordIsTheJsonError)
{
    // 55 bytes is shorter than one CameraAlarmInReply record.
    daemon.reply(3298, Bytes(55, 0));
    nvrtest::expect_json_error(post("/6024", R"({"chnid":0})"));
    // Channel 64 is out of range. The single 3298 message counted below shows that this request
    // was refused before any query was sent.
    nvrtest::expect_json_error(post("/6024", R"({"chnid":64})"));
    EXPECT_EQ(daemon.messages(3298).size(), 1u);
}

TEST_F(AlarmTest, CameraInputsCopyTouchesExactlyTheMaskedChannels)
{
    // copyChn has three entries, but 64 is outside channels 0..63. Only 11 and 40 join channel 10.
    auto r =
        post("/6025", R"({"chnid":10,"alarmCnt":6,"copyCnt":3,"copyChn":[11,40,64],"dialog":[)" +
                          dialog_element(10, 2) + R"(],"alarm":[{"alarmEnable":1,"alarmType":2,"alarmName":"N"}]})");
    nvrtest::expect_text(r, "OK");
    // PTZ rows for alarm index 2 are read back under this event number.
    const int event = converse_chn_alarmid_to_event_in(2);
    // Every channel is checked, so a copy that reaches an unlisted channel is caught.
    for (int chn = 0; chn < 64; ++chn) {
        const bool hit = chn == 10 || chn == 11 || chn == 40;
        alarm_chnIn_event rec = chn_in(chn, 2);
        EXPECT_EQ(rec.interval, hit ? 12 : 0) << chn;
        // Each record's chnid matches its own channel, on copies as well, not the source channel
        // 10.
        EXPECT_EQ(rec.chnid, chn);
        week_schedule s;
        memset(&s, 0, sizeof s);
        read_alarm_chnIn_audible_schedule(db().c_str(), &s, chn, 2);
        EXPECT_STREQ(s.day[0].slot[0].start_time, hit ? "04:00" : "") << chn;
        ptz_action_param p[PTZ_PARAMS_NUM];
        int n = 0;
        read_ptz_params(db().c_str(), p, event, chn, &n);
        EXPECT_EQ(n, hit ? 1 : 0) << chn;
        // The white-LED rows of alarm index 2 on channel chn.
        whiteled_key key{chn, "alarm_chnIn2_white_led_params"};
        whiteled_block block{};
        int count = 0;
        read_whiteled_params(db().c_str(), &block, &key, &count);
        EXPECT_EQ(count, hit ? 1 : 0) << chn;
        // Names are never copied.
        alarm_chnIn_event_name name;
        // The single alarm-array entry names alarm 0, on channel 10 only.
        read_alarm_chnIn_event_name(db().c_str(), &name, chn, 0);
        EXPECT_STREQ(name.name, chn == 10 ? "N" : "") << chn;
        EXPECT_EQ(chn_in(chn, 1).interval, 0) << chn; // other alarm indexes untouched
    }
    // Exactly two messages, in this order, and no log message (checked below).
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{3325, 1417}));
    auto set = as<alarms::CameraAlarmInSet>(daemon.messages(3325).at(0).payload);
    EXPECT_EQ(set.alarmCnt, 6); // as the browser sent it
    EXPECT_EQ(set.alarm[0].alarmEnable, 1);
    EXPECT_EQ(set.alarm[0].alarmType, 2);
    EXPECT_EQ(set.alarm[1].alarmEnable, 0); // not sent: its block stays zero
    // Bit 40 lies in the high 32-bit half (bit 8 there), so the mask must be rebuilt from both
    // halves.
    const uint64_t mask = (1ull << 10) | (1ull << 11) | (1ull << 40);
    EXPECT_EQ((uint64_t{set.mask.high} << 32 | set.mask.low), mask);
    EXPECT_EQ(mask_of(daemon.messages(1417).at(0).payload), mask);
    EXPECT_TRUE(daemon.messages(3485).empty());
}

// Dialog elements are matched by their alarmId, not by their position. Only alarmCnt elements are
// read, so with alarmCnt 1 only the first element counts.
TEST_F(AlarmTest, CameraDialogBeyondTheCountUsesItsOwnRecordAndOnlySentNames)
{
    // The element for alarm 3 sits at position 0 of a one-alarm request.
    std::string body = R"({"chnid":4,"alarmCnt":1,"dialog":[{"alarmId":3,"triAlarms":9},{"alarmId":0,"triAlarms":8}],
        "alarm":[{"alarmName":"one"}]})";
    nvrtest::expect_text(post("/6025", body), "OK");
    EXPECT_EQ(chn_in(4, 3).triAlarms, 9);
    EXPECT_EQ(chn_in(4, 3).chnid, 4);
    EXPECT_EQ(chn_in(4, 0).triAlarms, 0); // second element beyond alarmCnt
    alarm_chnIn_event_name name;
    // Alarm 1 had no entry in the alarm array, so it gets no name.
    read_alarm_chnIn_event_name(db().c_str(), &name, 4, 1);
    EXPECT_STREQ(name.name, "");
    // The write went to channel 4 only. Channel 0 is untouched.
    EXPECT_EQ(chn_in(0, 3).triAlarms, 0);
}

TEST_F(AlarmTest, CameraInputsRefuseBadChannels)
{
    // The bodies are: not JSON, no chnid, chnid 64, chnid -1, and no alarmCnt. Each one is refused
    // before any message goes out.
    for (const char *body :
         {"x", R"({"alarmCnt":1})", R"({"chnid":64,"alarmCnt":1})", R"({"chnid":-1,"alarmCnt":1})", R"({"chnid":1})"})
        nvrtest::expect_json_error(post("/6025", body));
    EXPECT_TRUE(daemon.codes().empty());
}

// The browser's largest "/6025": four inputs, each with all six schedules of
// 12 slots a day, 16 white-LED entries, the longest HTTP texts and every
// channel string full, copied to all 64 channels. About 54 KB: intake keeps
// 30719 bytes, the rest no longer parses, and the request is refused whole.
TEST_F(AlarmTest, LargestCameraInputDialogIsRefusedCleanly)
{
    // One day has 12 full-day slots, each written as a [start, end, action] array.
    std::string day = "[";
    for (int k = 0; k < 12; ++k)
        day += std::string(k ? "," : "") + R"(["00:00","24:00",1])";
    day += "]";
    std::string week = "[";
    // Eight days per week, the same shape the other schedules use.
    for (int d = 0; d < 8; ++d)
        week += (d ? "," : "") + day;
    week += "]";
    // Sixty-four '1's is the full length of a channel string.
    const std::string all(64, '1');
    std::string body = R"({"chnid":63,"alarmCnt":4,"copyCnt":64,"copyChn":[)";
    for (int c = 0; c < 64; ++c)
        body += (c ? "," : "") + std::to_string(c);
    body += R"(],"dialog":[)";
    for (int k = 0; k < 4; ++k) {
        body += k ? "," : "";
        body += R"({"alarmId":)" + std::to_string(k);
        for (const char *key : {"effective", "audible", "email", "ptz", "white", "httpSche"})
            body += std::string(",\"") + key + "\":" + week;
        body += R"(,"whiteInfo":[)";
        for (int i = 0; i < 16; ++i)
            body += std::string(i ? "," : "") + R"({"chnid":63,"mode":1,"time":600})";
        body += R"(],"httpParams":{"url":")" + std::string(512, 'h') + R"(","username":")" + std::string(96, 'u') +
                R"(","password":")" + std::string(64, 'p') + R"("},"triChnAlarms":[")" + all + R"(",")" + all +
                R"("],"triAlarms":15,"interval":3600,"audioId":9,"email_interval":3600,"email_pic_enable":1,)" +
                R"("tri_channels_pic":")" + all +
                R"(","ptz_interval":3600,"alarmout_interval":3600,"white_interval":3600,)" +
                R"("http_notification_interval":3600,"triChannels":")" + all + R"("})";
    }
    body += R"(],"alarm":[)";
    for (int k = 0; k < 4; ++k)
        body += std::string(k ? "," : "") + R"({"alarmEnable":1,"alarmType":1,"alarmName":")" + std::string(63, 'n') +
                R"("})";
    body += "]}";
    // These bounds keep the body above the 30719 bytes that intake keeps and below the browser's
    // largest body. That way only the truncation is tested.
    ASSERT_GT(body.size(), 30719u);
    ASSERT_LT(body.size(), 56000u);

    // Because the body is cut, nothing parses. The whole request is refused: no message is sent
    // and no record changes.
    nvrtest::expect_json_error(post("/6025", body));
    EXPECT_TRUE(daemon.codes().empty());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(chn_in(63, k).interval, 0);

    // Two inputs of the same size fit and are taken whole.
    const size_t second = body.find(R"(,{"alarmId":2)");
    const size_t alarm = body.find(R"(],"alarm":)");
    std::string two = body.substr(0, second) + body.substr(alarm);
    // The 12 characters of "alarmCnt":4 are replaced, so the count matches the two elements that
    // remain.
    two.replace(two.find(R"("alarmCnt":4)"), 12, R"("alarmCnt":2)");
    ASSERT_LT(two.size(), 30719u);
    nvrtest::expect_text(post("/6025", two), "OK");
    // The copy list still names all 64 channels, so channel 0 gets alarm 1's interval. Alarm 2's
    // element was removed and stays 0.
    EXPECT_EQ(chn_in(0, 1).interval, 3600);
    EXPECT_EQ(chn_in(0, 2).interval, 0);
}
