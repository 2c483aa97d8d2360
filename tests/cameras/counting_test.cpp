// People counting, auto tracking and the effective event schedules through
// the real webcgi: store round trips, payloads at their offsets, and
// refused input that sends and writes nothing.

#include "tests/cameras/camera_fixture.h"

#include "json/kit.h"
#include "store/codecs.h"
#include "store/records/events.h"
#include "store/records/motion.h"
#include "store/records/people_counting.h"
#include "store/records/smart_events.h"

#include <cstring>
#include <memory>
#include <string>

using namespace camtest;

namespace {

// The nine answer keys in request and reply order. Index 0 is the motion schedule, and index k
// from 1 to 8 is the smart event schedule of kind k - 1, as the reads in the copy test show: key 3
// is smart kind 2 and key 8 is smart kind 7.
const char *const kKindKeys[9] = {
    "schedule_motion",          "schedule_region_entrance",  "schedule_region_exit",
    "schedule_advanced_motion", "schedule_tamper_detection", "schedule_line_crossing",
    "schedule_loitering",       "schedule_human_detection",  "schedule_people_counting",
};

// 8 days of 12 slot objects; day 0 slot 0 given, every other slot empty.
std::string answered_days(const std::string &first_slot)
{
    // Slots the store holds no data for are answered with "00:00" times and action 0. The auto
    // tracking reply further down differs: its zeroed bytes come back as empty strings.
    const std::string empty = R"({"startTime":"00:00","endTime":"00:00","actionType":0})";
    std::string days = "[";
    for (int d = 0; d < 8; ++d) {
        days += d ? ",[" : "[";
        for (int s = 0; s < 12; ++s)
            days += std::string(s ? "," : "") + (d == 0 && s == 0 && !first_slot.empty() ? first_slot : empty);
        days += "]";
    }
    return days + "]";
}

// Builds a schedule with only day 0 slot 0 set. The memset zeroes every other slot, so their times
// read back as empty strings.
std::unique_ptr<week_schedule> one_slot(const char *start, const char *end, int action)
{
    auto s = std::make_unique<week_schedule>();
    memset(s.get(), 0, sizeof *s);
    // The start is passed as an argument to "%s", so a start of "%s" is stored literally, and 32
    // bounds the copy to the text field.
    snprintf(s->day[0].slot[0].start_time, 32, "%s", start);
    snprintf(s->day[0].slot[0].end_time, 32, "%s", end);
    s->day[0].slot[0].action_type = action;
    return s;
}

// Takes any store reader with the (db, schedule, channel) shape, so the motion and people counting
// readers can share it. The reader's status is not checked, and the result is the day 0 slot 0
// start text.
std::string first_start(int (*read)(const char *, week_schedule *, int), const std::string &db, int channel)
{
    week_schedule s;
    read(db.c_str(), &s, channel);
    return s.day[0].slot[0].start_time;
}

// Works like first_start, but for the smart event reader, which also takes a kind from 0 to 7.
std::string smart_first_start(const std::string &db, int channel, int kind)
{
    week_schedule s;
    read_smart_event_effective_schedule(db.c_str(), &s, channel, kind);
    return s.day[0].slot[0].start_time;
}

} // namespace

TEST_F(CameraTest, EventSchedulesAnswerAllNineKinds)
{
    // Channel 5 gets a motion schedule and a smart kind 7 schedule. Kind 7 is answered under key
    // index 8, so only keys 0 and 8 carry a slot.
    write_motion_effective_schedule(db().c_str(), one_slot("01:00", "02:00", 3).get(), 5);
    // The "%s" start checks that the text is answered as stored, not used as a format.
    write_smart_event_effective_schedule(db().c_str(), one_slot("%s", "04:00", 4).get(), 5, 7);
    std::string expected = "{";
    for (int k = 0; k < 9; ++k) {
        std::string first = k == 0   ? R"({"startTime":"01:00","endTime":"02:00","actionType":3})"
                            : k == 8 ? R"({"startTime":"%s","endTime":"04:00","actionType":4})"
                                     : "";
        expected += std::string(k ? "," : "") + "\"" + kKindKeys[k] + "\":" + answered_days(first);
    }
    expect_json(post("/2035", R"({"channel":5})"), expected + "}");

    // The handler refuses channels 64 and -1 with no answer at all, unlike the JSON error that the
    // other refusals in this file give.
    expect_no_answer(post("/2035", R"({"channel":64})"));
    expect_no_answer(post("/2035", R"({"channel":-1})"));
}

TEST_F(CameraTest, EventScheduleCopyWritesTheKindsInRange)
{
    // Sent schedules use a compact form: a list of days, each a list of [start, end, action]
    // triples. Here only day 0 is sent, with one slot.
    const std::string slot = R"([[["05:00","06:00",2]]])";
    std::string all;
    for (int k = 0; k < 9; ++k)
        all += std::string(",\"") + kKindKeys[k] + "\":" + slot;

    // Only kind 0 lies in 0..0.
    expect_text(post("/2036", R"({"channel":9,"start":0,"end":0)" + all + "}"), "OK");
    // Key 0 is the motion schedule, so the 0..0 range writes it and leaves all eight smart kinds
    // empty.
    EXPECT_EQ(first_start(read_motion_effective_schedule, db(), 9), "05:00");
    for (int kind = 0; kind < 8; ++kind)
        EXPECT_EQ(smart_first_start(db(), 9, kind), "") << kind;

    // Kinds 3..8, the tamper schedule (kind 4) left out: it keeps what it had.
    write_smart_event_effective_schedule(db().c_str(), one_slot("07:00", "08:00", 1).get(), 9, 3);
    std::string without_tamper;
    for (int k = 0; k < 9; ++k)
        if (k != 4)
            without_tamper += std::string(",\"") + kKindKeys[k] + "\":" + R"([[["10:00","11:00",1]]])";
    expect_text(post("/2036", R"({"channel":9,"start":3,"end":8)" + without_tamper + "}"), "OK");
    // Key 0 lies below start 3, so motion keeps the 05:00 from the first request.
    EXPECT_EQ(first_start(read_motion_effective_schedule, db(), 9), "05:00");
    EXPECT_EQ(smart_first_start(db(), 9, 0), "");
    EXPECT_EQ(smart_first_start(db(), 9, 1), "");      // kind 2, out of range
    EXPECT_EQ(smart_first_start(db(), 9, 2), "10:00"); // kind 3
    EXPECT_EQ(smart_first_start(db(), 9, 3), "07:00"); // kind 4, not sent
    EXPECT_EQ(smart_first_start(db(), 9, 7), "10:00"); // kind 8

    // The snapshot lets the three refusals below show that they wrote nothing: two channels out of
    // range and a body that is not JSON.
    const std::string before = store_snapshot();
    expect_json_error(post("/2036", R"({"channel":64,"start":0,"end":8)" + all + "}"));
    expect_json_error(post("/2036", R"({"channel":-1,"start":0,"end":8)" + all + "}"));
    expect_json_error(post("/2036", "channel=1"));
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(CameraTest, AutoTrackingAnswersAndSetsAtTheirOffsets)
{
    // Reply layout: eight int32 fields at offsets 0 to 28, holding 10 to 17 and answered in order
    // as chnid through zoom_number. Day 0 slot 0 follows as start text at 32, end text at 64 and
    // action at 96. The area text is at 26208, and three int32 fields sit at 26508, 26512 and
    // 26516.
    Bytes reply(26520, 0);
    for (int k = 0; k < 8; ++k)
        put_i32(reply, 4 * k, k + 10);
    put_text(reply, 32, "01:00");
    put_text(reply, 64, "02:00");
    put_i32(reply, 96, 5);
    put_text(reply, 26208, "area-text");
    put_i32(reply, 26508, 1);
    put_i32(reply, 26512, 2);
    put_i32(reply, 26516, 3);
    daemon.reply(3294, reply);
    auto r = post("/2054", R"({"chnid":12})");
    // The request to the daemon is just the chnid as an int32. The answered chnid 10 comes from
    // the reply, not from the request.
    EXPECT_EQ(daemon.messages(3294).at(0).payload, bytes_of(int32_t{12}));
    std::string days = "[";
    for (int d = 0; d < 8; ++d) {
        days += d ? ",[" : "[";
        for (int s = 0; s < 12; ++s)
            days += std::string(s ? "," : "") + (d == 0 && s == 0
                                                     ? R"({"startTime":"01:00","endTime":"02:00","actionType":5})"
                                                     : R"({"startTime":"","endTime":"","actionType":0})");
        days += "]";
    }
    days += "]";
    expect_json(r, R"({"chnid":10,"enable":11,"show":12,"sensitivity":13,"time":14,"manual_tracking":15,)"
                   R"("zoom_mode":16,"zoom_number":17,"area":"area-text","humanVehicleSupport":1,)"
                   R"("trackingObject":2,"reportMotion":3,"schedule":)" +
                       days + "}");

    // Each case pairs a channels string with the expected 8-byte mask. Bit i is set for each '1'
    // at position i, and bit 3, the sent chnid, is set in every case; for example "0110" sets bits
    // 1 and 2, plus 3.
    struct Case {
        std::string channels;
        uint64_t mask;
    } cases[] = {
        {"", uint64_t{1} << 3},
        {"0110", (uint64_t{1} << 1) | (uint64_t{1} << 2) | (uint64_t{1} << 3)},
        // Reading stops after 64 characters.
        {std::string(63, '0') + "1111", (uint64_t{1} << 63) | (uint64_t{1} << 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channels);
        daemon.clear();
        daemon.reply(3375, bytes_of(int32_t{4}));
        // Every field is sent. The area has 310 characters and reportMotion is 511, so both can be
        // checked for truncation.
        r = post("/2055", R"({"chnid":3,"channels":")" + c.channels +
                              R"(","enable":1,"show":2,"sensitivity":3,"time":4,"manual_tracking":5,"zoom_mode":6,)"
                              R"("zoom_number":7,"area":")" +
                              std::string(310, 'a') +
                              R"(","humanVehicleSupport":8,"trackingObject":9,"reportMotion":511,)"
                              R"("schedule":[[["03:00","04:00",6]]]})");
        expect_json(r, R"({"res":4})");
        Bytes p = daemon.messages(3375).at(0).payload;
        // The payload is the 26520-byte reply layout with the 8-byte mask in front, so every reply
        // offset shifts by 8: 32 becomes 40 and 26208 becomes 26216.
        ASSERT_EQ(p.size(), 26528u);
        uint64_t mask;
        memcpy(&mask, p.data(), 8);
        EXPECT_EQ(mask, c.mask);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(i32_at(p, 8 + 4 * k), k == 0 ? 3 : k);
        EXPECT_EQ(text_at(p, 40, 32), "03:00");
        // The action sits 64 bytes after the start text, past the 32-byte start and end fields.
        EXPECT_EQ(i32_at(p, 40 + 64), 6);
        // The 300-byte area field keeps 299 of the 310 characters plus its terminator.
        EXPECT_EQ(text_at(p, 26216, 300), std::string(299, 'a'));
        // The last three int32 fields hold humanVehicleSupport 8, trackingObject 9 and
        // reportMotion, where 511 (0x1FF) becomes 0xFF.
        EXPECT_EQ(i32_at(p, 26516), 8);
        EXPECT_EQ(i32_at(p, 26520), 9);
        EXPECT_EQ(i32_at(p, 26524), 0xFF); // the low byte only
    }

    // Both auto tracking paths refuse a chnid of 64 and a body that is not JSON, before sending
    // anything to the daemon.
    for (const char *path : {"/2054", "/2055"}) {
        daemon.clear();
        expect_json_error(post(path, R"({"chnid":64})"));
        expect_json_error(post(path, "x"));
        EXPECT_TRUE(daemon.codes().empty());
    }
}

TEST_F(CameraTest, CountingGroupsRoundTripAndKeepIds)
{
    // 12 elements: the groups hold 9. Element 1 leaves most members out.
    std::string groups = "[";
    // Element 1 is the short one. Every other element carries groupid 40, overlong strings, and
    // stays equal to its index, so each stored group can be told apart.
    for (int i = 0; i < 12; ++i) {
        if (i == 1) {
            groups += R"(,{"groupid":7,"stays":4})";
            continue;
        }
        groups += std::string(i ? "," : "") + R"({"groupid":40,"enable":1,"stays":)" + std::to_string(i) +
                  R"(,"liveview_auto_reset":1,"auto_day":2,"liveview_font_size":3,"name":")" + std::string(70, 'n') +
                  R"(","auto_day_time":"23:59","tri_channels":")" + std::string(70, '1') +
                  R"(","liveview_green_tips":")" + std::string(130, 'g') + R"(","liveview_red_tips":"stop %d"})";
    }
    groups += "]";
    // The save is announced to the daemon with an int32 0 payload, and the daemon's reply of 0
    // comes back as res.
    daemon.reply(2290, bytes_of(int32_t{0}));
    expect_json(post("/2067", R"({"groups":)" + groups + "}"), R"({"res":0})");
    EXPECT_EQ(daemon.messages(2290).at(0).payload, bytes_of(int32_t{0}));

    // Only the first nine elements are stored, and each record's groupid is its index, whatever
    // groupid was sent (40 or 7).
    for (int g = 0; g < 9; ++g) {
        SCOPED_TRACE(g);
        peoplecnt_settings rec;
        ASSERT_EQ(read_peoplecnt_setting(db().c_str(), &rec, g), 0);
        EXPECT_EQ(rec.groupid, g);
        EXPECT_EQ(rec.stays, g == 1 ? 4 : g);
        // Group 1 shows what members left out of an element end up as: enable 0 and the name
        // "Group2".
        if (g == 1) {
            EXPECT_EQ(rec.enable, 0);
            EXPECT_STREQ(rec.name, "Group2");
            continue;
        }
        EXPECT_EQ(rec.enable, 1);
        // Strings are cut to their field sizes: name from 70 to 63 characters, tri_channels from
        // 70 to 64, green tips from 130 to 127. "stop %d" is stored unchanged.
        EXPECT_EQ(std::string(rec.name), std::string(63, 'n'));
        EXPECT_EQ(std::string(rec.tri_channels), std::string(64, '1'));
        EXPECT_EQ(std::string(rec.liveview_green_tips), std::string(127, 'g'));
        EXPECT_STREQ(rec.liveview_red_tips, "stop %d");
    }

    // "action" 0: no dialogs; otherwise each group carries its actions.
    auto r = post("/2066", R"({"action":0})");
    // The parsed body is checked before use, so a reply that is not a JSON object ends the test
    // here.
    auto body = webjson::parse_object(r.body.c_str());
    ASSERT_TRUE(body);
    json_object *list = webjson::array_member(body.get(), "groups");
    ASSERT_EQ(webjson::array_length(list), 9u);
    // Group 2 answers its stored record, with the cut strings and groupid 2.
    EXPECT_TRUE(same_json(webjson::to_text(webjson::element(list, 2)),
                          R"({"groupid":2,"enable":1,"stays":2,"liveview_auto_reset":1,"auto_day":2,)"
                          R"("liveview_font_size":3,"name":")" +
                              std::string(63, 'n') + R"(","auto_day_time":"23:59","tri_channels":")" +
                              std::string(64, '1') + R"(","liveview_green_tips":")" + std::string(127, 'g') +
                              R"(","liveview_red_tips":"stop %d"})"));
    r = post("/2066", R"({"action":1})");
    body = webjson::parse_object(r.body.c_str());
    ASSERT_TRUE(body);
    // With action 1, group 8 carries a dialog whose chnid equals its groupid, along with ptzParams
    // and effective arrays.
    json_object *dialog = webjson::member(webjson::element(webjson::array_member(body.get(), "groups"), 8), "dialog");
    EXPECT_EQ(webjson::get_int(dialog, "chnid"), 8);
    EXPECT_TRUE(webjson::array_member(dialog, "ptzParams"));
    EXPECT_TRUE(webjson::array_member(dialog, "effective"));

    expect_json_error(post("/2066", "x"));
}

TEST_F(CameraTest, CountingActionsWriteOnlyWhatIsSent)
{
    // Only "interval": the event record is written, no schedule.
    daemon.reply(2293, bytes_of(int32_t{1}));
    // The daemon payload is the groupid followed by -1, as two int32 values. The reply status 1 is
    // answered as res.
    expect_json(post("/2070", R"({"groupid":8,"interval":30})"), R"({"res":1})");
    EXPECT_EQ(daemon.messages(2293).at(0).payload, joined(bytes_of(int32_t{8}), bytes_of(int32_t{-1})));
    peoplecnt_event ev;
    read_peoplecnt_event(db().c_str(), &ev, 8);
    EXPECT_EQ(ev.groupid, 8);
    EXPECT_EQ(ev.interval, 30);
    week_schedule s;
    // A reader status of 1 is taken here to mean no audible schedule is stored for group 8.
    EXPECT_EQ(read_peoplecnt_audible_schedule(db().c_str(), &s, 8), 1);

    daemon.clear();
    daemon.reply(2293, bytes_of(int32_t{0}));
    // Group 2 is sent every schedule and parameter kind except a "ptz" schedule, so its ptz
    // schedule stays empty.
    auto r = post("/2070", R"({"groupid":2,"audible":[[["01:00","02:00",1]]],"email":[[["03:00","04:00",2]]],)"
                           R"("white":[[["05:00","06:00",3]]],"httpSche":[[["07:00","08:00",4]]],)"
                           R"("triChnAlarms":["0101",")" +
                               std::string(70, '1') +
                               R"("],"whiteInfo":[[2,1,30]],"ptzParams":[{"acto_ptz_channel":3,"acto_ptz_type":1,)"
                               R"("acto_ptz_preset":2}],"httpParams":{"url":"http://h/%41","username":"u"},)"
                               R"("tri_channels_pic":"0011","audioId":4})");
    expect_json(r, R"({"res":0})");
    read_peoplecnt_event(db().c_str(), &ev, 2);
    EXPECT_STREQ(ev.triChnAlarms[0], "0101");
    // The second alarm string, sent with 70 characters, keeps 64.
    EXPECT_EQ(std::string(ev.triChnAlarms[1]), std::string(64, '1'));
    EXPECT_STREQ(ev.tri_channels_pic, "0011");
    EXPECT_EQ(ev.audioId, 4);
    EXPECT_EQ(first_start(read_peoplecnt_email_schedule, db(), 2), "03:00");
    EXPECT_EQ(first_start(read_peoplecnt_ptz_schedule, db(), 2), "");
    week_schedule http;
    read_http_notification_schedule(db().c_str(), &http, PEOPLECNT_HTTP_SCHEDULE, 2);
    EXPECT_STREQ(http.day[0].slot[0].start_time, "07:00");
    http_notification_params hp;
    read_http_notification_params(db().c_str(), &hp, PEOPLECNT_HTTP_PARAMS, 2);
    // The URL's "%41" is stored as sent, without decoding.
    EXPECT_STREQ(hp.url, "http://h/%41");

    // Read back: "effective" and "audible" are both the audible schedule.
    auto days = [](const char *a, const char *b, int t) {
        std::string out = "[";
        for (int d = 0; d < 8; ++d) {
            out += d ? ",[" : "[";
            for (int s = 0; s < 12; ++s)
                out += std::string(s ? "," : "") + (d == 0 && s == 0
                                                        ? R"({"startTime":")" + std::string(a) + R"(","endTime":")" +
                                                              b + R"(","actionType":)" + std::to_string(t) + "}"
                                                        : R"({"startTime":"","endTime":"","actionType":0})");
            out += "]";
        }
        return out + "]";
    };
    // Group 2 answers interval 10 although no interval was sent for it. The whiteInfo triple comes
    // back as an object with chnid, mode and time.
    expect_json(post("/2069", R"({"groupid":2})"),
                R"({"chnid":2,"triAlarms":0,"interval":10,"email_interval":0,"email_pic_enable":0,)"
                R"("tri_channels_pic":"0011","ptz_interval":0,"alarmout_interval":0,"white_interval":0,"effective":)" +
                    days("01:00", "02:00", 1) + R"(,"audible":)" + days("01:00", "02:00", 1) + R"(,"email":)" +
                    days("03:00", "04:00", 2) + R"(,"ptz":)" + days("", "", 0) + R"(,"triChnAlarms":["0101",")" +
                    std::string(64, '1') + R"("],"white":)" + days("05:00", "06:00", 3) +
                    R"(,"whiteInfo":[{"chnid":2,"mode":1,"time":30}],"audioId":4,"audioIdMask":0})");

    daemon.clear();
    const std::string before = store_snapshot();
    // Each of the four paths refuses groupid 9 (one past the nine groups), groupid -1 and a
    // non-JSON body, with no daemon message and no store change.
    for (const char *path : {"/2069", "/2070", "/2071", "/2072"})
        for (const char *body : {R"({"groupid":9,"interval":1})", R"({"groupid":-1})", "x"}) {
            SCOPED_TRACE(std::string(path) + body);
            expect_json_error(post(path, body));
        }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(CameraTest, CountingResetsSendTheGroup)
{
    // Both resets answer the daemon's status as res unchanged, -1 included, and each payload is
    // the groupid as an int32.
    daemon.reply(2291, bytes_of(int32_t{0}));
    daemon.reply(2292, bytes_of(int32_t{-1}));
    expect_json(post("/2071", R"({"groupid":0})"), R"({"res":0})");
    expect_json(post("/2072", R"({"groupid":8})"), R"({"res":-1})");
    EXPECT_EQ(daemon.messages(2291).at(0).payload, bytes_of(int32_t{0}));
    EXPECT_EQ(daemon.messages(2292).at(0).payload, bytes_of(int32_t{8}));
}

TEST_F(CameraTest, ReportBackupRoundTripsFourEntries)
{
    // Six entries are sent with overlong strings. Only four are kept, and triChannels, triGroups
    // and backupTime are cut to 64, 16 and 31 characters.
    std::string entries = "[";
    for (int i = 0; i < 6; ++i)
        entries += std::string(i ? "," : "") + R"({"reportType":)" + std::to_string(i + 1) +
                   R"(,"enable":1,"triChannels":")" + std::string(70, '1') + R"(","triGroups":")" +
                   std::string(20, '1') + R"(","stayLengthType":2,"stayLengthValue":3,"backupDay":4,"backupTime":")" +
                   std::string(40, '9') + R"(","fileFormat":5,"timeRange":6,"backupTo":7,"lineMask":8})";
    entries += "]";
    // The daemon's status is not reported: always 0.
    daemon.reply(1423, bytes_of(int32_t{-5}));
    expect_json(post("/2076", R"({"report":)" + entries + "}"), R"({"res":0})");
    ASSERT_EQ(daemon.messages(1423).size(), 1u);
    // The backup message to the daemon carries no payload.
    EXPECT_TRUE(daemon.messages(1423)[0].payload.empty());

    std::string answer = R"({"report":[)";
    for (int i = 0; i < 4; ++i)
        answer += std::string(i ? "," : "") + R"({"reportType":)" + std::to_string(i + 1) +
                  R"(,"enable":1,"triChannels":")" + std::string(64, '1') + R"(","triGroups":")" +
                  std::string(16, '1') + R"(","stayLengthType":2,"stayLengthValue":3,"backupDay":4,"backupTime":")" +
                  std::string(31, '9') + R"(","fileFormat":5,"timeRange":6,"backupTo":7,"lineMask":8})";
    // The read also answers "email":1 alongside the report list.
    expect_json(get("/2075"), answer + R"(],"email":1})");

    // An entry without most members keeps them.
    daemon.clear();
    daemon.reply(1423, bytes_of(int32_t{0}));
    // A null entry leaves report 0 as it was. Entry 1 changes only enable and keeps lineMask 8
    // from the earlier save.
    expect_json(post("/2076", R"({"report":[null,{"enable":0}]})"), R"({"res":0})");
    peoplecnt_auto_backup rec;
    read_peoplecnt_auto_backup(db().c_str(), &rec);
    EXPECT_EQ(rec.report[1].enable, 0);
    EXPECT_EQ(rec.report[1].lineMask, 8);
    EXPECT_EQ(rec.report[0].enable, 1);

    daemon.clear();
    const std::string before = store_snapshot();
    // A non-JSON body sends nothing to the daemon and writes nothing to the store.
    expect_json_error(post("/2076", "x"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}
