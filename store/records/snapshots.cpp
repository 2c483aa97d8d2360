/*
 * Binds the snapshot, exception-trigger and exception-HTTP records to store tables through field
 * lists and families, and builds batch helpers on the macro-generated per-record operations.
 * Snapshot schedules for a list of channels are written inside one transaction. The nine
 * HTTP-notification entries are read and written as a whole array keyed by their index. Exception
 * kinds also map to the member names the browser's dialogs use.
 */
#include "store/records/snapshots.h"

#include <cstring>

namespace {

constexpr StoreField snapshot_fields[] = {
    STORE_FIELD(snapshot_params, id),
    STORE_FIELD(snapshot_params, reserved0),
    STORE_FIELD(snapshot_params, quality),
    STORE_FIELD(snapshot_params, interval),
    STORE_FIELD(snapshot_params, interval_unit),
    STORE_FIELD(snapshot_params, reserved1),
    STORE_FIELD(snapshot_params, reserved2),
    STORE_FIELD(snapshot_params, expiration_date),
    STORE_FIELD(snapshot_params, resolution),
};

constexpr StoreField trigger_alarm_fields[] = {
    STORE_FIELD(trigger_alarm, id),
    STORE_FIELD(trigger_alarm, exception),
    STORE_FIELD(trigger_alarm, recordFailedMailInterval),
};

constexpr StoreField exception_http_fields[] = {
    STORE_FIELD(exception_http_params, kind),     STORE_FIELD(exception_http_params, exceptId),
    STORE_FIELD(exception_http_params, url),      STORE_FIELD(exception_http_params, username),
    STORE_FIELD(exception_http_params, password),
};

// Kinds 7 and 8 are reserved: the daemon raises no notification for them.
const char *const kExceptionNames[EXCEPTION_KIND_NUM] = {
    "diskFull", "diskError", "networkDisconnected", "ipConflict", "illegalAccess", "recordFailed", "noDisk", "", "",
};

} // namespace

STORE_FAMILY(snapshot_family, "snapshot", snapshot_params, snapshot_fields, 1, SNAPSHOT_CHANNEL_NUM, alarms);
STORE_FAMILY(trigger_alarm_family, "trigger_alarm", trigger_alarm, trigger_alarm_fields, 1, 1, alarms);
STORE_FAMILY(exception_http_family, "except_http_notification_params", exception_http_params, exception_http_fields, 1,
             EXCEPTION_KIND_NUM, alarms);

STORE_RECORD_OPS(snapshot, snapshot_family, snapshot_params, id, SNAPSHOT_CHANNEL_NUM)
STORE_RECORD_OPS(trigger_alarm, trigger_alarm_family, trigger_alarm, id, 1)
STORE_RECORD_OPS(exception_http, exception_http_family, exception_http_params, kind, EXCEPTION_KIND_NUM)

STORE_SCHEDULE_OPS(snapshot, "snapshot_schedule")

int write_snapshot_schedules(const char *db, const week_schedule *table, const int32_t *channels, int count)
{
    // A null channel list is accepted only when count is 0 or less; such an empty batch still
    // opens and commits a transaction and returns its result.
    if (!table || (!channels && count > 0))
        return -1;
    StoreTransaction tx(db);
    // The loop also stops after 64 list entries, so any further entries are ignored even when they
    // name valid channels.
    for (int i = 0; i < count && i < SNAPSHOT_CHANNEL_NUM; ++i) {
        int32_t ch = channels[i];
        if (ch < 0 || ch >= SNAPSHOT_CHANNEL_NUM)
            continue;
        // table is indexed by channel, not by list position: channels {5, 9} store table[5] and
        // table[9]. Returning here skips tx.commit().
        if (write_snapshot_schedule(db, &table[ch], ch) != 0)
            return -1;
    }
    return tx.commit();
}

int read_exception_http_params(const char *db, exception_http_params out[EXCEPTION_KIND_NUM])
{
    if (!out)
        return -1;
    int rc = 0;
    for (int k = 0; k < EXCEPTION_KIND_NUM; ++k) {
        // Any nonzero result (no row, kind out of range, failure) marks the entry with exceptId
        // -1. Only a negative result turns the overall result into -1, so kinds never stored still
        // give 0.
        int r = read_exception_http(db, &out[k], k);
        if (r != 0)
            out[k].exceptId = -1;
        if (r < 0)
            rc = -1;
    }
    return rc;
}

int write_exception_http_params(const char *db, const exception_http_params in[EXCEPTION_KIND_NUM])
{
    if (!in)
        return -1;
    exception_http_params rows[EXCEPTION_KIND_NUM];
    // Works on a copy so the key can be forced without touching the caller's array: row k is
    // always stored under kind k, whatever the caller put in kind.
    memcpy(rows, in, sizeof rows);
    for (int k = 0; k < EXCEPTION_KIND_NUM; ++k)
        rows[k].kind = k;
    return write_exception_https(db, rows, EXCEPTION_KIND_NUM);
}

const char *get_exception_name(int kind)
{
    // An out-of-range kind gives the same "" as the reserved kinds 7 and 8, so callers cannot tell
    // them apart by the name alone.
    if (kind < 0 || kind >= EXCEPTION_KIND_NUM)
        return "";
    return kExceptionNames[kind];
}
