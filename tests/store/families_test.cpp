// The record-family mechanism: rows derived from a struct and its field
// table, key matching, copies by channel mask, schedules, and bringing an
// older store up to date.

#include "json/fields.h"
#include "json/kit.h"
#include "store/dump.h"
#include "store/records/alarms.h"
#include "store/records/cameras.h"
#include "store/records/events.h"
#include "store/records/osd.h"
#include "store/store.h"
#include "store/store_internal.h"
#include "tests/support/store_files.h"
#include "store_root.h"

#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// chn and slot are the two key fields. The other members cover each stored kind once: 32-bit
// signed, fixed-width text, 32-bit unsigned, 64-bit unsigned and an array of 32-bit signed.
struct probe_rec {
    int32_t chn;
    int32_t slot;
    char name[8];
    uint32_t mask;
    uint64_t big;
    int32_t vals[3];
};

// The order of this table is the order of the columns, and the type test below indexes into it: 0
// is chn, 2 is name, 3 is mask, 4 is big and 5 is vals.
constexpr StoreField probe_fields[] = {
    STORE_FIELD(probe_rec, chn),  STORE_FIELD(probe_rec, slot), STORE_FIELD(probe_rec, name),
    STORE_FIELD(probe_rec, mask), STORE_FIELD(probe_rec, big),  STORE_FIELD(probe_rec, vals),
};

} // namespace

// The first two fields, chn and slot, form the key.
STORE_FAMILY(probe_family, "test_probe", probe_rec, probe_fields, 2, 0, other);

namespace {

// The record is value-initialised first, so big, vals and the rest of name are zero. The tests
// that compare whole records with memcmp depend on that. snprintf keeps at most 7 characters of
// name plus the terminator.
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
    using webjson::FieldType;
    EXPECT_EQ(probe_fields[0].type, FieldType::I32);
    EXPECT_EQ(probe_fields[2].type, FieldType::Text);
    EXPECT_EQ(probe_fields[2].width, 8u);
    EXPECT_EQ(probe_fields[3].type, FieldType::U32);
    EXPECT_EQ(probe_fields[4].type, FieldType::U64);
    EXPECT_EQ(probe_fields[5].type, FieldType::I32s);
    EXPECT_EQ(store_find_family("test_probe"), &probe_family);
    // Narrow integers have always been kept as bytes: a table of them keeps
    // its columns and hash.
    static_assert(webjson::field_type_of<int16_t>() == FieldType::I16);
    // The stored type can differ from the JSON type: int16_t is I16 for JSON, but the store keeps
    // it, uint8_t and char arrays of arrays as Bytes.
    static_assert(store_type_of<int16_t>() == FieldType::Bytes && store_type_of<uint8_t>() == FieldType::Bytes);
    static_assert(store_type_of<char[2][4]>() == FieldType::Bytes);
}

// A stored record answered member for member comes from its family's table,
// and the same table fills a record back from that answer.
TEST(StoreFamilies, RecordIsAnsweredFromItsFamilyTable)
{
    std::string db = fresh_db();
    // The mask is above INT32_MAX and must come back unsigned as 4294967294, not negative. big is
    // 1 << 40, which is 1099511627776.
    probe_rec r = make(4, 2, "front", 0xfffffffeu);
    r.big = 1ull << 40;
    r.vals[1] = -3;
    ASSERT_EQ(store_write_row(db.c_str(), &probe_family, &r), 0);
    probe_rec back{};
    ASSERT_EQ(store_read_row(db.c_str(), &probe_family, &r, &back), 0);

    webjson::JsonPtr out(json_object_new_object());
    webjson::fields_to_json(out.get(), &back, sizeof back, store_family_table(probe_family));
    std::string text = json_object_to_json_string_ext(out.get(), JSON_C_TO_STRING_PLAIN);
    EXPECT_EQ(text, R"({"chn":4,"slot":2,"name":"front","mask":4294967294,"big":1099511627776,"vals":[0,-3,0]})");

    probe_rec filled;
    // The 0x5a fill shows that fields_from_json writes every member, including the bytes of name
    // after its terminator: "front" comes back followed by three zero bytes.
    memset(&filled, 0x5a, sizeof filled);
    webjson::fields_from_json(out.get(), &filled, store_family_table(probe_family));
    EXPECT_EQ(filled.chn, 4);
    EXPECT_EQ(filled.slot, 2);
    EXPECT_EQ(std::string(filled.name, sizeof filled.name), std::string("front\0\0\0", 8));
    EXPECT_EQ(filled.mask, r.mask);
    EXPECT_EQ(filled.big, r.big);
    EXPECT_EQ(memcmp(filled.vals, r.vals, sizeof r.vals), 0);
}

TEST(StoreFamilies, RowRoundTripKeepsEveryField)
{
    std::string db = fresh_db();
    probe_rec r = make(3, 1, "abcdefg", 0xfffffff0u);
    // The top bit of big is set, so a round trip that went through a signed 64-bit value would
    // still have to return the same bits.
    r.big = 0xfedcba9876543210ull;
    r.vals[0] = -7;
    r.vals[2] = 1 << 30;
    ASSERT_EQ(store_write_row(db.c_str(), &probe_family, &r), 0);

    probe_rec back;
    // Every byte except the key is 0x5a, and memcmp covers the whole struct, so the read must
    // overwrite all of the buffer, not only the members in the table.
    memset(&back, 0x5a, sizeof back);
    back.chn = 3;
    back.slot = 1;
    ASSERT_EQ(store_read_row(db.c_str(), &probe_family, &back, &back), 0);
    EXPECT_EQ(memcmp(&back, &r, sizeof r), 0);
}

// Whatever the buffer held before (an earlier channel's record), a read
// that finds no row leaves a cleared record with the asked key, also when
// the key comes from the buffer itself.
TEST(StoreFamilies, ReadWithoutRowGivesClearedRecordWithTheAskedKey)
{
    std::string db = fresh_db();
    probe_rec stored = make(3, 1, "held", 7);
    ASSERT_EQ(store_write_row(db.c_str(), &probe_family, &stored), 0);
    probe_rec want{};
    want.chn = 3;
    want.slot = 2;

    probe_rec out;
    memset(&out, 0x5a, sizeof out);
    probe_rec key = make(3, 2, "key");
    key.mask = 9; // not a key field: not copied
    // A result of 1 means no row. Only the key members chn and slot are taken from key; its name
    // and mask are not copied.
    EXPECT_EQ(store_read_row(db.c_str(), &probe_family, &key, &out), 1);
    EXPECT_EQ(memcmp(&out, &want, sizeof want), 0);

    memset(&out, 0x5a, sizeof out);
    out.chn = 3;
    out.slot = 2;
    // Key and output are the same buffer here, so the read must take chn and slot out of it before
    // clearing it.
    EXPECT_EQ(store_read_row(db.c_str(), &probe_family, &out, &out), 1);
    EXPECT_EQ(memcmp(&out, &want, sizeof want), 0);
}

TEST(StoreFamilies, LongTextIsCutAndTerminated)
{
    std::string db = fresh_db();
    probe_rec r = make(0, 0, "");
    // All 8 bytes of name are 'x', with no terminator. The stored text reads back cut to width
    // minus one, 7 characters, followed by a terminator.
    memset(r.name, 'x', sizeof r.name); // no terminator in the field
    ASSERT_EQ(store_write_row(db.c_str(), &probe_family, &r), 0);
    probe_rec back{};
    ASSERT_EQ(store_read_row(db.c_str(), &probe_family, &r, &back), 0);
    EXPECT_STREQ(back.name, "xxxxxxx");
}

TEST(StoreFamilies, ReadRowsMatchesKeyPrefixInOrderAndStopsAtCallersArray)
{
    std::string db = fresh_db();
    // The rows are written out of order. A key count of 1 matches on chn alone, so chn 1 gives
    // three rows, ordered by slot (a, b, c), and the chn 2 row is left out.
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
    // A null key with count 0 matches all four rows, but only two fit in the output. n reports the
    // two rows filled, while the count call reports all 4.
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
    // Both chn 1 rows are deleted and the single replacement (slot 5) is written, which leaves one
    // chn 1 row. The chn 2 row is untouched until the delete below, which leaves 1 row in all.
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
    // Bit 0 is the source channel itself and is skipped. Channel 5's rows (slots 0 and 7) are
    // replaced, channel 63 uses the highest bit, and each target ends with exactly the source's
    // two rows under its own chn.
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
    // Sets mask to 9 in the rows whose chn bit is in the mask (1 and 40). Channel 0 is not in it
    // and keeps 1, which gives the expected {1, 9, 9}.
    ASSERT_EQ(copy_table_column_int(db.c_str(), "test_probe", "mask", 9, (1ull << 1) | (1ull << 40), "chn"), 0);
    uint32_t want[] = {1, 9, 9};
    for (int i = 0; i < 3; ++i) {
        probe_rec r{};
        ASSERT_EQ(store_read_row(db.c_str(), &probe_family, &rows[i], &r), 0);
        EXPECT_EQ(r.mask, want[i]) << i;
    }
    // Names are refused unless they are a table and an integer column of a known family: an
    // injection-shaped table name, an injection-shaped column name, and name, a real column that
    // holds text.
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
    // Quote, comma and bracket would break a quoted or listed form of the text; they must come
    // back as stored.
    strcpy(s.day[7].slot[47].start_time, "a\"b,c]"); // text is data, whatever it holds
    s.day[3].day_set = 1;
    ASSERT_EQ(write_schedule(db.c_str(), "motion_effective_schedule", 4, &s), 0);

    week_schedule back;
    // 0x11 fills every byte, so the memcmp below proves the read wrote the whole schedule.
    memset(&back, 0x11, sizeof back);
    ASSERT_EQ(read_schedule(db.c_str(), "motion_effective_schedule", 4, &back), 0);
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);

    // No schedule stored: the caller's buffer is cleared, never left as the
    // last channel's schedule.
    week_schedule cleared{};
    memset(&back, 0x11, sizeof back);
    // Channel 5 has no schedule. The result 1 marks that, and the buffer comes back all zero.
    EXPECT_EQ(read_schedule(db.c_str(), "motion_effective_schedule", 5, &back), 1);
    EXPECT_EQ(memcmp(&back, &cleared, sizeof back), 0);

    // Copies into the "other" table for channels 2 and 63 only. Channel 4 has no row there, so its
    // read answers 1.
    ASSERT_EQ(copy_schedules(db.c_str(), "other", &s, (1ull << 2) | (1ull << 63)), 0);
    EXPECT_EQ(read_schedule(db.c_str(), "other", 63, &back), 0);
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);
    EXPECT_EQ(read_schedule(db.c_str(), "other", 4, &back), 1);

    // The same for a camera alarm input that does not exist.
    for (int alarmid : {-1, ALARM_CHN_IN_NUM}) {
        memset(&back, 0x11, sizeof back);
        // -1 and ALARM_CHN_IN_NUM lie on either side of the valid inputs. Both answer 1 with a
        // cleared buffer.
        EXPECT_EQ(read_alarm_chnIn_ptz_schedule(db.c_str(), &back, 0, alarmid), 1) << alarmid;
        EXPECT_EQ(memcmp(&back, &cleared, sizeof back), 0) << alarmid;
    }
}

// Runs raw SQL across the store's files. Callers compare the result with SQLITE_OK.
int exec_sql(const std::string &db, const char *sql) { return nvrtest::exec_whole_store(db, sql); }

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
    // set_param_int is the first call on this store, so it also creates it and fills in the
    // defaults.
    ASSERT_EQ(set_param_int(db.c_str(), "permission_update", 7), 0); // opens and fills
    alarm_audio_file f{};
    f.id = 3;
    ASSERT_EQ(write_alarm_audio_file(db.c_str(), &f), 0);
    // The connection is closed before the raw SQL edits, so the store_init below opens the store
    // again and sees them.
    store_close(db.c_str());

    // What an older build left: no probe table, a family without one of its
    // columns, a default key missing, a deleted default row, an old stamp.
    ASSERT_EQ(exec_sql(db, "DROP TABLE test_probe;"
                           "CREATE TEMP TABLE tmp AS SELECT id,enable FROM alarm_audio_file;"
                           "DROP TABLE alarm_audio_file;"
                           "CREATE TABLE alarms.alarm_audio_file(id INTEGER PRIMARY KEY, enable INTEGER);"
                           "INSERT INTO alarm_audio_file SELECT * FROM tmp WHERE id<>4; DROP TABLE tmp;"
                           "DELETE FROM params WHERE key='permission_update';"
                           "INSERT INTO params VALUES('kept','yes');"
                           "PRAGMA user_version=1;"),
              SQLITE_OK);

    // Bringing the store up to date recreates the dropped probe table empty, restores the missing
    // permission_update default as 0 and keeps the extra 'kept' key. Row id 4 stays deleted: the
    // defaults stamp did not change, so default rows are not added again.
    EXPECT_EQ(store_init(db.c_str()), 0) << store_last_error();
    EXPECT_EQ(store_count_rows(db.c_str(), &probe_family, nullptr, 0), 0);
    EXPECT_EQ(get_param_int(db.c_str(), "permission_update", -1), 0);
    char v[8];
    EXPECT_EQ(get_param_value(db.c_str(), "kept", v, sizeof v, ""), 0);
    EXPECT_STREQ(v, "yes");
    alarm_audio_file files[ALARM_AUDIO_FILE_NUM];
    ASSERT_EQ(read_alarm_audio_file(db.c_str(), files), 0);
    // The recreated table lacked the name column, so the added column reads as empty text.
    EXPECT_STREQ(files[2].name, ""); // the added column reads empty
    EXPECT_EQ(store_count_rows(db.c_str(), &alarm_audio_file_family, nullptr, 0), ALARM_AUDIO_FILE_NUM - 1);
    store_close(db.c_str());

    // When a build changes a family's defaults, missing default rows are
    // added and rows the store holds are left as they are.
    ASSERT_EQ(exec_sql(db, "UPDATE store_defaults SET hash='older' WHERE family='alarm_audio_file';"
                           "UPDATE alarm_audio_file SET name='mine' WHERE id=2;"
                           "PRAGMA user_version=1;"),
              SQLITE_OK);
    // With the stamp changed to 'older', the missing default row is added back, giving the full
    // count, while row id 2's 'mine' is kept.
    EXPECT_EQ(store_init(db.c_str()), 0) << store_last_error();
    EXPECT_EQ(store_count_rows(db.c_str(), &alarm_audio_file_family, nullptr, 0), ALARM_AUDIO_FILE_NUM);
    ASSERT_EQ(read_alarm_audio_file(db.c_str(), files), 0);
    EXPECT_STREQ(files[2].name, "mine");
}

// A request that reads one family opens only that family's group file.
TEST(StoreSchema, ReadsOpenOnlyTheGroupFileTheyUse)
{
    std::string db = fresh_db();
    ASSERT_EQ(store_init(db.c_str()), 0) << store_last_error();
    store_close(db.c_str());
    user_info u{};
    // After the close, a user read attaches the users file only. The camera read then attaches
    // cameras, and events is still not attached.
    ASSERT_EQ(read_user(db.c_str(), &u, 0), 0);
    EngineConn *c = store_conn(db.c_str(), StoreGroup::users);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(engine_attached(c, "users"));
    EXPECT_FALSE(engine_attached(c, "cameras"));
    camera cam{};
    ASSERT_EQ(read_camera(db.c_str(), &cam, 7), 0);
    EXPECT_TRUE(engine_attached(c, "cameras"));
    EXPECT_FALSE(engine_attached(c, "events"));
}

// Every file of a store, with its bytes.
std::vector<std::string> store_bytes(const std::string &db)
{
    // The first entry is the database file, followed by each group file. A file that cannot be
    // opened becomes "(none)", so a comparison also catches a file that was removed or created.
    std::vector<std::string> out;
    std::vector<std::string> paths = {dev_path(db.c_str())};
    for (int i = 0; i < store_group_count(); ++i) {
        char path[512];
        store_group_path(db.c_str(), store_group_name(i), path, sizeof path);
        paths.push_back(dev_path(path));
    }
    for (const std::string &p : paths) {
        std::string bytes = "(none)";
        if (FILE *f = fopen(p.c_str(), "rb")) {
            bytes.clear();
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0)
                bytes.append(buf, n);
            fclose(f);
        }
        out.push_back(bytes);
    }
    return out;
}

// Layouts this build does not know are refused and left as they are, and
// the store tool names them; this build's layout, even of another build's
// schema, opens.
TEST(StoreSchema, UnknownLayoutsAreRefusedUntouchedAndNamed)
{
    // describe is the result expected from store_describe_layout, said is text its description
    // must contain, and error is text store_last_error() must contain after store_init fails.
    struct Case {
        const char *name;
        std::function<void(const std::string &db)> change;
        int describe; // store_describe_layout's result
        const char *said;
        const char *error; // part of store_last_error() after the open
    };
    auto sql = [](const char *text) {
        return [text](const std::string &db) { ASSERT_EQ(exec_sql(db, text), SQLITE_OK) << text; };
    };
    auto remove_group = [](const std::string &db) {
        char path[512];
        store_group_path(db.c_str(), "users", path, sizeof path);
        ASSERT_EQ(unlink(dev_path(path).c_str()), 0);
    };
    const Case cases[] = {
        {"a table in the database file", sql("CREATE TABLE main.t(v); PRAGMA main.user_version=1"), 1,
         "unknown: a layout", "1 tables in the database file); left as it is"},
        {"another application id", sql("PRAGMA main.application_id=77; PRAGMA main.user_version=1"), 1,
         "application id 77", "(application id 77, user version 1, 0 tables"},
        {"a family in another group's file",
         sql("CREATE TABLE users.camera AS SELECT * FROM cameras.camera; DROP TABLE cameras.camera;"
             "PRAGMA main.user_version=1"),
         0, "schema of another build", "table camera in the users group file; left as it is"},
        {"a group file missing", remove_group, 1, "missing", "-users.db: No such file"},
    };
    for (const Case &c : cases) {
        std::string db = fresh_db();
        ASSERT_EQ(store_init(db.c_str()), 0) << store_last_error();
        store_close(db.c_str());
        // The bytes are taken after the change, so the check at the end proves that describing, a
        // failed init and a failed read wrote nothing to any file.
        c.change(db);
        const auto before = store_bytes(db);
        char said[512];
        EXPECT_EQ(store_describe_layout(db.c_str(), said, sizeof said), c.describe) << c.name << ": " << said;
        EXPECT_NE(strstr(said, c.said), nullptr) << c.name << ": " << said;
        // Every case is refused, including the one that describe calls another build's schema,
        // because a family sits in the wrong group file.
        EXPECT_EQ(store_init(db.c_str()), -1) << c.name;
        EXPECT_NE(strstr(store_last_error(), c.error), nullptr) << c.name << ": " << store_last_error();
        user_info u{};
        EXPECT_EQ(read_user(db.c_str(), &u, 0), -1) << c.name;
        EXPECT_EQ(store_bytes(db), before) << c.name;
    }

    std::string db = fresh_db();
    char said[512];
    // No store exists yet at this path, so describe answers -1. After init, the same call answers
    // 0 and names this build's schema.
    EXPECT_EQ(store_describe_layout(db.c_str(), said, sizeof said), -1);
    ASSERT_EQ(store_init(db.c_str()), 0) << store_last_error();
    EXPECT_EQ(store_describe_layout(db.c_str(), said, sizeof said), 0);
    EXPECT_NE(strstr(said, "groups: "), nullptr) << said;
    EXPECT_NE(strstr(said, "schema of this build"), nullptr) << said;
}

TEST(StoreSchema, DumpHoldsParamsRowsAndSchedules)
{
    std::string db = fresh_db();
    probe_rec r = make(2, 0, "dumped");
    ASSERT_EQ(store_write_row(db.c_str(), &probe_family, &r), 0);
    week_schedule s{};
    strcpy(s.day[1].slot[0].start_time, "08:00");
    ASSERT_EQ(write_schedule(db.c_str(), "sched", 9, &s), 0);
    // The caller owns the returned object and releases it with json_object_put once the text is
    // taken.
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
// Generates read_, write_ and copy_ calls for test_kind over the table "test_kind_schedule". The
// generic read of channel 7 below shows they use that table.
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
constexpr StoreField keyed_fields[] = {STORE_FIELD(keyed_rec, chn), STORE_FIELD(keyed_rec, level),
                                       STORE_FIELD(keyed_rec, label)};
} // namespace
// The single key is chn. The 4 limits the typed calls to keys 0..3.
STORE_FAMILY(keyed_family, "test_keyed", keyed_rec, keyed_fields, 1, 4, other);
STORE_RECORD_DECL(keyed, keyed_rec);
// Generates read_keyed, write_keyed, write_keyeds, read_keyeds and copy_keyeds, keyed by chn and
// bounded by 4.
STORE_RECORD_OPS(keyed, keyed_family, keyed_rec, chn, 4)

namespace {

// The 0x5a fill makes any byte a read leaves unwritten show up in a memcmp.
keyed_rec stale()
{
    keyed_rec r;
    memset(&r, 0x5a, sizeof r);
    return r;
}

TEST(StoreFamilies, TypedReadClearsAndKeysAndRefusesKeysOutsideTheFamily)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    keyed_rec two{2, 7, "two"};
    ASSERT_EQ(write_keyed(d, &two), 0);
    // Rows the typed calls never make (an older store, a tool): a key outside
    // 0..3 must not be read even when such a row exists.
    keyed_rec four{4, 44, "four"}, minus{-1, 11, "minus"};
    // The generic write has no key range, so these rows outside 0..3 exist for the typed read to
    // ignore.
    ASSERT_EQ(store_write_row(d, &keyed_family, &four), 0);
    ASSERT_EQ(store_write_row(d, &keyed_family, &minus), 0);

    struct {
        int key;
        int result;
        int32_t level;
        const char *label;
    } cases[] = {
        {2, 0, 7, "two"},      // stored
        {3, 1, 0, ""},         // no row
        {0, 1, 0, ""},         // no row, key 0
        {4, 1, 0, ""},         // one past the family
        {-1, 1, 0, ""},        // negative
        {INT32_MAX, 1, 0, ""}, // far outside
        {INT32_MIN, 1, 0, ""},
    };
    for (const auto &c : cases) {
        keyed_rec out = stale();
        // The result is 0 for a stored row and 1 otherwise. In both cases out must equal want byte
        // for byte: chn set to the asked key, and the rest zero unless stored.
        EXPECT_EQ(read_keyed(d, &out, c.key), c.result) << c.key;
        keyed_rec want{};
        want.chn = c.key;
        want.level = c.level;
        snprintf(want.label, sizeof want.label, "%s", c.label);
        EXPECT_EQ(memcmp(&out, &want, sizeof want), 0) << c.key;
    }
    // A null output buffer is refused with -1.
    EXPECT_EQ(read_keyed(d, nullptr, 2), -1);
}

TEST(StoreFamilies, TypedWritesRefuseKeysOutsideTheFamilyAndStoreNothing)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    keyed_rec held[] = {{0, 1, "zero"}, {3, 3, "three"}};
    ASSERT_EQ(write_keyeds(d, held, 2), 0);

    struct {
        const char *what;
        std::vector<keyed_rec> recs;
        int result;
    } cases[] = {
        {"one inside", {{1, 5, "one"}}, 0},
        {"last inside", {{3, 9, "new3"}}, 0},
        {"one past", {{4, 5, "x"}}, -1},
        {"negative", {{-1, 5, "x"}}, -1},
        {"batch with one outside", {{2, 5, "x"}, {64, 5, "x"}}, -1},
        {"empty batch", {}, 0},
    };
    for (const auto &c : cases) {
        keyed_rec before[4];
        int n_before = 0;
        ASSERT_EQ(read_keyeds(d, before, &n_before), 0);
        // A single record goes through write_keyed and any other count through write_keyeds, so
        // the empty batch reaches write_keyeds with a count of 0.
        int rc =
            c.recs.size() == 1 ? write_keyed(d, c.recs.data()) : write_keyeds(d, c.recs.data(), (int)c.recs.size());
        EXPECT_EQ(rc, c.result) << c.what;
        keyed_rec after[4];
        int n_after = 0;
        ASSERT_EQ(read_keyeds(d, after, &n_after), 0);
        // The row count equals what the list returns, so no write left a row the typed list cannot
        // see.
        EXPECT_EQ(store_count_rows(d, &keyed_family, nullptr, 0), n_after) << c.what;
        // A refused write stores nothing. In the mixed batch this means the chn 2 record is not
        // stored either, and the listing stays byte for byte as before.
        if (c.result != 0) {
            ASSERT_EQ(n_after, n_before) << c.what;
            EXPECT_EQ(memcmp(after, before, sizeof(keyed_rec) * (size_t)n_after), 0) << c.what;
            continue;
        }
        for (const keyed_rec &r : c.recs) {
            keyed_rec back = stale();
            ASSERT_EQ(read_keyed(d, &back, r.chn), 0) << c.what;
            EXPECT_EQ(memcmp(&back, &r, sizeof r), 0) << c.what;
        }
    }
    // A negative count and a null array with a positive count are both refused.
    EXPECT_EQ(write_keyeds(d, held, -1), -1);
    EXPECT_EQ(write_keyeds(d, nullptr, 1), -1);
}

TEST(StoreFamilies, TypedCopyAndListStayInsideTheFamily)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    keyed_rec first[] = {{1, 1, "one"}, {2, 0, "old"}};
    ASSERT_EQ(write_keyeds(d, first, 2), 0);
    keyed_rec r{2, 7, "two"};
    // Of channels 0, 2, 5 and 63, only 0 and 2 lie inside the family. Channel 0 gets a new row,
    // channel 2's row is replaced and channel 1 is kept, which gives 3 rows.
    ASSERT_EQ(copy_keyeds(d, &r, (1ull << 0) | (1ull << 2) | (1ull << 5) | (1ull << 63)), 0);
    EXPECT_EQ(store_count_rows(d, &keyed_family, nullptr, 0), 3); // 0, 1, 2: nothing beyond 3

    keyed_rec all[4];
    int n = 0;
    ASSERT_EQ(read_keyeds(d, all, &n), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(all[0].chn, 0);
    EXPECT_EQ(all[0].level, 7);
    EXPECT_STREQ(all[1].label, "one");
    EXPECT_EQ(all[2].chn, 2);
    EXPECT_STREQ(all[2].label, "two");

    // A list never fills more than the family's rows, whatever the store holds.
    for (int32_t k : {3, 9, 12}) {
        keyed_rec extra{k, 0, "extra"};
        ASSERT_EQ(store_write_row(d, &keyed_family, &extra), 0);
    }
    keyed_rec guard[5];
    memset(guard, 0x5a, sizeof guard);
    ASSERT_EQ(read_keyeds(d, guard, &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(guard[4].chn, 0x5a5a5a5a);
}

// The record families the handlers use are generated the same way, keyed by
// their own channel member.
TEST(StoreFamilies, ChannelFamiliesClearKeyAndRefuseChannelsOutside0To63)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    struct Family {
        const char *name;
        const StoreFamily *family;
        // read returns the typed read's result, the key member read back and the record's bytes
        // with that key zeroed, so one all-zero check covers the rest of the record.
        std::function<int(int channel, int32_t *key, std::vector<unsigned char> *bytes)> read;
        std::function<int(int channel)> write; // writes a record keyed channel
    };
    auto stale_of = [](auto &rec) { memset(&rec, 0x5a, sizeof rec); };
    const Family families[] = {
        {"camera", &camera_family,
         [&](int ch, int32_t *key, std::vector<unsigned char> *bytes) {
             camera rec;
             stale_of(rec);
             int rc = read_camera(d, &rec, ch);
             *key = rec.id;
             rec.id = 0;
             bytes->assign((unsigned char *)&rec, (unsigned char *)&rec + sizeof rec);
             return rc;
         },
         [&](int ch) {
             camera rec{};
             rec.id = ch;
             rec.enable = 1;
             return write_camera(d, &rec);
         }},
        {"osd", &osd_family,
         [&](int ch, int32_t *key, std::vector<unsigned char> *bytes) {
             osd rec;
             stale_of(rec);
             int rc = read_osd(d, &rec, ch);
             *key = rec.camId;
             rec.camId = 0;
             bytes->assign((unsigned char *)&rec, (unsigned char *)&rec + sizeof rec);
             return rc;
         },
         [&](int ch) {
             osd rec{};
             rec.camId = ch;
             rec.showName = 1;
             return write_osd(d, &rec);
         }},
        {"privacy_mask", &privacy_mask_family,
         [&](int ch, int32_t *key, std::vector<unsigned char> *bytes) {
             privacy_mask rec;
             stale_of(rec);
             int rc = read_privacy_mask(d, &rec, ch);
             *key = rec.id;
             rec.id = 0;
             bytes->assign((unsigned char *)&rec, (unsigned char *)&rec + sizeof rec);
             return rc;
         },
         [&](int ch) {
             privacy_mask rec{};
             rec.id = ch;
             rec.area[0].enable = 1;
             return write_privacy_mask(d, &rec);
         }},
    };
    for (const Family &f : families) {
        // Channel 63 is the last one accepted. The row count taken after it must not change
        // through the out-of-range reads and writes that follow.
        ASSERT_EQ(f.write(63), 0) << f.name; // the last channel
        int rows = store_count_rows(d, f.family, nullptr, 0);
        // Each channel outside 0..63 reads 1 with only the key set to the asked channel, and a
        // write to it is refused with -1.
        for (int ch : {64, -1, 1000}) {
            int32_t key = 0;
            std::vector<unsigned char> bytes;
            EXPECT_EQ(f.read(ch, &key, &bytes), 1) << f.name << " " << ch;
            EXPECT_EQ(key, ch) << f.name;
            EXPECT_EQ(bytes, std::vector<unsigned char>(bytes.size(), 0)) << f.name << " " << ch;
            EXPECT_EQ(f.write(ch), -1) << f.name << " " << ch;
        }
        EXPECT_EQ(store_count_rows(d, f.family, nullptr, 0), rows) << f.name;

        int32_t key = 0;
        std::vector<unsigned char> bytes;
        ASSERT_EQ(f.read(63, &key, &bytes), 0) << f.name;
        EXPECT_EQ(key, 63);
        // The stored row at 63 has a flag set by its write, so its bytes are not all zero.
        EXPECT_NE(bytes, std::vector<unsigned char>(bytes.size(), 0)) << f.name;

        // A channel without a row (a store that lost it) reads cleared too.
        ASSERT_EQ(store_delete_rows(d, f.family, nullptr, 0), 0);
        EXPECT_EQ(f.read(63, &key, &bytes), 1) << f.name;
        EXPECT_EQ(key, 63);
        EXPECT_EQ(bytes, std::vector<unsigned char>(bytes.size(), 0)) << f.name;
    }
}

} // namespace

namespace {

// The reads of the other records follow the same rule: a buffer that held
// an earlier record comes back cleared, keyed where the record has a key.
TEST(StoreFamilies, OtherReadsClearTheirRecordFirst)
{
    std::string db = fresh_db();
    const char *d = db.c_str();
    ASSERT_EQ(store_init(d), 0) << store_last_error();
    struct {
        const char *what;
        std::function<int(std::vector<unsigned char> *bytes)> read; // the record, key zeroed
        int result;
    } cases[] = {
        {"user outside the table",
         [&](std::vector<unsigned char> *b) {
             user_info u;
             memset(&u, 0x5a, sizeof u);
             // MAX_USER_NUM is one past the table. The result is replaced with 99 when id was not
             // set to the asked value, so one check covers both the result and the key.
             int rc = read_user(d, &u, MAX_USER_NUM);
             rc = u.id == MAX_USER_NUM ? rc : 99;
             u.id = 0;
             b->assign((unsigned char *)&u, (unsigned char *)&u + sizeof u);
             return rc;
         },
         1},
        {"user without a row",
         [&](std::vector<unsigned char> *b) {
             user_info u;
             memset(&u, 0x5a, sizeof u);
             int rc = read_user(d, &u, 42);
             rc = u.id == 42 ? rc : 99;
             u.id = 0;
             b->assign((unsigned char *)&u, (unsigned char *)&u + sizeof u);
             return rc;
         },
         1},
        {"user by a name nobody has",
         [&](std::vector<unsigned char> *b) {
             user_info u;
             memset(&u, 0x5a, sizeof u);
             // A read by name has no key member to set, so the whole record must come back zero,
             // including the name asked for.
             int rc = read_user_by_name(d, &u, "nobody");
             b->assign((unsigned char *)&u, (unsigned char *)&u + sizeof u);
             return rc;
         },
         1},
        {"HTTP notification without a row",
         [&](std::vector<unsigned char> *b) {
             http_notification_params h;
             memset(&h, 0x5a, sizeof h);
             // The table is passed by name. chnId must come back as 7 and every other byte zero.
             int rc = read_http_notification_params(d, &h, "alarmin_http_notification_params", 7);
             rc = h.chnId == 7 ? rc : 99;
             h.chnId = 0;
             b->assign((unsigned char *)&h, (unsigned char *)&h + sizeof h);
             return rc;
         },
         1},
        {"camera model without a row",
         [&](std::vector<unsigned char> *b) {
             ipc_model m;
             memset(&m, 0x5a, sizeof m);
             // Model 999 has no row. id must come back as 999 and every other byte zero.
             int rc = read_ipc_model(d, &m, 999);
             rc = m.id == 999 ? rc : 99;
             m.id = 0;
             b->assign((unsigned char *)&m, (unsigned char *)&m + sizeof m);
             return rc;
         },
         1},
    };
    for (const auto &c : cases) {
        std::vector<unsigned char> bytes;
        EXPECT_EQ(c.read(&bytes), c.result) << c.what;
        EXPECT_EQ(bytes, std::vector<unsigned char>(bytes.size(), 0)) << c.what;
    }
}

} // namespace
