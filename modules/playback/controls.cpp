// The player's controls for one or more playback sessions: fire-and-forget
// notices with the session lists, and the seek, which waits.

#include "modules/playback/playback.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/playback/wire.h"

#include <cstring>

namespace playback {

using namespace webjson;

namespace {

// Entries below num of a client array, at most 64; an absent or null
// element is skipped, never read as session (or channel) 0. Returns the
// number stored.
int take_entries(json_object *array, int32_t num, int32_t *out, int room = SESSION_SLOTS)
{
    int k = 0;
    size_t limit = array_length(array);
    if (num < 0)
        num = 0;
    if (limit > static_cast<size_t>(num))
        limit = static_cast<size_t>(num);
    for (size_t i = 0; i < limit && k < room; ++i) {
        if (element(array, i))
            out[k++] = element_int(array, i);
    }
    return k;
}

// How many entries of two arrays taken in pairs a request may look at:
// those below num that both arrays hold. A client's num alone could make
// the loop run 2^31 times over absent elements.
size_t paired_limit(int32_t num, json_object *a, json_object *b)
{
    size_t limit = num > 0 ? static_cast<size_t>(num) : 0;
    for (size_t len : {array_length(a), array_length(b)})
        limit = len < limit ? len : limit;
    return limit;
}

// "/4003", "/4004", "/4006": the "sid" entries below "num".
bool session_list(const char *param, SessionControl *rec, JsonPtr &body)
{
    body = parse_object(param);
    if (!body)
        return false;
    memset(rec, 0, sizeof *rec);
    rec->count = take_entries(array_member(body.get(), "sid"), get_int(body.get(), "num"), rec->sid);
    return true;
}

// "/4004", "/4006": the session list told to the daemon with code.
Answer notice_sessions(const char *param, int code)
{
    JsonPtr body;
    SessionControl rec;
    if (!session_list(param, &rec, body))
        return {};
    ipc_notice(code, rec);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// "/4007", "/4008": "chind" present and not negative.
constexpr MemberRule kChindRules[] = {not_negative("chind")};

constexpr MemberRule kSeekRules[] = {present("jumpTime"), present("sid"), present("chnid"), present("num")};

} // namespace

Answer on_stop_playback(const char *param)
{
    JsonPtr body;
    SessionControl rec;
    if (!session_list(param, &rec, body))
        return {};
    for (int i = 0; i < rec.count; ++i) {
        int32_t sid = rec.sid[i];
        if (sid >= 0)
            ipc_notice(1903, sid);
    }
    ipc_notice(1164, rec);
    if (get_int(body.get(), "close") == 1)
        ipc_notice(1160, rec);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_pause_playback(const char *param) { return notice_sessions(param, 1165); }

Answer on_resume_playback(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t req[2] = {get_int(body.get(), "sid"), get_int(body.get(), "direction")};
    ipc_notice(1166, req);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_step_foward_playback(const char *param) { return notice_sessions(param, 1170); }

Answer on_step_playback_batch(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    SessionControl rec;
    memset(&rec, 0, sizeof rec);
    // Every entry of the array (as many as the record holds); the count
    // field stays 0.
    json_object *ids = array_member(body.get(), "sessionId");
    const size_t all = array_length(ids);
    take_entries(ids, static_cast<int32_t>(all > size_t{SESSION_SLOTS} ? size_t{SESSION_SLOTS} : all), rec.sid);
    ipc_notice(1113, rec);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_fastforward_playback(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kChindRules))
        return {};
    json_object *o = body.get();
    SessionControl rec;
    memset(&rec, 0, sizeof rec);
    json_object *ids = array_member(o, "sessionId");
    json_object *speeds = array_member(o, "speed");
    const size_t limit = paired_limit(get_int(o, "num"), ids, speeds);
    int k = 0;
    for (size_t i = 0; i < limit && k < SESSION_SLOTS; ++i) {
        // A session and its speed go together; half an entry is no entry.
        if (!element(ids, i) || !element(speeds, i))
            continue;
        rec.sid[k] = element_int(ids, i);
        rec.speed[k] = element_int(speeds, i);
        ++k;
    }
    rec.count = k;
    ipc_notice(1112, rec);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_slowforward_playback(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !members_ok(body.get(), kChindRules))
        return {};
    json_object *o = body.get();
    SpeedControl rec;
    memset(&rec, 0, sizeof rec);
    rec.speed = get_int(o, "speed");
    take_entries(array_member(o, "chind"), get_int(o, "num"), rec.ids);
    ipc_notice(1149, rec);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_set_speed_playback(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    SpeedControl rec;
    memset(&rec, 0, sizeof rec);
    rec.speed = get_int(o, "speed");
    const int32_t num = get_int(o, "num");
    int k = take_entries(array_member(o, "sid"), num, rec.ids);
    rec.single = rec.speed == 2 && num == 1 && k == 1 ? 1 : 0;
    ipc_notice(1167, rec);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// ---- /4009: seek ----

Answer on_set_playback_seek(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!o || !members_ok(o, kSeekRules))
        return {};
    SeekRequest req;
    memset(&req, 0, sizeof req);
    const int32_t num = get_int(o, "num");
    json_object *channels = array_member(o, "chnid");
    json_object *sids = array_member(o, "sid");
    const size_t limit = paired_limit(num, channels, sids);
    int k = 0;
    for (size_t i = 0; i < limit && k < SESSION_SLOTS; ++i) {
        if (!element(channels, i) || !element(sids, i))
            continue;
        req.chnid[k] = element_int(channels, i);
        req.sid[k] = element_int(sids, i);
        ++k;
    }
    // Nothing to seek: the same answer as a count below 1.
    if (num < 1 || k == 0)
        return Answer::error(CGI_JSON);
    req.count = k;
    copy_member_text(req.jumpTime, o, "jumpTime", "");
    return exchange(1171, &req, sizeof req, CGI_JSON).answer;
}

int on_set_playback_seek_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    add_text(out.get(), "status", ipc_read_i32(payload, length, 0) == 0 ? "OK" : "ERROR");
    return ipc_reply_json(out.get());
}

} // namespace playback
