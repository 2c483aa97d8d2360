// Recording search and playback sessions: the search and its pages, opening
// a playback for one channel or many, and the current play position.

#include "modules/playback/playback.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/playback/wire.h"
#include "modules/playback/wire_fields.h"
#include "store/records/device.h"
#include "store/store.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace playback {

using namespace webjson;

namespace {

// Outcomes of the session-open replies, told apart by the handler.
enum { OPEN_OK = 2, OPEN_FAILED = 3 };

// The opened session: the request's own, or filled by the open reply's
// handler (the 3109 exchange's context) before the done flag is set; the
// stream-source reply answers its play time (the 3502 exchange's context).
struct OpenedSession {
    // For /4001 this is the sid the client sent. For /4020 it is the sid that on_session_open_cb
    // copies from the reply.
    int32_t sid;
    // Sent back unchanged to the client as realPlayTime.
    char playTime[32];
};

// The search request is answered empty when members_ok fails on these rules.
constexpr MemberRule kSearchRules[] = {
    present("channelId"), present("sid"), present("streamType"), present("time"), present("endTime"),
};
constexpr MemberRule kPlaybackRules[] = {
    present("channelId"), present("playTime"), present("startTime"), present("endTime"), present("sid"),
};
constexpr MemberRule kMaskPlaybackRules[] = {
    present("mask0"), present("mask1"), present("mask2"), present("mask3"),    present("mask4"),
    present("mask5"), present("mask6"), present("mask7"), present("playTime"),
};

// The stream-source exchange and the log record that end both opens.
Answer open_stream_source(OpenedSession &opened, int32_t log_channel)
{
    // The sid's bytes are sent as the payload, and opened goes along as the context that
    // on_stream_source_cb reads.
    int32_t sid = opened.sid;
    IpcOutcome r = exchange(3502, &sid, sizeof sid, CGI_JSON, &opened);
    // The log record follows the exchange. log_channel is channel + 1 for a single-channel open
    // and 0 for the mask open.
    cgi_log_operation(LOG_SUB_PLAYBACK, LOG_PARAM_NONE, log_channel, on_stream_callback);
    cgi_stop_ipc();
    return std::move(r.answer);
}

} // namespace

int32_t leading_int(const char *text)
{
    if (!text)
        return 0;
    errno = 0;
    // strtoll skips leading blanks, reads a sign and digits, and gives 0 when there are no digits;
    // out of range it saturates, and the lines below clamp that to int32. For example, "  42abc"
    // gives 42 and "99999999999" gives INT32_MAX.
    long long v = strtoll(text, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// ---- /4000, /4023: search ----

Answer on_get_record_search(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kSearchRules))
        return {};
    json_object *o = body.get();
    const int32_t channel = get_int(o, "channelId");
    const int32_t sid = get_int(o, "sid");

    device dev;
    db_get_device(QXDB_PATH, &dev);
    // Clamping the device's channel count to 0..64 keeps the loop inside the 68-byte mask. With 8
    // channels and channelId 3 the mask starts "00010000" and the rest stays zero bytes; a
    // channelId outside 0..channels-1 leaves every written character at '0'.
    int channels = dev.channel_num < 0 ? 0 : dev.channel_num > 64 ? 64 : dev.channel_num;

    SearchRequest req;
    memset(&req, 0, sizeof req);
    for (int i = 0; i < channels; ++i)
        req.mask[i] = i == channel ? '1' : '0';
    req.one = 1;
    // A streamType of 1 gives 1, and any other value gives 0.
    req.sub_stream = get_int(o, "streamType") == 1 ? 1 : 0;
    req.minus1a = -1;
    req.minus1b = -1;
    copy_member_text(req.startTime, o, "time", "");
    copy_member_text(req.endTime, o, "endTime", "");

    // A negative sid means there is no previous session to release. Otherwise it is released
    // twice, once as a one-slot SessionControl and once as a bare sid.
    if (sid >= 0) {
        // The client's previous search session is released first.
        SessionControl release;
        memset(&release, 0, sizeof release);
        release.sid[0] = sid;
        release.count = 1;
        ipc_notice(1160, release);
        ipc_notice(1903, sid);
    }
    return exchange(1159, &req, sizeof req, CGI_JSON).answer;
}

Answer on_get_record_search_page(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    // The page request is checked only for parsing, not against member rules.
    SearchPage req{get_int(body.get(), "sid"), get_int(body.get(), "page")};
    return exchange(1161, &req, sizeof req, CGI_JSON).answer;
}

int on_search_record_cb(int count, const void *payload, uint32_t length)
{
    JsonPtr out(json_object_new_object());
    // With no records, the reply carries only the status, with no sid and no sections.
    if (count < 1) {
        add_text(out.get(), "status", "NO MATCHES");
        return ipc_reply_json(out.get());
    }
    // camId comes from the last record and sid from the first. Each record then becomes one
    // section through kSearchSectionTable.
    SearchResult first, last;
    ipc_get_record(payload, length, 0, &first);
    ipc_get_record(payload, length, count - 1, &last);
    add_text(out.get(), "status", "OK");
    add_int(out.get(), "camId", last.camId);
    add_int(out.get(), "sectionNum", count);
    add_int(out.get(), "sid", first.sid);
    json_object *sections = json_object_new_array();
    for (int i = 0; i < count; ++i) {
        SearchResult r;
        ipc_get_record(payload, length, i, &r);
        json_object *s = json_object_new_object();
        fields_to_json(s, &r, sizeof r, kSearchSectionTable);
        json_object_array_add(sections, s);
    }
    add_member(out.get(), "section", sections);
    return ipc_reply_json(out.get());
}

// ---- /4001, /4020: open a playback ----

Answer on_start_playback(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kPlaybackRules))
        return {};
    json_object *o = body.get();
    const int32_t channel = get_int(o, "channelId");
    // A channel outside 0..15 is rejected before any exchange is sent.
    if (!valid_live_channel(channel))
        return {};
    PlaybackOpen req;
    memset(&req, 0, sizeof req);
    req.channel = channel;
    req.sid = get_int(o, "sid");
    copy_member_text(req.startTime, o, "startTime", "");
    copy_member_text(req.endTime, o, "endTime", "");
    copy_member_text(req.playTime, o, "playTime", "");
    // Any outcome other than OPEN_OK gives the error answer, including the OPEN_FAILED that the
    // reply handler returns.
    if (exchange(1162, &req, sizeof req, -1).done != OPEN_OK)
        return Answer::error(CGI_JSON);
    // The session is the one the client named, not the reply's.
    OpenedSession opened{};
    opened.sid = req.sid;
    copy_text(opened.playTime, req.playTime);
    return open_stream_source(opened, channel + 1);
}

int on_start_playback_cb(int count, const void *payload, uint32_t length)
{
    // The open fails only when a record is present and its first int32 is negative; a reply with
    // no records counts as success.
    if (count >= 1 && ipc_read_i32(payload, length, 0) < 0)
        return OPEN_FAILED;
    return OPEN_OK;
}

Answer on_start_playback_mask(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kMaskPlaybackRules))
        return {};
    json_object *o = body.get();
    MultiPlaybackOpen req;
    memset(&req, 0, sizeof req);
    copy_member_text(req.playTime, o, "playTime", "");
    // check_start_playback_mask: the play time must be a whole local time.
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    // tm_isdst = -1 lets mktime decide whether daylight time applies. strptime returns null unless
    // the text matches the whole format.
    tm.tm_isdst = -1;
    const char *end = strptime(req.playTime, "%Y-%m-%d %H:%M:%S", &tm);
    if (!end)
        return {};
    time_t t = mktime(&tm);
    // mktime's failure value of -1 and any time before the epoch are both rejected. The clamp
    // below keeps a 64-bit time_t inside the int32 field.
    if (t < 0)
        return {};
    req.play_time = static_cast<int32_t>(t > INT32_MAX ? INT32_MAX : t);
    static const char *const keys[8] = {"mask0", "mask1", "mask2", "mask3", "mask4", "mask5", "mask6", "mask7"};
    for (int i = 0; i < 8; ++i)
        req.mask[i] = get_int(o, keys[i]);
    OpenedSession opened{};
    // opened is passed as the context so that the open reply's handler can fill in sid and
    // playTime before open_stream_source sends opened.sid.
    if (exchange(3109, &req, sizeof req, -1, &opened).done != OPEN_OK)
        return Answer::error(CGI_JSON);
    return open_stream_source(opened, 0);
}

int on_session_open_cb(int count, const void *payload, uint32_t length)
{
    SessionOpenReply r;
    ipc_get_record(payload, length, 0, &r); // cleared when there is none
    // failed counts only when a record is present. With none, the cleared record is still copied,
    // which gives sid 0 and an empty playTime.
    if (count >= 1 && r.failed != 0)
        return OPEN_FAILED;
    if (OpenedSession *opened = ipc_exchange_context_as<OpenedSession>()) {
        opened->sid = r.sid;
        ipc_field_text(r.playTime, opened->playTime, sizeof opened->playTime);
    }
    return OPEN_OK;
}

int on_stream_source_cb(int count, const void *payload, uint32_t length)
{
    // The error the request gives when no reply comes, given at once.
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    StreamSource r;
    ipc_get_record(payload, length, 0, &r);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_int(o, "sessionId", r.sessionId);
    add_text_field(o, "sourcePath", r.sourcePath);
    add_int(o, "port", r.port);
    add_text(o, "status", "OK");
    const OpenedSession *opened = ipc_exchange_context_as<OpenedSession>();
    // Without a context, realPlayTime is sent as an empty text.
    add_text(o, "realPlayTime", opened ? opened->playTime : "");
    add_int(o, "external_port", r.external_port);
    add_int(o, "external_http_port", r.external_http_port);
    add_int(o, "ddns_port", r.ddns_port);
    add_int(o, "ddns_http_port", r.ddns_http_port);
    return ipc_reply_json(o);
}

// ---- /4002: current play time ----

Answer on_get_playback_time(const char *param)
{
    // Only the leading number of the parameter text is used, so "12&x" gives the sid 12.
    int32_t sid = leading_int(param);
    return exchange(1153, &sid, sizeof sid, CGI_JSON).answer;
}

int on_get_playback_time_cb(int count, const void *payload, uint32_t length)
{
    int32_t t = count >= 1 ? ipc_read_i32(payload, length, 0) : 0;
    // A missing, zero or negative time is answered with the error. Any other time is formatted in
    // the local time zone.
    if (t <= 0)
        return ipc_reply_error(CGI_JSON);
    time_t when = t;
    struct tm lt;
    localtime_r(&when, &lt);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &lt);
    JsonPtr out(json_object_new_object());
    add_text(out.get(), "status", "OK");
    add_text(out.get(), "curPlayTime", text);
    return ipc_reply_json(out.get());
}

} // namespace playback
