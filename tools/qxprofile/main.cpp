// qxprofile: the simulated device's configuration profile tool.
//
//   qxprofile -e DIR    copy the configuration store into DIR/config_<time>.cfg
//                       and name that file (as a device path) in
//                       "/tmp/.export_down_file"
//   qxprofile -i FILE   replace the configuration store by an exported copy
//
// DIR and FILE are paths on the command line, rooted as every command-line
// path is (NVR_ROOT); the store is "/mnt/nand/app/qxdb.db" under the root,
// with its group files beside it. A profile is one database file holding
// every table of the store; an import puts each table's rows back into the
// group file that holds the table.
// Exit status 0 on success, 1 on failure, 2 on misuse.

#include "platform/paths.h"
#include "store/store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

int fail(const char *what, const char *detail)
{
    fprintf(stderr, "qxprofile: %s: %s\n", what, detail);
    return 1;
}

// The device path of a rooted one (the text the web program reads).
std::string device_path(const std::string &path)
{
    const std::string root = nvr_root();
    if (!root.empty() && path.compare(0, root.size(), root) == 0)
        return path.substr(root.size());
    return path;
}

// Text for a single-quoted SQL literal.
std::string sql_text(const std::string &s)
{
    std::string out;
    for (char ch : s)
        out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out;
}

sqlite3 *open_db(const std::string &path, int flags)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// An export of this tool: a database whose integrity holds and that has a
// parameter table.
bool is_profile(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW &&
              strcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") == 0;
    sqlite3_finalize(st);
    if (!ok)
        return false;
    ok = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr) ==
             SQLITE_OK &&
         sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) > 0;
    sqlite3_finalize(st);
    return ok;
}

// Copies every table of database schema from (attached to the profile's
// connection) into the profile's own file.
int copy_tables(sqlite3 *to, const char *from)
{
    std::string list = std::string("SELECT name, sql FROM \"") + from +
                       "\".sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'";
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(to, list.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return SQLITE_ERROR;
    std::vector<std::pair<std::string, std::string>> tables;
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                            reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    int rc = sqlite3_finalize(st);
    for (size_t i = 0; rc == SQLITE_OK && i < tables.size(); ++i) {
        std::string name = tables[i].first;
        std::string quoted;
        for (char ch : name)
            quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        rc = sqlite3_exec(to, tables[i].second.c_str(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(
                to, ("INSERT INTO main.\"" + quoted + "\" SELECT * FROM \"" + from + "\".\"" + quoted + "\"").c_str(),
                nullptr, nullptr, nullptr);
    }
    return rc;
}

// The profile: the store's file and every group file in one database, read
// in one transaction so that a change committed meanwhile is in it whole or
// not at all. Its stamp is cleared, so that the store that imports it
// brings it up to date (and moves its tables where they belong).
int write_profile(const std::string &out_path)
{
    sqlite3 *to = open_db(out_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!to)
        return SQLITE_CANTOPEN;
    std::vector<std::string> schemas = {"store"};
    int rc = sqlite3_exec(to, ("ATTACH DATABASE '" + sql_text(dev_path(QXDB_PATH)) + "' AS store").c_str(), nullptr,
                          nullptr, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < store_group_count(); ++i) {
        char path[512];
        store_group_path(QXDB_PATH, store_group_name(i), path, sizeof path);
        if (access(dev_path(path).c_str(), F_OK) != 0)
            continue;
        std::string schema = std::string("g_") + store_group_name(i);
        rc = sqlite3_exec(to, ("ATTACH DATABASE '" + sql_text(dev_path(path)) + "' AS " + schema).c_str(), nullptr,
                          nullptr, nullptr);
        schemas.push_back(schema);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(to, "BEGIN", nullptr, nullptr, nullptr);
    // Reading each file's schema first takes every file's read lock before
    // any table is copied.
    for (size_t i = 0; rc == SQLITE_OK && i < schemas.size(); ++i)
        rc = sqlite3_exec(to, ("SELECT count(*) FROM " + schemas[i] + ".sqlite_master").c_str(), nullptr, nullptr,
                          nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < schemas.size(); ++i)
        rc = copy_tables(to, schemas[i].c_str());
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(to, "PRAGMA main.user_version=0; COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(to);
    return rc;
}

int export_profile(const std::string &dir)
{
    const time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    char name[64];
    strftime(name, sizeof name, "config_%Y%m%d%H%M%S.cfg", &lt);
    const std::string out_path = dir + "/" + name;
    if (access(dev_path(QXDB_PATH).c_str(), R_OK) != 0)
        return fail("cannot open the store", QXDB_PATH);
    remove(out_path.c_str());
    if (write_profile(out_path) != SQLITE_OK) {
        remove(out_path.c_str());
        return fail("cannot write", out_path.c_str());
    }
    const std::string text = device_path(out_path);
    FILE *f = fopen(dev_path("/tmp/.export_down_file").c_str(), "w");
    if (!f || fputs(text.c_str(), f) < 0 || fclose(f) != 0)
        return fail("cannot write", "/tmp/.export_down_file");
    return 0;
}

// The schema name of the group file that holds table name ("" when this
// build has no such table: a family of another build is left out).
std::string group_of(const char *name)
{
    if (const StoreFamily *f = store_find_family(name))
        return store_group_name((int)f->group);
    for (const char *t : {"params", "schedule", "store_defaults"})
        if (strcmp(name, t) == 0)
            return "settings";
    return "";
}

// The columns table name has in schema, as a quoted list.
std::string columns_of(sqlite3 *db, const std::string &schema, const std::string &quoted_name)
{
    std::string list;
    sqlite3_stmt *st = nullptr;
    std::string sql = "PRAGMA \"" + schema + "\".table_info(" + quoted_name + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            list += std::string(list.empty() ? "" : ",") + "\"" +
                    reinterpret_cast<const char *>(sqlite3_column_text(st, 1)) + "\"";
    sqlite3_finalize(st);
    return list;
}

// Replaces the rows of every table the profile holds, in one transaction
// over the store's files. The columns both have are copied; the store
// brings the rest up to date (default rows and keys of the profile's
// missing families and parameters) when it next opens, as it does a store
// of another build.
int copy_profile_into_store(const std::string &file)
{
    sqlite3 *to = open_db(dev_path(QXDB_PATH), SQLITE_OPEN_READWRITE);
    if (!to)
        return SQLITE_CANTOPEN;
    int rc = sqlite3_exec(to, "PRAGMA journal_mode=TRUNCATE", nullptr, nullptr, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < store_group_count(); ++i) {
        char path[512];
        store_group_path(QXDB_PATH, store_group_name(i), path, sizeof path);
        rc = sqlite3_exec(to,
                          ("ATTACH DATABASE '" + sql_text(dev_path(path)) + "' AS \"" + store_group_name(i) +
                           "\"; PRAGMA \"" + store_group_name(i) + "\".journal_mode=TRUNCATE")
                              .c_str(),
                          nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(to, ("ATTACH DATABASE '" + sql_text(file) + "' AS profile").c_str(), nullptr, nullptr,
                          nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(to, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::vector<std::string> tables;
    sqlite3_stmt *st = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(to, "SELECT name FROM profile.sqlite_master WHERE type='table'", -1, &st, nullptr);
    while (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (size_t i = 0; rc == SQLITE_OK && i < tables.size(); ++i) {
        const std::string group = group_of(tables[i].c_str());
        if (group.empty())
            continue;
        std::string quoted;
        for (char ch : tables[i])
            quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        quoted = "\"" + quoted + "\"";
        const std::string have = columns_of(to, group, quoted);
        // The profile's columns the store's table has too.
        std::string both;
        sqlite3_stmt *cols = nullptr;
        std::string sql = "PRAGMA profile.table_info(" + quoted + ")";
        if (sqlite3_prepare_v2(to, sql.c_str(), -1, &cols, nullptr) == SQLITE_OK)
            while (sqlite3_step(cols) == SQLITE_ROW) {
                std::string col =
                    std::string("\"") + reinterpret_cast<const char *>(sqlite3_column_text(cols, 1)) + "\"";
                if (("," + have + ",").find("," + col + ",") != std::string::npos)
                    both += (both.empty() ? "" : ",") + col;
            }
        sqlite3_finalize(cols);
        const std::string target = "\"" + group + "\"." + quoted;
        rc = sqlite3_exec(to, ("DELETE FROM " + target).c_str(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && !both.empty())
            rc = sqlite3_exec(
                to, ("INSERT INTO " + target + "(" + both + ") SELECT " + both + " FROM profile." + quoted).c_str(),
                nullptr, nullptr, nullptr);
    }
    // Another build's stamp: the next open adds what the profile lacks.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(to, "PRAGMA main.user_version=1; COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fprintf(stderr, "qxprofile: %s\n", sqlite3_errmsg(to));
    sqlite3_close(to);
    return rc;
}

int import_profile(const std::string &file)
{
    sqlite3 *from = open_db(file, SQLITE_OPEN_READONLY);
    if (!from)
        return fail("cannot open", file.c_str());
    bool ok = is_profile(from);
    sqlite3_close(from);
    if (!ok)
        return fail("not a configuration profile", file.c_str());
    // The store exists in this build's layout first (made when new); one of
    // a layout this build does not know is left alone.
    if (store_init(QXDB_PATH) != 0)
        return fail("cannot open the store", store_last_error());
    store_close(QXDB_PATH);
    if (copy_profile_into_store(file) != SQLITE_OK)
        return fail("cannot replace the store", QXDB_PATH);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "-e") == 0)
        return export_profile(argv[2]);
    if (argc == 3 && strcmp(argv[1], "-i") == 0)
        return import_profile(argv[2]);
    fprintf(stderr, "usage: qxprofile -e DIR | -i FILE\n");
    return 2;
}
