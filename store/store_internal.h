#pragma once
// Shared by the store's own sources: connection lookup and field access.

#include "platform/store_engine.h"
#include "store/store.h"

#include <json-c/json.h>

#include <cstdint>
#include <string>

// The connection of db with its schema up to date; nullptr on failure.
EngineConn *store_conn(const char *db);
// The same, with the file that holds family f's table attached (under the
// name store_family_group(f)).
EngineConn *store_family_conn(const char *db, const StoreFamily *f);
const char *store_family_group(const StoreFamily *f);
// The store's connection with the settings file (parameters, schedules)
// attached as "settings".
EngineConn *store_settings_conn(const char *db);

// Reads column col of the current row of st into the record's field.
void store_column_to_field(sqlite3_stmt *st, int col, const StoreField &fd, void *rec);
// Binds the record's field as parameter idx (1-based).
void store_bind_field(sqlite3_stmt *st, int idx, const StoreField &fd, const void *rec);

const StoreField *store_find_field(const StoreFamily *f, const char *name);

// The SQL column of field i, quoted. SQL names ignore case, so a field whose
// name equals an earlier one but for case ("localliveview" after
// "localLiveView") gets its index appended.
const std::string &store_column(const StoreFamily *f, uint32_t i);

// Sets a field from a JSON value (defaults and tools): 0, or -1 when the
// value does not fit the field's type.
int store_field_from_json(const StoreField &fd, json_object *v, void *rec);
// The field's value as JSON.
json_object *store_field_to_json(const StoreField &fd, const void *rec);

// Resets a cached statement when the scope ends so that no read snapshot
// stays open between calls.
struct StmtScope {
    explicit StmtScope(sqlite3_stmt *s) : st(s) {}
    ~StmtScope()
    {
        if (st)
            sqlite3_reset(st);
    }
    StmtScope(const StmtScope &) = delete;
    StmtScope &operator=(const StmtScope &) = delete;
    sqlite3_stmt *st;
};

// The factory defaults (merged from data/defaults/*.json).
extern const char nvr_factory_defaults[];
extern const char nvr_factory_defaults_hash[];
