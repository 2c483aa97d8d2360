// Opening a store: tables derived from the registered families, the factory
// defaults for a new store, and the additions a newer build brings to an
// older one. A stamp of the schema and defaults in the file's user_version
// makes the normal open one cheap check.
//
// The family tables live in group files beside the database file, each
// attached when first needed; the parameters, the schedules and the
// defaults' hashes live in the "settings" group file. The database file
// itself keeps only the stamp: SQLite reads the schema of every file on a
// connection before its first statement, so a request that reads one
// family reads two small schemas and nothing else. A store of an earlier
// build (or an imported profile) has these tables in the database file:
// bringing it up to date moves them into their group files, in the same
// transaction.

#include "store/schedule_codec.h"
#include "store/store_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace {

const auto &kGroups = kStoreGroups;
constexpr const char *kSettings = kStoreGroups[kStoreSettingsGroup];
constexpr int kMaxAttached = 10; // SQLite's limit on attached files
static_assert(sizeof kGroups / sizeof kGroups[0] < kMaxAttached);

std::string group_path(const char *db, const char *group)
{
    std::string p = db;
    if (p.size() > 3 && p.compare(p.size() - 3, 3, ".db") == 0)
        p.resize(p.size() - 3);
    return p + "-" + group + ".db";
}

// Before a transaction: every group file, made when missing (a fresh store
// is made inside a transaction, and a transaction may use any family).
int attach_all(EngineConn *c)
{
    for (const char *g : kGroups)
        if (engine_attach(c, g, group_path(engine_device_path(c), g).c_str(), true) != 0)
            return -1;
    return 0;
}

uint32_t fnv(uint32_t h, const void *p, size_t n)
{
    const unsigned char *b = (const unsigned char *)p;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ b[i]) * 16777619u;
    return h;
}
uint32_t fnv_str(uint32_t h, const char *s) { return fnv(h, s, strlen(s) + 1); }

// Changes whenever a family, a field or the defaults change. Families are
// summed so that the registration order (link order) does not matter.
int schema_stamp()
{
    uint32_t sum = 0;
    for (int i = 0; i < store_family_count(); ++i) {
        const StoreFamily *f = store_family_at(i);
        uint32_t h = f->hash;
        const int group = (int)f->group;
        h = fnv(h, &group, sizeof group);
        sum += h;
    }
    uint32_t h = fnv_str(2166136261u, "nvr-store-3");
    h = fnv(h, &sum, 4);
    h = fnv_str(h, nvr_factory_defaults_hash);
    return (int)(h & 0x7fffffff) | 1; // never 0, the stamp of a new file
}

int read_user_version(EngineConn *c)
{
    sqlite3_stmt *st = engine_prepare(c, "PRAGMA user_version");
    if (!st)
        return -1;
    StmtScope scope(st);
    return engine_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
}

// A column's declared type. Every request process parses the whole schema
// once before its first statement, so a fresh table declares only what the
// engine needs: the key columns their type (a single integer key stays the
// row id, without an index of its own), the others nothing at all. Values
// keep the type they are written with, since every write binds each column
// by its field's type, and a read takes NULL as 0 or "". A column a newer
// build adds to rows that exist already gets a default instead, so that
// those rows read what the fresh ones do.
const char *sql_type(StoreFieldType t, bool added, bool key)
{
    if (!added && !key)
        return "";
    switch (t) {
    case SF_TEXT:
        return added ? " TEXT NOT NULL DEFAULT ''" : " TEXT";
    case SF_I32S:
    case SF_BYTES:
        return " BLOB";
    case SF_F64:
        return added ? " REAL NOT NULL DEFAULT 0" : " REAL";
    default:
        return added ? " INTEGER NOT NULL DEFAULT 0" : " INTEGER";
    }
}

std::string quoted(const char *name) { return std::string("\"") + name + "\""; }

// schema.table
std::string qualified(const char *schema, const char *name) { return quoted(schema) + "." + quoted(name); }

bool table_exists(EngineConn *c, const char *schema, const char *name)
{
    std::string sql = "SELECT 1 FROM " + quoted(schema) + ".sqlite_master WHERE type='table' AND name=?";
    sqlite3_stmt *st = engine_prepare(c, sql.c_str());
    if (!st)
        return false;
    StmtScope scope(st);
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    return engine_step(st) == SQLITE_ROW;
}

int create_family_table(EngineConn *c, const char *schema, const StoreFamily *f)
{
    std::string sql = "CREATE TABLE " + qualified(schema, f->name) + "(";
    for (uint32_t i = 0; i < f->field_count; ++i)
        sql += store_column(f, i) + sql_type(f->fields[i].type, false, i < f->key_count) + ",";
    sql += "PRIMARY KEY(";
    for (uint32_t i = 0; i < f->key_count; ++i)
        sql += (i ? "," : "") + store_column(f, i);
    sql += "))";
    return engine_exec(c, sql.c_str()) == SQLITE_OK ? 0 : -1;
}

// The columns a table has.
int table_columns(EngineConn *c, const char *schema, const char *name, std::vector<std::string> *have)
{
    std::string q = "PRAGMA " + quoted(schema) + ".table_info(" + quoted(name) + ")";
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(engine_sqlite(c), q.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return -1;
    while (sqlite3_step(st) == SQLITE_ROW)
        have->emplace_back((const char *)sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
    return 0;
}

bool has_column(const std::vector<std::string> &have, const std::string &col)
{
    for (auto &h : have)
        if (strcasecmp(("\"" + h + "\"").c_str(), col.c_str()) == 0)
            return true;
    return false;
}

// A newer build may add fields to a family: add their columns.
int add_missing_columns(EngineConn *c, const char *schema, const StoreFamily *f)
{
    std::vector<std::string> have;
    if (table_columns(c, schema, f->name, &have) != 0)
        return -1;
    for (uint32_t i = 0; i < f->field_count; ++i) {
        const std::string &col = store_column(f, i);
        if (has_column(have, col))
            continue;
        std::string sql = "ALTER TABLE " + qualified(schema, f->name) + " ADD COLUMN " + col +
                          sql_type(f->fields[i].type, true, false);
        if (engine_exec(c, sql.c_str()) != SQLITE_OK)
            return -1;
    }
    return 0;
}

// "{n}" and "{n+1}" in default texts become the row's @each value.
std::string expand(const char *text, int n)
{
    std::string out;
    for (const char *p = text; *p;) {
        if (strncmp(p, "{n}", 3) == 0) {
            out += std::to_string(n);
            p += 3;
        } else if (strncmp(p, "{n+1}", 5) == 0) {
            out += std::to_string(n + 1);
            p += 5;
        } else {
            out += *p++;
        }
    }
    return out;
}

int row_from_json(const StoreFamily *f, json_object *row, void *rec, const char *each_field, int n)
{
    memset(rec, 0, f->record_size);
    json_object_object_foreach(row, key, val)
    {
        if (key[0] == '@')
            continue;
        const StoreField *fd = store_find_field(f, key);
        if (!fd) {
            engine_set_error("factory defaults: %s has no field %s", f->name, key);
            return -1;
        }
        if (each_field && fd->type == SF_TEXT && json_object_is_type(val, json_type_string)) {
            json_object *t = json_object_new_string(expand(json_object_get_string(val), n).c_str());
            int rc = store_field_from_json(*fd, t, rec);
            json_object_put(t);
            if (rc != 0)
                return -1;
        } else if (store_field_from_json(*fd, val, rec) != 0) {
            engine_set_error("factory defaults: %s.%s has a value of the wrong kind", f->name, key);
            return -1;
        }
    }
    if (each_field) {
        const StoreField *fd = store_find_field(f, each_field);
        if (!fd || fd->type != SF_I32) {
            engine_set_error("factory defaults: %s has no integer field %s", f->name, each_field);
            return -1;
        }
        int32_t v = n;
        memcpy((char *)rec + fd->offset, &v, 4);
    }
    return 0;
}

// Calls fn(n) for the values of an "@each": ["field", from, to] member, or
// once with n = 0 when there is none. Returns the field name through *field.
template <typename Fn>
int for_each_value(json_object *obj, const char **field, Fn fn)
{
    json_object *each = nullptr;
    *field = nullptr;
    if (!json_object_object_get_ex(obj, "@each", &each))
        return fn(0);
    if (!json_object_is_type(each, json_type_array) || json_object_array_length(each) != 3) {
        engine_set_error("factory defaults: @each must be [field, from, to]");
        return -1;
    }
    *field = json_object_get_string(json_object_array_get_idx(each, 0));
    int from = json_object_get_int(json_object_array_get_idx(each, 1));
    int to = json_object_get_int(json_object_array_get_idx(each, 2));
    for (int n = from; n <= to; ++n)
        if (fn(n) != 0)
            return -1;
    return 0;
}

int insert_default_rows(EngineConn *c, const StoreFamily *f, json_object *rows)
{
    if (!rows)
        return 0;
    if (!json_object_is_type(rows, json_type_array)) {
        engine_set_error("factory defaults: rows of %s must be an array", f->name);
        return -1;
    }
    std::vector<unsigned char> rec(f->record_size);
    std::string sql = "INSERT OR IGNORE INTO " + qualified(store_family_group(f), f->name) + "(";
    std::string marks;
    for (uint32_t i = 0; i < f->field_count; ++i) {
        sql += (i ? "," : "") + store_column(f, i);
        marks += i ? ",?" : "?";
    }
    sql += ") VALUES(" + marks + ")";
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(engine_sqlite(c), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return -1;
    int rc = 0;
    for (size_t r = 0; rc == 0 && r < json_object_array_length(rows); ++r) {
        json_object *row = json_object_array_get_idx(rows, r);
        if (!json_object_is_type(row, json_type_object)) {
            engine_set_error("factory defaults: a row of %s is not an object", f->name);
            rc = -1;
            break;
        }
        const char *each = nullptr;
        rc = for_each_value(row, &each, [&](int n) {
            if (row_from_json(f, row, rec.data(), each, n) != 0)
                return -1;
            sqlite3_reset(st);
            for (uint32_t i = 0; i < f->field_count; ++i)
                store_bind_field(st, (int)i + 1, f->fields[i], rec.data());
            return engine_step(st) == SQLITE_DONE ? 0 : -1;
        });
    }
    sqlite3_finalize(st);
    return rc;
}

int insert_default_params(EngineConn *c, json_object *params)
{
    if (!params)
        return 0;
    sqlite3_stmt *st = engine_prepare(c, "INSERT OR IGNORE INTO settings.params(key,value) VALUES(?,?)");
    if (!st)
        return -1;
    StmtScope scope(st);
    json_object_object_foreach(params, key, val)
    {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key, -1, SQLITE_TRANSIENT);
        const char *text = json_object_is_type(val, json_type_null) ? "" : json_object_get_string(val);
        sqlite3_bind_text(st, 2, text, -1, SQLITE_TRANSIENT);
        if (engine_step(st) != SQLITE_DONE)
            return -1;
    }
    return 0;
}

// {"table": name, "@each": ["chn", 0, 63] or "chn": n, "days": [[slot...]...]
//  or "everyDay": [slot...]}; slot = [start, end, actionType].
int insert_default_schedules(EngineConn *c, json_object *list)
{
    if (!list)
        return 0;
    sqlite3_stmt *st = engine_prepare(c, "INSERT OR IGNORE INTO settings.schedule(tbl,chn,data) VALUES(?,?,?)");
    if (!st)
        return -1;
    StmtScope scope(st);
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        json_object *e = json_object_array_get_idx(list, i);
        json_object *table = nullptr, *days = nullptr, *every = nullptr, *chn = nullptr;
        json_object_object_get_ex(e, "table", &table);
        json_object_object_get_ex(e, "days", &days);
        json_object_object_get_ex(e, "everyDay", &every);
        json_object_object_get_ex(e, "chn", &chn);
        if (!table || (!days && !every)) {
            engine_set_error("factory defaults: a schedule needs table and days or everyDay");
            return -1;
        }
        auto *s = (week_schedule *)calloc(1, sizeof(week_schedule));
        if (!s)
            return -1;
        for (int d = 0; d < 8; ++d) {
            json_object *slots = every ? every : json_object_array_get_idx(days, (size_t)d);
            if (!slots)
                continue;
            s->day[d].day_set = 1;
            for (size_t k = 0; k < json_object_array_length(slots) && k < 48; ++k) {
                json_object *slot = json_object_array_get_idx(slots, k);
                snprintf(s->day[d].slot[k].start_time, 32, "%s",
                         json_object_get_string(json_object_array_get_idx(slot, 0)));
                snprintf(s->day[d].slot[k].end_time, 32, "%s",
                         json_object_get_string(json_object_array_get_idx(slot, 1)));
                s->day[d].slot[k].action_type = json_object_get_int(json_object_array_get_idx(slot, 2));
            }
        }
        std::string data = schedule_encode(s);
        free(s);
        const char *each = nullptr;
        int rc = for_each_value(e, &each, [&](int n) {
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, json_object_get_string(table), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, each ? n : json_object_get_int(chn));
            sqlite3_bind_text(st, 3, data.c_str(), -1, SQLITE_TRANSIENT);
            return engine_step(st) == SQLITE_DONE ? 0 : -1;
        });
        if (rc != 0)
            return -1;
    }
    return 0;
}

std::string stored_defaults_hash(EngineConn *c, const char *family)
{
    sqlite3_stmt *st = engine_prepare(c, "SELECT hash FROM settings.store_defaults WHERE family=?");
    if (!st)
        return std::string();
    StmtScope scope(st);
    sqlite3_bind_text(st, 1, family, -1, SQLITE_TRANSIENT);
    if (engine_step(st) != SQLITE_ROW)
        return std::string();
    return (const char *)sqlite3_column_text(st, 0);
}

int set_defaults_hash(EngineConn *c, const char *family, const std::string &hash)
{
    sqlite3_stmt *st = engine_prepare(c, "INSERT OR REPLACE INTO settings.store_defaults(family,hash) VALUES(?,?)");
    if (!st)
        return -1;
    StmtScope scope(st);
    sqlite3_bind_text(st, 1, family, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
    return engine_step(st) == SQLITE_DONE ? 0 : -1;
}

// Moves a family's rows from the table in schema from to a new table in its
// group file, the columns the family still has, and drops the old table.
// The last step of a move: the columns cols of schema from's table name
// into the fresh table of the same name in schema to, then from's dropped.
int move_rows(EngineConn *c, const char *from, const char *to, const char *name, const std::string &cols)
{
    if (!cols.empty() && engine_exec(c, ("INSERT INTO " + qualified(to, name) + "(" + cols + ") SELECT " + cols +
                                         " FROM " + qualified(from, name))
                                            .c_str()) != SQLITE_OK)
        return -1;
    return engine_exec(c, ("DROP TABLE " + qualified(from, name)).c_str()) == SQLITE_OK ? 0 : -1;
}

int move_family_table(EngineConn *c, const char *from, const StoreFamily *f)
{
    const char *to = store_family_group(f);
    std::vector<std::string> have;
    if (table_columns(c, from, f->name, &have) != 0)
        return -1;
    if (table_exists(c, to, f->name) && engine_exec(c, ("DROP TABLE " + qualified(to, f->name)).c_str()) != SQLITE_OK)
        return -1;
    if (create_family_table(c, to, f) != 0)
        return -1;
    std::string cols;
    for (uint32_t i = 0; i < f->field_count; ++i)
        if (has_column(have, store_column(f, i)))
            cols += (cols.empty() ? "" : ",") + store_column(f, i);
    return move_rows(c, from, to, f->name, cols);
}

// Puts a family's table in its group file. A table in the database file
// itself (an earlier build's store, or an imported profile) replaces the
// group file's; one in another group file (a family that changed group)
// moves.
int place_family_table(EngineConn *c, const StoreFamily *f)
{
    const char *to = store_family_group(f);
    if (table_exists(c, "main", f->name))
        return move_family_table(c, "main", f);
    if (table_exists(c, to, f->name))
        return add_missing_columns(c, to, f);
    for (const char *g : kGroups)
        if (strcmp(g, to) != 0 && table_exists(c, g, f->name))
            return move_family_table(c, g, f);
    return create_family_table(c, to, f);
}

// The settings group's tables, with the columns an earlier build's
// database file held them with.
struct SettingsTable {
    const char *name;
    const char *columns;
    const char *definition;
};
constexpr SettingsTable kSettingsTables[] = {
    {"params", "key,value", "(key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '')"},
    {"schedule", "tbl,chn,data",
     "(tbl TEXT NOT NULL, chn INTEGER NOT NULL, data TEXT NOT NULL, PRIMARY KEY(tbl, chn))"},
    {"store_defaults", "family,hash", "(family TEXT PRIMARY KEY, hash TEXT NOT NULL)"},
};

// Puts a settings table in the settings file. One in the database file
// itself (an earlier build's store, or an imported profile) replaces the
// settings file's, as a family table does.
int place_settings_table(EngineConn *c, const SettingsTable &t)
{
    const std::string to = qualified(kSettings, t.name);
    if (!table_exists(c, "main", t.name))
        return engine_exec(c, ("CREATE TABLE IF NOT EXISTS " + to + t.definition).c_str()) == SQLITE_OK ? 0 : -1;
    if (engine_exec(c, ("DROP TABLE IF EXISTS " + to).c_str()) != SQLITE_OK ||
        engine_exec(c, ("CREATE TABLE " + to + t.definition).c_str()) != SQLITE_OK)
        return -1;
    return move_rows(c, "main", kSettings, t.name, t.columns);
}

int bring_up_to_date(EngineConn *c, int stamp)
{
    json_object *defaults = json_tokener_parse(nvr_factory_defaults);
    if (!defaults) {
        engine_set_error("factory defaults do not parse");
        return -1;
    }
    json_object *rows = nullptr, *params = nullptr, *schedules = nullptr;
    json_object_object_get_ex(defaults, "rows", &rows);
    json_object_object_get_ex(defaults, "params", &params);
    json_object_object_get_ex(defaults, "schedules", &schedules);

    int rc = 0;
    for (const SettingsTable &t : kSettingsTables)
        if (rc == 0)
            rc = place_settings_table(c, t);
    if (rc == 0 && rows) {
        // A typo in the defaults file would otherwise drop its rows silently.
        json_object_object_foreach(rows, name, val)
        {
            (void)val;
            if (!store_find_family(name)) {
                engine_set_error("factory defaults: no record family %s", name);
                rc = -1;
                break;
            }
        }
    }
    for (int i = 0; rc == 0 && i < store_family_count(); ++i) {
        const StoreFamily *f = store_family_at(i);
        rc = place_family_table(c, f);
        json_object *fam_rows = nullptr;
        if (rc != 0 || !rows || !json_object_object_get_ex(rows, f->name, &fam_rows))
            continue;
        // Default rows are added when the family's defaults are new to this
        // store (new table, or the defaults changed in a newer build), and
        // never over a row the store holds. Rows a user deleted come back
        // only when the family's defaults themselves change.
        std::string hash =
            std::to_string(fnv_str(2166136261u, json_object_to_json_string_ext(fam_rows, JSON_C_TO_STRING_PLAIN)));
        if (stored_defaults_hash(c, f->name) == hash)
            continue;
        rc = insert_default_rows(c, f, fam_rows);
        if (rc == 0)
            rc = set_defaults_hash(c, f->name, hash);
    }
    if (rc == 0)
        rc = insert_default_params(c, params);
    if (rc == 0)
        rc = insert_default_schedules(c, schedules);
    if (rc == 0) {
        std::string sql = "PRAGMA user_version=" + std::to_string(stamp);
        rc = engine_exec(c, sql.c_str()) == SQLITE_OK ? 0 : -1;
    }
    json_object_put(defaults);
    return rc;
}

int ensure_schema(EngineConn *c, const char *device_path)
{
    engine_set_before_begin(c, attach_all);
    int stamp = schema_stamp();
    if (read_user_version(c) == stamp)
        return 0;
    // Two first requests may race here: the write lock makes one of them do
    // the work, the other sees the stamp afterwards.
    EngineTxn t(c);
    if (!t.ok)
        return -1;
    if (read_user_version(c) == stamp)
        return t.commit();
    if (bring_up_to_date(c, stamp) != 0) {
        std::string why = engine_last_error();
        engine_set_error("%s: cannot set up the store: %s", device_path, why.c_str());
        return -1;
    }
    return t.commit();
}

} // namespace

EngineConn *store_conn(const char *db) { return engine_get(db, 0, ensure_schema); }

const char *store_family_group(const StoreFamily *f) { return kGroups[(int)f->group]; }

namespace {
// The store's connection with group file g attached.
EngineConn *conn_with_group(const char *db, const char *g)
{
    EngineConn *c = store_conn(db);
    if (!c || engine_attached(c, g))
        return c;
    return engine_attach(c, g, group_path(db, g).c_str(), false) == 0 ? c : nullptr;
}
} // namespace

EngineConn *store_settings_conn(const char *db) { return conn_with_group(db, kSettings); }

EngineConn *store_family_conn(const char *db, const StoreFamily *f)
{
    return conn_with_group(db, store_family_group(f));
}

int store_group_count() { return (int)(sizeof kGroups / sizeof kGroups[0]); }

const char *store_group_name(int index) { return index >= 0 && index < store_group_count() ? kGroups[index] : nullptr; }

void store_group_path(const char *db, const char *group, char *out, size_t size)
{
    if (size > 0)
        snprintf(out, size, "%s", group_path(db, group).c_str());
}

int store_init(const char *db) { return store_conn(db) ? 0 : -1; }
void store_close(const char *db) { engine_close(db); }
const char *store_last_error() { return engine_last_error(); }
