// Disks through the real webcgi: the merged disk list, disk properties,
// formatting, RAID arrays and hot spares, the RAID and recycle modes, SMART
// and the removal of a disk.

#include "tests/storage/storage_fixture.h"

using namespace storagetest;
using namespace nvrtest;
using nvrtest::bytes_of;
using nvrtest::FakeDaemon;
using nvrtest::LogFields;
using storage::DiskInfo;

namespace {

// 2^40 bytes; the disk list shows sizes in units of 2^20 bytes, so one kTiB is totalSize 1048576
// and two are 2097152.
constexpr uint64_t kTiB = 1099511627776ull;

// Lays DiskInfo records end to end, as the daemon's 3433 reply carries them.
Bytes records(const std::vector<DiskInfo> &list) { return bytes_of(list); }

} // namespace

// The expected list holds ports 1, 3, 5, 7, 10, 11 and 12 in ascending order, mixing daemon
// records, store rows and entries built from both.
TEST_F(StorageTest, DiskListMergesDaemonRecordsWithStoredNetworkDisks)
{
    std::vector<DiskInfo> reply;
    reply.push_back(disk_info(0, 1, kTiB));  // no port 0
    reply.push_back(disk_info(37, 1, kTiB)); // nor 37
    // Used 3 << 20 bytes shows as usedSize 3 and freeSize 1048576 - 3 = 1048573.
    DiskInfo local = disk_info(1, 1, kTiB, 3ull << 20);
    // The answer carries exactly 64 V's, so the name is read no further than its field.
    memset(local.vendor, 'V', sizeof local.vendor); // fills its field: no terminator
    local.state = 1;
    local.usable = 1;
    local.group = 2;
    local.property = 1;
    // The answer percent-encodes user names: "a b" becomes "a%20b".
    strcpy(local.userName, "a b");
    reply.push_back(local);
    // Port 3 is also in the store: its entry takes vendorName "NAS", address, directory and
    // userName from the store row, but sizes, state and property from this record, so "daemon" and
    // "daemon-addr" never appear.
    DiskInfo nfs = disk_info(3, 3, 2 * kTiB);
    strcpy(nfs.vendor, "daemon");
    strcpy(nfs.address, "daemon-addr");
    nfs.state = 1;
    reply.push_back(nfs);
    DiskInfo shadowed = disk_info(5, 1, kTiB); // a local disk where the store has a share
    // The answer keeps this record, with vendor "local" and type 1, and drops the store's share at
    // port 5.
    strcpy(shadowed.vendor, "local");
    reply.push_back(shadowed);
    // Members 3 and 5 give raid_sata_port 2^3 + 2^5 = 40, and raid_task repeats raid_progress 42.
    DiskInfo raid = disk_info(10, 4, kTiB);
    raid.raid_level = 5;
    raid.raid_state = 1;
    raid.raid_progress = 42;
    raid.raid_count = 2;
    raid.raid_ports[0] = 3;
    raid.raid_ports[1] = 5;
    reply.push_back(raid);
    DiskInfo wild = disk_info(11, 4);
    wild.raid_count = 40; // more than the 16 members there are
    // All 16 entries are read whatever raid_count says; values 1 to 31 set that bit, while 0, -1,
    // 32 and 40 set none. So 31, 1, 2 and 16 give 2^31 + 2^16 + 2^2 + 2^1 = 2147549190, printed
    // unsigned, while raid_sata_cnt still shows 40.
    int32_t members[16] = {0, -1, 32, 31, 1, 40, 2, 0, 0, 0, 0, 0, 0, 0, 0, 16};
    memcpy(wild.raid_ports, members, sizeof members);
    reply.push_back(wild);
    DiskInfo old_twelve = disk_info(12, 1, kTiB);
    // The answer shows 2097152 for port 12, the size in the record after this one.
    reply.push_back(old_twelve);
    reply.push_back(disk_info(12, 1, 2 * kTiB)); // a later record replaces it
    Bytes payload = records(reply);
    payload.resize(payload.size() + 100); // a partial record after the whole ones
    daemon.reply(3433, payload);

    disk nfs_row = nas_row(3, 3, "10.0.0.3", "");
    // A directory of 100 'd's comes back whole in the answer.
    memset(nfs_row.directory, 'd', 100);
    strcpy(nfs_row.userName, "user name");
    put_disk(nfs_row);
    put_disk(nas_row(5, 10, "10.0.0.5", "/five"));
    // Port 7 has no daemon record: its entry comes from the store alone, with sizes 0, state 2,
    // property 1 and the stored group 4.
    disk absent = nas_row(7, 10, "10.0.0.7", "/seven");
    absent.group = 4;
    memset(absent.userName, 'u', 32); // 32 characters, then the terminator
    // Passwords are percent-encoded too: this one answers as "p%40ss%3Aw%2Frd".
    strcpy(absent.password, "p@ss:w/rd");
    put_disk(absent);
    // The stored esata_type param becomes esataType 2 in the answer.
    add_param_value(db().c_str(), "esata_type", "2");

    auto r = post("/6100", "");
    const std::string dir(100, 'd');
    const std::string u32(32, 'u');
    const std::string v64(64, 'V');
    expect_json(
        r, R"({"resultString":"OK","esataType":2,"HDD":[)"
           R"({"portId":1,"vendorName":")" +
               v64 +
               R"(","address":"","directory":"","totalSize":1048576,)"
               R"("usedSize":3,"freeSize":1048573,"hddType":1,"state":1,"group":2,"property":1,"bUsable":1,)"
               R"("raid_id":1,"raid_level":0,"raid_state":0,"raid_progress":0,"raid_sata_cnt":0,"raid_task":0,)"
               R"("userName":"a%20b","password":"","raid_sata_port":0},)"
               R"({"portId":3,"vendorName":"NAS","address":"10.0.0.3","directory":")" +
               dir +
               R"(",)"
               R"("totalSize":2097152,"usedSize":0,"freeSize":2097152,"hddType":3,"state":1,"group":0,"property":0,)"
               R"("bUsable":0,"raid_id":3,"raid_level":0,"raid_state":0,"raid_progress":0,"raid_sata_cnt":0,)"
               R"("raid_task":0,"userName":"user%20name","password":"","raid_sata_port":0},)"
               R"({"portId":5,"vendorName":"local","address":"","directory":"","totalSize":1048576,"usedSize":0,)"
               R"("freeSize":1048576,"hddType":1,"state":0,"group":0,"property":0,"bUsable":0,"raid_id":5,)"
               R"("raid_level":0,"raid_state":0,"raid_progress":0,"raid_sata_cnt":0,"raid_task":0,"userName":"",)"
               R"("password":"","raid_sata_port":0},)"
               R"({"portId":7,"vendorName":"NAS","address":"10.0.0.7","directory":"\/seven","totalSize":0,)"
               R"("usedSize":0,"freeSize":0,"hddType":10,"state":2,"group":4,"property":1,"bUsable":0,"raid_id":7,)"
               R"("raid_level":0,"raid_state":0,"raid_progress":0,"raid_sata_cnt":0,"raid_task":0,"userName":")" +
               u32 +
               R"(","password":"p%40ss%3Aw%2Frd","raid_sata_port":0},)"
               R"({"portId":10,"vendorName":"","address":"","directory":"","totalSize":1048576,"usedSize":0,)"
               R"("freeSize":1048576,"hddType":4,"state":0,"group":0,"property":0,"bUsable":0,"raid_id":10,)"
               R"("raid_level":5,"raid_state":1,"raid_progress":42,"raid_sata_cnt":2,"raid_task":42,"userName":"",)"
               R"("password":"","raid_sata_port":40},)"
               R"({"portId":11,"vendorName":"","address":"","directory":"","totalSize":0,"usedSize":0,)"
               R"("freeSize":0,"hddType":4,"state":0,"group":0,"property":0,"bUsable":0,"raid_id":11,)"
               R"("raid_level":0,"raid_state":0,"raid_progress":0,"raid_sata_cnt":40,"raid_task":0,"userName":"",)"
               R"("password":"","raid_sata_port":2147549190},)"
               R"({"portId":12,"vendorName":"","address":"","directory":"","totalSize":2097152,"usedSize":0,)"
               R"("freeSize":2097152,"hddType":1,"state":0,"group":0,"property":0,"bUsable":0,"raid_id":12,)"
               R"("raid_level":0,"raid_state":0,"raid_progress":0,"raid_sata_cnt":0,"raid_task":0,"userName":"",)"
               R"("password":"","raid_sata_port":0}],"maxDiskNum":36})");
    // Listing sends one 3433 command with an empty payload and nothing else.
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{3433}));
    EXPECT_TRUE(daemon.messages(3433).at(0).payload.empty());
}

// maxDiskNum stays 36 in both answers; only resultString and the list change once a share is
// stored.
TEST_F(StorageTest, DiskListWithoutRecordsSaysNoUnlessAShareIsStored)
{
    daemon.reply(3433, Bytes(10)); // shorter than one record
    expect_json(post("/6100", ""), R"({"resultString":"NO","esataType":0,"HDD":[],"maxDiskNum":36})");

    // Port 36, the highest, is listed like any other stored share.
    put_disk(nas_row(36, 3, "h", "/d"));
    auto r = post("/6100", "");
    expect_json(r,
                R"({"resultString":"OK","esataType":0,"HDD":[{"portId":36,"vendorName":"NAS","address":"h",)"
                R"("directory":"\/d","totalSize":0,"usedSize":0,"freeSize":0,"hddType":3,"state":2,"group":0,)"
                R"("property":1,"bUsable":0,"raid_id":36,"raid_level":0,"raid_state":0,"raid_progress":0,)"
                R"("raid_sata_cnt":0,"raid_task":0,"userName":"","password":"","raid_sata_port":0}],"maxDiskNum":36})");
}

TEST_F(StorageTest, DiskPropertyChangesTheListedDiskItNotifiesAndLogs)
{
    // The page sends back the "portId" the list showed it: the store row,
    // the notice and the log record name that one disk, and the list then
    // shows the change on it.
    put_disk(nas_row(7, 3, "h7", "/d7"));
    put_disk(nas_row(8, 3, "h8", "/d8"));
    // Copies taken before the change so the later comparisons can prove which fields moved.
    const disk seven = disk_row(7);
    const disk eight = disk_row(8);
    daemon.reply(3433, Bytes(10)); // the daemon lists nothing: the store's disks are shown
    // Builds the expected list: disk 7 with the given group and property, disk 8 as stored with
    // group 0 and property 1.
    auto listed = [](int group7, int property7) {
        auto entry = [](int port, int group, int property) {
            const std::string p = std::to_string(port);
            return R"({"portId":)" + p + R"(,"vendorName":"NAS","address":"h)" + p + R"(","directory":"\/d)" + p +
                   R"(","totalSize":0,"usedSize":0,"freeSize":0,"hddType":3,"state":2,"group":)" +
                   std::to_string(group) + R"(,"property":)" + std::to_string(property) + R"(,"bUsable":0,"raid_id":)" +
                   p +
                   R"(,"raid_level":0,"raid_state":0,"raid_progress":0,"raid_sata_cnt":0,"raid_task":0,)"
                   R"("userName":"","password":"","raid_sata_port":0})";
        };
        return R"({"resultString":"OK","esataType":0,"HDD":[)" + entry(7, group7, property7) + "," + entry(8, 0, 1) +
               R"(],"maxDiskNum":36})";
    };
    expect_json(post("/6100", ""), listed(0, 1));
    // Drops the 3433 exchange so the code list checked below holds only what /6101 sends.
    daemon.clear();

    expect_text(post("/6101", R"({"portId":7,"property":0,"group":3})"), "OK");
    disk after = disk_row(7);
    EXPECT_EQ(after.property, 0);
    EXPECT_EQ(after.group, 3);
    // Putting back the two changed fields lets one comparison show the rest of row 7 is untouched.
    after.property = seven.property;
    after.group = seven.group;
    EXPECT_TRUE(after == seven);       // nothing else of it changed
    EXPECT_TRUE(disk_row(8) == eight); // nor the next disk
    // The change neither adds nor removes a store row.
    EXPECT_EQ(disk_row_count(), DISK_PORT_NUM);

    // The 3435 notice goes before the 3485 log record.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{3435, 3485}));
    // Notice payload: four 32-bit values, port 7, property 0, group 3 and a 0.
    EXPECT_EQ(daemon.messages(3435).at(0).payload, i32s({7, 0, 3, 0}));
    LogInfo log = FakeDaemon::log_record(daemon.messages(3485).at(0));
    // The log record names channel 7 with the test user and remote address, and carries no detail.
    EXPECT_EQ(LogFields::of(log), (LogFields{204, 919, 7, kUser, kRemoteAddr}));
    EXPECT_EQ(log.detail_size, 0);

    expect_json(post("/6100", ""), listed(3, 0));

    // The highest port the page's check lets through is a disk of its own.
    expect_text(post("/6101", R"({"portId":35,"property":1,"group":2,"private":1})"), "OK");
    // Row 35 takes the group and row 36 stays at 0, so a portId changes the row of the same
    // number.
    EXPECT_EQ(disk_row(35).group, 2);
    EXPECT_EQ(disk_row(36).group, 0);
}

TEST_F(StorageTest, DiskPropertyRefusesPortsAndPropertiesOutOfRange)
{
    // Each body below must leave no trace: no answer, no daemon command and a store identical to
    // this snapshot.
    const std::string before_store = store_snapshot();
    // There is no disk 0.
    for (const char *body : {R"({"portId":-1,"property":0})", R"({"portId":36,"property":0})",
                             R"({"portId":0,"property":0})", R"({"portId":1,"property":2})", "portId=1", ""}) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/6101", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before_store));
}

TEST_F(StorageTest, FormatAnswersByStatusAndLogsItsResult)
{
    // reply_code is the code the daemon answers under, status the 32-bit value in that reply,
    // answer what the page gets and result the value written into the log detail.
    struct Case {
        int32_t reply_code;
        int32_t status;
        nvrtest::Answer answer;
        int32_t result;
    } cases[] = {
        {8434, 0, answer::text("OK"), 1},
        {8402, 0, answer::text("OK"), 1}, // the format's second reply code
        {8434, 1, answer::text("USING"), -1},
        {8434, -1, answer::text("ERROR FORMAT"), -1},
        {8434, -3, answer::text("NAS LOW CAP"), -1},
        // Unknown outcome: answered at once instead of after ten minutes.
        {8434, 7, answer::json_error(), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.reply_code));
        daemon.clear();
        // The format reply may arrive under 8434 or 8402; both rows with status 0 answer "OK".
        daemon.replies(3434, {nvrtest::DaemonReply{c.reply_code, bytes_of(c.status)}});
        // Port 36 is a valid format target, though /6101 refuses it.
        auto r = post("/6102", "36");
        expect_answer(r, c.answer);
        ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{3434, 3485}));
        EXPECT_EQ(daemon.messages(3434).at(0).payload, bytes_of(int32_t{36}));
        LogInfo log = FakeDaemon::log_record(daemon.messages(3485).at(0));
        EXPECT_EQ(LogFields::of(log), (LogFields{207, 900, 36, kUser, kRemoteAddr}));
        // Detail kind 102: 72 bytes, zero except the port at offset 64 and the result at 68, which
        // is 1 for success and -1 otherwise.
        Detail d = detail_of(log);
        EXPECT_EQ(d.kind, 102);
        ASSERT_EQ(d.bytes.size(), 72u);
        EXPECT_EQ(d.bytes, [&] {
            Bytes b(72);
            put_i32(b, 64, 36);
            put_i32(b, 68, c.result);
            return b;
        }());
    }
}

TEST_F(StorageTest, FormatAndProgressTakeOnlyPortNumbers)
{
    // Format takes only a whole decimal port up to 36: trailing text, negatives and 37 are refused
    // before any command.
    for (const char *text : {"37", "-1", "x", "", "3x"}) {
        SCOPED_TRACE(text);
        expect_no_answer(post("/6102", text));
    }
    EXPECT_TRUE(daemon.codes().empty());

    // Format progress is answered without a daemon command; 0 and 16 pass, while 17 and
    // non-numbers get no answer.
    expect_text(post("/6103", "0"), "OK");
    expect_text(post("/6103", "16"), "OK");
    expect_no_answer(post("/6103", "17"));
    expect_no_answer(post("/6103", "abc"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(StorageTest, RaidCreationSendsTheSetBitsAsMembers)
{
    daemon.reply(3420, bytes_of(int32_t{0}));
    expect_text(post("/6104", R"({"id":15,"enable":1,"level":5,"sata_cnt":3,"sata_port":5})"), "OK");
    // Payload layout: id at 0, enable at 4, level at 8, member count at 20 and member numbers from
    // 24.
    Bytes sent = daemon.messages(3420).at(0).payload;
    ASSERT_EQ(sent.size(), 104u);
    Bytes expected(104);
    put_i32(expected, 0, 15);
    put_i32(expected, 4, 1);
    put_i32(expected, 8, 5);
    put_i32(expected, 20, 2); // the members listed
    // sata_port 5 has bits 0 and 2 set, so the members are 0 and 2 and the count is 2, not the
    // sata_cnt of 3.
    put_i32(expected, 24, 0);
    put_i32(expected, 28, 2);
    EXPECT_EQ(sent, expected);

    // Bits above 15 are no members; the list holds at most 16.
    daemon.clear();
    // Status -2 answers "Error".
    daemon.reply(3420, bytes_of(int32_t{-2}));
    // 2147483647 sets bits 0 to 30; only bits 0 to 15 become members, so the count is 16 and the
    // members are 0 to 15.
    expect_text(post("/6104", R"({"id":10,"enable":0,"level":0,"sata_cnt":0,"sata_port":2147483647})"), "Error");
    sent = daemon.messages(3420).at(0).payload;
    EXPECT_EQ(i32_at(sent, 20), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i32_at(sent, 24 + 4 * static_cast<size_t>(i)), i);
}

// Ids 9 and 16 are refused here, though /6105 takes 16; a missing enable, a negative sata_port,
// sata_cnt or level, or a non-object body is refused too, with no command sent.
TEST_F(StorageTest, RaidCreationRefusesInvalidArrays)
{
    for (const char *body :
         {R"({"id":9,"enable":1})", R"({"id":16,"enable":1})", R"({"id":10})", R"({"id":10,"enable":1,"sata_port":-1})",
          R"({"id":10,"enable":1,"sata_cnt":-1})", R"({"id":10,"enable":1,"level":-1})", "[1]"}) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/6104", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(StorageTest, RaidRemovalHotSparesAndRebuild)
{
    // RAID removal sends a 104-byte payload that is zero but for the array id at offset 0.
    daemon.reply(3421, bytes_of(int32_t{0}));
    expect_text(post("/6105", "16"), "OK");
    Bytes removal(104);
    put_i32(removal, 0, 16);
    EXPECT_EQ(daemon.messages(3421).at(0).payload, removal);
    // Ids 9 and 17, text and an empty body get no answer, and the message count below shows none
    // of them reached the daemon.
    for (const char *text : {"9", "17", "x", ""}) {
        SCOPED_TRACE(text);
        expect_no_answer(post("/6105", text));
    }
    EXPECT_EQ(daemon.messages(3421).size(), 1u);

    daemon.reply(3423, bytes_of(int32_t{0}));
    daemon.reply(3424, bytes_of(int32_t{1}));
    // A nonzero hotflag such as 2 takes command 3423 and hotflag 0 takes 3424; each sends the port
    // alone.
    expect_text(post("/6106", R"({"port":4,"hotflag":2})"), "OK");
    // Status 1 from 3424 answers "Error".
    expect_text(post("/6106", R"({"port":6,"hotflag":0})"), "Error");
    EXPECT_EQ(daemon.messages(3423).at(0).payload, bytes_of(int32_t{4}));
    EXPECT_EQ(daemon.messages(3424).at(0).payload, bytes_of(int32_t{6}));

    daemon.reply(3425, bytes_of(int32_t{0}));
    // Rebuild sends the disk port, then the RAID port.
    expect_text(post("/6107", R"({"diskport":3,"raidport":11})"), "OK");
    EXPECT_EQ(daemon.messages(3425).at(0).payload, i32s({3, 11}));
}

TEST_F(StorageTest, RaidModeStoresZeroOrOne)
{
    // With nothing stored, the mode reads "0".
    expect_text(post("/6108", ""), "0");
    for (auto [text, stored] : std::vector<std::pair<const char *, const char *>>{
             {"1", "1"}, {"7", "0"}, {"1", "1"}, {"-1", "0"}, {"x", "0"}}) {
        SCOPED_TRACE(text);
        expect_text(post("/6109", text), "OK");
        expect_text(post("/6108", ""), stored);
    }
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(StorageTest, RecycleModeIsRelayed)
{
    // A one-byte reply is enough for the OK answer; the request sends mode and esata as two 32-bit
    // values.
    daemon.reply(3475, Bytes{1});
    expect_json(post("/6204", R"({"mode":1,"esata":2})"), R"({"status":"OK"})");
    EXPECT_EQ(daemon.messages(3475).at(0).payload, i32s({1, 2}));

    daemon.reply(3431, i32s({3, 4}));
    // Reading the mode sends a 32-bit 0 and answers with the two values of the reply.
    expect_json(post("/6205", ""), R"({"mode":3,"esata":4})");
    EXPECT_EQ(daemon.messages(3431).at(0).payload, bytes_of(int32_t{0}));
}

TEST_F(StorageTest, SmartAsksForTheLastPortReadAndLooksForPassedInItsField)
{
    // The SMART text field runs 28 bytes from offset 12: 22 spaces plus "PASSED" fill it exactly,
    // while 23 spaces push the final "D" past it, so the match fails.
    struct Case {
        std::string text;
        int expected;
    } cases[] = {
        {"PASSED", 1},
        {"SMART overall: PASSED", 1},
        {std::string(22, ' ') + "PASSED", 1}, // fills the 28 bytes without a terminator
        {std::string(23, ' ') + "PASSED", 0}, // "PASSE" in the field, "D" past it
        {"FAILED", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        daemon.clear();
        // The eight bytes beyond the 40-byte record do not extend the field.
        Bytes reply(40 + 8);
        put_text(reply, 12, c.text);
        daemon.reply(3403, reply);
        // "num" beyond the array and a missing entry: the last entry there is.
        auto r = post("/6206", R"({"num":5,"port":[2,7,null]})");
        expect_json(r, "{\"selfEvaluation\":" + std::to_string(c.expected) + "}");
        // The null is skipped, so 7 is sent as the last port.
        EXPECT_EQ(daemon.messages(3403).at(0).payload, bytes_of(int32_t{7}));
    }
    daemon.clear();
    // num 0, or an empty port array, gets no answer.
    expect_no_answer(post("/6206", R"({"num":0,"port":[3]})"));
    expect_no_answer(post("/6206", R"({"num":2,"port":[]})"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(StorageTest, RemovingADiskFollowsItsType)
{
    // Three commands are primed: 3421 for RAID, 3508 for network disks and 3496 for local disks.
    daemon.reply(3421, bytes_of(int32_t{0}));
    daemon.reply(3508, bytes_of(int32_t{0}));
    // Status 1 makes the local removal answer "Error".
    daemon.reply(3496, bytes_of(int32_t{1}));
    disk stored = nas_row(4, 3, "h", "/d");
    stored.group = 2;
    put_disk(stored);

    expect_text(post("/6207", R"({"port":12,"hddType":4})"), "OK");
    // A type 4 disk takes the RAID removal payload, with the port as its id, and is logged.
    Bytes raid(104);
    put_i32(raid, 0, 12);
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{3421, 3485}));
    EXPECT_EQ(daemon.messages(3421).at(0).payload, raid);
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(daemon.messages(3485).at(0))),
              (LogFields{224, 900, 12, kUser, kRemoteAddr}));

    daemon.clear();
    expect_text(post("/6207", R"({"port":9,"hddType":10})"), "OK");
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{3508})); // no log record
    // A type 10 disk sends a 136-byte list with count 1 at offset 0 and port 9 at 4.
    Bytes list(136);
    put_i32(list, 0, 1);
    put_i32(list, 4, 9);
    EXPECT_EQ(daemon.messages(3508).at(0).payload, list);

    daemon.clear();
    expect_text(post("/6207", R"({"port":4,"hddType":1})"), "Error");
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{3496, 3485}));
    EXPECT_EQ(daemon.messages(3496).at(0).payload, bytes_of(int32_t{4}));
    EXPECT_EQ(FakeDaemon::log_record(daemon.messages(3485).at(0)).channel, 4);
    // Even with the "Error" answer, the store row for port 4 is reset: all zero but its port and
    // property 1, losing the share's address, directory and group 2.
    disk expected;
    memset(&expected, 0, sizeof expected);
    expected.port = 4;
    expected.property = 1;
    EXPECT_TRUE(disk_row(4) == expected);

    // A port outside the 36 would become a stray row: refused.
    daemon.clear();
    // Neither refusal sends a command or changes the store.
    const std::string before_store = store_snapshot();
    expect_no_answer(post("/6207", R"({"port":40,"hddType":1})"));
    expect_no_answer(post("/6207", R"({"port":0,"hddType":0})"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before_store));
}
