// Live view, picture colours, stream addresses, external ports, transcoding
// and the requests that only log.

#include "modules/playback/playback.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/playback/wire.h"
#include "modules/playback/wire_fields.h"

#include <cmath>
#include <cstring>

namespace playback {

using namespace webjson;

namespace {

// An absent "streamType" reads as 0; "streamFrom" must be there.
constexpr MemberRule kLiveRules[] = {
    zero_or_int("streamType", 0, 1),
    int_rule("streamFrom", 0, 1),
};

// "id", "streamType" and "streamFrom" of "/4010" and "/4011".
bool live_request(const char *param, LiveRequest *req)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!o || !members_ok(o, kLiveRules))
        return false;
    req->channel = get_int(o, "id");
    req->streamType = get_int(o, "streamType");
    req->streamFrom = get_int(o, "streamFrom");
    // The request is filled before the channel is checked, so on false its fields may hold client
    // values; both callers return at once without using them.
    return valid_live_channel(req->channel);
}

// The requests that only log: the channel from the parameter text.
Answer log_channel(const char *param, LogSubType sub_type)
{
    // The channel is read from the front of the parameter text, not from a JSON body.
    int32_t channel = leading_int(param);
    if (!valid_live_channel(channel))
        return {};
    // The log takes the channel one-based: channel 0 is logged as 1.
    cgi_log_operation(sub_type, LOG_PARAM_NONE, channel + 1, on_stream_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// v as a percentage of 255, rounded half up.
int32_t percent_of_255(int32_t v)
{
    // Worked example: v = 128 gives p = 50.196, whole 50, fraction 0.196, so 50; v = 2 gives p =
    // 0.784, fraction above 0.5, so 1; v = 255 gives exactly 100.
    double p = v * 100.0 / 255.0;
    double whole = std::floor(p);
    return static_cast<int32_t>(p - whole >= 0.5 ? whole + 1 : whole);
}

// A request whose JSON body is its payload member for member.
template <class Request>
Answer exchange_from_table(const char *param, int code, const WireTable &table)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    // Value-initialized, so any byte the table leaves untouched goes to the daemon as zero rather
    // than stack garbage.
    Request req{};
    fields_from_json(body.get(), &req, table);
    // The reply arrives through the module's reply table; an absent reply answers with the
    // CGI_JSON error.
    return exchange(code, &req, sizeof req, CGI_JSON).answer;
}

// A reply answered member for member from its field table, then "status"
// where one is given. No reply gives the request's error at once.
template <class Reply>
int reply_from_table(int count, const void *payload, uint32_t length, const WireTable &table,
                     const char *status = nullptr)
{
    // A count below 1 means the daemon sent no record, so the request's error goes out without
    // reading the payload.
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    Reply r;
    // Only the first record of the payload is read, even when count is above 1.
    ipc_get_record(payload, length, 0, &r);
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), &r, sizeof r, table);
    // "status" is appended after the table's members, so it is the last member of the answer.
    if (status)
        add_text(out.get(), "status", status);
    return ipc_reply_json(out.get());
}

// Only these three are range-checked; sharpness and noise reduction pass to the daemon unchecked.
constexpr MemberRule kColourRules[] = {
    int_rule("brightness", 0, 255),
    int_rule("contrast", 0, 255),
    int_rule("saturation", 0, 255),
};

} // namespace

// ---- /4010, /4011, /4012: live streams ----

Answer on_start_live(const char *param)
{
    LiveRequest req;
    if (!live_request(param, &req))
        return {};
    // Code 3500 is answered by 8500, which on_start_live_cb turns into the JSON answer.
    return exchange(3500, &req, sizeof req, CGI_JSON).answer;
}

int on_start_live_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    LiveReply r;
    ipc_get_record(payload, length, 0, &r);
    JsonPtr out(json_object_new_object());
    // A negative status answers "ERROR" alone: no reply fields and no log entry.
    if (r.status < 0) {
        add_text(out.get(), "status", "ERROR");
        return ipc_reply_json(out.get());
    }
    // Sent before the answer, so that the request has nothing left to do
    // once the answer is out.
    int32_t channel = r.channel >= 0 && r.channel < INT32_MAX ? r.channel + 1 : 0;
    // A channel outside 0 to INT32_MAX - 1 is logged as 0 instead of overflowing the one-based
    // number.
    cgi_log_operation(LOG_SUB_LIVE, LOG_PARAM_NONE, channel, on_stream_callback);
    add_text(out.get(), "status", "OK");
    // The reply's fields follow "status", so "status" comes first in this answer, unlike
    // reply_from_table.
    fields_to_json(out.get(), &r, sizeof r, kLiveReplyTable);
    return ipc_reply_json(out.get());
}

Answer on_stop_live(const char *param)
{
    LiveRequest req;
    if (!live_request(param, &req))
        return {};
    // Three int32 go out: channel, stream type and a zero; "streamFrom" is validated but not sent.
    int32_t stop[3] = {req.channel, req.streamType, 0};
    // A notice expects no reply, so "OK" is returned whatever the daemon does with it.
    ipc_notice(1901, stop);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_stop_all_live(const char *)
{
    // No payload: one notice stops every live stream, with no channel check.
    ipc_notice(1902);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// These three handlers differ only in the log subtype they pass to log_channel.
Answer on_log_start_live(const char *param) { return log_channel(param, LOG_SUB_LIVE); }
Answer on_log_channel_205(const char *param) { return log_channel(param, LOG_SUB_CHANNEL_205); }
Answer on_log_channel_218(const char *param) { return log_channel(param, LOG_SUB_CHANNEL_218); }

Answer on_check_live_channel(const char *param)
{
    // Only the channel is checked; nothing is sent to the daemon or logged.
    if (!valid_live_channel(leading_int(param)))
        return {};
    return Answer::text("OK");
}

// ---- /3000, /3001, /3002: picture colours ----

Answer on_get_color(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    // The channel comes from "chnid" and goes out as the whole 4-byte payload.
    int32_t channel = get_int(body.get(), "chnid");
    if (!valid_live_channel(channel))
        return {};
    return exchange(3002, &channel, sizeof channel, CGI_JSON).answer;
}

int on_get_color_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    ColourReply r;
    ipc_get_record(payload, length, 0, &r);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    // A negative status answers "ERROR" without the colour fields.
    if (r.status < 0) {
        add_text(o, "status", "ERROR");
        return ipc_reply_json(o);
    }
    add_text(o, "status", "OK");
    fields_to_json(o, &r, sizeof r, kColourReplyTable);
    return ipc_reply_json(o);
}

Answer on_set_color(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!o)
        return {};
    PictureColour rec;
    // The record is filled before validation; the checks below run on it and on the body, and a
    // failure sends nothing.
    fields_from_json(o, &rec, kPictureColourTable);
    if (!valid_live_channel(rec.channel) || !members_ok(o, kColourRules))
        return {};
    // The daemon is told before the log is built, so a logging failure cannot hold back the
    // change.
    ipc_notice(1205, rec);

    // The log stores levels as percentages: 128 is logged as 50, 255 as 100.
    ColourLogDetail detail{percent_of_255(rec.brightness), percent_of_255(rec.contrast), percent_of_255(rec.saturation),
                           percent_of_255(rec.sharpness), percent_of_255(rec.noise_reduction)};
    LogInfo log;
    // The channel is logged one-based, like the other log entries of this module.
    cgi_fill_log_info(&log, LOG_SUB_PICTURE, LOG_PARAM_NONE, rec.channel + 1);
    qxfs_log_pack_detail(&log, LOG_DETAIL_PICTURE, &detail, sizeof detail);
    cgi_send_log_info(&log, on_stream_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_set_default_color(const char *param)
{
    int32_t channel = leading_int(param);
    if (!valid_live_channel(channel))
        return {};
    // Five levels of 128, the same values written into the JSON answer below; the answer is built
    // here, not read back from the daemon.
    PictureColour rec{channel, 128, 128, 128, 128, 128, 0};
    ipc_notice(1205, rec);
    cgi_stop_ipc();
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "ChannelId", channel);
    add_int(out.get(), "Brightness", 128);
    add_int(out.get(), "Contrast", 128);
    add_int(out.get(), "Saturation", 128);
    add_int(out.get(), "Sharpness", 128);
    add_int(out.get(), "NoiseReduction", 128);
    return Answer::json(out.get());
}

// ---- /4018, /4021: stream addresses and external ports ----

Answer on_get_rtsp_addr(const char *) { return exchange(3503, nullptr, 0, CGI_JSON).answer; }

// count records of STREAM_ADDRESS_RECORD bytes each, with avail shrinking by one record per step;
// a count of 0 answers an empty "rtspaddr" array.
int on_get_rtsp_addr_cb(int count, const void *payload, uint32_t length)
{
    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    const auto *bytes = static_cast<const uint8_t *>(payload);
    for (int i = 0; i < count; ++i) {
        const uint8_t *rec = bytes + static_cast<size_t>(i) * STREAM_ADDRESS_RECORD;
        size_t avail = length - static_cast<size_t>(i) * STREAM_ADDRESS_RECORD;
        json_object *entry = json_object_new_object();
        json_object *ipc = json_object_new_object();
        json_object *nvr = json_object_new_object();
        // The same record bytes are read twice through two tables, giving the "ipc" and "nvr"
        // halves of each entry.
        fields_to_json(ipc, rec, avail, kStreamIpcTable);
        fields_to_json(nvr, rec, avail, kStreamNvrTable);
        add_member(entry, "ipc", ipc);
        add_member(entry, "nvr", nvr);
        json_object_array_add(list, entry);
    }
    add_member(out.get(), "rtspaddr", list);
    return ipc_reply_json(out.get());
}

Answer on_get_extern_port(const char *) { return exchange(3506, nullptr, 0, CGI_JSON).answer; }

int on_get_extern_port_cb(int count, const void *payload, uint32_t length)
{
    // The external ports are answered without a "status" member.
    return reply_from_table<ExternPorts>(count, payload, length, kExternPortsTable);
}

// ---- /4025, /4026: transcoding ----

Answer on_set_transcoding(const char *param)
{
    // Code 1176 is answered by 6176, read as TranscodingState.
    return exchange_from_table<Transcoding>(param, 1176, kTranscodingTable);
}

int on_set_transcoding_cb(int count, const void *payload, uint32_t length)
{
    // The set reply carries "status": "OK" after the state; the get reply below does not.
    return reply_from_table<TranscodingState>(count, payload, length, kTranscodingStateTable, "OK");
}

Answer on_get_transcoding(const char *param)
{
    // Code 1177 is answered by 6177, with the same reply layout as the set.
    return exchange_from_table<TranscodingQuery>(param, 1177, kTranscodingQueryTable);
}

int on_get_transcoding_cb(int count, const void *payload, uint32_t length)
{
    return reply_from_table<TranscodingState>(count, payload, length, kTranscodingStateTable);
}

// ---- /3004: playback busy state ----

Answer on_get_playback_busy(const char *) { return exchange(4011, nullptr, 0, CGI_JSON).answer; }

int on_get_playback_busy_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    // Any nonzero first int32 reads as busy; 0 is "OK".
    add_text(out.get(), "status", ipc_read_i32(payload, length, 0) != 0 ? "BUSY" : "OK");
    return ipc_reply_json(out.get());
}

} // namespace playback
