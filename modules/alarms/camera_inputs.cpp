// The cameras' alarm inputs: their live state from the daemon, their names,
// and the action set of each (channel, alarm index) with copies to other
// channels.

#include "modules/alarms/alarms.h"

#include "frontend/web_utils.h"
#include "modules/change.h"
#include "store/records/events.h"
#include "store/store.h"

#include <algorithm>
#include <cstdio>

namespace alarms {

using namespace webjson;
namespace {

// The event-action table names of one alarm index.
struct ChnInTables {
    // Each buffer holds one table name formatted for a single alarm index; snprintf cuts a name
    // longer than 63 characters instead of running past the 64 bytes.
    char white_schedule[64];
    char white_params[64];
    char http_schedule[64];
    char http_params[64];
    // Built from the four buffers above plus the event id derived from the alarm index, and handed
    // to the actions helpers as the tables of this index.
    actions::ActionTables where;
    explicit ChnInTables(int alarmid)
    {
        snprintf(white_schedule, sizeof white_schedule, ALARM_CHNIN_WHITELED_SCHEDULE, alarmid);
        snprintf(white_params, sizeof white_params, ALARM_CHNIN_WHITELED_PARAMS, alarmid);
        snprintf(http_schedule, sizeof http_schedule, ALARM_CHNIN_HTTP_SCHEDULE, alarmid);
        snprintf(http_params, sizeof http_params, ALARM_CHNIN_HTTP_PARAMS, alarmid);
        where = {white_schedule, white_params, http_schedule, http_params, converse_chn_alarmid_to_event_in(alarmid)};
    }
    // Copy and assignment are deleted, so every ChnInTables is built in place from an alarm index
    // and `where` stays beside the buffers it was filled from.
    ChnInTables(const ChnInTables &) = delete;
    ChnInTables &operator=(const ChnInTables &) = delete;
};

// Builds one element of the "alarm" array for alarm index k of channel chnid. Enable, type and
// status come live from the daemon reply at k. The name, the four schedules and the action members
// come from the store.
json_object *alarm_input_entry(const CameraAlarmInReply &reply, int chnid, int k)
{
    alarm_chnIn_event rec;
    read_alarm_chnIn_event(QXDB_PATH, &rec, chnid, k);
    alarm_chnIn_event_name name;
    read_alarm_chnIn_event_name(QXDB_PATH, &name, chnid, k);
    const ChnInTables tables(k);
    week_schedule effective, audible, mail, ptz;
    read_alarm_chnIn_effective_schedule(QXDB_PATH, &effective, chnid, k);
    read_alarm_chnIn_audible_schedule(QXDB_PATH, &audible, chnid, k);
    read_alarm_chnIn_mail_schedule(QXDB_PATH, &mail, chnid, k);
    read_alarm_chnIn_ptz_schedule(QXDB_PATH, &ptz, chnid, k);

    using namespace actions;
    const ActionSource set{action_fields(rec), tables.where, chnid};
    json_object *e = json_object_new_object();
    add_int(e, "alarmEnable", reply.alarmEnable[k]);
    add_int(e, "alarmType", reply.alarmType[k]);
    add_int(e, "alarmStatus", reply.alarmStatus[k]);
    add_text_field(e, "alarmName", name.name);
    add_member(e, "effective", get_schedule_json_object(&effective));
    add_member(e, "audible", get_schedule_json_object(&audible));
    // Each group of action members follows the schedule it belongs to. The element reads
    // effective, then audible with its interval and audio ids, then email with its picture
    // settings, then ptz and every remaining action.
    actions_to_json(e, set, {Interval, AudioId, AudioIdMask});
    add_member(e, "email", get_schedule_json_object(&mail));
    actions_to_json(e, set, {EmailInterval, EmailPic, PicChannels});
    add_member(e, "ptz", get_schedule_json_object(&ptz));
    actions_to_json(e, set,
                    {PtzInterval, PtzParams, AlarmoutInterval, TriAlarms, TriChannels, TriChnAlarms, White, WhiteInfo,
                     WhiteInterval, HttpInterval, HttpSche, HttpParams});
    return e;
}

// One "dialog" element of "/6025": its action set stored for (chnid,
// alarmid) and, with a copy mask, copied to the same alarm index of every
// masked channel.
void store_dialog(json_object *d, int32_t chnid, int32_t alarmid, uint64_t mask)
{
    const ChnInTables tables(alarmid);
    week_schedule s;
    // A schedule is written only when get_schedule_by_json returns 0 for its member; any other
    // result keeps the stored schedule of that index.
    if (get_schedule_by_json(d, "effective", &s) == 0)
        write_alarm_chnIn_effective_schedule(QXDB_PATH, &s, chnid, alarmid);
    if (get_schedule_by_json(d, "audible", &s) == 0)
        write_alarm_chnIn_audible_schedule(QXDB_PATH, &s, chnid, alarmid);
    if (get_schedule_by_json(d, "email", &s) == 0)
        write_alarm_chnIn_mail_schedule(QXDB_PATH, &s, chnid, alarmid);
    if (get_schedule_by_json(d, "ptz", &s) == 0)
        write_alarm_chnIn_ptz_schedule(QXDB_PATH, &s, chnid, alarmid);
    actions::store_action_tables(d, chnid, tables.where);

    // The record of the element's own alarm index, whatever its position.
    alarm_chnIn_event rec;
    read_alarm_chnIn_event(QXDB_PATH, &rec, chnid, alarmid);
    // actions_from_json updates rec's action fields from the element and reports whether any
    // changed. The record is written once, and only when that call or store_ptz_actions reports a
    // change.
    bool changed =
        actions::actions_from_json(d, chnid, actions::action_fields(rec), actions::kDialogMembers, kInputActionImplies);
    if (actions::store_ptz_actions(d))
        changed = true;
    if (changed)
        write_alarm_chnIn_event(QXDB_PATH, &rec);
    if (!mask)
        return;

    // Each schedule is read back from the store rather than taken from s, because s holds only the
    // last schedule parsed. Reading back gives the targets the value now stored, whether the
    // element just wrote it or left it as it was.
    read_alarm_chnIn_effective_schedule(QXDB_PATH, &s, chnid, alarmid);
    copy_alarm_chnIn_effective_schedules(QXDB_PATH, &s, alarmid, mask);
    read_alarm_chnIn_audible_schedule(QXDB_PATH, &s, chnid, alarmid);
    copy_alarm_chnIn_audible_schedules(QXDB_PATH, &s, alarmid, mask);
    read_alarm_chnIn_mail_schedule(QXDB_PATH, &s, chnid, alarmid);
    copy_alarm_chnIn_mail_schedules(QXDB_PATH, &s, alarmid, mask);
    read_alarm_chnIn_ptz_schedule(QXDB_PATH, &s, chnid, alarmid);
    copy_alarm_chnIn_ptz_schedules(QXDB_PATH, &s, alarmid, mask);
    actions::copy_action_tables(chnid, mask, tables.where, actions::Absent::AsEmpty);
    // The record is read again after the table copy, so copy_alarm_chnIn_events spreads what the
    // store now holds for (chnid, alarmid) to the channels in the mask.
    read_alarm_chnIn_event(QXDB_PATH, &rec, chnid, alarmid);
    copy_alarm_chnIn_events(QXDB_PATH, &rec, mask);
}

// A dialog element whose alarmId is not an integer in 0..ALARM_CHN_IN_NUM-1 fails these rules and
// is skipped by the dialog lambda of on_set_camera_alarm_input.
constexpr MemberRule kDialogRules[] = {int_rule("alarmId", 0, ALARM_CHN_IN_NUM - 1)};

} // namespace

// Checks the channel with kCameraChannelRules, then asks the daemon for the alarm inputs of that
// channel. The reply reaches on_get_ipc_alarm_in_cb through on_alarm_ipc_callback, and its answer
// becomes this request's answer.
Answer on_get_camera_alarm_input(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!members_ok(o, kCameraChannelRules))
        return Answer::error(CGI_JSON);
    CameraAlarmInQuery query;
    // Zeroing first leaves every byte not set below at zero before the struct is passed on by
    // size.
    memset(&query, 0, sizeof query);
    query.chnid = get_int(o, "chnid");
    query.alarmCnt = CAMERA_ALARM_IN_QUERY_COUNT;
    // The reply handler reads the store for the channel asked about.
    return ipc_exchange(on_alarm_ipc_callback, 3298, &query, sizeof query, CGI_JSON, &query.chnid).answer;
}

int on_get_ipc_alarm_in_cb(int count, const void *payload, uint32_t length)
{
    // A reply without a record gets an error answer.
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    CameraAlarmInReply reply;
    ipc_get_record(payload, length, 0, &reply);
    JsonPtr answer(json_object_new_object());
    add_int(answer.get(), "chnid", reply.chnid);
    add_int(answer.get(), "alarmCnt", reply.alarmCnt);
    json_object *list = json_object_new_array();
    // The daemon's count is clamped before it indexes anything: a negative count gives an empty
    // list, and one above ALARM_CHN_IN_NUM stops there, while "alarmCnt" still reports the raw
    // value.
    const int n = std::clamp(reply.alarmCnt, 0, int32_t{ALARM_CHN_IN_NUM});
    // The store is read for the channel asked about, which the handler checked.
    const int32_t *asked = ipc_exchange_context_as<int32_t>();
    for (int k = 0; k < n; ++k)
        json_object_array_add(list, alarm_input_entry(reply, asked ? *asked : -1, k));
    add_member(answer.get(), "alarm", list);
    return ipc_reply_json(answer.get());
}

// set_camera_alarms receives two lambdas. dialog stores one action-set element with its copy mask.
// alarm fills entry k of the set and writes that alarm's name to the store.
Answer on_set_camera_alarm_input(const char *param)
{
    // Ties the set's alarm array to ALARM_CHN_IN_NUM at compile time, so an index kept below that
    // constant fits set.alarm.
    static_assert(std::extent_v<decltype(CameraAlarmInSet::alarm)> == ALARM_CHN_IN_NUM);
    auto dialog = [](json_object *d, int32_t chnid, uint64_t mask) {
        if (members_ok(d, kDialogRules))
            store_dialog(d, chnid, get_int(d, "alarmId"), mask);
    };
    auto alarm = [](json_object *a, int32_t k, int32_t chnid, uint64_t, CameraAlarmInSet &set) {
        set.alarm[k].alarmEnable = get_int(a, "alarmEnable");
        // The entry's alarmId is its position k; an alarmId member of the JSON entry is not read.
        set.alarm[k].alarmId = k;
        set.alarm[k].alarmType = get_int(a, "alarmType");
        alarm_chnIn_event_name name;
        // The name record is rebuilt from zero rather than read, so fields other than chnid,
        // alarmid and the name are stored as zero. A missing alarmName is stored as NULL_TEXT, and
        // the copy mask is not used for names.
        memset(&name, 0, sizeof name);
        name.chnid = chnid;
        name.alarmid = k;
        copy_member_text(name.name, a, "alarmName", NULL_TEXT);
        write_alarm_chnIn_event_name(QXDB_PATH, &name);
    };
    return set_camera_alarms<CameraAlarmInSet>(param, 3325, 1417, dialog, alarm);
}

} // namespace alarms
