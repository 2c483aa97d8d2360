#include "platform/store_engine.h"

#include "platform/checks.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

struct EngineConn {
    std::string device_path;
    sqlite3 *db = nullptr;
    std::recursive_mutex mu;
    std::unordered_map<std::string, sqlite3_stmt *> stmts;
    int depth = 0;
    bool failed = false; // an inner scope rolled back: the outer one must too
    std::vector<std::string> attached;
};

namespace {

std::mutex g_cache_mu;
// Connections live as long as the process (another thread may still use
// one while it exits); kept reachable so leak checkers do not count them.
std::vector<EngineConn *> &open_conns()
{
    static std::vector<EngineConn *> &conns = *new std::vector<EngineConn *>;
    return conns;
}
thread_local char g_error[512];

// How long one statement waits for another process's lock. Long enough
// for any request's read-modify-write; short enough that a stuck process
// shows up as an error rather than a hung request.
constexpr int kBusyTimeoutMs = 5000;
// BEGIN IMMEDIATE is retried beyond the busy timeout: many requests queueing
// for the write lock at once is normal, failing one of them is not. A
// COMMIT waiting for readers (an export, a slow reader) waits as long: a
// change given up is a request that fails.
int g_write_wait_ms = 30000;

int busy_timeout_ms() { return g_write_wait_ms < kBusyTimeoutMs ? g_write_wait_ms : kBusyTimeoutMs; }

void sleep_ms(int ms)
{
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

long long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

bool busy_code(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Creates the folders above a database file (a fresh device has none).
void make_parent_dirs(const std::string &path)
{
    std::string dir;
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/')
            continue;
        dir = path.substr(0, i);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            return;
    }
}

void close_conn(EngineConn *c)
{
    for (auto &kv : c->stmts)
        sqlite3_finalize(kv.second);
    c->stmts.clear();
    if (c->db)
        sqlite3_close_v2(c->db);
    c->db = nullptr;
    c->attached.clear();
}

// The store's journal (schema: "main" or an attached file's name): a
// rollback journal, kept at zero length between writes. Requests are short
// processes, and a process that opens a WAL database alone must first
// rebuild the WAL's shared index (writing the "-shm" file), so every request
// that only reads would write. With a rollback journal a read takes a
// shared lock and reads pages, nothing more; writers queue on the write
// lock (BEGIN IMMEDIATE) and wait out readers. A multi-file commit is atomic
// with rollback journals only.
int set_journal(sqlite3 *db, const char *schema = "main")
{
    sqlite3_stmt *st = nullptr;
    std::string sql = std::string("PRAGMA \"") + schema + "\".journal_mode=TRUNCATE";
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc == SQLITE_ROW ? 0 : -1;
}

// Setting the journal mode would change a WAL file over: such a file comes
// from elsewhere, and is left as it is.
int refuse_wal(const char *device_path, const std::string &path)
{
    if (!engine_file_in_wal_mode(path.c_str()))
        return 0;
    engine_set_error("%s: the file is in WAL mode, which this build does not use; left as it is", device_path);
    return -1;
}

// Each request is a short process that opens the store once. SQLite's
// allocation statistics take a global lock and bookkeeping on every
// allocation, and parsing a schema allocates thousands of times; nothing
// here reads those statistics. Only possible before SQLite starts, so a
// process that used SQLite elsewhere first simply keeps them.
void configure_sqlite()
{
    static bool done;
    if (done)
        return;
    done = true;
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // Nor does each database file of a connection get a block of twenty
    // cache pages up front, each written to link it in: a request reads a
    // few pages of each file.
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, (void *)nullptr, 0, 0);
}

} // namespace

void engine_set_error(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(g_error, sizeof g_error, fmt, ap);
    va_end(ap);
}

const char *engine_last_error() { return g_error; }

bool engine_file_in_wal_mode(const char *path)
{
    // The header's read and write versions (bytes 18 and 19) are 2 in WAL
    // mode, 1 with a rollback journal; a new file has no header yet.
    unsigned char v[2] = {0, 0};
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool wal = pread(fd, v, 2, 18) == 2 && (v[0] == 2 || v[1] == 2);
    close(fd);
    return wal;
}

int engine_set_write_wait(int ms)
{
    int was = g_write_wait_ms;
    g_write_wait_ms = ms > 0 ? ms : 1;
    return was;
}

EngineConn *engine_get(const char *device_path, int flags, EngineSetup setup)
{
    if (!device_path || !*device_path) {
        engine_set_error("no database path");
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_cache_mu);
    for (EngineConn *c : open_conns())
        if (c->device_path == device_path)
            return c;
    configure_sqlite();

    std::string path = dev_path(device_path);
    if ((flags & ENGINE_NO_CREATE) && access(path.c_str(), F_OK) != 0) {
        engine_set_error("%s: %s", device_path, strerror(errno));
        return nullptr;
    }

    auto *c = new EngineConn;
    c->device_path = device_path;
    // The store normally exists: open it as it is, without touching its
    // folders. Only a fresh device gets the folders and a new file.
    int rc = sqlite3_open_v2(path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite falls back to a read-only open when the read-write one fails:
    // a store that another first request created just between the two is
    // opened again, the way a fresh device's store is.
    if (rc == SQLITE_OK && !(flags & ENGINE_NO_CREATE) && sqlite3_db_readonly(c->db, "main") == 1)
        rc = SQLITE_CANTOPEN;
    if (rc == SQLITE_CANTOPEN && !(flags & ENGINE_NO_CREATE)) {
        close_conn(c);
        make_parent_dirs(path);
        rc = sqlite3_open_v2(path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    }
    if (rc != SQLITE_OK) {
        engine_set_error("%s: %s", device_path, c->db ? sqlite3_errmsg(c->db) : sqlite3_errstr(rc));
        close_conn(c);
        delete c;
        return nullptr;
    }
    sqlite3_busy_timeout(c->db, busy_timeout_ms());
    // A database made elsewhere keeps the journal mode it came with.
    bool failed = false;
    if (!(flags & ENGINE_NO_CREATE)) {
        failed = refuse_wal(device_path, path) != 0;
        if (!failed && set_journal(c->db) != 0) {
            engine_set_error("%s: cannot set the journal mode: %s", device_path, sqlite3_errmsg(c->db));
            failed = true;
        }
    }
    if (failed) {
        close_conn(c);
        delete c;
        return nullptr;
    }
    if (setup) {
        std::lock_guard<std::recursive_mutex> lk(c->mu);
        if (setup(c, device_path) != 0) {
            close_conn(c);
            delete c;
            return nullptr;
        }
    }
    open_conns().push_back(c);
    return c;
}

void engine_close(const char *device_path)
{
    std::lock_guard<std::mutex> g(g_cache_mu);
    for (size_t i = 0; i < open_conns().size(); ++i) {
        EngineConn *c = open_conns()[i];
        if (c->device_path != device_path)
            continue;
        {
            std::lock_guard<std::recursive_mutex> lk(c->mu);
            close_conn(c);
        }
        delete c;
        open_conns().erase(open_conns().begin() + (long)i);
        return;
    }
}

sqlite3 *engine_sqlite(EngineConn *conn) { return conn->db; }
const char *engine_device_path(EngineConn *conn) { return conn->device_path.c_str(); }

bool engine_attached(EngineConn *conn, const char *schema)
{
    for (const std::string &a : conn->attached)
        if (a == schema)
            return true;
    return false;
}

int engine_attach(EngineConn *conn, const char *schema, const char *device_path, bool create)
{
    std::lock_guard<std::recursive_mutex> lk(conn->mu);
    if (engine_attached(conn, schema))
        return 0;
    if (conn->depth > 0) {
        engine_set_error("%s: cannot attach %s inside a transaction", conn->device_path.c_str(), device_path);
        return -1;
    }
    std::string path = dev_path(device_path);
    if (create) {
        make_parent_dirs(path);
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            engine_set_error("%s: %s", device_path, strerror(errno));
            return -1;
        }
        close(fd);
    } else if (access(path.c_str(), F_OK) != 0) {
        engine_set_error("%s: %s", device_path, strerror(errno));
        return -1;
    }
    if (refuse_wal(device_path, path) != 0)
        return -1;
    std::string sql = std::string("ATTACH DATABASE ?1 AS \"") + schema + "\"";
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(conn->db, sql.c_str(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        rc = engine_step(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        engine_set_error("%s: cannot attach %s: %s", conn->device_path.c_str(), device_path, sqlite3_errmsg(conn->db));
        return -1;
    }
    conn->attached.push_back(schema);
    if (set_journal(conn->db, schema) != 0) {
        engine_set_error("%s: cannot set the journal mode of %s: %s", conn->device_path.c_str(), device_path,
                         sqlite3_errmsg(conn->db));
        return -1;
    }
    return 0;
}

void engine_lock(EngineConn *conn) { conn->mu.lock(); }
void engine_unlock(EngineConn *conn) { conn->mu.unlock(); }

sqlite3_stmt *engine_prepare(EngineConn *conn, const char *sql)
{
    auto it = conn->stmts.find(sql);
    if (it != conn->stmts.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v3(conn->db, sql, -1, 0, &st, nullptr) != SQLITE_OK) {
        engine_set_error("%s: %s", sqlite3_errmsg(conn->db), sql);
        return nullptr;
    }
    conn->stmts.emplace(sql, st);
    return st;
}

int engine_step(sqlite3_stmt *stmt)
{
    long long deadline = 0;
    // A statement already returning rows cannot be restarted without
    // handing its first rows out twice: only a fresh one is retried.
    bool fresh = !sqlite3_stmt_busy(stmt);
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (!busy_code(rc) || !fresh) {
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                engine_set_error("%s", sqlite3_errmsg(sqlite3_db_handle(stmt)));
            return rc;
        }
        // The busy timeout has already waited; a reader meeting another
        // process's hot-journal rollback gets a few more tries.
        if (!deadline)
            deadline = now_ms() + busy_timeout_ms();
        if (now_ms() > deadline) {
            engine_set_error("%s", sqlite3_errmsg(sqlite3_db_handle(stmt)));
            return rc;
        }
        sqlite3_reset(stmt);
        sleep_ms(2);
    }
}

int engine_exec(EngineConn *conn, const char *sql)
{
    char *msg = nullptr;
    int rc = sqlite3_exec(conn->db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK)
        engine_set_error("%s: %s", msg ? msg : sqlite3_errstr(rc), sql);
    sqlite3_free(msg);
    return rc;
}

namespace {

// Runs a statement that takes locks (BEGIN IMMEDIATE, COMMIT), retrying
// while other processes hold them, up to the write wait.
int step_waiting(EngineConn *conn, const char *sql)
{
    long long deadline = now_ms() + g_write_wait_ms;
    for (;;) {
        sqlite3_stmt *st = engine_prepare(conn, sql);
        int rc = st ? sqlite3_step(st) : SQLITE_ERROR;
        if (st)
            sqlite3_reset(st);
        if (!busy_code(rc) || now_ms() > deadline)
            return rc;
        sleep_ms(1 + (int)(now_ms() % 7));
    }
}

} // namespace

int engine_begin(EngineConn *conn)
{
    if (!conn)
        return -1;
    conn->mu.lock();
    if (conn->depth > 0) {
        ++conn->depth;
        store_transaction_opened();
        return 0;
    }
    if (step_waiting(conn, "BEGIN IMMEDIATE") != SQLITE_DONE) {
        engine_set_error("cannot start a store transaction: %s", sqlite3_errmsg(conn->db));
        conn->mu.unlock();
        return -1;
    }
    conn->depth = 1;
    conn->failed = false;
    store_transaction_opened();
    return 0;
}

int engine_commit(EngineConn *conn)
{
    if (!conn || conn->depth <= 0)
        return -1;
    store_transaction_closed();
    int result = 0;
    if (--conn->depth == 0) {
        if (conn->failed) {
            engine_exec(conn, "ROLLBACK");
            result = -1;
        } else {
            // COMMIT waits for readers to finish; one that gives up leaves
            // the transaction open, to be rolled back.
            if (step_waiting(conn, "COMMIT") != SQLITE_DONE) {
                engine_set_error("cannot commit a store transaction: %s", sqlite3_errmsg(conn->db));
                engine_exec(conn, "ROLLBACK");
                result = -1;
            }
        }
        conn->failed = false;
    }
    conn->mu.unlock();
    return result;
}

void engine_rollback(EngineConn *conn)
{
    if (!conn || conn->depth <= 0)
        return;
    store_transaction_closed();
    if (--conn->depth == 0) {
        engine_exec(conn, "ROLLBACK");
        conn->failed = false;
    } else {
        conn->failed = true;
    }
    conn->mu.unlock();
}

int engine_txn_depth(EngineConn *conn) { return conn ? conn->depth : 0; }

void engine_remove_stale_super_journals(EngineConn *conn)
{
    if (!conn || conn->depth <= 0)
        return;
    // SQLite names a super-journal after the database file: "<file>-mj"
    // and hex digits, in the file's folder.
    const char *file = sqlite3_db_filename(conn->db, "main");
    if (!file || !*file)
        return;
    std::string path = file;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + "-mj";
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        const char *name = e->d_name;
        if (strncmp(name, prefix.c_str(), prefix.size()) != 0 || !name[prefix.size()])
            continue;
        bool hex = true;
        for (const char *p = name + prefix.size(); *p && hex; ++p)
            hex = isxdigit((unsigned char)*p) != 0;
        if (hex)
            unlinkat(dirfd(d), name, 0);
    }
    closedir(d);
}
