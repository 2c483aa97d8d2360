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

// A reader of the whole store in this process, as an export or any slow
// reader in another process is: while it is held, it keeps a read lock on
// the database file and on every group file, so no other process can
// commit a change to them, however long it waits.
class StoreReader {
public:
    explicit StoreReader(const std::string &db) : h_(open_whole_store(db))
    {
        if (!h_)
            return;
        std::string sql = "BEGIN; SELECT count(*) FROM main.sqlite_master;";
        for (int i = 0; i < store_group_count(); ++i)
            sql += std::string("SELECT count(*) FROM \"") + store_group_name(i) + "\".sqlite_master;";
        held_ = sqlite3_exec(h_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~StoreReader() { release(); }
    StoreReader(const StoreReader &) = delete;
    StoreReader &operator=(const StoreReader &) = delete;

    // Whether the locks are held.
    bool held() const { return held_; }
    void release()
    {
        if (h_) {
            sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(h_);
        }
        h_ = nullptr;
        held_ = false;
    }

private:
    sqlite3 *h_;
    bool held_ = false;
};

} // namespace nvrtest
