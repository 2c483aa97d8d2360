// The shared JSON codecs: schedules, copy masks, alarm-output pairs,
// white-LED, HTTP-notification and PTZ actions and file helpers.

#include "store/codecs.h"
#include "store_root.h"

#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each test starts from a rooted test tree and a dropped database. Every JSON object parsed or
// produced is kept in owned and released in TearDown.
class Codecs : public ::testing::Test {
protected:
    void SetUp() override
    {
        store_test_root();
        drop_db(QXDB_PATH);
    }
    void TearDown() override
    {
        // Releases the reference each parsed or converted object holds, so tests need not free
        // their own.
        for (json_object *o : owned)
            json_object_put(o);
    }
    // Parse failures are reported with the text that failed, and the result is still recorded for
    // release.
    json_object *parse(const char *text)
    {
        json_object *o = json_tokener_parse(text);
        EXPECT_NE(o, nullptr) << text;
        owned.push_back(o);
        return o;
    }
    // Takes ownership of o, so a converter's result can be passed straight in. Plain output
    // without slash escaping keeps paths and times readable, and a null object reads "(none)".
    std::string text(json_object *o)
    {
        owned.push_back(o);
        return o ? json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE)
                 : "(none)";
    }
    std::vector<json_object *> owned;
};

TEST_F(Codecs, ScheduleArraysGoInObjectsComeOut)
{
    week_schedule s;
    // Filling with 0x7f makes any field the conversion leaves untouched show up.
    memset(&s, 0x7f, sizeof s); // cleared by the conversion
    // Day 0 has two slots, day 1 none, and day 2 one slot with only a start time.
    json_object *in = parse(R"({"schedule":[[["00:00","12:30",1],["13:00","24:00",2]],[],[["01:00"]]]})");
    ASSERT_EQ(get_schedule_by_json(in, "schedule", &s), 0);
    EXPECT_STREQ(s.day[0].slot[1].end_time, "24:00");
    EXPECT_EQ(s.day[0].slot[1].action_type, 2);
    // A missing time position reads "(null)" (the "%s" of an absent text).
    EXPECT_STREQ(s.day[2].slot[0].start_time, "01:00");
    EXPECT_STREQ(s.day[2].slot[0].end_time, "(null)");
    EXPECT_EQ(s.day[2].slot[0].action_type, 0);
    // Days 3 to 7, slots past the input and the flags stay zero.
    week_schedule zero{};
    // Days 3 to 7 are five days, so the record holds eight days.
    EXPECT_EQ(memcmp(&s.day[3], &zero.day[3], sizeof(schedule_day) * 5), 0);
    // Slots 2 onward, 46 of them, make 48 slots per day in the record, though the JSON side uses
    // only 12.
    EXPECT_EQ(memcmp(&s.day[0].slot[2], &zero.day[0].slot[2], sizeof(schedule_slot) * 46), 0);
    EXPECT_EQ(s.day[0].day_set, 0);

    std::string out = text(get_schedule_json_object(&s));
    // rfind at position 0 checks the prefix only. Unset slots come out with empty times and action
    // 0.
    EXPECT_EQ(out.rfind(R"([[{"startTime":"00:00","endTime":"12:30","actionType":1},)"
                        R"({"startTime":"13:00","endTime":"24:00","actionType":2},)"
                        R"({"startTime":"","endTime":"","actionType":0},)",
                        0),
              0u)
        << out;
    json_object *week = json_tokener_parse(out.c_str());
    owned.push_back(week);
    // The output always has 8 days of 12 slots each, whatever the input held.
    ASSERT_EQ(json_object_array_length(week), 8u);
    for (size_t d = 0; d < 8; ++d)
        EXPECT_EQ(json_object_array_length(json_object_array_get_idx(week, d)), 12u);

    // The extended form converts step for step the same.
    week_schedule ex;
    ASSERT_EQ(get_schedule_by_json_ex(in, "schedule", &ex), 0);
    // Whole records are compared byte for byte, so the two forms must agree in every field,
    // padding included.
    EXPECT_EQ(memcmp(&ex, &s, sizeof s), 0);
    EXPECT_EQ(text(get_schedule_json_object_ex(&ex)), out);
}

TEST_F(Codecs, ScheduleInputLimitsAndOddShapes)
{
    week_schedule s;
    // 13 slots, times longer than 31, a slot that is not an array, a number as time.
    std::string slots;
    // Thirteen slots are posted but only 12 are read, so slot 12 stays empty.
    for (int i = 0; i < 13; ++i)
        slots += std::string(i ? "," : "") + R"(["01:00","02:00",3])";
    std::string json =
        R"({"schedule":[[)" + slots + R"(],[{"a":1},[5,"0123456789012345678901234567890123456789",7]]]})";
    ASSERT_EQ(get_schedule_by_json(parse(json.c_str()), "schedule", &s), 0);
    EXPECT_STREQ(s.day[0].slot[11].start_time, "01:00");
    EXPECT_STREQ(s.day[0].slot[12].start_time, "");
    EXPECT_STREQ(s.day[1].slot[0].start_time, "");
    // A number is stored as its text form.
    EXPECT_STREQ(s.day[1].slot[1].start_time, "5");
    // The 40-character time is cut to 31.
    EXPECT_EQ(strlen(s.day[1].slot[1].end_time), 31u);

    week_schedule untouched{};
    untouched.day[0].day_set = 9;
    // A missing member returns -1 and leaves the record as it was, day_set 9 included.
    EXPECT_EQ(get_schedule_by_json(parse(R"({"other":[]})"), "schedule", &untouched), -1);
    EXPECT_EQ(untouched.day[0].day_set, 9);
    EXPECT_EQ(get_schedule_by_json(nullptr, "schedule", &untouched), -1);
    EXPECT_EQ(get_schedule_by_json(parse("{}"), nullptr, &untouched), -1);
    // A member that is no array clears the record and stores nothing.
    EXPECT_EQ(get_schedule_by_json(parse(R"({"schedule":"x"})"), "schedule", &untouched), 0);
    EXPECT_EQ(untouched.day[0].day_set, 0);
}

TEST_F(Codecs, CameraScheduleFormSetsWeekdaysAndBlanksUnsetDays)
{
    std::string days;
    for (int d = 0; d < 8; ++d) {
        std::string slots;
        for (int k = 0; k < 12; ++k)
            slots += std::string(k ? "," : "") + R"(["08:00","09:00",4])";
        days += std::string(d ? "," : "") + "[" + slots + "]";
    }
    week_schedule s;
    // This form reads eight days but sets day_set only for the first seven.
    ASSERT_EQ(get_schedule_by_json_ipc(parse(("{\"s\":[" + days + "]}").c_str()), "s", &s), 0);
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(s.day[d].day_set, 1);
    EXPECT_EQ(s.day[7].day_set, 0);
    EXPECT_STREQ(s.day[7].slot[0].start_time, "");
    // Slot 9 is filled and slot 10 empty, so this form reads 10 slots per day.
    EXPECT_STREQ(s.day[0].slot[9].end_time, "09:00");
    EXPECT_STREQ(s.day[0].slot[10].start_time, "");
    // The action type is not read here; "4" in the input is dropped.
    EXPECT_EQ(s.day[0].slot[0].action_type, 0);

    // Clearing day 3's flag shows that the output blanks days that are not set.
    s.day[3].day_set = 0;
    std::string out = text(get_schedule_json_object_ipc(&s));
    EXPECT_EQ(out.find("actionType"), std::string::npos);
    json_object *week = parse(out.c_str());
    json_object *d0 = json_object_array_get_idx(json_object_array_get_idx(week, 0), 0);
    json_object *d3 = json_object_array_get_idx(json_object_array_get_idx(week, 3), 0);
    EXPECT_STREQ(json_object_get_string(json_object_object_get(d0, "startTime")), "08:00");
    EXPECT_STREQ(json_object_get_string(json_object_object_get(d3, "startTime")), "");
}

TEST_F(Codecs, CopyMask)
{
    struct Case {
        const char *json;
        uint64_t mask;
    } cases[] = {
        {R"({"copyCnt":3,"copyChn":[0,70,5]})", (1ull << 0) | (1ull << 5)},
        {R"({"copyCnt":0,"copyChn":[1,2]})", 0},
        {R"({"copyCnt":-1,"copyChn":[1]})", 0},
        {R"({"copyChn":[1]})", 0},
        {R"({"copyCnt":2})", 0},
        {R"({"copyCnt":1,"copyChn":[63,2]})", 1ull << 63},
        {R"({"copyCnt":5,"copyChn":[-1,64,7]})", 1ull << 7},
        {R"({"copyCnt":2147483647,"copyChn":[1]})", 1ull << 1},
        {R"({"copyCnt":"2","copyChn":["3",4]})", (1ull << 3) | (1ull << 4)},
        {R"({"copyCnt":2,"copyChn":{"0":1}})", 0},
    };
    // Counts of zero or below, a missing count or array, or an object in place of an array give 0.
    // Number strings are read as numbers, and a count past the array length reads only what
    // exists.
    for (const Case &c : cases)
        EXPECT_EQ(get_copy_flag_by_json(parse(c.json), "copyChn", "copyCnt"), c.mask) << c.json;
    EXPECT_EQ(get_copy_flag_by_json(nullptr, "copyChn", "copyCnt"), 0u);
}

TEST_F(Codecs, AlarmOutputPair)
{
    // A null second element yields an empty text.
    EXPECT_EQ(text(get_event_chn_alarmout_object("1100", nullptr)), R"(["1100",""])");
    event_chn_alarmout e[2];
    memset(e, 0, sizeof e);
    // Presetting entry 1 shows that a one-element array writes only entry 0.
    strcpy(e[1].text, "keep");
    std::string longtext(80, '1');
    // An 80-character text is cut to 64; chn is the first argument and pos the array index.
    ASSERT_EQ(get_event_chn_alarmout_by_object(7, parse(("{\"triChnAlarms\":[\"" + longtext + "\"]}").c_str()),
                                               "triChnAlarms", e),
              0);
    EXPECT_EQ(e[0].chn, 7);
    EXPECT_EQ(e[0].pos, 0);
    EXPECT_EQ(strlen(e[0].text), 64u);
    EXPECT_STREQ(e[1].text, "keep");
    ASSERT_EQ(get_event_chn_alarmout_by_object(2, parse(R"({"triChnAlarms":["a","b","c"]})"), "triChnAlarms", e), 0);
    EXPECT_EQ(e[1].pos, 1);
    EXPECT_STREQ(e[1].text, "b");
    // A missing member returns -1.
    EXPECT_EQ(get_event_chn_alarmout_by_object(2, parse("{}"), "triChnAlarms", e), -1);
}

TEST_F(Codecs, WhiteLedBothElementFormsStoreTheSameAndRoundTrip)
{
    // Static storage starts zero-filled, so the two records compare byte for byte.
    static whiteled_params a, b;
    ASSERT_EQ(get_white_params_by_json(5, &a, parse(R"({"whiteInfo":[[2,1,30]]})"), "whiteInfo"), 0);
    // The array form [chnid, mode, time] and the object form fill the same bytes.
    ASSERT_EQ(get_white_params_by_json(5, &b, parse(R"({"whiteInfo":[{"chnid":2,"mode":1,"time":30}]})"), "whiteInfo"),
              0);
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(a.block[5].count, 1);
    EXPECT_EQ(a.block[5].entry[0].chn_id, 5);
    // chn_id holds the channel argument (5), chnid the value from the input (2).
    EXPECT_EQ(a.block[5].entry[0].chnid, 2);
    EXPECT_EQ(a.block[5].entry[0].time, 30);

    ASSERT_EQ(write_whiteled_params_all(QXDB_PATH, &a.block[5], "motion_whiteled_params", 5), 0);
    EXPECT_EQ(text(get_white_params_json_object(5, "motion_whiteled_params")), R"([{"chnid":2,"mode":1,"time":30}])");
    // Another table or channel is kept apart.
    EXPECT_EQ(text(get_white_params_json_object(5, "videoloss_whiteled_params")), "[]");
    EXPECT_EQ(text(get_white_params_json_object(6, "motion_whiteled_params")), "[]");

    // Copies channel 5's block to every channel set in the mask, here 9, rewriting chn_id to 9.
    ASSERT_EQ(copy_whiteled_params(QXDB_PATH, "motion_whiteled_params", 5, 1ull << 9), 0);
    whiteled_key key{9, "motion_whiteled_params"};
    whiteled_block blk{};
    int count = 0;
    ASSERT_EQ(read_whiteled_params(QXDB_PATH, &blk, &key, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(blk.entry[0].chn_id, 9);
}

TEST_F(Codecs, WhiteLedLimitsAndBadInput)
{
    static whiteled_params rec;
    std::string arr;
    // Twenty entries are posted; only the first 16 are kept, the last with chnid 15.
    for (int i = 0; i < 20; ++i)
        arr += std::string(i ? "," : "") + "[" + std::to_string(i) + ",0,1]";
    ASSERT_EQ(get_white_params_by_json(63, &rec, parse(("{\"w\":[" + arr + "]}").c_str()), "w"), 0);
    EXPECT_EQ(rec.block[63].count, 16);
    EXPECT_EQ(rec.block[63].entry[15].chnid, 15);
    ASSERT_EQ(write_whiteled_params_all(QXDB_PATH, &rec.block[63], "t", 63), 0);
    json_object *out = get_white_params_json_object(63, "t");
    EXPECT_EQ(json_object_array_length(out), 16u);
    json_object_put(out);

    // Missing member, missing positions and keys, a channel without a block.
    EXPECT_EQ(get_white_params_by_json(1, &rec, parse("{}"), "w"), -1);
    // A one-element array leaves mode 0, and an object without the expected keys gives zeros, yet
    // both still count.
    ASSERT_EQ(get_white_params_by_json(1, &rec, parse(R"({"w":[[4],{"x":1}]})"), "w"), 0);
    EXPECT_EQ(rec.block[1].count, 2);
    EXPECT_EQ(rec.block[1].entry[0].chnid, 4);
    EXPECT_EQ(rec.block[1].entry[0].mode, 0);
    EXPECT_EQ(rec.block[1].entry[1].chnid, 0);
    EXPECT_EQ(rec.block[63].count, 0); // the whole record was cleared
    // Channels 64 and -1 are refused, so blocks exist for 0 to 63.
    EXPECT_EQ(get_white_params_by_json(64, &rec, parse(R"({"w":[]})"), "w"), -1);
    EXPECT_EQ(get_white_params_by_json(-1, &rec, parse(R"({"w":[]})"), "w"), -1);
}

TEST_F(Codecs, PeopleCountingWhiteLedFillsWithoutClearing)
{
    whiteled_param e[WHITELED_ENTRY_NUM];
    // Filling every entry with 9 shows which ones the call leaves untouched.
    for (auto &x : e)
        x = {9, 9, 9, 9};
    int filled = -1;
    // This form does not clear the array: only entry 0 changes, and filled reports 1.
    ASSERT_EQ(get_pcnt_white_params_by_json(3, e, parse(R"({"whiteInfo":[{"chnid":1,"mode":2,"time":3}]})"),
                                            "whiteInfo", &filled),
              0);
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(e[0].chn_id, 3);
    EXPECT_EQ(e[0].time, 3);
    EXPECT_EQ(e[1].chnid, 9);
    ASSERT_EQ(write_peoplecnt_wled_params(QXDB_PATH, e, filled, 3), 0);
    EXPECT_EQ(text(get_pcnt_white_params_json_object(3)), R"([{"chnid":1,"mode":2,"time":3}])");
    // Without the filled argument, a missing member still returns -1.
    EXPECT_EQ(get_pcnt_white_params_by_json(3, e, parse("{}"), "whiteInfo"), -1);
}

TEST_F(Codecs, HttpParamsAreCopiedAsDataAndCut)
{
    http_notification_params rec;
    // Percent escapes and printf-like specifiers stay as written; nothing decodes or formats them,
    // and 600 extra characters push the URL past its cut.
    std::string longurl = "http://h/%41%2525%d%s%n?" + std::string(600, 'u');
    std::string json = R"({"httpParams":{"url":")" + longurl + R"(","password":"p%1$s"}})";
    ASSERT_EQ(get_http_params_by_json(4, &rec, parse(json.c_str()), "httpParams"), 0);
    EXPECT_EQ(rec.chnId, 4);
    // The URL is cut to 512 characters.
    EXPECT_EQ(std::string(rec.url), longurl.substr(0, 512));
    // A missing username is stored empty.
    EXPECT_STREQ(rec.username, "");
    EXPECT_STREQ(rec.password, "p%1$s");
    ASSERT_EQ(write_http_notification_params(QXDB_PATH, &rec, "alarmin_http_notification_params", 4), 0);

    std::string out = text(get_http_params_json_object(4, "alarmin_http_notification_params"));
    EXPECT_EQ(out, R"({"chnId":4,"url":")" + longurl.substr(0, 512) + R"(","username":"","password":"p%1$s"})");
    // A channel with no stored row still answers, with its own chnId and empty texts.
    EXPECT_EQ(text(get_http_params_json_object(5, "alarmin_http_notification_params")),
              R"({"chnId":5,"url":"","username":"","password":""})");
    EXPECT_EQ(get_http_params_by_json(4, &rec, parse("{}"), "httpParams"), -1);

    // Copies channel 4's row to channel 8, which reads back under chnId 8.
    ASSERT_EQ(copy_http_notification_params(QXDB_PATH, "alarmin_http_notification_params", 4, 1ull << 8), 0);
    http_notification_params c{};
    ASSERT_EQ(read_http_notification_params(QXDB_PATH, &c, "alarmin_http_notification_params", 8), 0);
    EXPECT_EQ(c.chnId, 8);
    EXPECT_STREQ(c.password, "p%1$s");
}

TEST_F(Codecs, PtzEntriesStoredAllReportedWhenInUseWithoutPattern)
{
    // The second entry uses channel 0, which is stored but left out of the output.
    json_object *arr = parse(R"([{"acto_ptz_channel":3,"acto_ptz_type":1,"acto_ptz_preset":7,"acto_ptz_pattern":9},
                                 {"acto_ptz_channel":0,"acto_ptz_type":2,"acto_ptz_patrol":4},
                                 {"acto_ptz_channel":5,"acto_ptz_type":3,"acto_ptz_pattern":2}])");
    // 1 means the entries were stored.
    EXPECT_EQ(set_ptz_params_by_json(4, 1, arr), 1);
    ptz_action_param e[PTZ_PARAMS_NUM];
    int count = 0;
    ASSERT_EQ(read_ptz_params(QXDB_PATH, e, 1, 4, &count), 0);
    ASSERT_EQ(count, 3); // the unused entry is stored too
    EXPECT_EQ(e[1].acto_ptz_patrol, 4);
    EXPECT_EQ(e[0].acto_ptz_pattern, 9);
    // chn_id comes from the source argument, not from the input.
    EXPECT_EQ(e[2].chn_id, 4);
    // The output omits the pattern and fills a missing preset or patrol with 0.
    EXPECT_EQ(text(get_ptz_params_json_object(1, 4)),
              R"([{"acto_ptz_channel":3,"acto_ptz_type":1,"acto_ptz_preset":7,"acto_ptz_patrol":0},)"
              R"({"acto_ptz_channel":5,"acto_ptz_type":3,"acto_ptz_preset":0,"acto_ptz_patrol":0}])");
    // Event types are kept apart; a new array replaces the old entries.
    EXPECT_EQ(text(get_ptz_params_json_object(2, 4)), "[]");
    EXPECT_EQ(set_ptz_params_by_json(4, 1, parse(R"([{"acto_ptz_channel":1}])")), 1);
    ASSERT_EQ(read_ptz_params(QXDB_PATH, e, 1, 4, &count), 0);
    EXPECT_EQ(count, 1);

    // Bit 4 is the source itself; only channel 5 is read back here and holds one entry renamed to
    // 5.
    ASSERT_EQ(copy_ptz_params_all(QXDB_PATH, 1, 4, (1ull << 5) | (1ull << 4)), 0);
    ASSERT_EQ(read_ptz_params(QXDB_PATH, e, 1, 5, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(e[0].chn_id, 5);
}

TEST_F(Codecs, PtzRefusesChannelsNoEventHasAndCapsPeopleCounting)
{
    ptz_action_param e[PTZ_PARAMS_NUM];
    // 77 acts as a sentinel, showing that refused calls leave the array untouched.
    e[0].acto_ptz_channel = 77;
    json_object *one = parse(R"([{"acto_ptz_channel":2}])");
    EXPECT_EQ(get_ptz_params_by_json(64, 1, one, e), -1);
    EXPECT_EQ(get_ptz_params_by_json(-1, 1, one, e), -1);
    EXPECT_EQ(e[0].acto_ptz_channel, 77);
    // The setter returns 0 for a refused channel, a null input or a non-array.
    EXPECT_EQ(set_ptz_params_by_json(64, 1, one), 0);
    EXPECT_EQ(set_ptz_params_by_json(1, 1, nullptr), 0);
    EXPECT_EQ(set_ptz_params_by_json(1, 1, parse(R"({"a":1})")), 0);
    // Only the first 16 sources keep PTZ actions: channel 16 stores nothing.
    EXPECT_EQ(get_ptz_params_by_json(16, 1, one, e), -1);
    EXPECT_EQ(e[0].acto_ptz_channel, 77);
    EXPECT_EQ(set_ptz_params_by_json(16, 1, one), 0);
    EXPECT_EQ(text(get_ptz_params_json_object(1, 16)), "[]");
    // Channel 15 is accepted, and missing keys come back as 0.
    EXPECT_EQ(set_ptz_params_by_json(15, 1, one), 1);
    EXPECT_EQ(text(get_ptz_params_json_object(1, 15)),
              R"([{"acto_ptz_channel":2,"acto_ptz_type":0,"acto_ptz_preset":0,"acto_ptz_patrol":0}])");

    std::string arr;
    // Seventy entries, for channels 1 to 70.
    for (int i = 0; i < 70; ++i)
        arr += std::string(i ? "," : "") + "{\"acto_ptz_channel\":" + std::to_string(i + 1) + "}";
    ASSERT_EQ(get_ptz_params_by_json(0, 1, parse(("[" + arr + "]").c_str()), e), 0);
    // Entry 63 holds channel 64, so at least 64 entries are read into the array.
    EXPECT_EQ(e[63].acto_ptz_channel, 64);
    EXPECT_EQ(set_ptz_params_by_json(2, PTZ_EVENT_PEOPLECNT, parse(("[" + arr + "]").c_str())), 1);
    json_object *out = get_ptz_params_json_object(PTZ_EVENT_PEOPLECNT, 2);
    // People counting keeps only 16 of the 70.
    EXPECT_EQ(json_object_array_length(out), 16u);
    json_object_put(out);
}

TEST_F(Codecs, AudioFileMaskFromPresentEntries)
{
    // An empty database gives an empty mask.
    EXPECT_EQ(get_audio_file_id_mask(), 0u);
    for (int id : {0, 3, 9}) {
        alarm_audio_file f{};
        f.id = id;
        f.enable = 1;
        ASSERT_EQ(write_alarm_audio_file(QXDB_PATH, &f), 0);
    }
    alarm_audio_file off{};
    off.id = 4;
    off.enable = 2; // only 1 means present
    ASSERT_EQ(write_alarm_audio_file(QXDB_PATH, &off), 0);
    // Ids 0, 3 and 9 give 1 + 8 + 512 = 521; id 4 is left out.
    EXPECT_EQ(get_audio_file_id_mask(), (1u << 0) | (1u << 3) | (1u << 9));
}

TEST_F(Codecs, FileHelpers)
{
    // A NUL and a 0xff byte check that data is written and read as raw bytes.
    std::string bytes("a\0b\xff", 4);
    ASSERT_EQ(qx_wirte_file_data("/tmp/codec-file", bytes.data(), (int)bytes.size()), 0);
    int len = -1;
    char *data = qx_get_file_data("/tmp/codec-file", &len);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(std::string(data, 4), bytes);
    // A NUL is added after the data, and the caller frees the buffer with free.
    EXPECT_EQ(data[4], '\0');
    free(data);
    // Rooted: the file is under the device root, not in the real /tmp.
    EXPECT_EQ(access((store_test_root() + "/tmp/codec-file").c_str(), F_OK), 0);

    std::string big(100000, 'q');
    ASSERT_EQ(qx_wirte_file_data("/tmp/codec-file", big.data(), (int)big.size()), 0);
    data = qx_get_file_data("/tmp/codec-file", &len);
    ASSERT_NE(data, nullptr);
    // The whole 100000 bytes come back, and the rewrite replaced the earlier 4 bytes instead of
    // appending to them.
    EXPECT_EQ(len, 100000);
    free(data);

    len = 9;
    EXPECT_EQ(qx_get_file_data("/tmp/no-such-file", &len), nullptr);
    // The preset length is reset to 0 when the file is missing.
    EXPECT_EQ(len, 0);
    EXPECT_EQ(qx_get_file_data(nullptr, &len), nullptr);
    // A missing directory or null data returns -1.
    EXPECT_EQ(qx_wirte_file_data("/no-such-dir/x", "a", 1), -1);
    EXPECT_EQ(qx_wirte_file_data("/tmp/codec-file", nullptr, 3), -1);
}

} // namespace
