// Live PTZ commands, presets, tours, patterns and the camera's PTZ state
// through the real webcgi: "/5000" to "/5012".

#include "tests/ptz/ptz_fixture.h"

#include "modules/ptz/wire_fields.h"

#include <json-c/json.h>

#include <string>

using namespace ptztest;

namespace {

// The 72-byte command record as command_of lays it out: eight int32 words from offset 0, a 32-byte
// name at offset 32, then the fisheye type at 64 and the stream id at 68.
struct Command {
    int32_t chn, action, preset, pan, tilt, zoom, focus, reserved;
    std::string name;
    int32_t fisheye, stream;
    // The defaulted comparison lets EXPECT_EQ check a whole record at once, and PrintTo below lets
    // gtest print both sides when they differ.
    bool operator==(const Command &) const = default;
};
void PrintTo(const Command &c, std::ostream *os)
{
    *os << "{" << c.chn << "," << c.action << "," << c.preset << "," << c.pan << "," << c.tilt << "," << c.zoom << ","
        << c.focus << "," << c.reserved << ",\"" << c.name << "\"," << c.fisheye << "," << c.stream << "}";
}

Command command_of(const Bytes &p)
{
    // A payload of any other size is reported as a failure, so a changed record layout shows up
    // here before any field comparison.
    EXPECT_EQ(p.size(), 72u);
    return Command{i32_at(p, 0),  i32_at(p, 4),  i32_at(p, 8),       i32_at(p, 12), i32_at(p, 16), i32_at(p, 20),
                   i32_at(p, 24), i32_at(p, 28), text_at(p, 32, 32), i32_at(p, 64), i32_at(p, 68)};
}

} // namespace

TEST_F(PtzTest, CommandSendsTheMoveThenRelaysTheSpeedValue)
{
    // The camera takes the speed one lower, but never below 0 as sent: 1.
    const struct {
        int32_t pan;
        const char *value;
    } cases[] = {{0, "1"}, {-3, "1"}, {1, "0"}, {8, "7"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pan);
        daemon.clear();
        daemon.reply(3226, bytes_of(int32_t{-5})); // the camera's status is not looked at
        auto r = post("/5000",
                      R"({"channelId":3,"action":4,"panSpeed":)" + std::to_string(c.pan) +
                          R"(,"tiltSpeed":2,"zoomSpeed":3,"focusSpeed":4,"fisheyeType":1,"streamId":2,"presetId":9})");
        expect_text(r, "OK");
        // The move goes out first as 1251, then the speed relay as 3226, then the log record; the
        // expected codes fix this order.
        EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1251, 3226, CGI_LOG_CODE}));
        // The presetId of 9 in the body is not carried by /5000: the preset word, the reserved
        // word and the name stay empty.
        EXPECT_EQ(command_of(sent(1251)), (Command{3, 4, 0, c.pan, 2, 3, 4, 0, "", 1, 2}));
        Relay relay = relay_of(sent(3226));
        EXPECT_EQ(relay.id, 3);
        EXPECT_EQ(relay.pagename, "");
        EXPECT_EQ(relay.httpname, "vsetting.html");
        EXPECT_EQ(relay.key, "ptzspeed");
        EXPECT_EQ(relay.value, c.value);
        // Logged as channel 4, one above channelId 3.
        EXPECT_EQ(logs(), (std::vector<LogFields>{ptz_log(900, 4)}));
    }
}

TEST_F(PtzTest, CommandAfterFocusWithAutoFocusIsSentAgainAsAutoFocus)
{
    daemon.reply(3226, bytes_of(int32_t{0}));
    expect_text(post("/5000", R"({"channelId":0,"action":21,"isAutoFocus":1})"), "OK");
    auto m = daemon.messages(1251);
    // One post with action 21 and isAutoFocus set yields exactly two 1251 commands, the second
    // with action 12.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(command_of(m[0].payload).action, 21);
    EXPECT_EQ(command_of(m[1].payload).action, 12);
}

TEST_F(PtzTest, CommandAndPresetRefuseBadInputSilently)
{
    // With eight cameras, channel 8 is the first one out of range, so channel 9 below is refused
    // for the same reason.
    set_param_int(d(), "max_cameras", 8);
    const struct {
        const char *path, *body;
    } cases[] = {
        {"/5000", "not json"},
        {"/5000", R"({"action":1})"},
        {"/5000", R"({"channelId":8,"action":1})"}, // the recorder has 8 channels
        {"/5000", R"({"channelId":-1,"action":1})"},
        {"/5000", R"({"channelId":1})"},
        {"/5000", R"({"channelId":1,"action":-2})"},
        {"/5001",
         R"({"channelId":1,"presetId":301,"action":22,"panSpeed":1,"tiltSpeed":1,"zoomSpeed":1,"focusSpeed":1})"},
        {"/5001",
         R"({"channelId":1,"presetId":-1,"action":22,"panSpeed":1,"tiltSpeed":1,"zoomSpeed":1,"focusSpeed":1})"},
        {"/5001", R"({"channelId":1,"action":22,"panSpeed":1,"tiltSpeed":1,"zoomSpeed":1,"focusSpeed":1})"},
        {"/5001", R"({"channelId":1,"presetId":3,"action":22,"panSpeed":1,"tiltSpeed":1,"zoomSpeed":1})"},
        {"/5001",
         R"({"channelId":1,"presetId":3,"action":22,"panSpeed":1,"tiltSpeed":-1,"zoomSpeed":1,"focusSpeed":1})"},
        {"/5001",
         R"({"channelId":9,"presetId":3,"action":22,"panSpeed":1,"tiltSpeed":1,"zoomSpeed":1,"focusSpeed":1})"},
    };
    // Every case, from a body that is not JSON to a preset of 301, a missing focusSpeed or a
    // negative speed, must get no answer and leave the daemon with no message at all.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        expect_no_answer(post(c.path, c.body));
        EXPECT_TRUE(daemon.codes().empty());
    }
}

TEST_F(PtzTest, PresetSetCutsTheNameAndAnswersAtOnce)
{
    const std::string name40(40, 'p');
    auto r = post("/5001", R"({"channelId":2,"presetId":300,"action":22,"panSpeed":1,"tiltSpeed":2,"zoomSpeed":3,)"
                           R"("focusSpeed":4,"name":")" +
                               name40 + R"("})");
    expect_text(r, "OK");
    // Without a fisheyeType no relay is sent: only the 1253 preset command and the log record go
    // out.
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1253, CGI_LOG_CODE}));
    // The 40-character name arrives cut to 30 characters in the 32-byte name field.
    EXPECT_EQ(command_of(sent(1253)), (Command{2, 22, 300, 1, 2, 3, 4, 0, std::string(30, 'p'), 0, 0}));
    EXPECT_EQ(logs(), (std::vector<LogFields>{ptz_log(904, 3)}));

    // Other actions carry no name; an absent name of action 22 is "(null)".
    daemon.clear();
    post("/5001", R"({"channelId":2,"presetId":5,"action":23,"panSpeed":0,"tiltSpeed":0,"zoomSpeed":0,)"
                  R"("focusSpeed":0,"name":"x"})");
    EXPECT_EQ(command_of(sent(1253)).name, "");
    daemon.clear();
    post("/5001",
         R"({"channelId":2,"presetId":5,"action":22,"panSpeed":0,"tiltSpeed":0,"zoomSpeed":0,"focusSpeed":0})");
    EXPECT_EQ(command_of(sent(1253)).name, "(null)");
}

TEST_F(PtzTest, FisheyePresetIsRelayedToTheCameraWithItsName)
{
    daemon.reply(3226, bytes_of(int32_t{0}));
    const std::string name40(40, 'f');
    auto r = post("/5001", R"({"channelId":1,"presetId":7,"action":22,"panSpeed":1,"tiltSpeed":1,"zoomSpeed":1,)"
                           R"("focusSpeed":1,"fisheyeType":1,"streamId":3,"name":")" +
                               name40 + R"("})");
    expect_text(r, "OK");
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1253, 3226, CGI_LOG_CODE}));
    // The name is cut two ways: the 1253 command carries 30 characters of the 40, and the relay
    // value carries 31.
    EXPECT_EQ(command_of(sent(1253)).name, std::string(30, 'f'));
    Relay relay = relay_of(sent(3226));
    EXPECT_EQ(relay.id, 1);
    EXPECT_EQ(relay.key, "ipncptz=setfishpreset");
    // The relay value joins the stream id, the preset id and the name with colons: streamId 3 and
    // presetId 7 give "3:7:" followed by the name.
    EXPECT_EQ(relay.value, "3:7:" + std::string(31, 'f'));
    EXPECT_EQ(logs(), (std::vector<LogFields>{ptz_log(904, 2)}));
}

TEST_F(PtzTest, ToursPatternsCallsAndZoomAreSentAsGiven)
{
    const struct {
        const char *path, *body;
        int32_t code;
        // /5002 sends eight words: chn, tourid, four zeros, then fisheyeType and streamId; /5003
        // keeps that layout with the last two set to 0.
        std::vector<int32_t> words;
        // Each log channel is one above the request's channel: chn 4 logs 5, channelId 6 logs 7,
        // and camId 1 logs 2.
        LogFields log;
    } cases[] = {
        {"/5002",
         R"({"chn":4,"tourid":2,"fisheyeType":1,"streamId":3})",
         1260,
         {4, 2, 0, 0, 0, 0, 1, 3},
         ptz_log(900, 5)},
        {"/5003", R"({"chn":4,"tourid":2})", 1261, {4, 2, 0, 0, 0, 0, 0, 0}, ptz_log(900, 5)},
        {"/5006", R"({"channelId":6,"action":33})", 1266, {6, 33}, ptz_log(900, 7)},
        {"/5007", R"({"camId":1,"Zoom":250,"ZoomSpeed":3})", 1267, {1, 250, 3}, ptz_log(900, 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        daemon.clear();
        expect_text(post(c.path, c.body), "OK");
        EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{c.code, CGI_LOG_CODE}));
        Bytes p = sent(c.code);
        ASSERT_EQ(p.size(), 4 * c.words.size());
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(i32_at(p, 4 * i), c.words[i]) << "word " << i;
        EXPECT_EQ(logs(), (std::vector<LogFields>{c.log}));
        // A truncated body on the same path gets no answer.
        expect_no_answer(post(c.path, "{"));
    }
}

TEST_F(PtzTest, PatternActionsMapToTheCameraCodes)
{
    // The action picks the camera code: 0 to 4 map to 26, 21, 25, 27 and 40, and anything else,
    // such as 5 or -1, sends 0 yet is still answered "OK".
    const std::pair<int, int32_t> cases[] = {{0, 26}, {1, 21}, {2, 25}, {3, 27}, {4, 40}, {5, 0}, {-1, 0}};
    for (auto [action, code] : cases) {
        SCOPED_TRACE(action);
        daemon.clear();
        expect_text(post("/5004", R"({"chn":2,"tourid":3,"action":)" + std::to_string(action) + "}"), "OK");
        // The tourid goes into the preset word of the 1254 command.
        EXPECT_EQ(command_of(sent(1254)), (Command{2, code, 3, 0, 0, 0, 0, 0, "", 0, 0}));
        EXPECT_EQ(logs(), (std::vector<LogFields>{ptz_log(904, 3)}));
    }
}

TEST_F(PtzTest, ChannelsOutsideTheCamerasAreRefusedBeforeAnythingIsSent)
{
    // The log channel is one higher: at the top of int32 it overflowed (and
    // the JSON reader clamps 99999999999 and 1e300 to that top).
    const struct {
        const char *path, *key, *rest;
    } requests[] = {
        {"/5002", "chn", R"("tourid":1)"},
        {"/5003", "chn", R"("tourid":1)"},
        {"/5004", "chn", R"("tourid":1,"action":1)"},
        {"/5006", "channelId", R"("action":33)"},
        {"/5007", "camId", R"("Zoom":250,"ZoomSpeed":3)"},
        {"/5008", "chn", R"("Speed":6)"},
        {"/6056", "chn", R"("tourid":1,"rowsize":1,"path":[{"preset":1}])"},
    };
    for (const auto &q : requests) {
        // Each value lies outside channels 0 to 63; none may be answered or reach the daemon.
        for (const char *chn : {"2147483647", "99999999999", "1e300", "64", "-1", "-2147483648"}) {
            const std::string body = std::string("{\"") + q.key + "\":" + chn + "," + q.rest + "}";
            SCOPED_TRACE(std::string(q.path) + " " + body);
            daemon.clear();
            expect_no_answer(post(q.path, body));
            EXPECT_TRUE(daemon.codes().empty());
        }
        // The last camera still is one, logged as channel 64.
        const std::string body = std::string("{\"") + q.key + "\":63," + q.rest + "}";
        SCOPED_TRACE(std::string(q.path) + " " + body);
        daemon.clear();
        // A 3226 reply is queued for the paths that relay to the camera, as /5008 does.
        daemon.reply(3226, bytes_of(int32_t{0}));
        expect_text(post(q.path, body), "OK");
        auto l = logs();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].channel, 64);
    }
}

namespace {

// The layout, traced by offsets: 300 presets of 36 bytes fill words 0 to 2699, and eight tours of
// 144 words run from word 2700 to 3851. They are followed by four pattern words, 40 tour-status
// words from word 3856 and five autoscan words from word 3896, making 3901 words, or 15604 bytes.
Bytes ptz_state()
{
    Bytes b(15604, 0);
    put_i32(b, 0, 1); // preset 1: enabled, a name filling its field
    put_text(b, 4, std::string(32, 'N'));
    put_i32(b, 36 * 299, 1); // preset 300
    put_text(b, 36 * 299 + 4, "Door");
    // Within a tour, preset ids start at word 0, timeouts at word 48 and speeds at word 96, as the
    // writes below show.
    const size_t tours = 2700 * 4, tour = 144 * 4;
    // Tour 1 starts with preset 0: empty. Tour 2 has two points, then 0.
    put_i32(b, tours, 0);
    put_i32(b, tours + 4, 5);
    put_i32(b, tours + tour, 3);
    put_i32(b, tours + tour + 4, 4);
    put_i32(b, tours + tour + 48 * 4, 10); // times
    put_i32(b, tours + tour + 49 * 4, 20);
    put_i32(b, tours + tour + 96 * 4, 1); // speeds
    put_i32(b, tours + tour + 97 * 4, 2);
    put_i32(b, tours + tour + 12, 9); // after the end: not shown
    put_i32(b, 3852 * 4 + 8, 1);      // pattern 3
    // Tour-status word i holds i, so each word's place in the answer's rows can be checked.
    for (int i = 0; i < 40; ++i)
        put_i32(b, 3856 * 4 + 4 * i, i);
    for (int i = 0; i < 5; ++i)
        put_i32(b, 3896 * 4 + 4 * i, 100 + i);
    return b;
}

std::string ptz_state_answer()
{
    std::string presets;
    for (int i = 1; i <= 300; ++i) {
        const char *p = i == 1     ? R"({"enable":1,"name":"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"})"
                        : i == 300 ? R"({"enable":1,"name":"Door"})"
                                   : R"({"enable":0,"name":""})";
        presets += std::string(i > 1 ? "," : "") + p;
    }
    std::string status;
    // The 40 tour-status words come back as five rows of eight, with row r holding the values 8r
    // to 8r+7.
    for (int r = 0; r < 5; ++r) {
        status += r ? ",[" : "[";
        for (int c = 0; c < 8; ++c)
            status += (c ? "," : "") + std::to_string(8 * r + c);
        status += "]";
    }
    return R"({"status":"OK","PRESET":[)" + presets +
           R"(],"TOUR":[[],[{"preset_id":3,"speed":1,"timeout":10},{"preset_id":4,"speed":2,"timeout":20}],[],[],[],[],[],[]],)"
           R"("PATTERN":[{"enable":0},{"enable":0},{"enable":1},{"enable":0}],"autoscan_status":[100,101,102,103,104],)"
           R"("tour_status":[)" +
           status + "]}";
}

} // namespace

TEST_F(PtzTest, InfoAnswersPresetsToursPatternsAndStatus)
{
    // Only the first 15604 bytes are read: the trailing partial record of 0xff bytes changes
    // nothing in the answer.
    daemon.reply(1265, joined(ptz_state(), Bytes(100, 0xff))); // a partial record after the whole one
    expect_json(post("/5005", R"({"chn":5})"), ptz_state_answer());
    EXPECT_EQ(i32_at(sent(1265), 0), 5);
    EXPECT_EQ(sent(1265).size(), 4u);

    // A fisheye view asks for its stream.
    daemon.clear();
    // A fisheye request goes to code 1268 instead, carrying the channel and then the stream id.
    daemon.reply(1268, ptz_state());
    expect_json(post("/5005", R"({"chn":5,"fisheyeType":2,"streamId":3})"), ptz_state_answer());
    Bytes p = sent(1268);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(i32_at(p, 0), 5);
    EXPECT_EQ(i32_at(p, 4), 3);
}

TEST_F(PtzTest, SpeedIsRelayedAsTheCameraTakesIt)
{
    daemon.reply(3226, bytes_of(int32_t{1}));
    expect_text(post("/5008", R"({"chn":9,"Speed":6})"), "OK");
    Relay relay = relay_of(sent(3226));
    EXPECT_EQ(relay.id, 9);
    EXPECT_EQ(relay.key, "ptzspeed");
    // Speed 6 goes to the camera as "5", and the log for chn 9 says channel 10.
    EXPECT_EQ(relay.value, "5");
    EXPECT_EQ(logs(), (std::vector<LogFields>{ptz_log(904, 10)}));
}

TEST_F(PtzTest, ControlAndLedRefuseChannelsOutsideTheRecorder)
{
    // Channel 64, a negative channel and a non-JSON body all get a JSON error from both /5009 and
    // /5010, with nothing sent.
    for (const char *path : {"/5009", "/5010"})
        for (const char *body : {R"({"chnid":64})", R"({"chnid":-1})", "x"}) {
            SCOPED_TRACE(std::string(path) + body);
            expect_json_error(post(path, body));
            EXPECT_TRUE(daemon.codes().empty());
        }
    daemon.reply(3361, bytes_of(int32_t{-7}));
    // The camera's reply value is answered as res unchanged, even when it is negative.
    expect_json(post("/5009", R"({"chnid":63,"ptzCmd":12})"), R"({"res":-7})");
    Bytes p = sent(3361);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(i32_at(p, 0), 63);
    EXPECT_EQ(i32_at(p, 4), 12);
    EXPECT_EQ(logs(), (std::vector<LogFields>{ptz_log(904, 64)}));

    // The LED reply is two words, answered as chnid and status.
    daemon.reply(3363, bytes_of(std::vector<int32_t>{4, 1}));
    expect_json(post("/5010", R"({"chnid":4})"), R"({"chnid":4,"status":1})");
    EXPECT_EQ(i32_at(sent(3363), 0), 4);
}

TEST_F(PtzTest, BasicSettingsAreReadAndSetMemberForMember)
{
    Bytes reply(136, 0);
    // Words 0 to 16 hold 100 to 116, so each JSON member shows which word it came from; the text
    // from offset 68 on does not appear in the answer.
    for (int w = 0; w < 17; ++w)
        put_i32(reply, 4 * w, 100 + w);
    put_text(reply, 68, "ignored");
    daemon.reply(1270, reply);
    expect_json(post("/5011", R"({"chnId":2})"),
                R"({"status":100,"chnId":101,"zoomStatus":102,"panTiltStatus":103,"presetStatus":104,)"
                R"("patrolStatus":105,"patternStatus":106,"autoScanStatus":107,"presetFreezing":108,)"
                R"("presetSpeed":109,"manualSpeed":110,"patrolRecovering":111,"patrolRecoveryTime":112,)"
                R"("focusMode":113,"minFocusDistance":114,"resumeTime":115,"fanWorkingMode":116})");
    EXPECT_EQ(sent(1270), bytes_of(int32_t{2}));

    daemon.reply(1271, bytes_of(int32_t{3}));
    const std::string mask(70, '1');
    // The answer's status is the daemon's reply, 3, not the 9 that was posted.
    expect_json(post("/5012", R"({"status":9,"chnId":2,"zoomStatus":1,"fanWorkingMode":2,"resumeTime":30,)"
                              R"("channelMask":")" +
                                  mask + R"("})"),
                R"({"status":3})");
    Bytes p = sent(1271);
    // The set request is the whole 136-byte record: the body's status of 9 is not sent, members
    // absent from the body are 0, resumeTime lands at offset 60 and fanWorkingMode at 64.
    ASSERT_EQ(p.size(), 136u);
    EXPECT_EQ(i32_at(p, 0), 0); // the daemon's status field, 0 in requests
    EXPECT_EQ(i32_at(p, 4), 2);
    EXPECT_EQ(i32_at(p, 8), 1);
    EXPECT_EQ(i32_at(p, 12), 0); // absent: 0
    EXPECT_EQ(i32_at(p, 60), 30);
    EXPECT_EQ(i32_at(p, 64), 2);
    // The 70-character channelMask is cut to 64 characters in its field at offset 68.
    EXPECT_EQ(text_at(p, 68, 68), std::string(64, '1'));
    EXPECT_TRUE(daemon.messages(CGI_LOG_CODE).empty()); // no log record

    daemon.clear();
    daemon.reply(1271, bytes_of(int32_t{0}));
    post("/5012", R"({"chnId":1})");
    // An absent channelMask is sent as the text "(null)".
    EXPECT_EQ(text_at(sent(1271), 68, 68), "(null)");
}
