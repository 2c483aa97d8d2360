// Record schedules and record modes of the channels.

#include "modules/records/records.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/records/wire.h"
#include "store/records/record_schedules.h"
#include "store/store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace records {

using namespace webjson;
namespace {

// SLOTS and DAYS set the shape of the schedule read from "/6041": eight days of 48 slots.
// DEFAULT_MAX_CAMERAS is the default passed when reading max_cameras.
enum {
    SLOTS = 48,
    DAYS = 8,
    MAX_MODE = 2,
    DEFAULT_MAX_CAMERAS = 32,
};

// Splits a 64-bit mask into its two wire words: channel 35 sets bit 3 of high.
ChannelMask mask_of(uint64_t mask) { return {static_cast<uint32_t>(mask), static_cast<uint32_t>(mask >> 32)}; }

// The records by channel; a channel without a row reads as mode 0.
void read_records_by_channel(record (&out)[RECORD_CHANNEL_NUM])
{
    // Each entry starts zeroed with its own id, so a channel without a stored row still carries a
    // valid id.
    for (int i = 0; i < RECORD_CHANNEL_NUM; ++i) {
        memset(&out[i], 0, sizeof out[i]);
        out[i].id = i;
    }
    record list[RECORD_CHANNEL_NUM];
    int count = 0;
    read_records(QXDB_PATH, list, &count);
    // Rows are placed by their id, not by their position in the list, and a row whose id is
    // outside 0..63 is dropped.
    for (int i = 0; i < count; ++i)
        if (list[i].id >= 0 && list[i].id < RECORD_CHANNEL_NUM)
            out[list[i].id] = list[i];
}

// The schedule of "/6041": every day with all 48 slots, whole-day flag and
// action type; missing days and slots stay empty.
void schedule_from_json(json_object *days, week_schedule *out)
{
    memset(out, 0, sizeof *out);
    for (int d = 0; d < DAYS; ++d) {
        json_object *day = element(days, static_cast<size_t>(d));
        if (!day)
            continue;
        schedule_day &sd = out->day[d];
        // Only a nonzero wholedayEnable sets the whole-day flag and action type. Otherwise both
        // stay 0, whatever wholedayActionType says.
        if (get_int(day, "wholedayEnable") != 0) {
            sd.day_set = get_int(day, "wholedayEnable");
            sd.reserved = get_int(day, "wholedayActionType");
        }
        json_object *plans = array_member(day, "plans");
        for (int j = 0; j < SLOTS; ++j) {
            json_object *slot = element(plans, static_cast<size_t>(j));
            if (!slot)
                continue;
            // Each plan is a positional array of start time, end time and action type. A missing
            // text is copied from NULL_TEXT.
            copy_text(sd.slot[j].start_time, element_text(slot, 0, NULL_TEXT));
            copy_text(sd.slot[j].end_time, element_text(slot, 1, NULL_TEXT));
            sd.slot[j].action_type = element_int(slot, 2);
        }
    }
}

} // namespace

// strtoll stops at the first non-digit, so "12abc" gives 12, and a null or empty param gives 0.
// Any value outside 0..63 gives -1.
int channel_param(const char *param)
{
    long long v = strtoll(param ? param : "", nullptr, 10);
    return v >= 0 && v < RECORD_CHANNEL_NUM ? static_cast<int>(v) : -1;
}

// Answers every day and every slot of the stored schedule, empty ones included, so the answer's
// shape does not depend on what is filled in.
Answer on_get_record_info(const char *param)
{
    const int channel = channel_param(param);
    if (channel < 0)
        return {};
    record rec;
    read_record(QXDB_PATH, &rec, channel);
    week_schedule schedule;
    read_record_schedule(QXDB_PATH, &schedule, channel);
    JsonPtr answer(json_object_new_object());
    add_int(answer.get(), "id", rec.id);
    json_object *days = json_object_new_array();
    for (const schedule_day &d : schedule.day) {
        json_object *day = json_object_new_object();
        add_int(day, "wholedayEnable", d.day_set);
        add_int(day, "wholedayActionType", d.reserved);
        json_object *plans = json_object_new_array();
        for (const schedule_slot &s : d.slot) {
            json_object *p = json_object_new_object();
            add_text_field(p, "startTime", s.start_time);
            add_text_field(p, "endTime", s.end_time);
            add_int(p, "actionType", s.action_type);
            json_object_array_add(plans, p);
        }
        add_member(day, "plans", plans);
        json_object_array_add(days, day);
    }
    add_member(answer.get(), "schedule", days);
    return Answer::json(answer.get());
}

Answer on_set_record_info(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!o || !has(o, "cnt"))
        return {};
    // schedule_from_json clears the schedule on each call, so nothing carries over from an earlier
    // request into this static buffer.
    static week_schedule schedule;
    schedule_from_json(array_member(o, "schedule"), &schedule);
    const int32_t mode = get_int(o, "recordplanmode");
    uint64_t channels = 0, modes = 0;
    // With no "chnid" value read the record names no channel.
    int32_t log_channel = 0;
    {
        StoreTransaction tx(QXDB_PATH);
        record recs[RECORD_CHANNEL_NUM];
        read_records_by_channel(recs);
        json_object *chnid = array_member(o, "chnid");
        const int32_t cnt = get_int(o, "cnt");
        // Reads at most cnt entries and never past the array's end. A cnt of 0 or less names no
        // channel.
        const size_t n = cnt > 0 ? std::min<size_t>(static_cast<size_t>(cnt), array_length(chnid)) : 0;
        for (size_t i = 0; i < n; ++i) {
            json_object *e = element(chnid, i);
            if (!e)
                continue; // a missing entry is no channel 0
            const int32_t c = json_object_get_int(e);
            // The log names the last entry read, counted from 1 and capped at INT32_MAX, even when
            // it is outside 0..63. For example, [2, 5] logs 6.
            log_channel = static_cast<int32_t>(std::min<int64_t>(int64_t{c} + 1, INT32_MAX));
            if (c < 0 || c >= RECORD_CHANNEL_NUM)
                continue;
            // Every listed channel gets the schedule, but only channels whose mode differs are
            // marked for the mode write and the 1413 notice.
            channels |= 1ull << c;
            if (recs[c].mode != mode)
                modes |= 1ull << c;
        }
        // Both writes touch only the masked channels, and the one schedule serves all of them.
        copy_record_schedules(QXDB_PATH, &schedule, channels);
        copy_table_column_int(QXDB_PATH, "record", "mode", mode, modes, "id");
        if (!change_stored(tx))
            return {};
    }
    // 1413 goes out before 1411, each with its own mask. When no mode changed, 1413 still goes out
    // with an empty mask.
    ChannelMask m = mask_of(modes);
    ipc_notice(1413, m);
    m = mask_of(channels);
    ipc_notice(1411, m);
    cgi_log_operation(LOG_SUB_SETTINGS, LOG_PARAM_RECORD_SCHEDULE, log_channel, on_record_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_get_record_modes(const char *)
{
    record list[RECORD_CHANNEL_NUM];
    int count = 0;
    read_records(QXDB_PATH, list, &count);
    // Shows the first rows in stored order, limited by max_cameras clamped to 0..64 and by the
    // number of rows read. For example, 32 with 40 rows stored shows 32.
    const int shown =
        std::min(std::clamp(get_param_int(QXDB_PATH, "max_cameras", DEFAULT_MAX_CAMERAS), 0, int{RECORD_CHANNEL_NUM}),
                 count);
    JsonPtr answer(json_object_new_object());
    json_object *array = json_object_new_array();
    for (int i = 0; i < shown; ++i) {
        json_object *r = json_object_new_object();
        add_int(r, "id", list[i].id);
        add_int(r, "mode", list[i].mode);
        json_object_array_add(array, r);
    }
    add_member(answer.get(), "records", array);
    return Answer::json(answer.get());
}

// Checked against each element of "records" in turn.
constexpr MemberRule kRecordModeRules[] = {
    int_rule("id", 0, RECORD_CHANNEL_NUM - 1),
    int_rule("mode", 0, MAX_MODE),
};

Answer on_set_record_modes(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *list = array_member(body.get(), "records");
    const size_t n = array_length(list);
    // Elements apply by position, and there are 64 records to apply them to.
    bool ok = n <= RECORD_CHANNEL_NUM;
    for (size_t i = 0; ok && i < n; ++i) {
        json_object *e = element(list, i);
        // The check stops at the first bad element, and that rejects the whole list before
        // anything is written.
        ok = members_ok(e, kRecordModeRules);
    }
    if (!ok)
        return Answer::text("ERROR");
    {
        StoreTransaction tx(QXDB_PATH);
        // Element i sets the mode of channel i. Its "id" is checked but not used, so
        // [{"id":5,"mode":1}] changes channel 0.
        for (size_t i = 0; i < n; ++i) {
            record rec;
            read_record(QXDB_PATH, &rec, static_cast<int>(i));
            rec.mode = get_int(element(list, i), "mode");
            write_record(QXDB_PATH, &rec);
        }
        if (!change_stored(tx))
            return Answer::text("ERROR");
    }
    // The batch is logged once, and then each channel 0..n-1 gets its own 1407 notice.
    cgi_log_operation(LOG_SUB_SETTINGS, LOG_PARAM_RECORD_MODES, 0, on_record_ipc_callback);
    for (size_t i = 0; i < n; ++i) {
        const int32_t channel = static_cast<int32_t>(i);
        ipc_notice(1407, channel);
    }
    cgi_stop_ipc();
    return Answer::text("OK");
}

} // namespace records
