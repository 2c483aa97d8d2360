// The event action set: which record carries which member, requests into
// records, records into answers, and copies to other records and channels.

#include "modules/common/event_actions.h"

#include "json/kit.h"
#include "platform/paths.h"
#include "store/records/alarms.h"
#include "store/records/events.h"
#include "store/records/motion.h"
#include "store/records/people_counting.h"
#include "store/records/pos.h"
#include "store/records/smart_events.h"
#include "store_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace actions;
using webjson::copy_text;

// Value-initializes a record of type R and returns the carried bits that action_fields reports for
// it. This keeps the table check to one call per record type.
template <typename R>
uint32_t carried()
{
    R rec{};
    return action_fields(rec).carried;
}

// Every parsed or created object is kept in held until the test ends. The raw pointers the helpers
// return therefore stay valid for the whole test.
class EventActions : public ::testing::Test {
protected:
    json_object *parse(const char *text)
    {
        held.emplace_back(json_tokener_parse(text));
        EXPECT_NE(held.back(), nullptr) << text;
        return held.back().get();
    }
    json_object *object()
    {
        held.emplace_back(json_object_new_object());
        return held.back().get();
    }
    template <typename R>
    std::string answer(const R &rec, std::initializer_list<Member> order)
    {
        json_object *o = object();
        // Turns the record into a fresh object using only the members in order, in that order.
        actions_to_json(o, {action_fields(rec), {}, 0}, order);
        // Plain output lets the expected texts compare member order and spacing exactly.
        return json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN);
    }
    std::vector<webjson::JsonPtr> held;
};

// A field renamed in a record would silently drop its member from every
// request and answer of that record: the table must find exactly these.
TEST_F(EventActions, EachRecordCarriesTheMembersItHasFieldsFor)
{
    // Sets one bit for each member, so every case below is written as everything minus the members
    // that record lacks.
    const uint32_t everything = (1u << kMemberCount) - 1;
    const struct {
        const char *record;
        uint32_t carried;
        uint32_t expected;
    } cases[] = {
        {"alarm_in", carried<alarm_in>(), everything},
        {"alarm_chnIn_event", carried<alarm_chnIn_event>(), everything & ~(EmailEnable | TriSnapshot)},
        {"motion", carried<motion>(), everything & ~TriSnapshot},
        {"video_lost", carried<video_lost>(), everything & ~(TriSnapshot | TriChannels | PicChannels | EmailPic)},
        {"smart_event", carried<smart_event>(), everything & ~(TriSnapshot | EmailEnable)},
        {"pos_event", carried<pos_event>(), everything & ~(TriSnapshot | EmailEnable)},
        {"peoplecnt_event", carried<peoplecnt_event>(),
         everything & ~(TriSnapshot | EmailEnable | Enable | TriChannels)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.carried, c.expected) << c.record;
    // pos_event's chn_mask pointer points into the record itself. peoplecnt_event has a null
    // pointer, and TriChannels is also missing from its carried bits.
    pos_event ev{};
    EXPECT_EQ(action_fields(ev).chn_mask, &ev.chn_mask);
    peoplecnt_event group{};
    EXPECT_EQ(action_fields(group).chn_mask, nullptr);
}

TEST_F(EventActions, PresentMembersReplaceTheirFieldsAndAbsentOnesKeepThem)
{
    alarm_in rec{};
    rec.triAlarms = 7;
    rec.audioId = 3;
    copy_text(rec.triChnAlarms[0], "keep0");
    copy_text(rec.triChnAlarms[1], "keep1");
    copy_text(rec.tri_channels_pic, "pic");
    // 33 characters: bit 32 does not exist, the mask stops at 32.
    json_object *in = parse(R"({"interval":30,"email_pic_enable":1,"triChannels":"100000000000000000000000000000011",
                                "triChnAlarms":["new0"],"white_interval":"12x","triSnapshot":"1"})");
    EXPECT_TRUE(actions_from_json(in, 5, action_fields(rec), kDialogMembers));
    EXPECT_EQ(rec.interval, 30);
    EXPECT_EQ(rec.email_pic_enable, 1);
    // "12x" is stored as 12: only the leading digits are taken.
    EXPECT_EQ(rec.white_interval, 12);
    // triAlarms, audioId and tri_channels_pic are absent from the request, so their values stay.
    EXPECT_EQ(rec.triAlarms, 7);
    EXPECT_EQ(rec.audioId, 3);
    EXPECT_STREQ(rec.tri_channels_pic, "pic");
    EXPECT_STREQ(rec.triSnapshot, "1");
    EXPECT_EQ(static_cast<uint32_t>(rec.chn_mask), 0x80000001u);
    // The array's second position was left out: its text stays.
    EXPECT_STREQ(rec.triChnAlarms[0], "new0");
    EXPECT_STREQ(rec.triChnAlarms[1], "keep1");
    // Without the implication flags the switches are not touched.
    EXPECT_EQ(rec.enable, 0);

    alarm_in untouched = rec;
    // Returns false when none of the asked members is present. The record stays byte-identical,
    // and "enable" is ignored because Enable is not in kDialogMembers.
    EXPECT_FALSE(actions_from_json(parse(R"({"other":1,"enable":1})"), 5, action_fields(rec), kDialogMembers));
    EXPECT_EQ(memcmp(&rec, &untouched, sizeof rec), 0);
    // A member not asked for is not taken, though the record carries it.
    EXPECT_FALSE(actions_from_json(parse(R"({"interval":1})"), 5, action_fields(rec), kDialogMembers & ~Interval));
    EXPECT_EQ(rec.interval, 30);
}

TEST_F(EventActions, IntervalsMarkTheirSwitchesOnlyWhereAskedAndCarried)
{
    // Each implication flag lets one interval member set its switch to 2. The cases show this
    // happens only when that interval is the only one present: with both intervals and no flags,
    // and with audioId alone, the switches stay 0.
    const uint32_t both = kIntervalSetsEnable | kEmailIntervalSetsEmailEnable;
    const struct {
        const char *request;
        uint32_t implies;
        int32_t enable, email_enable;
    } cases[] = {
        {R"({"interval":5})", both, 2, 0},
        {R"({"email_interval":5})", both, 0, 2},
        {R"({"interval":5,"email_interval":5})", 0, 0, 0},
        {R"({"audioId":5})", both, 0, 0},
    };
    for (const auto &c : cases) {
        alarm_in rec{};
        actions_from_json(parse(c.request), 0, action_fields(rec), kDialogMembers, c.implies);
        EXPECT_EQ(rec.enable, c.enable) << c.request;
        EXPECT_EQ(rec.email_enable, c.email_enable) << c.request;
    }
    // A camera input has no e-mail switch: nothing is written beside it.
    alarm_chnIn_event cam{};
    // Every byte is filled with 0x11, so any stray write beside email_interval shows up in the
    // memcmp below.
    memset(&cam, 0x11, sizeof cam);
    alarm_chnIn_event before = cam;
    actions_from_json(parse(R"({"email_interval":9})"), 0, action_fields(cam), kDialogMembers, both);
    EXPECT_EQ(cam.email_interval, 9);
    cam.email_interval = before.email_interval;
    EXPECT_EQ(memcmp(&cam, &before, sizeof cam), 0);
}

TEST_F(EventActions, AnswersFollowTheListAndLeaveOutWhatTheRecordLacks)
{
    video_lost rec{};
    rec.enable = 1;
    rec.interval = 10;
    copy_text(rec.triChnAlarms[1], "01");
    // TriChannels is asked for but video_lost does not carry it, so the member is left out. The
    // two-element array keeps the empty first text.
    EXPECT_EQ(answer(rec, {Interval, Enable, TriChannels, TriChnAlarms}),
              R"({"interval":10,"enable":1,"triChnAlarms":["","01"]})");

    // Full-width texts without a terminator stay inside their fields.
    pos_event ev{};
    memset(ev.triChannels, '1', sizeof ev.triChannels);
    memset(ev.triChnAlarms, '0', sizeof ev.triChnAlarms);
    json_object *o = object();
    actions_to_json(o, {action_fields(ev), {}, 0}, {TriChannels, TriChnAlarms});
    // The full-width triChannels comes out with exactly the field's size. The second triChnAlarms
    // text comes out one byte shorter than its field.
    EXPECT_EQ(strlen(json_object_get_string(json_object_object_get(o, "triChannels"))), sizeof ev.triChannels);
    json_object *pair = json_object_object_get(o, "triChnAlarms");
    ASSERT_EQ(json_object_array_length(pair), 2u);
    EXPECT_EQ(strlen(json_object_get_string(json_object_array_get_idx(pair, 1))), sizeof ev.triChnAlarms[1] - 1);
}

TEST_F(EventActions, RequestAndAnswerAgreeOnEveryMember)
{
    const char *request = R"({"enable":1,"triAlarms":2,"interval":3,"audioId":4,"email_interval":5,)"
                          R"("email_pic_enable":6,"tri_channels_pic":"0101","ptz_interval":7,"alarmout_interval":8,)"
                          R"("white_interval":9,"http_notification_interval":10,"triChannels":"11",)"
                          R"("triChnAlarms":["a","b"]})";
    smart_event rec{};
    // Every member read from the request is written back to the same text and order. The "11" in
    // triChannels also sets chn_mask to 3.
    ASSERT_TRUE(actions_from_json(parse(request), 0, action_fields(rec), Enable | kDialogMembers));
    EXPECT_EQ(answer(rec, {Enable, TriAlarms, Interval, AudioId, EmailInterval, EmailPic, PicChannels, PtzInterval,
                           AlarmoutInterval, WhiteInterval, HttpInterval, TriChannels, TriChnAlarms}),
              request);
    EXPECT_EQ(rec.chn_mask, 3);
}

TEST_F(EventActions, CopiesGiveTheMembersAskedForAndKeepTheRest)
{
    alarm_in from{}, to{};
    from.enable = 2;
    from.interval = 60;
    copy_text(from.triChannels, "11");
    from.chn_mask = 3;
    copy_text(from.triChnAlarms[0], "x");
    copy_text(to.triChannels, "01");
    to.chn_mask = 2;
    to.audioId = 4;
    // AudioId is asked for, so to.audioId takes from's 0. TriChannels is not asked for, so both
    // its text and chn_mask stay.
    copy_action_fields(action_fields(from), action_fields(to), Enable | Interval | TriChnAlarms | AudioId);
    EXPECT_EQ(to.enable, 2);
    EXPECT_EQ(to.interval, 60);
    EXPECT_STREQ(to.triChnAlarms[0], "x");
    EXPECT_EQ(to.audioId, 0);
    EXPECT_STREQ(to.triChannels, "01");
    EXPECT_EQ(to.chn_mask, 2);
    // Copying TriChannels brings the text and chn_mask over together.
    copy_action_fields(action_fields(from), action_fields(to), TriChannels);
    EXPECT_STREQ(to.triChannels, "11");
    EXPECT_EQ(to.chn_mask, 3);
}

// Copies to the channels of a mask: a source without a schedule row leaves
// the targets' rows (the events' copies) or empties them (the inputs').
TEST_F(EventActions, CopyToMaskSkipsOrEmptiesAnAbsentSchedule)
{
    store_test_root();
    // Each case starts from an empty database, with a white-LED row on channel 3 and an
    // HTTP-notification row only on source channel 1.
    const ActionTables tables = {"test_white_sche", "test_white_params", "test_http_sche", "test_http_params", -1};
    week_schedule kept{};
    copy_text(kept.day[0].slot[0].start_time, "01:00");
    const struct {
        Absent absent;
        const char *expected;
    } cases[] = {{Absent::Skip, "01:00"}, {Absent::AsEmpty, ""}};
    for (const auto &c : cases) {
        drop_db(QXDB_PATH);
        ASSERT_EQ(write_whiteled_effective_schedule(QXDB_PATH, &kept, tables.white_schedule, 3), 0);
        week_schedule source{};
        copy_text(source.day[0].slot[0].start_time, "02:00");
        ASSERT_EQ(write_http_notification_schedule(QXDB_PATH, &source, tables.http_schedule, 1), 0);
        // Copies from channel 1 to channels 3 and 5. Channel 1 has no white-LED row, so the
        // absent-row policy alone decides what channel 3's row becomes.
        copy_action_tables(1, (1ull << 3) | (1ull << 5), tables, c.absent);
        week_schedule got;
        read_whiteled_effective_schedule(QXDB_PATH, &got, tables.white_schedule, 3);
        EXPECT_STREQ(got.day[0].slot[0].start_time, c.expected);
        // A row the source has reaches every channel of the mask.
        for (int ch : {3, 5}) {
            ASSERT_EQ(read_http_notification_schedule(QXDB_PATH, &got, tables.http_schedule, ch), 0) << ch;
            EXPECT_STREQ(got.day[0].slot[0].start_time, "02:00");
        }
        // Channel 4 is outside the mask and still has no row; the read reports that with 1.
        EXPECT_EQ(read_http_notification_schedule(QXDB_PATH, &got, tables.http_schedule, 4), 1);
    }
}

// A dialog's PTZ actions go where its "ptzChnId" and "ptzType" say; without
// either they once landed on channel 0, type 0: the first alarm input's.
TEST_F(EventActions, PtzActionsNeedBothTheirChannelAndTheirType)
{
    store_test_root();
    drop_db(QXDB_PATH);
    const char *entry = R"([{"acto_ptz_channel":3,"acto_ptz_type":1,"acto_ptz_preset":2,"acto_ptz_patrol":0}])";
    const struct {
        std::string dialog;
        bool stored;
        int channel, type;
    } cases[] = {
        {std::string(R"({"ptzParams":)") + entry + "}", false, 0, 0},
        {std::string(R"({"ptzType":0,"ptzParams":)") + entry + "}", false, 0, 0},
        {std::string(R"({"ptzChnId":0,"ptzParams":)") + entry + "}", false, 0, 0},
        {std::string(R"({"ptzChnId":4,"ptzType":1,"ptzParams":)") + entry + "}", true, 4, 1},
    };
    for (const auto &c : cases) {
        // Only a dialog with both ptzChnId and ptzType stores its entries. ptzChnId 0 alone still
        // stores nothing.
        EXPECT_EQ(store_ptz_actions(parse(c.dialog.c_str())), c.stored) << c.dialog;
        ptz_action_param got[PTZ_PARAMS_NUM] = {};
        int count = 0;
        // The read uses the dialog's type and channel. In the refused cases it checks that nothing
        // was stored under channel 0, type 0.
        read_ptz_params(QXDB_PATH, got, c.type, c.channel, &count, PTZ_PARAMS_NUM);
        EXPECT_EQ(count > 0 && got[0].acto_ptz_channel == 3, c.stored) << c.dialog;
    }
}

} // namespace
