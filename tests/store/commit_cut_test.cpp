// A commit that spans several group files, cut short at each of its sync
// points as a power cut would: every file holds all of it or none of it,
// and the super-journals such cuts leave behind are removed without
// harming a commit that still runs.

#include "store/store.h"
#include "store_root.h"
#include "sync_cut.h"

#include "platform/paths.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct cut_row {
    int32_t id;
    int32_t value;
};
constexpr StoreField cut_row_fields[] = {STORE_FIELD(cut_row, id), STORE_FIELD(cut_row, value)};

} // namespace

STORE_FAMILY(cut_family, "test_cut", cut_row, cut_row_fields, 1, 0, other);

namespace {

// One value kept in three group files (users, settings, other) and the
// database file's own header.
struct Spread {
    int user = -1;
    int param = -1;
    int row = -1;
    bool operator==(const Spread &) const = default;
};

Spread read_spread(const char *db)
{
    Spread s;
    user_info u{};
    if (read_user(db, &u, 1) == 0)
        s.user = u.type;
    s.param = get_param_int(db, "cut", -1);
    cut_row r{};
    r.id = 1;
    if (store_read_row(db, &cut_family, &r, &r) == 0)
        s.row = r.value;
    return s;
}

// Sets the value everywhere in one transaction: 0, or -1.
int write_spread(const char *db, int value)
{
    StoreTransaction t(db);
    user_info u{};
    if (read_user(db, &u, 1) < 0)
        return -1;
    u.type = value;
    cut_row r{1, value};
    if (write_user(db, &u) != 0 || set_param_int(db, "cut", value) != 0 || store_write_row(db, &cut_family, &r) != 0)
        return -1;
    return t.commit();
}

// Adds one to the value everywhere in one transaction.
int bump_spread(const char *db)
{
    StoreTransaction t(db);
    Spread s = read_spread(db);
    if (s.user < 0)
        return -1;
    if (write_spread(db, s.user + 1) != 0)
        return -1;
    return t.commit();
}

std::string fresh_spread_store()
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    EXPECT_EQ(store_init(d), 0) << store_last_error();
    EXPECT_EQ(add_param_value(d, "cut", "0"), 0);
    EXPECT_EQ(write_spread(d, 0), 0);
    // No connection may be carried across fork.
    store_close(d);
    return db;
}

// The super-journals beside the store's database file.
std::set<std::string> super_journals(const std::string &db)
{
    std::string path = dev_path(db.c_str());
    std::string dir = path.substr(0, path.rfind('/'));
    std::string prefix = path.substr(path.rfind('/') + 1) + "-mj";
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0)
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Runs fn in a child cut at sync point n: the child's exit status
// (kSyncCutStatus when cut).
template <typename Fn>
int run_cut(int n, Fn fn)
{
    pid_t pid = fork();
    if (pid == 0) {
        sync_cut_arm(n);
        _exit(fn() == 0 ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(StoreCommitCut, MultiGroupCommitIsWholeOrAbsentAtEverySyncPoint)
{
    std::string db = fresh_spread_store();
    const char *d = db.c_str();
    const Spread before = read_spread(d);
    ASSERT_EQ(before, (Spread{0, 0, 0}));
    store_close(d);

    int cuts = 0, kept = 0, status = kSyncCutStatus;
    for (int n = 1; status == kSyncCutStatus && n < 200; ++n) {
        status = run_cut(n, [&] { return write_spread(d, 1); });
        ASSERT_TRUE(status == kSyncCutStatus || status == 0) << "sync point " << n << ": status " << status;
        // The next process rolls back what the cut left half done.
        Spread after = read_spread(d);
        if (status == kSyncCutStatus) {
            ++cuts;
            EXPECT_TRUE(after == before || after == (Spread{1, 1, 1}))
                << "cut at sync point " << n << ": " << after.user << " " << after.param << " " << after.row;
            kept += after.user == 1;
        } else {
            EXPECT_EQ(after, (Spread{1, 1, 1})) << "completed commit";
        }
        ASSERT_EQ(write_spread(d, 0), 0) << store_last_error();
        store_close(d);
    }
    EXPECT_EQ(status, 0) << "the commit never completed";
    // Cuts both before and after the commit's point of no return.
    EXPECT_GT(cuts, kept);
    EXPECT_GT(kept, 0);
}

TEST(StoreCommitCut, LeftoverSuperJournalsGoWhileConcurrentCommitsStayWhole)
{
    std::string db = fresh_spread_store();
    const char *d = db.c_str();

    // Real leftovers: commits cut at each sync point, the store only read
    // afterwards (which rolls back, but removes nothing). Each cut process
    // removes the leftover of the one before it when it begins, so the last
    // cut that leaves one is made again at the end.
    int status = kSyncCutStatus, leaving = 0;
    std::set<std::string> seen;
    for (int n = 1; status == kSyncCutStatus && n < 200; ++n) {
        status = run_cut(n, [&] { return bump_spread(d); });
        Spread s = read_spread(d);
        EXPECT_TRUE(s.user == s.param && s.param == s.row) << "cut at sync point " << n;
        store_close(d);
        std::set<std::string> now = super_journals(db);
        for (const std::string &name : now)
            if (!seen.count(name))
                leaving = n;
        seen = now;
    }
    ASSERT_EQ(status, 0);
    ASSERT_GT(leaving, 0) << "no cut left a super-journal behind";
    ASSERT_EQ(run_cut(leaving, [&] { return bump_spread(d); }), kSyncCutStatus);
    ASSERT_FALSE(super_journals(db).empty());
    const int start = read_spread(d).user;
    store_close(d);

    // Writers at once, each removing leftovers when it begins; some of them
    // cut in the middle of their commits, leaving hot journals that name
    // super-journals for the others to roll back.
    constexpr int kWritersAtOnce = 6, kRounds = 15;
    std::vector<pid_t> pids;
    for (int w = 0; w < kWritersAtOnce; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (w % 2)
                sync_cut_arm(4 + 3 * w);
            int failures = 0;
            for (int i = 0; i < kRounds; ++i)
                failures += bump_spread(d) != 0;
            _exit(failures ? 1 : 0);
        }
        pids.push_back(pid);
    }
    int whole = 0;
    for (size_t w = 0; w < pids.size(); ++w) {
        int st = 0;
        ASSERT_EQ(waitpid(pids[w], &st, 0), pids[w]);
        ASSERT_TRUE(WIFEXITED(st)) << w;
        EXPECT_TRUE(WEXITSTATUS(st) == 0 || (w % 2 && WEXITSTATUS(st) == kSyncCutStatus)) << w;
        whole += WEXITSTATUS(st) == 0;
    }
    Spread end = read_spread(d);
    EXPECT_TRUE(end.user == end.param && end.param == end.row) << end.user << " " << end.param << " " << end.row;
    EXPECT_GE(end.user, start + whole * kRounds);
    EXPECT_LE(end.user, start + kWritersAtOnce * kRounds);
    // A commit begun after the last cut removes what the cuts left.
    ASSERT_EQ(bump_spread(d), 0);
    EXPECT_TRUE(super_journals(db).empty());
}

} // namespace
