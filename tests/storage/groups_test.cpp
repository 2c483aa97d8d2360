// Quotas, disk groups, the automatic eSATA backup, the export disk and the
// eSATA format through the real webcgi.

#include "tests/storage/storage_fixture.h"

using namespace storagetest;
using namespace nvrtest;
using nvrtest::bytes_of;

namespace {

// Builds a quota reply: enable and count, then one 20-byte entry per list, each with the channel
// in its first byte and four 32-bit values at offsets 4 to 16. The answer reads them as
// video_quota, picture_quota, video_used and picture_used, so {5, 100, 10, 40, 2} shows
// video_quota 100, picture_quota 10, video_used 40 and picture_used 2.
Bytes quota_reply(int32_t enable, int32_t count, std::vector<std::vector<int32_t>> entries)
{
    Bytes b(8 + 20 * entries.size());
    put_i32(b, 0, enable);
    put_i32(b, 4, count);
    for (size_t i = 0; i < entries.size(); ++i) {
        // A channel of 200 still fits the single byte.
        b[8 + 20 * i] = static_cast<uint8_t>(entries[i][0]);
        for (size_t k = 1; k < 5; ++k)
            put_i32(b, 8 + 20 * i + 4 * k, entries[i][k]);
    }
    return b;
}

} // namespace

TEST_F(StorageTest, QuotasCombineTheReplyWithStoredGroupsAndDisks)
{
    // Count 20 is clamped to 16, and only the entries the reply holds are read.
    Bytes reply = quota_reply(1, 20, {{5, 100, 10, 40, 2}, {200, 7, 8, 9, 10}});
    // Twelve bytes are less than a 20-byte entry, so the answer lists two entries.
    reply.resize(reply.size() + 12); // part of a third entry
    daemon.reply(3529, reply);
    disk_group g;
    memset(&g, 0, sizeof g);
    g.id = 2;
    // Group 2's text fills index 2 of the sixteen channel texts.
    memset(g.channel, '1', 64); // 64 characters: the longest text
    ASSERT_EQ(write_group(db().c_str(), &g), 0);
    disk nas = nas_row(3, 3, "h", "/d");
    // Port 3 is the third disk entry, and its group 5 shows there as 6.
    nas.group = 5;
    put_disk(nas);
    disk local = disk_row(4);
    local.group = 7; // flag 0: no group shown
    put_disk(local);
    // max_chan and group_enable come from these params, not from the reply.
    set_param_int(db().c_str(), "max_cameras", 16);
    set_param_int(db().c_str(), "group_mode", 3);

    auto r = post("/6208", "");
    const std::string ones(64, '1');
    expect_json(r, R"({"enable":1,"quota_array":[)"
                   R"({"channel":5,"video_used":40,"video_quota":100,"picture_used":2,"picture_quota":10},)"
                   R"({"channel":200,"video_used":9,"video_quota":7,"picture_used":10,"picture_quota":8}],)"
                   R"("channel":["","",")" +
                       ones +
                       R"(","","","","","","","","","","","","",""],)"
                       R"("disk":[0,0,6,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
                       R"("max_chan":16,"group_enable":3})");
    // The quota command goes out with an empty payload.
    EXPECT_TRUE(daemon.messages(3529).at(0).payload.empty());

    // A negative count reads no entries and enable 0 is passed through; the stored groups and
    // disks still show.
    daemon.reply(3529, quota_reply(0, -4, {{1, 1, 1, 1, 1}}));
    expect_json(post("/6208", ""),
                R"({"enable":0,"quota_array":[],"channel":["","",")" + ones +
                    R"(","","","","","","","","","","","","",""],)"
                    R"("disk":[0,0,6,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
                    R"("max_chan":16,"group_enable":3})");
}

TEST_F(StorageTest, SettingQuotasSendsAtMostSixteenEntries)
{
    daemon.reply(3530, bytes_of(int32_t{0}));
    std::string entries;
    // Twenty entries, the first on channel 300, each with a video_used that must not be sent.
    for (int i = 0; i < 20; ++i)
        entries += std::string(i ? "," : "") + R"({"channel":)" + std::to_string(i == 0 ? 300 : i) +
                   R"(,"video_quota":)" + std::to_string(100 + i) + R"(,"picture_quota":)" + std::to_string(i) +
                   R"(,"video_used":99})";
    expect_text(post("/6209", R"({"enable":1,"quota_array":[)" + entries + "]}"), "OK");
    Bytes sent = daemon.messages(3530).at(0).payload;
    // 328 bytes are the 8-byte header and sixteen 20-byte entries; the last four entries are
    // dropped.
    ASSERT_EQ(sent.size(), 328u);
    EXPECT_EQ(i32_at(sent, 0), 1);
    EXPECT_EQ(i32_at(sent, 4), 16);
    // 300 is 256 + 44, so only 44 survives in the one-byte channel.
    EXPECT_EQ(sent[8], 44); // channel 300's low byte
    // Within the first entry, video_quota sits at offset 12 and picture_quota at 16.
    EXPECT_EQ(i32_at(sent, 12), 100);
    EXPECT_EQ(i32_at(sent, 16), 0);
    EXPECT_EQ(i32_at(sent, 20), 0); // "used" is never sent
    // Entry 15 holds channel 15 with video_quota 115.
    EXPECT_EQ(sent[8 + 20 * 15], 15);
    EXPECT_EQ(i32_at(sent, 8 + 20 * 15 + 4), 115);

    daemon.clear();
    daemon.reply(3530, bytes_of(int32_t{3}));
    // Status 3 answers "Error".
    expect_text(post("/6209", R"({"enable":0,"quota_array":[null,{"channel":2}]})"), "Error");
    sent = daemon.messages(3530).at(0).payload;
    EXPECT_EQ(i32_at(sent, 4), 1); // the null entry is skipped
    EXPECT_EQ(sent[8], 2);

    daemon.clear();
    // Without enable, the request is refused before any command.
    expect_no_answer(post("/6209", R"({"quota_array":[]})"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(StorageTest, GroupsAreAnnouncedWithTheirPreviousChannels)
{
    disk_group g;
    memset(&g, 0, sizeof g);
    g.id = 1;
    strcpy(g.channel, "0101");
    ASSERT_EQ(write_group(db().c_str(), &g), 0);

    std::string channels;
    // 18 texts of 70 letters each, with a null at index 2; only the first 16 become groups, and
    // texts are cut to 64 characters.
    for (int i = 0; i < 18; ++i)
        channels += std::string(i ? "," : "") + (i == 2 ? "null" : "\"" + std::string(70, 'a' + i) + "\"");
    expect_text(post("/6210", R"({"group_enable":2,"channel":[)" + channels + "]}"), "OK");
    EXPECT_EQ(get_param_int(db().c_str(), "group_mode", -1), 2);

    auto codes = daemon.codes();
    // The mode message 3442, 15 group notices 3436 and a closing 1307.
    ASSERT_EQ(codes.size(), 1u + 15u + 1u); // 16 groups, one entry missing
    EXPECT_EQ(codes.front(), 3442);
    EXPECT_EQ(codes.back(), 1307);
    EXPECT_EQ(daemon.messages(3442).at(0).payload, bytes_of(int32_t{2}));
    EXPECT_TRUE(daemon.messages(1307).at(0).payload.empty());
    auto notices = daemon.messages(3436);
    ASSERT_EQ(notices.size(), 15u);
    Bytes second = notices[1].payload;
    ASSERT_EQ(second.size(), 136u);
    // A 136-byte notice: the group number at 0, the new text in a 65-byte field at 4 and the
    // stored text in a 65-byte field at 69.
    EXPECT_EQ(i32_at(second, 0), 1);
    EXPECT_EQ(text_at(second, 4, 65), std::string(64, 'b'));
    EXPECT_EQ(text_at(second, 69, 65), "0101");
    EXPECT_EQ(i32_at(notices[2].payload, 0), 3); // group 2 had no entry
    // Notices go in group order, skipping the null, so the fifteenth names group 15.
    EXPECT_EQ(i32_at(notices[14].payload, 0), 15);
    // The stored texts stay: the daemon takes the new ones from the notices.
    disk_group after;
    read_group(db().c_str(), &after, 1);
    EXPECT_STREQ(after.channel, "0101");

    // A stored mode other than 0 is kept; 0 switches groups off.
    daemon.clear();
    // With 5 sent, no 3442 message and no notices go out, only 1307.
    expect_text(post("/6210", R"({"group_enable":5,"channel":[]})"), "OK");
    EXPECT_EQ(get_param_int(db().c_str(), "group_mode", -1), 2);
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1307}));
    daemon.clear();
    // Mode 0 sends only the 3442 message with 0: no notices and no 1307, though a text is given.
    expect_text(post("/6210", R"({"group_enable":0,"channel":["1"]})"), "OK");
    EXPECT_EQ(get_param_int(db().c_str(), "group_mode", -1), 0);
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{3442}));
    EXPECT_EQ(daemon.messages(3442).at(0).payload, bytes_of(int32_t{0}));

    daemon.clear();
    expect_no_answer(post("/6210", "group_enable=1"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(StorageTest, EsataBackupSettingsRoundTripAndStopLeavesThem)
{
    // The stored backup settings start all zero and empty.
    daemon.reply(1316, bytes_of(int32_t{0}));
    expect_json(post("/6220", ""), R"({"enable":0,"streamType":0,"fileType":0,"recycle":0,"channel":"",)"
                                   R"("backupTime":"","device":0,"port":0})");
    // backupTime is cut to 31 characters and channel to 64 when stored; the answer's result comes
    // from the 1316 reply, and the command carries no payload.
    auto r =
        post("/6221", R"({"enable":1,"streamType":1,"fileType":2,"recycle":1,"backupTime":")" + std::string(40, 't') +
                          R"(","channel":")" + std::string(70, '1') + R"(","device":3,"port":4})");
    expect_json(r, R"({"result":0})");
    EXPECT_TRUE(daemon.messages(1316).at(0).payload.empty());
    const std::string stored = R"({"enable":1,"streamType":1,"fileType":2,"recycle":1,"channel":")" +
                               std::string(64, '1') + R"(","backupTime":")" + std::string(31, 't') +
                               R"(","device":3,"port":4})";
    expect_json(post("/6220", ""), stored);

    daemon.clear();
    daemon.reply(1316, bytes_of(int32_t{-2}));
    // stopBackup sends 1316 again and answers its status -2, but leaves the stored settings as
    // they were, enable 1 included.
    expect_json(post("/6221", R"({"stopBackup":1,"enable":0})"), R"({"result":-2})");
    EXPECT_EQ(daemon.messages(1316).size(), 1u);
    expect_json(post("/6220", ""), stored);

    daemon.clear();
    expect_no_answer(post("/6221", "stop"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(StorageTest, BackupStatusExportDiskAndFormatProgress)
{
    // Status record: a 32-bit status at 0, a 32-character time filling its field at 4, a float
    // percent at 36 shown with one decimal (37.26 as "37.3") and the capacity at 40.
    Bytes status(48);
    put_i32(status, 0, 2);
    put_text(status, 4, std::string(32, '9')); // fills its field
    const float percent = 37.26f;
    memcpy(status.data() + 36, &percent, 4);
    put_i32(status, 40, 512);
    daemon.reply(1317, status);
    expect_json(post("/6222", ""),
                R"({"status":2,"percent":"37.3","last_time":")" + std::string(32, '9') + R"(","capacity":512})");

    // Three 184-byte records: the first has 4 at offset 152, the second and third 5; the answer
    // takes port 7 from the second, the first with 5.
    Bytes disks(184 * 3);
    disks[0] = 1;
    put_i32(disks, 152, 4);
    disks[184] = 7;
    put_i32(disks, 184 + 152, 5);
    disks[368] = 9;
    put_i32(disks, 368 + 152, 5);
    daemon.reply(3457, disks);
    expect_json(post("/6223", ""), R"({"port":7,"result":0})");
    Bytes none(184);
    put_i32(none, 152, 3);
    // A lone record with 3 at offset 152 answers result -1.
    daemon.reply(3457, none);
    expect_json(post("/6223", ""), R"({"result":-1})");

    // Progress: status at 0, percent in byte 4, port in byte 5 and type as a 32-bit value at 8.
    Bytes progress(12);
    put_i32(progress, 0, 1);
    progress[4] = 55;
    progress[5] = 2;
    put_i32(progress, 8, 6);
    daemon.reply(3540, progress);
    expect_json(post("/6227", ""), R"({"status":1,"port":2,"type":6,"percent":55})");

    daemon.reply(3536, bytes_of(int32_t{4}));
    expect_json(post("/6225", ""), R"({"status":4})");
    daemon.reply(3537, bytes_of(int32_t{-1}));
    expect_json(post("/6226", ""), R"({"result":-1})");
}

TEST_F(StorageTest, EsataFormatTakesPortsZeroToThirtySix)
{
    // The eSATA format takes port 36 and sends it as one 32-bit value.
    daemon.reply(3535, bytes_of(int32_t{0}));
    expect_json(post("/6224", R"({"port":36})"), R"({"result":0})");
    EXPECT_EQ(daemon.messages(3535).at(0).payload, bytes_of(int32_t{36}));
    daemon.clear();
    // Out-of-range ports, a bare number and an empty body each answer a JSON error without a
    // command.
    for (const char *body : {R"({"port":37})", R"({"port":-1})", "36", ""}) {
        SCOPED_TRACE(body);
        expect_json_error(post("/6224", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
}
