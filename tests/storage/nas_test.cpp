// Network disks through the real webcgi: add, edit, delete and the search
// for a server's shares, with their store rows and log records.

#include "tests/storage/storage_fixture.h"

using namespace storagetest;
using namespace nvrtest;
using nvrtest::bytes_of;
using nvrtest::FakeDaemon;
using nvrtest::LogFields;

namespace {

// The network-disk detail of a log record: protocol, address, directory.
struct NasDetail {
    // Kind word copied by detail_of from the first four bytes of the log record's detail; add and
    // delete expect 101, edit expects 110.
    int32_t kind;
    std::string protocol, address, directory;
    // Defaulted equality lets EXPECT_EQ compare a whole detail at once, field by field.
    bool operator==(const NasDetail &) const = default;
};
// Googletest calls this PrintTo overload when an EXPECT_EQ on NasDetail fails, so the message
// shows the four fields instead of raw bytes.
void PrintTo(const NasDetail &d, std::ostream *os)
{
    *os << d.kind << " " << d.protocol << " " << d.address << " " << d.directory;
}
// Splits the 208 detail bytes into three fixed slots: protocol in 16 bytes at 0, address in 64 at
// 16, directory in 128 at 80 (16 + 64 + 128 = 208).
NasDetail nas_detail(const LogInfo &log)
{
    Detail d = detail_of(log);
    EXPECT_EQ(d.bytes.size(), 208u);
    // A wrong size is already reported above; resizing keeps the slot reads below inside the
    // buffer so the test can go on and show the fields.
    d.bytes.resize(208);
    return {d.kind, text_at(d.bytes, 0, 16), text_at(d.bytes, 16, 64), text_at(d.bytes, 80, 128)};
}

// Expected list payload: count at offset 0, ports at 4 + 4*i, in 136 bytes (4 + 33 * 4).
// nas_list({4, 9}) gives count 2, 4 at offset 4, 9 at offset 8, the rest zero.
Bytes nas_list(std::vector<int32_t> ports)
{
    Bytes b(136);
    put_i32(b, 0, static_cast<int32_t>(ports.size()));
    for (size_t i = 0; i < ports.size(); ++i)
        put_i32(b, 4 + 4 * i, ports[i]);
    return b;
}

} // namespace

TEST_F(StorageTest, AddingSharesStoresThemSendsTheListAndLogsEach)
{
    // Whatever value the daemon returns comes back as "res".
    daemon.reply(3507, bytes_of(int32_t{7}));
    // "%41" plus 40 'b' is 43 characters; the cut to 32 keeps "%41" and 29 'b', and decoding turns
    // "%41" into 'A', so the stored name is 30 characters.
    const std::string long_user = "%41" + std::string(40, 'b'); // cut to 32, then decoded
    // "num" is 6 but "port" has five entries, one null. "vendor" has no entry at index 4 (port 9),
    // and "directory" holds numbers at indexes 1 to 3.
    auto r = post("/6201", R"({"num":6,"port":[4,null,40,0,9],"vendor":["V4","x","x","x"],)"
                           R"("address":["10.0.0.4","x","x","x","10.0.0.9"],"directory":["/v4",1,2,3,"/v9"],)"
                           R"("userName":["us%20er","x","x","x",")" +
                               long_user +
                               R"("],)"
                               R"("password":["p%40ss%4","x","x","x"]})");
    expect_json(r, R"({"status":0,"res":7})");

    // Port 4 and 9 taken; the missing entry, 40 and 0 are skipped.
    ASSERT_EQ(daemon.messages(3507).size(), 1u);
    EXPECT_EQ(daemon.messages(3507).at(0).payload, nas_list({4, 9}));
    disk four = disk_row(4);
    EXPECT_EQ(four.flag, 1);
    EXPECT_EQ(four.property, 1);
    EXPECT_EQ(four.type, 3); // "type" defaults to NFS
    EXPECT_STREQ(four.vendor, "V4");
    EXPECT_STREQ(four.address, "10.0.0.4");
    EXPECT_STREQ(four.directory, "/v4");
    // "%20" is decoded to a space before storing.
    EXPECT_STREQ(four.userName, "us er");
    EXPECT_STREQ(four.password, "p@ss%4"); // a cut escape stays as it is
    disk nine = disk_row(9);
    EXPECT_STREQ(nine.vendor, ""); // no entry 4 in "vendor"
    EXPECT_EQ(std::string(nine.userName), "A" + std::string(29, 'b'));
    EXPECT_EQ(disk_row_count(), 36);

    auto logs = daemon.messages(3485);
    ASSERT_EQ(logs.size(), 2u);
    LogInfo first = FakeDaemon::log_record(logs[0]);
    // The channel field carries the port, here 4.
    EXPECT_EQ(LogFields::of(first), (LogFields{219, 0, 4, kUser, kRemoteAddr}));
    EXPECT_EQ(nas_detail(first), (NasDetail{101, "NFS", "10.0.0.4", "/v4"}));
    LogInfo second = FakeDaemon::log_record(logs[1]);
    EXPECT_EQ(second.channel, 9);
    // Port 9 is logged with its own address and directory, even though its vendor was empty.
    EXPECT_EQ(nas_detail(second), (NasDetail{101, "NFS", "10.0.0.9", "/v9"}));
}

TEST_F(StorageTest, AddingSharesCutsTheListAndTextsAndNamesOtherTypesSmb)
{
    daemon.reply(3507, bytes_of(int32_t{0}));
    std::string ports, addresses;
    // Builds 36 ports, 1 to 36, each with a 70-character address.
    for (int i = 1; i <= 36; ++i) {
        ports += (i > 1 ? "," : "") + std::to_string(i);
        addresses += std::string(i > 1 ? "," : "") + "\"" + std::string(70, 'a') + "\"";
    }
    // One "type" applies to every entry, and the single 200-character directory reaches only port
    // 1.
    auto r = post("/6201", R"({"num":36,"type":4,"port":[)" + ports + R"(],"address":[)" + addresses +
                               R"(],"directory":[")" + std::string(200, 'd') + R"("]})");
    expect_json(r, R"({"status":0,"res":0})");
    Bytes sent = daemon.messages(3507).at(0).payload;
    // The count is cut to 33 though 36 were posted; the 33rd slot sits at 4 + 4 * 32 = 132 and
    // ends at 136, the payload size.
    EXPECT_EQ(i32_at(sent, 0), 33);
    EXPECT_EQ(i32_at(sent, 4 + 4 * 32), 33);
    EXPECT_EQ(disk_row(33).flag, 1);
    // Port 34 is past the cut, so its row is neither written nor flagged.
    EXPECT_EQ(disk_row(34).flag, 0);
    EXPECT_EQ(disk_row(1).type, 4);
    // 70 characters are cut to 63.
    EXPECT_EQ(std::string(disk_row(1).address), std::string(63, 'a'));
    // 200 characters are cut to 127.
    EXPECT_EQ(std::string(disk_row(1).directory), std::string(127, 'd'));

    auto logs = daemon.messages(3485);
    // One log per stored share, so the log count follows the same cut of 33.
    ASSERT_EQ(logs.size(), 33u);
    // Type 4 is named SMB/CIFS when adding, though editing logs an empty protocol for it.
    EXPECT_EQ(nas_detail(FakeDaemon::log_record(logs[0])),
              (NasDetail{101, "SMB/CIFS", std::string(63, 'a'), std::string(127, 'd')}));
}

TEST_F(StorageTest, AddingSharesWithAShortReplyKeepsTheStoreAndLogsNothing)
{
    // Three bytes are too few for the four-byte result, so the request answers with a text error.
    daemon.reply(3507, Bytes(3));
    expect_text_error(post("/6201", R"({"num":1,"port":[5],"address":["h"]})"));
    // Row 5 is flagged even though the reply was short; only the logging is dropped.
    EXPECT_EQ(disk_row(5).flag, 1);
    EXPECT_TRUE(daemon.messages(3485).empty());
}

TEST_F(StorageTest, EditingAShareRewritesItsRowAndLogsItsProtocol)
{
    struct Case {
        int type;
        const char *protocol;
    } cases[] = {{3, "NFS"}, {10, "SMB/CIFS"}, {4, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Clears the recorded messages so each case counts only its own.
        daemon.clear();
        // A negative daemon result is passed through unchanged as "res".
        daemon.reply(3439, bytes_of(int32_t{-5}));
        disk old = nas_row(6, 3, "old", "/old");
        // A nonzero group shows that editing resets it to 0.
        old.group = 3;
        put_disk(old);
        auto r = post("/6203", R"({"port":6,"type":)" + std::to_string(c.type) +
                                   R"(,"vendor":"V","address":"10.0.0.6","directory":"/six",)"
                                   R"("userName":"a%2Bb","password":"c%26d"})");
        expect_json(r, R"({"status":0,"res":-5})");
        // The edit sends only the port, as a single int32.
        EXPECT_EQ(daemon.messages(3439).at(0).payload, bytes_of(int32_t{6}));
        disk row = disk_row(6);
        EXPECT_EQ(row.flag, 1);
        EXPECT_EQ(row.property, 1);
        EXPECT_EQ(row.group, 0);
        EXPECT_EQ(row.type, c.type);
        EXPECT_STREQ(row.address, "10.0.0.6");
        // "%2B" and "%26" decode to '+' and '&'.
        EXPECT_STREQ(row.userName, "a+b");
        EXPECT_STREQ(row.password, "c&d");
        auto logs = daemon.messages(3485);
        ASSERT_EQ(logs.size(), 1u);
        LogInfo log = FakeDaemon::log_record(logs[0]);
        EXPECT_EQ(LogFields::of(log), (LogFields{221, 0, 6, kUser, kRemoteAddr}));
        EXPECT_EQ(nas_detail(log), (NasDetail{110, c.protocol, "10.0.0.6", "/six"}));
    }

    daemon.clear();
    const std::string before_store = store_snapshot();
    // Ports 0 and 37 lie outside the accepted range, the third body has no port and "x" is not
    // JSON. None of them gets an answer, a daemon message or a store change.
    for (const char *body : {R"({"port":0,"type":3})", R"({"port":37,"type":3})", R"({"type":3})", "x"}) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/6203", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before_store));
}

TEST_F(StorageTest, DeletingSharesSendsTheListedPortsAndLogsTheStoredOnes)
{
    put_disk(nas_row(3, 3, "10.0.0.3", "/three"));
    put_disk(nas_row(8, 10, "10.0.0.8", "/eight"));
    daemon.reply(3508, bytes_of(int32_t{0}));
    const std::string before_store = store_snapshot();
    // With "num" 4, only 3, null, 8 and 50 are read: the null is skipped and 9 lies past the
    // count.
    auto r = post("/6200", R"({"num":4,"port":[3,null,8,50,9]})");
    expect_text(r, "OK");
    // Port 50 is still sent though it has no stored row.
    EXPECT_EQ(daemon.messages(3508).at(0).payload, nas_list({3, 8, 50}));
    EXPECT_TRUE(store_unchanged_since(before_store)); // the daemon removes the rows

    auto logs = daemon.messages(3485);
    ASSERT_EQ(logs.size(), 2u); // port 50 has no row
    LogInfo first = FakeDaemon::log_record(logs[0]);
    // The log fields carry the stored row's port as the channel.
    EXPECT_EQ(LogFields::of(first), (LogFields{220, 0, 3, kUser, kRemoteAddr}));
    EXPECT_EQ(nas_detail(first), (NasDetail{101, "NFS", "10.0.0.3", "/three"}));
    // A stored type 10 is logged as SMB/CIFS.
    EXPECT_EQ(nas_detail(FakeDaemon::log_record(logs[1])), (NasDetail{101, "SMB/CIFS", "10.0.0.8", "/eight"}));

    daemon.clear();
    daemon.reply(3508, bytes_of(int32_t{1}));
    // A nonzero daemon result turns the plain-text answer into "Error".
    expect_text(post("/6200", R"({"num":1,"port":[3]})"), "Error");
}

TEST_F(StorageTest, ShareSearchListsTheCountedPathsThatAreThere)
{
    // A count word, then three 256-byte path fields.
    Bytes reply(4 + 3 * 256);
    put_i32(reply, 0, 100); // more than the 64 there is room for, and more than sent
    put_text(reply, 4, "/export/a");
    // A path of 256 characters leaves no room for a terminator, yet it is listed in full, so each
    // path is bounded by its field width.
    put_text(reply, 4 + 256, std::string(256, 'p')); // fills its field
    put_text(reply, 4 + 512, "/export/c");
    daemon.reply(3440, reply);
    auto r = post("/6202", R"({"port":12,"serverAddr":")" + std::string(80, 's') + R"("})");
    // json-c escapes '/' as "\/" in the answer.
    expect_json(r, R"({"resultString":"OK","NAS":[{"filePath":"\/export\/a"},{"filePath":")" + std::string(256, 'p') +
                       R"("},{"filePath":"\/export\/c"}]})");
    Bytes sent = daemon.messages(3440).at(0).payload;
    // The request is the port (4 bytes) plus a 64-byte address field.
    ASSERT_EQ(sent.size(), 68u);
    EXPECT_EQ(i32_at(sent, 0), 12);
    // The 80-character server address is cut to 63, and the last byte stays zero.
    EXPECT_EQ(text_at(sent, 4, 64), std::string(63, 's'));
    EXPECT_EQ(sent[67], 0);

    daemon.clear();
    // 16388 = 4 + 64 * 256, room for every path. A negative count answers "NO" with an empty list
    // even though a path is present.
    Bytes none(16388);
    put_i32(none, 0, -3);
    put_text(none, 4, "/ignored");
    daemon.reply(3440, none);
    expect_json(post("/6202", R"({"port":1,"serverAddr":"h"})"), R"({"resultString":"NO","NAS":[]})");
}
