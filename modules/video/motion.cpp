// Motion and video-loss events of the camera channels: whole action sets,
// one action for many channels, and copies to other channels.

#include "modules/video/video.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/common/event_actions.h"
#include "modules/video/wire.h"
#include "store/codecs.h"
#include "store/records/events.h"
#include "store/records/motion.h"

#include <cstring>

namespace video {

using namespace webjson;

namespace {

// One table set serves reading, storing and copying, so all three use the same white-LED, HTTP and
// PTZ stores for motion.
const actions::ActionTables kMotionTables = {MOTION_WHITELED_SCHEDULE, MOTION_WHITELED_PARAMS, MOTION_HTTP_SCHEDULE,
                                             MOTION_HTTP_PARAMS, PTZ_EVENT_MOTION};
// "/6117" carries no HTTP members.
const actions::ActionTables kMotionTablesNoHttp = {MOTION_WHITELED_SCHEDULE, MOTION_WHITELED_PARAMS, nullptr, nullptr,
                                                   PTZ_EVENT_MOTION};
// This is the video-loss counterpart of kMotionTables and is used the same way by /6094 and /6095.
const actions::ActionTables kVideoLossTables = {VIDEOLOSS_WHITELED_SCHEDULE, VIDEOLOSS_WHITELED_PARAMS,
                                                VIDEOLOSS_HTTP_SCHEDULE, VIDEOLOSS_HTTP_PARAMS, PTZ_EVENT_VIDEO_LOSS};

// Motion and video-loss dialogs switch the event on or off as well.
constexpr uint32_t kMotionMembers = actions::Enable | actions::kDialogMembers;

// Sets the present record members of a motion dialog; true when any was.
bool set_motion_fields(json_object *d, motion &rec, bool http)
{
    // With http false, HttpInterval is left out of the member set, so /6117 neither reads nor
    // writes it.
    return actions::actions_from_json(d, rec.chnid, actions::action_fields(rec),
                                      http ? kMotionMembers : kMotionMembers & ~actions::HttpInterval);
}

// The body of a request whose "chnid" must be a channel; null otherwise,
// which these requests answer with the JSON error.
JsonPtr json_channel(const char *param, int32_t &chnid)
{
    JsonPtr body = parse_object(param);
    // "chnid" must lie in 0..kChannels-1 for members_ok to pass. Only then is chnid written.
    constexpr MemberRule kRules[] = {zero_or_int("chnid", 0, kChannels - 1)};
    if (!members_ok(body.get(), kRules))
        return nullptr;
    chnid = get_int(body.get(), "chnid");
    return body;
}

json_object *sched(const week_schedule &s, ScheduleForm form) { return schedule_json(&s, form); }

// The four schedules a motion action set carries, each only where the
// request sends it, all in the plain form. Runs in the caller's transaction.
void store_motion_schedules(json_object *o, int32_t ch)
{
    week_schedule s;
    if (schedule_from(o, "effective", ScheduleForm::Plain, &s) == 0)
        write_motion_effective_schedule(QXDB_PATH, &s, ch);
    if (schedule_from(o, "audible", ScheduleForm::Plain, &s) == 0)
        write_motion_audible_schedule(QXDB_PATH, &s, ch);
    if (schedule_from(o, "email", ScheduleForm::Plain, &s) == 0)
        write_motion_email_schedule(QXDB_PATH, &s, ch);
    if (schedule_from(o, "ptz", ScheduleForm::Plain, &s) == 0)
        write_motion_ptz_schedule(QXDB_PATH, &s, ch);
}

// The motion dialog of "/6112": its own channel, all schedules plain. Runs
// in the caller's transaction; the channel whose dialog was stored, which
// the daemon is to hear of once it is committed, or -1.
int32_t save_motion_dialog_data(json_object *d)
{
    constexpr MemberRule kRules[] = {int_rule("chnid", 0, kChannels - 1)};
    // Without a valid "chnid" in the dialog nothing is stored and -1 comes back, so /6112 sends no
    // 1403 notice.
    if (!members_ok(d, kRules))
        return -1;
    const int32_t ch = get_int(d, "chnid");
    // Schedules and the white-LED and HTTP tables are stored whether or not any record member is
    // present.
    store_motion_schedules(d, ch);
    actions::store_action_tables(d, ch, kMotionTables);
    motion rec;
    read_motion(QXDB_PATH, &rec, ch);
    bool any = set_motion_fields(d, rec, true);
    bool ptz = actions::store_ptz_actions(d);
    // The record is written only when a record member or a PTZ action was present.
    if (any || ptz)
        write_motion(QXDB_PATH, &rec);
    return ch;
}

// The copy of "/6112": ch's motion record with the new sensitivity and
// switch, its schedules, white-LED and HTTP settings and PTZ entries, to
// every channel of targets. Runs in the caller's transaction.
void copy_motion_settings(int32_t ch, int32_t sensitivity, int32_t enable_qx, uint64_t targets)
{
    motion rec;
    read_motion(QXDB_PATH, &rec, ch);
    // The sensitivity and switch come from the request, not from ch's stored record.
    rec.sensitivity = sensitivity;
    rec.enableQX = enable_qx;
    copy_motions(QXDB_PATH, &rec, targets);
    week_schedule s;
    // Each schedule is copied only when ch's own schedule reads with 0.
    if (read_motion_effective_schedule(QXDB_PATH, &s, ch) == 0)
        copy_motion_effective_schedules(QXDB_PATH, &s, targets);
    if (read_motion_audible_schedule(QXDB_PATH, &s, ch) == 0)
        copy_motion_audible_schedules(QXDB_PATH, &s, targets);
    if (read_motion_email_schedule(QXDB_PATH, &s, ch) == 0)
        copy_motion_email_schedules(QXDB_PATH, &s, targets);
    if (read_motion_ptz_schedule(QXDB_PATH, &s, ch) == 0)
        copy_motion_ptz_schedules(QXDB_PATH, &s, targets);
    actions::copy_action_tables(ch, targets, kMotionTables, actions::Absent::Skip);
}

// Channels of mask in ascending order; their number.
int mask_list(uint64_t mask, int32_t (&list)[64])
{
    int n = 0;
    for (int ch = 0; ch < 64; ++ch)
        if (mask & (1ull << ch))
            list[n++] = ch;
    return n;
}

} // namespace

// ---- /6010: a channel's motion action set ----

Answer on_get_movedetect_info(const char *param)
{
    int32_t ch;
    if (!json_channel(param, ch))
        return Answer::error(CGI_JSON);
    motion rec;
    read_motion(QXDB_PATH, &rec, ch);
    week_schedule effective, audible, email, ptz;
    read_motion_effective_schedule(QXDB_PATH, &effective, ch);
    read_motion_audible_schedule(QXDB_PATH, &audible, ch);
    read_motion_email_schedule(QXDB_PATH, &email, ch);
    read_motion_ptz_schedule(QXDB_PATH, &ptz, ch);

    using namespace actions;
    // This ties the record's fields, the motion tables and the channel together, so
    // actions_to_json can emit the record members and the table-backed ones alike.
    const ActionSource set{action_fields(rec), kMotionTables, ch};
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_int(o, "chnid", ch);
    actions_to_json(o, set, {Enable});
    add_int(o, "sensitivity", rec.sensitivity);
    actions_to_json(o, set, {TriChannels, TriAlarms, Interval});
    add_int(o, "enableQX", rec.enableQX);
    add_text_field(o, "motionTable", rec.motionTable);
    actions_to_json(o, set,
                    {EmailEnable, EmailInterval, EmailPic, PicChannels, PtzInterval, AlarmoutInterval, HttpInterval});
    // The effective schedule is emitted in plain form and the other three in extended form.
    add_member(o, "effective", sched(effective, ScheduleForm::Plain));
    add_member(o, "audible", sched(audible, ScheduleForm::Extended));
    add_member(o, "email", sched(email, ScheduleForm::Extended));
    add_member(o, "ptz", sched(ptz, ScheduleForm::Extended));
    actions_to_json(o, set,
                    {TriChnAlarms, White, WhiteInfo, WhiteInterval, HttpSche, HttpParams, AudioId, AudioIdMask,
                     PtzParams});
    return Answer::json(o);
}

// ---- /6094: a channel's video-loss action set ----

Answer on_get_videoloss_info(const char *param)
{
    int32_t ch;
    if (!json_channel(param, ch))
        return Answer::error(CGI_JSON);
    video_lost rec;
    read_video_lost(QXDB_PATH, &rec, ch);
    week_schedule audible, email, ptz;
    read_videoloss_audible_schedule(QXDB_PATH, &audible, ch);
    read_videoloss_email_schedule(QXDB_PATH, &email, ch);
    read_videoloss_ptz_schedule(QXDB_PATH, &ptz, ch);

    using namespace actions;
    // Video loss has no effective schedule, so only three schedules are read.
    const ActionSource set{action_fields(rec), kVideoLossTables, ch};
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_int(o, "chnid", ch);
    actions_to_json(o, set,
                    {Enable, TriAlarms, Interval, EmailInterval, PtzInterval, AlarmoutInterval, WhiteInterval,
                     HttpInterval});
    add_member(o, "audible", sched(audible, ScheduleForm::Extended));
    add_member(o, "email", sched(email, ScheduleForm::Extended));
    add_member(o, "ptz", sched(ptz, ScheduleForm::Extended));
    actions_to_json(o, set, {TriChnAlarms, White, WhiteInfo, HttpSche, HttpParams, AudioId, AudioIdMask, PtzParams});
    return Answer::json(o);
}

// ---- /6095: change a channel's video-loss action set, copy it ----

Answer on_set_videoloss_info(const char *param)
{
    int32_t ch;
    JsonPtr body = json_channel(param, ch);
    if (!body)
        return Answer::error(CGI_JSON);
    // The copy targets come from "copyChn" and "copyCnt", with the own channel removed.
    uint64_t copy = get_copy_flag_by_json(body.get(), "copyChn", "copyCnt") & ~(1ull << ch);
    {
        StoreTransaction tx(QXDB_PATH);
        json_object *d = member(body.get(), "dialog");
        // "dialog" is optional. Without it only the copy to other channels is done.
        if (d) {
            week_schedule s;
            // These schedules are read in extended form, the form /6094 emits them in.
            if (schedule_from(d, "audible", ScheduleForm::Extended, &s) == 0)
                write_videoloss_audible_schedule(QXDB_PATH, &s, ch);
            if (schedule_from(d, "email", ScheduleForm::Extended, &s) == 0)
                write_videoloss_email_schedule(QXDB_PATH, &s, ch);
            if (schedule_from(d, "ptz", ScheduleForm::Extended, &s) == 0)
                write_videoloss_ptz_schedule(QXDB_PATH, &s, ch);
            actions::store_action_tables(d, ch, kVideoLossTables);
            video_lost rec;
            read_video_lost(QXDB_PATH, &rec, ch);
            bool any = actions::actions_from_json(d, ch, actions::action_fields(rec), kMotionMembers);
            bool ptz = actions::store_ptz_actions(d);
            if (any || ptz) {
                // The daemon reads 2 as "set from the web page", whatever was given.
                rec.enable = 2;
                rec.email_enable = 2;
                write_video_lost(QXDB_PATH, &rec);
            }
        }
        if (copy) {
            video_lost rec;
            // The record is read again inside the transaction, so the copies carry what the dialog
            // just wrote.
            read_video_lost(QXDB_PATH, &rec, ch);
            copy_video_losts(QXDB_PATH, &rec, copy);
            week_schedule s;
            if (read_videoloss_audible_schedule(QXDB_PATH, &s, ch) == 0)
                copy_videoloss_audible_schedules(QXDB_PATH, &s, copy);
            if (read_videoloss_email_schedule(QXDB_PATH, &s, ch) == 0)
                copy_videoloss_email_schedules(QXDB_PATH, &s, copy);
            if (read_videoloss_ptz_schedule(QXDB_PATH, &s, ch) == 0)
                copy_videoloss_ptz_schedules(QXDB_PATH, &s, copy);
            actions::copy_action_tables(ch, copy, kVideoLossTables, actions::Absent::Skip);
        }
        // If the store does not commit, the JSON error goes out and no notice is sent.
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    // The own channel is always included. For example, ch 2 with copies {0, 3} notifies channels
    // 0, 2 and 3.
    ipc_notice(1414, ipc_channel_mask(copy | (1ull << ch)));
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6117: change a channel's motion action set ----

Answer on_set_move_action(const char *param)
{
    int32_t ch;
    JsonPtr body = json_channel(param, ch);
    if (!body)
        return Answer::error(CGI_JSON);
    // Nothing is copied here, and HTTP settings are left out of both the tables and the record
    // members.
    json_object *o = body.get();
    {
        StoreTransaction tx(QXDB_PATH);
        store_motion_schedules(o, ch);
        actions::store_action_tables(o, ch, kMotionTablesNoHttp);
        motion rec;
        read_motion(QXDB_PATH, &rec, ch);
        if (set_motion_fields(o, rec, false))
            write_motion(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    ipc_notice(1403, ch);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6112: motion area and sensitivity to cameras, copy to channels ----

Answer on_set_motion_copy(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    int32_t ch = get_int(o, "chnid");
    // The channel indexes the store and the cameras' lists: outside them
    // nothing is done at all.
    if (!valid_channel(ch))
        return {};

    // The camera-side lists use the whole mask, including ch when it is listed. The store copy
    // below uses targets, which excludes ch.
    uint64_t mask = get_copy_flag_by_json(o, "copyChn", "copyCnt");
    // Zeroed, so the slots past n are sent as 0.
    int32_t list[64] = {};
    int n = mask_list(mask, list);
    int32_t sensitivity = get_int(o, "sensitivity");
    int32_t enable_qx = get_int(o, "enableQX");

    MotionSettings settings;
    memset(&settings, 0, sizeof settings);
    copy_member_text(settings.area, sizeof settings.area, o, "motionTable", NULL_TEXT);
    settings.sensitivity = sensitivity;
    settings.channel = ch;
    settings.enableQX = enable_qx;
    memcpy(settings.channels, list, sizeof list);
    settings.count = n;

    MotionSwitch sw;
    memset(&sw, 0, sizeof sw);
    sw.channel = ch;
    // Only enableQX exactly 1 switches on; any other value sends 0.
    sw.enable = enable_qx == 1 ? 1 : 0;
    memcpy(sw.channels, list, sizeof list);
    sw.count = n;

    AllDaySchedule allday;
    memset(&allday, 0, sizeof allday);
    for (int d = 0; d < 7; ++d) {
        allday.day[d].day = d;
        allday.day[d].set = 1;
        for (int p = 0; p < 4; ++p) {
            allday.day[d].period[p][2] = 24;
        }
    }
    unsigned char allday_bytes[sizeof allday];
    memcpy(allday_bytes, &allday, sizeof allday);
    // The channel list and count overwrite those bytes of the all-day copy. Only n entries are
    // copied, and n is at most 64.
    memcpy(allday_bytes + ALLDAY_CHANNELS_OFFSET, list, sizeof(int32_t) * static_cast<size_t>(n));
    memcpy(allday_bytes + ALLDAY_COUNT_OFFSET, &n, sizeof n);

    // The dialog and the copies are one change: a power cut keeps both or
    // neither. The own channel's record is not written by the copy: only the
    // copies get the new sensitivity and switch.
    uint64_t targets = mask & ~(1ull << ch);
    int32_t dialog_ch = -1;
    {
        StoreTransaction tx(QXDB_PATH);
        dialog_ch = save_motion_dialog_data(member(o, "dialog"));
        if (targets)
            copy_motion_settings(ch, sensitivity, enable_qx, targets);
        // If the store does not commit, the request stays silent and no notice is sent.
        if (!change_stored(tx))
            return {};
    }
    if (dialog_ch >= 0)
        ipc_notice(1403, dialog_ch);

    log_mask(LOG_PARAM_MOTION, mask);
    ipc_notice(3251, settings);
    ipc_notice(1410, ipc_channel_mask(mask));
    ipc_notice(3212, sw);
    // The all-day schedule goes out only when the switch is on.
    if (enable_qx == 1)
        ipc_notice(3252, allday_bytes);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6119: motion record channels or alarm outputs ----

Answer on_set_move_others(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    int32_t ch = get_int(o, "camId");
    // An invalid "camId" answers the text error.
    if (!valid_channel(ch))
        return Answer::error(CGI_TEXT);
    int32_t type = get_int(o, "type");
    {
        StoreTransaction tx(QXDB_PATH);
        motion rec;
        read_motion(QXDB_PATH, &rec, ch);
        // Type 1 rewrites the channel text and recomputes chn_mask from it, so the two stay in
        // step. Type 2 sets triAlarms. Any other type writes the record back unchanged and still
        // notifies.
        if (type == 1) {
            copy_member_text(rec.triChannels, o, "triChannels", NULL_TEXT);
            rec.chn_mask = static_cast<int32_t>(actions::channel_text_mask(rec.triChannels, sizeof rec.triChannels));
        } else if (type == 2) {
            rec.triAlarms = get_int(o, "triAlarms");
        }
        write_motion(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
    ipc_notice(1403, ch);
    // This passes ch + 1, where the notice above takes ch itself.
    log_channel(LOG_PARAM_MOTION, ch + 1);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6121, /6122: one video-loss action for many channels ----

namespace {

// This selects which enable and interval pair of the video-loss record a request changes.
enum class LossAction { Audible, Email };

Answer set_videolost_action(const char *param, LossAction action)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    int32_t enable = get_int(o, "enable");
    int32_t interval = get_int(o, "interval");
    // Channels come from "cnt" and "chnid" with the default limit. Unparsable text gets the empty
    // Answer.
    uint64_t all = listed_mask(o, "cnt", "chnid");
    {
        StoreTransaction tx(QXDB_PATH);
        for (int ch = 0; ch < 64; ++ch) {
            if (!(all & (1ull << ch)))
                continue;
            video_lost rec;
            read_video_lost(QXDB_PATH, &rec, ch);
            // References pick the pair to compare and change. For example, a stored 1/10 with a
            // request of 1/10 is not rewritten.
            int32_t &on = action == LossAction::Audible ? rec.enable : rec.email_enable;
            int32_t &every = action == LossAction::Audible ? rec.interval : rec.email_interval;
            if (on != enable || every != interval) {
                on = enable;
                every = interval;
                write_video_lost(QXDB_PATH, &rec);
            }
        }
        week_schedule s;
        // An absent schedule is not one to copy: it would erase the stored ones.
        if (all && schedule_from(o, "schedule", ScheduleForm::Plain, &s) == 0) {
            if (action == LossAction::Audible)
                copy_videoloss_audible_schedules(QXDB_PATH, &s, all);
            else
                copy_videoloss_email_schedules(QXDB_PATH, &s, all);
        }
        if (!change_stored(tx))
            return {};
    }
    // Every listed channel is notified, including those whose record was unchanged.
    ipc_notice(1414, ipc_channel_mask(all));
    cgi_stop_ipc();
    return Answer::text("OK");
}

} // namespace

Answer on_set_videolost_audible_sche(const char *param) { return set_videolost_action(param, LossAction::Audible); }
Answer on_set_videolost_email_sche(const char *param) { return set_videolost_action(param, LossAction::Email); }

// ---- /6123: video-loss alarm outputs for many channels ----

Answer on_set_videolost_others(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    int32_t value = get_int(o, "triAlarms");
    uint64_t all = listed_mask(o, "cnt", "chnid");
    // Only channels whose stored triAlarms differ are marked. For example, with channels 0 and 1
    // listed, stored values 3 and 5, and a value of 3, only bit 1 is set.
    uint64_t changed = 0;
    {
        StoreTransaction tx(QXDB_PATH);
        for (int ch = 0; ch < 64; ++ch) {
            if (!(all & (1ull << ch)))
                continue;
            video_lost rec;
            read_video_lost(QXDB_PATH, &rec, ch);
            if (rec.triAlarms != value)
                changed |= 1ull << ch;
        }
        // A single column write sets the new value for all changed channels at once.
        if (changed)
            copy_table_column_int(QXDB_PATH, VIDEO_LOSS_TABLE, VIDEO_LOSS_TRIGGER_COLUMN, value, changed,
                                  VIDEO_LOSS_KEY_COLUMN);
        if (!change_stored(tx))
            return {};
    }
    // Only changed channels are notified, but the log names every listed channel.
    ipc_notice(1414, ipc_channel_mask(changed));
    log_mask(LOG_PARAM_MOTION, all);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /6165: video-loss PTZ schedule and entries for many channels ----

Answer on_set_videoloss_ptz_sche(const char *param)
{
    // The source comes from "camId" and the targets from "cnt" and "chnid", limited to kChannels.
    // Video-loss PTZ schedules are copied, and the daemon hears notice 1414.
    return spread_ptz_settings(param, {PTZ_EVENT_VIDEO_LOSS, kChannels, copy_videoloss_ptz_schedules, 1414});
}

} // namespace video
