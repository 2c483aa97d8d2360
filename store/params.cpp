// Key/value parameters.

#include "store/store_internal.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// 0 found (*value set), 1 missing, -1 failure.
int lookup(const char *db, const char *key, std::string *value)
{
    if (!key)
        return -1;
    // Parameters live in the settings group, so only that group's file has to be attached.
    EngineConn *c = store_conn(db, StoreGroup::settings);
    if (!c)
        return -1;
    // The lock outlives the statement scope below, since locals unwind in reverse order.
    EngineLock lk(c);
    sqlite3_stmt *st = engine_prepare(c, "SELECT value FROM params WHERE key=?");
    if (!st)
        return -1;
    StmtScope scope(st);
    sqlite3_bind_text(st, 1, key, -1, SQLITE_TRANSIENT);
    int rc = engine_step(st);
    if (rc == SQLITE_DONE)
        return 1;
    if (rc != SQLITE_ROW)
        return -1;
    if (value) {
        const unsigned char *t = sqlite3_column_text(st, 0);
        // The length comes from column_bytes; a NULL value comes back as an empty string.
        value->assign(t ? (const char *)t : "", (size_t)sqlite3_column_bytes(st, 0));
    }
    return 0;
}

int update(const char *db, const char *key, const char *value, bool create)
{
    if (!key || !value)
        return -1;
    EngineConn *c = store_conn(db, StoreGroup::settings);
    if (!c)
        return -1;
    EngineTxn t(c);
    if (!t.ok)
        return -1;
    // With create a row is inserted or replaced; without it only an existing key is changed.
    sqlite3_stmt *st = engine_prepare(c, create ? "INSERT OR REPLACE INTO params(key,value) VALUES(?1,?2)"
                                                : "UPDATE params SET value=?2 WHERE key=?1");
    if (!st)
        return -1;
    StmtScope scope(st);
    sqlite3_bind_text(st, 1, key, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, value, -1, SQLITE_TRANSIENT);
    if (engine_step(st) != SQLITE_DONE)
        return -1;
    // A missing key is a refusal, not a failure: ending the (empty) step
    // with a commit keeps a caller's transaction around it alive.
    if (!create && sqlite3_changes(engine_sqlite(c)) == 0) {
        t.commit();
        return -1;
    }
    return t.commit();
}

} // namespace

int get_param_int(const char *db, const char *key, int def)
{
    std::string v;
    if (lookup(db, key, &v) != 0)
        return def;
    errno = 0;
    char *end = nullptr;
    // Only a leading number counts: "12abc" gives 12, while "abc" or a value beyond int gives def.
    long long x = strtoll(v.c_str(), &end, 10);
    if (end == v.c_str() || errno == ERANGE || x < INT_MIN || x > INT_MAX)
        return def;
    return (int)x;
}

int get_param_value(const char *db, const char *key, char *out, int size, const char *def)
{
    if (!out || size <= 0)
        return -1;
    std::string v;
    int rc = lookup(db, key, &v);
    if (rc == 0) {
        snprintf(out, (size_t)size, "%s", v.c_str());
        return 0;
    }
    snprintf(out, (size_t)size, "%s", def ? def : "");
    // Returns 0 when found, 1 when def was copied, and -1 only for a null key; out holds the value
    // or def in every case that gets this far.
    return rc < 0 && !key ? -1 : 1;
}

int set_param_int(const char *db, const char *key, int value)
{
    // 16 bytes hold the longest int, "-2147483648", with its NUL.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    // Sets only existing keys; a missing key gives -1, and add_param_value is the call that
    // creates one.
    return update(db, key, text, false);
}

int set_param_value(const char *db, const char *key, const char *value) { return update(db, key, value, false); }

// 0 when the key exists, 1 when it is missing or the lookup failed.
int check_param_key(const char *db, const char *key) { return lookup(db, key, nullptr) == 0 ? 0 : 1; }

int add_param_value(const char *db, const char *key, const char *value) { return update(db, key, value, true); }
