// The recorder's alarm inputs as events: one action for many inputs, the
// inputs' PTZ entries and their single schedules.

#include "modules/video/video.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/common/event_actions.h"
#include "store/records/alarms.h"
#include "store/records/events.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace video {

using namespace webjson;

namespace {

// An id is valid from 0 to ALARM_IN_NUM - 1; set_alarm_others and set_alarmin_effective_sche check
// "camId" with it.
bool valid_input(int64_t id) { return id >= 0 && id < ALARM_IN_NUM; }

enum class InputAction { Audible, Email };

// "/6125", "/6126": only the 16 inputs that exist are listed; an id beyond
// them would have a cleared record written over input 0.
Answer set_alarmin_action(const char *param, InputAction action)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    int32_t enable = get_int(o, "enable");
    int32_t interval = get_int(o, "interval");
    // Bit id of the result is set for each input id listed under "chnid"; enable and interval
    // apply to every listed input.
    uint64_t all = listed_mask(o, "cnt", "chnid", ALARM_IN_NUM);
    {
        StoreTransaction tx(QXDB_PATH);
        // Every record is read first, so write_alarm_ins gets the whole array and writes only
        // those whose bit in changed is set.
        alarm_in recs[ALARM_IN_NUM];
        for (int id = 0; id < ALARM_IN_NUM; ++id)
            read_alarm_in(QXDB_PATH, &recs[id], id);
        uint64_t changed = 0;
        for (int id = 0; id < ALARM_IN_NUM; ++id) {
            if (!(all & (1ull << id)))
                continue;
            alarm_in &r = recs[id];
            if (action == InputAction::Audible) {
                // The audible path marks an input as changed only when enable or interval differ,
                // so inputs that already match are not rewritten.
                if (r.enable != enable || r.interval != interval) {
                    r.enable = enable;
                    r.interval = interval;
                    changed |= 1ull << id;
                }
            } else {
                // The email path marks every listed input as changed, because triSnapshot is
                // copied as well and is not compared.
                r.email_enable = enable;
                r.email_interval = interval;
                copy_member_text(r.triSnapshot, o, "triSnapshot", NULL_TEXT);
                changed |= 1ull << id;
            }
        }
        week_schedule s;
        // With no input listed no schedule is copied; otherwise one parsed schedule goes to every
        // input in all.
        if (all && schedule_from(o, "schedule", ScheduleForm::Plain, &s) == 0) {
            if (action == InputAction::Audible)
                copy_alarmin_audible_schedules(QXDB_PATH, &s, all);
            else
                copy_alarmin_email_schedules(QXDB_PATH, &s, all);
        }
        if (changed)
            write_alarm_ins(QXDB_PATH, recs, ALARM_IN_NUM, changed);
        // When change_stored fails, the function returns before the daemon is told anything.
        if (!change_stored(tx))
            return {};
    }
    // The notice goes out after the transaction scope ends and carries the listed inputs as a
    // channel mask.
    ipc_notice(1415, ipc_channel_mask(all));
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer get_input_schedule(const char *param, int (*read)(const char *, week_schedule *, int))
{
    char *end = nullptr;
    errno = 0;
    // A null or empty param parses to 0, so it reads input 0's schedule.
    long id = strtol(param ? param : "", &end, 10);
    if (errno != 0 || !valid_channel(id))
        return {};
    week_schedule s;
    read(QXDB_PATH, &s, static_cast<int>(id));
    JsonPtr out(schedule_json(&s, ScheduleForm::Plain));
    return Answer::json(out.get());
}

} // namespace

Answer on_set_alarmin_audible_sche(const char *param) { return set_alarmin_action(param, InputAction::Audible); }
Answer on_set_alarmin_email_sche(const char *param) { return set_alarmin_action(param, InputAction::Email); }

// ---- /6127: record channels or alarm outputs of many inputs ----

Answer on_set_alarm_others(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    int32_t cam = get_int(o, "camId");
    // An unknown input has no schedule of its own to spread.
    if (!valid_input(cam))
        return {};
    int32_t type = get_int(o, "type");
    uint64_t mask = listed_mask(o, "cnt", "chnid", ALARM_IN_NUM);
    {
        StoreTransaction tx(QXDB_PATH);
        week_schedule effective;
        // have is the read's result; the schedule is copied to the listed inputs only when it is
        // 0.
        int have = read_alarmin_effective_schedule(QXDB_PATH, &effective, cam);
        alarm_in recs[ALARM_IN_NUM];
        for (int id = 0; id < ALARM_IN_NUM; ++id) {
            read_alarm_in(QXDB_PATH, &recs[id], id);
            if (!(mask & (1ull << id)))
                continue;
            // type 0 replaces triChannels and computes chn_mask from it; any other type sets only
            // triAlarms.
            if (type != 0) {
                recs[id].triAlarms = get_int(o, "triAlarms");
            } else {
                copy_member_text(recs[id].triChannels, o, "triChannels", NULL_TEXT);
                recs[id].chn_mask =
                    static_cast<int32_t>(actions::channel_text_mask(recs[id].triChannels, sizeof recs[id].triChannels));
            }
        }
        // The effective schedule of camId is copied to every listed input, so the inputs share one
        // schedule.
        if (mask && have == 0)
            copy_alarmin_effective_schedules(QXDB_PATH, &effective, mask);
        if (mask)
            write_alarm_ins(QXDB_PATH, recs, ALARM_IN_NUM, mask);
        if (!change_stored(tx))
            return {};
    }
    ipc_notice(1415, ipc_channel_mask(mask));
    // The operation log takes the same mask as the notice, under LOG_PARAM_MOTION.
    log_mask(LOG_PARAM_MOTION, mask);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6167: an input's PTZ entries and a PTZ schedule to many inputs ----

Answer on_set_alarmin_ptz_sche(const char *param)
{
    // The alarm-input case of spread_ptz_settings: the PTZ event, the input count, the PTZ
    // schedule copier and notice 1415, which the other input setters also send.
    return spread_ptz_settings(param, {ALARMIN_PTZ_EVENT, ALARM_IN_NUM, copy_alarmin_ptz_schedules, 1415});
}

// ---- /6170: an input's effective schedule ----

Answer on_set_alarmin_effective_sche(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    int32_t id = get_int(o, "camId");
    // Unlike the other setters here, an unknown id answers the text error instead of no answer.
    if (!valid_input(id))
        return Answer::error(CGI_TEXT);
    {
        StoreTransaction tx(QXDB_PATH);
        week_schedule s;
        // An unparsable schedule writes nothing, yet the transaction still goes through
        // change_stored and notice 1404 still goes out.
        if (schedule_from(o, "schedule", ScheduleForm::Plain, &s) == 0)
            write_alarmin_effective_schedule(QXDB_PATH, &s, id);
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
    // Notice 1404 carries the single input id, while 1415 carries a mask of inputs.
    ipc_notice(1404, id);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// Each getter passes its own read function to get_input_schedule, and the answer always uses the
// plain schedule form.
Answer on_get_alarmin_email_sche(const char *param) { return get_input_schedule(param, read_alarmin_email_schedule); }
Answer on_get_alarmin_audible_sche(const char *param)
{
    return get_input_schedule(param, read_alarmin_audible_schedule);
}
Answer on_get_alarmin_ptz_sche(const char *param) { return get_input_schedule(param, read_alarmin_ptz_schedule); }
Answer on_get_alarmin_effective_sche(const char *param)
{
    return get_input_schedule(param, read_alarmin_effective_schedule);
}

} // namespace video
