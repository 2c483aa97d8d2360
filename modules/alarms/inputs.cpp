// The recorder's own alarm inputs: the older requests of the basic fields
// and legacy schedule, and the action set of each input with its copies to
// other inputs.

#include "modules/alarms/alarms.h"

#include "frontend/web_utils.h"
#include "modules/change.h"
#include "store/records/events.h"
#include "store/store.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace alarms {

using namespace webjson;
namespace {

enum { LEGACY_SLOTS = 12, LEGACY_DAYS = 8, LEGACY_ACTION = 6 };

// What a copy gives the inputs of "copyChn": the recorded and pictured
// channels stay the target's own.
constexpr uint32_t kCopiedActionMembers =
    actions::Enable | actions::TriAlarms | actions::Interval | actions::EmailEnable | actions::EmailInterval |
    actions::TriSnapshot | actions::TriChnAlarms | actions::PtzInterval | actions::AlarmoutInterval |
    actions::WhiteInterval | actions::HttpInterval | actions::EmailPic | actions::AudioId;

// Unlike the camera inputs, whose table names depend on the alarm index, every recorder input
// shares these fixed names; the input id passed beside them picks the rows.
const actions::ActionTables kInputTables = {ALARMIN_WHITELED_SCHEDULE, ALARMIN_WHITELED_PARAMS, ALARMIN_HTTP_SCHEDULE,
                                            ALARMIN_HTTP_PARAMS, ALARMIN_PTZ_EVENT};

// An "alarm" object fails as a whole when any of these holds: id is not an input index, enable is
// outside 0..2, type is outside 0..1, triChannels is absent, or triAlarms or interval is negative.
constexpr MemberRule kAlarmRules[] = {
    int_rule("id", 0, ALARM_IN_NUM - 1), int_rule("enable", 0, 2), int_rule("type", 0, 1), present("triChannels"),
    not_negative("triAlarms"),           not_negative("interval"),
};
constexpr MemberRule kInputRules[] = {int_rule("alarmId", 0, ALARM_IN_NUM - 1)};

// The "alarm" object of "/6062" and "/6064", or null when it fails the checks.
json_object *checked_alarm(json_object *body)
{
    json_object *a = member(body, "alarm");
    return members_ok(a, kAlarmRules) ? a : nullptr;
}

// Overwrites the fields the basic requests carry. enable is left to the caller, since /6062 sets
// it and /6064 keeps the stored value. A missing name is stored as NULL_TEXT and a missing
// triChannels as empty text.
void set_basic_fields(alarm_in &rec, json_object *a)
{
    rec.id = get_int(a, "id");
    copy_member_text(rec.name, a, "name", NULL_TEXT);
    rec.type = get_int(a, "type");
    copy_member_text(rec.triChannels, a, "triChannels", "");
    // chn_mask is derived from the text just copied, so the two never disagree.
    rec.chn_mask = static_cast<int32_t>(actions::channel_text_mask(rec.triChannels, sizeof rec.triChannels));
    rec.triAlarms = get_int(a, "triAlarms");
    rec.interval = get_int(a, "interval");
}

// Emits id, enable, name, type, triChannels and triAlarms in that order; the action-backed members
// go through actions_to_json with the record's own id.
json_object *basic_json(const alarm_in &rec)
{
    const actions::ActionSource set{actions::action_fields(rec), kInputTables, rec.id};
    json_object *o = json_object_new_object();
    add_int(o, "id", rec.id);
    actions::actions_to_json(o, set, {actions::Enable});
    add_text_field(o, "name", rec.name);
    add_int(o, "type", rec.type);
    actions::actions_to_json(o, set, {actions::TriChannels, actions::TriAlarms});
    return o;
}

// "/6062": 8 days of 12 [start, end] pairs, every slot of type 6. A missing
// time inside a pair reads "(null)"; a pair or day the browser left out
// stays empty.
void legacy_schedule_from_json(json_object *days, week_schedule *out)
{
    memset(out, 0, sizeof *out);
    for (int d = 0; d < LEGACY_DAYS; ++d) {
        json_object *day = element(days, static_cast<size_t>(d));
        for (int k = 0; k < LEGACY_SLOTS; ++k) {
            schedule_slot &slot = out->day[d].slot[k];
            // The action type is set before the missing-pair check, so even an empty slot carries
            // LEGACY_ACTION.
            slot.action_type = LEGACY_ACTION;
            json_object *pair = element(day, static_cast<size_t>(k));
            if (!pair)
                continue;
            copy_text(slot.start_time, element_text(pair, 0, NULL_TEXT));
            copy_text(slot.end_time, element_text(pair, 1, NULL_TEXT));
        }
    }
}

// "/6063" and "/6064": input id as stored, changed by change, written back
// in one transaction, then told to the daemon and logged.
template <class Change>
Answer change_input(int32_t id, Change change)
{
    {
        // Read, change and write happen inside one transaction. When change_stored reports
        // failure, the answer is empty and neither the notice nor the log goes out.
        StoreTransaction tx(QXDB_PATH);
        alarm_in rec;
        read_alarm_in(QXDB_PATH, &rec, id);
        change(rec);
        write_alarm_in(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    ipc_notice(1404, id);
    // The logged channel is the input id plus one.
    cgi_log_operation(LOG_SUB_SETTINGS, LOG_PARAM_ALARM_IN, id + 1, on_alarm_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

} // namespace

Answer on_get_alarm_ins(const char *)
{
    alarm_in recs[ALARM_IN_NUM];
    int count = 0;
    // Only the first count records, as reported by the store, go into the list.
    read_alarm_ins(QXDB_PATH, recs, &count);
    JsonPtr list(json_object_new_array());
    for (int i = 0; i < count; ++i)
        json_object_array_add(list.get(), basic_json(recs[i]));
    return Answer::json(list.get());
}

Answer on_get_alarm_in(const char *param)
{
    // The parameter is the input id as decimal text, read like atoi.
    long long v = strtoll(param ? param : "", nullptr, 10);
    // The value is clamped to int range before the cast, so "99999999999" reads as INT32_MAX. Text
    // that is not a number, or a null param, reads as 0.
    const int id = static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    alarm_in rec;
    read_alarm_in(QXDB_PATH, &rec, id);
    week_schedule schedule;
    read_alarm_in_schedule(QXDB_PATH, &schedule, id);
    JsonPtr answer(json_object_new_object());
    json_object *alarm = basic_json(rec);
    // The single-input answer adds interval and triSnapshot to the basic members.
    actions::actions_to_json(alarm, {actions::action_fields(rec), kInputTables, id},
                             {actions::Interval, actions::TriSnapshot});
    add_member(answer.get(), "alarm", alarm);
    add_member(answer.get(), "schedule", get_schedule_json_object(&schedule));
    return Answer::json(answer.get());
}

Answer on_set_alarm_in(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *a = body ? checked_alarm(body.get()) : nullptr;
    if (!a)
        return {};
    alarm_in rec;
    // The record starts from zero and is replaced rather than merged, so fields the request does
    // not set are stored as zero.
    memset(&rec, 0, sizeof rec);
    set_basic_fields(rec, a);
    rec.enable = get_int(a, "enable");
    // Without a schedule member the stored schedule stays, as in every
    // dialog; a short one is stored with its missing days empty.
    json_object *days = array_member(body.get(), "schedule");
    // The schedule is converted even when days is null, but written only when the member was
    // present.
    week_schedule schedule;
    legacy_schedule_from_json(days, &schedule);
    {
        StoreTransaction tx(QXDB_PATH);
        // Record and schedule go in one transaction; if change_stored fails, the answer is empty
        // and no notice or log is sent.
        write_alarm_in(QXDB_PATH, &rec);
        if (days)
            write_alarm_in_schedule(QXDB_PATH, &schedule, rec.id);
        if (!change_stored(tx))
            return {};
    }
    ipc_notice(1404, rec.id);
    // This record has always gone out bare: no user, address or channel.
    LogInfo log;
    memset(&log, 0, sizeof log);
    log.main_type = LOG_MAIN_OPERATION;
    log.sub_type = LOG_SUB_SETTINGS;
    log.param_type = LOG_PARAM_ALARM_IN;
    cgi_send_log_info(&log, on_alarm_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_set_alarm_in_name(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *a = member(body.get(), "alarm");
    if (!a)
        return {};
    // An input without a row would read as a cleared record and land on input 0.
    if (!int_in(a, "camId", 0, ALARM_IN_NUM - 1))
        return {};
    // Only name, type and enable change, and every other stored field is kept. A missing name is
    // stored as NULL_TEXT.
    return change_input(get_int(a, "camId"), [a](alarm_in &rec) {
        copy_member_text(rec.name, a, "name", NULL_TEXT);
        rec.type = get_int(a, "type");
        rec.enable = get_int(a, "enable");
    });
}

Answer on_set_alarm_in_basic(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *a = body ? checked_alarm(body.get()) : nullptr;
    if (!a)
        return {};
    // Passes the same checks as /6062 but merges into the stored record, keeping enable and the
    // schedule.
    return change_input(get_int(a, "id"), [a](alarm_in &rec) { set_basic_fields(rec, a); });
}

// Checks alarmId, then answers the stored record, the four schedules and the action members of one
// recorder input.
Answer on_get_nvr_alarm_input(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!members_ok(body.get(), kInputRules))
        return Answer::error(CGI_JSON);
    const int32_t id = get_int(body.get(), "alarmId");
    alarm_in rec;
    read_alarm_in(QXDB_PATH, &rec, id);
    week_schedule effective, audible, email, ptz;
    read_alarmin_effective_schedule(QXDB_PATH, &effective, id);
    read_alarmin_audible_schedule(QXDB_PATH, &audible, id);
    read_alarmin_email_schedule(QXDB_PATH, &email, id);
    read_alarmin_ptz_schedule(QXDB_PATH, &ptz, id);

    using namespace actions;
    const ActionSource set{action_fields(rec), kInputTables, id};
    JsonPtr answer(json_object_new_object());
    json_object *o = answer.get();
    add_int(o, "alarmId", rec.id);
    add_text_field(o, "name", rec.name);
    add_int(o, "alarmType", rec.type);
    actions_to_json(o, set,
                    {Enable, TriAlarms, Interval, EmailInterval, EmailPic, PicChannels, PtzInterval, AlarmoutInterval,
                     TriChannels, TriSnapshot});
    add_member(o, "effective", get_schedule_json_object(&effective));
    // The three action schedules use the _ex form, as on_set_nvr_alarm_input parses them with
    // get_schedule_by_json_ex; effective uses the plain form on both sides.
    add_member(o, "audible", get_schedule_json_object_ex(&audible));
    add_member(o, "email", get_schedule_json_object_ex(&email));
    add_member(o, "ptz", get_schedule_json_object_ex(&ptz));
    actions_to_json(o, set, {TriChnAlarms, White, WhiteInfo, WhiteInterval, AudioId, AudioIdMask, PtzParams});
    return Answer::json(o);
}

// Everything is stored in one transaction. First come the top-level alarmType and name when
// present, then the dialog's schedules, tables and action fields, then copies to the inputs listed
// in copyChn. The daemon is told once, for this input and every copy target, only after the
// transaction succeeds.
Answer on_set_nvr_alarm_input(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!members_ok(o, kInputRules))
        return Answer::error(CGI_JSON);
    const int32_t id = get_int(o, "alarmId");
    uint64_t mask = 0;
    {
        StoreTransaction tx(QXDB_PATH);
        alarm_in rec;
        read_alarm_in(QXDB_PATH, &rec, id);
        bool changed = false;
        if (has(o, "alarmType")) {
            rec.type = get_int(o, "alarmType");
            changed = true;
        }
        if (has(o, "name")) {
            copy_member_text(rec.name, o, "name", "");
            changed = true;
        }
        if (json_object *d = member(o, "dialog")) {
            // A schedule the dialog does not carry keeps its stored value.
            week_schedule s;
            if (get_schedule_by_json(d, "effective", &s) == 0)
                write_alarmin_effective_schedule(QXDB_PATH, &s, id);
            if (get_schedule_by_json_ex(d, "audible", &s) == 0)
                write_alarmin_audible_schedule(QXDB_PATH, &s, id);
            if (get_schedule_by_json_ex(d, "email", &s) == 0)
                write_alarmin_email_schedule(QXDB_PATH, &s, id);
            if (get_schedule_by_json_ex(d, "ptz", &s) == 0)
                write_alarmin_ptz_schedule(QXDB_PATH, &s, id);
            actions::store_action_tables(d, id, kInputTables);
            if (actions::actions_from_json(d, id, actions::action_fields(rec), actions::kDialogMembers,
                                           kInputActionImplies))
                changed = true;
            if (actions::store_ptz_actions(d))
                changed = true;
        }
        // One write covers type, name and every action field changed above.
        if (changed)
            write_alarm_in(QXDB_PATH, &rec);

        json_object *targets = array_member(o, "copyChn");
        const int32_t copy_count = get_int(o, "copyCnt");
        // Copies need both a positive copyCnt and a copyChn array. The count is capped at the
        // array's length, so copyCnt 5 with three entries copies to at most three inputs.
        if (copy_count > 0 && targets) {
            // The whole table is read first so each target keeps its stored name and channels, and
            // write_alarm_ins gets the mask of targets with it.
            alarm_in all[ALARM_IN_NUM];
            for (int k = 0; k < ALARM_IN_NUM; ++k)
                read_alarm_in(QXDB_PATH, &all[k], k);
            const size_t n = std::min<size_t>(static_cast<size_t>(copy_count), array_length(targets));
            for (size_t i = 0; i < n; ++i) {
                json_object *e = element(targets, i);
                if (!e)
                    continue; // a missing entry is no input 0
                const int32_t t = json_object_get_int(e);
                // Out-of-range entries and the input's own id are skipped; a repeated target only
                // sets its bit again.
                if (!index_in(t, ALARM_IN_NUM) || t == id)
                    continue;
                mask |= 1ull << t;
                alarm_in &to = all[t];
                // Name, recorded channels and picture channels stay the target's own.
                to.type = rec.type;
                // Only the type and the members in kCopiedActionMembers go to the target.
                actions::copy_action_fields(actions::action_fields(rec), actions::action_fields(to),
                                            kCopiedActionMembers);
            }
            if (mask) {
                write_alarm_ins(QXDB_PATH, all, ALARM_IN_NUM, mask);
                week_schedule s;
                // Schedules are read back from the store so targets get what this input now holds,
                // whether the dialog wrote it or kept it.
                read_alarmin_effective_schedule(QXDB_PATH, &s, id);
                copy_alarmin_effective_schedules(QXDB_PATH, &s, mask);
                read_alarmin_audible_schedule(QXDB_PATH, &s, id);
                copy_alarmin_audible_schedules(QXDB_PATH, &s, mask);
                read_alarmin_email_schedule(QXDB_PATH, &s, id);
                copy_alarmin_email_schedules(QXDB_PATH, &s, mask);
                read_alarmin_ptz_schedule(QXDB_PATH, &s, id);
                copy_alarmin_ptz_schedules(QXDB_PATH, &s, mask);
                actions::copy_action_tables(id, mask, kInputTables, actions::Absent::AsEmpty);
            }
        }
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    // The notice names this input and every target through one channel mask.
    ipc_notice(1415, ipc_channel_mask(mask | 1ull << id));
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_get_all_alarmin_names(const char *)
{
    alarm_in recs[ALARM_IN_NUM];
    int count = 0;
    read_alarm_ins(QXDB_PATH, recs, &count);
    // static keeps the ALARM_CHN_IN_NUM by ALARM_CHANNEL_NUM table out of the stack frame; each
    // call rereads every row before use.
    static alarm_chnIn_event_name names[ALARM_CHN_IN_NUM][ALARM_CHANNEL_NUM];
    for (int k = 0; k < ALARM_CHN_IN_NUM; ++k)
        read_alarm_chnIn_event_names(QXDB_PATH, names[k], ALARM_CHANNEL_NUM, k);
    return alarm_names(recs, count, names);
}

} // namespace alarms
