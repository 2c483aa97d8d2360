/*
 * Gives every store test in the process one temporary device root with the folders a store
 * expects, created on first use and removed at exit. fresh_db names a database after the running
 * gtest test and clears any files left under that name. drop_db closes the connection, then clears
 * the main file and each group file, with their side files.
 */
#include "store_root.h"

#include "platform/paths.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string g_root;

// Returning 0 keeps the walk going even when one removal fails.
int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    remove(path);
    return 0;
}

void remove_root()
{
    // FTW_DEPTH visits a folder's contents before the folder, so each folder is already empty when
    // remove reaches it; FTW_PHYS removes links instead of following them.
    if (!g_root.empty())
        nftw(g_root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

const std::string &store_test_root()
{
    if (g_root.empty()) {
        char tmpl[] = "/tmp/nvr-store-test-XXXXXX";
        if (!mkdtemp(tmpl))
            abort();
        g_root = tmpl;
        setenv("NVR_ROOT", g_root.c_str(), 1);
        for (const char *d : {"/tmp", "/mnt", "/mnt/nand", "/mnt/nand/app"})
            mkdir((g_root + d).c_str(), 0755);
        atexit(remove_root);
    }
    return g_root;
}

std::string fresh_db(const char *tag)
{
    store_test_root();
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // For test StoreTool.LayoutNamesTheStoresLayout with no tag this gives
    // "/mnt/nand/app/StoreTool.LayoutNamesTheStoresLayout.db"; outside a running test both parts
    // fall back to "x".
    std::string name = std::string("/mnt/nand/app/") + (info ? info->test_suite_name() : "x") + "." +
                       (info ? info->name() : "x") + tag + ".db";
    drop_db(name.c_str());
    return name;
}

void drop_db(const char *db)
{
    // The process's connection is closed first, so no open handle keeps the removed files.
    store_close(db);
    std::vector<std::string> files = {dev_path(db)};
    for (int i = 0; i < store_group_count(); ++i) {
        char path[512];
        store_group_path(db, store_group_name(i), path, sizeof path);
        files.push_back(dev_path(path));
    }
    for (const std::string &p : files)
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            unlink((p + suffix).c_str());
}
