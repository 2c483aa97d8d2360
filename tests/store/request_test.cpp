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

// Stores this build does not know: it answers the request's error, logs
// why, and changes no byte of them.
TEST(StoreInWebcgi, StoreOfUnknownLayoutIsReportedAndLeftAsItIs)
{
    struct Case {
        const char *name;
        const char *sql; // run on the database file alone
        const char *logged;
    };
    const Case cases[] = {
        {"WAL mode", "PRAGMA journal_mode=WAL; CREATE TABLE kept(v); INSERT INTO kept VALUES(1)", "WAL mode"},
        {"tables in the database file", "CREATE TABLE user(id INTEGER PRIMARY KEY, name TEXT); PRAGMA user_version=5",
         "does not know (application id"},
        {"another application's file", "PRAGMA application_id=1234; PRAGMA user_version=5", "application id 1234"},
    };
    for (const Case &c : cases) {
        nvrtest::DeviceRoot dev;
        ASSERT_EQ(nvrtest::cgi_get(dev, "/6070").status, 0) << c.name;
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(dev.path(kStore).c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << c.name;
        ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const auto before = folder_state(dev);

        nvrtest::CgiResult r = nvrtest::cgi_get(dev, "/6070");
        ASSERT_EQ(r.status, 0) << r.stderr_text;
        EXPECT_EQ(r.body, "{status:\"CGI ERROR\"}") << c.name;
        EXPECT_EQ(folder_state(dev), before) << c.name;
        std::string log = dev.read_file("/mnt/nand/cgi_log.txt");
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
        EXPECT_NE(log.find("left as it is"), std::string::npos) << c.name << ": " << log;
    }
}

} // namespace
