#pragma once
// Recording: the record row of each of the 64 channels (mode and recording
// options), its week schedule, and the holiday table that the schedules'
// eighth day stands for. The recorded stream and the ANR setting are columns
// of the camera record (store/records/cameras.h).

#include "store/store.h"

#include <cstddef>
#include <cstdint>

#define RECORD_CHANNEL_NUM 64
#define HOLIDAY_NUM 32

struct holiday {
    int32_t id; // 0..31
    char name[256];
    int32_t enable;
    int32_t type;
    int32_t startYear;
    int32_t startMon;
    int32_t startMDay;
    int32_t startMWeek;
    int32_t startWDay;
    int32_t endYear;
    int32_t endMon;
    int32_t endMDay;
    int32_t endMWeek;
    int32_t endWDay;
};
static_assert(sizeof(holiday) == 308);
static_assert(offsetof(holiday, enable) == 260);
static_assert(offsetof(holiday, endWDay) == 304);

// At most 32 rows in id order; *count the number stored.
int read_holidays(const char *db, holiday list[HOLIDAY_NUM], int *count);
// -1 for an id outside 0..31.
int write_holiday(const char *db, const holiday *rec);

struct record {
    int32_t id;   // channel 0..63
    int32_t mode; // 0..2
    int32_t reserved0[7];
    int32_t audioEnable;
    int32_t reserved1[2];
    int32_t prevRecordOn;
    int32_t prevRecordDuration;
    int32_t postRecordOn;
    int32_t postRecordDuration;
    int32_t recordExpDate;
    int32_t reserved2;
};
static_assert(sizeof(record) == 72);
static_assert(offsetof(record, audioEnable) == 36);
static_assert(offsetof(record, prevRecordOn) == 48);
static_assert(offsetof(record, recordExpDate) == 64);

// rec is cleared and keyed to channel first: 0 read, 1 no row or channel
// outside 0..63, -1 failure.
int read_record(const char *db, record *rec, int channel);
// All rows in id order, at most 64.
int read_records(const char *db, record list[RECORD_CHANNEL_NUM], int *count);
// -1 for an id outside 0..63.
int write_record(const char *db, const record *rec);
// Writes the records among the first count whose id has its bit in the mask
// (mask_low channels 0..31, mask_high 32..63), in one transaction.
int write_records(const char *db, const record *list, int count, uint32_t mask_low, uint32_t mask_high);

// The record schedule of each channel: day 7 is the holiday; each day's
// day_set is its whole-day flag and its reserved word the whole-day action
// type. copy_record_schedules writes one schedule to every channel of mask.
STORE_SCHEDULE_DECL(record);

extern const StoreFamily holiday_family; // "holiday"
extern const StoreFamily record_family;  // "record"
