// Key/value parameters and the user table.

#include "store/store.h"
#include "store_root.h"

#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// `get_param_int` falls back to the given default for a missing key, and `check_param_key` returns
// nonzero for a missing key and zero for a present one.
TEST(StoreParams, GetSetCheckAdd)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    EXPECT_EQ(get_param_int(d, "no_such_key", 42), 42);
    EXPECT_NE(check_param_key(d, "no_such_key"), 0);
    // set changes existing keys only; add creates (or overwrites).
    EXPECT_EQ(set_param_int(d, "no_such_key", 1), -1);
    EXPECT_NE(check_param_key(d, "no_such_key"), 0);
    ASSERT_EQ(add_param_value(d, "k", "17"), 0);
    EXPECT_EQ(check_param_key(d, "k"), 0);
    EXPECT_EQ(get_param_int(d, "k", 0), 17);
    ASSERT_EQ(set_param_int(d, "k", -5), 0);
    EXPECT_EQ(get_param_int(d, "k", 0), -5);
    ASSERT_EQ(set_param_value(d, "k", "010"), 0);
    EXPECT_EQ(get_param_int(d, "k", 0), 10); // decimal, never octal
    // A value that does not parse as a number gives back the default, here 3.
    ASSERT_EQ(set_param_value(d, "k", "not a number"), 0);
    EXPECT_EQ(get_param_int(d, "k", 3), 3);
    ASSERT_EQ(add_param_value(d, "k", "x"), 0);

    // A buffer of six bytes holds at most five characters plus the terminator. The stored
    // "0123456789" is therefore cut to "01234", and the default "default" to "defau". The call
    // returns 0 for a present key and 1 when the default was used.
    char buf[6];
    EXPECT_EQ(get_param_value(d, "k", buf, sizeof buf, "dflt"), 0);
    EXPECT_STREQ(buf, "x");
    ASSERT_EQ(set_param_value(d, "k", "0123456789"), 0);
    EXPECT_EQ(get_param_value(d, "k", buf, sizeof buf, "dflt"), 0);
    EXPECT_STREQ(buf, "01234");
    EXPECT_EQ(get_param_value(d, "missing", buf, sizeof buf, "default"), 1);
    EXPECT_STREQ(buf, "defau");
}

// The record starts zeroed, so every field not set here and the tail of each string compare equal
// in the byte-wise round trip below.
user_info make_user(const char *name)
{
    user_info u{};
    u.enable = 1;
    snprintf(u.name, sizeof u.name, "%s", name);
    strcpy(u.password, "0123456789abcdef0123456789abcdef");
    strcpy(u.reserved, "0");
    u.permission = -1;
    u.remoteLiveView = 1;
    u.localliveview_mask = 13;
    return u;
}

// The fill starts from whatever count the fresh store already holds. `add_user` returns the id of
// the new row, or -1 once all `MAX_USER_NUM` rows are in use.
TEST(StoreUsers, AddTakesLowestFreeRowUntilFull)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    int base = read_user_count(d);
    ASSERT_GE(base, 0);
    for (int i = base; i < MAX_USER_NUM; ++i) {
        char name[16];
        snprintf(name, sizeof name, "u%d", i);
        user_info u = make_user(name);
        ASSERT_GE(add_user(d, &u), 0) << i << store_last_error();
    }
    EXPECT_EQ(read_user_count(d), MAX_USER_NUM);
    user_info extra = make_user("extra");
    EXPECT_EQ(add_user(d, &extra), -1);

    // Deleting blanks row 57 rather than removing it: `read_user` still succeeds, but with
    // `enable` 0 and an empty name, and the user count drops by one.
    ASSERT_EQ(delete_user(d, 57), 0);
    EXPECT_EQ(read_user_count(d), MAX_USER_NUM - 1);
    user_info freed;
    ASSERT_EQ(read_user(d, &freed, 57), 0);
    EXPECT_EQ(freed.enable, 0);
    EXPECT_STREQ(freed.name, "");
    // The next add takes the lowest free row, 57, and also writes that id into the record passed
    // in.
    EXPECT_EQ(add_user(d, &extra), 57);
    EXPECT_EQ(extra.id, 57);

    // The array is larger than `MAX_USER_NUM`, so `n` reports the rows actually read rather than
    // the array's capacity. The rows come back indexed by id.
    user_info all[MAX_USER_NUM + 5];
    int n = 0;
    ASSERT_EQ(read_users(d, all, MAX_USER_NUM + 5, &n), 0);
    EXPECT_EQ(n, MAX_USER_NUM);
    EXPECT_EQ(all[57].id, 57);
    EXPECT_STREQ(all[57].name, "extra");
}

TEST(StoreUsers, RecordRoundTripsAndNamesMatchOnFirst31Characters)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    std::string longname(40, 'n');
    user_info u = make_user(longname.c_str());
    int id = add_user(d, &u);
    ASSERT_GE(id, 0);
    user_info back;
    ASSERT_EQ(read_user(d, &back, id), 0);
    // The whole record is compared byte for byte, so every field, including the name as
    // `make_user` cut it to fit, must come back unchanged.
    EXPECT_EQ(memcmp(&back, &u, sizeof u), 0);

    // 31 'n' followed by other text finds the same user, while 30 'n' alone finds nobody (return
    // 1). Names are matched on exactly their first 31 characters.
    std::string other = std::string(31, 'n') + "DIFFERENT";
    user_info found{};
    ASSERT_EQ(read_user_by_name(d, &found, other.c_str()), 0);
    EXPECT_EQ(found.id, id);
    EXPECT_EQ(read_user_by_name(d, &found, std::string(30, 'n').c_str()), 1);

    // A freed row is nobody's: not found by its (empty) name.
    ASSERT_EQ(delete_user(d, id), 0);
    EXPECT_EQ(read_user_by_name(d, &found, longname.c_str()), 1);
    EXPECT_EQ(read_user_by_name(d, &found, ""), 1);

    // `MAX_USER_NUM` is one past the last row id, so the write is refused with -1.
    u.id = MAX_USER_NUM;
    EXPECT_EQ(write_user(d, &u), -1);
}

TEST(StoreUsers, OemUsersAreReadButTheirDatabaseIsNeverCreated)
{
    store_test_root();
    std::string oem = fresh_db("-oem");
    oem_user_info out[4];
    int n = 9;
    // Reading a missing OEM file fails with -1 and sets `n` to 0 (it was 9 before). The `access`
    // check then confirms that no file was created.
    EXPECT_EQ(read_users_oem(oem.c_str(), out, 4, &n), -1);
    EXPECT_EQ(n, 0);
    EXPECT_NE(access(dev_path(oem.c_str()).c_str(), F_OK), 0);

    // The OEM file is made elsewhere, with the user table's columns, and
    // must come out of the read unchanged (journal mode included).
    sqlite3 *h = nullptr;
    // The file is built directly through sqlite3, bypassing the store, as the OEM file would be.
    ASSERT_EQ(sqlite3_open(dev_path(oem.c_str()).c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h,
                           "CREATE TABLE user(id INTEGER PRIMARY KEY, enable INTEGER, name TEXT, password TEXT,"
                           " type INTEGER, permission INTEGER, remotePermission INTEGER);"
                           "INSERT INTO user VALUES(0,1,'oemadmin','abc',2,-1,5);"
                           "INSERT INTO user VALUES(1,0,'','',0,0,0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);
    ASSERT_EQ(read_users_oem(oem.c_str(), out, 4, &n), 0) << store_last_error();
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(out[0].name, "oemadmin");
    EXPECT_STREQ(out[0].password, "abc");
    EXPECT_EQ(out[0].type, 2);
    EXPECT_EQ(out[0].permission, -1);
    EXPECT_EQ(out[0].remotePermission, 5);
    EXPECT_EQ(out[1].enable, 0);
    // A capacity of one limits both the rows read and `n` to 1.
    EXPECT_EQ(read_users_oem(oem.c_str(), out, 1, &n), 0);
    EXPECT_EQ(n, 1);
    // After closing there is no `-wal` file, and the journal mode still reads "delete", so reading
    // did not switch the file to write-ahead logging.
    store_close(oem.c_str());
    EXPECT_NE(access((dev_path(oem.c_str()) + "-wal").c_str(), F_OK), 0);
    ASSERT_EQ(sqlite3_open(dev_path(oem.c_str()).c_str(), &h), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ((const char *)sqlite3_column_text(st, 0), "delete");
    sqlite3_finalize(st);
    sqlite3_close(h);
}

} // namespace
