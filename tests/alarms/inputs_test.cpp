// Recorder alarm inputs through the real webcgi: the older requests of the
// basic fields and legacy schedule, the action set with its copies to other
// inputs, the names, and many processes changing inputs at once.

#include "tests/alarms/alarm_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace alarmtest;
using nvrtest::FakeDaemon;

namespace {

// Input 3's fields for the legacy requests. Its 34-character triChannels sets '1' at positions 0,
// 2 and 33.
const char *const kLegacyAlarm =
    R"("alarm":{"id":3,"enable":2,"name":"Back door","type":1,"triChannels":"1010000000000000000000000000000001","triAlarms":5,"interval":30})";

std::string full_dialog()
{
    // Input 2's full action set. The six schedules differ in start time and in action types 1 to
    // 6, so each can be told apart when read back.
    return R"({"alarmId":2,"alarmType":1,"name":"Hall","dialog":{"effective":)" + schedule_json("00:00", "12:00", 1) +
           R"(,"audible":)" + schedule_json("01:00", "02:00", 2) + R"(,"email":)" + schedule_json("03:00", "04:00", 3) +
           R"(,"ptz":)" + schedule_json("05:00", "06:00", 4) + R"(,"white":)" + schedule_json("07:00", "08:00", 5) +
           R"(,"httpSche":)" + schedule_json("09:00", "10:00", 6) +
           R"(,"whiteInfo":[{"chnid":4,"mode":1,"time":30}],
             "httpParams":{"url":"http://h/%41","username":"u","password":"p"},
             "ptzChnId":2,"ptzType":0,"ptzParams":[{"acto_ptz_channel":3,"acto_ptz_type":1,"acto_ptz_preset":7}],
             "triChnAlarms":["11","0001"],"triAlarms":6,"interval":40,"audioId":2,"email_interval":50,
             "email_pic_enable":1,"tri_channels_pic":"01","ptz_interval":60,"alarmout_interval":70,
             "white_interval":80,"http_notification_interval":90,"triChannels":"111","triSnapshot":"0011"}})";
}

} // namespace

TEST_F(AlarmTest, ActionSetRoundTripsThroughGetInTheBrowsersOrder)
{
    nvrtest::expect_text(post("/6027", full_dialog()), "OK");
    // A single 1415 message, whose mask has only input 2's bit set.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1415}));
    EXPECT_EQ(mask_of(daemon.messages(1415).at(0).payload), 1u << 2);

    alarm_in rec = input(2);
    EXPECT_EQ(rec.enable, 2);       // an interval switches the audible action to 2
    EXPECT_EQ(rec.email_enable, 2); // and an e-mail interval the e-mail action
    // triChannels "111" sets bits 0, 1 and 2, which gives 0x7.
    EXPECT_EQ(rec.chn_mask, 0x7);
    http_notification_params http;
    ASSERT_EQ(read_http_notification_params(db().c_str(), &http, ALARMIN_HTTP_PARAMS, 2), 0);
    // The URL is stored exactly as sent, with "%41" not decoded.
    EXPECT_STREQ(http.url, "http://h/%41");

    auto r = post("/6026", R"({"alarmId":2})");
    // The answer has no httpSche or httpParams members. Those are checked in the store instead.
    EXPECT_EQ(member_names(r.body), (std::vector<std::string>{"alarmId",
                                                              "name",
                                                              "alarmType",
                                                              "enable",
                                                              "triAlarms",
                                                              "interval",
                                                              "email_interval",
                                                              "email_pic_enable",
                                                              "tri_channels_pic",
                                                              "ptz_interval",
                                                              "alarmout_interval",
                                                              "triChannels",
                                                              "triSnapshot",
                                                              "effective",
                                                              "audible",
                                                              "email",
                                                              "ptz",
                                                              "triChnAlarms",
                                                              "white",
                                                              "whiteInfo",
                                                              "white_interval",
                                                              "audioId",
                                                              "audioIdMask",
                                                              "ptzParams"}));
    Json j(r.body);
    EXPECT_EQ(j.s("name"), "Hall");
    EXPECT_EQ(j.i("alarmType"), 1);
    // audioIdMask was not sent and reads back as 0.
    const std::pair<const char *, int> ints[] = {
        {"enable", 2},           {"triAlarms", 6},     {"interval", 40},          {"email_interval", 50},
        {"email_pic_enable", 1}, {"ptz_interval", 60}, {"alarmout_interval", 70}, {"white_interval", 80},
        {"audioId", 2},          {"audioIdMask", 0},
    };
    for (auto [key, value] : ints)
        EXPECT_EQ(j.i(key), value) << key;
    EXPECT_EQ(j.s("triChannels"), "111");
    EXPECT_EQ(j.s("triSnapshot"), "0011");
    EXPECT_EQ(j.s("tri_channels_pic"), "01");
    EXPECT_EQ(j.text("triChnAlarms"), R"(["11","0001"])");
    EXPECT_EQ(j.text("whiteInfo"), R"([{"chnid":4,"mode":1,"time":30}])");
    EXPECT_EQ(j.text("ptzParams"),
              R"([{"acto_ptz_channel":3,"acto_ptz_type":1,"acto_ptz_preset":7,"acto_ptz_patrol":0}])");
    const std::pair<const char *, const char *> schedules[] = {
        {"effective", "00:00"}, {"audible", "01:00"}, {"email", "03:00"}, {"ptz", "05:00"}, {"white", "07:00"},
    };
    for (auto [key, start] : schedules) {
        // Day 6's first slot of each schedule holds that schedule's start time.
        json_object *slot = json_object_array_get_idx(json_object_array_get_idx(j.get(key), 6), 0);
        EXPECT_EQ(member_text(slot, "startTime"), std::string("\"") + start + "\"") << key;
    }
    week_schedule s;
    memset(&s, 0, sizeof s);
    // The HTTP schedule is not in the get answer, so it is read from the store.
    read_http_notification_schedule(db().c_str(), &s, ALARMIN_HTTP_SCHEDULE, 2);
    EXPECT_STREQ(s.day[0].slot[0].start_time, "09:00");
}

TEST_F(AlarmTest, DialogWithoutScheduleMembersKeepsTheStoredSchedules)
{
    nvrtest::expect_text(post("/6027", full_dialog()), "OK");
    // Only an interval: enable becomes 2, every schedule stays.
    nvrtest::expect_text(post("/6027", R"({"alarmId":2,"dialog":{"interval":5}})"), "OK");
    alarm_in rec = input(2);
    EXPECT_EQ(rec.interval, 5);
    // Members the second dialog did not send keep their stored values, name included.
    EXPECT_EQ(rec.triAlarms, 6);
    EXPECT_STREQ(rec.name, "Hall");
    EXPECT_STREQ(read_sched(read_alarmin_effective_schedule, db(), 2).day[0].slot[0].start_time, "00:00");
    EXPECT_STREQ(read_sched(read_alarmin_ptz_schedule, db(), 2).day[0].slot[0].start_time, "05:00");
    week_schedule white;
    memset(&white, 0, sizeof white);
    // The white-LED schedule is kept as well, under its own key.
    read_whiteled_effective_schedule(db().c_str(), &white, ALARMIN_WHITELED_SCHEDULE, 2);
    EXPECT_STREQ(white.day[0].slot[0].start_time, "07:00");
}

TEST_F(AlarmTest, CopyToInputsKeepsTheirNamesChannelsAndPictureChannels)
{
    // Input 5 first gets its own channel strings, so the copy below can be seen to leave them
    // alone.
    nvrtest::expect_text(post("/6027", R"({"alarmId":5,"dialog":{"triChannels":"0001","tri_channels_pic":"1"}})"),
                         "OK");
    daemon.clear();
    // Entries: input 5, itself, out of range, a position past the array.
    std::string body = full_dialog();
    // copyCnt 6 with five entries. 5 is a copy, 2 is the source itself, 16 and -1 are out of
    // range, and the sixth position is missing.
    body.insert(body.size() - 1, R"(,"copyCnt":6,"copyChn":[5,2,16,-1,9])");
    nvrtest::expect_text(post("/6027", body), "OK");
    // The mask has the source bit 2 plus copies 5 and 9. Bits 16 and -1 are not set.
    EXPECT_EQ(mask_of(daemon.messages(1415).at(0).payload), (1u << 2) | (1u << 5) | (1u << 9));
    // The copies get the action set but keep their own name, triChannels and tri_channels_pic.
    for (int id : {5, 9}) {
        alarm_in t = input(id);
        EXPECT_EQ(t.email_interval, 50) << id;
        EXPECT_EQ(t.enable, 2) << id;
        EXPECT_EQ(t.type, 1) << id;
        EXPECT_STREQ(t.triSnapshot, "0011") << id;
        EXPECT_STREQ(t.triChnAlarms[1], "0001") << id;
        // A name never set is "AlarmIn" followed by id + 1.
        EXPECT_EQ(t.name, "AlarmIn" + std::to_string(id + 1));
        EXPECT_STREQ(read_sched(read_alarmin_email_schedule, db(), id).day[2].slot[0].start_time, "03:00");
        ptz_action_param p[PTZ_PARAMS_NUM];
        int n = 0;
        read_ptz_params(db().c_str(), p, ALARMIN_PTZ_EVENT, id, &n);
        EXPECT_EQ(n, 1) << id;
        http_notification_params http;
        EXPECT_EQ(read_http_notification_params(db().c_str(), &http, ALARMIN_HTTP_PARAMS, id), 0) << id;
    }
    EXPECT_STREQ(input(5).triChannels, "0001");
    EXPECT_STREQ(input(5).tri_channels_pic, "1");
    // Input 9 keeps its own empty triChannels, not the source's "111".
    EXPECT_STREQ(input(9).triChannels, "");
    // Not in the mask: input 0 (the missing position) and the rest.
    for (int id : {0, 1, 3, 15}) {
        EXPECT_EQ(input(id).email_interval, 0) << id;
        EXPECT_STREQ(read_sched(read_alarmin_email_schedule, db(), id).day[2].slot[0].start_time, "") << id;
    }
}

TEST_F(AlarmTest, PtzActionsWithoutTheirPlaceAreNotStored)
{
    nvrtest::expect_text(post("/6027", full_dialog()), "OK");
    // Input 2's own actions; without "ptzChnId" they must not land on input 0.
    nvrtest::expect_text(post("/6027", R"({"alarmId":2,"dialog":{"ptzType":0,"ptzParams":[{"acto_ptz_channel":9}]}})"),
                         "OK");
    ptz_action_param p[PTZ_PARAMS_NUM];
    int n = 0;
    // Input 0 got no PTZ row from this request.
    read_ptz_params(db().c_str(), p, ALARMIN_PTZ_EVENT, 0, &n);
    EXPECT_EQ(n, 0);
    read_ptz_params(db().c_str(), p, ALARMIN_PTZ_EVENT, 2, &n);
    ASSERT_EQ(n, 1);
    // Input 2 still holds the channel-3 action from the full dialog. The new action was not stored
    // in its place.
    EXPECT_EQ(p[0].acto_ptz_channel, 3);
}

TEST_F(AlarmTest, ActionSetRequestsRefuseInputsOutsideTheRange)
{
    // The bodies are: input 16 (past inputs 0..15), no alarmId, a JSON array, and not JSON. Each
    // is tried on both the set and the get.
    for (const char *body : {R"({"alarmId":16,"name":"x"})", R"({"name":"x"})", "[1]", "x"}) {
        nvrtest::expect_json_error(post("/6027", body));
        nvrtest::expect_json_error(post("/6026", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    // Input 0's name keeps its default.
    EXPECT_STREQ(input(0).name, "AlarmIn1");
}

TEST_F(AlarmTest, LegacyReplaceClearsTheActionSetAndStoresTypeSixSlots)
{
    // Fields of the action set are stored first, so that the legacy replace can be seen to clear
    // them.
    nvrtest::expect_text(post("/6027", R"({"alarmId":3,"dialog":{"email_interval":9,"triSnapshot":"1","audioId":4}})"),
                         "OK");
    daemon.clear();
    // Day 0 has one pair with a missing end, day 1 is short, days 2.. absent.
    auto r = post("/6062", std::string("{") + kLegacyAlarm + R"(,"schedule":[[["01:00"]],[["02:00","03:00"]]]})");
    nvrtest::expect_text(r, "OK");
    alarm_in rec = input(3);
    EXPECT_STREQ(rec.name, "Back door");
    EXPECT_EQ(rec.enable, 2);
    EXPECT_EQ(rec.chn_mask, 0x5); // character 33 is kept in the text only
    EXPECT_STREQ(rec.triChannels, "1010000000000000000000000000000001");
    // The legacy replace resets the action-set fields that it does not carry.
    EXPECT_EQ(rec.email_interval, 0);
    EXPECT_EQ(rec.email_enable, 0);
    EXPECT_STREQ(rec.triSnapshot, "");
    EXPECT_EQ(rec.audioId, 0);
    week_schedule s = read_sched(read_alarm_in_schedule, db(), 3);
    EXPECT_STREQ(s.day[0].slot[0].start_time, "01:00");
    EXPECT_STREQ(s.day[0].slot[0].end_time, "(null)");
    EXPECT_STREQ(s.day[1].slot[0].end_time, "03:00");
    EXPECT_STREQ(s.day[1].slot[1].start_time, "");
    // Slots without a given pair get action type 6, up to the twelfth slot of the last day. The
    // slot after them stays 0.
    EXPECT_EQ(s.day[7].slot[11].action_type, 6);
    EXPECT_EQ(s.day[7].slot[12].action_type, 0);

    // A 1404 message whose payload is the input id 3, followed by one log message.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1404, 3485}));
    EXPECT_EQ(daemon.messages(1404).at(0).payload, nvrtest::bytes_of(int32_t{3}));
    LogInfo log = FakeDaemon::log_record(daemon.messages(3485).at(0));
    EXPECT_EQ(nvrtest::LogFields::of(log), (nvrtest::LogFields{204, 910, 0, "", "", 4, 0}));

    // Without a schedule member the stored one stays.
    nvrtest::expect_text(post("/6062", std::string("{") + kLegacyAlarm + "}"), "OK");
    EXPECT_STREQ(read_sched(read_alarm_in_schedule, db(), 3).day[1].slot[0].end_time, "03:00");

    // The legacy get takes the input id as the query text.
    auto g = get("/6061", "3");
    Json j(g.body);
    json_object *alarm = j.get("alarm");
    EXPECT_EQ(member_names(alarm), (std::vector<std::string>{"id", "enable", "name", "type", "triChannels", "triAlarms",
                                                             "interval", "triSnapshot"}));
    EXPECT_EQ(member_text(alarm, "interval"), "30");
    json_object *day1 = json_object_array_get_idx(j.get("schedule"), 1);
    // Day 1 sent one pair, but it comes back padded to 12 slots.
    EXPECT_EQ(json_object_array_length(day1), 12u);
    EXPECT_EQ(member_text(json_object_array_get_idx(day1, 0), "actionType"), "6");
}

TEST_F(AlarmTest, BasicFieldsAndNameRequests)
{
    // "/6064" stores the legacy fields, apart from enable.
    auto r = post("/6064", std::string("{") + kLegacyAlarm + "}");
    nvrtest::expect_text(r, "OK");
    EXPECT_EQ(input(3).enable, 0); // "/6064" leaves enable alone
    EXPECT_EQ(input(3).interval, 30);
    // camId picks the input. Only type and enable are sent.
    r = post("/6063", R"({"alarm":{"camId":3,"type":0,"enable":1}})");
    nvrtest::expect_text(r, "OK");
    EXPECT_STREQ(input(3).name, "(null)");
    EXPECT_EQ(input(3).enable, 1);
    // triAlarms from the earlier request is kept.
    EXPECT_EQ(input(3).triAlarms, 5);
    // Each of the two requests sends a 1404 message followed by one log message.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1404, 3485, 1404, 3485}));
    for (const auto &m : daemon.messages(3485))
        EXPECT_EQ(nvrtest::LogFields::of(FakeDaemon::log_record(m)),
                  (nvrtest::LogFields{204, 910, 4, "admin", "10.1.2.3"}));

    // The list has one entry per input, 16 in all.
    auto list = get("/6060");
    Json j(list.body);
    ASSERT_EQ(json_object_array_length(j.obj), 16u);
    json_object *third = json_object_array_get_idx(j.obj, 3);
    // List entries leave out interval and triSnapshot.
    EXPECT_EQ(member_names(third),
              (std::vector<std::string>{"id", "enable", "name", "type", "triChannels", "triAlarms"}));
    EXPECT_EQ(member_text(third, "triAlarms"), "5");
}

TEST_F(AlarmTest, BadLegacyInputRequestsAnswerNothingAndChangeNothing)
{
    // The bodies are: not JSON, empty, id 16, enable 3, type 2, no triChannels, a negative
    // triAlarms, and no interval.
    const std::string cases[] = {
        "x",
        "{}",
        R"({"alarm":{"id":16,"enable":0,"type":0,"triChannels":"1","triAlarms":0,"interval":0}})",
        R"({"alarm":{"id":1,"enable":3,"type":0,"triChannels":"1","triAlarms":0,"interval":0}})",
        R"({"alarm":{"id":1,"enable":0,"type":2,"triChannels":"1","triAlarms":0,"interval":0}})",
        R"({"alarm":{"id":1,"enable":0,"type":0,"triAlarms":0,"interval":0}})",
        R"({"alarm":{"id":1,"enable":0,"type":0,"triChannels":"1","triAlarms":-1,"interval":0}})",
        R"({"alarm":{"id":1,"enable":0,"type":0,"triChannels":"1","triAlarms":0}})",
    };
    for (const std::string &body : cases) {
        // Every bad body gets no answer at all from either request.
        nvrtest::expect_no_answer(post("/6062", body));
        nvrtest::expect_no_answer(post("/6064", body));
    }
    // An input without a row must not wipe input 0.
    for (const char *body : {R"({"alarm":{"camId":16,"name":"x"}})", R"({"alarm":{"camId":-1,"name":"x"}})",
                             R"({"alarm":{"name":"x"}})", R"({"camId":1})"})
        nvrtest::expect_no_answer(post("/6063", body));
    EXPECT_TRUE(daemon.codes().empty());
    // Both inputs keep their default name and their own id.
    for (int id : {0, 1}) {
        EXPECT_EQ(input(id).name, "AlarmIn" + std::to_string(id + 1));
        EXPECT_EQ(input(id).id, id);
    }
}

TEST_F(AlarmTest, AllInputNames)
{
    // Camera 7 gets alarmCnt 4, with a null entry at position 1 and no fourth entry.
    nvrtest::expect_text(post("/6025",
                              R"({"chnid":7,"alarmCnt":4,"alarm":[{"alarmName":"a"},null,{"alarmName":"c"}]})"),
                         "OK");
    Json j(get("/6034").body);
    json_object *nvr = j.get("nvr");
    ASSERT_EQ(json_object_array_length(nvr), 16u);
    // The last recorder input keeps its default name.
    EXPECT_STREQ(json_object_get_string(json_object_array_get_idx(nvr, 15)), "AlarmIn16");
    json_object *cam = j.get("camera");
    ASSERT_EQ(json_object_array_length(cam), 64u);
    // Four names follow alarmCnt. The null entry and the missing fourth entry come back as "".
    EXPECT_STREQ(json_object_to_json_string_ext(json_object_array_get_idx(cam, 7), JSON_C_TO_STRING_PLAIN),
                 R"(["a","","c",""])");
}

// Sixteen requests at once, each changing its own input, lose no change.
TEST_F(AlarmTest, SixteenProcessesChangingDifferentInputsLoseNothing)
{
    // The store is created and closed in the parent, so the children all start from an existing
    // store file.
    open_store();
    store_close(db().c_str());
    std::vector<pid_t> children;
    for (int id = 0; id < ALARM_IN_NUM; ++id) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child writes its own input, with a distinct name, an interval of 100 + id, and
            // action type id.
            std::string body = R"({"alarmId":)" + std::to_string(id) + R"(,"name":"In)" + std::to_string(id) +
                               R"(","dialog":{"interval":)" + std::to_string(100 + id) + R"(,"effective":)" +
                               schedule_json("00:00", "23:59", id) + "}}";
            auto r = nvrtest::cgi_post_json(dev, "/6027", body);
            // _exit ends the child without running atexit handlers or static destructors. The exit
            // code reports the answer to the parent.
            _exit(r.status == 0 && r.body == "OK" ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        // Each child is reaped and must have exited 0.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int id = 0; id < ALARM_IN_NUM; ++id) {
        alarm_in rec = input(id);
        EXPECT_EQ(rec.name, "In" + std::to_string(id));
        EXPECT_EQ(rec.interval, 100 + id);
        // The effective schedule's action type carries each child's id, so a lost or crossed write
        // shows up here.
        EXPECT_EQ(read_sched(read_alarmin_effective_schedule, db(), id).day[4].slot[0].action_type, id);
    }
    // One 1415 message from each child.
    EXPECT_EQ(daemon.messages(1415).size(), 16u);
}
