// The plate lists' database: statements with bound parameters only, so a
// plate text is stored as text whatever it holds.

#include "modules/video/plates_db.h"

#include "platform/store_engine.h"

#include <cstring>

namespace {

// Keeps the plate lists in one table whose key is the plate text, so a plate is in only one list
// at a time. Each call gets a connection through plates_conn, which passes make_table to
// engine_get, then holds an EngineLock, prepares one statement, binds the fixed-width fields and
// steps it. Batch writes and deletes run through each_in_one_txn, so one failed entry undoes the
// whole batch. Results follow the header: 0 done, 1 no such plate, -1 failure. AnprListTransaction
// begins a transaction on a connection and rolls it back in its destructor unless commit() was
// reached.
int make_table(EngineConn *conn, const char *)
{
    return engine_exec(conn, "CREATE TABLE IF NOT EXISTS anpr_list("
                             "type TEXT NOT NULL DEFAULT '', plate TEXT NOT NULL PRIMARY KEY)") == SQLITE_OK
               ? 0
               : -1;
}

// A null path gives no connection, so every caller's null check turns it into -1.
EngineConn *plates_conn(const char *db) { return db ? engine_get(db, 0, make_table) : nullptr; }

// Binds a fixed field's text, read within the field.
void bind_field(sqlite3_stmt *st, int idx, const char *field, size_t width)
{
    // strnlen stops at the field's width, so a 64-byte plate with no NUL binds as exactly 64
    // bytes. SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer need not outlive
    // the step.
    sqlite3_bind_text(st, idx, field, static_cast<int>(strnlen(field, width)), SQLITE_TRANSIENT);
}

// Copies a text column into a fixed field, cut to width-1 bytes and always NUL-terminated; width
// must be at least 1. For example, 20 bytes of type text in type[16] keep 15 bytes.
void column_to(sqlite3_stmt *st, int col, char *field, size_t width)
{
    // Clearing first leaves a NULL column as an empty field and zero-fills the tail.
    memset(field, 0, width);
    const unsigned char *t = sqlite3_column_text(st, col);
    size_t n = static_cast<size_t>(sqlite3_column_bytes(st, col));
    if (t)
        memcpy(field, t, n < width - 1 ? n : width - 1);
}

// Runs one prepared statement to its end: 0, or -1.
int run(sqlite3_stmt *st) { return st && engine_step(st) == SQLITE_DONE ? 0 : -1; }

// plate is the primary key, so an existing row for the plate is removed and the new one inserted;
// this moves a plate to another list.
const char kReplace[] = "INSERT OR REPLACE INTO anpr_list(type,plate) VALUES(?,?)";
const char kDelete[] = "DELETE FROM anpr_list WHERE plate=?";

int replace_one(EngineConn *c, const anpr_list *e)
{
    sqlite3_stmt *st = engine_prepare(c, kReplace);
    if (!st)
        return -1;
    bind_field(st, 1, e->type, sizeof e->type);
    bind_field(st, 2, e->plate, sizeof e->plate);
    int rc = run(st);
    // Resetting after the step leaves the statement ready to run again.
    sqlite3_reset(st);
    return rc;
}

// 0 when a row went, 1 when none matched.
int delete_one(EngineConn *c, const char *plate, size_t width)
{
    sqlite3_stmt *st = engine_prepare(c, kDelete);
    if (!st)
        return -1;
    bind_field(st, 1, plate, width);
    int rc = run(st);
    // Read before the reset; with plate as the key, one DELETE changes 0 or 1 rows.
    int changed = sqlite3_changes(engine_sqlite(c));
    sqlite3_reset(st);
    return rc != 0 ? -1 : changed > 0 ? 0 : 1;
}

// Runs one(c, i) for i 0..count-1 in one transaction; the first that
// fails rolls every earlier one back.
template <typename One>
int each_in_one_txn(const char *db, int count, One one)
{
    EngineConn *c = plates_conn(db);
    if (!c)
        return -1;
    // The lock is declared before the transaction, so the transaction ends before the lock is
    // released.
    EngineLock lk(c);
    EngineTxn t(c);
    if (!t.ok)
        return -1;
    // The first false return leaves through t's scope without commit; a count of 0 commits an
    // empty transaction.
    for (int i = 0; i < count; ++i)
        if (!one(c, i))
            return -1;
    return t.commit();
}

} // namespace

// A single write is a batch of one, with its own transaction.
int write_anpr_list(const char *db, const anpr_list *entry) { return write_anpr_list_replace_batch(db, entry, 1); }

int write_anpr_list_replace_batch(const char *db, const anpr_list *entries, int count)
{
    if (!entries || count < 1 || count > ANPR_LIST_MAX)
        return -1;
    return each_in_one_txn(db, count, [&](EngineConn *c, int i) { return replace_one(c, &entries[i]) == 0; });
}

int update_anpr_list(const char *db, const anpr_list *entry)
{
    EngineConn *c = entry ? plates_conn(db) : nullptr;
    if (!c)
        return -1;
    EngineLock lk(c);
    // An UPDATE never creates a row, so an unlisted plate changes nothing and gives 1.
    sqlite3_stmt *st = engine_prepare(c, "UPDATE anpr_list SET type=? WHERE plate=?");
    if (!st)
        return -1;
    bind_field(st, 1, entry->type, sizeof entry->type);
    bind_field(st, 2, entry->plate, sizeof entry->plate);
    int rc = run(st);
    int changed = sqlite3_changes(engine_sqlite(c));
    sqlite3_reset(st);
    return rc != 0 ? -1 : changed > 0 ? 0 : 1;
}

int delete_anpr_list(const char *db, const char *plate)
{
    EngineConn *c = plate ? plates_conn(db) : nullptr;
    if (!c)
        return -1;
    EngineLock lk(c);
    // The whole caller text is bound, not cut at the field's 64-byte width.
    return delete_one(c, plate, strlen(plate));
}

int delete_anpr_lists(const char *db, const anpr_list *entries, int count)
{
    // A count of 0 may come with null entries and commits nothing.
    if (count < 0 || count > ANPR_LIST_MAX || (count > 0 && !entries))
        return -1;
    return each_in_one_txn(db, count, [&](EngineConn *c, int i) {
        // ">= 0" lets an unlisted plate (1) pass; only -1 rolls the batch back.
        return delete_one(c, entries[i].plate, sizeof entries[i].plate) >= 0;
    });
}

int read_anpr_list_plate(const char *db, const char *plate, anpr_list *out)
{
    if (!out)
        return -1;
    memset(out, 0, sizeof *out);
    EngineConn *c = plate ? plates_conn(db) : nullptr;
    if (!c)
        return -1;
    EngineLock lk(c);
    sqlite3_stmt *st = engine_prepare(c, "SELECT type,plate FROM anpr_list WHERE plate=?");
    if (!st)
        return -1;
    // A length of -1 makes SQLite read up to the NUL.
    sqlite3_bind_text(st, 1, plate, -1, SQLITE_TRANSIENT);
    int step = engine_step(st);
    int rc = step == SQLITE_ROW ? 0 : step == SQLITE_DONE ? 1 : -1;
    if (rc == 0) {
        column_to(st, 0, out->type, sizeof out->type);
        column_to(st, 1, out->plate, sizeof out->plate);
    }
    sqlite3_reset(st);
    return rc;
}

int read_anpr_lists(const char *db, anpr_list *out, int max, int *count)
{
    // Zeroed before the argument checks, so an early failure reports 0 rows.
    if (count)
        *count = 0;
    if (!out || !count || max < 0)
        return -1;
    EngineConn *c = plates_conn(db);
    if (!c)
        return -1;
    EngineLock lk(c);
    sqlite3_stmt *st = engine_prepare(c, "SELECT type,plate FROM anpr_list ORDER BY plate");
    if (!st)
        return -1;
    int step = SQLITE_DONE;
    // *count is tested before stepping, so no row beyond max is fetched. With max 2 and five rows,
    // two are copied, step stays SQLITE_ROW and the result is 0.
    while (*count < max && (step = engine_step(st)) == SQLITE_ROW) {
        anpr_list &e = out[*count];
        column_to(st, 0, e.type, sizeof e.type);
        column_to(st, 1, e.plate, sizeof e.plate);
        ++*count;
    }
    sqlite3_reset(st);
    return step == SQLITE_ROW || step == SQLITE_DONE ? 0 : -1;
}

AnprListTransaction::AnprListTransaction(const char *db) : conn_(plates_conn(db)), ok_(false), done_(false)
{
    // ok_ is true only when a connection exists and the begin succeeded.
    ok_ = conn_ && engine_begin(static_cast<EngineConn *>(conn_)) == 0;
}

AnprListTransaction::~AnprListTransaction()
{
    if (ok_ && !done_)
        engine_rollback(static_cast<EngineConn *>(conn_));
}

int AnprListTransaction::commit()
{
    if (!ok_ || done_)
        return -1;
    // done_ is set before the commit runs, so a second commit() gives -1 whatever the first
    // returned.
    done_ = true;
    return engine_commit(static_cast<EngineConn *>(conn_));
}
