// Request processes share the store: many writers at once, each doing
// read-modify-write in a store transaction, lose no change and never fail
// with a locked database.

#include "store/store.h"
#include "store_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Sizes both the number of writer processes and the part array, so writer index me (0..7) owns
// part[me] and, as id me + 1, one row of its own.
constexpr int kWriters = 8;

// Row id 0 is the one all writers share, and rows 1..kWriters belong to one writer each. The
// members of part add up to total in the shared row.
struct tally {
    int32_t id;
    int32_t total;
    int32_t part[kWriters];
};

constexpr StoreField tally_fields[] = {
    STORE_FIELD(tally, id),
    STORE_FIELD(tally, total),
    STORE_FIELD(tally, part),
};

} // namespace

// Only the first member, id, is the key, so shared and own rows differ by id alone.
STORE_FAMILY(tally_family, "test_tally", tally, tally_fields, 1, 0, other);

namespace {

// One writer process: bumps its own member of the shared row, the shared
// total, its own row and its own parameter, each step one transaction.
int writer(const char *db, int me, int rounds)
{
    int failures = 0;
    std::string key = "writer" + std::to_string(me);
    // The two transactions per round are kept apart: the shared-row step commits before the
    // own-row step begins, so an error in one does not hold back the other.
    for (int i = 0; i < rounds; ++i) {
        {
            // The read and the write of each step run inside one transaction, so another process's
            // commit cannot land between them. Without it, two writers could read the same total
            // and one increment would be lost, leaving shared.total short of kWriters * rounds.
            StoreTransaction t(db);
            if (t.status() != 0)
                ++failures;
            tally shared{};
            // Only a negative result counts as a failure. On the first round no row exists yet,
            // the read answers 1 and leaves a cleared record keyed 0, so part and total start from
            // zero.
            if (store_read_row(db, &tally_family, &shared, &shared) < 0)
                ++failures;
            shared.part[me] += 1;
            shared.total += 1;
            if (store_write_row(db, &tally_family, &shared) != 0)
                ++failures;
            if (t.commit() != 0)
                ++failures;
        }
        {
            StoreTransaction t(db);
            tally own{};
            own.id = me + 1;
            if (store_read_row(db, &tally_family, &own, &own) < 0)
                ++failures;
            own.total += 1;
            if (store_write_row(db, &tally_family, &own) != 0)
                ++failures;
            // The default of -1000 makes a missing key show up at the end as a count far from
            // rounds.
            if (set_param_int(db, key.c_str(), get_param_int(db, key.c_str(), -1000) + 1) != 0)
                ++failures;
            if (t.commit() != 0)
                ++failures;
        }
        // Plain reads in between, as a page view would do.
        if (get_param_int(db, "permission_update", -1) < 0)
            ++failures;
    }
    return failures;
}

TEST(StoreConcurrency, ParallelProcessesLoseNoChange)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    ASSERT_EQ(store_init(d), 0) << store_last_error();
    // Each writer's key is added before the fork, so every writer's first read finds 0 rather than
    // the default.
    for (int w = 0; w < kWriters; ++w)
        ASSERT_EQ(add_param_value(d, ("writer" + std::to_string(w)).c_str(), "0"), 0);
    // No connection may be carried across fork.
    store_close(d);

    constexpr int rounds = 40;
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child ends with _exit, so the test framework's exit handlers do not run a second
        // time in it. Its exit status is the only result the parent sees.
        if (pid == 0) {
            int failures = writer(d, w, rounds);
            if (failures)
                fprintf(stderr, "writer %d: %d failures, last: %s\n", w, failures, store_last_error());
            _exit(failures ? 1 : 0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    tally shared{};
    ASSERT_EQ(store_read_row(d, &tally_family, &shared, &shared), 0);
    // With 8 writers of 40 rounds each, the shared total must be exactly 320, and each part
    // exactly 40.
    EXPECT_EQ(shared.total, kWriters * rounds);
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_EQ(shared.part[w], rounds) << w;
        tally own{};
        own.id = w + 1;
        ASSERT_EQ(store_read_row(d, &tally_family, &own, &own), 0);
        EXPECT_EQ(own.total, rounds);
        EXPECT_EQ(get_param_int(d, ("writer" + std::to_string(w)).c_str(), -1), rounds);
    }
}

// No store_init runs before the fork, so every child's add_user is a first open of an empty store,
// racing the others to fill it.
TEST(StoreConcurrency, FirstOpensRacingFillTheStoreOnce)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            user_info u{};
            u.enable = 1;
            snprintf(u.name, sizeof u.name, "racer%d", w);
            int id = add_user(d, &u);
            if (id < 0)
                fprintf(stderr, "racer %d: %s\n", w, store_last_error());
            _exit(id < 0 ? 1 : 0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    user_info all[MAX_USER_NUM];
    int n = 0;
    ASSERT_EQ(read_users(d, all, MAX_USER_NUM, &n), 0);
    int racers = 0;
    // Marks each enabled user's id as it is met, so an id handed out twice by racing add_user
    // calls fails the check.
    bool ids[MAX_USER_NUM] = {};
    for (int i = 0; i < n; ++i) {
        if (!all[i].enable)
            continue;
        EXPECT_FALSE(ids[all[i].id]) << "id " << all[i].id << " given twice";
        ids[all[i].id] = true;
        racers += strncmp(all[i].name, "racer", 5) == 0;
    }
    EXPECT_EQ(racers, kWriters);
    // The default rows are filled once whatever the number of racing first opens. If each opener
    // filled them again, this count would grow with the racers.
    EXPECT_EQ(store_count_rows(d, store_find_family("alarm_audio_file"), nullptr, 0), 10);
}

// The handler's thread and the socket library's delivery thread share the
// process's connection: their transactions take turns.
TEST(StoreConcurrency, ThreadsOfOneProcessTakeTurns)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    ASSERT_EQ(add_param_value(d, "n", "0"), 0);
    // Both threads run the same 200 read-then-set steps, each inside a transaction. If the steps
    // did not take turns, two reads of the same value would lose a bump and the total would fall
    // below 400.
    auto bump = [d] {
        for (int i = 0; i < 200; ++i) {
            StoreTransaction t(d);
            set_param_int(d, "n", get_param_int(d, "n", -100000) + 1);
            EXPECT_EQ(t.commit(), 0);
        }
    };
    std::thread a(bump), b(bump);
    a.join();
    b.join();
    EXPECT_EQ(get_param_int(d, "n", -1), 400);
}

} // namespace
