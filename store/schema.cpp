// Opening a store: its layout checked, tables derived from the registered
// families, the factory defaults for a new store, and the tables, columns
// and default rows a newer build adds. The database file's application_id
// names the layout; its user_version holds a stamp of the schema and
// defaults, so that the normal open is one cheap check.
//
// The family tables live in group files beside the database file, each
// attached when first needed; the parameters, the schedules and the
// defaults' hashes live in the "settings" group file. The database file
// itself keeps only the stamps: SQLite reads the schema of every file on a
// connection before its first statement, so a request that reads one
// family reads two small schemas and nothing else. A file of a layout this
// build does not know is reported and left as it is.

#include "json/fields.h"
#include "platform/paths.h"
#include "store/schedule_codec.h"
#include "store/store_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kSettings = "settings";
// "NVRG": group files beside the database file, rollback journals.
constexpr int kLayout = 0x4e565247;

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
    uint32_t h = fnv(2166136261u, &kLayout, sizeof kLayout);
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
const char *sql_type(FieldType t, bool added, bool key)
{
    if (!added && !key)
        return "";
    switch (t) {
    case FieldType::Text:
        return added ? " TEXT NOT NULL DEFAULT ''" : " TEXT";
    case FieldType::F64:
        return added ? " REAL NOT NULL DEFAULT 0" : " REAL";
    case FieldType::I32:
    case FieldType::U32:
    case FieldType::I64:
    case FieldType::U64:
        return added ? " INTEGER NOT NULL DEFAULT 0" : " INTEGER";
    default: // number arrays, raw bytes and the narrow integers kept as bytes
        return " BLOB";
    }
}

std::string quoted(const char *name) { return std::string("\"") + name + "\""; }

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
    std::string sql = "CREATE TABLE " + (quoted(schema) + "." + quoted(f->name)) + "(";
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
        std::string sql = "ALTER TABLE " + (quoted(schema) + "." + quoted(f->name)) + " ADD COLUMN " + col +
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
        if (each_field && fd->type == FieldType::Text && json_object_is_type(val, json_type_string)) {
            json_object *t = json_object_new_string(expand(json_object_get_string(val), n).c_str());
            int rc = webjson::field_from_json_value(*fd, t, rec);
            json_object_put(t);
            if (rc != 0)
                return -1;
        } else if (webjson::field_from_json_value(*fd, val, rec) != 0) {
            engine_set_error("factory defaults: %s.%s has a value of the wrong kind", f->name, key);
            return -1;
        }
    }
    if (each_field) {
        const StoreField *fd = store_find_field(f, each_field);
        if (!fd || fd->type != FieldType::I32) {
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
    std::string sql = "INSERT OR IGNORE INTO " + store_table(f) + "(";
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
    sqlite3_stmt *st = engine_prepare(c, "INSERT OR IGNORE INTO params(key,value) VALUES(?,?)");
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
    sqlite3_stmt *st = engine_prepare(c, "INSERT OR IGNORE INTO schedule(tbl,chn,data) VALUES(?,?,?)");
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
    sqlite3_stmt *st = engine_prepare(c, "SELECT hash FROM store_defaults WHERE family=?");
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
    sqlite3_stmt *st = engine_prepare(c, "INSERT OR REPLACE INTO store_defaults(family,hash) VALUES(?,?)");
    if (!st)
        return -1;
    StmtScope scope(st);
    sqlite3_bind_text(st, 1, family, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
    return engine_step(st) == SQLITE_DONE ? 0 : -1;
}

// Puts a family's table in its group file, or adds the columns a newer
// build gave the family.
int place_family_table(EngineConn *c, const StoreFamily *f)
{
    const char *group = store_group_schema(f->group);
    if (table_exists(c, group, f->name))
        return add_missing_columns(c, group, f);
    return create_family_table(c, group, f);
}

// The settings group's tables.
constexpr const char *kSettingsTables[] = {
    "\"settings\".\"params\"(key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '')",
    "\"settings\".\"schedule\"(tbl TEXT NOT NULL, chn INTEGER NOT NULL, data TEXT NOT NULL, PRIMARY KEY(tbl, chn))",
    "\"settings\".\"store_defaults\"(family TEXT PRIMARY KEY, hash TEXT NOT NULL)",
};

bool settings_table(const char *name)
{
    return !strcmp(name, "params") || !strcmp(name, "schedule") || !strcmp(name, "store_defaults");
}

// A table in another group than the one this build gives it belongs to a
// layout this build does not know: reported, never moved.
int check_group_tables(EngineConn *c)
{
    for (int g = 0; g < store_group_count(); ++g) {
        const char *group = store_group_name(g);
        std::string sql = "SELECT name FROM " + quoted(group) + ".sqlite_master WHERE type='table'";
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(engine_sqlite(c), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return -1;
        int rc = 0;
        while (rc == 0 && sqlite3_step(st) == SQLITE_ROW) {
            const char *name = (const char *)sqlite3_column_text(st, 0);
            const StoreFamily *f = store_find_family(name);
            bool misplaced = f ? strcmp(store_group_schema(f->group), group) != 0
                               : settings_table(name) && strcmp(group, kSettings) != 0;
            if (misplaced) {
                engine_set_error("a layout this build does not know: table %s in the %s group file; left as it is",
                                 name, group);
                rc = -1;
            }
        }
        sqlite3_finalize(st);
        if (rc != 0)
            return -1;
    }
    return 0;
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

    int rc = check_group_tables(c);
    for (const char *t : kSettingsTables)
        if (rc == 0)
            rc = engine_exec(c, (std::string("CREATE TABLE IF NOT EXISTS ") + t).c_str()) == SQLITE_OK ? 0 : -1;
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
        std::string sql =
            "PRAGMA application_id=" + std::to_string(kLayout) + ";PRAGMA user_version=" + std::to_string(stamp);
        rc = engine_exec(c, sql.c_str()) == SQLITE_OK ? 0 : -1;
    }
    json_object_put(defaults);
    return rc;
}

// What the database file says of itself, read without changing it.
struct Stamps {
    int layout = 0; // application_id
    int stamp = 0;  // user_version
    int tables = 0; // in the database file itself
};

int read_int(sqlite3 *h, const char *sql, int *out)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        *out = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW)
        engine_set_error("%s", sqlite3_errmsg(h));
    return rc == SQLITE_ROW ? 0 : -1;
}

int read_stamps(sqlite3 *h, Stamps *s)
{
    if (read_int(h, "PRAGMA main.application_id", &s->layout) != 0 ||
        read_int(h, "PRAGMA main.user_version", &s->stamp) != 0 ||
        read_int(h, "SELECT count(*) FROM main.sqlite_master", &s->tables) != 0)
        return -1;
    return 0;
}

enum Layout { LAYOUT_NEW, LAYOUT_GROUPS, LAYOUT_UNKNOWN };

Layout layout_of(const Stamps &s)
{
    if (s.layout == kLayout && s.tables == 0)
        return LAYOUT_GROUPS;
    if (s.layout == 0 && s.stamp == 0 && s.tables == 0)
        return LAYOUT_NEW;
    return LAYOUT_UNKNOWN;
}

std::string unknown_layout(const Stamps &s)
{
    return "a layout this build does not know (application id " + std::to_string(s.layout) + ", user version " +
           std::to_string(s.stamp) + ", " + std::to_string(s.tables) + " tables in the database file)";
}

int check_layout(EngineConn *c, const char *device_path, Layout *layout)
{
    Stamps s;
    if (read_stamps(engine_sqlite(c), &s) != 0)
        return -1;
    *layout = layout_of(s);
    if (*layout != LAYOUT_UNKNOWN)
        return 0;
    engine_set_error("%s: %s; left as it is", device_path, unknown_layout(s).c_str());
    return -1;
}

} // namespace

int store_open_schema(EngineConn *c, const char *device_path)
{
    int stamp = schema_stamp();
    if (read_user_version(c) == stamp)
        return 0;
    Layout layout;
    if (check_layout(c, device_path, &layout) != 0)
        return -1;
    // Only a new store gets its group files made: one missing from a store
    // that has them is an error, not a fresh start.
    if (store_attach_every_group(c, layout == LAYOUT_NEW) != 0)
        return -1;
    EngineTxn t(c);
    if (!t.ok)
        return -1;
    // Every file's lock is held: no commit in flight can still need a
    // super-journal left behind.
    engine_remove_stale_super_journals(c);
    // Two first opens may race to here: the write lock makes one of them do
    // the work, the other checks what it left.
    if (read_user_version(c) == stamp)
        return t.commit();
    if (check_layout(c, device_path, &layout) != 0)
        return -1;
    if (bring_up_to_date(c, stamp) != 0) {
        std::string why = engine_last_error();
        engine_set_error("%s: cannot set up the store: %s", device_path, why.c_str());
        return -1;
    }
    return t.commit();
}

int store_describe_layout(const char *db, char *out, size_t size)
{
    std::string text;
    int rc = -1;
    const std::string path = dev_path(db);
    sqlite3 *h = nullptr;
    Stamps s;
    if (access(path.c_str(), F_OK) != 0) {
        text = std::string("none: no store at ") + db;
    } else if (engine_file_in_wal_mode(path.c_str())) {
        text = "unknown: a database file in WAL mode, which this build does not use";
        rc = 1;
    } else if (sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
               read_stamps(h, &s) != 0) {
        text = std::string("unreadable: ") + (h ? sqlite3_errmsg(h) : db);
    } else if (layout_of(s) == LAYOUT_UNKNOWN) {
        text = "unknown: " + unknown_layout(s);
        rc = 1;
    } else if (layout_of(s) == LAYOUT_NEW) {
        text = "new: an empty database file, made into this build's layout when first opened";
        rc = 0;
    } else {
        text = "groups: the database file and its group files";
        rc = 0;
        for (int i = 0; i < store_group_count(); ++i) {
            char group[512];
            store_group_path(db, store_group_name(i), group, sizeof group);
            if (access(dev_path(group).c_str(), F_OK) != 0) {
                text += std::string(", missing ") + group;
                rc = 1;
            }
        }
        text += s.stamp == schema_stamp() ? "; schema of this build"
                                          : "; schema of another build, brought up to date when first opened";
    }
    sqlite3_close(h);
    if (size > 0)
        snprintf(out, size, "%s", text.c_str());
    return rc;
}
