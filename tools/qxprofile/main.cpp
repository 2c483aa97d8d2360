// qxprofile: the simulated device's configuration profile tool.
//
//   qxprofile -e DIR    copy the configuration store into DIR/config_<time>.cfg
//                       and name that file (as a device path) in
//                       "/tmp/.export_down_file"
//   qxprofile -i FILE   replace the configuration store by an exported copy
//
// DIR and FILE are paths on the command line, rooted as every command-line
// path is (NVR_ROOT); the store is "/mnt/nand/app/qxdb.db" under the root.
// Exit status 0 on success, 1 on failure, 2 on misuse.

#include "platform/paths.h"
#include "store/store.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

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

// Copies every page of one database into another, consistently even while
// the source is in use.
int copy_database(sqlite3 *from, sqlite3 *to)
{
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        return SQLITE_ERROR;
    int rc;
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED)
        sqlite3_sleep(50);
    sqlite3_backup_finish(b);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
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

int export_profile(const std::string &dir)
{
    const time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    char name[64];
    strftime(name, sizeof name, "config_%Y%m%d%H%M%S.cfg", &lt);
    const std::string out_path = dir + "/" + name;
    sqlite3 *from = open_db(dev_path(QXDB_PATH), SQLITE_OPEN_READONLY);
    if (!from)
        return fail("cannot open the store", QXDB_PATH);
    remove(out_path.c_str());
    sqlite3 *to = open_db(out_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    int rc = to ? copy_database(from, to) : SQLITE_CANTOPEN;
    sqlite3_close(from);
    sqlite3_close(to);
    if (rc != SQLITE_OK)
        return fail("cannot write", out_path.c_str());
    const std::string text = device_path(out_path);
    FILE *f = fopen(dev_path("/tmp/.export_down_file").c_str(), "w");
    if (!f || fputs(text.c_str(), f) < 0 || fclose(f) != 0)
        return fail("cannot write", "/tmp/.export_down_file");
    return 0;
}

int import_profile(const std::string &file)
{
    sqlite3 *from = open_db(file, SQLITE_OPEN_READONLY);
    if (!from)
        return fail("cannot open", file.c_str());
    if (!is_profile(from)) {
        sqlite3_close(from);
        return fail("not a configuration profile", file.c_str());
    }
    sqlite3 *to = open_db(dev_path(QXDB_PATH), SQLITE_OPEN_READWRITE);
    int rc = to ? copy_database(from, to) : SQLITE_CANTOPEN;
    sqlite3_close(from);
    sqlite3_close(to);
    return rc == SQLITE_OK ? 0 : fail("cannot replace the store", QXDB_PATH);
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
