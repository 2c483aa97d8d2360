// The record-family mechanism: rows derived from a struct and its field
// table, key matching, copies by channel mask, schedules, and bringing an
// older store up to date.

#include "store/dump.h"
#include "store/records/events.h"
#include "store/store.h"
#include "store_root.h"

#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

namespace {

struct probe_rec {
    int32_t chn;
    int32_t slot;
    char name[8];
    uint32_t mask;
    uint64_t big;
    int32_t vals[3];
};

const StoreField probe_fields[] = {
    STORE_FIELD(probe_rec, chn), STORE_FIELD(probe_rec, slot), STORE_FIELD(probe_rec, name),
    STORE_FIELD(probe_rec, mask), STORE_FIELD(probe_rec, big), STORE_FIELD(probe_rec, vals),
};

} // namespace

STORE_FAMILY(probe_family, "test_probe", probe_rec, probe_fields, 2, 0);

namespace {

probe_rec make(int chn, int slot, const char *name, uint32_t mask = 0)
{
    probe_rec r{};
    r.chn = chn;
    r.slot = slot;
    snprintf(r.name, sizeof r.name, "%s", name);
    r.mask = mask;
    return r;
}

TEST(StoreFamilies, FieldTypesAreDerivedFromMembers)
{
    EXPECT_EQ(probe_fields[0].type, SF_I32);
    EXPECT_EQ(probe_fields[2].type, SF_TEXT);
    EXPECT_EQ(probe_fields[2].size, 8u);
    EXPECT_EQ(probe_fields[3].type, SF_U32);
    EXPECT_EQ(probe_fields[4].type, SF_U64);
    EXPECT_EQ(probe_fields[5].type, SF_I32S);
    EXPECT_EQ(store_find_family("test_probe"), &probe_family);
}

TEST(StoreFamilies, RowRoundTripKeepsEveryFieldAndMissingRowLeavesOutput)
{
    std::string db = fresh_db();
    probe_rec r = make(3, 1, "abcdefg", 0xfffffff0u);
    r.big = 0xfedcba9876543210ull;
    r.vals[0] = -7;
    r.vals[2] = 1 << 30;
    ASSERT_EQ(store_write_row(db.c_str(), &probe_family, &r), 0);

    probe_rec back{};
    back.chn = 3;
    back.slot = 1;
    ASSERT_EQ(store_read_row(db.c_str(), &probe_family, &back, &back), 0);
    EXPECT_EQ(memcmp(&back, &r, sizeof r), 0);

    probe_rec untouched;
    memset(&untouched, 0x5a, sizeof untouched);
    probe_rec key = make(3, 2, "");
    EXPECT_EQ(store_read_row(db.c_str(), &probe_family, &key, &untouched), 1);
    for (size_t i = 0; i < sizeof untouched; ++i) ASSERT_EQ(((unsigned char *)&untouched)[i], 0x5a);
}

TEST(StoreFamilies, LongTextIsCutAndTerminated)
{
    std::string db = fresh_db();
    probe_rec r = make(0, 0, "");
    memset(r.name, 'x', sizeof r.name); // no terminator in the field
    ASSERT_EQ(store_write_row(db.c_str(), &probe_family, &r), 0);
    probe_rec back{};
    ASSERT_EQ(store_read_row(db.c_str(), &probe_family, &r, &back), 0);
    EXPECT_STREQ(back.name, "xxxxxxx");
}

TEST(StoreFamilies, ReadRowsMatchesKeyPrefixInOrderAndStopsAtCallersArray)
{
    std::string db = fresh_db();
    probe_rec rows[] = {make(1, 2, "c"), make(1, 0, "a"), make(2, 0, "z"), make(1, 1, "b")};
    ASSERT_EQ(store_write_rows(db.c_str(), &probe_family, rows, 4), 0);

    probe_rec out[3];
    int n = -1;
    probe_rec key = make(1, 0, "");
    ASSERT_EQ(store_read_rows(db.c_str(), &probe_family, &key, 1, out, 3, &n), 0);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(out[0].name, "a");
    EXPECT_STREQ(out[1].name, "b");
    EXPECT_STREQ(out[2].name, "c");

    probe_rec two[2];
    memset(two, 0, sizeof two);
    ASSERT_EQ(store_read_rows(db.c_str(), &probe_family, nullptr, 0, two, 2, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(store_count_rows(db.c_str(), &probe_family, nullptr, 0), 4);
}

TEST(StoreFamilies, ReplaceAndDeleteTouchOnlyMatchingRows)
{
    std::string db = fresh_db();
    probe_rec rows[] = {make(1, 0, "a"), make(1, 1, "b"), make(2, 0, "z")};
    ASSERT_EQ(store_write_rows(db.c_str(), &probe_family, rows, 3), 0);
    probe_rec key = make(1, 0, "");
    probe_rec repl[] = {make(1, 5, "n")};
    ASSERT_EQ(store_replace_rows(db.c_str(), &probe_family, &key, 1, repl, 1), 0);
    EXPECT_EQ(store_count_rows(db.c_str(), &probe_family, &key, 1), 1);
    probe_rec k2 = make(2, 0, "");
    EXPECT_EQ(store_count_rows(db.c_str(), &probe_family, &k2, 1), 1);
    ASSERT_EQ(store_delete_rows(db.c_str(), &probe_family, &k2, 1), 0);
    EXPECT_EQ(store_count_rows(db.c_str(), &probe_family, nullptr, 0), 1);
}

TEST(StoreFamilies, CopyByMaskReplacesTargetRowsAndSkipsSource)
{
    std::string db = fresh_db();
    probe_rec rows[] = {make(0, 0, "s0"), make(0, 1, "s1"), make(5, 0, "old"), make(5, 7, "old7"), make(63, 3, "x")};
    ASSERT_EQ(store_write_rows(db.c_str(), &probe_family, rows, 5), 0);
    probe_rec key = make(0, 0, "");
    uint64_t mask = (1ull << 0) | (1ull << 5) | (1ull << 63);
    ASSERT_EQ(store_copy_rows(db.c_str(), &probe_family, &key, 1, "chn", mask), 0);

    for (int ch : {0, 5, 63}) {
        probe_rec out[4];
        int n = 0;
        probe_rec k = make(ch, 0, "");
        ASSERT_EQ(store_read_rows(db.c_str(), &probe_family, &k, 1, out, 4, &n), 0);
        ASSERT_EQ(n, 2) << ch;
        EXPECT_EQ(out[0].chn, ch);
        EXPECT_STREQ(out[0].name, "s0");
        EXPECT_STREQ(out[1].name, "s1");
    }
    // The channel must be a matched key: otherwise other channels' rows
    // would be replaced.
    EXPECT_EQ(store_copy_rows(db.c_str(), &probe_family, &key, 1, "slot", mask), -1);
}

TEST(StoreFamilies, CopyTableColumnIntSetsMaskedRowsAndRefusesUnknownNames)
{
    std::string db = fresh_db();
    probe_rec rows[] = {make(0, 0, "a", 1), make(1, 0, "b", 1), make(40, 0, "c", 1)};
    ASSERT_EQ(store_write_rows(db.c_str(), &probe_family, rows, 3), 0);
    ASSERT_EQ(copy_table_column_int(db.c_str(), "test_probe", "mask", 9, (1ull << 1) | (1ull << 40), "chn"), 0);
    uint32_t want[] = {1, 9, 9};
    for (int i = 0; i < 3; ++i) {
        probe_rec r{};
        ASSERT_EQ(store_read_row(db.c_str(), &probe_family, &rows[i], &r), 0);
        EXPECT_EQ(r.mask, want[i]) << i;
    }
    EXPECT_EQ(copy_table_column_int(db.c_str(), "test_probe; DROP TABLE user", "mask", 1, 1, "chn"), -1);
    EXPECT_EQ(copy_table_column_int(db.c_str(), "test_probe", "mask=1 --", 1, 1, "chn"), -1);
    EXPECT_EQ(copy_table_column_int(db.c_str(), "test_probe", "name", 1, 1, "chn"), -1);
}

TEST(StoreSchedules, RoundTripAndCopyByMask)
{
    std::string db = fresh_db();
    week_schedule s{};
    strcpy(s.day[0].slot[0].start_time, "00:00");
    strcpy(s.day[0].slot[0].end_time, "24:00");
    s.day[0].slot[0].action_type = 2;
    strcpy(s.day[7].slot[47].start_time, "a\"b,c]"); // text is data, whatever it holds
    s.day[3].day_set = 1;
    ASSERT_EQ(write_schedule(db.c_str(), "motion_effective_schedule", 4, &s), 0);

    week_schedule back;
    memset(&back, 0x11, sizeof back);
    ASSERT_EQ(read_schedule(db.c_str(), "motion_effective_schedule", 4, &back), 0);
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);

    memset(&back, 0x11, sizeof back);
    EXPECT_EQ(read_schedule(db.c_str(), "motion_effective_schedule", 5, &back), 1);
    EXPECT_EQ(back.day[0].day_set, 0x11111111);

    ASSERT_EQ(copy_schedules(db.c_str(), "other", &s, (1ull << 2) | (1ull << 63)), 0);
    EXPECT_EQ(read_schedule(db.c_str(), "other", 63, &back), 0);
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);
    EXPECT_EQ(read_schedule(db.c_str(), "other", 4, &back), 1);
}

int exec_sql(const std::string &db, const char *sql)
{
    sqlite3 *h = nullptr;
    int rc = sqlite3_open(dev_path(db.c_str()).c_str(), &h);
    if (rc == SQLITE_OK) rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return rc;
}

TEST(StoreSchema, FreshStoreHoldsFactoryDefaults)
{
    std::string db = fresh_db();
    ASSERT_EQ(store_init(db.c_str()), 0) << store_last_error();
    EXPECT_EQ(check_param_key(db.c_str(), "permission_update"), 0);
    // Every family's table exists.
    for (int i = 0; i < store_family_count(); ++i)
        EXPECT_GE(store_count_rows(db.c_str(), store_family_at(i), nullptr, 0), 0) << store_family_at(i)->name;
    EXPECT_EQ(store_count_rows(db.c_str(), &alarm_audio_file_family, nullptr, 0), ALARM_AUDIO_FILE_NUM);
}

TEST(StoreSchema, OlderStoreGetsMissingTablesColumnsAndKeysButKeepsItsData)
{
    std::string db = fresh_db();
    ASSERT_EQ(set_param_int(db.c_str(), "permission_update", 7), 0); // opens and fills
    alarm_audio_file f{};
    f.id = 3;
    ASSERT_EQ(write_alarm_audio_file(db.c_str(), &f), 0);
    store_close(db.c_str());

    // What an older build left: no probe table, a family without one of its
    // columns, a default key missing, a deleted default row, an old stamp.
    ASSERT_EQ(exec_sql(db, "DROP TABLE test_probe;"
                           "CREATE TABLE tmp AS SELECT id,enable FROM alarm_audio_file;"
                           "DROP TABLE alarm_audio_file;"
                           "CREATE TABLE alarm_audio_file(id INTEGER PRIMARY KEY, enable INTEGER);"
                           "INSERT INTO alarm_audio_file SELECT * FROM tmp WHERE id<>4; DROP TABLE tmp;"
                           "DELETE FROM params WHERE key='permission_update';"
                           "INSERT INTO params VALUES('kept','yes');"
                           "PRAGMA user_version=1;"),
              SQLITE_OK);

    EXPECT_EQ(store_init(db.c_str()), 0) << store_last_error();
    EXPECT_EQ(store_count_rows(db.c_str(), &probe_family, nullptr, 0), 0);
    EXPECT_EQ(get_param_int(db.c_str(), "permission_update", -1), 0);
    char v[8];
    EXPECT_EQ(get_param_value(db.c_str(), "kept", v, sizeof v, ""), 0);
    EXPECT_STREQ(v, "yes");
    alarm_audio_file files[ALARM_AUDIO_FILE_NUM];
    ASSERT_EQ(read_alarm_audio_file(db.c_str(), files), 0);
    EXPECT_STREQ(files[2].name, ""); // the added column reads empty
    EXPECT_EQ(store_count_rows(db.c_str(), &alarm_audio_file_family, nullptr, 0), ALARM_AUDIO_FILE_NUM - 1);
    store_close(db.c_str());

    // When a build changes a family's defaults, missing default rows are
    // added and rows the store holds are left as they are.
    ASSERT_EQ(exec_sql(db, "UPDATE store_defaults SET hash='older' WHERE family='alarm_audio_file';"
                           "UPDATE alarm_audio_file SET name='mine' WHERE id=2;"
                           "PRAGMA user_version=1;"),
              SQLITE_OK);
    EXPECT_EQ(store_init(db.c_str()), 0) << store_last_error();
    EXPECT_EQ(store_count_rows(db.c_str(), &alarm_audio_file_family, nullptr, 0), ALARM_AUDIO_FILE_NUM);
    ASSERT_EQ(read_alarm_audio_file(db.c_str(), files), 0);
    EXPECT_STREQ(files[2].name, "mine");
}

TEST(StoreSchema, DumpHoldsParamsRowsAndSchedules)
{
    std::string db = fresh_db();
    probe_rec r = make(2, 0, "dumped");
    ASSERT_EQ(store_write_row(db.c_str(), &probe_family, &r), 0);
    week_schedule s{};
    strcpy(s.day[1].slot[0].start_time, "08:00");
    ASSERT_EQ(write_schedule(db.c_str(), "sched", 9, &s), 0);
    json_object *d = store_dump(db.c_str());
    ASSERT_NE(d, nullptr);
    std::string text = json_object_to_json_string_ext(d, JSON_C_TO_STRING_PLAIN);
    json_object_put(d);
    EXPECT_NE(text.find("\"permission_update\":\"0\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"test_probe\":[{\"chn\":2,\"slot\":0,\"name\":\"dumped\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"table\":\"sched\",\"chn\":9"), std::string::npos) << text;
    EXPECT_NE(text.find("08:00"), std::string::npos);
}

} // namespace

// Typed schedule calls of one kind, as module code declares them.
STORE_SCHEDULE_DECL(test_kind);
STORE_SCHEDULE_OPS(test_kind, "test_kind_schedule")

TEST(StoreSchedules, TypedCallsOfAKind)
{
    std::string db = fresh_db();
    week_schedule s{};
    strcpy(s.day[2].slot[3].end_time, "10:30");
    ASSERT_EQ(write_test_kind_schedule(db.c_str(), &s, 7), 0);
    ASSERT_EQ(copy_test_kind_schedules(db.c_str(), &s, 1ull << 8), 0);
    week_schedule back{};
    ASSERT_EQ(read_test_kind_schedule(db.c_str(), &back, 8), 0);
    EXPECT_STREQ(back.day[2].slot[3].end_time, "10:30");
    EXPECT_EQ(read_schedule(db.c_str(), "test_kind_schedule", 7, &back), 0);
}

namespace {
struct keyed_rec {
    int32_t chn;
    int32_t level;
    char label[16];
};
const StoreField keyed_fields[] = {STORE_FIELD(keyed_rec, chn), STORE_FIELD(keyed_rec, level),
                                   STORE_FIELD(keyed_rec, label)};
} // namespace
STORE_FAMILY(keyed_family, "test_keyed", keyed_rec, keyed_fields, 1, 4);
STORE_RECORD_DECL(keyed, keyed_rec);
STORE_RECORD_OPS(keyed, keyed_family, keyed_rec, chn, 4)

TEST(StoreFamilies, TypedRecordCallsOfAChannelFamily)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    keyed_rec r{2, 7, "two"};
    keyed_rec first[] = {{1, 1, "one"}, {2, 0, "old"}};
    ASSERT_EQ(write_keyeds(d, first, 2), 0);
    ASSERT_EQ(write_keyed(d, &r), 0);
    keyed_rec out{};
    out.level = 99;
    EXPECT_EQ(read_keyed(d, &out, 3), 1);
    EXPECT_EQ(out.level, 99);
    ASSERT_EQ(read_keyed(d, &out, 2), 0);
    EXPECT_STREQ(out.label, "two");

    ASSERT_EQ(copy_keyeds(d, &r, (1ull << 0) | (1ull << 5) | (1ull << 6) | (1ull << 9)), 0);
    keyed_rec all[4];
    int n = 0;
    ASSERT_EQ(read_keyeds(d, all, &n), 0);
    ASSERT_EQ(n, 4); // six rows held, the family's array holds four
    EXPECT_EQ(all[0].chn, 0);
    EXPECT_STREQ(all[1].label, "one");
    EXPECT_EQ(all[2].level, 7); // replaced by write_keyed
    EXPECT_EQ(all[3].chn, 5);
    EXPECT_EQ(all[3].level, 7);
}
