/*
 * Stores the alarm output and input records, the per-channel records keyed by channel and alarm
 * index, and their week schedules. Each record type gets a field table that STORE_FAMILY ties to a
 * table name and a row bound. The public functions check keys against the *_NUM bounds and then
 * hand the work to the generic store row functions: id-keyed families go through store_read_keyed
 * and store_write_keyed, two-key families through the templates below. Batch writes run inside one
 * StoreTransaction and write only the records whose key bit is set in a mask.
 */
#include "store/records/alarms.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr StoreField alarm_out_fields[] = {
    STORE_FIELD(alarm_out, id),     STORE_FIELD(alarm_out, name),         STORE_FIELD(alarm_out, type),
    STORE_FIELD(alarm_out, enable), STORE_FIELD(alarm_out, durationTime),
};

// The two triChnAlarms elements are stored as separate columns, triChnAlarms0 and triChnAlarms1,
// since each entry describes one member.
constexpr StoreField alarm_in_fields[] = {
    STORE_FIELD(alarm_in, id),
    STORE_FIELD(alarm_in, enable),
    STORE_FIELD(alarm_in, name),
    STORE_FIELD(alarm_in, type),
    STORE_FIELD(alarm_in, chn_mask),
    STORE_FIELD(alarm_in, triAlarms),
    STORE_FIELD(alarm_in, interval),
    STORE_FIELD(alarm_in, triChannels),
    STORE_FIELD(alarm_in, email_enable),
    STORE_FIELD(alarm_in, email_interval),
    STORE_FIELD(alarm_in, triSnapshot),
    STORE_FIELD_AS(alarm_in, triChnAlarms[0], "triChnAlarms0"),
    STORE_FIELD_AS(alarm_in, triChnAlarms[1], "triChnAlarms1"),
    STORE_FIELD(alarm_in, ptz_interval),
    STORE_FIELD(alarm_in, alarmout_interval),
    STORE_FIELD(alarm_in, white_interval),
    STORE_FIELD(alarm_in, http_notification_interval),
    STORE_FIELD(alarm_in, email_pic_enable),
    STORE_FIELD(alarm_in, tri_channels_pic),
    STORE_FIELD(alarm_in, audioId),
};

// chnid and alarmid are the two keys that read_chn_alarm fills in before a read.
constexpr StoreField alarm_chnIn_event_fields[] = {
    STORE_FIELD(alarm_chnIn_event, chnid),
    STORE_FIELD(alarm_chnIn_event, alarmid),
    STORE_FIELD(alarm_chnIn_event, enable),
    STORE_FIELD(alarm_chnIn_event, chn_mask),
    STORE_FIELD(alarm_chnIn_event, triChannels),
    STORE_FIELD(alarm_chnIn_event, triAlarms),
    STORE_FIELD(alarm_chnIn_event, interval),
    STORE_FIELD(alarm_chnIn_event, email_interval),
    STORE_FIELD_AS(alarm_chnIn_event, triChnAlarms[0], "triChnAlarms0"),
    STORE_FIELD_AS(alarm_chnIn_event, triChnAlarms[1], "triChnAlarms1"),
    STORE_FIELD(alarm_chnIn_event, ptz_interval),
    STORE_FIELD(alarm_chnIn_event, alarmout_interval),
    STORE_FIELD(alarm_chnIn_event, white_interval),
    STORE_FIELD(alarm_chnIn_event, email_pic_enable),
    STORE_FIELD(alarm_chnIn_event, tri_channels_pic),
    STORE_FIELD(alarm_chnIn_event, audioId),
    STORE_FIELD(alarm_chnIn_event, http_notification_interval),
};

constexpr StoreField alarm_chnIn_event_name_fields[] = {
    STORE_FIELD(alarm_chnIn_event_name, chnid),
    STORE_FIELD(alarm_chnIn_event_name, alarmid),
    STORE_FIELD(alarm_chnIn_event_name, name),
};

constexpr StoreField alarm_chnOut_event_name_fields[] = {
    STORE_FIELD(alarm_chnOut_event_name, chnid),
    STORE_FIELD(alarm_chnOut_event_name, alarmid),
    STORE_FIELD(alarm_chnOut_event_name, delayTime),
    STORE_FIELD(alarm_chnOut_event_name, name),
};

// True for 0 through count - 1, so in_range(3, 4) holds and in_range(4, 4) does not.
bool in_range(int v, int count) { return v >= 0 && v < count; }

// Two-key records (channel, alarm index): cleared and keyed before the read.
template <typename T>
int read_chn_alarm(const char *db, const StoreFamily *f, T *out, int chnid, int alarmid, int alarms)
{
    if (!out)
        return -1;
    // Because this happens before the range check, a refused read still hands back zeroed fields
    // with the requested chnid and alarmid.
    memset(out, 0, sizeof *out);
    out->chnid = chnid;
    out->alarmid = alarmid;
    if (!in_range(chnid, ALARM_CHANNEL_NUM) || !in_range(alarmid, alarms))
        return 1;
    // out serves as both the key source and the destination, so the keys set above select the row.
    return store_read_row(db, f, out, out);
}

template <typename T>
int write_chn_alarm(const char *db, const StoreFamily *f, const T *rec, int alarms)
{
    // Out-of-range keys are refused with -1 before any write.
    if (!rec || !in_range(rec->chnid, ALARM_CHANNEL_NUM) || !in_range(rec->alarmid, alarms))
        return -1;
    return store_write_row(db, f, rec);
}

// All 64 channels of one alarm index, out[i] for channel i.
template <typename T>
int read_chn_alarm_names(const char *db, const StoreFamily *f, T *out, int max, int alarmid, int alarms)
{
    if (!out || max < 0)
        return -1;
    // max is capped at the channel count, the most slots this can fill.
    if (max > ALARM_CHANNEL_NUM)
        max = ALARM_CHANNEL_NUM;
    for (int i = 0; i < max; ++i) {
        memset(&out[i], 0, sizeof out[i]);
        out[i].chnid = i;
        out[i].alarmid = alarmid;
    }
    // An unknown alarm index still counts as success and leaves the prefilled defaults.
    if (!in_range(alarmid, alarms))
        return 0;
    // Room for ALARM_CHANNEL_NUM * ALARM_CHN_IN_NUM rows, read with no filter in one call and
    // sorted by key here.
    T rows[ALARM_CHANNEL_NUM * ALARM_CHN_IN_NUM];
    int n = 0;
    if (store_read_rows(db, f, nullptr, 0, rows, ALARM_CHANNEL_NUM * ALARM_CHN_IN_NUM, &n) != 0)
        return -1;
    for (int k = 0; k < n; ++k)
        if (rows[k].alarmid == alarmid && in_range(rows[k].chnid, max))
            out[rows[k].chnid] = rows[k];
    return 0;
}

// Writes the records among the first count whose key has its bit in mask.
template <typename T, typename Key>
int write_masked(const char *db, const StoreFamily *f, const T *recs, int count, uint64_t mask, Key key, int keys)
{
    if (!recs || count < 0)
        return -1;
    StoreTransaction tx(db);
    if (tx.status() != 0)
        return -1;
    for (int i = 0; i < count; ++i) {
        // key is a pointer to member, so the same loop serves any record with an int key field.
        int k = recs[i].*key;
        // Keys out of range or with a clear mask bit are skipped: mask 0x5 writes keys 0 and 2
        // only.
        if (!in_range(k, keys) || !(mask >> k & 1))
            continue;
        // The first failed write returns -1 before the commit is reached.
        if (store_write_row(db, f, &recs[i]) != 0)
            return -1;
    }
    // Every chosen row is committed together in tx; the result is the commit's.
    return tx.commit();
}

} // namespace

// The number after the field table is 1 for the id-keyed families and 2 for the channel/alarm ones
// below, the next one bounds the rows, and each family goes to the alarms group.
STORE_FAMILY(alarm_out_family, "alarm_out", alarm_out, alarm_out_fields, 1, ALARM_OUT_NUM, alarms);
STORE_FAMILY(alarm_in_family, "alarm_in", alarm_in, alarm_in_fields, 1, ALARM_IN_NUM, alarms);
// The row bound covers every channel for every alarm-input index.
STORE_FAMILY(alarm_chnIn_event_family, "alarm_chnIn_event", alarm_chnIn_event, alarm_chnIn_event_fields, 2,
             ALARM_CHANNEL_NUM *ALARM_CHN_IN_NUM, alarms);
STORE_FAMILY(alarm_chnIn_event_name_family, "alarm_chnIn_event_name", alarm_chnIn_event_name,
             alarm_chnIn_event_name_fields, 2, ALARM_CHANNEL_NUM *ALARM_CHN_IN_NUM, alarms);
// Sized by the alarm-output index count instead of the input one.
STORE_FAMILY(alarm_chnOut_event_name_family, "alarm_chnOut_event_name", alarm_chnOut_event_name,
             alarm_chnOut_event_name_fields, 2, ALARM_CHANNEL_NUM *ALARM_CHN_OUT_NUM, alarms);

// ---------------------------------------------------------------------------

int read_alarm_out(const char *db, alarm_out *out, int id)
{
    // The id member's offset and ALARM_OUT_NUM tell the shared code which member is the key and
    // how far it may go.
    return store_read_keyed(db, &alarm_out_family, offsetof(alarm_out, id), ALARM_OUT_NUM, out, id);
}

int read_alarm_outs(const char *db, alarm_out out[ALARM_OUT_NUM], int *count)
{
    // Reads up to ALARM_OUT_NUM rows with no filter; *count gets how many came back.
    return store_read_rows(db, &alarm_out_family, nullptr, 0, out, ALARM_OUT_NUM, count);
}

int write_alarm_out(const char *db, const alarm_out *rec)
{
    return store_write_keyed(db, &alarm_out_family, offsetof(alarm_out, id), ALARM_OUT_NUM, rec, 1);
}

int write_alarm_outs(const char *db, const alarm_out *recs, int count, uint64_t mask)
{
    // Mask bits are ids: bit 1 selects the record whose id is 1.
    return write_masked(db, &alarm_out_family, recs, count, mask, &alarm_out::id, ALARM_OUT_NUM);
}

// Week schedules of the alarm outputs, kept in the alarm_out_schedule table.
STORE_SCHEDULE_OPS(alarm_out, "alarm_out_schedule")

int read_alarm_in(const char *db, alarm_in *out, int id)
{
    // The same as for alarm outputs, bounded by ALARM_IN_NUM.
    return store_read_keyed(db, &alarm_in_family, offsetof(alarm_in, id), ALARM_IN_NUM, out, id);
}

int read_alarm_ins(const char *db, alarm_in out[ALARM_IN_NUM], int *count)
{
    return store_read_rows(db, &alarm_in_family, nullptr, 0, out, ALARM_IN_NUM, count);
}

int write_alarm_in(const char *db, const alarm_in *rec)
{
    return store_write_keyed(db, &alarm_in_family, offsetof(alarm_in, id), ALARM_IN_NUM, rec, 1);
}

int write_alarm_ins(const char *db, const alarm_in *recs, int count, uint64_t mask)
{
    return write_masked(db, &alarm_in_family, recs, count, mask, &alarm_in::id, ALARM_IN_NUM);
}

// Each alarm-input schedule kind has its own table.
STORE_SCHEDULE_OPS(alarm_in, "alarm_in_schedule")
STORE_SCHEDULE_OPS(alarmin_effective, "alarmin_effective_schedule")
STORE_SCHEDULE_OPS(alarmin_audible, "alarmin_audible_schedule")
STORE_SCHEDULE_OPS(alarmin_email, "alarmin_email_schedule")
STORE_SCHEDULE_OPS(alarmin_ptz, "alarmin_ptz_schedule")

// ---------------------------------------------------------------------------

int read_alarm_chnIn_event(const char *db, alarm_chnIn_event *out, int chnid, int alarmid)
{
    // The alarm index is bounded by ALARM_CHN_IN_NUM and the channel by ALARM_CHANNEL_NUM.
    return read_chn_alarm(db, &alarm_chnIn_event_family, out, chnid, alarmid, ALARM_CHN_IN_NUM);
}

int write_alarm_chnIn_event(const char *db, const alarm_chnIn_event *rec)
{
    return write_chn_alarm(db, &alarm_chnIn_event_family, rec, ALARM_CHN_IN_NUM);
}

int copy_alarm_chnIn_events(const char *db, const alarm_chnIn_event *rec, uint64_t mask)
{
    // Only the alarm index is checked here: chnid is named to store_copy_record as the column that
    // varies with the channels in mask.
    if (!rec || !in_range(rec->alarmid, ALARM_CHN_IN_NUM))
        return -1;
    return store_copy_record(db, &alarm_chnIn_event_family, rec, "chnid", mask);
}

// Each alarm index has a table of its own, so the channel stays the
// schedule's key as the schedule store expects.
#define ALARM_CHN_SCHEDULE_OPS(X, kind, alarms)                                                                        \
    static bool X##_table(char(&table)[64], int alarmid)                                                               \
    {                                                                                                                  \
        if (!in_range(alarmid, alarms))                                                                                \
            return false;                                                                                              \
        snprintf(table, sizeof table, "alarm_%s%d_schedule", kind, alarmid);                                           \
        return true;                                                                                                   \
    }                                                                                                                  \
    /* Cleared like every other read, also for an input that is not there. */                                          \
    int read_##X##_schedule(const char *db, week_schedule *out, int chnid, int alarmid)                                \
    {                                                                                                                  \
        char table[64];                                                                                                \
        if (X##_table(table, alarmid))                                                                                 \
            return read_schedule(db, table, chnid, out);                                                               \
        if (out)                                                                                                       \
            *out = week_schedule{};                                                                                    \
        return 1;                                                                                                      \
    }                                                                                                                  \
    int write_##X##_schedule(const char *db, const week_schedule *in, int chnid, int alarmid)                          \
    {                                                                                                                  \
        char table[64];                                                                                                \
        if (!in_range(chnid, ALARM_CHANNEL_NUM) || !X##_table(table, alarmid))                                         \
            return -1;                                                                                                 \
        return write_schedule(db, table, chnid, in);                                                                   \
    }                                                                                                                  \
    int copy_##X##_schedules(const char *db, const week_schedule *in, int alarmid, uint64_t mask)                      \
    {                                                                                                                  \
        char table[64];                                                                                                \
        return X##_table(table, alarmid) ? copy_schedules(db, table, in, mask) : -1;                                   \
    }

// Each line makes read, write and copy functions for one schedule kind; kind "chnIn_effective"
// with alarm index 2 uses the table alarm_chnIn_effective2_schedule.
ALARM_CHN_SCHEDULE_OPS(alarm_chnIn_effective, "chnIn_effective", ALARM_CHN_IN_NUM)
ALARM_CHN_SCHEDULE_OPS(alarm_chnIn_audible, "chnIn_audible", ALARM_CHN_IN_NUM)
ALARM_CHN_SCHEDULE_OPS(alarm_chnIn_mail, "chnIn_mail", ALARM_CHN_IN_NUM)
ALARM_CHN_SCHEDULE_OPS(alarm_chnIn_ptz, "chnIn_ptz", ALARM_CHN_IN_NUM)
ALARM_CHN_SCHEDULE_OPS(alarm_chnOut_effective, "chnOut_effective", ALARM_CHN_OUT_NUM)

int converse_chn_alarmid_to_event_in(int alarmid) { return in_range(alarmid, ALARM_CHN_IN_NUM) ? 30 + alarmid : -1; }

int read_alarm_chnIn_event_name(const char *db, alarm_chnIn_event_name *out, int chnid, int alarmid)
{
    return read_chn_alarm(db, &alarm_chnIn_event_name_family, out, chnid, alarmid, ALARM_CHN_IN_NUM);
}

// out must have room for max records, and at most ALARM_CHANNEL_NUM of them are filled.
int read_alarm_chnIn_event_names(const char *db, alarm_chnIn_event_name *out, int max, int alarmid)
{
    return read_chn_alarm_names(db, &alarm_chnIn_event_name_family, out, max, alarmid, ALARM_CHN_IN_NUM);
}

int write_alarm_chnIn_event_name(const char *db, const alarm_chnIn_event_name *rec)
{
    return write_chn_alarm(db, &alarm_chnIn_event_name_family, rec, ALARM_CHN_IN_NUM);
}

int read_alarm_chnOut_event_name(const char *db, alarm_chnOut_event_name *out, int chnid, int alarmid)
{
    return read_chn_alarm(db, &alarm_chnOut_event_name_family, out, chnid, alarmid, ALARM_CHN_OUT_NUM);
}

int read_alarm_chnOut_event_names(const char *db, alarm_chnOut_event_name *out, int max, int alarmid)
{
    // The same as for the input names, but bounded by ALARM_CHN_OUT_NUM.
    return read_chn_alarm_names(db, &alarm_chnOut_event_name_family, out, max, alarmid, ALARM_CHN_OUT_NUM);
}

int write_alarm_chnOut_event_name(const char *db, const alarm_chnOut_event_name *rec)
{
    return write_chn_alarm(db, &alarm_chnOut_event_name_family, rec, ALARM_CHN_OUT_NUM);
}

// Writes the records whose chnid bit is set in mask, all in one transaction.
int write_alarm_chnOut_event_names(const char *db, const alarm_chnOut_event_name *recs, int count, uint64_t mask)
{
    if (!recs || count < 0)
        return -1;
    StoreTransaction tx(db);
    if (tx.status() != 0)
        return -1;
    for (int i = 0; i < count; ++i) {
        // Channels out of range or not in mask are skipped; a bad alarmid on a chosen record makes
        // the inner write fail, so the whole call returns -1 before the commit.
        if (!in_range(recs[i].chnid, ALARM_CHANNEL_NUM) || !(mask >> recs[i].chnid & 1))
            continue;
        if (write_alarm_chnOut_event_name(db, &recs[i]) != 0)
            return -1;
    }
    return tx.commit();
}
