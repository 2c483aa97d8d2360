// Week schedules, one row per (table name, channel).

#include "store/schedule_codec.h"
#include "store/store_internal.h"

#include <cstdio>
#include <cstring>

namespace {

// A slot is empty only when both time texts are empty and its action type is 0.
bool slot_empty(const schedule_slot &s) { return !s.start_time[0] && !s.end_time[0] && !s.action_type; }

int day_used(const schedule_day &d)
{
    // Returns one past the last non-empty slot, so empty slots before it are still encoded: slots
    // 0 and 3 in use give 4.
    int n = 48;
    while (n > 0 && slot_empty(d.slot[n - 1]))
        --n;
    return n;
}

// Clears all of dst, then copies at most size-1 characters, so the result is always terminated; a
// null src leaves it empty.
void copy_text(char *dst, size_t size, const char *src)
{
    memset(dst, 0, size);
    if (src)
        snprintf(dst, size, "%s", src);
}

} // namespace

std::string schedule_encode(const week_schedule *s)
{
    // Only trailing days are trimmed, and only when day_set, reserved and every slot are all
    // unset. Empty days before a used one stay, so each day keeps its position.
    int days = 8;
    while (days > 0 && !s->day[days - 1].day_set && !s->day[days - 1].reserved && !day_used(s->day[days - 1]))
        --days;
    json_object *a = json_object_new_array();
    for (int d = 0; d < days; ++d) {
        const schedule_day &day = s->day[d];
        json_object *jd = json_object_new_array();
        json_object_array_add(jd, json_object_new_int(day.day_set));
        json_object_array_add(jd, json_object_new_int(day.reserved));
        int n = day_used(day);
        for (int k = 0; k < n; ++k) {
            json_object *slot = json_object_new_array();
            // The length is bounded by 32, so a full 32-character field without a terminator is
            // not read past its end.
            json_object_array_add(slot, json_object_new_string_len(day.slot[k].start_time,
                                                                   (int)strnlen(day.slot[k].start_time, 32)));
            json_object_array_add(slot, json_object_new_string_len(day.slot[k].end_time,
                                                                   (int)strnlen(day.slot[k].end_time, 32)));
            json_object_array_add(slot, json_object_new_int(day.slot[k].action_type));
            json_object_array_add(jd, slot);
        }
        json_object_array_add(a, jd);
    }
    // The text is copied into the std::string before json_object_put frees the tree that owns it.
    // Example output: one day with day_set 1 and one slot gives [[1,0,["08:00","18:00",1]]].
    std::string text = json_object_to_json_string_ext(a, JSON_C_TO_STRING_PLAIN);
    json_object_put(a);
    return text;
}

int schedule_decode(const char *text, week_schedule *out)
{
    // Cleared first, so days and slots the text does not hold stay zero, and out is all zero when
    // parsing fails.
    memset(out, 0, sizeof *out);
    json_object *a = text ? json_tokener_parse(text) : nullptr;
    // Text that parses but is not a top-level array is rejected. json_object_put accepts the null
    // from a failed parse.
    if (!a || !json_object_is_type(a, json_type_array)) {
        json_object_put(a);
        return -1;
    }
    size_t days = json_object_array_length(a);
    // Days past 8 are ignored. A day entry that is not an array leaves that day zero.
    for (size_t d = 0; d < days && d < 8; ++d) {
        json_object *jd = json_object_array_get_idx(a, d);
        if (!json_object_is_type(jd, json_type_array))
            continue;
        schedule_day &day = out->day[d];
        day.day_set = json_object_get_int(json_object_array_get_idx(jd, 0));
        day.reserved = json_object_get_int(json_object_array_get_idx(jd, 1));
        size_t n = json_object_array_length(jd);
        // Slots start at index 2, after day_set and reserved; slots past 48 are ignored.
        for (size_t k = 2; k < n && k - 2 < 48; ++k) {
            json_object *slot = json_object_array_get_idx(jd, k);
            schedule_slot &s = day.slot[k - 2];
            // A missing or non-string entry gives a null string, which copy_text turns into an
            // empty field. A missing action type reads as 0.
            copy_text(s.start_time, 32, json_object_get_string(json_object_array_get_idx(slot, 0)));
            copy_text(s.end_time, 32, json_object_get_string(json_object_array_get_idx(slot, 1)));
            s.action_type = json_object_get_int(json_object_array_get_idx(slot, 2));
        }
    }
    json_object_put(a);
    return 0;
}

int read_schedule(const char *db, const char *table, int channel, week_schedule *out)
{
    if (!out)
        return -1;
    // out is cleared before the table check, so it is all zero after every early failure as well.
    memset(out, 0, sizeof *out);
    if (!table)
        return -1;
    EngineConn *c = store_conn(db, StoreGroup::settings);
    if (!c)
        return -1;
    EngineLock lk(c);
    sqlite3_stmt *st = engine_prepare(c, "SELECT data FROM schedule WHERE tbl=? AND chn=?");
    if (!st)
        return -1;
    StmtScope scope(st);
    sqlite3_bind_text(st, 1, table, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, channel);
    int rc = engine_step(st);
    // No row gives 1 with out all zero; a stored row whose text does not parse gives -1.
    if (rc == SQLITE_DONE)
        return 1;
    if (rc != SQLITE_ROW)
        return -1;
    return schedule_decode((const char *)sqlite3_column_text(st, 0), out);
}

static int put_schedule(EngineConn *c, const char *table, int channel, const std::string &data)
{
    // INSERT OR REPLACE overwrites any row that collides with the new one instead of failing on
    // it.
    sqlite3_stmt *st = engine_prepare(c, "INSERT OR REPLACE INTO schedule(tbl,chn,data) VALUES(?,?,?)");
    if (!st)
        return -1;
    StmtScope scope(st);
    sqlite3_bind_text(st, 1, table, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, channel);
    sqlite3_bind_text(st, 3, data.c_str(), (int)data.size(), SQLITE_TRANSIENT);
    return engine_step(st) == SQLITE_DONE ? 0 : -1;
}

int write_schedule(const char *db, const char *table, int channel, const week_schedule *in)
{
    // Any key is kept, not only channels 0..63: some kinds key by list id.
    if (!table || !in)
        return -1;
    EngineConn *c = store_conn(db, StoreGroup::settings);
    if (!c)
        return -1;
    // The schedule is encoded before the transaction opens, so the transaction covers only the
    // statement.
    std::string data = schedule_encode(in);
    EngineTxn t(c);
    if (!t.ok || put_schedule(c, table, channel, data) != 0)
        return -1;
    return t.commit();
}

int copy_schedules(const char *db, const char *table, const week_schedule *in, uint64_t mask)
{
    if (!table || !in)
        return -1;
    // An empty mask succeeds without touching the store at all.
    if (!mask)
        return 0;
    EngineConn *c = store_conn(db, StoreGroup::settings);
    if (!c)
        return -1;
    std::string data = schedule_encode(in);
    EngineTxn t(c);
    if (!t.ok)
        return -1;
    // Bit n selects channel n, so mask 0x5 writes channels 0 and 2, each with the same encoded
    // text. Returning early skips t.commit().
    for (int ch = 0; ch < 64; ++ch)
        if ((mask >> ch & 1) && put_schedule(c, table, ch, data) != 0)
            return -1;
    return t.commit();
}

int delete_schedule(const char *db, const char *table, int channel)
{
    if (!table)
        return -1;
    EngineConn *c = store_conn(db, StoreGroup::settings);
    if (!c)
        return -1;
    EngineTxn t(c);
    if (!t.ok)
        return -1;
    sqlite3_stmt *st = engine_prepare(c, "DELETE FROM schedule WHERE tbl=? AND chn=?");
    if (!st)
        return -1;
    StmtScope scope(st);
    sqlite3_bind_text(st, 1, table, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, channel);
    // Deleting a key that has no row still reaches the commit, and the result is whatever the
    // commit returns.
    if (engine_step(st) != SQLITE_DONE)
        return -1;
    return t.commit();
}
