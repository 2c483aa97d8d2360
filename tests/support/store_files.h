#pragma once
// A store opened whole, as tests that change a store behind its back need
// it: its database file with every group file attached under the group's
// name, so that SQL names the tables as the store itself does. A table
// created without a schema name lands in the database file, where an
// earlier build kept them all.

#include "platform/paths.h"
#include "store/store.h"

#include <sqlite3.h>

#include <string>

namespace nvrtest {

inline sqlite3 *open_whole_store(const std::string &db)
{
    sqlite3 *h = nullptr;
    if (sqlite3_open(dev_path(db.c_str()).c_str(), &h) != SQLITE_OK) {
        sqlite3_close(h);
        return nullptr;
    }
    for (int i = 0; i < store_group_count(); ++i) {
        char path[512];
        store_group_path(db.c_str(), store_group_name(i), path, sizeof path);
        std::string sql = std::string("ATTACH DATABASE '") + dev_path(path) + "' AS \"" + store_group_name(i) + "\"";
        if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(h);
            return nullptr;
        }
    }
    return h;
}

// Runs SQL on the whole store: SQLITE_OK or the error code.
inline int exec_whole_store(const std::string &db, const char *sql)
{
    sqlite3 *h = open_whole_store(db);
    if (!h)
        return SQLITE_CANTOPEN;
    int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return rc;
}

} // namespace nvrtest
