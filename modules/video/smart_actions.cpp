// The recorder-side action sets of the smart events: stored from the
// dialogs of the analysis requests, read and changed on their own.

#include "modules/video/video.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/video/actions.h"
#include "store/codecs.h"
#include "store/records/events.h"
#include "store/records/smart_events.h"

#include <cstring>

namespace video {

using namespace webjson;

namespace {

#define SMART_INT(key)                                                                                                 \
    IntMember { #key, offsetof(smart_event, key) }
const IntMember kSmartInts[] = {
    SMART_INT(triAlarms),         SMART_INT(interval),         SMART_INT(audioId),
    SMART_INT(email_interval),    SMART_INT(email_pic_enable), SMART_INT(ptz_interval),
    SMART_INT(alarmout_interval), SMART_INT(white_interval),   SMART_INT(http_notification_interval),
};
// "/6149" also takes "enable", and no HTTP interval.
const IntMember kSmartIntsStored[] = {
    SMART_INT(enable),       SMART_INT(triAlarms),         SMART_INT(interval),
    SMART_INT(audioId),      SMART_INT(email_interval),    SMART_INT(email_pic_enable),
    SMART_INT(ptz_interval), SMART_INT(alarmout_interval), SMART_INT(white_interval),
};

ActionNames names_of(int kind, bool http)
{
    return {get_vca_white_table_name(0, kind), get_vca_white_table_name(1, kind),
            http ? get_vca_http_table_name(0, kind) : nullptr, http ? get_vca_http_table_name(1, kind) : nullptr};
}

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

bool set_text_members(json_object *d, smart_event &rec)
{
    bool any = set_tri_chn_alarms(d, rec.chnid, rec.triChnAlarms);
    any |= set_present_text(d, "tri_channels_pic", rec.tri_channels_pic, sizeof rec.tri_channels_pic);
    any |= set_tri_channels(d, rec.triChannels, &rec.chn_mask);
    return any;
}

bool valid_kind(int64_t kind) { return kind >= 0 && kind < SMART_EVENT_KIND_NUM; }

} // namespace

bool save_smart_event_action(json_object *dialog, int kind, uint64_t copy_mask)
{
    if (!valid_kind(kind) || !dialog)
        return true;
    int32_t ch = get_int(dialog, "chnid");
    if (!valid_channel(ch))
        return true;
    uint64_t changed = 0;
    {
        StoreTransaction tx(QXDB_PATH);
        store_schedules(dialog, ch, kind, kind != SMART_EVENT_PEOPLE_COUNTING);
        store_light_and_http(dialog, ch, names_of(kind, true));
        smart_event rec;
        read_smart_event(QXDB_PATH, &rec, ch, kind);
        bool any = set_present_ints(dialog, &rec, kSmartInts);
        any |= set_text_members(dialog, rec);
        bool ptz = set_ptz_params_by_json(get_int(dialog, "ptzChnId"), get_int(dialog, "ptzType"),
                                          array_member(dialog, "ptzParams")) == 1;
        if (any || ptz)
            write_smart_event(QXDB_PATH, &rec, kind);
        if (!change_stored(tx))
            return false;
    }
    // The copy is a transaction of its own: a failed copy keeps what the
    // dialog stored and only leaves the copies out of the notice.
    if (copy_smart_event_action(QXDB_PATH, kind, ch, copy_mask) == 0)
        changed = copy_mask;
    changed |= 1ull << ch;
    ipc_notice(1412, ipc_channel_mask(changed));
    return true;
}

// ---- /6148: a smart event's stored action set ----

Answer on_get_smart_event_schedule(const char *param)
{
    JsonPtr body = parse_object(param);
    int32_t ch = body ? get_int(body.get(), "chnid") : -1;
    int32_t kind = body ? get_int(body.get(), "event") : -1;
    if (!body || !valid_channel(ch) || !valid_kind(kind))
        return Answer::error(CGI_JSON);
    smart_event rec;
    read_smart_event(QXDB_PATH, &rec, ch, kind);
    week_schedule effective, audible, email, ptz;
    read_smart_event_effective_schedule(QXDB_PATH, &effective, ch, kind);
    read_smart_event_audible_schedule(QXDB_PATH, &audible, ch, kind);
    read_smart_event_mail_schedule(QXDB_PATH, &email, ch, kind);
    read_smart_event_ptz_schedule(QXDB_PATH, &ptz, ch, kind);

    json_object *a = json_object_new_object();
    add_int(a, "chnid", ch);
    add_int(a, "event", kind);
    add_int(a, "enable", rec.enable);
    add_int(a, "triAlarms", rec.triAlarms);
    add_int(a, "interval", rec.interval);
    add_int(a, "email_interval", rec.email_interval);
    add_int(a, "email_pic_enable", rec.email_pic_enable);
    add_text_field(a, "tri_channels_pic", rec.tri_channels_pic);
    add_int(a, "ptz_interval", rec.ptz_interval);
    add_int(a, "alarmout_interval", rec.alarmout_interval);
    add_text_field(a, "triChannels", rec.triChannels);
    add_member(a, "effective", schedule_json(&effective, ScheduleForm::Plain));
    add_member(a, "audible", schedule_json(&audible, ScheduleForm::Plain));
    add_member(a, "email", schedule_json(&email, ScheduleForm::Plain));
    add_member(a, "ptz", schedule_json(&ptz, ScheduleForm::Plain));
    char t0[65], t1[65];
    ipc_field_text(rec.triChnAlarms[0], t0, sizeof t0);
    ipc_field_text(rec.triChnAlarms[1], t1, sizeof t1);
    add_member(a, "triChnAlarms", get_event_chn_alarmout_object(t0, t1));
    add_member(a, "white", white_schedule_json(ch, get_vca_white_table_name(0, kind)));
    add_member(a, "whiteInfo", get_white_params_json_object(ch, get_vca_white_table_name(1, kind)));
    add_int(a, "white_interval", rec.white_interval);
    add_int(a, "audioId", rec.audioId);
    add_int64(a, "audioIdMask", get_audio_file_id_mask());
    add_member(a, "ptzParams", get_ptz_params_json_object(kind + SMART_EVENT_PTZ_TYPE_BASE, ch));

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
    int32_t ch = get_int(o, "chnid");
    int32_t kind = get_int(o, "event");
    if (!valid_channel(ch) || !valid_kind(kind))
        return Answer::error(CGI_TEXT);
    {
        StoreTransaction tx(QXDB_PATH);
        store_schedules(o, ch, kind, true);
        store_light_and_http(o, ch, names_of(kind, false));
        smart_event rec;
        read_smart_event(QXDB_PATH, &rec, ch, kind);
        bool any = set_present_ints(o, &rec, kSmartIntsStored);
        any |= set_text_members(o, rec);
        if (any)
            write_smart_event(QXDB_PATH, &rec, kind);
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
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
    int32_t ch = get_int(o, "channel");
    int32_t kind = get_int(o, "event");
    int32_t type = get_int(o, "type");
    bool found = false;
    {
        StoreTransaction tx(QXDB_PATH);
        smart_event rec;
        // Out of range is answered as a missing event, before anything is read.
        if (valid_channel(ch) && valid_kind(kind) && read_smart_event(QXDB_PATH, &rec, ch, kind) == 0) {
            if (type == 0) {
                rec.triAlarms = get_int(o, "triAlarms");
            } else if (type == 1) {
                copy_member_text(rec.triChannels, o, "triChannels", NULL_TEXT);
                rec.chn_mask = text_mask32(rec.triChannels, sizeof rec.triChannels);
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
    int32_t kind = get_int(body.get(), "type");
    smart_event rec;
    if (!valid_channel(ch) || read_smart_event(QXDB_PATH, &rec, ch, kind) != 0)
        return Answer::error(CGI_TEXT);
    JsonPtr out(json_object_new_object());
    json_object *a = out.get();
    add_int(a, "chnid", ch);
    add_int(a, "enable", rec.enable);
    add_int(a, "triAlarms", rec.triAlarms);
    add_int(a, "interval", rec.interval);
    add_int(a, "email_interval", rec.email_interval);
    add_int(a, "email_pic_enable", rec.email_pic_enable);
    add_text_field(a, "tri_channels_pic", rec.tri_channels_pic);
    add_text_field(a, "triChannels", rec.triChannels);
    return Answer::json(a);
}

} // namespace video
