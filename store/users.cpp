// The user table (100 rows, id chosen by the store) and the OEM users.

#include "store/store_internal.h"

#include <cstring>
#include <vector>

// Field order sets the column order. Both "localliveview" and "localLiveView" appear, and since
// SQL names ignore case, store_column appends an index to the later one.
static constexpr StoreField user_fields[] = {
    STORE_FIELD(user_info, id),
    STORE_FIELD(user_info, enable),
    STORE_FIELD(user_info, name),
    STORE_FIELD(user_info, password),
    STORE_FIELD(user_info, type),
    STORE_FIELD(user_info, localliveview),
    STORE_FIELD(user_info, localplayback),
    STORE_FIELD(user_info, remoteliveview),
    STORE_FIELD(user_info, remoteplayback),
    STORE_FIELD(user_info, reserved),
    STORE_FIELD(user_info, localLiveView),
    STORE_FIELD(user_info, localPlayback),
    STORE_FIELD(user_info, localRetrieve),
    STORE_FIELD(user_info, localSmartAnalysis),
    STORE_FIELD(user_info, localEvent),
    STORE_FIELD(user_info, localCamera),
    STORE_FIELD(user_info, localStorage),
    STORE_FIELD(user_info, localSettings),
    STORE_FIELD(user_info, localStatus),
    STORE_FIELD(user_info, localShutdown),
    STORE_FIELD(user_info, remoteLiveView),
    STORE_FIELD(user_info, remotePlayback),
    STORE_FIELD(user_info, remoteRetrieve),
    STORE_FIELD(user_info, remoteSmartAnalysis),
    STORE_FIELD(user_info, remoteEvent),
    STORE_FIELD(user_info, remoteCamera),
    STORE_FIELD(user_info, remoteStorage),
    STORE_FIELD(user_info, remoteSettings),
    STORE_FIELD(user_info, remoteStatus),
    STORE_FIELD(user_info, remoteShutdown),
    STORE_FIELD(user_info, permission),
    STORE_FIELD(user_info, remotePermission),
    STORE_FIELD(user_info, localliveview_mask),
    STORE_FIELD(user_info, localplayback_mask),
    STORE_FIELD(user_info, remoteliveview_mask),
    STORE_FIELD(user_info, remoteplayback_mask),
};
STORE_FAMILY(user_family, "user", user_info, user_fields, 1, MAX_USER_NUM, users);

int read_user(const char *db, user_info *out, int id)
{
    if (!out)
        return -1;
    user_info key{};
    key.id = id;
    // An id outside the table is answered without touching the store: out becomes a zeroed record
    // carrying that id, and the result is 1. For example, id -1 gives out.id -1 with every other
    // field zero.
    if (id < 0 || id >= MAX_USER_NUM) {
        *out = key;
        return 1;
    }
    return store_read_row(db, &user_family, &key, out);
}

int read_users(const char *db, user_info *out, int max, int *count)
{
    // Clamping max keeps the read within the table's row count, whatever buffer size the caller
    // claims.
    if (max > MAX_USER_NUM)
        max = MAX_USER_NUM;
    return store_read_rows(db, &user_family, nullptr, 0, out, max, count);
}

int read_user_by_name(const char *db, user_info *out, const char *name)
{
    if (!out || !name)
        return -1;
    // Zeroing first means a miss (1) or a failed read (-1) leaves out as an empty record.
    memset(out, 0, sizeof *out);
    std::vector<user_info> all(MAX_USER_NUM);
    int n = 0;
    if (read_users(db, all.data(), MAX_USER_NUM, &n) != 0)
        return -1;
    for (int i = 0; i < n; ++i) {
        // Only enabled rows can match. The comparison stops at 31 characters, so names that share
        // their first 31 characters match the first such row in id order.
        if (all[i].enable != 0 && strncmp(all[i].name, name, 31) == 0) {
            *out = all[i];
            return 0;
        }
    }
    return 1;
}

int read_user_count(const char *db)
{
    EngineConn *c = store_conn(db, user_family.group);
    if (!c)
        return -1;
    EngineLock lk(c);
    // Only enabled rows are counted, because delete_user leaves a deleted user's row in place with
    // enable 0.
    const std::string sql = "SELECT count(*) FROM " + store_table(&user_family) + " WHERE enable<>0";
    sqlite3_stmt *st = engine_prepare(c, sql.c_str());
    if (!st)
        return -1;
    StmtScope scope(st);
    // The count itself is the result; -1 when the step yields no row.
    return engine_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
}

int add_user(const char *db, user_info *user)
{
    if (!user)
        return -1;
    // The free row is chosen and taken in one step; any way out before the
    // commit leaves the table as it was.
    StoreTransaction t(db);
    if (t.status() != 0)
        return -1;
    std::vector<user_info> all(MAX_USER_NUM);
    int n = 0;
    // The read happens inside the open transaction, so the rows it sees are the ones the write
    // below will change.
    if (read_users(db, all.data(), MAX_USER_NUM, &n) != 0)
        return -1;
    // A slot counts as used only when an enabled row holds it, so deleted ids are reused lowest
    // first. For example, enabled ids 0, 1 and 3 give id 2.
    bool used[MAX_USER_NUM] = {};
    for (int i = 0; i < n; ++i)
        if (all[i].enable != 0 && all[i].id >= 0 && all[i].id < MAX_USER_NUM)
            used[all[i].id] = true;
    int id = 0;
    while (id < MAX_USER_NUM && used[id])
        ++id;
    // With every slot taken the function returns -1, and the transaction's destructor rolls back.
    if (id == MAX_USER_NUM)
        return -1;
    // The caller's record keeps this id even if the write or the commit then fails.
    user->id = id;
    if (store_write_row(db, &user_family, user) != 0)
        return -1;
    return t.commit() == 0 ? id : -1;
}

int write_user(const char *db, const user_info *user)
{
    // Rows beyond the table would never be listed nor freed again.
    if (!user || user->id < 0 || user->id >= MAX_USER_NUM)
        return -1;
    return store_write_row(db, &user_family, user);
}

int delete_user(const char *db, int id)
{
    // Deleting overwrites the row with a zeroed record that has only the id set, so enable becomes
    // 0 and add_user can hand the slot out again. An out-of-range id gets -1 from write_user.
    user_info u{};
    u.id = id;
    return write_user(db, &u);
}

int read_users_oem(const char *db, oem_user_info *out, int max, int *count)
{
    // count is cleared before the argument checks, so every failure reports zero rows.
    if (count)
        *count = 0;
    if (!out || max < 0)
        return -1;
    if (max > MAX_USER_NUM)
        max = MAX_USER_NUM;
    // Read as it is: the OEM database comes from outside and is never
    // created nor changed here.
    EngineConn *c = engine_get(db, ENGINE_NO_CREATE, nullptr);
    if (!c)
        return -1;
    EngineLock lk(c);
    sqlite3_stmt *st =
        engine_prepare(c, "SELECT id,enable,name,password,type,permission,remotePermission FROM \"user\" ORDER BY id");
    if (!st)
        return -1;
    StmtScope scope(st);
    int n = 0, rc = SQLITE_DONE;
    // Reading stops at max even when rows remain. rc then stays SQLITE_ROW, which the return still
    // treats as success.
    while (n < max && (rc = engine_step(st)) == SQLITE_ROW) {
        oem_user_info &u = out[n++];
        // Zeroing first and copying at most size-1 bytes keeps name and password terminated. A
        // NULL text column leaves its field empty.
        memset(&u, 0, sizeof u);
        u.id = sqlite3_column_int(st, 0);
        u.enable = sqlite3_column_int(st, 1);
        const unsigned char *t = sqlite3_column_text(st, 2);
        if (t)
            strncpy(u.name, (const char *)t, sizeof u.name - 1);
        t = sqlite3_column_text(st, 3);
        if (t)
            strncpy(u.password, (const char *)t, sizeof u.password - 1);
        u.type = sqlite3_column_int(st, 4);
        u.permission = sqlite3_column_int(st, 5);
        u.remotePermission = sqlite3_column_int(st, 6);
    }
    if (count)
        *count = n;
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? 0 : -1;
}
