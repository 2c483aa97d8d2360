#pragma once
// Scheduled snapshots of the camera channels, and the recorder's reactions
// to system exceptions: trigger settings and an HTTP notification per
// exception kind.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

#define SNAPSHOT_CHANNEL_NUM 64
#define EXCEPTION_TRIGGER_NUM 7
#define EXCEPTION_KIND_NUM 9

// Snapshot parameters of one channel.
struct snapshot_params {
    int32_t id; // channel 0..63: the key
    int32_t reserved0;
    int32_t quality;
    int32_t interval;
    int32_t interval_unit;
    int32_t reserved1;
    int32_t reserved2;
    int32_t expiration_date;
    int32_t resolution;
};
static_assert(sizeof(snapshot_params) == 36);

// read_snapshot(db, out, channel), write_snapshot, copy_snapshots(db, rec,
// mask), ...; table "snapshot".
STORE_RECORD_DECL(snapshot, snapshot_params);

// read_snapshot_schedule(db, out, channel), write_snapshot_schedule, ...
STORE_SCHEDULE_DECL(snapshot);
// Stores table[channel] for each of the count channels listed (0..63; others
// are skipped), all in one transaction: 0 or -1 (nothing stored).
int write_snapshot_schedules(const char *db, const week_schedule *table, const int32_t *channels, int count);

// The exception trigger settings: one record, key 0.
struct trigger_alarm {
    int32_t id;
    int32_t exception[EXCEPTION_TRIGGER_NUM];
    int32_t recordFailedMailInterval;
};
static_assert(sizeof(trigger_alarm) == 36);

// read_trigger_alarm(db, out, 0), write_trigger_alarm(db, rec); table
// "trigger_alarm".
STORE_RECORD_DECL(trigger_alarm, trigger_alarm);

// HTTP notification of one exception kind. The entry of kind k is kept
// under k; exceptId is the browser's own word (-1: the kind has none).
struct exception_http_params {
    int32_t kind; // 0..8: the key
    int32_t exceptId;
    char url[513];
    char username[97];
    char password[65];
    char reserved[1];
};
static_assert(sizeof(exception_http_params) == 684);

// The nine entries, entry k for kind k (a kind never stored reads as
// exceptId -1 with empty texts): 0 or -1.
int read_exception_http_params(const char *db, exception_http_params out[EXCEPTION_KIND_NUM]);
// Stores the nine entries, each under its index, in one transaction.
int write_exception_http_params(const char *db, const exception_http_params in[EXCEPTION_KIND_NUM]);

// The member name of exception kind k (0..8) in the browser's dialogs; ""
// for a kind without an HTTP notification and for any other k.
const char *get_exception_name(int kind);

extern const StoreFamily snapshot_family;       // "snapshot"
extern const StoreFamily trigger_alarm_family;  // "trigger_alarm"
extern const StoreFamily exception_http_family; // "except_http_notification_params"
