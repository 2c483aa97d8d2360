#pragma once
// The database engine under the configuration store: one cached SQLite
// connection per database path per process, opened on first use, with a
// rollback journal and a busy timeout; prepared statements cached per
// connection, and further files attached to it when a caller needs them.
//
// Every use of a connection happens under its lock (EngineLock), which is
// recursive so that a store transaction can hold it across the calls made
// inside it; other threads of the process wait for it.

#include <sqlite3.h>

struct EngineConn;

// Called once right after a connection opens (inside the connection's lock),
// e.g. to bring the schema up to date: 0 to keep the connection, else it is
// closed and the open fails.
typedef int (*EngineSetup)(EngineConn *conn, const char *device_path);

enum {
    // A database made elsewhere: fail when the file does not exist, and
    // leave its journal mode as it is.
    ENGINE_NO_CREATE = 1,
};

// The connection for a device path (mapped under NVR_ROOT), opening it when
// needed; nullptr on failure (see engine_last_error).
EngineConn *engine_get(const char *device_path, int flags, EngineSetup setup);
// Closes and forgets the connection of the device path, if open.
void engine_close(const char *device_path);

sqlite3 *engine_sqlite(EngineConn *conn);
// The device path the connection was opened for.
const char *engine_device_path(EngineConn *conn);

// Further database files on the same connection, under a schema name of
// their own (an SQL identifier of the caller's, not client text). SQLite
// reads the schema of every database on the connection before the first
// statement, so a caller attaches a file only when it needs one of its
// tables. Attaching is refused inside a transaction: a transaction that may
// use several files attaches them first, and then commits them together or
// not at all (through a super-journal, "<database>-mj...").
// create: make the file (and its folders) when missing, else a missing file
// fails. 0, or -1 (see engine_last_error).
int engine_attach(EngineConn *conn, const char *schema, const char *device_path, bool create);
bool engine_attached(EngineConn *conn, const char *schema);

// Every file is opened with a rollback journal; one in WAL mode (header says
// so) is refused and left as it is. Whether the file at path (a real path)
// is in WAL mode.
bool engine_file_in_wal_mode(const char *path);

void engine_lock(EngineConn *conn);
void engine_unlock(EngineConn *conn);
struct EngineLock {
    explicit EngineLock(EngineConn *c) : conn(c)
    {
        if (conn)
            engine_lock(conn);
    }
    ~EngineLock()
    {
        if (conn)
            engine_unlock(conn);
    }
    EngineLock(const EngineLock &) = delete;
    EngineLock &operator=(const EngineLock &) = delete;
    EngineConn *conn;
};

// A cached prepared statement for the SQL text, reset and unbound; nullptr
// on failure. Valid until the connection closes; do not finalize it.
sqlite3_stmt *engine_prepare(EngineConn *conn, const char *sql);
// sqlite3_step, retrying while the database is busy (bounded).
int engine_step(sqlite3_stmt *stmt);
// Runs SQL text without results: SQLITE_OK or an error code.
int engine_exec(EngineConn *conn, const char *sql);

// Write transactions. The outermost begin takes the write lock with BEGIN
// IMMEDIATE (waiting out other writers); nested begins only count. 0 or -1.
// The outermost commit waits for readers to let go as long as a begin
// waits for writers; when they do not, it rolls back and gives -1.
// A nested rollback marks the transaction failed: the outermost commit then
// rolls back and gives -1. Every begin that succeeded is counted in
// store_transactions_open() (platform/checks.h) until its commit or rollback.
int engine_begin(EngineConn *conn);
int engine_commit(EngineConn *conn);
void engine_rollback(EngineConn *conn);
// How long a begin or commit waits for other processes (milliseconds); the
// default suits the device. Tests shorten it; connections opened afterwards
// wait the new time. Gives the previous one.
int engine_set_write_wait(int ms);
// Inside the outermost write transaction of a connection that has every
// file a commit of its database can span attached (so every hot journal
// has been rolled back and no other commit is in flight): removes the
// super-journals a cut left behind, which nothing else ever removes.
void engine_remove_stale_super_journals(EngineConn *conn);
// Nesting depth (0: no transaction open).
int engine_txn_depth(EngineConn *conn);

// Records and returns the last failure text of this process.
void engine_set_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
const char *engine_last_error();

// Holds a write transaction for a scope; rolls back unless committed.
struct EngineTxn {
    explicit EngineTxn(EngineConn *c) : conn(c), ok(engine_begin(c) == 0) {}
    ~EngineTxn()
    {
        if (ok && !done)
            engine_rollback(conn);
    }
    int commit()
    {
        done = true;
        return ok ? engine_commit(conn) : -1;
    }
    EngineTxn(const EngineTxn &) = delete;
    EngineTxn &operator=(const EngineTxn &) = delete;
    EngineConn *conn;
    bool ok;
    bool done = false;
};
