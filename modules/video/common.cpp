// Helpers the event module's handlers share: notices, log records, member
// tables, schedules, channel lists and the canvas coordinates.

#include "modules/video/video.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "store/codecs.h"
#include "store/records/events.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace video {

using namespace webjson;

// Requests passed through here get their replies back in on_video_ipc_callback, so the reply lands
// in this module's kReplies table. The context pointer is handed on unchanged; callbacks read it
// with ipc_exchange_context_as.
IpcOutcome exchange(int code, const void *payload, int length, int kind, void *context)
{
    return ipc_exchange(on_video_ipc_callback, code, payload, length, kind, context);
}

// Unparsable text gives the empty Answer. Otherwise the request's "id" is sent as the whole 4-byte
// payload under code, and the answer is whatever the exchange returns.
Answer relay_id(const char *param, int code, int kind)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t id = get_int(body.get(), "id");
    return exchange(code, &id, sizeof id, kind).answer;
}

void log_mask(LogParamType param_type, uint64_t mask)
{
    LogInfo rec;
    // A copy concerns several channels: the mask names them, the channel
    // number stays 0.
    cgi_fill_log_info(&rec, LOG_SUB_SETTINGS, param_type, 0);
    cgi_send_log_info_mask(&rec, mask, on_video_ipc_callback);
}

void log_channel(LogParamType param_type, int32_t channel)
{
    cgi_log_operation(LOG_SUB_SETTINGS, param_type, channel, on_video_ipc_callback);
}

// A return of 0 means a schedule was read into out; callers treat any other value as absent and
// then write nothing. A form outside the three cases returns -1.
int schedule_from(json_object *obj, const char *key, ScheduleForm form, week_schedule *out)
{
    switch (form) {
    case ScheduleForm::Plain:
        return get_schedule_by_json(obj, key, out);
    case ScheduleForm::Extended:
        return get_schedule_by_json_ex(obj, key, out);
    case ScheduleForm::Camera:
        return get_schedule_by_json_ipc(obj, key, out);
    }
    return -1;
}

// This is the encoding counterpart of schedule_from. A form outside the three cases gives nullptr.
json_object *schedule_json(const week_schedule *s, ScheduleForm form)
{
    switch (form) {
    case ScheduleForm::Plain:
        return get_schedule_json_object(s);
    case ScheduleForm::Extended:
        return get_schedule_json_object_ex(s);
    case ScheduleForm::Camera:
        return get_schedule_json_object_ipc(s);
    }
    return nullptr;
}

// Ids are kept only when in [0, limit) and below 64, because 1ull << id needs id < 64. For
// example, cnt 3 with [0, 5, 70] and limit 64 gives bits 0 and 5, so the mask is 0x21. A negative
// or absent cnt reads nothing, and a repeated id sets the same bit again.
uint64_t listed_mask(json_object *obj, const char *cnt_key, const char *array_key, int limit)
{
    json_object *list = array_member(obj, array_key);
    int64_t cnt = get_int(obj, cnt_key);
    uint64_t mask = 0;
    // Only entries that exist: a missing one must not read as channel 0.
    for (size_t i = 0; static_cast<int64_t>(i) < cnt && i < array_length(list); ++i) {
        json_object *e = element(list, i);
        if (!e)
            continue;
        int32_t id = json_object_get_int(e);
        if (id >= 0 && id < limit && id < 64)
            mask |= 1ull << id;
    }
    return mask;
}

// Up to four ';'-separated integers are parsed, and every slot is zeroed first. Parsing stops at a
// non-number or at a separator other than ';', and the remaining slots stay 0. For example,
// "10;20;x" gives {10, 20, 0, 0}. A null text leaves all four at 0.
void split_position(const char *text, int32_t out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = 0;
    const char *p = text;
    for (int i = 0; p && i < 4; ++i) {
        char *end = nullptr;
        long long v = strtoll(p, &end, 10);
        if (end == p)
            break;
        // When strtoll overflows it returns a saturated value; this line clamps that and any other
        // out-of-range value to the int32 limits.
        out[i] = static_cast<int32_t>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
        if (*end != ';')
            break;
        p = end + 1;
    }
}

namespace {

// Values saturate at the int32 limits. With raise set, anything below 1 becomes 1, so 0 and
// negatives both come out as 1.
int32_t clamp32(int64_t v, bool raise)
{
    if (v > INT32_MAX)
        v = INT32_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    if (raise && v < 1)
        v = 1;
    return static_cast<int32_t>(v);
}

} // namespace

// Camera coordinates are scaled onto a kCanvasWidth by kCanvasHeight canvas, and half the divisor
// is added so that positive results round to nearest. A zero width or height gives 0, or 1 with
// raise, and no division takes place.
CanvasPoint to_canvas(int64_t x, int64_t y, int64_t width, int64_t height, bool raise)
{
    if (width == 0 || height == 0)
        return {clamp32(0, raise), clamp32(0, raise)};
    // |value| and |size| fit 32 bits, so the product fits 64.
    return {clamp32((kCanvasWidth * x + width / 2) / width, raise),
            clamp32((kCanvasHeight * y + height / 2) / height, raise)};
}

// This is the inverse of to_canvas with the same rounding. For example, value 100, camera_size
// 1920 and canvas_size 640 give (192000 + 320) / 640 = 300.
int32_t to_camera(int64_t value, int64_t camera_size, int64_t canvas_size, bool raise)
{
    return clamp32((camera_size * value + canvas_size / 2) / canvas_size, raise);
}

// Only the first 4 bytes are read, through memcpy, so the payload needs no alignment. A status of
// 0 answers "OK" and any other value answers "FAILED"; a count below 1 answers the error of kind.
int answer_set_status(int count, const void *payload, int kind)
{
    if (count < 1)
        return ipc_reply_error(kind);
    int32_t status;
    memcpy(&status, payload, sizeof status);
    return ipc_reply_text(status == 0 ? "OK" : "FAILED");
}

// The source camera's PTZ entries for how.event are copied to every listed channel except the
// source. The plain "schedule" goes to every listed channel through how.copy_schedules. All of
// this is one transaction. The daemon hears how.notice only after a successful commit.
Answer spread_ptz_settings(const char *param, const PtzSpread &how)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    const int32_t source = get_int(o, "camId");
    if (source < 0 || source >= how.limit)
        return Answer::error(CGI_TEXT);
    const uint64_t mask = listed_mask(o, "cnt", "chnid", how.limit);
    {
        StoreTransaction tx(QXDB_PATH);
        ptz_action_param entries[PTZ_PARAMS_NUM];
        // The entries are zeroed first, so slots the read leaves unfilled are written as zeros to
        // the targets.
        memset(entries, 0, sizeof entries);
        int n = 0;
        read_ptz_params(QXDB_PATH, entries, how.event, source, &n);
        for (int id = 0; id < how.limit; ++id) {
            if (!(mask & (1ull << id)) || id == source)
                continue;
            // Only entries with a PTZ channel above 0 are re-pointed at the target channel; the
            // others are written as read.
            for (auto &e : entries)
                if (e.acto_ptz_channel > 0)
                    e.chn_id = id;
            write_ptz_params_all(QXDB_PATH, entries, how.event, id);
        }
        week_schedule s;
        // With an empty mask there is no channel to copy to, so the schedule is not read at all.
        if (mask && schedule_from(o, "schedule", ScheduleForm::Plain, &s) == 0)
            how.copy_schedules(QXDB_PATH, &s, mask);
        if (!change_stored(tx))
            return Answer::error(CGI_TEXT);
    }
    ipc_notice(how.notice, ipc_channel_mask(mask));
    cgi_stop_ipc();
    return Answer::text("OK");
}

} // namespace video
