// The store tool as engineers run it: under NVR_ROOT, on the device path.

#include "store_root.h"
#include "platform/paths.h"
#include "store/records/cameras.h"
#include "store/store.h"
#include "tests/support/emulator.h"

#include <gtest/gtest.h>
#include <json-c/json.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// status is the tool's exit code, or -1 when it could not be started or did not exit normally. out
// holds stdout and stderr together.
struct ToolRun {
    int status;
    std::string out;
};

// Runs a tool of build/bin with fixed arguments (no client text here) in the
// test root.
ToolRun run_tool(const char *tool, const std::string &args)
{
    // NVR_ROOT is set in this process before popen, so the tool inherits it and works under the
    // same root.
    store_test_root();
    // 2>&1 routes the tool's error messages into out, where the tests look for them.
    std::string cmd = nvrtest::emulated_command(std::string(NVR_BIN_DIR) + "/" + tool) + " " + args + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ToolRun r{-1, ""};
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

ToolRun nvrstore(const std::string &args) { return run_tool("nvrstore", args); }
ToolRun qxprofile(const std::string &args) { return run_tool("qxprofile", args); }

// set changes only parameters that exist and fails with status 1 on a new key, while add creates
// one. dump then shows rows by family and parameters as text.
TEST(StoreTool, InitGetSetAddDump)
{
    std::string db = fresh_db();
    std::string opt = "--db " + db + " ";
    EXPECT_EQ(nvrstore(opt + "init").status, 0);
    ToolRun r = nvrstore(opt + "get permission_update");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(nvrstore(opt + "set permission_update 5").status, 0);
    EXPECT_EQ(nvrstore(opt + "get permission_update").out, "5\n");

    r = nvrstore(opt + "set no_such_key 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no parameter no_such_key"), std::string::npos) << r.out;
    EXPECT_EQ(nvrstore(opt + "add no_such_key 1").status, 0);
    EXPECT_EQ(nvrstore(opt + "get no_such_key").out, "1\n");

    r = nvrstore(opt + "dump");
    ASSERT_EQ(r.status, 0);
    json_object *d = json_tokener_parse(r.out.c_str());
    ASSERT_NE(d, nullptr) << r.out;
    json_object *rows = nullptr, *users = nullptr, *params = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(d, "rows", &rows));
    ASSERT_TRUE(json_object_object_get_ex(rows, "user", &users));
    EXPECT_GE(json_object_array_length(users), 1u);
    ASSERT_TRUE(json_object_object_get_ex(d, "params", &params));
    // Parameters come out of dump as strings, so the 5 set above reads back as "5".
    EXPECT_STREQ(json_object_get_string(json_object_object_get(params, "permission_update")), "5");
    json_object_put(d);
}

// Reads through the library in this process. A failed read records a failure and returns whatever
// name the zeroed record holds.
std::string user_name(int id)
{
    user_info u{};
    EXPECT_EQ(read_user(QXDB_PATH, &u, id), 0) << store_last_error();
    return u.name;
}

// Read, change and write back, so every other field of the user stays as stored. snprintf cuts
// names longer than the field.
void rename_user(int id, const char *name)
{
    user_info u{};
    ASSERT_EQ(read_user(QXDB_PATH, &u, id), 0);
    snprintf(u.name, sizeof u.name, "%s", name);
    ASSERT_EQ(write_user(QXDB_PATH, &u), 0);
}

// A profile is one file with every table of the store, whatever group file
// holds it; importing it brings back every family and parameter, and a
// change made after the export is gone.
TEST(ProfileTool, ExportHoldsTheWholeStoreAndImportBringsItBack)
{
    const std::string &root = store_test_root();
    // The test starts with no store files at the device path, so what it checks comes only from
    // its own writes.
    drop_db(QXDB_PATH);
    rename_user(0, "exported");
    camera cam{};
    ASSERT_EQ(read_camera(QXDB_PATH, &cam, 5), 0);
    snprintf(cam.ipAddr, sizeof cam.ipAddr, "%s", "10.0.0.5");
    ASSERT_EQ(write_camera(QXDB_PATH, &cam), 0);
    ASSERT_EQ(set_param_int(QXDB_PATH, "permission_update", 3), 0);
    // This process holds no connection while the tool runs, so the tool reads every write from the
    // files.
    store_close(QXDB_PATH);

    // The export lands under root/tmp, and the tool writes the profile's device path into
    // .export_down_file. That path is joined to the root below to reach the real file.
    ToolRun r = qxprofile("-e " + root + "/tmp");
    ASSERT_EQ(r.status, 0) << r.out;
    FILE *f = fopen((root + "/tmp/.export_down_file").c_str(), "r");
    ASSERT_NE(f, nullptr);
    char named[256] = {};
    ASSERT_NE(fgets(named, sizeof named, f), nullptr);
    fclose(f);
    const std::string profile = root + named;

    // The file alone answers for every table, and asks the importing store
    // to bring it up to date.
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(profile.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto text = [&](const char *sql) {
        sqlite3_stmt *st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    };
    EXPECT_EQ(text("SELECT name FROM user WHERE id=0"), "exported");
    EXPECT_EQ(text("SELECT ipAddr FROM camera WHERE id=5"), "10.0.0.5");
    EXPECT_EQ(text("SELECT value FROM params WHERE key='permission_update'"), "3");
    EXPECT_EQ(text("SELECT count(*) FROM sqlite_master WHERE type='table'"),
              std::to_string(store_family_count() + 3)); // with params, schedule, store_defaults
    EXPECT_EQ(text("PRAGMA user_version"), "0");
    sqlite3_close(h);

    // These changes come after the export, so the import must undo each of them.
    rename_user(0, "changed later");
    cam.ipAddr[0] = '\0';
    ASSERT_EQ(write_camera(QXDB_PATH, &cam), 0);
    ASSERT_EQ(set_param_int(QXDB_PATH, "permission_update", 9), 0);
    store_close(QXDB_PATH);

    r = qxprofile("-i " + profile);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(user_name(0), "exported");
    ASSERT_EQ(read_camera(QXDB_PATH, &cam, 5), 0);
    EXPECT_STREQ(cam.ipAddr, "10.0.0.5");
    EXPECT_EQ(get_param_int(QXDB_PATH, "permission_update", -1), 3);
    store_close(QXDB_PATH);
}

// The layout is named without a change to the files: a store of this
// build, one of a layout it does not know, and none at all.
TEST(StoreTool, LayoutNamesTheStoresLayout)
{
    std::string db = fresh_db();
    std::string opt = "--db " + db + " ";
    // Before init there is no store, so layout answers "none: …" with status 1. rfind(…, 0) == 0
    // checks only that prefix.
    ToolRun r = nvrstore(opt + "layout");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("none: ", 0), 0u) << r.out;
    ASSERT_EQ(nvrstore(opt + "init").status, 0);
    r = nvrstore(opt + "layout");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "groups: the database file and its group files; schema of this build\n");

    sqlite3 *h = nullptr;
    // dev_path turns the device path into the file under the test root, which SQLite is given
    // directly.
    ASSERT_EQ(sqlite3_open(dev_path(db.c_str()).c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
    r = nvrstore(opt + "layout");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "unknown: a database file in WAL mode, which this build does not use\n");
    // get fails on a store in WAL mode, and the layout asked again afterwards is unchanged, so the
    // failed get left the file as it was.
    EXPECT_EQ(nvrstore(opt + "get permission_update").status, 1);
    r = nvrstore(opt + "layout");
    EXPECT_EQ(r.out, "unknown: a database file in WAL mode, which this build does not use\n");
}

TEST(StoreTool, UsageOnBadCommand)
{
    // An unknown command exits with status 2 and prints the usage text, while --help exits with 0.
    ToolRun r = nvrstore("frobnicate");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("usage: nvrstore"), std::string::npos);
    EXPECT_EQ(nvrstore("--help").status, 0);
}

} // namespace
