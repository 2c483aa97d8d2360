// Motion and video-loss action sets, single schedules and batch requests
// through the real webcgi: store round trips, notices and log records.

#include "tests/video/video_fixture.h"

#include "modules/video/wire.h"

using namespace videotest;

namespace {

// The 08:00 to 18:00 mode-1 schedule in input form, shared by the tests below.
const std::string kWorkHours = schedule_input("08:00", "18:00", 1);

} // namespace

TEST_F(VideoTest, MotionActionSetRoundTrip)
{
    // Stores audio entry 3 so that audioId 3 in the request is kept; the getter later answers
    // audioIdMask 8 for it.
    alarm_audio_file audio{1, 3, "bell.wav"};
    write_alarm_audio_file(db().c_str(), &audio);
    // /6117 for channel 5 stores the action set and sends code 1403 carrying the channel as one
    // 32-bit integer.
    auto r = post("/6117", R"({"chnid":5,"enable":1,"triAlarms":3,"interval":30,"audioId":3,"email_interval":40,)"
                           R"("email_pic_enable":1,"tri_channels_pic":"0101","ptz_interval":7,"alarmout_interval":8,)"
                           R"("white_interval":9,"triChannels":"1100000000000000000000000000000001",)"
                           R"("triChnAlarms":["out-a","out-b"],"effective":)" +
                               kWorkHours + R"(,"white":)" + schedule_input("01:00", "02:00", 0, 1) +
                               R"(,"whiteInfo":[[2,1,30]],"http_notification_interval":99})");
    expect_text(r, "OK");
    EXPECT_EQ(sent(1403), bytes_of(int32_t{5}));

    motion m = motion_row(5);
    EXPECT_EQ(m.chn_mask, 0x3);                 // characters 32 and up are beyond the mask
    EXPECT_EQ(m.http_notification_interval, 0); // not a member of this request

    daemon.clear();
    // schedule_output() without arguments is the answer form of an unset schedule, expected for
    // audible, email, ptz and httpSche, which the request left out.
    const std::string empty = schedule_output();
    // Members the setter did not take are answered from the stored row: sensitivity 3, enableQX 0,
    // email_enable 0, an empty motionTable, empty httpParams and an empty ptzParams list.
    expect_json(post("/6010", R"({"chnid":5})"),
                R"({"chnid":5,"enable":1,"sensitivity":3,"triChannels":"1100000000000000000000000000000001",)"
                R"("triAlarms":3,"interval":30,"enableQX":0,"motionTable":"","email_enable":0,"email_interval":40,)"
                R"("email_pic_enable":1,"tri_channels_pic":"0101","ptz_interval":7,"alarmout_interval":8,)"
                R"("http_notification_interval":0,"effective":)" +
                    schedule_output("08:00", "18:00", 1) + R"(,"audible":)" + empty + R"(,"email":)" + empty +
                    R"(,"ptz":)" + empty + R"(,"triChnAlarms":["out-a","out-b"],"white":)" +
                    schedule_output("01:00", "02:00", 0, 1) +
                    R"(,"whiteInfo":[{"chnid":2,"mode":1,"time":30}],"white_interval":9,"httpSche":)" + empty +
                    R"(,"httpParams":{"chnId":5,"url":"","username":"","password":""},"audioId":3,"audioIdMask":8,)"
                    R"("ptzParams":[]})");
    // The getter sends nothing to the daemon.
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(VideoTest, ActionSetGettersAndSettersRefuseBadChannels)
{
    // Each of the four paths gets channel 64, channel -1 and non-JSON; every one must give a JSON
    // error, send nothing and leave the store as the snapshot shows.
    const std::string before = store_snapshot();
    for (const char *path : {"/6010", "/6094", "/6095", "/6117"}) {
        SCOPED_TRACE(path);
        expect_json_error(post(path, R"({"chnid":64,"enable":1})"));
        expect_json_error(post(path, R"({"chnid":-1,"enable":1})"));
        expect_json_error(post(path, "not json"));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(VideoTest, VideoLossSetMarksEnablesAndCopiesToOtherChannels)
{
    // Channel 9's own settings before the copy: all of them are replaced.
    video_lost old = loss_row(9);
    // triAlarms 77 marks channel 9's old row so the test can see it replaced by the copy.
    old.triAlarms = 77;
    write_video_lost(db().c_str(), &old);

    // copyCnt 3 over [3,9,70]: 70 is outside 0..63 and dropped, and 3 is the request's own
    // channel.
    auto r = post(
        "/6095",
        R"({"chnid":3,"copyCnt":3,"copyChn":[3,9,70],"dialog":{"enable":0,"interval":5,)"
        R"("triAlarms":6,"audible":)" +
            kWorkHours +
            R"(,"httpParams":{"url":"http://h/%41x","username":"u","password":"p"},)"
            R"("ptzChnId":3,"ptzType":2,"ptzParams":[{"acto_ptz_channel":4,"acto_ptz_type":1,"acto_ptz_preset":2}]}})");
    expect_text(r, "OK");
    // The own channel is in the notice though it is not copied onto.
    EXPECT_EQ(sent(1414), mask_bytes((1ull << 3) | (1ull << 9)));
    // Unlike the motion copy, no message with code 3485 or 3509 is sent for this request.
    EXPECT_TRUE(daemon.messages(3485).empty());
    EXPECT_TRUE(daemon.messages(3509).empty());

    for (int ch : {3, 9}) {
        SCOPED_TRACE(ch);
        video_lost v = loss_row(ch);
        EXPECT_EQ(v.chnid, ch);
        EXPECT_EQ(v.enable, 2); // whatever "enable" said
        // The request sent enable 0, yet both enable and email_enable come back as 2.
        EXPECT_EQ(v.email_enable, 2);
        EXPECT_EQ(v.interval, 5);
        EXPECT_EQ(v.triAlarms, 6);
        EXPECT_EQ(slot0(schedule(read_videoloss_audible_schedule, ch)), "08:00-18:00/1");
        // The HTTP parameters and the PTZ entry are copied too, with the entry's chn_id set to the
        // channel it is stored under.
        http_notification_params h;
        read_http_notification_params(db().c_str(), &h, VIDEOLOSS_HTTP_PARAMS, ch);
        EXPECT_STREQ(h.url, "http://h/%41x");
        ptz_action_param e[PTZ_PARAMS_NUM];
        int n = 0;
        read_ptz_params(db().c_str(), e, PTZ_EVENT_VIDEO_LOSS, ch, &n);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(e[0].chn_id, ch);
        EXPECT_EQ(e[0].acto_ptz_channel, 4);
    }
    const std::string empty = schedule_output();
    // Channel 9 answers the dialog's values, email_interval 20 from the stored row, and
    // acto_ptz_patrol 0 added to the PTZ entry.
    expect_json(post("/6094", R"({"chnid":9})"),
                R"({"chnid":9,"enable":2,"triAlarms":6,"interval":5,"email_interval":20,"ptz_interval":0,)"
                R"("alarmout_interval":0,"white_interval":0,"http_notification_interval":0,"audible":)" +
                    schedule_output("08:00", "18:00", 1) + R"(,"email":)" + empty + R"(,"ptz":)" + empty +
                    R"(,"triChnAlarms":["",""],"white":)" + empty + R"(,"whiteInfo":[],"httpSche":)" + empty +
                    R"(,"httpParams":{"chnId":9,"url":"http://h/%41x","username":"u","password":"p"},"audioId":0,)"
                    R"("audioIdMask":0,"ptzParams":[{"acto_ptz_channel":4,"acto_ptz_type":1,"acto_ptz_preset":2,)"
                    R"("acto_ptz_patrol":0}]})");
    // Channels not listed keep their rows.
    EXPECT_EQ(loss_row(4).enable, 0);
    // Channel 4 was not listed, so the first slot of its audible schedule is still unset.
    EXPECT_EQ(slot0(schedule(read_videoloss_audible_schedule, 4)), "-/0");
}

TEST_F(VideoTest, MotionCopySendsAreaSwitchAndAllDayScheduleToCameras)
{
    // Channel 2's row gets sensitivity 4 and interval 33 first, so the test can tell what the copy
    // takes from the request and what from the stored row.
    motion own = motion_row(2);
    own.sensitivity = 4;
    own.interval = 33;
    write_motion(db().c_str(), &own);
    // A 320-character motionTable, copy list [9,2,5,99] with copyCnt 4, and a dialog for channel 7
    // rather than chnid 2.
    auto r = post("/6112", R"({"chnid":2,"enableQX":1,"sensitivity":6,"motionTable":")" + std::string(320, 'm') +
                               R"(","copyCnt":4,"copyChn":[9,2,5,99],"dialog":{"chnid":7,"enable":1,"triAlarms":2}})");
    expect_text(r, "OK");
    // The sends are awaited up to 3252, the last code expected, before their order is compared.
    ASSERT_TRUE(daemon.wait_for_code(3252));
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1403, 3509, 3251, 1410, 3212, 3252}));
    EXPECT_EQ(sent(1403), bytes_of(int32_t{7})); // the dialog's own channel

    Bytes area = sent(3251);
    // 572 bytes: motionTable cut to 299 characters in a 300-byte field, sensitivity 6 at 300, then
    // 2 and 1 at 304 and 308, the channels from 312 in ascending order 2, 5, 9 with 99 dropped and
    // 0 after them, and their count 3 at 568.
    ASSERT_EQ(area.size(), 572u);
    EXPECT_EQ(text_at(area, 0, 300), std::string(299, 'm'));
    EXPECT_EQ(i32_at(area, 300), 6);
    EXPECT_EQ(i32_at(area, 304), 2);
    EXPECT_EQ(i32_at(area, 308), 1);
    EXPECT_EQ(i32_at(area, 312), 2); // ascending
    EXPECT_EQ(i32_at(area, 316), 5);
    EXPECT_EQ(i32_at(area, 320), 9);
    EXPECT_EQ(i32_at(area, 324), 0);
    EXPECT_EQ(i32_at(area, 568), 3);

    Bytes sw = sent(3212);
    // 268 bytes: 2 at 0, the switch 1 at 4, the channel list from 8 (2, 5 at 12, 9 at 16) and the
    // count 3 at 264.
    ASSERT_EQ(sw.size(), 268u);
    EXPECT_EQ(i32_at(sw, 0), 2);
    EXPECT_EQ(i32_at(sw, 4), 1);
    EXPECT_EQ(i32_at(sw, 8), 2);
    EXPECT_EQ(i32_at(sw, 16), 9);
    EXPECT_EQ(i32_at(sw, 264), 3);

    Bytes allday = sent(3252);
    // 1216 bytes: seven 136-byte day blocks from 68, each holding its day index, 1, and four
    // 16-byte periods with 0 at +0 and 24 at +8; day 6 starts at 68+816 = 884. Channels follow at
    // 956, 960, 964 with count 3 at 1212.
    ASSERT_EQ(allday.size(), 1216u);
    EXPECT_EQ(i32_at(allday, 0), 0);
    for (int d = 0; d < 7; ++d) {
        SCOPED_TRACE(d);
        size_t at = 68 + 136 * static_cast<size_t>(d);
        EXPECT_EQ(i32_at(allday, at), d);
        EXPECT_EQ(i32_at(allday, at + 4), 1);
        for (size_t p = 0; p < 4; ++p) {
            EXPECT_EQ(i32_at(allday, at + 8 + 16 * p), 0);
            EXPECT_EQ(i32_at(allday, at + 8 + 16 * p + 8), 24);
        }
    }
    EXPECT_EQ(i32_at(allday, 956), 2);
    EXPECT_EQ(i32_at(allday, 960), 5);
    EXPECT_EQ(i32_at(allday, 964), 9);
    EXPECT_EQ(i32_at(allday, 1212), 3);

    // The mask for 1410 covers channels 2, 5 and 9, including channel 2 although its row keeps its
    // own sensitivity.
    EXPECT_EQ(sent(1410), mask_bytes((1ull << 2) | (1ull << 5) | (1ull << 9)));
    auto logs = daemon.messages(3509);
    ASSERT_EQ(logs.size(), 1u);
    // The log record carries 204, 909 and 0 with the fixture's user and remote address; its mask
    // matches the notice's.
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(logs[0])), (LogFields{204, 909, 0, kUser, kRemoteAddr}));
    EXPECT_EQ(FakeDaemon::log_mask(logs[0]), (1ull << 2) | (1ull << 5) | (1ull << 9));

    // The copies carry the new sensitivity and switch; the own record keeps its own.
    EXPECT_EQ(motion_row(2).sensitivity, 4);
    // enableQX 0 on channel 2 is the row's own value, not the request's 1.
    EXPECT_EQ(motion_row(2).enableQX, 0);
    for (int ch : {5, 9}) {
        motion m = motion_row(ch);
        EXPECT_EQ(m.chnid, ch);
        EXPECT_EQ(m.sensitivity, 6);
        EXPECT_EQ(m.enableQX, 1);
        // interval 33 is channel 2's stored value, which the request did not carry.
        EXPECT_EQ(m.interval, 33);
    }
    // The dialog is written to its own channel 7, not to chnid 2.
    EXPECT_EQ(motion_row(7).triAlarms, 2);
}

TEST_F(VideoTest, MotionCopyWithoutSwitchOrDialogAndItsRefusals)
{
    // copyCnt 0 and no dialog: no 1403 is sent, the missing motionTable is sent as "(null)", and
    // the switch at offset 4 of the 3212 block is 0.
    expect_text(post("/6112", R"({"chnid":1,"enableQX":0,"sensitivity":2,"copyCnt":0})"), "OK");
    ASSERT_TRUE(daemon.wait_for_code(3212));
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{3509, 3251, 1410, 3212}));
    Bytes area = sent(3251);
    EXPECT_EQ(text_at(area, 0, 300), "(null)");
    EXPECT_EQ(i32_at(sent(3212), 4), 0);

    daemon.clear();
    const std::string before = store_snapshot();
    // Channel 64 or broken JSON gets no answer and sends nothing, even with a valid dialog.
    expect_no_answer(post("/6112", R"({"chnid":64,"dialog":{"chnid":3,"enable":1}})"));
    expect_no_answer(post("/6112", "{"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(VideoTest, MotionOthersSetsChannelsOrAlarmsWithLogRecord)
{
    // Type 1 sets triChannels; "1011" marks characters 0, 2 and 3, giving chn_mask 0xd. The log
    // record here carries 5 where the copy's carries 0.
    expect_text(post("/6119", R"({"camId":4,"type":1,"triChannels":"1011"})"), "OK");
    EXPECT_STREQ(motion_row(4).triChannels, "1011");
    EXPECT_EQ(motion_row(4).chn_mask, 0xd);
    EXPECT_EQ(sent(1403), bytes_of(int32_t{4}));
    ASSERT_TRUE(daemon.wait_for_code(3485));
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(daemon.messages(3485).at(0))),
              (LogFields{204, 909, 5, kUser, kRemoteAddr}));

    // Type 2 sets triAlarms only; type 1 without triChannels stores "(null)", which marks no
    // channel, so the mask becomes 0.
    expect_text(post("/6119", R"({"camId":4,"type":2,"triAlarms":12})"), "OK");
    EXPECT_EQ(motion_row(4).triAlarms, 12);
    expect_text(post("/6119", R"({"camId":4,"type":1})"), "OK");
    EXPECT_STREQ(motion_row(4).triChannels, "(null)");
    EXPECT_EQ(motion_row(4).chn_mask, 0);

    daemon.clear();
    const std::string before = store_snapshot();
    // An out-of-range camId gets a text error, while non-JSON gets no answer.
    for (const char *body : {R"({"camId":64,"type":2,"triAlarms":1})", R"({"camId":-1,"type":2})"})
        expect_text_error(post("/6119", body));
    expect_no_answer(post("/6119", "nope"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(VideoTest, SingleSchedulesRoundTrip)
{
    // Each case pairs a setter, its getter and the store reader of the same schedule.
    struct Case {
        const char *set, *get;
        int (*read)(const char *, week_schedule *, int);
    };
    for (const Case &c :
         {Case{"/6152", "/6153", read_motion_effective_schedule}, Case{"/6118", "/6120", read_motion_email_schedule},
          Case{"/6159", "/6158", read_motion_ptz_schedule}}) {
        SCOPED_TRACE(c.set);
        daemon.clear();
        // The notice 1403 carries camId 6, and the getter answers the schedule read back from the
        // store.
        expect_text(post(c.set, R"({"camId":6,"enable":1,"interval":15,"schedule":)" + kWorkHours + "}"), "OK");
        EXPECT_EQ(sent(1403), bytes_of(int32_t{6}));
        EXPECT_EQ(slot0(schedule(c.read, 6), 7), "08:00-18:00/1");
        expect_json(get(c.get, "6"), schedule_output("08:00", "18:00", 1));
        // Without "schedule" the stored one stays.
        expect_text(post(c.set, R"({"camId":6})"), "OK");
        expect_json(get(c.get, "6"), schedule_output("08:00", "18:00", 1));
    }
    // "/6118" also keeps the e-mail switch; absent keys give 0.
    EXPECT_EQ(motion_row(6).email_enable, 0);
    // e-mail columns absent from the request are stored as 0.
    EXPECT_EQ(motion_row(6).email_interval, 0);

    daemon.clear();
    const std::string before = store_snapshot();
    // Setters refuse camId 64 and -3 with a text error and non-JSON with no answer; the getters,
    // including /6124 and /6166, answer nothing for 64 or -1.
    for (const char *path : {"/6152", "/6118", "/6159"}) {
        expect_text_error(post(path, R"({"camId":64,"schedule":)" + kWorkHours + "}"));
        expect_text_error(post(path, R"({"camId":-3})"));
        expect_no_answer(post(path, "x"));
    }
    for (const char *path : {"/6153", "/6120", "/6158", "/6124", "/6166"}) {
        expect_no_answer(get(path, "64"));
        expect_no_answer(get(path, "-1"));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(VideoTest, VideoLossBatchActions)
{
    // Channel 2 already matches: not rewritten, yet in the mask and copied to.
    video_lost two = loss_row(2);
    // Channel 2 gets the same enable, interval and triAlarms the requests below will carry.
    two.enable = 1;
    two.interval = 10;
    two.triAlarms = 5;
    write_video_lost(db().c_str(), &two);
    // cnt 5 over [2,null,8,64]: null and 64 are skipped and the list ends before cnt, so only
    // channels 2 and 8 are set and the mask is bit 2 plus bit 8.
    expect_text(post("/6121",
                     R"({"cnt":5,"chnid":[2,null,8,64],"enable":1,"interval":10,"schedule":)" + kWorkHours + "}"),
                "OK");
    EXPECT_EQ(sent(1414), mask_bytes((1ull << 2) | (1ull << 8)));
    EXPECT_EQ(loss_row(8).enable, 1);
    EXPECT_EQ(loss_row(8).interval, 10);
    EXPECT_EQ(loss_row(0).enable, 0); // the null entry is no channel 0
    for (int ch : {2, 8})
        EXPECT_EQ(slot0(schedule(read_videoloss_audible_schedule, ch)), "08:00-18:00/1");
    EXPECT_EQ(slot0(schedule(read_videoloss_audible_schedule, 0)), "-/0");

    daemon.clear();
    // The e-mail form; without "schedule" the stored e-mail schedules stay.
    expect_text(post("/6122", R"({"cnt":1,"chnid":[8],"enable":3,"interval":4})"), "OK");
    // enable 3 and interval 4 go to email_enable and email_interval; enable keeps 1 from the
    // request before, and the mask holds channel 8 alone.
    EXPECT_EQ(loss_row(8).email_enable, 3);
    EXPECT_EQ(loss_row(8).email_interval, 4);
    EXPECT_EQ(loss_row(8).enable, 1);
    EXPECT_EQ(sent(1414), mask_bytes(1ull << 8));

    daemon.clear();
    // The notice mask leaves out channel 2, whose triAlarms already was 5, while the log mask
    // below keeps it.
    expect_text(post("/6123", R"({"cnt":3,"chnid":[2,8,40],"triAlarms":5})"), "OK");
    for (int ch : {2, 8, 40})
        EXPECT_EQ(loss_row(ch).triAlarms, 5);
    EXPECT_EQ(loss_row(8).email_interval, 4); // only the one column
    EXPECT_EQ(sent(1414), mask_bytes((1ull << 8) | (1ull << 40)));
    // The log record is awaited before it is read.
    ASSERT_TRUE(daemon.wait_for_code(3509));
    auto log = daemon.messages(3509).at(0);
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(log)), (LogFields{204, 909, 0, kUser, kRemoteAddr}));
    EXPECT_EQ(FakeDaemon::log_mask(log), (1ull << 2) | (1ull << 8) | (1ull << 40));
}

TEST_F(VideoTest, VideoLossPtzEntriesAndScheduleToListedChannels)
{
    ptz_action_param e[PTZ_PARAMS_NUM] = {};
    // Two video-loss PTZ entries on channel 1; the checks below read entry 0's preset 4 and entry
    // 1's patrol 6.
    e[0] = {1, 3, 0, 1, 4, 0, 0};
    e[1] = {1, 5, 0, 2, 0, 6, 0};
    write_ptz_params_all(db().c_str(), e, PTZ_EVENT_VIDEO_LOSS, 1);

    // Copies channel 1's entries to channels 3 and 9 with chn_id set to each target, and stores
    // the schedule there.
    expect_text(post("/6165", R"({"camId":1,"cnt":2,"chnid":[3,9],"schedule":)" + kWorkHours + "}"), "OK");
    EXPECT_EQ(sent(1414), mask_bytes((1ull << 3) | (1ull << 9)));
    for (int ch : {3, 9}) {
        SCOPED_TRACE(ch);
        ptz_action_param got[PTZ_PARAMS_NUM];
        int n = 0;
        read_ptz_params(db().c_str(), got, PTZ_EVENT_VIDEO_LOSS, ch, &n);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(got[0].chn_id, ch);
        EXPECT_EQ(got[0].acto_ptz_preset, 4);
        EXPECT_EQ(got[1].acto_ptz_patrol, 6);
    }
    expect_json(get("/6166", "9"), schedule_output("08:00", "18:00", 1));

    // An unknown source would wipe the listed channels' entries.
    daemon.clear();
    // camId 64 and -1 get a text error before any entry is touched.
    const std::string before = store_snapshot();
    expect_text_error(post("/6165", R"({"camId":64,"cnt":1,"chnid":[3]})"));
    expect_text_error(post("/6165", R"({"camId":-1,"cnt":1,"chnid":[3]})"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(VideoTest, FactoryRowsAndNamesNoPartDescribes)
{
    // Every channel has its motion and video-loss row, and every smart kind
    // of every channel its event row, keyed as the handlers read them.
    EXPECT_EQ(store_count_rows(db().c_str(), &motion_family, nullptr, 0), 64);
    // 64 rows each of motion and video loss, and 64*9 = 576 smart event rows; kind 8 is present on
    // channel 63 while kind 9 answers 1 from the reader.
    EXPECT_EQ(store_count_rows(db().c_str(), &video_lost_family, nullptr, 0), 64);
    EXPECT_EQ(store_count_rows(db().c_str(), &smart_event_family, nullptr, 0), 64 * 9);
    EXPECT_EQ(motion_row(63).chnid, 63);
    EXPECT_EQ(loss_row(63).chnid, 63);
    smart_event ev;
    EXPECT_EQ(read_smart_event(db().c_str(), &ev, 63, 8), 0);
    EXPECT_EQ(read_smart_event(db().c_str(), &ev, 0, 9), 1);

    // Names of the module's range that no handler serves answer nothing.
    for (const char *path : {"/6155", "/6156", "/6187", "/6188"})
        expect_no_answer(post(path, R"({"chnid":0})"));
    // None of these paths sends anything to the daemon.
    EXPECT_TRUE(daemon.codes().empty());
}
