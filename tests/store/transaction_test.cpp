// Store transactions: what a scope keeps, how nested scopes join the outer
// one, and the per-thread count of open transactions that the daemon link
// checks.

#include "store/records/cameras.h"
#include "store/store.h"
#include "store_root.h"
#include "tests/support/store_files.h"

#include "platform/checks.h"
#include "platform/paths.h"
#include "platform/store_engine.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

struct ScopeCase {
    const char *name;
    // Runs one or more scopes that set "t" to 1; returns the outermost
    // scope's commit() result (or 0 when it does not call it).
    std::function<int(const char *db)> run;
    int commit_result;
    int kept; // "t" afterwards: 1 kept, 0 dropped
};

int set_t(const char *db) { return set_param_int(db, "t", 1); }

const ScopeCase kScopes[] = {
    {"commit keeps",
     [](const char *d) {
         StoreTransaction t(d);
         set_t(d);
         return t.commit();
     },
     0, 1},
    {"scope end without commit drops",
     [](const char *d) {
         StoreTransaction t(d);
         set_t(d);
         return 0;
     },
     0, 0},
    {"rollback drops, a commit after it keeps nothing",
     [](const char *d) {
         StoreTransaction t(d);
         set_t(d);
         t.rollback();
         return t.commit();
     },
     -1, 0},
    {"second commit refused, first one kept",
     [](const char *d) {
         StoreTransaction t(d);
         set_t(d);
         int first = t.commit();
         return first == 0 ? t.commit() : 99;
     },
     -1, 1},
    {"inner and outer commit keep",
     [](const char *d) {
         StoreTransaction outer(d);
         {
             StoreTransaction inner(d);
             set_t(d);
             if (inner.commit() != 0)
                 return 99;
         }
         return outer.commit();
     },
     0, 1},
    {"inner commit alone keeps nothing",
     [](const char *d) {
         StoreTransaction outer(d);
         StoreTransaction inner(d);
         set_t(d);
         return inner.commit(); // the outer scope then ends without commit
     },
     0, 0},
    {"inner scope ending without commit dooms the outer",
     [](const char *d) {
         StoreTransaction outer(d);
         set_t(d);
         {
             StoreTransaction inner(d);
             add_param_value(d, "other", "x");
         }
         return outer.commit();
     },
     -1, 0},
    {"inner rollback dooms the outer",
     [](const char *d) {
         StoreTransaction outer(d);
         {
             StoreTransaction inner(d);
             inner.rollback();
         }
         set_t(d);
         return outer.commit();
     },
     -1, 0},
    {"a refused key change inside keeps the rest",
     [](const char *d) {
         StoreTransaction t(d);
         set_t(d);
         if (set_param_int(d, "no_such_key", 5) != -1)
             return 99;
         return t.commit();
     },
     0, 1},
};

TEST(StoreTransactionTest, ScopesKeepOnlyWhatTheOutermostCommitKeeps)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    ASSERT_EQ(add_param_value(d, "t", "0"), 0);
    for (const ScopeCase &c : kScopes) {
        ASSERT_EQ(set_param_int(d, "t", 0), 0);
        EXPECT_EQ(c.run(d), c.commit_result) << c.name;
        EXPECT_EQ(get_param_int(d, "t", -1), c.kept) << c.name;
        EXPECT_EQ(store_transactions_open(), 0) << c.name;
        if (c.kept == 0) {
            EXPECT_NE(check_param_key(d, "other"), 0) << c.name;
        }
    }
}

// A write that fails inside a helper's own transaction (here: its table
// vanished under the store) must not leave the caller's earlier writes to
// be committed as if the whole step had worked.
TEST(StoreTransactionTest, FailedWriteInsideDoomsTheWholeTransaction)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    ASSERT_EQ(add_param_value(d, "t", "0"), 0);
    user_info u{};
    u.id = 3;
    ASSERT_EQ(write_user(d, &u), 0);

    ASSERT_EQ(nvrtest::exec_whole_store(db, "DROP TABLE \"user\""), SQLITE_OK);

    StoreTransaction t(d);
    ASSERT_EQ(t.status(), 0);
    ASSERT_EQ(set_t(d), 0);
    EXPECT_EQ(write_user(d, &u), -1);
    EXPECT_EQ(t.commit(), -1);
    EXPECT_EQ(get_param_int(d, "t", -1), 0);
}

// Families of different group files change together or not at all.
TEST(StoreTransactionTest, ChangesInTwoGroupFilesAreKeptTogetherOrNotAtAll)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    auto change = [&](const char *name, bool keep) {
        StoreTransaction t(d);
        ASSERT_EQ(t.status(), 0);
        user_info u{};
        u.id = 1;
        snprintf(u.name, sizeof u.name, "%s", name);
        ASSERT_EQ(write_user(d, &u), 0);
        camera cam{};
        ASSERT_EQ(read_camera(d, &cam, 1), 0);
        snprintf(cam.ipAddr, sizeof cam.ipAddr, "%s", name);
        ASSERT_EQ(write_camera(d, &cam), 0);
        if (keep) {
            ASSERT_EQ(t.commit(), 0);
        }
    };
    change("first", true);
    change("dropped", false);
    user_info u{};
    camera cam{};
    ASSERT_EQ(read_user(d, &u, 1), 0);
    ASSERT_EQ(read_camera(d, &cam, 1), 0);
    EXPECT_STREQ(u.name, "first");
    EXPECT_STREQ(cam.ipAddr, "first");
}

// A reader that holds a group file past the commit's wait (an export, a
// slow reader): the commit gives up after waiting, says so, and the store
// is as it was.
TEST(StoreTransactionTest, CommitBlockedByAReaderPastTheWaitFailsAndKeepsNothing)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    ASSERT_EQ(add_param_value(d, "t", "0"), 0);
    store_close(d);
    constexpr int kWaitMs = 300;
    const int wait_was = engine_set_write_wait(kWaitMs);

    char users[512];
    store_group_path(d, "users", users, sizeof users);
    sqlite3 *reader = nullptr;
    ASSERT_EQ(sqlite3_open(dev_path(users).c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM user", nullptr, nullptr, nullptr), SQLITE_OK);

    {
        StoreTransaction t(d);
        ASSERT_EQ(t.status(), 0) << store_last_error();
        ASSERT_EQ(set_t(d), 0);
        user_info u{};
        u.id = 1;
        snprintf(u.name, sizeof u.name, "%s", "blocked");
        ASSERT_EQ(write_user(d, &u), 0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(t.commit(), -1);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(kWaitMs));
        EXPECT_LT(waited, std::chrono::milliseconds(10 * kWaitMs));
        EXPECT_NE(strstr(store_last_error(), "cannot commit"), nullptr) << store_last_error();
    }
    EXPECT_EQ(store_transactions_open(), 0);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    store_close(d);
    engine_set_write_wait(wait_was);

    EXPECT_EQ(get_param_int(d, "t", -1), 0);
    user_info u{};
    EXPECT_EQ(read_user(d, &u, 1), 1); // no row, as before
}

TEST(StoreTransactionTest, OpenCountFollowsNestingCommitRollbackAndScopeEnd)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    ASSERT_EQ(store_init(d), 0) << store_last_error();
    ASSERT_EQ(store_transactions_open(), 0);
    {
        StoreTransaction outer(d);
        EXPECT_EQ(store_transactions_open(), 1);
        {
            StoreTransaction inner(d);
            EXPECT_EQ(store_transactions_open(), 2);
            EXPECT_EQ(inner.commit(), 0);
            EXPECT_EQ(store_transactions_open(), 1);
        }
        EXPECT_EQ(store_transactions_open(), 1); // a committed scope's end counts nothing
        {
            StoreTransaction inner(d);
            EXPECT_EQ(store_transactions_open(), 2);
            inner.rollback();
            EXPECT_EQ(store_transactions_open(), 1);
        }
        {
            StoreTransaction inner(d);
            EXPECT_EQ(store_transactions_open(), 2);
        }
        EXPECT_EQ(store_transactions_open(), 1);
        // A store call's own transaction is open only while it runs.
        add_param_value(d, "k", "v");
        EXPECT_EQ(store_transactions_open(), 1);

        // Counted per thread: another thread holds none.
        int seen = -1;
        std::thread([&] { seen = store_transactions_open(); }).join();
        EXPECT_EQ(seen, 0);
    }
    EXPECT_EQ(store_transactions_open(), 0);
    {
        StoreTransaction t(d);
        EXPECT_EQ(t.commit(), 0);
        EXPECT_EQ(store_transactions_open(), 0);
    }
    {
        StoreTransaction t(d);
        t.rollback();
        EXPECT_EQ(store_transactions_open(), 0);
    }
    EXPECT_EQ(store_transactions_open(), 0);
}

// A transaction that cannot start is not counted as open.
TEST(StoreTransactionTest, TransactionThatCannotStartIsNotCounted)
{
    StoreTransaction t("");
    EXPECT_EQ(t.status(), -1);
    EXPECT_EQ(store_transactions_open(), 0);
    EXPECT_EQ(t.commit(), -1);
}

} // namespace
