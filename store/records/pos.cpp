/*
 * Keeps the settings and the event action record of each of the 8 POS devices, both keyed by
 * device id through the generated per-record operations, plus each device's week schedules in one
 * table per schedule kind. schedule_table turns a kind into a table name, and valid_id bounds the
 * id to 0..7. read_pos_schedule and write_pos_schedule both refuse a kind without a table name or
 * an id outside that range.
 */
#include "store/records/pos.h"

#include "store/records/events.h"

#include <cstring>

namespace {

constexpr StoreField pos_setting_fields[] = {
    STORE_FIELD(pos_setting, id),
    STORE_FIELD(pos_setting, enable),
    STORE_FIELD(pos_setting, name),
    STORE_FIELD(pos_setting, protocol),
    STORE_FIELD(pos_setting, connectionMode),
    STORE_FIELD(pos_setting, ip),
    STORE_FIELD(pos_setting, liveviewDisplay),
    STORE_FIELD(pos_setting, displayChannel),
    STORE_FIELD(pos_setting, startX),
    STORE_FIELD(pos_setting, startY),
    STORE_FIELD(pos_setting, areaWidth),
    STORE_FIELD(pos_setting, areaHeight),
    STORE_FIELD(pos_setting, characterEncodeing),
    STORE_FIELD(pos_setting, fontSize),
    STORE_FIELD(pos_setting, fontColor),
    STORE_FIELD(pos_setting, overlayMode),
    STORE_FIELD(pos_setting, displayTime),
    STORE_FIELD(pos_setting, timeout),
    STORE_FIELD(pos_setting, privacy1),
    STORE_FIELD(pos_setting, privacy2),
    STORE_FIELD(pos_setting, privacy3),
    STORE_FIELD(pos_setting, port),
    STORE_FIELD(pos_setting, clearTime),
    STORE_FIELD(pos_setting, nvrPort),
};

// The reserved members get no column, and triChnAlarms is stored as two columns, one per inner
// array.
constexpr StoreField pos_event_fields[] = {
    STORE_FIELD(pos_event, id),
    STORE_FIELD(pos_event, enable),
    STORE_FIELD(pos_event, chn_mask),
    STORE_FIELD(pos_event, triChannels),
    STORE_FIELD(pos_event, triAlarms),
    STORE_FIELD(pos_event, interval),
    STORE_FIELD(pos_event, email_interval),
    STORE_FIELD_AS(pos_event, triChnAlarms[0], "triChnAlarms0"),
    STORE_FIELD_AS(pos_event, triChnAlarms[1], "triChnAlarms1"),
    STORE_FIELD(pos_event, ptz_interval),
    STORE_FIELD(pos_event, alarmout_interval),
    STORE_FIELD(pos_event, white_interval),
    STORE_FIELD(pos_event, email_pic_enable),
    STORE_FIELD(pos_event, tri_channels_pic),
    STORE_FIELD(pos_event, audioId),
    STORE_FIELD(pos_event, http_notification_interval),
};

// Schedule tables by kind; kind 5 is none, kind 6 the HTTP schedule.
const char *schedule_table(int kind)
{
    // The array has seven entries, so the bound check below admits kinds 0..6; the null entry
    // makes kind 5 behave like an unknown kind.
    static const char *const kTables[] = {
        "pos_effective_schedule", "pos_audible_schedule",  "pos_email_schedule",
        "pos_ptz_schedule",       "pos_whiteled_schedule", nullptr,
        POS_HTTP_SCHEDULE,
    };
    if (kind < 0 || kind >= static_cast<int>(sizeof kTables / sizeof kTables[0]))
        return nullptr;
    return kTables[kind];
}

bool valid_id(int id) { return id >= 0 && id < POS_DEVICE_NUM; }

} // namespace

STORE_FAMILY(pos_setting_family, "pos_setting", pos_setting, pos_setting_fields, 1, POS_DEVICE_NUM, events);
// Defines the keyed operations that pos.h lists, keyed on id and bounded by POS_DEVICE_NUM.
STORE_RECORD_OPS(pos_setting, pos_setting_family, pos_setting, id, POS_DEVICE_NUM)

STORE_FAMILY(pos_event_family, "pos_event", pos_event, pos_event_fields, 1, POS_DEVICE_NUM, events);
STORE_RECORD_OPS(pos_event, pos_event_family, pos_event, id, POS_DEVICE_NUM)

int read_pos_schedule(const char *db, int kind, week_schedule *out, int id)
{
    const char *table = schedule_table(kind);
    // A bad kind or id reads as an empty schedule, out zeroed with a return of 1, instead of an
    // error.
    if (!table || !valid_id(id)) {
        if (out)
            memset(out, 0, sizeof *out);
        return 1;
    }
    return read_schedule(db, table, id, out);
}

int write_pos_schedule(const char *db, int kind, const week_schedule *in, int id)
{
    // The HTTP schedule is written by its own call, under the same table.
    const char *table = kind == POS_SCHEDULE_HTTP ? nullptr : schedule_table(kind);
    // Kind 6 is forced to nullptr above, so it fails here with -1 alongside kind 5 and
    // out-of-range ids; only kinds 0..4 reach write_schedule.
    if (!table || !valid_id(id))
        return -1;
    return write_schedule(db, table, id, in);
}
