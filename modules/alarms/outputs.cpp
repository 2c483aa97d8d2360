// Alarm outputs: the recorder's four and the two of each camera, their
// names, hold times and effective schedules, and switching them by hand.

#include "modules/alarms/alarms.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "modules/change.h"
#include "store/store.h"

#include <algorithm>
#include <utility>

namespace alarms {

using namespace webjson;
namespace {

// Each row ties an alarm_out field to its JSON member; fields_to_json emits them in this order.
constexpr WireField kAlarmOut[] = {
    WIRE_MEMBER(alarm_out, id, "id", nullptr),
    WIRE_MEMBER(alarm_out, name, "name", nullptr),
    WIRE_MEMBER(alarm_out, type, "type", nullptr),
    WIRE_MEMBER(alarm_out, enable, "enable", nullptr),
    WIRE_MEMBER(alarm_out, durationTime, "durationTime", nullptr),
};
constexpr WireTable kAlarmOutTable = WIRE_TABLE(kAlarmOut, sizeof(alarm_out));
static_assert(wire_fields_fit(kAlarmOutTable));

json_object *alarm_out_json(const alarm_out &rec)
{
    json_object *o = json_object_new_object();
    fields_to_json(o, &rec, sizeof rec, kAlarmOutTable);
    return o;
}

constexpr MemberRule kOutputRules[] = {int_rule("alarmId", 0, ALARM_OUT_NUM - 1)};
// An absent "alarmId" of a dialog entry names the camera's output 0.
constexpr MemberRule kOutputDialogRules[] = {zero_or_int("alarmId", 0, ALARM_CHN_OUT_NUM - 1)};

} // namespace

// Only the first count records, as reported by the store, go into the list.
Answer on_get_alarm_outs(const char *)
{
    alarm_out recs[ALARM_OUT_NUM];
    int count = 0;
    read_alarm_outs(QXDB_PATH, recs, &count);
    JsonPtr list(json_object_new_array());
    for (int i = 0; i < count; ++i)
        json_object_array_add(list.get(), alarm_out_json(recs[i]));
    return Answer::json(list.get());
}

// Answers the stored record of one recorder output with its effective schedule in the _ex form,
// the form on_set_alarm_out parses.
Answer on_get_alarm_out(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!members_ok(body.get(), kOutputRules))
        return Answer::error(CGI_JSON);
    const int32_t id = get_int(body.get(), "alarmId");
    alarm_out rec;
    week_schedule effective;
    read_alarm_out(QXDB_PATH, &rec, id);
    read_alarm_out_schedule(QXDB_PATH, &effective, id);
    JsonPtr answer(alarm_out_json(rec));
    add_member(answer.get(), "effective", get_schedule_json_object_ex(&effective));
    return Answer::json(answer.get());
}

// Unlike the input requests, failures here answer as text. In one transaction, the effective
// schedule is written when the dialog carries it, then the record is merged, then enable, type and
// durationTime are copied to the outputs in copyChn.
Answer on_set_alarm_out(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!members_ok(o, kOutputRules))
        return Answer::error(CGI_TEXT);
    const int32_t id = get_int(o, "alarmId");
    uint64_t copy_mask = 0;
    {
        StoreTransaction tx(QXDB_PATH);
        week_schedule effective;
        if (get_schedule_by_json_ex(member(o, "dialog"), "effective", &effective) == 0)
            write_alarm_out_schedule(QXDB_PATH, &effective, id);

        alarm_out rec;
        read_alarm_out(QXDB_PATH, &rec, id);
        bool changed = false;
        if (has(o, "name")) {
            copy_member_text(rec.name, o, "name", "");
            changed = true;
        }
        // Each of the three integer members is written through its pointer only when present, so
        // {"alarmId":1,"enable":0} changes enable alone.
        for (auto [key, field] : {std::pair{"enable", &rec.enable}, std::pair{"type", &rec.type},
                                  std::pair{"durationTime", &rec.durationTime}}) {
            if (!has(o, key))
                continue;
            *field = get_int(o, key);
            changed = true;
        }
        if (changed)
            write_alarm_out(QXDB_PATH, &rec);

        json_object *targets = array_member(o, "copyChn");
        const int32_t copy_count = get_int(o, "copyCnt");
        // The count is capped at the array's length, so copyCnt 4 with two entries copies to at
        // most two outputs.
        if (copy_count > 0) {
            // The whole table is read so each target keeps its own name and id.
            alarm_out all[ALARM_OUT_NUM];
            for (int k = 0; k < ALARM_OUT_NUM; ++k)
                read_alarm_out(QXDB_PATH, &all[k], k);
            const size_t n = std::min<size_t>(static_cast<size_t>(copy_count), array_length(targets));
            for (size_t i = 0; i < n; ++i) {
                json_object *e = element(targets, i);
                if (!e)
                    continue; // a missing entry is no output 0
                int32_t target = json_object_get_int(e);
                // Out-of-range entries and the source itself are skipped.
                if (!index_in(target, ALARM_OUT_NUM) || target == id)
                    continue;
                all[target].enable = rec.enable;
                all[target].type = rec.type;
                all[target].durationTime = rec.durationTime;
                copy_mask |= 1ull << target;
            }
            if (copy_mask) {
                write_alarm_outs(QXDB_PATH, all, ALARM_OUT_NUM, copy_mask);
                // The schedule is read back so targets get what the store now holds for this
                // output.
                week_schedule source;
                read_alarm_out_schedule(QXDB_PATH, &source, id);
                copy_alarm_out_schedules(QXDB_PATH, &source, copy_mask);
            }
        }
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
    // One notice goes out for the source, then one per target in increasing order.
    ipc_notice(1405, id);
    for (int32_t k = 0; k < ALARM_OUT_NUM; ++k)
        if (copy_mask >> k & 1)
            ipc_notice(1405, k);
    LogInfo log;
    cgi_fill_log_info(&log, LOG_SUB_SETTINGS, LOG_PARAM_ALARM_OUT, id + 1);
    // The log covers the source and every target through one mask; the logged channel is id plus
    // one.
    cgi_send_log_info_mask(&log, copy_mask | 1ull << id, on_alarm_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_switch_alarm_out(const char *param)
{
    JsonPtr body = parse_object(param);
    // Only the recorder's own outputs can be switched (absent reads as
    // output 0); the log channel is one higher than the id.
    if (!body || !int_or_zero_in(body.get(), "id", 0, ALARM_OUT_NUM - 1))
        return {};
    // The switch goes to the daemon as a notice and is logged; nothing is stored.
    AlarmOutSwitch sw{get_int(body.get(), "id"), get_int(body.get(), "enable")};
    ipc_notice(1409, sw);
    cgi_log_operation(LOG_SUB_SETTINGS, LOG_PARAM_ALARM_OUT, sw.id + 1, on_alarm_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_get_all_alarmout_names(const char *)
{
    alarm_out recs[ALARM_OUT_NUM];
    int count = 0;
    read_alarm_outs(QXDB_PATH, recs, &count);
    // static keeps the ALARM_CHN_OUT_NUM by ALARM_CHANNEL_NUM table off the stack; each call
    // rereads every row.
    static alarm_chnOut_event_name names[ALARM_CHN_OUT_NUM][ALARM_CHANNEL_NUM];
    for (int k = 0; k < ALARM_CHN_OUT_NUM; ++k)
        read_alarm_chnOut_event_names(QXDB_PATH, names[k], ALARM_CHANNEL_NUM, k);
    return alarm_names(recs, count, names);
}

// Checks the channel, then asks the daemon for that camera's outputs; chnid stays on this frame
// for the reply handler.
Answer on_get_camera_alarm_output(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!members_ok(body.get(), kCameraChannelRules))
        return Answer::error(CGI_JSON);
    int32_t chnid = get_int(body.get(), "chnid");
    // The reply handler reads the store for the channel asked about.
    return ipc_exchange(on_alarm_ipc_callback, 3296, &chnid, sizeof chnid, CGI_JSON, &chnid).answer;
}

// Builds ALARM_CHN_OUT_NUM entries whatever alarmCnt the daemon reports. Type and status come from
// the reply. Name, delay time and effective schedule come from the store for the asked channel, or
// for channel -1 without a context.
int on_get_ipc_alarm_out_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    CameraAlarmOutReply reply;
    ipc_get_record(payload, length, 0, &reply);
    // The store is read for the channel asked about, which the handler checked.
    const int32_t *asked = ipc_exchange_context_as<int32_t>();
    const int32_t chnid = asked ? *asked : -1;
    JsonPtr answer(json_object_new_object());
    add_int(answer.get(), "chnid", reply.chnid);
    add_int(answer.get(), "alarmCnt", reply.alarmCnt);
    json_object *list = json_object_new_array();
    for (int k = 0; k < ALARM_CHN_OUT_NUM; ++k) {
        alarm_chnOut_event_name name;
        read_alarm_chnOut_event_name(QXDB_PATH, &name, chnid, k);
        week_schedule effective;
        read_alarm_chnOut_effective_schedule(QXDB_PATH, &effective, chnid, k);
        json_object *e = json_object_new_object();
        add_int(e, "alarmType", reply.alarmType[k]);
        add_int(e, "alarmStatus", reply.alarmStatus[k]);
        add_text_field(e, "alarmName", name.name);
        add_int(e, "delayTime", name.delayTime);
        add_member(e, "effective", get_schedule_json_object(&effective));
        json_object_array_add(list, e);
    }
    add_member(answer.get(), "alarm", list);
    return ipc_reply_json(answer.get());
}

// set_camera_alarms receives two lambdas. dialog stores one output's effective schedule and copies
// it to masked channels. alarm fills entry k of the set and updates the stored name and delay
// time.
Answer on_set_camera_alarm_output(const char *param)
{
    static_assert(std::extent_v<decltype(CameraAlarmOutSet::alarm)> == ALARM_CHN_OUT_NUM);
    auto dialog = [](json_object *d, int32_t chnid, uint64_t mask) {
        // An element with a bad alarmId or no parsable effective schedule changes nothing.
        if (!members_ok(d, kOutputDialogRules))
            return;
        const int32_t alarmid = get_int(d, "alarmId");
        week_schedule effective;
        if (get_schedule_by_json(d, "effective", &effective) != 0)
            return;
        write_alarm_chnOut_effective_schedule(QXDB_PATH, &effective, chnid, alarmid);
        if (mask)
            copy_alarm_chnOut_effective_schedules(QXDB_PATH, &effective, alarmid, mask);
    };
    auto alarm = [](json_object *a, int32_t k, int32_t chnid, uint64_t mask, CameraAlarmOutSet &set) {
        set.alarm[k].alarmId = k;
        set.alarm[k].alarmType = get_int(a, "alarmType");
        alarm_chnOut_event_name name;
        // The name record is read and modified, so its other fields keep their stored values; a
        // missing alarmName is stored as NULL_TEXT.
        read_alarm_chnOut_event_name(QXDB_PATH, &name, chnid, k);
        name.delayTime = get_int(a, "delayTime");
        copy_member_text(name.name, a, "alarmName", NULL_TEXT);
        write_alarm_chnOut_event_name(QXDB_PATH, &name);
        if (mask) {
            // Only the delay time is spread. Every channel's record for index k is read, given the
            // new delay and handed back with the mask, so names stay per channel.
            alarm_chnOut_event_name all[ALARM_CHANNEL_NUM];
            read_alarm_chnOut_event_names(QXDB_PATH, all, ALARM_CHANNEL_NUM, k);
            for (auto &n : all)
                n.delayTime = name.delayTime;
            write_alarm_chnOut_event_names(QXDB_PATH, all, ALARM_CHANNEL_NUM, mask);
        }
    };
    return set_camera_alarms<CameraAlarmOutSet>(param, 3324, 1418, dialog, alarm);
}

// Sends chnid, alarmId and state to the daemon as given. Beyond a parsable body nothing is
// checked, and nothing is stored or logged.
Answer on_switch_camera_alarm_out(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_TEXT);
    CameraAlarmOutSwitch sw{get_int(body.get(), "chnid"), get_int(body.get(), "alarmId"), get_int(body.get(), "state")};
    ipc_notice(3352, sw);
    cgi_stop_ipc();
    return Answer::text("OK");
}

} // namespace alarms
