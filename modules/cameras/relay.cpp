// Relay of the cameras' own settings through the core daemon: requests are
// turned into fixed binary payloads and the daemon's fixed replies into JSON.
// Nothing here touches the store.

#include "modules/cameras/cameras.h"

#include "daemon/ipc.h"
#include "frontend/json_util.h"
#include "frontend/web_utils.h"
#include "modules/cameras/wire.h"
#include "modules/cameras/wire_fields.h"

#include <cstring>
#include <ctime>
#include <memory>

namespace cameras {

using namespace webjson;
namespace {

// The older handlers answer the text error, the newer (named) ones the JSON
// error; the reply handlers need to know which, so each exchange says.
enum Style { OLDER = CGI_TEXT, NEWER = CGI_JSON };

void mark_done(int value = 1) { g_callback_done.store(value); }

int32_t first_int(const void *payload)
{
    int32_t value;
    memcpy(&value, payload, sizeof value);
    return value;
}

// Newer handlers: a JSON body whose "chnid" is a channel, else the error of
// out_of_range_style (after which nothing is sent).
bool newer_channel(const char *param, JsonPtr &body, int32_t &chnid, Style out_of_range_style = NEWER)
{
    body = parse_object(param);
    if (!body) {
        cgi_error_to_webserver(NEWER);
        return false;
    }
    chnid = get_int(body.get(), "chnid");
    if (!valid_channel(chnid)) {
        cgi_error_to_webserver(out_of_range_style);
        return false;
    }
    return true;
}

// Newer getters whose whole payload is the channel.
int channel_query(const char *param, int code)
{
    JsonPtr body;
    int32_t chnid = 0;
    if (!newer_channel(param, body, chnid))
        return -1;
    exchange(code, &chnid, sizeof chnid, NEWER);
    return 0;
}

// Older getters: {"id"} without a range check (the daemon owns the range).
int older_id_query(const char *param, int code)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return -1;
    int32_t id = get_int(body.get(), "id");
    exchange(code, &id, sizeof id, OLDER);
    return 0;
}

// Set replies: "OK" for status 0, else "ERROR"; success is marked 2.
void answer_status(int count, const void *payload, Style style)
{
    if (count < 1) {
        reply_error(style);
        return;
    }
    bool ok = first_int(payload) == 0;
    cgi_writeback_webserver(CGI_TEXT, ok ? "OK" : "ERROR");
    mark_done(ok ? 2 : 1);
}

// {"res": first int32}, JSON error for an empty reply.
void answer_res(int count, const void *payload)
{
    if (count < 1) {
        reply_error(NEWER);
        return;
    }
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "res", first_int(payload));
    reply_json(out.get());
}

void fill_common_param(json_object *body, CommonParamRequest &req, bool with_value)
{
    memset(&req, 0, sizeof req);
    req.id = get_int(body, "id");
    copy_text(req.pagename, sizeof req.pagename, get_text(body, "pagename", ""));
    copy_text(req.httpname, sizeof req.httpname, get_text(body, "httpname", ""));
    copy_text(req.key, sizeof req.key, get_text(body, "key", ""));
    if (with_value)
        copy_text(req.value, sizeof req.value, get_text(body, "value", ""));
}

void pause_ms(int ms)
{
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

} // namespace

// ---- /2019, /2020: image enhancement ----

int on_get_ipc_image_enhancement(const char *param) { return older_id_query(param, 3221); }

void on_get_ipc_ipcimage_enhancement_cb(int count, const void *payload, uint32_t)
{
    if (count < 1) {
        reply_error(OLDER);
        return;
    }
    ImageEnhanceReply rec;
    memcpy(&rec, payload, sizeof rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "id", rec.id);
    fields_to_json(out.get(), rec.block, 0, kImageEnhanceFields, kImageEnhanceFieldCount);
    reply_json(out.get());
}

int on_set_ipc_image_enhancement(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return -1;
    ImageEnhanceSet set;
    memset(&set, 0, sizeof set);
    for (int32_t &slot : set.channels)
        slot = -1;
    json_object *list = member(body.get(), "channel");
    if (list != nullptr && json_object_is_type(list, json_type_array)) {
        // The list has room for 64 channels; further entries are dropped.
        size_t n = json_object_array_length(list);
        if (n > CHANNEL_LIST_SLOTS)
            n = CHANNEL_LIST_SLOTS;
        for (size_t i = 0; i < n; ++i)
            set.channels[i] = json_object_get_int(json_object_array_get_idx(list, i));
    }
    fields_from_json(body.get(), set.block, 0, kImageEnhanceFields, kImageEnhanceFieldCount);
    cgi_start_ipc(on_camera_ipc_callback, 3280, sizeof set, &set, 1);
    cgi_stop_ipc();
    cgi_writeback_webserver(CGI_TEXT, "OK");
    return 0;
}

// ---- /2021, /2022: image display ----

int on_get_ipc_image_display(const char *param) { return older_id_query(param, 3223); }

void on_get_ipc_ipcimage_display_cb(int count, const void *payload, uint32_t)
{
    if (count < 1) {
        reply_error(OLDER);
        return;
    }
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), static_cast<const uint8_t *>(payload), 0, kImageDisplayFields,
                   kImageDisplayFieldCount);
    reply_json(out.get());
}

int on_set_ipc_image_display(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return -1;
    uint8_t rec[IMAGE_DISPLAY_RECORD] = {};
    fields_from_json(body.get(), rec, 0, kImageDisplayFields, kImageDisplayFieldCount);
    exchange(3224, rec, sizeof rec, OLDER);
    return 0;
}

void on_set_ipc_ipcimage_display_cb(int count, const void *payload, uint32_t)
{
    answer_status(count, payload, OLDER);
}

// ---- /2023, /2024: free key/value parameters ----

int on_get_ipc_common_param(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return -1;
    CommonParamRequest req;
    fill_common_param(body.get(), req, false);
    exchange(3225, &req, sizeof req, OLDER);
    return 0;
}

void on_get_ipc_common_param_cb(int count, const void *payload, uint32_t)
{
    if (count < 1) {
        reply_error(OLDER);
        return;
    }
    CommonParamReply rec;
    memcpy(&rec, payload, sizeof rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "id", rec.id);
    add_text_field(out.get(), "pagename", rec.pagename);
    add_text_field(out.get(), "httpname", rec.httpname);
    add_text_field(out.get(), "key", rec.key);
    add_text_field(out.get(), "value", rec.value);
    reply_json(out.get());
}

int on_set_ipc_common_param(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return -1;
    CommonParamRequest req;
    fill_common_param(body.get(), req, true);
    // The camera needs a moment between rate-control changes.
    if (strcmp(req.key, "ratecontrol1") == 0 || strcmp(req.key, "ratecontrol2") == 0)
        pause_ms(2000);
    exchange(3226, &req, sizeof req, OLDER);
    return 0;
}

void on_set_ipc_common_param_cb(int count, const void *payload, uint32_t)
{
    answer_status(count, payload, OLDER);
}

// ---- /2026, /2027, /2028 ----

int on_web_sendto_qt_cmd(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body) {
        cgi_error_to_webserver(CGI_JSON);
        return -1;
    }
    QtCmdRequest req;
    copy_text(req.cmd, sizeof req.cmd, get_text(body.get(), "cmd", ""));
    exchange(4002, &req, sizeof req, NEWER);
    return 0;
}

void on_get_qt_cmd_result_cb(int, const void *payload, uint32_t length)
{
    if (length < QT_CMD_RESULT_OFFSET) {
        reply_error(NEWER);
        return;
    }
    JsonPtr out(json_object_new_object());
    json_object_object_add(out.get(), "result",
                           text_field(static_cast<const char *>(payload) + QT_CMD_RESULT_OFFSET,
                                      length - QT_CMD_RESULT_OFFSET));
    reply_json(out.get());
}

int on_web_get_chip_code(const char *)
{
    exchange(4004, nullptr, 0, NEWER);
    return 0;
}

void on_get_get_chip_code_cb(int, const void *payload, uint32_t length)
{
    JsonPtr out(json_object_new_object());
    json_object_object_add(out.get(), "chip_code", text_field(payload, length));
    reply_json(out.get());
}

int on_web_get_motion_status(const char *)
{
    exchange(3307, nullptr, 0, NEWER);
    return 0;
}

void on_web_get_motion_status_cb(int count, const void *payload, uint32_t)
{
    if (count < 1) {
        reply_error(NEWER);
        return;
    }
    uint32_t words[2];
    memcpy(words, payload, sizeof words);
    char mask[CHANNEL_COUNT + 1];
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        mask[i] = (words[i / 32] >> (i % 32)) & 1u ? '1' : '0';
    mask[CHANNEL_COUNT] = '\0';
    JsonPtr out(json_object_new_object());
    add_text(out.get(), "Motion", mask);
    reply_json(out.get());
}

// ---- /2056, /2057: PTZ support and camera identity ----

int on_cgi_get_ptz_support(const char *param) { return channel_query(param, 1262); }

void on_cgi_get_ptz_support_cb(int count, const void *payload, uint32_t) { answer_res(count, payload); }

int on_cgi_get_ipc_type(const char *param) { return channel_query(param, 2507); }

void on_cgi_get_ipc_type_cb(int count, const void *payload, uint32_t)
{
    if (count < 1) {
        reply_error(NEWER);
        return;
    }
    IpcIdentity rec;
    memcpy(&rec, payload, sizeof rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "chnid", rec.chnid);
    add_text_field(out.get(), "ipaddr", rec.ipaddr);
    add_text_field(out.get(), "model", rec.model);
    add_text_field(out.get(), "fwversion", rec.fwversion);
    reply_json(out.get());
}

// ---- /2058, /2059: watermark ----

int on_cgi_get_watermark(const char *param) { return channel_query(param, 1213); }

void on_cgi_get_watermark_cb(int count, const void *payload, uint32_t)
{
    if (count < 1) {
        reply_error(NEWER);
        return;
    }
    WatermarkReply rec;
    memcpy(&rec, payload, sizeof rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "chnid", rec.chnid);
    add_int(out.get(), "enable", rec.enable);
    add_text_field(out.get(), "watermark", rec.watermark);
    reply_json(out.get());
}

int on_cgi_set_watermark(const char *param)
{
    JsonPtr body;
    int32_t chnid = 0;
    if (!newer_channel(param, body, chnid))
        return -1;
    WatermarkSet set;
    memset(&set, 0, sizeof set);
    set.chnid = chnid;
    set.enable = get_int(body.get(), "enable");
    copy_text(set.watermark, sizeof set.watermark, get_text(body.get(), "watermark", ""));
    // The mask is 64 '0'/'1' characters: a shorter "copy" is filled up with
    // '0' so the own channel's mark is never cut off by a terminator.
    copy_text(set.copy, sizeof set.copy, get_text(body.get(), "copy", ""));
    for (int i = static_cast<int>(strlen(set.copy)); i < CHANNEL_COUNT; ++i)
        set.copy[i] = '0';
    set.copy[chnid] = '1';
    exchange(1216, &set, sizeof set, NEWER);
    return 0;
}

void on_cgi_set_watermark_cb(int count, const void *payload, uint32_t) { answer_res(count, payload); }

// ---- /2060, /2061: event stream ----

int on_cgi_get_ipc_event_stream(const char *param)
{
    JsonPtr body;
    EventStreamQuery query{};
    if (!newer_channel(param, body, query.chnid))
        return -1;
    query.fisheyeType = get_int(body.get(), "fisheyeType");
    exchange(1217, &query, sizeof query, NEWER);
    return 0;
}

void on_cgi_get_ipc_event_stream_cb(int count, const void *payload, uint32_t)
{
    if (count < 1) {
        reply_error(NEWER);
        return;
    }
    EventStream rec;
    memcpy(&rec, payload, sizeof rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "chnid", rec.chnid);
    add_int(out.get(), "enable", rec.enable);
    add_int(out.get(), "framerate", rec.framerate);
    add_int(out.get(), "bitrate", rec.bitrate);
    add_int(out.get(), "iframeinterval", rec.iframeinterval);
    reply_json(out.get());
}

int on_cgi_set_ipc_event_stream(const char *param)
{
    JsonPtr body;
    EventStream set{};
    if (!newer_channel(param, body, set.chnid))
        return -1;
    set.enable = get_int(body.get(), "enable");
    set.framerate = get_int(body.get(), "framerate");
    set.bitrate = get_int(body.get(), "bitrate");
    set.iframeinterval = get_int(body.get(), "iframeinterval");
    exchange(1218, &set, sizeof set, NEWER);
    return 0;
}

void on_cgi_set_ipc_event_stream_cb(int count, const void *payload, uint32_t) { answer_res(count, payload); }

// ---- /2062: licence-plate night mode ----

int on_cgi_get_ipc_lpr_night_mode(const char *param) { return channel_query(param, 1219); }

void on_cgi_get_ipc_lpr_night_mode_cb(int count, const void *payload, uint32_t)
{
    if (count < 1) {
        reply_error(NEWER);
        return;
    }
    NightModeReply rec;
    memcpy(&rec, payload, sizeof rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "chnid", rec.chnid);
    add_int(out.get(), "nightMode", rec.nightMode);
    reply_json(out.get());
}

// ---- /2063, /2064, /2065: audio and system capabilities ----

namespace {

const char *const kAudioConfigKeys[AUDIO_CONFIG_FIELDS] = {
    "chnid",     "audioEnable", "audioMode",        "denoise",      "encoding",     "sampleRate",
    "inputGain", "inputMode",   "audioGainControl", "outputVolume", "audioBitrate",
};

// A count from the camera, held to the room the record has.
int bounded(int32_t count, int room) { return count < 0 ? 0 : (count > room ? room : count); }

} // namespace

int on_cgi_get_ipc_audio_info(const char *param) { return channel_query(param, 3371); }

void on_cgi_get_ipc_audio_info_cb(int count, const void *payload, uint32_t)
{
    if (count < 1) {
        reply_error(NEWER);
        return;
    }
    // Too large for the delivery thread's stack on the device.
    auto rec = std::make_unique<AudioInfoReply>();
    memcpy(rec.get(), payload, sizeof *rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "res", rec->res);
    add_int(out.get(), "support", rec->support);
    add_int(out.get(), "supportMode", rec->supportMode);
    add_int(out.get(), "supportInputMode", rec->supportInputMode);
    json_object *config = json_object_new_object();
    for (int i = 0; i < AUDIO_CONFIG_FIELDS; ++i)
        add_int(config, kAudioConfigKeys[i], rec->config[i]);
    json_object_object_add(out.get(), "config", config);
    json_object *options = json_object_new_array();
    for (int o = 0; o < bounded(rec->option_count, AUDIO_OPTIONS); ++o) {
        const AudioOption &opt = rec->options[o];
        json_object *option = json_object_new_object();
        add_int(option, "encodeValue", opt.encodeValue);
        json_object *rates = json_object_new_array();
        for (int s = 0; s < bounded(opt.samplerate_count, AUDIO_SAMPLE_RATES); ++s) {
            const AudioSampleRate &sr = opt.samplerates[s];
            json_object *rate = json_object_new_object();
            add_int(rate, "sampleRateValue", sr.sampleRateValue);
            json_object *bitrates = json_object_new_array();
            for (int b = 0; b < bounded(sr.bitrate_count, AUDIO_BIT_RATES); ++b)
                json_object_array_add(bitrates, json_object_new_int(sr.bitrates[b]));
            json_object_object_add(rate, "bitrateInfo", bitrates);
            json_object_array_add(rates, rate);
        }
        json_object_object_add(option, "sampleRateInfo", rates);
        json_object_array_add(options, option);
    }
    json_object_object_add(out.get(), "options", options);
    reply_json(out.get());
}

int on_cgi_set_ipc_audio_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return -1;
    AudioSet set;
    memset(&set, 0, sizeof set);
    int32_t *fields = &set.chnid;
    for (int i = 0; i < AUDIO_CONFIG_FIELDS; ++i)
        fields[i] = get_int(body.get(), kAudioConfigKeys[i]);
    // The own channel's bit is set below: a channel outside the mask is refused.
    if (!valid_channel(set.chnid)) {
        cgi_error_to_webserver(CGI_JSON);
        return -1;
    }
    uint64_t mask = 0;
    const char *channels = get_text(body.get(), "channels", "");
    for (int i = 0; i < CHANNEL_COUNT && channels[i] != '\0'; ++i)
        if (channels[i] == '1')
            mask |= uint64_t{1} << i;
    mask |= uint64_t{1} << set.chnid;
    set.mask_low = static_cast<uint32_t>(mask);
    set.mask_high = static_cast<uint32_t>(mask >> 32);
    exchange(3372, &set, sizeof set, NEWER);
    return 0;
}

void on_cgi_set_ipc_audio_info_cb(int count, const void *payload, uint32_t)
{
    answer_status(count, payload, NEWER);
}

int on_cgi_get_ipc_system_info(const char *param) { return channel_query(param, 3376); }

void on_cgi_get_ipc_system_info_cb(int count, const void *payload, uint32_t)
{
    if (count < 1) {
        reply_error(NEWER);
        return;
    }
    SystemInfoReply rec;
    memcpy(&rec, payload, sizeof rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "res", rec.res);
    add_int(out.get(), "audioSupport", rec.audioSupport);
    add_int(out.get(), "audioSupportMode", rec.audioSupportMode);
    add_int(out.get(), "audioLineInputSupport", rec.audioLineInputSupport);
    add_int(out.get(), "systemSpeakerSupport", rec.systemSpeakerSupport);
    add_int(out.get(), "systemManualSpeedSupport", rec.systemManualSpeedSupport);
    reply_json(out.get());
}

// ---- /2068: free camera URL ----

int on_cgi_get_ipc_custom_param(const char *param)
{
    JsonPtr body;
    CustomParamRequest req;
    memset(&req, 0, sizeof req);
    if (!newer_channel(param, body, req.chnid, OLDER))
        return -1;
    copy_text(req.url, sizeof req.url, get_text(body.get(), "url", ""));
    exchange(3377, &req, sizeof req, NEWER);
    return 0;
}

void on_cgi_get_ipc_custom_param_cb(int count, const void *payload, uint32_t)
{
    if (count < 1) {
        reply_error(NEWER);
        return;
    }
    CustomParamReply rec;
    memcpy(&rec, payload, sizeof rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "res", rec.res);
    add_int(out.get(), "chnid", rec.chnid);
    add_text_field(out.get(), "data", rec.data);
    reply_json(out.get());
}

} // namespace cameras
