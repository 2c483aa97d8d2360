// Record families: registry, SQL derived from field tables, generic row
// reads and writes.

#include "store/store_internal.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Families registered at run time.
constexpr int kMaxFamilies = 512;
// Holds the families added by store_register_family, indexed after the ones the linker section
// declares. kMaxFamilies bounds them, and any beyond it are dropped.
const StoreFamily *g_families[kMaxFamilies];
int g_family_count;

// A family's SQL, made when first needed and kept for the process: its
// quoted column names at once, each statement the first time it is used (a
// request uses one or two of them).
struct FamilySql {
    // Comes from store_table and is spliced into every statement below.
    std::string table; // quoted
    // Each field's quoted column name, in field order. A later name equal to an earlier one
    // regardless of case gets "_" and its index.
    std::vector<std::string> cols;
    std::string list; // the columns, comma-separated
    std::string insert;
    // Indexed by n in 0..key_count, which is why these three are sized key_count + 1. An empty
    // string means the statement is not built yet.
    std::vector<std::string> select; // by number of matched keys
    std::vector<std::string> del;
    std::vector<std::string> count;
};

std::mutex &sql_mu()
{
    // Constructed on first use, so callers running during static initialisation still find it
    // ready.
    static std::mutex mu;
    return mu;
}

// Under sql_mu. The map only grows, and a family's strings never move.
FamilySql &family_sql_locked(const StoreFamily *f)
{
    // Entries of an unordered_map keep their address across rehashing, so references handed out
    // stay valid after the lock is released.
    static std::unordered_map<const StoreFamily *, FamilySql> cache;
    auto it = cache.find(f);
    if (it != cache.end())
        return it->second;
    // Every request that reads a family makes its list once: each string is
    // sized up front and the names' lengths are taken once, which keeps a
    // wide family's list from costing more than its SELECT's parse.
    FamilySql s;
    s.table = store_table(f);
    std::vector<size_t> lens(f->field_count);
    size_t total = 0;
    for (uint32_t k = 0; k < f->field_count; ++k)
        total += (lens[k] = strlen(f->fields[k].column)) + 3;
    s.list.reserve(total);
    s.cols.reserve(f->field_count);
    for (uint32_t k = 0; k < f->field_count; ++k) {
        const char *name = f->fields[k].column;
        std::string q;
        q.reserve(lens[k] + 2);
        q += '"';
        q.append(name, lens[k]);
        // Example: fields "Mode" at index 2 and "mode" at index 5 become "Mode" and "mode_5". The
        // table then never has two columns that SQL treats as one name.
        for (uint32_t j = 0; j < k; ++j)
            if (lens[j] == lens[k] && strcasecmp(f->fields[j].column, name) == 0) {
                q += '_';
                q += std::to_string(k);
            }
        q += '"';
        if (k)
            s.list += ',';
        s.list += q;
        s.cols.push_back(std::move(q));
    }
    s.select.resize(f->key_count + 1);
    s.del.resize(f->key_count + 1);
    s.count.resize(f->key_count + 1);
    // s is moved into the map, and the reference returned is the map's copy.
    return cache.emplace(f, std::move(s)).first->second;
}

// Matches the first n key fields, which are the family's first fields. With n = 2 and keys a and b
// this gives WHERE "a"=? AND "b"=?. With n = 0 there is no WHERE at all.
std::string where_keys(const FamilySql &s, int n)
{
    std::string w;
    for (int i = 0; i < n; ++i) {
        w += i ? " AND " : " WHERE ";
        w += s.cols[(size_t)i] + "=?";
    }
    return w;
}

// Orders by every key field regardless of how many are matched, so reads come back in key order.
std::string order_keys(const StoreFamily *f, const FamilySql &s)
{
    std::string o;
    for (uint32_t i = 0; i < f->key_count; ++i)
        o += (i ? "," : " ORDER BY ") + s.cols[i];
    return o;
}

enum SqlKind { SQL_INSERT, SQL_SELECT, SQL_DELETE, SQL_COUNT };

// The statement of a kind, matching the first n keys (n within 0..key_count).
const std::string &family_statement(const StoreFamily *f, SqlKind kind, int n)
{
    // Held while the string is built. The returned reference stays usable afterwards, because a
    // built statement is never assigned again.
    std::lock_guard<std::mutex> g(sql_mu());
    FamilySql &s = family_sql_locked(f);
    const std::string &table = s.table;
    switch (kind) {
    case SQL_INSERT:
        if (s.insert.empty()) {
            std::string marks;
            for (uint32_t i = 0; i < f->field_count; ++i)
                marks += i ? ",?" : "?";
            // INSERT OR REPLACE makes a write whose unique key already exists replace that row
            // instead of failing.
            s.insert = "INSERT OR REPLACE INTO " + table + "(" + s.list + ") VALUES(" + marks + ")";
        }
        return s.insert;
    case SQL_SELECT:
        if (s.select[(size_t)n].empty())
            s.select[(size_t)n] = "SELECT " + s.list + " FROM " + table + where_keys(s, n) + order_keys(f, s);
        return s.select[(size_t)n];
    case SQL_DELETE:
        if (s.del[(size_t)n].empty())
            s.del[(size_t)n] = "DELETE FROM " + table + where_keys(s, n);
        return s.del[(size_t)n];
    case SQL_COUNT:
    // Any other kind falls through to the count statement.
    default:
        if (s.count[(size_t)n].empty())
            s.count[(size_t)n] = "SELECT count(*) FROM " + table + where_keys(s, n);
        return s.count[(size_t)n];
    }
}

} // namespace

// The reference stays valid after the lock is released, since a family's columns are built once
// and never changed.
const std::string &store_column(const StoreFamily *f, uint32_t i)
{
    std::lock_guard<std::mutex> g(sql_mu());
    return family_sql_locked(f).cols[i];
}

namespace {

void bind_keys(sqlite3_stmt *st, const StoreFamily *f, const void *key_rec, int n)
{
    // Parameters are numbered from 1, so key field i binds to parameter i + 1.
    for (int i = 0; i < n; ++i)
        store_bind_field(st, i + 1, f->fields[i], key_rec);
}

int clamp_keys(const StoreFamily *f, int match_keys)
{
    // Example: with two keys, -1 gives 0 (every row) and 5 gives 2 (both keys).
    if (match_keys < 0)
        return 0;
    return match_keys > (int)f->key_count ? (int)f->key_count : match_keys;
}

int insert_row(EngineConn *c, const StoreFamily *f, const void *rec)
{
    sqlite3_stmt *st = engine_prepare(c, family_statement(f, SQL_INSERT, 0).c_str());
    if (!st)
        return -1;
    StmtScope scope(st);
    for (uint32_t i = 0; i < f->field_count; ++i)
        store_bind_field(st, (int)i + 1, f->fields[i], rec);
    // Only SQLITE_DONE counts as success; any other step result gives -1.
    return engine_step(st) == SQLITE_DONE ? 0 : -1;
}

// With n = 0 the statement has no WHERE, so every row of the table is deleted.
int delete_matching(EngineConn *c, const StoreFamily *f, const void *key_rec, int n)
{
    sqlite3_stmt *st = engine_prepare(c, family_statement(f, SQL_DELETE, n).c_str());
    if (!st)
        return -1;
    StmtScope scope(st);
    bind_keys(st, f, key_rec, n);
    return engine_step(st) == SQLITE_DONE ? 0 : -1;
}

// Reads matching rows into a plain byte vector of whole records.
int select_rows(EngineConn *c, const StoreFamily *f, const void *key_rec, int n, int max,
                std::vector<unsigned char> *out, int *count)
{
    *count = 0;
    sqlite3_stmt *st = engine_prepare(c, family_statement(f, SQL_SELECT, n).c_str());
    if (!st)
        return -1;
    StmtScope scope(st);
    bind_keys(st, f, key_rec, n);
    // The cap (max < 0: none) is the loop's, not a bound LIMIT: binding a
    // value the planner may use expires the statement, and every request
    // would prepare its SELECT twice.
    int rc = SQLITE_DONE;
    while ((max < 0 || *count < max) && (rc = engine_step(st)) == SQLITE_ROW) {
        // The vector grows by one whole record per row, so records stay contiguous for the
        // caller's memcpy.
        size_t at = out->size();
        out->resize(at + f->record_size);
        unsigned char *rec = out->data() + at;
        // Zeroed first so that padding and bytes no field covers read as zero.
        memset(rec, 0, f->record_size);
        for (uint32_t i = 0; i < f->field_count; ++i)
            store_column_to_field(st, (int)i, f->fields[i], rec);
        ++*count;
    }
    // SQLITE_ROW here means the cap stopped the loop with rows left, which still counts as
    // success.
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? 0 : -1;
}

} // namespace

// ---------------------------------------------------------------------------

// The section's bounds, set by the linker; weak, so that a program that
// declares no family still links.
extern "C" {
extern const StoreFamily *const __start_nvr_store_families[] __attribute__((weak));
extern const StoreFamily *const __stop_nvr_store_families[] __attribute__((weak));
}

namespace {
int declared_count()
{
    // A weak symbol with no definition has a null address, so a missing section means no declared
    // families. Otherwise the pointer difference is the entry count.
    return __start_nvr_store_families ? (int)(__stop_nvr_store_families - __start_nvr_store_families) : 0;
}
} // namespace

void store_register_family(const StoreFamily *family)
{
    // A table written for the JSON codecs alone has no columns to make.
    if (!family || !store_fields_valid(family->fields, family->field_count, family->record_size))
        return;
    // Duplicates are found by pointer among declared and registered families alike, so registering
    // a declared family again changes nothing.
    for (int i = 0; i < store_family_count(); ++i)
        if (store_family_at(i) == family)
            return;
    // Past kMaxFamilies a family is dropped without any error.
    if (g_family_count < kMaxFamilies)
        g_families[g_family_count++] = family;
}

// Indices 0..declared-1 are the section's families, and the rest are the registered ones in
// registration order.
int store_family_count() { return declared_count() + g_family_count; }

const StoreFamily *store_family_at(int index)
{
    const int declared = declared_count();
    if (index >= 0 && index < declared)
        return __start_nvr_store_families[index];
    index -= declared;
    // Any index outside both ranges gives nullptr.
    return index >= 0 && index < g_family_count ? g_families[index] : nullptr;
}

const StoreFamily *store_find_family(const char *name)
{
    if (!name)
        return nullptr;
    const int n = store_family_count();
    // Names are compared exactly, case included, and the first family with the name wins.
    for (int i = 0; i < n; ++i)
        if (strcmp(store_family_at(i)->name, name) == 0)
            return store_family_at(i);
    return nullptr;
}

const StoreField *store_find_field(const StoreFamily *f, const char *name)
{
    if (!f || !name)
        return nullptr;
    // Compares the declared, unquoted names exactly, case included.
    for (uint32_t i = 0; i < f->field_count; ++i)
        if (strcmp(f->fields[i].column, name) == 0)
            return &f->fields[i];
    return nullptr;
}

void store_bind_field(sqlite3_stmt *st, int idx, const StoreField &fd, const void *rec)
{
    // memcpy reads each value without assuming that p is aligned for its type.
    const char *p = (const char *)rec + fd.offset;
    switch (fd.type) {
    case FieldType::I32: {
        int32_t v;
        memcpy(&v, p, 4);
        sqlite3_bind_int(st, idx, v);
        break;
    }
    case FieldType::U32: {
        uint32_t v;
        memcpy(&v, p, 4);
        // Bound as 64-bit so that values above INT32_MAX stay positive in the table.
        sqlite3_bind_int64(st, idx, v);
        break;
    }
    case FieldType::I64: {
        int64_t v;
        memcpy(&v, p, 8);
        sqlite3_bind_int64(st, idx, v);
        break;
    }
    case FieldType::U64: {
        uint64_t v;
        memcpy(&v, p, 8);
        // Values above INT64_MAX are stored as negative integers. The reader copies the 64 bits
        // back, so 0xFFFFFFFFFFFFFFFF goes in as -1 and comes out unchanged.
        sqlite3_bind_int64(st, idx, (int64_t)v);
        break;
    }
    case FieldType::Text:
        // Only the bytes before the first NUL within the field's width are bound, so a full-width
        // field without a terminator is still read within the record. SQLITE_TRANSIENT makes
        // SQLite copy them.
        sqlite3_bind_text(st, idx, p, (int)strnlen(p, fd.width), SQLITE_TRANSIENT);
        break;
    case FieldType::I32s:
    case FieldType::Bytes:
    default: // narrow integers, which the store keeps as bytes
        // The field's full width is bound as a blob, so fixed arrays round-trip byte for byte.
        sqlite3_bind_blob(st, idx, p, (int)fd.width, SQLITE_TRANSIENT);
        break;
    case FieldType::F64: {
        double v;
        memcpy(&v, p, 8);
        sqlite3_bind_double(st, idx, v);
        break;
    }
    }
}

void store_column_to_field(sqlite3_stmt *st, int col, const StoreField &fd, void *rec)
{
    char *p = (char *)rec + fd.offset;
    switch (fd.type) {
    case FieldType::I32: {
        int32_t v = (int32_t)sqlite3_column_int64(st, col);
        memcpy(p, &v, 4);
        break;
    }
    case FieldType::U32: {
        // Read as 64-bit and cut to 32 bits, which undoes the 64-bit bind of U32 values.
        uint32_t v = (uint32_t)sqlite3_column_int64(st, col);
        memcpy(p, &v, 4);
        break;
    }
    case FieldType::I64:
    case FieldType::U64: {
        int64_t v = sqlite3_column_int64(st, col);
        memcpy(p, &v, 8);
        break;
    }
    case FieldType::Text: {
        memset(p, 0, fd.width);
        const unsigned char *t = sqlite3_column_text(st, col);
        int n = sqlite3_column_bytes(st, col);
        if (t && fd.width)
            memcpy(p, t, (size_t)n < fd.width - 1 ? (size_t)n : fd.width - 1);
        break;
    }
    case FieldType::I32s:
    case FieldType::Bytes:
    default: {
        memset(p, 0, fd.width);
        const void *b = sqlite3_column_blob(st, col);
        int n = sqlite3_column_bytes(st, col);
        if (b)
            memcpy(p, b, (size_t)n < fd.width ? (size_t)n : fd.width);
        break;
    }
    case FieldType::F64: {
        double v = sqlite3_column_double(st, col);
        memcpy(p, &v, 8);
        break;
    }
    }
}

int store_read_row(const char *db, const StoreFamily *f, const void *key_rec, void *out)
{
    // Returns 0 when a row was found and -1 on error. It returns 1 when none matched, and out then
    // holds only the key fields with the rest zero.
    if (!f || !key_rec || !out)
        return -1;
    // key_rec may be out itself: take the key before clearing.
    std::vector<unsigned char> keyed(f->record_size, 0);
    for (uint32_t i = 0; i < f->key_count; ++i)
        memcpy(keyed.data() + f->fields[i].offset, (const char *)key_rec + f->fields[i].offset, f->fields[i].width);
    memcpy(out, keyed.data(), f->record_size);
    EngineConn *c = store_conn(db, f->group);
    if (!c)
        return -1;
    EngineLock lk(c);
    std::vector<unsigned char> rows;
    int n = 0;
    // All key fields are matched, and at most one row is read.
    if (select_rows(c, f, keyed.data(), (int)f->key_count, 1, &rows, &n) != 0)
        return -1;
    if (n == 0)
        return 1;
    memcpy(out, rows.data(), f->record_size);
    return 0;
}

int store_read_rows(const char *db, const StoreFamily *f, const void *key_rec, int match_keys, void *out, int max,
                    int *count)
{
    if (count)
        *count = 0;
    // out must have room for max whole records. max 0 is allowed and reads nothing. match_keys of
    // 0 or less reads the whole table.
    if (!f || !out || max < 0 || (match_keys > 0 && !key_rec))
        return -1;
    EngineConn *c = store_conn(db, f->group);
    if (!c)
        return -1;
    EngineLock lk(c);
    std::vector<unsigned char> rows;
    int n = 0;
    if (select_rows(c, f, key_rec, clamp_keys(f, match_keys), max, &rows, &n) != 0)
        return -1;
    if (n)
        memcpy(out, rows.data(), (size_t)n * f->record_size);
    if (count)
        *count = n;
    return 0;
}

// One record is written as a batch of one, in its own transaction.
int store_write_row(const char *db, const StoreFamily *f, const void *rec) { return store_write_rows(db, f, rec, 1); }

int store_write_rows(const char *db, const StoreFamily *f, const void *recs, int count)
{
    if (!f || (!recs && count > 0) || count < 0)
        return -1;
    EngineConn *c = store_conn(db, f->group);
    if (!c)
        return -1;
    EngineTxn t(c);
    if (!t.ok)
        return -1;
    // A failing insert returns -1 before commit is reached.
    for (int i = 0; i < count; ++i)
        if (insert_row(c, f, (const char *)recs + (size_t)i * f->record_size) != 0)
            return -1;
    return t.commit();
}

int store_replace_rows(const char *db, const StoreFamily *f, const void *key_rec, int match_keys, const void *recs,
                       int count)
{
    // key_rec is required even when match_keys is 0. In that case every row of the table is
    // deleted before the inserts.
    if (!f || !key_rec || (!recs && count > 0) || count < 0)
        return -1;
    EngineConn *c = store_conn(db, f->group);
    if (!c)
        return -1;
    EngineTxn t(c);
    if (!t.ok)
        return -1;
    // The delete and the inserts share one transaction, so rows matching the first match_keys keys
    // are swapped for the new set at one commit. For example, with keys (chn, id) and match_keys
    // 1, every row of that chn is replaced.
    if (delete_matching(c, f, key_rec, clamp_keys(f, match_keys)) != 0)
        return -1;
    for (int i = 0; i < count; ++i)
        if (insert_row(c, f, (const char *)recs + (size_t)i * f->record_size) != 0)
            return -1;
    return t.commit();
}

int store_delete_rows(const char *db, const StoreFamily *f, const void *key_rec, int match_keys)
{
    if (!f || (match_keys > 0 && !key_rec))
        return -1;
    EngineConn *c = store_conn(db, f->group);
    if (!c)
        return -1;
    EngineTxn t(c);
    if (!t.ok)
        return -1;
    // A match_keys of 0 or less deletes every row of the table.
    if (delete_matching(c, f, key_rec, clamp_keys(f, match_keys)) != 0)
        return -1;
    return t.commit();
}

int store_count_rows(const char *db, const StoreFamily *f, const void *key_rec, int match_keys)
{
    if (!f || (match_keys > 0 && !key_rec))
        return -1;
    EngineConn *c = store_conn(db, f->group);
    if (!c)
        return -1;
    EngineLock lk(c);
    int n = clamp_keys(f, match_keys);
    sqlite3_stmt *st = engine_prepare(c, family_statement(f, SQL_COUNT, n).c_str());
    if (!st)
        return -1;
    StmtScope scope(st);
    bind_keys(st, f, key_rec, n);
    if (engine_step(st) != SQLITE_ROW)
        return -1;
    // The count itself is the result, and -1 means an error.
    return sqlite3_column_int(st, 0);
}

int store_copy_rows(const char *db, const StoreFamily *f, const void *key_rec, int match_keys, const char *chan_field,
                    uint64_t mask)
{
    if (!f || !key_rec)
        return -1;
    // Copies all rows matching the first match_keys keys to every other channel set in mask,
    // deleting that channel's matching rows first. With src 1 and mask 0b110, only channel 2 gets
    // copies.
    int n = clamp_keys(f, match_keys);
    int chan_index = -1;
    for (int i = 0; i < n; ++i)
        if (chan_field && strcmp(f->fields[i].column, chan_field) == 0)
            chan_index = i;
    // The channel must be one of the matched keys, or the copies would
    // replace rows of other channels.
    if (chan_index < 0 || f->fields[chan_index].type != FieldType::I32)
        return -1;
    const StoreField &cf = f->fields[chan_index];
    int32_t src;
    memcpy(&src, (const char *)key_rec + cf.offset, 4);

    EngineConn *c = store_conn(db, f->group);
    if (!c)
        return -1;
    EngineTxn t(c);
    if (!t.ok)
        return -1;
    std::vector<unsigned char> rows;
    int count = 0;
    // Source rows are read inside the same transaction, before any channel is rewritten, and with
    // no cap.
    if (select_rows(c, f, key_rec, n, -1, &rows, &count) != 0)
        return -1;
    // key_rec was checked non-null above, so key always holds a whole record in which to vary the
    // channel.
    std::vector<unsigned char> key(key_rec == nullptr ? 0 : f->record_size);
    memcpy(key.data(), key_rec, f->record_size);
    for (int32_t ch = 0; ch < 64; ++ch) {
        if (!(mask >> ch & 1) || ch == src)
            continue;
        memcpy(key.data() + cf.offset, &ch, 4);
        if (delete_matching(c, f, key.data(), n) != 0)
            return -1;
        for (int i = 0; i < count; ++i) {
            unsigned char *rec = rows.data() + (size_t)i * f->record_size;
            // The source rows are changed in place. Each pass overwrites the channel field again,
            // so nothing else carries over between channels.
            memcpy(rec + cf.offset, &ch, 4);
            if (insert_row(c, f, rec) != 0)
                return -1;
        }
    }
    return t.commit();
}

int store_copy_record(const char *db, const StoreFamily *f, const void *rec, const char *chan_field, uint64_t mask)
{
    const StoreField *cf = store_find_field(f, chan_field);
    // The pointer difference is the field's index, which must fall among the key fields. A null f
    // already yields a null cf.
    if (!f || !rec || !cf || cf->type != FieldType::I32 || (uint32_t)(cf - f->fields) >= f->key_count)
        return -1;
    EngineConn *c = store_conn(db, f->group);
    if (!c)
        return -1;
    std::vector<unsigned char> copy((const unsigned char *)rec, (const unsigned char *)rec + f->record_size);
    EngineTxn t(c);
    if (!t.ok)
        return -1;
    // Unlike store_copy_rows, this does not skip the record's own channel. Each masked channel,
    // its own included, gets the record through INSERT OR REPLACE.
    for (int32_t ch = 0; ch < 64; ++ch) {
        if (!(mask >> ch & 1))
            continue;
        memcpy(copy.data() + cf->offset, &ch, 4);
        if (insert_row(c, f, copy.data()) != 0)
            return -1;
    }
    return t.commit();
}

int copy_table_column_int(const char *db, const char *table, const char *column, int value, uint64_t mask,
                          const char *id_column)
{
    // Names become SQL text, so only names the store itself declared pass.
    const StoreFamily *f = store_find_family(table);
    const StoreField *col = store_find_field(f, column);
    const StoreField *id = store_find_field(f, id_column);
    if (!f || !col || !id) {
        engine_set_error("copy_table_column_int: unknown table or column");
        return -1;
    }
    // Only integer columns can take the bound int. The id column's type is not checked.
    if (col->type != FieldType::I32 && col->type != FieldType::U32 && col->type != FieldType::I64 &&
        col->type != FieldType::U64)
        return -1;
    EngineConn *c = store_conn(db, f->group);
    if (!c)
        return -1;
    // Table and column names come quoted from the family's cache, never from the caller's text.
    std::string sql = "UPDATE " + store_table(f) + " SET " + store_column(f, (uint32_t)(col - f->fields)) +
                      "=? WHERE " + store_column(f, (uint32_t)(id - f->fields)) + "=?";
    EngineTxn t(c);
    if (!t.ok)
        return -1;
    sqlite3_stmt *st = engine_prepare(c, sql.c_str());
    if (!st)
        return -1;
    // Each set bit i updates the rows whose id column equals i. For example, mask 0x5 sets the
    // column in the rows with id 0 and id 2.
    for (int i = 0; i < 64; ++i) {
        if (!(mask >> i & 1))
            continue;
        // The statement is reset before rebinding, as SQLite requires for a statement that has
        // been stepped.
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, value);
        sqlite3_bind_int(st, 2, i);
        if (engine_step(st) != SQLITE_DONE) {
            sqlite3_reset(st);
            return -1;
        }
    }
    sqlite3_reset(st);
    return t.commit();
}

// ---------------------------------------------------------------------------
// Typed calls of families keyed by one int32 (STORE_RECORD_OPS)

namespace {

bool keyed_by(const StoreFamily *f, uint32_t key_offset)
{
    // Only families with a single I32 key at key_offset qualify for the keyed calls.
    return f && f->key_count == 1 && f->fields[0].type == FieldType::I32 && f->fields[0].offset == key_offset;
}

int32_t key_of(const void *rec, uint32_t key_offset)
{
    int32_t k;
    memcpy(&k, (const char *)rec + key_offset, 4);
    return k;
}

} // namespace

int store_read_keyed(const char *db, const StoreFamily *f, uint32_t key_offset, int max, void *out, int key)
{
    if (!out || !keyed_by(f, key_offset))
        return -1;
    memset(out, 0, f->record_size);
    // out always carries the key, even when the key is out of range or the row is missing.
    int32_t k = key;
    memcpy((char *)out + key_offset, &k, 4);
    // Keys outside 0..max-1 report not found (1) without a query. For example, max 16 with key 16
    // gives 1.
    if (key < 0 || key >= max)
        return 1;
    return store_read_row(db, f, out, out);
}

int store_write_keyed(const char *db, const StoreFamily *f, uint32_t key_offset, int max, const void *recs, int count)
{
    if (!keyed_by(f, key_offset) || count < 0 || (!recs && count > 0))
        return -1;
    // A record outside the family's rows would never be listed as one of
    // them, and a cleared one (key 0) would replace row 0: all or nothing.
    for (int i = 0; i < count; ++i) {
        int32_t k = key_of((const char *)recs + (size_t)i * f->record_size, key_offset);
        if (k < 0 || k >= max) {
            // For example, key 16 with max 16 sets the error "<family name>: key 16 outside
            // 0..15", and nothing is written.
            engine_set_error("%s: key %d outside 0..%d", f->name, k, max - 1);
            return -1;
        }
    }
    return store_write_rows(db, f, recs, count);
}

int store_copy_keyed(const char *db, const StoreFamily *f, uint32_t key_offset, int max, const void *rec, uint64_t mask)
{
    if (!rec || !keyed_by(f, key_offset))
        return -1;
    // A max of 0 or less leaves no rows to copy to, so the call succeeds with nothing written.
    if (max <= 0)
        return 0;
    // Keeps only channels 0..max-1, so max 16 turns the mask into mask & 0xFFFF. The shift is
    // skipped when max is 64 or more, where it would exceed the 64-bit width.
    if (max < 64)
        mask &= (1ull << max) - 1;
    // The record also goes to its own key if that bit is set, since store_copy_record does not
    // skip it.
    return store_copy_record(db, f, rec, f->fields[0].column, mask);
}
