// People counting (groups, their event actions, resets and report backups),
// the cameras' auto tracking, and the effective schedules of a channel's
// motion and smart events read and copied in one go.

#include "modules/cameras/cameras.h"

#include "daemon/ipc.h"
#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/cameras/wire_streams.h"
#include "store/codecs.h"
#include "store/records/events.h"
#include "store/records/motion.h"
#include "store/records/people_counting.h"
#include "store/records/smart_events.h"
#include "store/store.h"

#include <cstring>
#include <memory>

namespace cameras {

using namespace webjson;
namespace {

// Nine schedule kinds are answered and stored, one per key in kEventScheduleKeys, and each day of
// a schedule answers its first twelve slots.
enum { EVENT_SCHEDULE_KINDS = 9, SLOTS_ANSWERED = 12 };

// Kind 0 is the motion schedule; kinds 1..8 the smart-event kinds 0..7.
const char *const kEventScheduleKeys[EVENT_SCHEDULE_KINDS] = {
    "schedule_motion",          "schedule_region_entrance",  "schedule_region_exit",
    "schedule_advanced_motion", "schedule_tamper_detection", "schedule_line_crossing",
    "schedule_loitering",       "schedule_human_detection",  "schedule_people_counting",
};

// Maps the page's kind to a store call. For example, kind 5 ("schedule_line_crossing") reads
// smart-event kind 4 of the channel.
int read_event_schedule(int kind, int channel, week_schedule *out)
{
    if (kind == 0)
        return read_motion_effective_schedule(QXDB_PATH, out, channel);
    return read_smart_event_effective_schedule(QXDB_PATH, out, channel, kind - 1);
}

// Uses the same kind mapping as read_event_schedule, so a kind read under a key is written back
// under the same key.
int write_event_schedule(int kind, int channel, const week_schedule *in)
{
    if (kind == 0)
        return write_motion_effective_schedule(QXDB_PATH, in, channel);
    return write_smart_event_effective_schedule(QXDB_PATH, in, channel, kind - 1);
}

// Maps peoplecnt_settings members to their JSON keys. fields_to_json and present_fields_from_json
// use it to copy whole groups.
constexpr WireField kGroupFields[] = {
    WIRE_MEMBER(peoplecnt_settings, groupid, "groupid", nullptr),
    WIRE_MEMBER(peoplecnt_settings, enable, "enable", "enable"),
    WIRE_MEMBER(peoplecnt_settings, stays, "stays", "stays"),
    WIRE_MEMBER(peoplecnt_settings, liveview_auto_reset, "liveview_auto_reset", "liveview_auto_reset"),
    WIRE_MEMBER(peoplecnt_settings, auto_day, "auto_day", "auto_day"),
    WIRE_MEMBER(peoplecnt_settings, liveview_font_size, "liveview_font_size", "liveview_font_size"),
    WIRE_MEMBER(peoplecnt_settings, name, "name", "name"),
    WIRE_MEMBER(peoplecnt_settings, auto_day_time, "auto_day_time", "auto_day_time"),
    WIRE_MEMBER(peoplecnt_settings, tri_channels, "tri_channels", "tri_channels"),
    WIRE_MEMBER(peoplecnt_settings, liveview_green_tips, "liveview_green_tips", "liveview_green_tips"),
    WIRE_MEMBER(peoplecnt_settings, liveview_red_tips, "liveview_red_tips", "liveview_red_tips"),
};
constexpr WireTable kGroupTable = WIRE_TABLE(kGroupFields, sizeof(peoplecnt_settings));
// wire_fields_fit is checked at compile time, so a member table that does not fit the record size
// does not build.
static_assert(wire_fields_fit(kGroupTable));

// Maps the members of one peoplecnt_report entry to their JSON keys. The same table serves both
// the report list that is read and the one that is written.
constexpr WireField kReportFields[] = {
    WIRE_MEMBER(peoplecnt_report, reportType, "reportType", "reportType"),
    WIRE_MEMBER(peoplecnt_report, enable, "enable", "enable"),
    WIRE_MEMBER(peoplecnt_report, triChannels, "triChannels", "triChannels"),
    WIRE_MEMBER(peoplecnt_report, triGroups, "triGroups", "triGroups"),
    WIRE_MEMBER(peoplecnt_report, stayLengthType, "stayLengthType", "stayLengthType"),
    WIRE_MEMBER(peoplecnt_report, stayLengthValue, "stayLengthValue", "stayLengthValue"),
    WIRE_MEMBER(peoplecnt_report, backupDay, "backupDay", "backupDay"),
    WIRE_MEMBER(peoplecnt_report, backupTime, "backupTime", "backupTime"),
    WIRE_MEMBER(peoplecnt_report, fileFormat, "fileFormat", "fileFormat"),
    WIRE_MEMBER(peoplecnt_report, timeRange, "timeRange", "timeRange"),
    WIRE_MEMBER(peoplecnt_report, backupTo, "backupTo", "backupTo"),
    WIRE_MEMBER(peoplecnt_report, lineMask, "lineMask", "lineMask"),
};
constexpr WireTable kReportTable = WIRE_TABLE(kReportFields, sizeof(peoplecnt_report));
static_assert(wire_fields_fit(kReportTable));

// The week_schedule is allocated per call and freed when the function returns, after
// get_schedule_json_object has converted it. The group index is passed as the read call's third
// argument.
json_object *schedule_json(int (*read)(const char *, week_schedule *, int), int group)
{
    auto schedule = std::make_unique<week_schedule>();
    read(QXDB_PATH, schedule.get(), group);
    return get_schedule_json_object(schedule.get());
}

// The action object of a group ("/2069", and the "dialog" of "/2066").
json_object *group_action_json(int group)
{
    // The event record is read fresh for each call. Its action fields feed every actions_to_json
    // call below.
    peoplecnt_event rec;
    read_peoplecnt_event(QXDB_PATH, &rec, group);
    json_object *o = json_object_new_object();
    add_int(o, "chnid", group);
    using namespace actions;
    // The group keeps its white-LED actions apart (whiteInfo below).
    const ActionSource set{action_fields(rec), {}, group};
    // The order of the actions_to_json and add_member calls sets the order of the keys in the
    // answered object.
    actions_to_json(o, set,
                    {TriAlarms, Interval, EmailInterval, EmailPic, PicChannels, PtzInterval, AlarmoutInterval,
                     WhiteInterval});
    // The group has no effective schedule of its own: the page shows the
    // audible one under both names.
    add_member(o, "effective", schedule_json(read_peoplecnt_audible_schedule, group));
    add_member(o, "audible", schedule_json(read_peoplecnt_audible_schedule, group));
    add_member(o, "email", schedule_json(read_peoplecnt_email_schedule, group));
    add_member(o, "ptz", schedule_json(read_peoplecnt_ptz_schedule, group));
    actions_to_json(o, set, {TriChnAlarms});
    add_member(o, "white", schedule_json(read_peoplecnt_wled_schedule, group));
    add_member(o, "whiteInfo", get_pcnt_white_params_json_object(group));
    actions_to_json(o, set, {AudioId, AudioIdMask});
    return o;
}

} // namespace

// ---- /2035, /2036: effective schedules of a channel's events ----

Answer on_get_chn_event_schedules(const char *param)
{
    // An unparsable body is refused with a JSON error. An out-of-range channel gets an empty
    // answer instead.
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    int32_t channel = get_int(body.get(), "channel");
    if (!valid_channel(channel))
        return {};
    JsonPtr out(json_object_new_object());
    // One heap schedule is reused for all nine kinds. Each read overwrites it before its days are
    // converted.
    auto schedule = std::make_unique<week_schedule>();
    for (int kind = 0; kind < EVENT_SCHEDULE_KINDS; ++kind) {
        read_event_schedule(kind, channel, schedule.get());
        json_object *days = json_object_new_array();
        for (const schedule_day &day : schedule->day) {
            json_object *slots = json_object_new_array();
            for (int s = 0; s < SLOTS_ANSWERED; ++s) {
                const schedule_slot &slot = day.slot[s];
                // A slot whose start text is empty is answered as "00:00" to "00:00" with action
                // 0. Its stored end time and action type are not shown.
                bool empty = slot.start_time[0] == '\0';
                json_object *o = json_object_new_object();
                if (empty) {
                    add_text(o, "startTime", "00:00");
                    add_text(o, "endTime", "00:00");
                    add_int(o, "actionType", 0);
                } else {
                    add_text_field(o, "startTime", slot.start_time);
                    add_text_field(o, "endTime", slot.end_time);
                    add_int(o, "actionType", slot.action_type);
                }
                json_object_array_add(slots, o);
            }
            json_object_array_add(days, slots);
        }
        // Each kind becomes an array of days, and each day is an array of twelve slot objects,
        // under that kind's key.
        add_member(out.get(), kEventScheduleKeys[kind], days);
    }
    return Answer::json(out.get());
}

Answer on_set_chn_event_schedules(const char *param)
{
    JsonPtr body;
    int32_t channel = 0;
    Answer refusal;
    // indexed_body parses the body and checks "channel" against CHANNEL_COUNT. On failure, refusal
    // holds the answer to return.
    if (!indexed_body(param, "channel", CHANNEL_COUNT, CGI_JSON, CGI_JSON, body, channel, refusal))
        return refusal;
    // Only kinds in the range start to end, bounds included, are written. For example, start 1 and
    // end 8 leave the motion schedule alone. A start greater than end writes nothing.
    int32_t start = get_int(body.get(), "start");
    int32_t end = get_int(body.get(), "end");
    auto schedule = std::make_unique<week_schedule>();
    {
        // All the writes share one store transaction. change_stored reports whether it committed,
        // and a failure answers a JSON error instead of "OK".
        StoreTransaction tx(QXDB_PATH);
        for (int kind = 0; kind < EVENT_SCHEDULE_KINDS; ++kind) {
            if (kind < start || kind > end)
                continue;
            // A kind the page did not send keeps its stored schedule.
            if (get_schedule_by_json(body.get(), kEventScheduleKeys[kind], schedule.get()) == 0)
                write_event_schedule(kind, channel, schedule.get());
        }
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    return Answer::text("OK");
}

// ---- /2054, /2055: auto tracking ----

Answer on_cgi_get_auto_tracking_status(const char *param) { return channel_query(param, 3294); }

// The reply must hold at least one record. The payload is copied into a heap AutoTrackingReply of
// its full size before its fields and schedule are turned into JSON.
int on_cgi_get_auto_tracking_status_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    auto rec = std::make_unique<AutoTrackingReply>();
    memcpy(rec.get(), payload, sizeof *rec);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), rec.get(), sizeof *rec, kAutoTrackingReplyTable);
    add_member(out.get(), "schedule", get_schedule_json_object(&rec->schedule));
    return ipc_reply_json(out.get());
}

Answer on_cgi_set_auto_tracking_status(const char *param)
{
    JsonPtr body;
    int32_t chnid = 0;
    Answer refusal;
    // The channel is taken from "chnid" and must be below CHANNEL_COUNT.
    if (!indexed_body(param, "chnid", CHANNEL_COUNT, CGI_JSON, CGI_JSON, body, chnid, refusal))
        return refusal;
    json_object *b = body.get();
    auto set = std::make_unique<AutoTrackingSet>();
    // Zeroing first leaves every member the body does not set at zero, including the schedule when
    // "schedule" is absent.
    memset(set.get(), 0, sizeof *set);
    const char *channels = get_text(b, "channels", "");
    // Character n of "channels" that is '1' sets bit n, for up to 64 characters. The requested
    // channel's own bit is always added. For example, "0101" with chnid 0 gives bits 0, 1 and 3, a
    // mask of 11.
    for (int n = 0; n < 64 && channels[n] != '\0'; ++n)
        if (channels[n] == '1')
            set->chn_mask |= uint64_t{1} << n;
    set->chn_mask |= uint64_t{1} << chnid;
    fields_from_json(b, set.get(), kAutoTrackingSetTable);
    // The camera reads a single byte here.
    unsigned char report = static_cast<unsigned char>(get_int(b, "reportMotion"));
    // This runs after fields_from_json, so this single byte overrides whatever the table wrote at
    // reportMotion.
    memcpy(&set->reportMotion, &report, 1);
    if (has(b, "schedule"))
        get_schedule_by_json(b, "schedule", &set->schedule);
    // The answer of the exchange is returned as is. on_cgi_set_auto_tracking_status_cb passes the
    // daemon's result to the page.
    return exchange(3375, set.get(), sizeof *set, CGI_JSON).answer;
}

int on_cgi_set_auto_tracking_status_cb(int count, const void *payload, uint32_t length)
{
    return reply_res(count, payload, length);
}

// ---- /2066, /2067: counting groups ----

Answer on_cgi_get_peoplecnt_settings(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    // Any nonzero "action" adds to each group a "dialog" object with its event actions and PTZ
    // parameters. This makes the answer much larger.
    bool dialog = get_int(body.get(), "action") != 0;
    json_object *groups = json_object_new_array();
    // Every group from 0 to PEOPLECNT_GROUP_NUM - 1 is answered, in index order, whatever it
    // holds.
    for (int g = 0; g < PEOPLECNT_GROUP_NUM; ++g) {
        peoplecnt_settings rec;
        read_peoplecnt_setting(QXDB_PATH, &rec, g);
        json_object *o = json_object_new_object();
        fields_to_json(o, &rec, sizeof rec, kGroupTable);
        if (dialog) {
            json_object *action = group_action_json(g);
            add_member(action, "ptzParams", get_ptz_params_json_object(PTZ_EVENT_PEOPLECNT, g));
            add_member(o, "dialog", action);
        }
        json_object_array_add(groups, o);
    }
    JsonPtr out(json_object_new_object());
    add_member(out.get(), "groups", groups);
    return Answer::json(out.get());
}

Answer on_cgi_set_peoplecnt_settings(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    json_object *list = array_member(body.get(), "groups");
    {
        // All groups are read first, then overlaid and written back together. A group the list
        // leaves out keeps its stored settings.
        StoreTransaction tx(QXDB_PATH);
        peoplecnt_settings groups[PEOPLECNT_GROUP_NUM];
        for (int g = 0; g < PEOPLECNT_GROUP_NUM; ++g)
            read_peoplecnt_setting(QXDB_PATH, &groups[g], g);
        // List position i updates group i. Entries past PEOPLECNT_GROUP_NUM are ignored, and an
        // entry that element does not return is skipped. Only the keys an entry carries change its
        // group.
        for (size_t i = 0; i < PEOPLECNT_GROUP_NUM && i < array_length(list); ++i)
            if (json_object *element_obj = element(list, i))
                present_fields_from_json(element_obj, &groups[i], kGroupTable);
        write_peoplecnt_settings(QXDB_PATH, groups, PEOPLECNT_GROUP_NUM);
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    // The daemon is told only after the transaction is committed. It gets a single zero integer as
    // payload.
    int32_t zero = 0;
    return exchange(2290, &zero, sizeof zero, CGI_JSON).answer;
}

int on_cgi_set_peoplecnt_settings_cb(int count, const void *payload, uint32_t length)
{
    return reply_res(count, payload, length);
}

// ---- /2069, /2070: a group's event actions ----

Answer on_cgi_get_peoplecnt_action(const char *param)
{
    JsonPtr body;
    int32_t group = 0;
    Answer refusal;
    // "groupid" must be below PEOPLECNT_GROUP_NUM. Otherwise refusal is returned.
    if (!indexed_body(param, "groupid", PEOPLECNT_GROUP_NUM, CGI_JSON, CGI_JSON, body, group, refusal))
        return refusal;
    JsonPtr out(group_action_json(group));
    return Answer::json(out.get());
}

Answer on_cgi_set_peoplecnt_action(const char *param)
{
    JsonPtr body;
    int32_t group = 0;
    Answer refusal;
    if (!indexed_body(param, "groupid", PEOPLECNT_GROUP_NUM, CGI_JSON, CGI_JSON, body, group, refusal))
        return refusal;
    json_object *b = body.get();
    {
        StoreTransaction tx(QXDB_PATH);
        // One schedule buffer serves all four kinds. Each is written only when its key parsed, so
        // a schedule the page did not send keeps its stored value.
        auto schedule = std::make_unique<week_schedule>();
        if (get_schedule_by_json(b, "audible", schedule.get()) == 0)
            write_peoplecnt_audible_schedule(QXDB_PATH, schedule.get(), group);
        if (get_schedule_by_json(b, "email", schedule.get()) == 0)
            write_peoplecnt_email_schedule(QXDB_PATH, schedule.get(), group);
        if (get_schedule_by_json(b, "ptz", schedule.get()) == 0)
            write_peoplecnt_ptz_schedule(QXDB_PATH, schedule.get(), group);
        if (get_schedule_by_json(b, "white", schedule.get()) == 0)
            write_peoplecnt_wled_schedule(QXDB_PATH, schedule.get(), group);

        // The stored record is read first, so action fields missing from the body keep their
        // values when the record is written back.
        peoplecnt_event rec;
        read_peoplecnt_event(QXDB_PATH, &rec, group);
        rec.groupid = group;
        whiteled_param white[WHITELED_ENTRY_NUM] = {};
        int filled = 0;
        // filled receives how many white-LED entries were parsed. Only that many are written.
        if (get_pcnt_white_params_by_json(group, white, b, "whiteInfo", &filled) == 0)
            write_peoplecnt_wled_params(QXDB_PATH, white, filled, group);
        // The group's white-LED actions are a list of its own (whiteInfo above).
        actions::store_action_tables(b, group, {nullptr, nullptr, PEOPLECNT_HTTP_SCHEDULE, PEOPLECNT_HTTP_PARAMS});
        // The record is written only if an action field or the PTZ parameters changed. Otherwise
        // the stored event stays as it was.
        bool changed = actions::actions_from_json(b, group, actions::action_fields(rec), actions::kDialogMembers);
        if (set_ptz_params_by_json(group, PTZ_EVENT_PEOPLECNT, array_member(b, "ptzParams")) == 1)
            changed = true;
        if (changed)
            write_peoplecnt_event(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    // The daemon gets the group and -1 as two integers, after the commit.
    int32_t payload[2] = {group, -1};
    return exchange(2293, payload, sizeof payload, CGI_JSON).answer;
}

int on_cgi_set_peoplecnt_action_cb(int count, const void *payload, uint32_t length)
{
    return reply_res(count, payload, length);
}

// ---- /2071, /2072: resets ----

Answer on_cgi_set_peoplecnt_db_reset(const char *param)
{
    // A valid "groupid" is sent with its own message number. The database reset and the live-view
    // reset differ only in that number.
    return index_query(param, "groupid", PEOPLECNT_GROUP_NUM, 2291);
}

Answer on_cgi_set_peoplecnt_liveview_reset(const char *param)
{
    return index_query(param, "groupid", PEOPLECNT_GROUP_NUM, 2292);
}

int on_cgi_set_peoplecnt_db_reset_cb(int count, const void *payload, uint32_t length)
{
    return reply_res(count, payload, length);
}

int on_cgi_set_peoplecnt_liveview_reset_cb(int count, const void *payload, uint32_t length)
{
    return reply_res(count, payload, length);
}

// ---- /2075, /2076: automatic backup of the counting reports ----

Answer on_cgi_get_report_auto_backup(const char *)
{
    // Every report entry of the stored record is answered, in index order.
    peoplecnt_auto_backup rec;
    read_peoplecnt_auto_backup(QXDB_PATH, &rec);
    json_object *list = json_object_new_array();
    for (const peoplecnt_report &entry : rec.report) {
        json_object *o = json_object_new_object();
        fields_to_json(o, &entry, sizeof entry, kReportTable);
        json_object_array_add(list, o);
    }
    JsonPtr out(json_object_new_object());
    add_member(out.get(), "report", list);
    // "email" is always answered as 1, whatever is stored.
    add_int(out.get(), "email", 1);
    return Answer::json(out.get());
}

Answer on_cgi_set_report_auto_backup(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    json_object *list = array_member(body.get(), "report");
    {
        StoreTransaction tx(QXDB_PATH);
        peoplecnt_auto_backup rec;
        // Like the group settings, the stored record is overlaid entry by entry. Position i
        // updates report i, up to PEOPLECNT_REPORT_NUM, and only the keys an entry carries change.
        read_peoplecnt_auto_backup(QXDB_PATH, &rec);
        for (size_t i = 0; i < PEOPLECNT_REPORT_NUM && i < array_length(list); ++i)
            if (json_object *entry = element(list, i))
                present_fields_from_json(entry, &rec.report[i], kReportTable);
        write_peoplecnt_auto_backup(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    // The daemon is notified with no payload once the new settings are committed.
    return exchange(1423, nullptr, 0, CGI_JSON).answer;
}

// Whatever the daemon made of it, the page is told the backup was set.
int on_cgi_set_report_auto_backup_cb(int, const void *, uint32_t)
{
    // The daemon's count and payload are not read. The answer is always {"res": 0}.
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "res", 0);
    return ipc_reply_json(out.get());
}

} // namespace cameras
