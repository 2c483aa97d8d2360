// Restart, restore, configuration export/import/download and firmware
// upgrades: answers, daemon payloads, log records, and the files each
// request places, moves or deletes.

#include "tests/system/maint_fixture.h"

#include "store/records/motion.h"
#include "tests/support/wire_bytes.h"

using namespace nvrtest;

namespace systest {
namespace {

using Codes = std::vector<int32_t>;
using Calls = std::vector<std::vector<std::string>>;

// A daemon status reply is one int32, laid out by bytes_of.
Bytes status_of(int32_t v) { return bytes_of(v); }

TEST_F(MaintTest, RestartLogsThenOrdersTheRestart)
{
    expect_text(post("/1004", ""), "OK");
    // The log record goes out before 1703, the restart order.
    EXPECT_EQ(daemon.codes(), (Codes{CGI_LOG_CODE, 1703}));
    EXPECT_EQ(log_records(), std::vector<LogFields>{op(200)});
}

TEST_F(MaintTest, RestoreAnswersFirstThenSendsItsOrders)
{
    expect_text(post("/1006", R"({"keepIp":1,"keepUser":0})"), "OK");
    // Restore sends 3311 and 3410 ahead of its log record and the restart order.
    EXPECT_EQ(daemon.codes(), (Codes{3311, 3410, CGI_LOG_CODE, 1703}));
    const Bytes order = daemon.messages(3311).at(0).payload;
    // Eight bytes: keepIp as the int32 at offset 0, keepUser at offset 4.
    ASSERT_EQ(order.size(), 8u);
    EXPECT_EQ(i32_at(order, 0), 1);
    EXPECT_EQ(i32_at(order, 4), 0);
    EXPECT_EQ(log_records(), std::vector<LogFields>{op(215)});

    daemon.clear();
    expect_text(post("/1006", "{}"), "OK");
    // An empty object leaves keep_user at 0.
    EXPECT_EQ(as<maint::RestoreOrder>(daemon.messages(3311).at(0).payload).keep_user, 0);

    daemon.clear();
    // A body that is not JSON gets no answer and sends nothing to the daemon.
    expect_no_answer(post("/1006", "keepIp=1"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(MaintTest, RestartStateReportsTheDaemonAndMendsChannelZerosIntervals)
{
    // A zero interval or mail interval on channel 0 is rewritten as 20 by this request, and the
    // answer is "OK" only while /tmp/qxcore exists, "NO OK" otherwise.
    struct Case {
        const char *what;
        int32_t interval, email_interval;
        bool running;
        int32_t want_interval, want_email;
        const char *answer;
    } cases[] = {
        {"both zero, daemon down", 0, 0, false, 20, 20, "NO OK"},
        {"only the mail interval zero", 7, 0, true, 7, 20, "OK"},
        {"set intervals kept", 5, 9, true, 5, 9, "OK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        motion rec{};
        ASSERT_EQ(read_motion(db().c_str(), &rec, 0), 0);
        rec.interval = c.interval;
        rec.email_interval = c.email_interval;
        // A field the request must carry through its rewrite unchanged.
        rec.sensitivity = 4;
        ASSERT_EQ(write_motion(db().c_str(), &rec), 0);
        // A zeroed record for channel 1 shows that only channel 0 is mended.
        motion other{};
        other.chnid = 1;
        ASSERT_EQ(write_motion(db().c_str(), &other), 0);
        // Removing the file, then creating it for running cases, sets what the request reports.
        std::filesystem::remove(dev.path("/tmp/qxcore"));
        if (c.running)
            dev.write_file("/tmp/qxcore", "");
        store_close(db().c_str());

        expect_text(post("/1005", ""), c.answer);
        // Mending the intervals sends no daemon message.
        EXPECT_TRUE(daemon.codes().empty());
        motion after{};
        ASSERT_EQ(read_motion(db().c_str(), &after, 0), 0);
        EXPECT_EQ(after.interval, c.want_interval);
        EXPECT_EQ(after.email_interval, c.want_email);
        EXPECT_EQ(after.sensitivity, 4);
        // Only channel 0 is looked at.
        ASSERT_EQ(read_motion(db().c_str(), &after, 1), 0);
        EXPECT_EQ(after.interval, 0);
    }
}

// The profile tool's stub writes what the real one writes: the exported
// file and its path (a device path) in "/tmp/.export_down_file".
const char kExportingTool[] =
    R"(printf 'CONFIG' > "$2/config.tar"; printf '/tmp/config.tar' > "$NVR_ROOT/tmp/.export_down_file")";

TEST_F(MaintTest, ExportNamesTheExportedFile)
{
    // The stub receives "-e" and the device's /tmp as $2, and leaves the device path of its file
    // in the name file.
    dev.add_stub("qxprofile", kExportingTool);
    // The answer carries only the base name from the path in the name file.
    expect_text(post("/1007", ""), "OK filename=config.tar\r\n");
    EXPECT_EQ(dev.calls("qxprofile"), (Calls{{"-e", dev.path("/tmp")}}));
    EXPECT_EQ(log_records(), std::vector<LogFields>{op(213)});
}

// A failing tool answers "CGI ERROR" and logs nothing; a tool that succeeds is logged even when no
// file name can be given, answering a bare "OK".
TEST_F(MaintTest, ExportAnswers)
{
    struct Case {
        const char *what, *tool, *answer;
        bool logged;
    } cases[] = {
        {"tool fails", "exit 1", "CGI ERROR", false},
        {"no name file", "exit 0", "OK", true},
        {"name without a folder", "printf 'config.tar' > \"$NVR_ROOT/tmp/.export_down_file\"", "OK", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        daemon.clear();
        dev.add_stub("qxprofile", c.tool);
        expect_text(post("/1007", ""), c.answer);
        EXPECT_EQ(daemon.messages(CGI_LOG_CODE).size(), c.logged ? 1u : 0u);
    }
}

TEST_F(MaintTest, DownloadSendsTheExportedFileWholeAndDeletesIt)
{
    std::string data;
    // Multiples of 7 cast to char cover every byte value, NUL and CR/LF included, so any cut or
    // text conversion of the body would show.
    for (int i = 0; i < 10000; ++i)
        data += static_cast<char>(i * 7);
    dev.write_file("/tmp/config.tar", data);
    dev.write_file("/tmp/.export_down_file", "/tmp/config.tar");
    // The header ends with a blank line, then the file follows byte for byte.
    expect_output(get("/1013"), "Content-Type:application/octet-stream\r\n"
                                "Content-Disposition: attachment; filename= config.tar\r\n\r\n" +
                                    data);
    // Sending the file deletes it, so a second download finds nothing.
    EXPECT_FALSE(dev.exists("/tmp/config.tar"));

    // Nothing at all without the file or without its name.
    expect_no_answer(get("/1013"));
    // An empty name file counts as no name.
    dev.write_file("/tmp/.export_down_file", "");
    expect_no_answer(get("/1013"));
}

TEST_F(MaintTest, ImportRunsTheToolOnTheUploadThenDeletesIt)
{
    dev.add_stub("qxprofile", "exit 0");
    // The tool gets the upload saved under /tmp by its client name, not the query's "param:" text.
    expect_text(upload("/1008", "backup.cfg", "CFG", "a=1&param:xyz&b=2"), "OK");
    EXPECT_EQ(dev.calls("qxprofile"), (Calls{{"-i", dev.path("/tmp/backup.cfg")}}));
    // A successful import deletes the saved upload.
    EXPECT_FALSE(dev.exists("/tmp/backup.cfg"));
    EXPECT_EQ(log_records(), std::vector<LogFields>{op(214)});
}

TEST_F(MaintTest, ImportRefusedByTheToolKeepsTheFile)
{
    dev.add_stub("qxprofile", "exit 1");
    // When the tool refuses, the upload stays in /tmp and no log record is sent.
    expect_text_error(upload("/1008", "backup.cfg", "CFG"));
    EXPECT_TRUE(dev.exists("/tmp/backup.cfg"));
    EXPECT_TRUE(daemon.codes().empty());
}

// A file name with " & " of its own names the file; the query's part is cut
// at the last " & " only.
TEST_F(MaintTest, ImportPathWithAmpersands)
{
    dev.add_stub("qxprofile", "exit 0");
    expect_text(upload("/1008", "a & b.cfg", "CFG"), "OK");
    expect_text(upload("/1008", "a & b.cfg", "CFG", "param:x"), "OK");
    // Both calls see the whole name, " & " included.
    EXPECT_EQ(dev.calls("qxprofile"), (Calls{{"-i", dev.path("/tmp/a & b.cfg")}, {"-i", dev.path("/tmp/a & b.cfg")}}));
}

// Client file names reach the tool as one argument, never a shell, and
// nothing lands outside /tmp; parameter texts that name no upload under
// /tmp run nothing.
TEST_F(MaintTest, ImportOfHostileNamesReachesNoShell)
{
    dev.add_stub("qxprofile", "exit 0");
    dev.write_file("/mnt/nand/target", "keep");
    // A link in /tmp pointing outside it checks that an upload named like it does not write
    // through the link.
    ASSERT_EQ(symlink(dev.path("/mnt/nand/target").c_str(), dev.path("/tmp/link.cfg").c_str()), 0);
    const std::set<std::string> before = tree();
    // Shell substitutions, a quote break, parent references, an absolute path and the link's own
    // name.
    for (const char *name : {"$(touch PWNED).cfg", "`touch PWNED`.cfg", "x\";touch PWNED;\".cfg", "..", "../../x.cfg",
                             "/mnt/nand/abs.cfg", "link.cfg"}) {
        SCOPED_TRACE(name);
        // Answers are not checked here: only what lands on disk and what the tool receives.
        upload("/1008", name, "CFG");
    }
    EXPECT_EQ(added_outside_tmp(before), std::vector<std::string>{});
    EXPECT_FALSE(dev.exists("/tmp/PWNED"));
    EXPECT_EQ(dev.read_file("/mnt/nand/target"), "keep");
    // Every call has exactly one argument, a name directly under the device's /tmp with no further
    // '/'.
    for (const auto &call : dev.calls("qxprofile")) {
        ASSERT_EQ(call.size(), 2u);
        EXPECT_EQ(call[1].rfind(dev.path("/tmp/"), 0), 0u) << call[1];
        EXPECT_EQ(call[1].find('/', dev.path("/tmp/").size()), std::string::npos) << call[1];
    }

    // From here the path comes as the posted parameter text rather than an upload, and none of
    // these may add a tool call.
    const size_t calls = dev.calls("qxprofile").size();
    daemon.clear();
    // A climb out of /tmp, a path outside it, the link, a missing file, the bare folder, trailing
    // shell text and an empty text.
    for (const char *param : {"/tmp/../mnt/nand/target", "/mnt/nand/target", "/tmp/link.cfg", "/tmp/missing.cfg",
                              "/tmp/", "/tmp/x.cfg & $(touch PWNED)", ""}) {
        SCOPED_TRACE(param);
        expect_text_error(post("/1008", param));
    }
    EXPECT_EQ(dev.calls("qxprofile").size(), calls);
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(dev.exists("/mnt/nand/target"));
}

TEST_F(MaintTest, UpgradeSendsTheResetFlagOfTheQuery)
{
    struct Case {
        const char *query;
        int32_t reset;
    } cases[] = {{"x=1&reset=1", 1}, {"x=1", 0}, {"reset=0", 1}, {"", 0}};
    // Registered once before the loop; every case relies on it outlasting daemon.clear().
    daemon.reply(1713, status_of(1));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        daemon.clear();
        expect_text(upload("/1010", "fw.bin", "IMAGE", c.query), "OK");
        // The reset flag is the first int32 of the 1713 payload.
        EXPECT_EQ(i32_at(daemon.messages(1713).at(0).payload, 0), c.reset);
    }
}

TEST_F(MaintTest, UpgradeStatusDecidesTheRestart)
{
    struct Case {
        int32_t status;
        const char *answer;
        Codes codes;
    } cases[] = {
        {0, "OK", {CGI_LOG_CODE, 1713, CGI_LOG_CODE, 1703}},
        {1, "OK", {CGI_LOG_CODE, 1713, CGI_LOG_CODE, 1703}},
        {5, "5", {CGI_LOG_CODE, 1713}},
        {-3, "-3", {CGI_LOG_CODE, 1713}},
    };
    // Statuses 0 and 1 both answer "OK" and are followed by a second log record and 1703; any
    // other status, negative ones too, is answered as its number and nothing follows.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        daemon.clear();
        daemon.reply(1713, status_of(c.status));
        expect_text(upload("/1010", "fw.bin", "IMAGE"), c.answer);
        EXPECT_EQ(daemon.codes(), c.codes);
        std::vector<LogFields> logs{op(203)};
        // The restart log record op(200) is expected only when 1703 was sent, that is with four
        // codes.
        if (c.codes.size() == 4)
            logs.push_back(op(200));
        EXPECT_EQ(log_records(), logs);
    }
}

TEST_F(MaintTest, OnlineUpgradeInstallsWithoutReset)
{
    struct Case {
        int32_t status;
        const char *answer;
        Codes codes;
    } cases[] = {
        {0, R"({"res":0})", {1721, CGI_LOG_CODE, 1713, CGI_LOG_CODE, 1703}},
        {7, R"({"res":7})", {1721, CGI_LOG_CODE, 1713}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        daemon.clear();
        daemon.reply(1713, status_of(c.status));
        expect_json(post("/6088", ""), c.answer);
        // 1721 goes out first, then the same log, 1713 and restart sequence as an upload.
        EXPECT_EQ(daemon.codes(), c.codes);
        // The online upgrade always sends reset 0.
        EXPECT_EQ(i32_at(daemon.messages(1713).at(0).payload, 0), 0);
    }
}

TEST_F(MaintTest, WaitingImagesAreReported)
{
    // With no image waiting, /1011 answers "OK" and /6082 "Error"; with both images present the
    // answers swap.
    expect_text(get("/1011"), "OK");
    expect_text(get("/6082"), "Error");
    dev.write_file("/dev/shm/updateFM.bin", "IMAGE");
    dev.write_file("/dev/shm/updateIPCFM.bin", "IMAGE");
    expect_text(get("/1011"), "Error");
    // The upload's own data does not decide the answer; the waiting file does.
    expect_text(upload("/6082", "ipc.bin", "ignored"), "OK");
    // Reporting deletes nothing.
    EXPECT_TRUE(dev.exists("/dev/shm/updateFM.bin"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(MaintTest, UploadIgnoredAnswersNothing)
{
    expect_no_answer(upload("/1019", "x.bin", "DATA", "a=1"));
    EXPECT_TRUE(daemon.codes().empty());
    // Nothing of the ignored upload is left in /tmp.
    EXPECT_EQ(dev.list_dir("/tmp"), std::vector<std::string>{});
}

TEST_F(MaintTest, UpgradePreparation)
{
    expect_json(post("/1034", ""), R"({"res":0})");
    // Preparation sends only 1721 and answers res 0.
    EXPECT_EQ(daemon.codes(), Codes{1721});
}

TEST_F(MaintTest, CameraUpgradeOrderAndStop)
{
    // The reply's chnid and status are echoed in the answer.
    daemon.reply(3350, bytes_of(maint::CameraUpgradeResult{5, 2}));
    expect_json(post("/6083", R"({"chnid":5,"reset":1})"), R"({"chnid":5,"status":2})");
    const Bytes order = daemon.messages(3350).at(0).payload;
    // 264 bytes: chnid and reset as two int32, then a 256-byte path field naming the camera image.
    ASSERT_EQ(order.size(), 264u);
    EXPECT_EQ(i32_at(order, 0), 5);
    EXPECT_EQ(i32_at(order, 4), 1);
    EXPECT_EQ(text_at(order, 8, 256), "/dev/shm/updateIPCFM.bin");

    dev.write_file("/dev/shm/updateIPCFM.bin", "IMAGE");
    daemon.clear();
    expect_text(post("/6084", ""), "OK");
    // Stopping deletes the waiting camera image and sends 3351.
    EXPECT_FALSE(dev.exists("/dev/shm/updateIPCFM.bin"));
    EXPECT_EQ(daemon.codes(), Codes{3351});
}

TEST_F(MaintTest, OnlineDownloadOrders)
{
    // The daemon's status 3 comes back as res for both types.
    daemon.reply(1716, status_of(3));
    struct Case {
        const char *body, *url, *path;
    } cases[] = {
        {R"({"type":0,"url":"http://fw.example/a%20b.bin"})", "http://fw.example/a%20b.bin", "/dev/shm/updateFM.bin"},
        {R"({"type":1})", "(null)", "/dev/shm/updateIPCFM.bin"},
    };
    // Type 0 sends its url and the NVR image path; type 1 sends no url, so that field holds the
    // text "(null)", with the camera image path.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        daemon.clear();
        expect_json(post("/6085", c.body), R"({"res":3})");
        EXPECT_EQ(daemon.codes(), (Codes{1721, 1716}));
        const Bytes order = daemon.messages(1716).at(0).payload;
        // 256 bytes: a 128-byte url field, then a 128-byte path field.
        ASSERT_EQ(order.size(), 256u);
        EXPECT_EQ(text_at(order, 0, 128), c.url);
        EXPECT_EQ(text_at(order, 128, 128), c.path);
    }
    daemon.clear();
    post("/6085", R"({"type":0,"url":")" + std::string(300, 'u') + "\"}");
    // A 300-character url is cut to 127 characters, the last byte of the field left for the
    // terminator.
    EXPECT_EQ(text_at(daemon.messages(1716).at(0).payload, 0, 128), std::string(127, 'u'));

    daemon.clear();
    // Types outside 0 and 1 and broken JSON get a JSON error and send nothing.
    for (const char *body : {R"({"type":2,"url":"x"})", R"({"type":-1})", "{"}) {
        SCOPED_TRACE(body);
        expect_json_error(post("/6085", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(MaintTest, OnlineImageDeletion)
{
    dev.write_file("/dev/shm/updateFM.bin", "IMAGE");
    expect_json(post("/6086", R"({"type":0})"), R"({"res":0})");
    // Type 0 deletes the NVR image without the daemon, and answers res 0 again once the file is
    // already gone.
    EXPECT_FALSE(dev.exists("/dev/shm/updateFM.bin"));
    expect_json(post("/6086", R"({"type":0})"), R"({"res":0})");
    EXPECT_TRUE(daemon.codes().empty());

    daemon.reply(1717, status_of(4));
    // Type 1 is done through 1717, whose status becomes res.
    expect_json(post("/6086", R"({"type":1})"), R"({"res":4})");
    EXPECT_EQ(daemon.codes(), Codes{1717});

    daemon.clear();
    expect_json_error(post("/6086", R"({"type":3})"));
    expect_json_error(post("/6086", "type=0"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(MaintTest, OnlineCheckAnswersTheOffer)
{
    // 328 bytes: state at 0, file size at 4, a 64-byte version at 8, url at 72, description at
    // 200.
    Bytes info(328, 0);
    put_i32(info, 0, 1);
    put_i32(info, 4, 123456);
    // A version with no terminator must be answered whole, without running into the url at offset
    // 72.
    put_bytes(info, 8, Bytes(64, 'v')); // a version filling its field
    put_text(info, 72, "http://fw.example/nvr.bin");
    put_text(info, 200, "Fixes");
    daemon.reply(1715, info);
    expect_json(post("/6087", ""), R"({"state":1,"fileSize":123456,"softversion":")" + std::string(64, 'v') +
                                       R"(","url":"http://fw.example/nvr.bin","description":"Fixes"})");
    // The check order is sent with an empty payload.
    EXPECT_TRUE(daemon.messages(1715).at(0).payload.empty());
}

TEST_F(MaintTest, CameraOnlineCheckAsksForTheMarkedChannels)
{
    // One 328-byte entry per channel for 64 channels; only channel 3 gets state 2 and version
    // "v3".
    Bytes reply(64 * 328, 0);
    put_i32(reply, 3 * 328, 2);
    put_text(reply, 3 * 328 + 8, "v3");
    daemon.reply(3365, reply);
    // The '1's at indexes 1 and 3 give 0b1010; the 'x' at index 4 ends the mask, so the '1' after
    // it does not count.
    CgiResult r = post("/6089", R"({"ch":"0101x1"})");
    const Bytes order = daemon.messages(3365).at(0).payload;
    ASSERT_EQ(order.size(), 8u);
    // Two u32 words: channels 0 to 31, then 32 to 63.
    EXPECT_EQ(u32_at(order, 0), 0b1010u);
    EXPECT_EQ(u32_at(order, 4), 0u);

    std::string entries;
    // Every one of the 64 entries is answered, the zeroed ones with empty texts.
    for (int i = 0; i < 64; ++i)
        entries += std::string(i ? "," : "") + R"({"state":)" + (i == 3 ? "2" : "0") +
                   R"(,"fileSize":0,"softversion":")" + (i == 3 ? "v3" : "") + R"(","url":"","description":""})";
    expect_json(r, R"({"check":[)" + entries + "]}");

    daemon.clear();
    post("/6089", R"({"ch":")" + std::string(70, '1') + "\"}");
    // Seventy '1's fill both words; characters past the 64th are dropped.
    EXPECT_EQ(u32_at(daemon.messages(3365).at(0).payload, 4), 0xFFFFFFFFu);
}

} // namespace
} // namespace systest
