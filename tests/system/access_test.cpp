// The address filter, the diagnostics export and the alarm sound files:
// "/6300", "/6301", "/6310", "/6311", "/6320" to "/6325".

#include "platform/base64url.h"
#include "store/records/sysinfo.h"
#include "tests/system/system_fixture.h"

#include <cstring>
#include <unistd.h>

using namespace systest;

namespace {

// Encodes text with base64EncodeUrl into a 256-byte buffer and fails the current test, without
// stopping it, if the encoder returns nonzero. The output has no padding, so n bytes take
// ceil(4n/3) characters. For example, 95 bytes take 127 characters, and 191 bytes are the most
// that fit beside the terminator.
std::string b64(const std::string &text)
{
    char out[256];
    EXPECT_EQ(base64EncodeUrl(reinterpret_cast<const unsigned char *>(text.data()), text.size(), out, sizeof out), 0);
    return out;
}

// Reply record with a zero first field, the status as int32 at offset 4 and the path at offset 8.
// It is sized so that one zero byte always follows the path: "/tmp/x" gives 8 + 6 + 1 = 15 bytes.
Bytes diag_reply(int32_t status, const std::string &path)
{
    Bytes b(8 + path.size() + 1, 0);
    put_i32(b, 4, status);
    put_text(b, 8, path);
    return b;
}

// One 136-byte sound entry: id at 0, enable at 4, then a 128-byte name field at 8 holding the text
// exactly as given. The "%%bad" case depends on the text not being encoded here. The rename
// payload is checked against this same layout.
Bytes sound_entry(int32_t id, int32_t enable, const std::string &encoded)
{
    Bytes b(136, 0);
    put_i32(b, 0, id);
    put_i32(b, 4, enable);
    put_text(b, 8, encoded);
    return b;
}

class AccessTest : public SystemTest {};

} // namespace

// Each case is checked in both directions: the encoding must match exactly, and decoding that
// encoding must give back the plain length and bytes. The "\xfb\xff" case exercises the '-' and
// '_' characters, and the empty case gives an empty string with length 0.
TEST(Base64Url, EncodesWithoutPaddingAndDecodesBothForms)
{
    struct Case {
        const char *plain;
        const char *encoded;
    } cases[] = {{"", ""},        {"f", "Zg"},         {"fo", "Zm8"},
                 {"foo", "Zm9v"}, {"\xfb\xff", "-_8"}, {"door bell.wav", "ZG9vciBiZWxsLndhdg"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plain);
        char enc[64];
        ASSERT_EQ(base64EncodeUrl(reinterpret_cast<const unsigned char *>(c.plain), strlen(c.plain), enc, sizeof enc),
                  0);
        EXPECT_STREQ(enc, c.encoded);
        unsigned char dec[64];
        EXPECT_EQ(base64DecodeUrl(c.encoded, dec, sizeof dec), static_cast<int>(strlen(c.plain)));
        // Comparing with STREQ needs base64DecodeUrl to end its output with a zero byte, because
        // dec is not cleared between cases.
        EXPECT_STREQ(reinterpret_cast<char *>(dec), c.plain);
    }
    unsigned char dec[8];
    // Padding is optional when decoding: "Zg==" gives the same single byte as "Zg".
    EXPECT_EQ(base64DecodeUrl("Zg==", dec, sizeof dec), 1);
    // Refused in turn: an incomplete group, a wrong count of '=', the '+' and '/' characters of
    // the other alphabet, too much padding, and 12 characters that would decode to 9 bytes when
    // dec holds only 8.
    for (const char *bad : {"Z", "Zg=", "Zm9v+", "Zm/v", "Zg===", "Zm9vZm9vZm9v"}) // last: too long for dec
        EXPECT_EQ(base64DecodeUrl(bad, dec, sizeof dec), -1) << bad;
    char small[4];
    // "foo" needs 4 characters plus a terminator, which is 5 bytes. A 4-byte buffer is refused
    // with -1 and left holding an empty string.
    EXPECT_EQ(base64EncodeUrl(reinterpret_cast<const unsigned char *>("foo"), 3, small, sizeof small), -1);
    EXPECT_STREQ(small, "");
}

TEST_F(AccessTest, FilterRoundTrip)
{
    const std::string long_addr(40, '1');
    // Four entries: a valid one, a null that is dropped, one with no address, and one whose
    // 40-character address is longer than the store keeps. Each save sends exactly one daemon
    // message, code 1722.
    expect_text(post("/6301",
                     R"({"filterEnable":1,"filterType":0,"filterList":[{"address_type":4,"address":"10.0.0.0/8"},)"
                     R"(null,{"address_type":6},{"address_type":4,"address":")" +
                         long_addr + R"("}]})"),
                "OK");
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1722}));
    expect_json(get("/6300"),
                R"({"filterEnable":1,"filterType":0,"filterList":[{"address_type":4,"address":"10.0.0.0/8"},)"
                R"J({"address_type":6,"address":"(null)"},{"address_type":4,"address":")J" +
                    long_addr.substr(0, 31) + R"("}]})");

    // The recorded codes are cleared so that the second save is counted on its own. An empty list
    // round-trips as an empty array.
    daemon.clear();
    expect_text(post("/6301", R"({"filterEnable":0,"filterType":1,"filterList":[]})"), "OK");
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1722}));
    expect_json(get("/6300"), R"({"filterEnable":0,"filterType":1,"filterList":[]})");
}

TEST_F(AccessTest, FilterKeepsAtMostAHundredEntries)
{
    std::string list;
    for (int i = 0; i < 120; ++i)
        list += (i ? "," : "") + std::string(R"({"address_type":4,"address":"10.0.0.)") + std::to_string(i) + "\"}";
    // All 120 entries are accepted, but the store keeps only the first 100 in order, so the last
    // one kept is 10.0.0.99.
    expect_text(post("/6301", R"({"filterEnable":1,"filterType":1,"filterList":[)" + list + "]}"), "OK");
    access_filter entries[ACCESS_FILTER_MAX];
    int count = 0;
    read_access_filter(db().c_str(), entries, &count);
    ASSERT_EQ(count, 100);
    EXPECT_STREQ(entries[99].address, "10.0.0.99");

    // A body that is not JSON gets no answer, sends no daemon message and leaves the store as the
    // snapshot had it.
    const std::string before = store_snapshot();
    daemon.clear();
    expect_no_answer(post("/6301", "no"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(AccessTest, DiagnosticsExportAnswersTheEncodedPathAndDownloadRemovesIt)
{
    dev.write_file("/tmp/diag 1.tar.gz", "bundle bytes");
    // The daemon answers status 0 with a path. The page replies "OK/" followed by that path
    // percent-encoded, with '/' as %2F and the space as %20. The request it sends is 64 bytes and
    // holds the text "/tmp".
    daemon.reply(3528, diag_reply(0, "/tmp/diag 1.tar.gz"));
    auto r = get("/6310");
    expect_text(r, "OK/%2Ftmp%2Fdiag%201.tar.gz\r\n");
    ASSERT_EQ(daemon.messages(3528).size(), 1u);
    EXPECT_EQ(daemon.messages(3528)[0].payload.size(), 64u);
    EXPECT_EQ(text_at(daemon.messages(3528)[0].payload, 0, 64), "/tmp");

    // Downloading with the encoded path streams the file as an attachment named by its last path
    // component, then deletes the file.
    expect_output(get("/6311", "%2Ftmp%2Fdiag%201.tar.gz"),
                  "Content-Type:application/octet-stream\r\nContent-Disposition: attachment; filename= diag 1.tar.gz"
                  "\r\n\r\nbundle bytes");
    EXPECT_FALSE(dev.exists("/tmp/diag 1.tar.gz"));
    // Handed out once, downloaded once.
    dev.write_file("/tmp/diag 1.tar.gz", "again");
    expect_no_answer(get("/6311", "%2Ftmp%2Fdiag%201.tar.gz"));
    EXPECT_TRUE(dev.exists("/tmp/diag 1.tar.gz"));
}

TEST_F(AccessTest, DiagnosticsExportFailures)
{
    // While /tmp/tmp_diagnostic exists, the export fails before any daemon message is sent.
    // Removing it lets the later cases reach the daemon, where a negative status or an empty path
    // each give "Failed".
    dev.write_file("/tmp/tmp_diagnostic", "");
    expect_text(get("/6310"), "Failed");
    EXPECT_TRUE(daemon.codes().empty());
    unlink(dev.path("/tmp/tmp_diagnostic").c_str());

    daemon.reply(3528, diag_reply(-1, "/tmp/x"));
    expect_text(get("/6310"), "Failed");
    daemon.reply(3528, diag_reply(0, ""));
    expect_text(get("/6310"), "Failed");
}

TEST_F(AccessTest, DownloadTakesOnlyBundlesItHandedOut)
{
    dev.write_file("/tmp/qxdb.db", "db");
    dev.write_file("/mnt/nand/secret", "s");
    dev.write_file("/tmp/victim", "v");
    // The link into /mnt/nand is created before the export, so the path handed out already
    // resolves outside /tmp.
    ASSERT_EQ(symlink(dev.path("/mnt/nand/secret").c_str(), dev.path("/tmp/link").c_str()), 0);
    // A bundle path handed out that was later replaced by a link.
    daemon.reply(3528, diag_reply(0, "/tmp/link"));
    get("/6310");
    // Refused: an unrelated /tmp file, a path outside /tmp, ".." escapes both encoded and plain,
    // the handed-out link, shell characters, a bare "..", and an empty query. Afterwards every
    // file and the link are still there.
    for (const char *q : {"%2Ftmp%2Fqxdb.db", "%2Fmnt%2Fnand%2Fsecret", "%2Ftmp%2F..%2Fmnt%2Fnand%2Fsecret",
                          "/tmp/../mnt/nand/secret", "%2Ftmp%2Flink", "%2Ftmp%2Fvictim%3Brm%20-rf%20%2F", "..", ""}) {
        SCOPED_TRACE(q);
        expect_no_answer(get("/6311", q));
    }
    EXPECT_TRUE(dev.exists("/tmp/qxdb.db"));
    EXPECT_TRUE(dev.exists("/mnt/nand/secret"));
    EXPECT_TRUE(dev.exists("/tmp/victim"));
    EXPECT_TRUE(dev.exists("/tmp/link"));
}

TEST_F(AccessTest, SoundListDecodesNamesAndLeavesOutAbsentEntries)
{
    // The last name fills its 128 bytes without a terminator: read within 127.
    const std::string full = b64(std::string(95, 'x')) + "Q";
    ASSERT_EQ(full.size(), 128u);
    // Entry 1 has enable 0 and is missing from the list. Entry 2's name does not decode, so it is
    // listed with no "name" member. The answer's status is 0.
    Bytes reply = joined(joined(sound_entry(0, 1, b64("door.wav")), sound_entry(1, 0, b64("gone.wav"))),
                         joined(sound_entry(2, 1, "%%bad"), sound_entry(3, 1, full)));
    reply.resize(reply.size() + 100); // a partial record after the whole ones
    daemon.reply(4012, reply);
    expect_json(get("/6320"), R"({"audioFileList":[{"id":0,"enable":1,"name":"door.wav"},{"id":2,"enable":1},)"
                              R"({"id":3,"enable":1,"name":")" +
                                  std::string(95, 'x') + R"("}],"status":0})");
}

TEST_F(AccessTest, UploadedSoundGetsItsEncodedName)
{
    dev.write_file("/tmp/bell.wav", "RIFF");
    dev.write_file("/tmp/other.wav", "RIFF2"); // another upload is left alone
    // A .wav file in /tmp is renamed to /tmp/ followed by the b64 of its base name, and the answer
    // carries that encoded name. Other uploads stay where they are.
    expect_text(post("/6321", "/tmp/bell.wav"), "CGI OK status:[0], data:[" + b64("bell.wav") + "]");
    EXPECT_EQ(dev.read_file("/tmp/" + b64("bell.wav")), "RIFF");
    EXPECT_FALSE(dev.exists("/tmp/bell.wav"));
    EXPECT_TRUE(dev.exists("/tmp/other.wav"));

    dev.write_file("/tmp/alarm.mp3", "ID3");
    // A file that is not .wav is refused and deleted. A missing file is refused too, and neither
    // case sends a daemon message.
    expect_text(post("/6321", "/tmp/alarm.mp3"), "CGI ERROR status:[-1], data:[]");
    EXPECT_FALSE(dev.exists("/tmp/alarm.mp3"));
    EXPECT_TRUE(dev.exists("/tmp/other.wav"));
    expect_text(post("/6321", "/tmp/missing.wav"), "CGI ERROR status:[-1], data:[]");
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(AccessTest, SoundCheckTouchesNothingOutsideTmp)
{
    dev.write_file("/mnt/nand/app/keep.mp3", "k");
    dev.write_file("/mnt/nand/app/keep.wav", "k");
    ASSERT_EQ(symlink(dev.path("/mnt/nand/app/keep.mp3").c_str(), dev.path("/tmp/link.mp3").c_str()), 0);
    // Refused: paths outside /tmp, a ".." escape, a link into the app folder, a wildcard, and
    // shell characters. Unlike the refused .mp3 upload, none of these paths is deleted, and the
    // link itself survives.
    for (const char *p : {"/mnt/nand/app/keep.mp3", "/mnt/nand/app/keep.wav", "/tmp/../mnt/nand/app/keep.mp3",
                          "/tmp/link.mp3", "/tmp/*.wav", "/tmp/x.wav;rm -rf /"}) {
        SCOPED_TRACE(p);
        expect_text(post("/6321", p), "CGI ERROR status:[-1], data:[]");
    }
    EXPECT_TRUE(dev.exists("/mnt/nand/app/keep.mp3"));
    EXPECT_TRUE(dev.exists("/mnt/nand/app/keep.wav"));
    EXPECT_TRUE(dev.exists("/tmp/link.mp3"));
}

TEST_F(AccessTest, RegisterRenamesTheUploadAndLogsTheChange)
{
    dev.write_file("/tmp/up.wav", "RIFF");
    daemon.reply(4013, bytes_of(int32_t{0}));
    // uploadName names a file in /tmp, which is renamed to the b64 of "name". The daemon receives
    // a 128-byte payload holding that encoded name, and its int32 reply becomes "status".
    expect_json(post("/6322", R"({"uploadName":"up.wav","name":"Front door"})"), R"({"status":0})");
    EXPECT_EQ(dev.read_file("/tmp/" + b64("Front door")), "RIFF");
    ASSERT_EQ(daemon.messages(4013).size(), 1u);
    EXPECT_EQ(daemon.messages(4013)[0].payload.size(), 128u);
    EXPECT_EQ(text_at(daemon.messages(4013)[0].payload, 0, 128), b64("Front door"));
    // The log record with code 3485 is waited for rather than read at once.
    ASSERT_TRUE(daemon.wait_for_code(3485));
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(daemon.messages(3485)[0])),
              (LogFields{204, 925, 0, kUser, kRemoteAddr}));
}

TEST_F(AccessTest, RegisterRefusesNamesOutsideTmp)
{
    dev.write_file("/mnt/nand/app/qxdb.cfg", "db");
    // Because /tmp/.wav exists, the ".wav" case is refused for its empty "name" and not for a
    // missing file.
    dev.write_file("/tmp/.wav", "x");
    // Refused: escapes and dot names, an empty or absent uploadName, an absolute path, a file not
    // present, an empty name, and a body that is not JSON. The target files remain and no daemon
    // message is sent.
    for (const char *body :
         {R"({"uploadName":"../mnt/nand/app/qxdb.cfg","name":"a"})", R"({"uploadName":"..","name":"a"})",
          R"({"uploadName":".","name":"a"})", R"({"uploadName":"","name":"a"})", R"({"name":"a"})",
          R"({"uploadName":"/mnt/nand/app/qxdb.cfg","name":"a"})", R"({"uploadName":"none.wav","name":"a"})",
          R"({"uploadName":".wav","name":""})", "not json"}) {
        SCOPED_TRACE(body);
        expect_json_error(post("/6322", body));
    }
    EXPECT_TRUE(dev.exists("/mnt/nand/app/qxdb.cfg"));
    EXPECT_TRUE(dev.exists("/tmp/.wav"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(AccessTest, DeleteRenameAndPlaySendTheirPayloads)
{
    daemon.reply(4014, bytes_of(int32_t{0}));
    daemon.reply(4015, bytes_of(int32_t{1}));
    daemon.reply(4016, bytes_of(int32_t{-2}));
    // idMask travels as a 4-byte int in host order, which here gives {5,0,0,0}. Rename sends a
    // 136-byte entry with the id, enable 1 and the encoded name, and play sends the id alone. Each
    // answer's status is the daemon's int32 as given, negative values included.
    expect_json(post("/6323", R"({"idMask":5})"), R"({"status":0})");
    EXPECT_EQ(daemon.messages(4014).at(0).payload, (Bytes{5, 0, 0, 0}));
    expect_json(post("/6324", R"({"id":9,"name":"Gate"})"), R"({"status":1})");
    const Bytes entry = daemon.messages(4015).at(0).payload;
    ASSERT_EQ(entry.size(), 136u);
    EXPECT_EQ(i32_at(entry, 0), 9);
    EXPECT_EQ(i32_at(entry, 4), 1);
    EXPECT_EQ(text_at(entry, 8, 128), b64("Gate"));
    expect_json(post("/6325", R"({"id":4})"), R"({"status":-2})");
    EXPECT_EQ(daemon.messages(4016).at(0).payload, (Bytes{4, 0, 0, 0}));
    // Waits for two log records and then checks that there are exactly two, so play adds none.
    ASSERT_TRUE(daemon.wait_for_code(3485, 2));
    EXPECT_EQ(daemon.messages(3485).size(), 2u); // delete and rename, not play

    daemon.clear();
    struct Case {
        const char *path;
        const char *body;
    } refused[] = {{"/6323", R"({"idMask":1024})"},
                   {"/6323", R"({"idMask":0})"},
                   {"/6323", "x"},
                   {"/6324", R"({"id":10,"name":"a"})"},
                   {"/6324", R"({"id":-1,"name":"a"})"},
                   {"/6324", R"({"id":1,"name":""})"},
                   {"/6324", "x"},
                   {"/6325", R"({"id":10})"},
                   {"/6325", "x"}};
    for (const Case &c : refused) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        expect_json_error(post(c.path, c.body));
    }
    EXPECT_TRUE(daemon.codes().empty());
}
