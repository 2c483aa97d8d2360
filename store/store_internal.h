#pragma once
// Shared by the store's own sources: connection lookup and field access.

#include "platform/store_engine.h"
#include "store/store.h"

#include <json-c/json.h>

#include <cstdint>
#include <string>

using webjson::FieldType;

// What a transaction opens: every group file, since a scope may use any
// family, and SQLite attaches no file inside a transaction.
inline constexpr StoreGroup kStoreEveryGroup = StoreGroup(0xff);

// The one way to the store: the process's connection to db, its layout
// checked and its schema up to date, with group's file attached under the
// group's name (store_group_name); kStoreEveryGroup before a transaction.
// nullptr on failure (logged, see store_last_error).
EngineConn *store_conn(const char *db, StoreGroup group);
// The schema name of a group's file on the connection.
const char *store_group_schema(StoreGroup group);
// A family's table as SQL: its quoted name. A statement that reads or
// writes rows names a table alone: every table's name is unique across the
// store's files, SQLite finds it in whichever attached file holds it, and a
// request parses less. Only statements that make or inspect a table name its
// group file too.
std::string store_table(const StoreFamily *f);

// Run once when the connection opens (store/schema.cpp): checks the
// layout and brings the schema up to date. 0, or -1 (error set).
int store_open_schema(EngineConn *c, const char *device_path);
// Attaches every group file (made when create, for a new store).
int store_attach_every_group(EngineConn *c, bool create);

// Reads column col of the current row of st into the record's field.
void store_column_to_field(sqlite3_stmt *st, int col, const StoreField &fd, void *rec);
// Binds the record's field as parameter idx (1-based).
void store_bind_field(sqlite3_stmt *st, int idx, const StoreField &fd, const void *rec);

const StoreField *store_find_field(const StoreFamily *f, const char *name);

// The SQL column of field i, quoted. SQL names ignore case, so a field whose
// name equals an earlier one but for case ("localliveview" after
// "localLiveView") gets its index appended.
const std::string &store_column(const StoreFamily *f, uint32_t i);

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
