// webcgi opens the store only when a handler uses it, so requests that do
// not need it pay nothing for it; a request that only reads the store
// changes nothing on disk.

#include "tests/support/device.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <sys/stat.h>

namespace {

const char kStore[] = "/mnt/nand/app/qxdb.db";

TEST(StoreInWebcgi, RequestWithoutStoreUseCreatesNoStore)
{
    nvrtest::DeviceRoot dev;
    nvrtest::CgiResult r = nvrtest::cgi_get(dev, "/no-such-request");
    EXPECT_EQ(r.status, 0) << r.stderr_text;
    EXPECT_FALSE(dev.exists("/mnt/nand/app/qxdb.db"));
    EXPECT_FALSE(dev.exists("/mnt/nand/app/qxdb.db-wal"));
}

// Every file of the store's folder with its bytes and modification time.
std::map<std::string, std::string> folder_state(const nvrtest::DeviceRoot &dev)
{
    std::map<std::string, std::string> out;
    for (const auto &name : dev.list_dir("/mnt/nand/app")) {
        struct stat st {};
        stat(dev.path("/mnt/nand/app/" + name).c_str(), &st);
        out[name] = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                    dev.read_file("/mnt/nand/app/" + name);
    }
    return out;
}

// The file format byte pair at offset 18: 1 for a rollback journal, 2 for WAL.
int format_byte(const nvrtest::DeviceRoot &dev) { return dev.read_file(kStore).substr(18, 1)[0]; }

TEST(StoreInWebcgi, ReadingRequestWritesNothing)
{
    nvrtest::DeviceRoot dev;
    nvrtest::CgiResult first = nvrtest::cgi_get(dev, "/6070");
    ASSERT_EQ(first.status, 0) << first.stderr_text;
    ASSERT_NE(first.body.find("\"admin\""), std::string::npos) << first.body;
    const auto before = folder_state(dev);
    for (int i = 0; i < 3; i++) {
        nvrtest::CgiResult again = nvrtest::cgi_get(dev, "/6070");
        EXPECT_EQ(again.output, first.output);
    }
    EXPECT_EQ(folder_state(dev), before);
    EXPECT_FALSE(dev.exists("/mnt/nand/app/qxdb.db-wal"));
    EXPECT_FALSE(dev.exists("/mnt/nand/app/qxdb.db-shm"));
    EXPECT_EQ(format_byte(dev), 1);
}

// A store that an older build left in WAL mode, with a change still in the
// WAL: the next request changes it over to the rollback journal, keeping
// the change.
TEST(StoreInWebcgi, StoreLeftInWalModeIsChangedOver)
{
    nvrtest::DeviceRoot dev;
    ASSERT_EQ(nvrtest::cgi_get(dev, "/6070").status, 0);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(dev.path(kStore).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The database file itself holds only the stamp: a table of its own
    // stands for what an older build kept there.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE walkeeper(v); INSERT INTO walkeeper VALUES('kept')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    ASSERT_EQ(format_byte(dev), 2);
    // Closed without a checkpoint, as a request process of that build ends.
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(dev.exists("/mnt/nand/app/qxdb.db-wal"));

    nvrtest::CgiResult r = nvrtest::cgi_get(dev, "/6070");
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    EXPECT_NE(r.body.find("\"admin\""), std::string::npos) << r.body;
    EXPECT_EQ(format_byte(dev), 1);
    EXPECT_FALSE(dev.exists("/mnt/nand/app/qxdb.db-wal"));
    ASSERT_EQ(sqlite3_open(dev.path(kStore).c_str(), &db), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT v FROM walkeeper", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "kept");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

} // namespace
