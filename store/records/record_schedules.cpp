/*
 * Keeps the holiday table and each channel's record row in the system store, through thin wrappers
 * over the keyed and whole-table row calls. write_records writes a chosen subset of records inside
 * one transaction. STORE_SCHEDULE_OPS supplies the per-channel record schedule under
 * "record_schedule".
 */
#include "store/records/record_schedules.h"

#include <cstddef>

namespace {

constexpr StoreField holiday_fields[] = {
    STORE_FIELD(holiday, id),        STORE_FIELD(holiday, name),       STORE_FIELD(holiday, enable),
    STORE_FIELD(holiday, type),      STORE_FIELD(holiday, startYear),  STORE_FIELD(holiday, startMon),
    STORE_FIELD(holiday, startMDay), STORE_FIELD(holiday, startMWeek), STORE_FIELD(holiday, startWDay),
    STORE_FIELD(holiday, endYear),   STORE_FIELD(holiday, endMon),     STORE_FIELD(holiday, endMDay),
    STORE_FIELD(holiday, endMWeek),  STORE_FIELD(holiday, endWDay),
};

constexpr StoreField record_fields[] = {
    STORE_FIELD(record, id),
    STORE_FIELD(record, mode),
    STORE_FIELD(record, reserved0),
    STORE_FIELD(record, audioEnable),
    STORE_FIELD(record, reserved1),
    STORE_FIELD(record, prevRecordOn),
    STORE_FIELD(record, prevRecordDuration),
    STORE_FIELD(record, postRecordOn),
    STORE_FIELD(record, postRecordDuration),
    STORE_FIELD(record, recordExpDate),
    STORE_FIELD(record, reserved2),
};

} // namespace

STORE_FAMILY(holiday_family, "holiday", holiday, holiday_fields, 1, HOLIDAY_NUM, system);
STORE_FAMILY(record_family, "record", record, record_fields, 1, RECORD_CHANNEL_NUM, system);

int read_holidays(const char *db, holiday list[HOLIDAY_NUM], int *count)
{
    return store_read_rows(db, &holiday_family, nullptr, 0, list, HOLIDAY_NUM, count);
}

int write_holiday(const char *db, const holiday *rec)
{
    return store_write_keyed(db, &holiday_family, offsetof(holiday, id), HOLIDAY_NUM, rec, 1);
}

int read_record(const char *db, record *rec, int channel)
{
    return store_read_keyed(db, &record_family, offsetof(record, id), RECORD_CHANNEL_NUM, rec, channel);
}

int read_records(const char *db, record list[RECORD_CHANNEL_NUM], int *count)
{
    return store_read_rows(db, &record_family, nullptr, 0, list, RECORD_CHANNEL_NUM, count);
}

int write_record(const char *db, const record *rec)
{
    return store_write_keyed(db, &record_family, offsetof(record, id), RECORD_CHANNEL_NUM, rec, 1);
}

int write_records(const char *db, const record *list, int count, uint32_t mask_low, uint32_t mask_high)
{
    if (!list || count < 0)
        return -1;
    // The cast comes before the shift, because shifting a 32-bit value by 32 is undefined; for
    // example, channel 35 is bit 3 of mask_high.
    const uint64_t mask = (uint64_t)mask_high << 32 | mask_low;
    StoreTransaction tx(db);
    if (tx.status() != 0)
        return -1;
    for (int i = 0; i < count; ++i) {
        int id = list[i].id;
        // Ids outside 0..63 or missing from the mask are skipped, not treated as errors, so a
        // count of 0 or an empty mask still reaches commit.
        if (id < 0 || id >= RECORD_CHANNEL_NUM || !(mask >> id & 1))
            continue;
        // The first failing write returns -1 before commit, so tx is never committed.
        if (write_record(db, &list[i]) != 0)
            return -1;
    }
    return tx.commit();
}

STORE_SCHEDULE_OPS(record, "record_schedule")
