// Live PTZ commands, presets, tours and patterns, the camera's PTZ state and
// basic settings: everything here is relayed to the camera through the core
// daemon; nothing is stored.

#include "modules/ptz/ptz.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/ptz/wire.h"
#include "modules/ptz/wire_fields.h"
#include "store/store.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace ptz {

using namespace webjson;

namespace {

// Action codes carried in PtzCommand::action, plus text and channel limits. A preset name of
// PRESET_NAME_CHARS plus its terminator fills PtzCommand::name[32], and BASIC_MASK_CHARS plus one
// fits PtzBasic::channelMask[68].
enum {
    ACTION_AUTO_FOCUS = 12,
    ACTION_AFTER_FOCUS = 21,
    ACTION_SET_PRESET = 22,
    MAX_PRESET_ID = 300,
    PRESET_NAME_CHARS = 30,
    FISH_PRESET_NAME_CHARS = 31,
    BASIC_MASK_CHARS = 64,
    MAX_CHANNELS = 64,
    DEFAULT_MAX_CAMERAS = 32,
};

// Reads the leading int32 of a daemon reply through memcpy, so the payload need not be aligned; it
// must hold at least four bytes.
int32_t first_int(const void *payload)
{
    int32_t value;
    memcpy(&value, payload, sizeof value);
    return value;
}

// The recorder's camera count from the store, 32 when absent, clamped to 0..64: a stored 100 reads
// as 64, a stored -3 as 0.
int max_cameras()
{
    int n = get_param_int(QXDB_PATH, "max_cameras", DEFAULT_MAX_CAMERAS);
    return n < 0 ? 0 : n > MAX_CHANNELS ? MAX_CHANNELS : n;
}

// A camera channel these requests take unchecked otherwise (absent as 0):
// one outside 0 to 63 names no camera, and its log channel (one higher)
// would not fit an int32 at the top.
constexpr MemberRule kChnRules[] = {zero_or_int("chn", 0, MAX_CHANNELS - 1)};
// The same 0..63 bound for requests that name the channel "channelId" or "camId".
constexpr MemberRule kChannelIdRules[] = {zero_or_int("channelId", 0, MAX_CHANNELS - 1)};
constexpr MemberRule kCamIdRules[] = {zero_or_int("camId", 0, MAX_CHANNELS - 1)};

// Preset operations: presetId within 0..MAX_PRESET_ID, and an action and four speeds that are not
// negative.
constexpr MemberRule kPresetRules[] = {
    int_rule("presetId", 0, MAX_PRESET_ID),
    not_negative("action"),
    not_negative("panSpeed"),
    not_negative("tiltSpeed"),
    not_negative("zoomSpeed"),
    not_negative("focusSpeed"),
};

// The camera takes its PTZ speed one lower than the browser shows it.
void speed_value(int32_t speed, char (&out)[128]) { snprintf(out, sizeof out, "%d", speed < 1 ? 1 : speed - 1); }

// A ParamRelay for one camera setting on the "vsetting.html" page. The value-initialised record
// leaves pagename, value and reserved zeroed; callers write value before the 3226 exchange.
ParamRelay relay_record(int32_t chn, const char *key)
{
    ParamRelay req{};
    req.id = chn;
    copy_text(req.httpname, "vsetting.html");
    copy_text(req.key, key);
    return req;
}

} // namespace

// Live PTZ command. The channel is bounded by the configured camera count rather than by 64. The
// command goes to the daemon as notice 1251, then the pan speed is relayed to the camera as
// "ptzspeed", and that exchange's answer is the request's answer.
Answer on_send_ptz_cmd(const char *param)
{
    JsonPtr body = parse_object(param);
    // "channelId" one of the recorder's channels, which the store counts.
    if (!body || !int_in(body.get(), "channelId", 0, max_cameras() - 1) || !int_not_negative(body.get(), "action"))
        return {};
    json_object *b = body.get();
    PtzCommand cmd{};
    fields_from_json(b, &cmd, kPtzCommandTable);
    ipc_notice(1251, cmd);
    // A focus command (21) with isAutoFocus 1 is followed by a second 1251 notice with action 12,
    // so the camera gets the focus step first and auto-focus after it.
    if (cmd.action == ACTION_AFTER_FOCUS && get_int(b, "isAutoFocus") == 1) {
        cmd.action = ACTION_AUTO_FOCUS;
        ipc_notice(1251, cmd);
    }
    ParamRelay relay = relay_record(cmd.chn, "ptzspeed");
    // Only the pan speed is relayed: panSpeed 5 becomes the text "4".
    speed_value(cmd.panSpeed, relay.value);
    Answer answer = exchange(3226, &relay, sizeof relay, CGI_TEXT).answer;
    // The log counts channels from 1, so channel 0 logs as 1.
    ptz_log(LOG_PARAM_NONE, cmd.chn + 1);
    return answer;
}

// Preset operation: every action is sent as notice 1253. Setting a preset on a fisheye camera
// (fisheyeType 1) also relays the preset to the camera and answers with that exchange; anything
// else stops the IPC session and answers "OK" at once.
Answer on_preset_op(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !int_in(body.get(), "channelId", 0, max_cameras() - 1) || !members_ok(body.get(), kPresetRules))
        return {};
    json_object *b = body.get();
    // presetId is read on its own and overrides whatever the table put into cmd.preset.
    const int32_t preset = get_int(b, "presetId");
    PtzCommand cmd{};
    fields_from_json(b, &cmd, kPtzCommandTable);
    cmd.preset = preset;
    // The name is taken only when setting a preset, cut to 30 characters plus its terminator.
    if (cmd.action == ACTION_SET_PRESET)
        copy_member_text(cmd.name, PRESET_NAME_CHARS + 1, b, "name", NULL_TEXT);
    ipc_notice(1253, cmd);
    Answer answer;
    if (cmd.fisheyeType == 1 && cmd.action == ACTION_SET_PRESET) {
        char name[FISH_PRESET_NAME_CHARS + 1];
        copy_member_text(name, b, "name", NULL_TEXT);
        ParamRelay relay = relay_record(cmd.chn, "ipncptz=setfishpreset");
        // The value is "stream:preset:name", with the name allowed 31 characters: streamId 1,
        // preset 5, name "Gate" give "1:5:Gate".
        snprintf(relay.value, sizeof relay.value, "%d:%d:%s", cmd.streamId, preset, name);
        answer = exchange(3226, &relay, sizeof relay, CGI_TEXT).answer;
    } else {
        cgi_stop_ipc();
        answer = Answer::text("OK");
    }
    ptz_log(LOG_PARAM_PTZ, cmd.chn + 1);
    return answer;
}

namespace {

// Shared by tour run (1260) and tour stop (1261). The channel is checked to 0..63 and the
// TourControl record is filled from the body; notice_logged sends it, logs the channel and answers
// "OK".
Answer tour_control(const char *param, int code)
{
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kChnRules))
        return {};
    TourControl ctl{};
    fields_from_json(body.get(), &ctl, kTourControlTable);
    return notice_logged(code, ctl, LOG_PARAM_NONE, ctl.chn);
}

} // namespace

Answer on_set_ptz_tour_run(const char *param) { return tour_control(param, 1260); }

Answer on_set_ptz_tour_stop(const char *param) { return tour_control(param, 1261); }

// Pattern command: the browser's action 0..4 picks the daemon action from kPatternActions (action
// 1 sends 21), and any other value sends 0. The pattern number travels in the preset field, taken
// from "tourid".
Answer on_set_ptz_pattern(const char *param)
{
    static const int32_t kPatternActions[] = {26, 21, 25, 27, 40};
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kChnRules))
        return {};
    json_object *b = body.get();
    int32_t action = get_int(b, "action");
    PtzCommand cmd{};
    cmd.chn = get_int(b, "chn");
    cmd.action = action >= 0 && action < 5 ? kPatternActions[action] : 0;
    cmd.preset = get_int(b, "tourid");
    return notice_logged(1254, cmd, LOG_PARAM_PTZ, cmd.chn);
}

// PTZ state query. A fisheye view (any non-zero fisheyeType) asks 1268 with channel and stream;
// other cameras ask 1265 with the channel alone. Neither channel is range-checked.
Answer on_get_ptz_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *b = body.get();
    int32_t chn = get_int(b, "chn");
    if (get_int(b, "fisheyeType") != 0) {
        ChannelStream req{chn, get_int(b, "streamId")};
        return exchange(1268, &req, sizeof req, CGI_JSON).answer;
    }
    return exchange(1265, &chn, sizeof chn, CGI_JSON).answer;
}

// Builds the reply from the PtzState record: PRESET (300 enable/name pairs), TOUR (8 lists of
// rows), PATTERN (4 enables), autoscan_status (5 values) and tour_status (5 rows of 8). A missing
// or unreadable record answers only {"status":"Error"}.
int on_ptz_reply_info(int count, const void *payload, uint32_t length)
{
    JsonPtr answer(json_object_new_object());
    PtzState *state = nullptr;
    // 15 KB: kept off the delivery thread's stack.
    std::unique_ptr<PtzState> copy(new PtzState);
    if (count >= 1 && ipc_get_record(payload, length, 0, copy.get()))
        state = copy.get();
    if (!state) {
        add_text(answer.get(), "status", "Error");
        return ipc_reply_json(answer.get());
    }
    json_object *o = answer.get();
    add_text(o, "status", "OK");
    json_object *presets = json_object_new_array();
    for (const PresetEntry &p : state->presets) {
        json_object *e = json_object_new_object();
        add_int(e, "enable", p.enable);
        add_text_field(e, "name", p.name);
        json_object_array_add(presets, e);
    }
    add_member(o, "PRESET", presets);
    json_object *tours = json_object_new_array();
    for (const FishTour &t : state->tours) {
        json_object *rows = json_object_new_array();
        // A tour's rows end at its first preset below 1 or after 48 rows. Presets 3, 7, 0 give two
        // rows; a tour starting with 0 gives an empty list.
        for (int r = 0; r < PTZ_TOUR_ROWS && t.preset[r] >= 1; ++r) {
            json_object *e = json_object_new_object();
            add_int(e, "preset_id", t.preset[r]);
            add_int(e, "speed", t.speed[r]);
            add_int(e, "timeout", t.time[r]);
            json_object_array_add(rows, e);
        }
        json_object_array_add(tours, rows);
    }
    add_member(o, "TOUR", tours);
    json_object *patterns = json_object_new_array();
    for (int32_t enable : state->pattern_enable) {
        json_object *e = json_object_new_object();
        add_int(e, "enable", enable);
        json_object_array_add(patterns, e);
    }
    add_member(o, "PATTERN", patterns);
    json_object *autoscan = json_object_new_array();
    for (int32_t v : state->autoscan_status)
        json_object_array_add(autoscan, json_object_new_int(v));
    add_member(o, "autoscan_status", autoscan);
    json_object *tour_status = json_object_new_array();
    for (const auto &row : state->tour_status) {
        json_object *values = json_object_new_array();
        for (int32_t v : row)
            json_object_array_add(values, json_object_new_int(v));
        json_object_array_add(tour_status, values);
    }
    add_member(o, "tour_status", tour_status);
    return ipc_reply_json(o);
}

// Preset call: channelId is bounded to 0..63, not to the camera count, and action is passed as
// given in notice 1266.
Answer on_set_ptz_preset_call(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kChannelIdRules))
        return {};
    ChannelAction req{get_int(body.get(), "channelId"), get_int(body.get(), "action")};
    return notice_logged(1266, req, LOG_PARAM_NONE, req.chn);
}

Answer on_set_ptz_zomm(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kCamIdRules))
        return {};
    json_object *b = body.get();
    ZoomCommand req{get_int(b, "camId"), get_int(b, "Zoom"), get_int(b, "ZoomSpeed")};
    return notice_logged(1267, req, LOG_PARAM_NONE, req.chn);
}

// Speed alone: the same "ptzspeed" relay a live command makes, so Speed 3 is sent as "2". The
// exchange's answer is returned after the log.
Answer on_set_ipc_speed(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kChnRules))
        return {};
    int32_t chn = get_int(body.get(), "chn");
    ParamRelay relay = relay_record(chn, "ptzspeed");
    speed_value(get_int(body.get(), "Speed"), relay.value);
    Answer answer = exchange(3226, &relay, sizeof relay, CGI_TEXT).answer;
    ptz_log(LOG_PARAM_PTZ, chn + 1);
    return answer;
}

// The camera's status is not looked at: the relay was delivered.
int on_set_ipc_common_cb(int, const void *, uint32_t) { return ipc_reply_text("OK"); }

namespace {

// "chnid" of a newer request, 0 to 63; otherwise the request answers the
// JSON error.
constexpr MemberRule kNewerRules[] = {zero_or_int("chnid", 0, MAX_CHANNELS - 1)};

// Parses a newer-style request and hands back both the body, for further reads, and "chnid" (-1
// when the text is no object). Returns false when parsing fails or chnid lies outside 0..63, and
// callers then answer the JSON error.
bool newer_channel(const char *param, int32_t &chnid, JsonPtr &body)
{
    body = parse_object(param);
    chnid = body ? get_int(body.get(), "chnid") : -1;
    return body && members_ok(body.get(), kNewerRules);
}

} // namespace

Answer on_cgi_set_ptz_control(const char *param)
{
    JsonPtr body;
    ControlCommand req{};
    if (!newer_channel(param, req.chnid, body))
        return Answer::error(CGI_JSON);
    req.ptzCmd = get_int(body.get(), "ptzCmd");
    Answer answer = exchange(3361, &req, sizeof req, CGI_JSON).answer;
    ptz_log(LOG_PARAM_PTZ, req.chnid + 1);
    return answer;
}

// Answers {"res": n}, with n the reply's first int32, or the JSON error when the reply has no
// record.
int on_cgi_set_ptz_control_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr answer(json_object_new_object());
    add_int(answer.get(), "res", first_int(payload));
    return ipc_reply_json(answer.get());
}

// LED status: chnid is checked to 0..63 and sent alone as 3363.
Answer on_cgi_get_led_status(const char *param)
{
    JsonPtr body;
    int32_t chnid = 0;
    if (!newer_channel(param, chnid, body))
        return Answer::error(CGI_JSON);
    return exchange(3363, &chnid, sizeof chnid, CGI_JSON).answer;
}

// Answers the record's chnid and status; a missing or unreadable record gives the JSON error.
int on_cgi_get_led_status_cb(int count, const void *payload, uint32_t length)
{
    LedStatus rec;
    if (count < 1 || !ipc_get_record(payload, length, 0, &rec))
        return ipc_reply_error(CGI_JSON);
    JsonPtr answer(json_object_new_object());
    add_int(answer.get(), "chnid", rec.chnid);
    add_int(answer.get(), "status", rec.status);
    return ipc_reply_json(answer.get());
}

// Basic settings query: only a parse failure is refused, and chnId is sent as given in 1270.
Answer on_cgi_get_ptz_basic(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    int32_t chn = get_int(body.get(), "chnId");
    return exchange(1270, &chn, sizeof chn, CGI_JSON).answer;
}

// A reply without a record is the error the request answers anyway when
// none comes: answered at once rather than after the whole budget.
int on_cgi_get_ptz_basic_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr answer(json_object_new_object());
    // The length is clamped to one PtzBasic, so the table reads at most the record's 136 bytes and
    // never more than the payload holds.
    fields_to_json(answer.get(), payload, length < sizeof(PtzBasic) ? length : sizeof(PtzBasic), kPtzBasicTable);
    return ipc_reply_json(answer.get());
}

// Basic settings: table members go into a zeroed PtzBasic, and channelMask is copied, at most 64
// characters, into its 68-byte field. The record is sent as 1271.
Answer on_cgi_set_ptz_basic(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    PtzBasic req{};
    fields_from_json(body.get(), &req, kPtzBasicTable);
    copy_member_text(req.channelMask, BASIC_MASK_CHARS + 1, body.get(), "channelMask", NULL_TEXT);
    return exchange(1271, &req, sizeof req, CGI_JSON).answer;
}

int on_cgi_set_ptz_basic_cb(int count, const void *payload, uint32_t length)
{
    // A reply without records answers the JSON error before the shared callback runs.
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    return on_cgi_common_json_cb(count, payload, length);
}

} // namespace ptz
