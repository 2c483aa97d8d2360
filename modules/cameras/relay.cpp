// Relay of the cameras' own settings through the core daemon: requests are
// turned into fixed binary payloads and the daemon's fixed replies into JSON.
// Nothing here touches the store.

#include "modules/cameras/cameras.h"

#include "daemon/ipc.h"
#include "json/kit.h"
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

// Copies instead of casting, so the payload needs no particular alignment.
int32_t first_int(const void *payload)
{
    int32_t value;
    memcpy(&value, payload, sizeof value);
    return value;
}

// Set replies: "OK" for status 0, else "ERROR"; success is marked 2.
int answer_status(int count, const void *payload, Style style)
{
    // A reply without a record answers the error in the handler's own style and never reads the
    // payload.
    if (count < 1)
        return ipc_reply_error(style);
    bool ok = first_int(payload) == 0;
    ipc_reply_text(ok ? "OK" : "ERROR");
    // The 2 lets a caller that checks the exchange's outcome see success, as
    // on_set_ipc_stream_info does before it logs the change.
    return ok ? 2 : IPC_ANSWERED;
}

// A reply of one record answered whole by its field table; the error of
// style when the reply holds no whole record.
void pause_ms(int ms)
{
    // Splits the milliseconds into whole seconds and nanoseconds; for example, 2000 ms becomes 2 s
    // and 0 ns.
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    // On an interrupted sleep, nanosleep writes the time still left back into ts, so the loop
    // sleeps again only for the remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

} // namespace

int reply_res(int count, const void *payload, uint32_t length)
{
    // Answers the reply's first integer under "res" with the JSON error style; the POS setting and
    // several set replies here share it.
    return ipc_reply_first_int(count, payload, length, "res", NEWER);
}

// ---- /2019, /2020: image enhancement ----

Answer on_get_ipc_image_enhancement(const char *param) { return older_id_query(param, 3221); }

int on_get_ipc_ipcimage_enhancement_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(OLDER);
    // The id is answered on its own; only the block goes through the field table.
    ImageEnhanceReply rec;
    memcpy(&rec, payload, sizeof rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "id", rec.id);
    fields_to_json(out.get(), rec.block, sizeof rec.block, kImageEnhanceTable);
    return ipc_reply_json(out.get());
}

Answer on_set_ipc_image_enhancement(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    ImageEnhanceSet set;
    memset(&set, 0, sizeof set);
    // -1 marks a slot that holds no channel; for example, the list [2, 5] fills slots 0 and 1 and
    // leaves every other slot at -1.
    for (int32_t &slot : set.channels)
        slot = -1;
    // The list has room for 64 channels; further entries are dropped.
    json_object *list = array_member(body.get(), "channel");
    for (size_t i = 0; i < array_length(list) && i < CHANNEL_LIST_SLOTS; ++i)
        set.channels[i] = element_int(list, i);
    fields_from_json(body.get(), set.block, kImageEnhanceTable);
    // The change is sent as a notice rather than an exchange, and "OK" is answered whatever the
    // daemon does with it.
    ipc_notice(3280, set);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /2021, /2022: image display ----

Answer on_get_ipc_image_display(const char *param) { return older_id_query(param, 3223); }

int on_get_ipc_ipcimage_display_cb(int count, const void *payload, uint32_t)
{
    return ipc_reply_record(count, payload, kImageDisplayTable, OLDER);
}

Answer on_set_ipc_image_display(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    // The record starts zeroed, so any byte the display table does not fill is sent as 0.
    uint8_t rec[IMAGE_DISPLAY_RECORD] = {};
    fields_from_json(body.get(), rec, kImageDisplayTable);
    return exchange(3224, rec, sizeof rec, OLDER).answer;
}

int on_set_ipc_ipcimage_display_cb(int count, const void *payload, uint32_t)
{
    return answer_status(count, payload, OLDER);
}

// ---- /2023, /2024: free key/value parameters ----

Answer on_get_ipc_common_param(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    CommonParamRequest req;
    memset(&req, 0, sizeof req);
    // The get table takes only what the request for a key needs; the reply is answered through
    // kCommonParamReplyTable.
    fields_from_json(body.get(), &req, kCommonParamGetTable);
    return exchange(3225, &req, sizeof req, OLDER).answer;
}

int on_get_ipc_common_param_cb(int count, const void *payload, uint32_t)
{
    return ipc_reply_record(count, payload, kCommonParamReplyTable, OLDER);
}

Answer on_set_ipc_common_param(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    CommonParamRequest req;
    memset(&req, 0, sizeof req);
    // The set table reads the key and its value into the same request layout that the get uses.
    fields_from_json(body.get(), &req, kCommonParamSetTable);
    // The camera needs a moment between rate-control changes.
    if (strcmp(req.key, "ratecontrol1") == 0 || strcmp(req.key, "ratecontrol2") == 0)
        pause_ms(2000);
    return exchange(3226, &req, sizeof req, OLDER).answer;
}

int on_set_ipc_common_param_cb(int count, const void *payload, uint32_t)
{
    return answer_status(count, payload, OLDER);
}

// ---- /2026, /2027, /2028 ----

Answer on_web_sendto_qt_cmd(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    QtCmdRequest req;
    // The command text goes into the fixed cmd buffer, and the payload is the whole request.
    copy_member_text(req.cmd, body.get(), "cmd", "");
    return exchange(4002, &req, sizeof req, NEWER).answer;
}

int on_get_qt_cmd_result_cb(int, const void *payload, uint32_t length)
{
    // A reply shorter than the offset holds no result text at all.
    if (length < QT_CMD_RESULT_OFFSET)
        return ipc_reply_error(NEWER);
    JsonPtr out(json_object_new_object());
    // The result is the bytes after the offset; for example, a reply of offset + 5 bytes answers a
    // 5-byte text.
    add_text_field(out.get(), "result", static_cast<const char *>(payload) + QT_CMD_RESULT_OFFSET,
                   length - QT_CMD_RESULT_OFFSET);
    return ipc_reply_json(out.get());
}

Answer on_web_get_chip_code(const char *) { return exchange(4004, nullptr, 0, NEWER).answer; }

int on_get_get_chip_code_cb(int, const void *payload, uint32_t length)
{
    JsonPtr out(json_object_new_object());
    // The whole payload is taken as the chip code text, with its length given by the reply's
    // length.
    add_text_field(out.get(), "chip_code", payload, length);
    return ipc_reply_json(out.get());
}

Answer on_web_get_motion_status(const char *) { return exchange(3307, nullptr, 0, NEWER).answer; }

int on_web_get_motion_status_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(NEWER);
    uint32_t words[2];
    memcpy(words, payload, sizeof words);
    char mask[CHANNEL_COUNT + 1];
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        mask[i] = (words[i / 32] >> (i % 32)) & 1u ? '1' : '0';
    mask[CHANNEL_COUNT] = '\0';
    JsonPtr out(json_object_new_object());
    add_text(out.get(), "Motion", mask);
    return ipc_reply_json(out.get());
}

// ---- /2056, /2057: PTZ support and camera identity ----

Answer on_cgi_get_ptz_support(const char *param) { return channel_query(param, 1262); }

int on_cgi_get_ptz_support_cb(int count, const void *payload, uint32_t length)
{
    return reply_res(count, payload, length);
}

Answer on_cgi_get_ipc_type(const char *param) { return channel_query(param, 2507); }

int on_cgi_get_ipc_type_cb(int count, const void *payload, uint32_t)
{
    return ipc_reply_record(count, payload, kIpcIdentityTable, NEWER);
}

// ---- /2058, /2059: watermark ----

Answer on_cgi_get_watermark(const char *param) { return channel_query(param, 1213); }

int on_cgi_get_watermark_cb(int count, const void *payload, uint32_t)
{
    return ipc_reply_record(count, payload, kWatermarkReplyTable, NEWER);
}

Answer on_cgi_set_watermark(const char *param)
{
    JsonPtr body;
    int32_t chnid = 0;
    Answer refusal;
    // indexed_body parses the request and checks chnid against CHANNEL_COUNT; on failure the
    // answer it prepared in refusal is returned.
    if (!indexed_body(param, "chnid", CHANNEL_COUNT, NEWER, NEWER, body, chnid, refusal))
        return refusal;
    WatermarkSet set;
    memset(&set, 0, sizeof set);
    set.chnid = chnid;
    set.enable = get_int(body.get(), "enable");
    copy_member_text(set.watermark, body.get(), "watermark", "");
    // The mask is 64 '0'/'1' characters: a shorter "copy" is filled up with
    // '0' so the own channel's mark is never cut off by a terminator.
    copy_member_text(set.copy, body.get(), "copy", "");
    // For example, a copy of "101" keeps those 3 characters, positions 3 up to CHANNEL_COUNT are
    // filled with '0', and then the own channel's position is set.
    for (int i = static_cast<int>(strlen(set.copy)); i < CHANNEL_COUNT; ++i)
        set.copy[i] = '0';
    set.copy[chnid] = '1';
    return exchange(1216, &set, sizeof set, NEWER).answer;
}

int on_cgi_set_watermark_cb(int count, const void *payload, uint32_t length)
{
    return reply_res(count, payload, length);
}

// ---- /2060, /2061: event stream ----

Answer on_cgi_get_ipc_event_stream(const char *param)
{
    JsonPtr body;
    EventStreamQuery query{};
    Answer refusal;
    // The checked chnid is written straight into the query payload.
    if (!indexed_body(param, "chnid", CHANNEL_COUNT, NEWER, NEWER, body, query.chnid, refusal))
        return refusal;
    query.fisheyeType = get_int(body.get(), "fisheyeType");
    return exchange(1217, &query, sizeof query, NEWER).answer;
}

int on_cgi_get_ipc_event_stream_cb(int count, const void *payload, uint32_t)
{
    return ipc_reply_record(count, payload, kEventStreamTable, NEWER);
}

Answer on_cgi_set_ipc_event_stream(const char *param)
{
    JsonPtr body;
    int32_t chnid = 0;
    Answer refusal;
    if (!indexed_body(param, "chnid", CHANNEL_COUNT, NEWER, NEWER, body, chnid, refusal))
        return refusal;
    // The chnid is only checked here; the record takes all of its members from kEventStreamTable.
    EventStream set{};
    fields_from_json(body.get(), &set, kEventStreamTable);
    return exchange(1218, &set, sizeof set, NEWER).answer;
}

int on_cgi_set_ipc_event_stream_cb(int count, const void *payload, uint32_t length)
{
    return reply_res(count, payload, length);
}

// ---- /2062: licence-plate night mode ----

Answer on_cgi_get_ipc_lpr_night_mode(const char *param) { return channel_query(param, 1219); }

int on_cgi_get_ipc_lpr_night_mode_cb(int count, const void *payload, uint32_t)
{
    return ipc_reply_record(count, payload, kNightModeTable, NEWER);
}

// ---- /2063, /2064, /2065: audio and system capabilities ----

namespace {

// The keys are listed in the order of the record's config array, so config[i] is answered under
// kAudioConfigKeys[i].
const char *const kAudioConfigKeys[AUDIO_CONFIG_FIELDS] = {
    "chnid",     "audioEnable", "audioMode",        "denoise",      "encoding",     "sampleRate",
    "inputGain", "inputMode",   "audioGainControl", "outputVolume", "audioBitrate",
};

// A count from the camera, held to the room the record has.
int bounded(int32_t count, int room) { return count < 0 ? 0 : (count > room ? room : count); }

} // namespace

Answer on_cgi_get_ipc_audio_info(const char *param) { return channel_query(param, 3371); }

int on_cgi_get_ipc_audio_info_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(NEWER);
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
    // Each count from the camera is held to its array's room; for example, bounded(9, 4) gives 4
    // entries, and a negative count gives none.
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
    return ipc_reply_json(out.get());
}

Answer on_cgi_set_ipc_audio_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    AudioSet set;
    memset(&set, 0, sizeof set);
    // The channel comes from the request through the set table, so it is checked after the table
    // has filled it.
    fields_from_json(body.get(), &set, kAudioSetTable);
    // The own channel's bit is set below: a channel outside the mask is refused.
    if (!valid_channel(set.chnid))
        return Answer::error(CGI_JSON);
    uint64_t mask = 0;
    const char *channels = get_text(body.get(), "channels", "");
    // Reading stops at the end of the text or after CHANNEL_COUNT characters; only a '1' sets a
    // bit, and any other character leaves it clear.
    for (int i = 0; i < CHANNEL_COUNT && channels[i] != '\0'; ++i)
        if (channels[i] == '1')
            mask |= uint64_t{1} << i;
    mask |= uint64_t{1} << set.chnid;
    // The 64 bits go out as two words; for example, channels "0110" with chnid 40 set bits 1, 2
    // and 40, which gives mask_low 0x6 and mask_high 0x100.
    set.mask_low = static_cast<uint32_t>(mask);
    set.mask_high = static_cast<uint32_t>(mask >> 32);
    return exchange(3372, &set, sizeof set, NEWER).answer;
}

int on_cgi_set_ipc_audio_info_cb(int count, const void *payload, uint32_t)
{
    return answer_status(count, payload, NEWER);
}

Answer on_cgi_get_ipc_system_info(const char *param) { return channel_query(param, 3376); }

int on_cgi_get_ipc_system_info_cb(int count, const void *payload, uint32_t)
{
    return ipc_reply_record(count, payload, kSystemInfoTable, NEWER);
}

// ---- /2068: free camera URL ----

Answer on_cgi_get_ipc_custom_param(const char *param)
{
    JsonPtr body;
    CustomParamRequest req;
    memset(&req, 0, sizeof req);
    Answer refusal;
    // Unlike the other callers, this one passes two different styles to indexed_body; the checked
    // chnid lands directly in the request.
    if (!indexed_body(param, "chnid", CHANNEL_COUNT, NEWER, OLDER, body, req.chnid, refusal))
        return refusal;
    copy_member_text(req.url, body.get(), "url", "");
    return exchange(3377, &req, sizeof req, NEWER).answer;
}

int on_cgi_get_ipc_custom_param_cb(int count, const void *payload, uint32_t)
{
    return ipc_reply_record(count, payload, kCustomParamReplyTable, NEWER);
}

} // namespace cameras
