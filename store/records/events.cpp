/*
 * Stores the event action records by turning each typed entry into a row that also carries its
 * key: a table name or event type, the source channel and, for list entries, the entry's position.
 * Reads select the rows under a table or event type plus a channel and copy back only the payload.
 * Writes replace that whole set in one call, and copies clone it to every channel of a mask while
 * rewriting the channel column. Alarm audio files are stored as they are, one row per id, and the
 * schedule calls only pass the event kind's table name on to the shared schedule store.
 */
#include "store/records/events.h"

#include <cstdio>
#include <cstring>

namespace {

// Stored rows carry the key the typed calls take apart from the records.
struct whiteled_row {
    char tbl[64];
    // Source channel: on write it comes from the channel argument, and on read it is returned as
    // whiteled_param.chn_id.
    int32_t chn_id;
    // Position of the entry in the caller's array, 0..15. It is set on write and not returned on
    // read.
    int32_t idx;
    int32_t chnid;
    int32_t mode;
    int32_t time;
};

// tbl and chnId locate the row. The three strings have the same sizes as in
// http_notification_params, which the memcpy calls below rely on.
struct http_row {
    char tbl[64];
    int32_t chnId;
    char url[513];
    char username[97];
    char password[65];
};

// event_type, chn_id and idx are set by write_ptz. The rest follow ptz_action_param's member
// order.
struct ptz_row {
    int32_t event_type;
    int32_t chn_id;
    int32_t idx;
    int32_t acto_ptz_channel;
    int32_t reserved;
    int32_t acto_ptz_type;
    int32_t acto_ptz_preset;
    int32_t acto_ptz_patrol;
    int32_t acto_ptz_pattern;
};

// Order matters: the lookups fill only tbl and chn_id, the first two fields listed, and pass 2 as
// the key length.
constexpr StoreField whiteled_fields[] = {
    STORE_FIELD(whiteled_row, tbl),   STORE_FIELD(whiteled_row, chn_id), STORE_FIELD(whiteled_row, idx),
    STORE_FIELD(whiteled_row, chnid), STORE_FIELD(whiteled_row, mode),   STORE_FIELD(whiteled_row, time),
};

constexpr StoreField http_fields[] = {
    STORE_FIELD(http_row, tbl),      STORE_FIELD(http_row, chnId),    STORE_FIELD(http_row, url),
    STORE_FIELD(http_row, username), STORE_FIELD(http_row, password),
};

// event_type and chn_id lead, so the two-field lookups in read_ptz_params and copy_ptz_params_all
// select one event kind and channel.
constexpr StoreField ptz_fields[] = {
    STORE_FIELD(ptz_row, event_type),
    STORE_FIELD(ptz_row, chn_id),
    STORE_FIELD(ptz_row, idx),
    STORE_FIELD(ptz_row, acto_ptz_channel),
    STORE_FIELD(ptz_row, reserved),
    STORE_FIELD(ptz_row, acto_ptz_type),
    STORE_FIELD(ptz_row, acto_ptz_preset),
    STORE_FIELD(ptz_row, acto_ptz_patrol),
    STORE_FIELD(ptz_row, acto_ptz_pattern),
};

// The public struct is stored directly. id is listed first, though enable comes first in memory.
constexpr StoreField audio_fields[] = {
    STORE_FIELD(alarm_audio_file, id),
    STORE_FIELD(alarm_audio_file, enable),
    STORE_FIELD(alarm_audio_file, name),
};

// People-counting white-LED entries share the whiteled_params family with every other kind and are
// kept apart only by this table name.
const char kPeoplecntWled[] = "peoplecnt_whiteled_params";

void set_table(char (&dst)[64], const char *table)
{
    // Zero-filling first leaves every byte after the name 0. snprintf cuts a name longer than 63
    // characters to 63.
    memset(dst, 0, sizeof dst);
    snprintf(dst, sizeof dst, "%s", table);
}

int read_wled(const char *db, const char *table, int channel, whiteled_param *out, int max, int *count);
int write_wled(const char *db, const char *table, int channel, const whiteled_param *in, int count);

} // namespace

// Each family holds the rows of every event kind, separated by the tbl or event_type value in the
// row.
STORE_FAMILY(whiteled_params_family, "whiteled_params", whiteled_row, whiteled_fields, 3, 0, alarms);
STORE_FAMILY(http_notification_params_family, "http_notification_params", http_row, http_fields, 2, 0, alarms);
STORE_FAMILY(ptz_params_family, "ptz_params", ptz_row, ptz_fields, 3, 0, alarms);
STORE_FAMILY(alarm_audio_file_family, "alarm_audio_file", alarm_audio_file, audio_fields, 1, ALARM_AUDIO_FILE_NUM,
             alarms);

namespace {

// Fills out with at most max entries, with max cut to 16, so out needs room for that many. *count
// is zeroed before any check, so it reads 0 after every failure.
int read_wled(const char *db, const char *table, int channel, whiteled_param *out, int max, int *count)
{
    if (count)
        *count = 0;
    if (!table || !out)
        return -1;
    whiteled_row key{};
    set_table(key.tbl, table);
    key.chn_id = channel;
    whiteled_row rows[WHITELED_ENTRY_NUM];
    int n = 0;
    if (max > WHITELED_ENTRY_NUM)
        max = WHITELED_ENTRY_NUM;
    if (store_read_rows(db, &whiteled_params_family, &key, 2, rows, max, &n) != 0)
        return -1;
    for (int i = 0; i < n; ++i)
        out[i] = {rows[i].chn_id, rows[i].chnid, rows[i].mode, rows[i].time};
    if (count)
        *count = n;
    return 0;
}

// Builds one row per entry, all under the same tbl and source channel, and hands them to
// store_replace_rows as the whole set for that key.
int write_wled(const char *db, const char *table, int channel, const whiteled_param *in, int count)
{
    if (!table || (!in && count > 0))
        return -1;
    // Example: count 20 stores entries 0..15, and count -1 stores none, so the channel's set is
    // replaced by an empty one.
    if (count < 0)
        count = 0;
    if (count > WHITELED_ENTRY_NUM)
        count = WHITELED_ENTRY_NUM;
    whiteled_row key{};
    set_table(key.tbl, table);
    key.chn_id = channel;
    whiteled_row rows[WHITELED_ENTRY_NUM];
    for (int i = 0; i < count; ++i) {
        // Starting from the key fills tbl and chn_id. The caller's own chn_id is ignored, so every
        // row sits under the channel argument.
        rows[i] = key;
        rows[i].idx = i;
        rows[i].chnid = in[i].chnid;
        rows[i].mode = in[i].mode;
        rows[i].time = in[i].time;
    }
    return store_replace_rows(db, &whiteled_params_family, &key, 2, rows, count);
}

} // namespace

// ---------------------------------------------------------------------------

int read_whiteled_params(const char *db, whiteled_block *out, const whiteled_key *key, int *count)
{
    if (!out || !key)
        return -1;
    char table[64];
    // key->table goes through a 64-byte buffer with snprintf, so the name passed on is always
    // terminated.
    snprintf(table, sizeof table, "%s", key->table);
    int n = 0;
    int rc = read_wled(db, table, key->chn, out->entry, WHITELED_ENTRY_NUM, &n);
    // out->count changes only on success. *count gets n, which stays 0 on failure.
    if (rc == 0)
        out->count = n;
    if (count)
        *count = n;
    return rc;
}

int write_whiteled_params_all(const char *db, const whiteled_block *block, const char *table, int channel)
{
    if (!block)
        return -1;
    // block->count decides how many entries are stored, so an entry with target channel 0 is kept
    // when counted. Out-of-range counts are clamped in write_wled.
    return write_wled(db, table, channel, block->entry, block->count);
}

int copy_whiteled_params(const char *db, const char *table, int channel, uint64_t mask)
{
    if (!table)
        return -1;
    whiteled_row key{};
    set_table(key.tbl, table);
    key.chn_id = channel;
    // The column name tells store_copy_rows which field takes each mask channel in the copies.
    return store_copy_rows(db, &whiteled_params_family, &key, 2, "chn_id", mask);
}

int read_peoplecnt_wled_params(const char *db, whiteled_param out[WHITELED_ENTRY_NUM], int channel, int *count)
{
    // out is taken at full size, 16 entries.
    return read_wled(db, kPeoplecntWled, channel, out, WHITELED_ENTRY_NUM, count);
}

int write_peoplecnt_wled_params(const char *db, const whiteled_param *entries, int count, int channel)
{
    return write_wled(db, kPeoplecntWled, channel, entries, count);
}

int read_http_notification_params(const char *db, http_notification_params *out, const char *table, int channel)
{
    if (!out)
        return -1;
    // out is cleared and keyed before the table check, so even the -1 for a null table leaves a
    // zeroed record for channel.
    memset(out, 0, sizeof *out);
    out->chnId = channel;
    if (!table)
        return -1;
    http_row key{}, row{};
    set_table(key.tbl, table);
    key.chnId = channel;
    // A separate key and row keep out untouched until a row is read. With rc 1 (none), the zeroed
    // record is returned as it is.
    int rc = store_read_row(db, &http_notification_params_family, &key, &row);
    if (rc != 0)
        return rc;
    memcpy(out->url, row.url, sizeof out->url);
    memcpy(out->username, row.username, sizeof out->username);
    memcpy(out->password, row.password, sizeof out->password);
    return 0;
}

// Copying one byte less than each field into a zeroed row keeps that last byte 0, so a stored
// string is always terminated. For example, at most 512 url characters are kept.
static void to_http_row(http_row *row, const http_notification_params *in, const char *table, int channel)
{
    memset(row, 0, sizeof *row);
    set_table(row->tbl, table);
    row->chnId = channel;
    memcpy(row->url, in->url, sizeof row->url - 1);
    memcpy(row->username, in->username, sizeof row->username - 1);
    memcpy(row->password, in->password, sizeof row->password - 1);
}

int write_http_notification_params(const char *db, const http_notification_params *in, const char *table, int channel)
{
    if (!in || !table)
        return -1;
    http_row row;
    to_http_row(&row, in, table, channel);
    return store_write_row(db, &http_notification_params_family, &row);
}

int copy_http_notification_params(const char *db, const char *table, int channel, uint64_t mask)
{
    if (!table)
        return -1;
    http_row key{};
    set_table(key.tbl, table);
    key.chnId = channel;
    return store_copy_rows(db, &http_notification_params_family, &key, 2, "chnId", mask);
}

int read_http_notification_params_init(const char *db, const char *table, http_notification_params *out, int n)
{
    if (!out || !table || n < 0)
        return -1;
    // A missing row (1) counts as success. Any -1 makes the result -1, but the loop still fills
    // the remaining entries, each keyed to its index.
    int rc = 0;
    for (int i = 0; i < n; ++i)
        if (read_http_notification_params(db, &out[i], table, i) < 0)
            rc = -1;
    return rc;
}

int write_http_notification_params_batch(const char *db, const http_notification_params *in, const char *table, int n)
{
    if (!in || !table || n < 0)
        return -1;
    // All entries or none.
    StoreTransaction t(db);
    // -1 when the transaction cannot be opened, before anything is written.
    if (t.status() != 0)
        return -1;
    // Each entry is written under its own chnId, not its index. The first failure returns without
    // reaching commit.
    for (int i = 0; i < n; ++i)
        if (write_http_notification_params(db, &in[i], table, in[i].chnId) != 0)
            return -1;
    return t.commit();
}

int read_http_notification_schedule(const char *db, week_schedule *out, const char *table, int channel)
{
    // The table name the caller passes picks the schedule. No channel range is checked here.
    return read_schedule(db, table, channel, out);
}
int write_http_notification_schedule(const char *db, const week_schedule *in, const char *table, int channel)
{
    return write_schedule(db, table, channel, in);
}
int copy_http_notification_schedules(const char *db, const week_schedule *in, const char *table, uint64_t mask)
{
    return copy_schedules(db, table, in, mask);
}
int read_whiteled_effective_schedule(const char *db, week_schedule *out, const char *table, int channel)
{
    // Same calls as the HTTP schedules: only the table name tells white-LED and HTTP schedules
    // apart.
    return read_schedule(db, table, channel, out);
}
int write_whiteled_effective_schedule(const char *db, const week_schedule *in, const char *table, int channel)
{
    return write_schedule(db, table, channel, in);
}
int copy_whiteled_effective_schedules(const char *db, const week_schedule *in, const char *table, uint64_t mask)
{
    return copy_schedules(db, table, in, mask);
}

// ---------------------------------------------------------------------------

int read_ptz_params(const char *db, ptz_action_param *out, int event_type, int channel, int *count, int max)
{
    if (count)
        *count = 0;
    if (!out || max < 0)
        return -1;
    // Example: max 100 reads at most 64, and read_peoplecnt_ptz_params passes 16.
    if (max > PTZ_PARAMS_NUM)
        max = PTZ_PARAMS_NUM;
    ptz_row key{};
    key.event_type = event_type;
    key.chn_id = channel;
    ptz_row rows[PTZ_PARAMS_NUM];
    int n = 0;
    if (store_read_rows(db, &ptz_params_family, &key, 2, rows, max, &n) != 0)
        return -1;
    // chn_id is the stored channel. event_type and idx are dropped.
    for (int i = 0; i < n; ++i)
        out[i] = {rows[i].chn_id,          rows[i].acto_ptz_channel, rows[i].reserved,        rows[i].acto_ptz_type,
                  rows[i].acto_ptz_preset, rows[i].acto_ptz_patrol,  rows[i].acto_ptz_pattern};
    if (count)
        *count = n;
    return 0;
}

// n is the caller's array length. The wrappers here pass 64 or 16, never above PTZ_PARAMS_NUM, the
// size of rows.
static int write_ptz(const char *db, const ptz_action_param *entries, int n, int event_type, int channel)
{
    if (!entries)
        return -1;
    // Example: with entries 0..2 set and 3..63 zero, three rows are stored. A zero entry before a
    // set one is kept, so idx always equals the array position.
    static const ptz_action_param zero{};
    // Cleared entries after the last one set carry nothing: not kept.
    while (n > 0 && memcmp(&entries[n - 1], &zero, sizeof zero) == 0)
        --n;
    ptz_row key{};
    key.event_type = event_type;
    key.chn_id = channel;
    ptz_row rows[PTZ_PARAMS_NUM];
    for (int i = 0; i < n; ++i) {
        const ptz_action_param &e = entries[i];
        rows[i] = {event_type,         e.chn_id,          i,
                   e.acto_ptz_channel, e.reserved,        e.acto_ptz_type,
                   e.acto_ptz_preset,  e.acto_ptz_patrol, e.acto_ptz_pattern};
        // The row is filed under the channel the caller names.
        rows[i].chn_id = channel;
    }
    // If every entry is zero, n is 0 and the set for the key is replaced by none.
    return store_replace_rows(db, &ptz_params_family, &key, 2, rows, n);
}

int write_ptz_params_all(const char *db, const ptz_action_param *entries, int event_type, int channel)
{
    // entries must hold all 64 slots, since the trim reads from the last one down.
    return write_ptz(db, entries, PTZ_PARAMS_NUM, event_type, channel);
}

int copy_ptz_params_all(const char *db, int event_type, int channel, uint64_t mask)
{
    ptz_row key{};
    key.event_type = event_type;
    key.chn_id = channel;
    // chn_id is the column rewritten to each channel of mask in the copies.
    return store_copy_rows(db, &ptz_params_family, &key, 2, "chn_id", mask);
}

int read_peoplecnt_ptz_params(const char *db, ptz_action_param *out, int channel, int *count)
{
    return read_ptz_params(db, out, PTZ_EVENT_PEOPLECNT, channel, count, PEOPLECNT_PTZ_PARAMS_NUM);
}

int write_peoplecnt_ptz_params_ex(const char *db, const ptz_action_param *entries, int channel)
{
    // Only the first 16 entries are kept, under the people-counting event type, matching what
    // read_peoplecnt_ptz_params reads back.
    return write_ptz(db, entries, PEOPLECNT_PTZ_PARAMS_NUM, PTZ_EVENT_PEOPLECNT, channel);
}

// ---------------------------------------------------------------------------

int read_alarm_audio_file(const char *db, alarm_audio_file out[ALARM_AUDIO_FILE_NUM])
{
    if (!out)
        return -1;
    alarm_audio_file rows[ALARM_AUDIO_FILE_NUM];
    int n = 0;
    // Each slot starts cleared with its id set, so an id without a row reads as a zeroed entry,
    // even when the read below fails.
    memset(out, 0, sizeof(alarm_audio_file) * ALARM_AUDIO_FILE_NUM);
    for (int i = 0; i < ALARM_AUDIO_FILE_NUM; ++i)
        out[i].id = i;
    if (store_read_rows(db, &alarm_audio_file_family, nullptr, 0, rows, ALARM_AUDIO_FILE_NUM, &n) != 0)
        return -1;
    // Rows are placed by their id, not by order. A stored id outside 0..9 is skipped.
    for (int i = 0; i < n; ++i)
        if (rows[i].id >= 0 && rows[i].id < ALARM_AUDIO_FILE_NUM)
            out[rows[i].id] = rows[i];
    return 0;
}

int write_alarm_audio_file(const char *db, const alarm_audio_file *entry)
{
    // Ids outside 0..9 are refused, keeping to the ten slots read_alarm_audio_file fills.
    if (!entry || entry->id < 0 || entry->id >= ALARM_AUDIO_FILE_NUM)
        return -1;
    return store_write_row(db, &alarm_audio_file_family, entry);
}
