// PTZ action entries of an event one at a time, the alarms the cameras
// detect themselves, the motion area a camera reports, and the older motion
// and video-loss requests that change a few fields at a time.

#include "modules/video/video.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/common/event_actions.h"
#include "modules/video/wire.h"
#include "modules/video/wire_events.h"
#include "store/codecs.h"
#include "store/records/camera_alarms.h"
#include "store/records/events.h"
#include "store/records/motion.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace video {

using namespace webjson;

namespace {

// ---- PTZ action entries ----

ptz_action_param entry_from(json_object *o)
{
    ptz_action_param e;
    // Zeroing first is what leaves the two unchosen action members at 0; a type other than 1, 2 or
    // 3 leaves all three at 0.
    memset(&e, 0, sizeof e);
    e.chn_id = get_int(o, "chn_id");
    e.acto_ptz_channel = get_int(o, "acto_ptz_channel");
    e.acto_ptz_type = get_int(o, "acto_ptz_type");
    // Only the member of the chosen action is taken; the others stay 0.
    if (e.acto_ptz_type == 1)
        e.acto_ptz_preset = get_int(o, "acto_ptz_preset");
    else if (e.acto_ptz_type == 2)
        e.acto_ptz_patrol = get_int(o, "acto_ptz_patrol");
    else if (e.acto_ptz_type == 3)
        e.acto_ptz_pattern = get_int(o, "acto_ptz_pattern");
    return e;
}

// The body with a "chn_id" of 0 or more; null otherwise, with what the
// request answers in refused: the text error for a negative channel,
// nothing for unparsable text.
JsonPtr ptz_body(const char *param, Answer &refused)
{
    // An unparsable body returns null with refused left as the caller constructed it, so the
    // caller answers with that empty Answer.
    JsonPtr body = parse_object(param);
    if (!body)
        return nullptr;
    if (get_int(body.get(), "chn_id") < 0) {
        refused = Answer::error(CGI_TEXT);
        return nullptr;
    }
    return body;
}

} // namespace

// Reads the leading decimal number of param and clamps it into int range; null reads as empty
// text. For example "12x" gives 12, "abc" gives 0, and "5000000000" passes strtoll as a long long
// and is clamped to INT_MAX.
int param_number(const char *param)
{
    long long v = strtoll(param ? param : "", nullptr, 10);
    if (v < INT_MIN)
        return INT_MIN;
    if (v > INT_MAX)
        return INT_MAX;
    return static_cast<int>(v);
}

// Adds one PTZ action entry. The answer is "OK" whenever the body passes ptz_body, including when
// the entry is skipped because its PTZ channel is 0 or negative.
Answer on_set_ptz_params(const char *param)
{
    Answer refused;
    JsonPtr body = ptz_body(param, refused);
    if (!body)
        return refused;
    int32_t type = get_int(body.get(), "type");
    ptz_action_param e = entry_from(body.get());
    // A PTZ channel of 0 is no entry: there is nothing to add.
    if (e.acto_ptz_channel > 0) {
        // People-counting entries go to their own store functions, which take no type; every other
        // type is stored with its type.
        if (type == PTZ_EVENT_PEOPLECNT)
            write_peoplecnt_ptz_params(QXDB_PATH, &e);
        else
            write_ptz_params(QXDB_PATH, &e, type);
    }
    return Answer::text("OK");
}

// Lists the PTZ action entries stored for one type and one "chn_id". People counting is read
// through its own store function, the same way it is written.
Answer on_get_ptz_params(const char *param)
{
    Answer refused;
    JsonPtr body = ptz_body(param, refused);
    if (!body)
        return refused;
    int32_t type = get_int(body.get(), "type");
    int32_t ch = get_int(body.get(), "chn_id");
    ptz_action_param entries[PTZ_PARAMS_NUM];
    // Zeroing means any slot the reader does not fill reads as PTZ channel 0 and is skipped below.
    memset(entries, 0, sizeof entries);
    int n = 0;
    if (type == PTZ_EVENT_PEOPLECNT)
        read_peoplecnt_ptz_params(QXDB_PATH, entries, ch, &n);
    else
        read_ptz_params(QXDB_PATH, entries, type, ch, &n);
    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    // The bound on PTZ_PARAMS_NUM keeps the loop inside the array even if the reader reports a
    // larger n.
    for (int i = 0; i < n && i < PTZ_PARAMS_NUM; ++i) {
        if (entries[i].acto_ptz_channel <= 0)
            continue;
        json_object *e = json_object_new_object();
        add_int(e, "acto_ptz_channel", entries[i].acto_ptz_channel);
        add_int(e, "acto_ptz_type", entries[i].acto_ptz_type);
        add_int(e, "acto_ptz_preset", entries[i].acto_ptz_preset);
        add_int(e, "acto_ptz_patrol", entries[i].acto_ptz_patrol);
        json_object_array_add(list, e);
    }
    // "ptzInfo" is always present; it is an empty array when nothing is stored or every entry has
    // a PTZ channel of 0 or less.
    add_member(out.get(), "ptzInfo", list);
    return Answer::json(out.get());
}

// Removes the entry for one PTZ channel under the given type and "chn_id". A negative PTZ channel
// answers the text error, while 0 is passed to the store.
Answer on_delete_ptz_params(const char *param)
{
    Answer refused;
    JsonPtr body = ptz_body(param, refused);
    if (!body)
        return refused;
    json_object *o = body.get();
    int32_t ptz = get_int(o, "acto_ptz_channel");
    if (ptz < 0)
        return Answer::error(CGI_TEXT);
    int32_t type = get_int(o, "type");
    int32_t ch = get_int(o, "chn_id");
    if (type == PTZ_EVENT_PEOPLECNT)
        delete_peoplecnt_ptz_params(QXDB_PATH, ch, ptz);
    else
        delete_ptz_params(QXDB_PATH, type, ch, ptz);
    return Answer::text("OK");
}

// Replaces the entry stored under "old_chn_id" with the one built from the body. Unlike
// on_set_ptz_params, this path does not skip an entry whose PTZ channel is 0.
Answer on_update_ptz_params(const char *param)
{
    Answer refused;
    JsonPtr body = ptz_body(param, refused);
    if (!body)
        return refused;
    json_object *o = body.get();
    int32_t type = get_int(o, "type");
    int32_t old = get_int(o, "old_chn_id");
    ptz_action_param e = entry_from(o);
    if (type == PTZ_EVENT_PEOPLECNT)
        update_peoplecnt_ptz_params(QXDB_PATH, &e, old);
    else
        update_ptz_params(QXDB_PATH, &e, type, old);
    return Answer::text("OK");
}

// Deletes several PTZ entries of one type and channel. Each element of "ptzChannel" is a PTZ
// channel number, and all the deletes share one transaction.
Answer on_delete_ptz_params_batch(const char *param)
{
    Answer refused;
    JsonPtr body = ptz_body(param, refused);
    if (!body)
        return refused;
    json_object *o = body.get();
    int32_t type = get_int(o, "type");
    int32_t ch = get_int(o, "chn_id");
    json_object *list = array_member(o, "ptzChannel");
    {
        // The inner braces end tx's scope before "OK" is built, so the deletes are settled as one
        // change before the request answers.
        StoreTransaction tx(QXDB_PATH);
        for (size_t i = 0; i < array_length(list); ++i) {
            json_object *e = element(list, i);
            // A missing element names no entry (it would read as channel 0).
            if (!e)
                continue;
            // json_object_get_int converts each element by json-c's rules, so an element that is
            // not a number is converted, not skipped.
            int32_t ptz = json_object_get_int(e);
            if (type == PTZ_EVENT_PEOPLECNT)
                delete_peoplecnt_ptz_params(QXDB_PATH, ch, ptz);
            else
                delete_ptz_params(QXDB_PATH, type, ch, ptz);
        }
        // If the grouped change is not stored, the request answers the text error instead of "OK".
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
    return Answer::text("OK");
}

// ---- /6098: the motion area as the camera reports it ----

Answer on_get_motion_map(const char *param)
{
    // Unparsable text or a negative "id" gets an empty answer, and nothing is sent to the camera
    // side.
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t id = get_int(body.get(), "id");
    if (id < 0)
        return {};
    // Only the id goes out in the exchange; the answer is whatever ipc_exchange carries back in
    // .answer.
    return ipc_exchange(on_video_ipc_callback, 3206, &id, sizeof id, CGI_TEXT).answer;
}

// Reply handler for the motion area: with no reply (count below 1) it answers the text error;
// otherwise it maps the payload through kMotionAreaGetTable into a JSON object.
int on_get_motion_map_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), payload, length, kMotionAreaGetTable);
    return ipc_reply_json(out.get());
}

// ---- /6090 to /6093: camera I/O and audio-volume alarms ----

namespace {

// Shared by the two camera alarm reads. The parameter is taken as a channel number, and a channel
// failing valid_channel gets an empty answer without any exchange.
Answer camera_alarm_query(const char *param, int code)
{
    int32_t ch = param_number(param);
    if (!valid_channel(ch))
        return {};
    return ipc_exchange(on_video_ipc_callback, code, &ch, sizeof ch, CGI_JSON).answer;
}

// The record part both alarms share; false (nothing to do, no answer) when
// a member is missing or out of range.
bool camera_alarm_from(json_object *o, camera_alarm &rec, int32_t &type)
{
    // Every member must be there before any is judged by its value.
    constexpr MemberRule kRules[] = {
        present("camId"),         present("enable"),      present("type"),
        present("triActions"),    present("triChannels"), int_rule("camId", 0, kChannels - 1),
        int_rule("enable", 0, 1), not_negative("type"),
    };
    // "camId" must be 0 to kChannels-1, "enable" 0 or 1 and "type" not negative; "triActions" and
    // "triChannels" only need to be present.
    if (!members_ok(o, kRules))
        return false;
    int32_t cam = get_int(o, "camId");
    int32_t enable = get_int(o, "enable");
    // type goes back to the caller separately because the record has no place for it; the callers
    // send it only in their notices.
    type = get_int(o, "type");
    memset(&rec, 0, sizeof rec);
    rec.camId = cam;
    rec.enable = enable;
    rec.triActions = get_int(o, "triActions");
    copy_member_text(rec.triChannels, o, "triChannels", "");
    // The channel mask is derived from the copied triChannels text, so the two always describe the
    // same channels in the stored record.
    rec.chn_mask = static_cast<int32_t>(actions::channel_text_mask(rec.triChannels, sizeof rec.triChannels));
    return true;
}

} // namespace

Answer on_get_cameraio_alarm(const char *param) { return camera_alarm_query(param, 3213); }
Answer on_get_volumedetect_alarm(const char *param) { return camera_alarm_query(param, 3215); }

// Order matters here: validate, store the record in a transaction, then notify. A failed check or
// a store that is not kept returns an empty answer before any notice is sent or any log entry is
// written.
Answer on_set_cameraio_alarm(const char *param)
{
    JsonPtr body = parse_object(param);
    camera_alarm rec;
    int32_t type = 0;
    if (!body || !camera_alarm_from(body.get(), rec, type))
        return {};
    {
        StoreTransaction tx(QXDB_PATH);
        write_cameraio(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    CameraIoSet set = {rec.camId, rec.enable, type};
    ipc_notice(3214, set);
    // The log takes a 1-based channel, so camId 0 is logged as channel 1.
    log_channel(LOG_PARAM_CAMERA_IO, rec.camId + 1);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// Runs the shared checks first, then the volume members. Any failure returns before the
// transaction, so nothing is written.
Answer on_set_volumedetect_alarm(const char *param)
{
    JsonPtr body = parse_object(param);
    camera_alarm rec;
    int32_t type = 0;
    if (!body || !camera_alarm_from(body.get(), rec, type))
        return {};
    json_object *o = body.get();
    constexpr MemberRule kRules[] = {
        present("volume"),        present("duration"),          present("onEvent"),       present("offEvent"),
        present("ongoingEvent"),  not_negative("volume"),       not_negative("duration"), not_negative("onEvent"),
        not_negative("offEvent"), not_negative("ongoingEvent"),
    };
    if (!members_ok(o, kRules))
        return {};
    // The volume, duration and event values travel only in this notice; the stored camera_alarm
    // record holds just the shared part.
    VolumeSet set = {rec.camId,
                     rec.enable,
                     type,
                     get_int(o, "volume"),
                     get_int(o, "duration"),
                     get_int(o, "onEvent"),
                     get_int(o, "offEvent"),
                     get_int(o, "ongoingEvent")};
    {
        StoreTransaction tx(QXDB_PATH);
        write_volumedetect(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    ipc_notice(3216, set);
    log_channel(LOG_PARAM_VOLUME, rec.camId + 1);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// Same pattern as the motion-area reply, with JSON errors and the camera I/O field table.
int on_get_cameraio_alarm_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), payload, length, kCameraIoGetTable);
    return ipc_reply_json(out.get());
}

// Same pattern again, using the volume field table.
int on_get_volumedetect_alarm_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), payload, length, kVolumeGetTable);
    return ipc_reply_json(out.get());
}

// ---- the older motion requests ----

namespace {

// Tells the camera its motion switch and, when it is on, the all-day
// schedule (3212, then 3209).
void send_camera_motion_switch(int32_t ch, int32_t enable_qx)
{
    MotionSwitch sw;
    memset(&sw, 0, sizeof sw);
    sw.channel = ch;
    // Only an enableQX of exactly 1 switches motion on; for example 0 or 2 both send 0.
    sw.enable = enable_qx == 1 ? 1 : 0;
    ipc_notice(3212, sw);
    // When switched off, no schedule is sent.
    if (enable_qx != 1)
        return;
    AllDaySchedule allday;
    memset(&allday, 0, sizeof allday);
    allday.channel = ch;
    // Each of the seven days is marked set and indexed by its day number, and every one of its
    // four periods gets 24 in element 2; all other fields stay zeroed.
    for (int d = 0; d < 7; ++d) {
        allday.day[d].day = d;
        allday.day[d].set = 1;
        for (int p = 0; p < 4; ++p)
            allday.day[d].period[p][2] = 24;
    }
    ipc_notice(3209, allday);
}

// "camId" of the older motion requests: 0 or more and below the number of
// motion records the store holds.
bool motion_record_exists(int32_t cam)
{
    // Reads every stored motion record to count them; for example, with 4 records stored, camIds 0
    // to 3 pass and 4 fails.
    if (cam < 0)
        return false;
    std::vector<motion> all(MOTION_CHANNEL_NUM);
    int n = 0;
    read_motions(QXDB_PATH, all.data(), &n);
    return cam < n;
}

// The reader's return value is not checked, so the answer is built from whatever it leaves in s.
Answer channel_schedule_answer(int ch, int (*read)(const char *, week_schedule *, int))
{
    week_schedule s;
    read(QXDB_PATH, &s, ch);
    JsonPtr out(schedule_json(&s, ScheduleForm::Plain));
    return Answer::json(out.get());
}

} // namespace

Answer OnGetMotionSchedule(const char *param)
{
    // The channel number from param is passed straight to the motion schedule reader.
    return channel_schedule_answer(param_number(param), read_motion_audible_schedule);
}

// Rewrites a channel's motion record from scratch, then sends three notices in order: 1403 with
// the channel, 3207 with the area text and sensitivity, then the motion switch.
Answer on_set_movedetect_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    constexpr MemberRule kRules[] = {
        present("camId"),         present("enable"),           present("sensitivity"),
        present("triChannels"),   present("triAlarms"),        present("interval"),
        present("motionTable"),   present("enableQX"),         int_rule("camId", 0, kChannels - 1),
        int_rule("enable", 0, 2), not_negative("sensitivity"), not_negative("triAlarms"),
        not_negative("interval"),
    };
    // "enable" may be 0 to 2 here, while "enableQX", "motionTable" and "triChannels" only need to
    // be present.
    if (!members_ok(o, kRules))
        return {};
    int32_t cam = get_int(o, "camId");
    int32_t enable = get_int(o, "enable");
    int32_t sensitivity = get_int(o, "sensitivity");
    int32_t tri_alarms = get_int(o, "triAlarms");
    int32_t interval = get_int(o, "interval");
    int32_t enable_qx = get_int(o, "enableQX");
    {
        // A fresh record: the fields this request does not carry are cleared.
        motion rec;
        memset(&rec, 0, sizeof rec);
        rec.chnid = cam;
        rec.enable = enable;
        rec.sensitivity = sensitivity;
        rec.triAlarms = tri_alarms;
        rec.interval = interval;
        rec.enableQX = enable_qx;
        copy_member_text(rec.motionTable, o, "motionTable", "");
        copy_member_text(rec.triChannels, o, "triChannels", "");
        rec.chn_mask = static_cast<int32_t>(actions::channel_text_mask(rec.triChannels, sizeof rec.triChannels));
        StoreTransaction tx(QXDB_PATH);
        write_motion(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    ipc_notice(1403, cam);
    MotionArea area;
    memset(&area, 0, sizeof area);
    // The area text sent to the camera is copied from the body again, the same "motionTable" text
    // that was stored.
    copy_member_text(area.area, o, "motionTable", "");
    area.sensitivity = sensitivity;
    area.channel = cam;
    ipc_notice(3207, area);
    send_camera_motion_switch(cam, enable_qx);
    log_channel(LOG_PARAM_MOTION, cam + 1);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer OnSetMotionSchedule(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    // "camId" is not range-checked on this path.
    int32_t cam = get_int(body.get(), "camId");
    week_schedule s;
    // Without a schedule the stored one stays.
    if (schedule_from(body.get(), "schedule", ScheduleForm::Plain, &s) == 0) {
        StoreTransaction tx(QXDB_PATH);
        write_motion_schedule(QXDB_PATH, &s, cam);
        if (!change_stored(tx))
            return {};
    }
    // The 1403 notice is sent even when no schedule was written.
    ipc_notice(1403, cam);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_set_motion_info_schedule(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    int32_t cam = get_int(o, "camId");
    // This path changes an existing record, so a camId at or past the stored record count gets an
    // empty answer.
    if (!motion_record_exists(cam))
        return {};
    int32_t enable_qx = get_int(o, "enableQX");
    // The record and its schedule are one change: a power cut keeps both
    // or neither. The daemon hears of each, as it always has.
    {
        StoreTransaction tx(QXDB_PATH);
        motion rec;
        // Starting from the stored record keeps triChannels, motionTable and the mask as they
        // were; only the listed fields change.
        read_motion(QXDB_PATH, &rec, cam);
        rec.chnid = cam;
        rec.sensitivity = get_int(o, "sensitivity");
        rec.enableQX = enable_qx;
        rec.enable = get_int(o, "enable");
        rec.triAlarms = get_int(o, "triAlarms");
        rec.interval = get_int(o, "interval");
        write_motion(QXDB_PATH, &rec);
        week_schedule s;
        if (schedule_from(o, "schedule", ScheduleForm::Plain, &s) == 0)
            write_motion_schedule(QXDB_PATH, &s, cam);
        if (!change_stored(tx))
            return {};
    }
    ipc_notice(1403, cam);
    ipc_notice(1403, cam);
    // Like on_set_movedetect_info, this sends the camera the switch, and the all-day schedule when
    // enableQX is 1. Unlike it, this path writes no log entry.
    send_camera_motion_switch(cam, enable_qx);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_set_motion_basics(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    int32_t cam = get_int(o, "camId");
    if (!motion_record_exists(cam))
        return {};
    {
        StoreTransaction tx(QXDB_PATH);
        motion rec;
        read_motion(QXDB_PATH, &rec, cam);
        rec.chnid = cam;
        rec.sensitivity = get_int(o, "sensitivity");
        // A missing "triChannels" stores NULL_TEXT rather than empty text, and the mask is
        // recomputed from whichever text ends up stored.
        copy_member_text(rec.triChannels, o, "triChannels", NULL_TEXT);
        rec.chn_mask = static_cast<int32_t>(actions::channel_text_mask(rec.triChannels, sizeof rec.triChannels));
        rec.triAlarms = get_int(o, "triAlarms");
        rec.interval = get_int(o, "interval");
        // "enable" is left as stored; only sensitivity, channels, alarms, interval and enableQX
        // change here.
        rec.enableQX = get_int(o, "enableQX");
        write_motion(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    ipc_notice(1403, cam);
    log_channel(LOG_PARAM_MOTION, cam + 1);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- the older video-loss requests ----

Answer on_get_videolost_info(const char *param)
{
    // Reads the video-loss record for the channel. "camId" in the answer comes from the stored
    // record, not from the request.
    int32_t ch = param_number(param);
    if (!valid_channel(ch))
        return {};
    video_lost rec;
    read_video_lost(QXDB_PATH, &rec, ch);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "camId", rec.chnid);
    actions::actions_to_json(out.get(), {actions::action_fields(rec), {}, ch},
                             {actions::Enable, actions::TriAlarms, actions::Interval});
    return Answer::json(out.get());
}

Answer on_get_videolost_schedule(const char *param)
{
    int32_t ch = param_number(param);
    if (!valid_channel(ch))
        return {};
    // The channel must pass valid_channel before the video-loss schedule is read.
    return channel_schedule_answer(ch, read_videoloss_audible_schedule);
}

Answer on_set_videolost_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    constexpr MemberRule kRules[] = {
        present("camId"),
        present("enable"),
        present("triAlarms"),
        present("interval"),
        int_rule("camId", 0, kChannels - 1),
        int_rule("enable", 0, 2),
        not_negative("triAlarms"),
        not_negative("interval"),
    };
    if (!members_ok(o, kRules))
        return {};
    int32_t cam = get_int(o, "camId");
    int32_t tri_alarms = get_int(o, "triAlarms");
    int32_t interval = get_int(o, "interval");
    {
        StoreTransaction tx(QXDB_PATH);
        video_lost rec;
        // Only triAlarms and interval are changed on the stored record; all its other fields are
        // kept as read.
        read_video_lost(QXDB_PATH, &rec, cam);
        rec.chnid = cam;
        rec.triAlarms = tri_alarms;
        rec.interval = interval;
        write_video_lost(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    ipc_notice(1402, cam);
    log_channel(LOG_PARAM_VIDEO_LOSS, cam + 1);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_set_videolost_schedule(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    int32_t cam = get_int(o, "camId");
    if (!valid_channel(cam))
        return {};
    {
        // The schedule and the record's enable share one transaction, so they are kept together.
        // The schedule is written only when "schedule" parses, and "enable" is taken without any
        // range check.
        StoreTransaction tx(QXDB_PATH);
        week_schedule s;
        if (schedule_from(o, "schedule", ScheduleForm::Plain, &s) == 0)
            write_video_loss_schedule(QXDB_PATH, &s, cam);
        video_lost rec;
        read_video_lost(QXDB_PATH, &rec, cam);
        // Keyed to the channel asked for, so that a missing row is created
        // there and never lands on channel 0.
        rec.chnid = cam;
        rec.enable = get_int(o, "enable");
        write_video_lost(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    // The 1402 notice follows a stored change, as in on_set_videolost_info, but this path writes
    // no log entry.
    ipc_notice(1402, cam);
    cgi_stop_ipc();
    return Answer::text("OK");
}

} // namespace video
