// The recorder-side action sets of the smart events: stored from the
// dialogs of the analysis requests, read and changed on their own.

#include "modules/video/video.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/common/event_actions.h"
#include "store/codecs.h"
#include "store/records/events.h"
#include "store/records/smart_events.h"

#include <cstring>

namespace video {

using namespace webjson;

namespace {

// "/6149" also takes "enable", and no HTTP interval.
constexpr uint32_t kStoredMembers = (actions::Enable | actions::kDialogMembers) & ~actions::HttpInterval;

// Where a kind keeps its white-LED, HTTP and PTZ actions; "/6149" carries
// no HTTP members.
actions::ActionTables tables_of(int kind, bool http)
{
    // Stores and answers the action sets of a channel's smart event kind. save_smart_event_action
    // and the "/6149" handler write a dialog's schedules, action tables and action record inside
    // one StoreTransaction. They check change_stored before sending notice 1412 with a channel
    // mask. The "/6148" and "/6151" handlers read the record back through the same actions
    // helpers, and "/6150" changes only the alarms or record channels. tables_of picks the
    // white-LED, HTTP and PTZ tables of a kind; without http, both HTTP tables are null.
    return {get_vca_white_table_name(0, kind), get_vca_white_table_name(1, kind),
            http ? get_vca_http_table_name(0, kind) : nullptr, http ? get_vca_http_table_name(1, kind) : nullptr,
            kind + SMART_EVENT_PTZ_TYPE_BASE};
}

// Each schedule is written only when its member parses (schedule_from gives 0); a missing one
// keeps what is stored. When effective is false, the effective schedule is not touched even if
// given.
void store_schedules(json_object *d, int ch, int kind, bool effective)
{
    week_schedule s;
    if (effective && schedule_from(d, "effective", ScheduleForm::Plain, &s) == 0)
        write_smart_event_effective_schedule(QXDB_PATH, &s, ch, kind);
    if (schedule_from(d, "audible", ScheduleForm::Plain, &s) == 0)
        write_smart_event_audible_schedule(QXDB_PATH, &s, ch, kind);
    if (schedule_from(d, "email", ScheduleForm::Plain, &s) == 0)
        write_smart_event_mail_schedule(QXDB_PATH, &s, ch, kind);
    if (schedule_from(d, "ptz", ScheduleForm::Plain, &s) == 0)
        write_smart_event_ptz_schedule(QXDB_PATH, &s, ch, kind);
}

bool valid_kind(int64_t kind) { return kind >= 0 && kind < SMART_EVENT_KIND_NUM; }

// members_ok checks chnid against 0..kChannels-1 and event against 0..SMART_EVENT_KIND_NUM-1.
constexpr MemberRule kChannelAndKind[] = {
    zero_or_int("chnid", 0, kChannels - 1),
    zero_or_int("event", 0, SMART_EVENT_KIND_NUM - 1),
};

} // namespace

bool save_smart_event_action(json_object *dialog, int kind, uint64_t copy_mask)
{
    // An invalid kind, no dialog or an invalid channel counts as nothing to store and returns
    // true. Only a change that the store did not keep returns false.
    if (!valid_kind(kind) || !dialog)
        return true;
    int32_t ch = get_int(dialog, "chnid");
    if (!valid_channel(ch))
        return true;
    uint64_t changed = 0;
    {
        StoreTransaction tx(QXDB_PATH);
        // People counting gets no effective schedule from the dialog.
        store_schedules(dialog, ch, kind, kind != SMART_EVENT_PEOPLE_COUNTING);
        actions::store_action_tables(dialog, ch, tables_of(kind, true));
        smart_event rec;
        read_smart_event(QXDB_PATH, &rec, ch, kind);
        // The record is written only when its members or the PTZ actions were found in the dialog.
        bool any = actions::actions_from_json(dialog, rec.chnid, actions::action_fields(rec), actions::kDialogMembers);
        bool ptz = actions::store_ptz_actions(dialog);
        if (any || ptz)
            write_smart_event(QXDB_PATH, &rec, kind);
        if (!change_stored(tx))
            return false;
    }
    // The copy is a transaction of its own: a failed copy keeps what the
    // dialog stored and only leaves the copies out of the notice.
    if (copy_smart_event_action(QXDB_PATH, kind, ch, copy_mask) == 0)
        changed = copy_mask;
    // The dialog's own channel is always notified. With copy_mask 0b110 and ch 0, a successful
    // copy gives 0b111; a failed copy gives 0b001.
    changed |= 1ull << ch;
    ipc_notice(1412, ipc_channel_mask(changed));
    return true;
}

// ---- /6148: a smart event's stored action set ----

Answer on_get_smart_event_schedule(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!members_ok(body.get(), kChannelAndKind))
        return Answer::error(CGI_JSON);
    // Both values were range-checked by members_ok above.
    const int32_t ch = get_int(body.get(), "chnid");
    const int32_t kind = get_int(body.get(), "event");
    smart_event rec;
    read_smart_event(QXDB_PATH, &rec, ch, kind);
    week_schedule effective, audible, email, ptz;
    read_smart_event_effective_schedule(QXDB_PATH, &effective, ch, kind);
    read_smart_event_audible_schedule(QXDB_PATH, &audible, ch, kind);
    read_smart_event_mail_schedule(QXDB_PATH, &email, ch, kind);
    read_smart_event_ptz_schedule(QXDB_PATH, &ptz, ch, kind);

    using namespace actions;
    // tables_of(kind, false) leaves the HTTP tables out of this answer.
    const ActionSource set{action_fields(rec), tables_of(kind, false), ch};
    json_object *a = json_object_new_object();
    add_int(a, "chnid", ch);
    add_int(a, "event", kind);
    // The members come in two groups around the four schedules, which sets their order in the
    // answer.
    actions_to_json(a, set,
                    {Enable, TriAlarms, Interval, EmailInterval, EmailPic, PicChannels, PtzInterval, AlarmoutInterval,
                     TriChannels});
    add_member(a, "effective", schedule_json(&effective, ScheduleForm::Plain));
    add_member(a, "audible", schedule_json(&audible, ScheduleForm::Plain));
    add_member(a, "email", schedule_json(&email, ScheduleForm::Plain));
    add_member(a, "ptz", schedule_json(&ptz, ScheduleForm::Plain));
    actions_to_json(a, set, {TriChnAlarms, White, WhiteInfo, WhiteInterval, AudioId, AudioIdMask, PtzParams});

    // The answer wraps the single action object in an "action" array.
    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    json_object_array_add(list, a);
    add_member(out.get(), "action", list);
    return Answer::json(out.get());
}

// ---- /6149: change a smart event's stored action set ----

Answer on_set_smart_event_schedule(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    // Unparsable text gets no answer; out-of-range members get the text error.
    if (!members_ok(o, kChannelAndKind))
        return Answer::error(CGI_TEXT);
    const int32_t ch = get_int(o, "chnid");
    const int32_t kind = get_int(o, "event");
    {
        StoreTransaction tx(QXDB_PATH);
        // Unlike the dialog path, the effective schedule is stored for every kind here, people
        // counting included.
        store_schedules(o, ch, kind, true);
        actions::store_action_tables(o, ch, tables_of(kind, false));
        smart_event rec;
        read_smart_event(QXDB_PATH, &rec, ch, kind);
        bool any = actions::actions_from_json(o, rec.chnid, actions::action_fields(rec), kStoredMembers);
        if (any)
            write_smart_event(QXDB_PATH, &rec, kind);
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
    // Only the request's own channel is notified; nothing is copied here.
    ipc_notice(1412, ipc_channel_mask(1ull << ch));
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6150: a smart event's record channels or alarm outputs ----

Answer on_set_vca_allrtm_others(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    // This request names its members "channel" and "event", not "chnid".
    int32_t ch = get_int(o, "channel");
    int32_t kind = get_int(o, "event");
    int32_t type = get_int(o, "type");
    bool found = false;
    {
        StoreTransaction tx(QXDB_PATH);
        smart_event rec;
        // Out of range is answered as a missing event, before anything is read.
        if (valid_channel(ch) && valid_kind(kind) && read_smart_event(QXDB_PATH, &rec, ch, kind) == 0) {
            // A type other than 0 or 1 writes the record back unchanged and still answers "OK".
            if (type == 0) {
                rec.triAlarms = get_int(o, "triAlarms");
            } else if (type == 1) {
                copy_member_text(rec.triChannels, o, "triChannels", NULL_TEXT);
                // The mask is rebuilt from the stored text, so the two always agree.
                rec.chn_mask =
                    static_cast<int32_t>(actions::channel_text_mask(rec.triChannels, sizeof rec.triChannels));
            }
            write_smart_event(QXDB_PATH, &rec, kind);
            // A change the store did not keep is answered as a missing event.
            found = change_stored(tx);
        }
    }
    if (!found)
        return Answer::text("ERROT");
    ipc_notice(1412, ipc_channel_mask(1ull << ch));
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6151: a smart event's stored basics ----

Answer on_get_vca_common_para(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t ch = get_int(body.get(), "channel");
    // Here the kind is read from "type".
    int32_t kind = get_int(body.get(), "type");
    smart_event rec;
    if (!valid_channel(ch) || read_smart_event(QXDB_PATH, &rec, ch, kind) != 0)
        return Answer::error(CGI_TEXT);
    JsonPtr out(json_object_new_object());
    json_object *a = out.get();
    add_int(a, "chnid", ch);
    // The basics carry no table actions, so the tables are left empty.
    actions::actions_to_json(a, {actions::action_fields(rec), {}, ch},
                             {actions::Enable, actions::TriAlarms, actions::Interval, actions::EmailInterval,
                              actions::EmailPic, actions::PicChannels, actions::TriChannels});
    return Answer::json(a);
}

} // namespace video
