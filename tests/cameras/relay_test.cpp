// The camera parameter relay through the real webcgi: request payloads and
// answers checked against the layouts byte for byte, in both directions.

#include "tests/cameras/camera_fixture.h"

#include <chrono>

using namespace camtest;
using namespace std::chrono_literals;

namespace {

std::string plain(json_object *obj) { return json_object_to_json_string_ext(obj, JSON_C_TO_STRING_PLAIN); }

// The only message of code that arrived.
Bytes sent_payload(const nvrtest::FakeDaemon &daemon, int32_t code)
{
    auto msgs = daemon.messages(code);
    EXPECT_EQ(msgs.size(), 1u) << "code " << code;
    return msgs.empty() ? Bytes{} : msgs[0].payload;
}

} // namespace

TEST_F(CameraTest, ImageEnhancementGetAnswersTheBlockAfterTheChannel)
{
    Bytes reply(232, 0);
    put_i32(reply, 0, 6);
    // Every int32 of the block gets its own value: offset + 1000.
    for (size_t off = 0; off < 228; off += 4)
        put_i32(reply, 4 + off, static_cast<int32_t>(off + 1000));
    memset(reply.data() + 4 + 56, 0, 64);
    put_text(reply, 4 + 56, std::string(64, 'r')); // fills its field
    memset(reply.data() + 4 + 184, 0, 32);
    put_text(reply, 4 + 184, "sdk-2.1");
    daemon.reply(3221, reply);

    auto r = post("/2019", R"({"id":6})");
    EXPECT_EQ(sent_payload(daemon, 3221), nvrtest::bytes_of(int32_t{6}));
    Json j(r.body);
    ASSERT_NE(j.obj, nullptr) << r.body;
    EXPECT_EQ(member_names(j.obj),
              (std::vector<std::string>{
                  "id", "smartir", "whiteblance", "focusmode", "antiblurry", "wdrenable", "wdrlevel", "wdrstarthour",
                  "wdrstartminute", "wdrstophour", "wdrstopminute", "regiontype", "hlcmode", "exclude", "exposemode",
                  "exposeregion", "imageschemode", "hlcday", "hlcnight", "redgain", "bluegain", "defogmode",
                  "defoglevel", "dismode", "exposetime", "exposegain", "wdraflevel", "hlclevel", "exposurectrl",
                  "enblur", "deblur", "sdkversion", "lensType", "reduceVideoStuttering"}));
    EXPECT_EQ(j.i("id"), 6);
    const std::pair<const char *, int> ints[] = {
        {"smartir", 1000},     {"exposemode", 1052}, {"imageschemode", 1124}, {"dismode", 1152},
        {"wdraflevel", 1164},  {"exposurectrl", 1172}, {"deblur", 1180},      {"lensType", 1216},
        {"reduceVideoStuttering", 1220},
    };
    for (const auto &[key, value] : ints)
        EXPECT_EQ(j.i(key), value) << key;
    EXPECT_EQ(j.s("exposeregion"), std::string(64, 'r'));
    EXPECT_EQ(j.s("sdkversion"), "sdk-2.1");
}

TEST_F(CameraTest, ImageEnhancementSetFillsChannelListAndBlock)
{
    auto r = post("/2020", R"({"channel":[3,9,12],"smartir":1,"exposeregion":")" + std::string(80, 'e') +
                               R"(","modelType":5,"aflevel":7,"dismode":9,"reduceVideoStuttering":2})");
    EXPECT_EQ(r.body, "OK");
    ASSERT_TRUE(daemon.wait_for_code(3280));
    Bytes p = sent_payload(daemon, 3280);
    ASSERT_EQ(p.size(), 484u);
    EXPECT_EQ(i32_at(p, 0), 3);
    EXPECT_EQ(i32_at(p, 4), 9);
    EXPECT_EQ(i32_at(p, 8), 12);
    for (size_t slot = 3; slot < 64; ++slot)
        EXPECT_EQ(i32_at(p, 4 * slot), -1) << slot;
    EXPECT_EQ(i32_at(p, 256), 1);
    EXPECT_EQ(text_at(p, 256 + 56, 64), std::string(63, 'e'));
    EXPECT_EQ(p[256 + 56 + 63], 0);
    EXPECT_EQ(i32_at(p, 256 + 120), 5);
    EXPECT_EQ(i32_at(p, 256 + 164), 7);
    EXPECT_EQ(i32_at(p, 256 + 152), 0); // "dismode" is answered, never sent
    EXPECT_EQ(i32_at(p, 256 + 220), 2);
    EXPECT_EQ(i32_at(p, 256 + 224), 0);

    // A list longer than its 64 slots is cut, nothing written past them.
    daemon.clear();
    std::string many = "[";
    for (int i = 0; i < 70; ++i)
        many += std::to_string(i) + (i < 69 ? "," : "]");
    EXPECT_EQ(post("/2020", R"({"channel":)" + many + R"(,"smartir":4})").body, "OK");
    ASSERT_TRUE(daemon.wait_for_code(3280));
    p = sent_payload(daemon, 3280);
    EXPECT_EQ(i32_at(p, 4 * 63), 63);
    EXPECT_EQ(i32_at(p, 256), 4);
}

TEST_F(CameraTest, ImageDisplayBothWays)
{
    Bytes reply(360, 0);
    for (size_t off = 0; off < 360; off += 4)
        put_i32(reply, off, static_cast<int32_t>(off));
    memset(reply.data() + 92, 0, 64);
    put_text(reply, 92, "mipi");
    memset(reply.data() + 176, 0, 16);
    put_text(reply, 176, std::string(16, 's'));
    memset(reply.data() + 192, 0, 64);
    put_text(reply, 192, "IPC-1");
    put_text(reply, 224, "v5");
    memset(reply.data() + 268, 0, 32);
    put_text(reply, 268, "sdk");
    daemon.reply(3223, reply);

    Json j(post("/2021", R"({"id":4})").body);
    ASSERT_NE(j.obj, nullptr);
    EXPECT_EQ(member_names(j.obj),
              (std::vector<std::string>{
                  "id", "colorkiller", "modestarthour", "modestartminute", "modestophour", "modestopminute",
                  "exposurectrl", "lighttype", "mirctrl", "localdisplay", "ircutaddaytonight", "ircutadnighttoday",
                  "corridormode", "imagerotation", "smartIRType", "nearIRLevel", "farIRLevel", "midIRLevel",
                  "lencorrect", "smartIrMath", "smartIrLimit", "chipninterface", "nearSmartirValue",
                  "farSmartirValue", "midSmartirValue", "lenCorrectType", "fovadjust", "sensortype", "productmodel",
                  "softversion", "smokeddomecover", "smartwhitestrength", "dnRefocus", "sdkversion",
                  "structuretype", "keepCorrectAspectRatio", "dayNightSens", "nightDaySens", "zoomLimit"}));
    EXPECT_EQ(j.i("imagerotation"), 52);
    EXPECT_EQ(j.i("smartIRType"), 64);
    EXPECT_EQ(j.i("smartIrLimit"), 88);
    EXPECT_EQ(j.i("lenCorrectType"), 168);
    EXPECT_EQ(j.i("smartwhitestrength"), 260);
    EXPECT_EQ(j.i("structuretype"), 300);
    EXPECT_EQ(j.i("zoomLimit"), 316);
    EXPECT_EQ(j.s("chipninterface"), "mipi");
    EXPECT_EQ(j.s("sensortype"), std::string(16, 's')); // fills its field, read no further
    EXPECT_EQ(j.s("productmodel"), "IPC-1");
    EXPECT_EQ(j.s("sdkversion"), "sdk");

    daemon.reply(3224, nvrtest::bytes_of(int32_t{0}));
    auto r = post("/2022", R"({"id":4,"colorkiller":1,"saveCorridor":2,"whiteLedLevel":3,"whiteledBrightness":4,
                               "smartIrMath":99,"fovadjust":5})");
    EXPECT_EQ(r.body, "OK");
    Bytes p = sent_payload(daemon, 3224);
    ASSERT_EQ(p.size(), 360u);
    EXPECT_EQ(i32_at(p, 0), 4);
    EXPECT_EQ(i32_at(p, 4), 1);
    EXPECT_EQ(i32_at(p, 56), 2);
    EXPECT_EQ(i32_at(p, 84), 0); // answered only
    EXPECT_EQ(i32_at(p, 172), 5);
    EXPECT_EQ(i32_at(p, 260), 3);
    EXPECT_EQ(i32_at(p, 348), 4);

    daemon.reply(3224, nvrtest::bytes_of(int32_t{-3}));
    EXPECT_EQ(post("/2022", R"({"id":4})").body, "ERROR");
}

TEST_F(CameraTest, CommonParamsAndTheRateControlPause)
{
    Bytes reply(392, 0);
    put_i32(reply, 0, 1);
    put_i32(reply, 4, 77); // reserved, not answered
    put_text(reply, 8, "video");
    put_text(reply, 72, "stream");
    put_text(reply, 136, "bitrate");
    put_text(reply, 264, std::string(128, '9'));
    daemon.reply(3225, reply);

    auto r = post("/2023", R"({"id":1,"pagename":"video","httpname":"stream","key":"bitrate","value":"x"})");
    Json j(r.body);
    ASSERT_NE(j.obj, nullptr) << r.body;
    EXPECT_EQ(plain(j.obj), R"({"id":1,"pagename":"video","httpname":"stream","key":"bitrate","value":")" +
                                std::string(128, '9') + "\"}");
    Bytes p = sent_payload(daemon, 3225);
    ASSERT_EQ(p.size(), 392u);
    EXPECT_EQ(i32_at(p, 0), 1);
    EXPECT_EQ(text_at(p, 4, 64), "video");
    EXPECT_EQ(text_at(p, 68, 64), "stream");
    EXPECT_EQ(text_at(p, 132, 128), "bitrate");
    EXPECT_EQ(text_at(p, 260, 128), ""); // the get sends no value

    daemon.reply(3226, nvrtest::bytes_of(int32_t{0}));
    for (const char *key : {"ratecontrol1", "ratecontrol2", "bitrate"}) {
        daemon.clear();
        auto start = std::chrono::steady_clock::now();
        auto set = post("/2024", std::string(R"({"id":2,"pagename":"p","httpname":"h","key":")") + key +
                                     R"(","value":")" + std::string(200, 'v') + "\"}");
        EXPECT_EQ(set.body, "OK") << key;
        auto msgs = daemon.messages(3226);
        ASSERT_EQ(msgs.size(), 1u);
        auto delay = msgs[0].received - start;
        if (std::string(key) == "bitrate") {
            EXPECT_LT(delay, 1500ms) << key;
        } else {
            EXPECT_GE(delay, 2000ms) << key;
        }
        EXPECT_EQ(text_at(msgs[0].payload, 260, 128), std::string(127, 'v'));
        EXPECT_EQ(i32_at(msgs[0].payload, 388), 0);
    }
    daemon.reply(3226, nvrtest::bytes_of(int32_t{1}));
    EXPECT_EQ(post("/2024", R"({"id":2,"key":"k"})").body, "ERROR");
}

TEST_F(CameraTest, CommandChipCodeAndMotionMask)
{
    Bytes result(16 + 5, 0);
    put_text(result, 16, "done!"); // runs to the payload's end, unterminated
    daemon.reply(4002, result);
    auto r = post("/2026", R"({"cmd":")" + std::string(150, 'c') + "\"}");
    EXPECT_EQ(Json(r.body).s("result"), "done!") << r.body;
    Bytes p = sent_payload(daemon, 4002);
    ASSERT_EQ(p.size(), 100u);
    EXPECT_EQ(text_at(p, 0, 100), std::string(99, 'c'));

    // 9003 is a result as well; a reply that ends before the text is an error.
    daemon.reply_with(4002, [](const nvrtest::DaemonMessage &) {
        Bytes b(20, 0);
        put_text(b, 16, "ok");
        return std::vector<nvrtest::DaemonReply>{{9003, b, 0ms}};
    });
    EXPECT_EQ(Json(post("/2026", R"({"cmd":"ls"})").body).s("result"), "ok");
    daemon.reply(4002, Bytes(10, 'z'));
    EXPECT_EQ(post("/2026", R"({"cmd":"ls"})").body, JSON_ERROR);

    daemon.reply(4004, Bytes{'H', 'I', '3', '7'});
    EXPECT_EQ(Json(post("/2027", "").body).s("chip_code"), "HI37");
    EXPECT_TRUE(sent_payload(daemon, 4004).empty());

    daemon.reply(3307, nvrtest::bytes_of(std::vector<uint32_t>{0x1, 0x80000000u}));
    std::string expect = "1" + std::string(62, '0') + "1";
    EXPECT_EQ(Json(post("/2028", "").body).s("Motion"), expect);
}

TEST_F(CameraTest, NewerGettersRefuseChannelsOutsideTheMaskBeforeSending)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/2056", JSON_ERROR}, {"/2057", JSON_ERROR}, {"/2058", JSON_ERROR}, {"/2059", JSON_ERROR},
        {"/2060", JSON_ERROR}, {"/2061", JSON_ERROR}, {"/2062", JSON_ERROR}, {"/2063", JSON_ERROR},
        {"/2064", JSON_ERROR}, {"/2065", JSON_ERROR}, {"/2068", TEXT_ERROR},
    };
    for (const auto &[path, answer] : cases) {
        EXPECT_EQ(post(path, R"({"chnid":64})").body, answer) << path;
        EXPECT_EQ(post(path, R"({"chnid":-1})").body, answer) << path;
    }
    // Bodies that are not JSON: the JSON error, except the audio set, which stays silent.
    for (const char *path : {"/2056", "/2057", "/2059", "/2068"})
        EXPECT_EQ(post(path, "garbage").body, JSON_ERROR) << path;
    EXPECT_EQ(post("/2064", "garbage").output, "");
    EXPECT_TRUE(daemon.messages().empty());
}

TEST_F(CameraTest, ChannelGettersAnswerTheirReplies)
{
    struct Case {
        const char *path;
        int32_t request_code;
        Bytes reply;
        std::string answer;
    };
    Bytes identity(164, 0);
    put_i32(identity, 0, 5);
    put_text(identity, 4, std::string(32, '1'));
    put_text(identity, 36, "MX");
    put_text(identity, 100, "1.2");
    Bytes watermark(44, 0);
    put_i32(watermark, 0, 5);
    put_i32(watermark, 4, 1);
    put_i32(watermark, 8, 99);
    put_text(watermark, 12, "mark");
    Bytes capability(876, 0);
    for (int k = 0; k < 6; ++k)
        put_i32(capability, 4 * k, k + 1);
    put_i32(capability, 24, 1234); // past the fields that are read
    Bytes custom(520, 0);
    put_i32(custom, 0, 0);
    put_i32(custom, 4, 5);
    put_text(custom, 8, std::string(512, 'd'));
    const Case cases[] = {
        {"/2056", 1262, nvrtest::bytes_of(int32_t{1}), R"({"res":1})"},
        {"/2057", 2507, identity,
         R"({"chnid":5,"ipaddr":")" + std::string(32, '1') + R"(","model":"MX","fwversion":"1.2"})"},
        {"/2058", 1213, watermark, R"({"chnid":5,"enable":1,"watermark":"mark"})"},
        {"/2062", 1219, nvrtest::bytes_of(std::vector<int32_t>{5, 2}), R"({"chnid":5,"nightMode":2})"},
        {"/2065", 3376, capability,
         R"({"res":1,"audioSupport":2,"audioSupportMode":3,"audioLineInputSupport":4,"systemSpeakerSupport":5,)"
         R"("systemManualSpeedSupport":6})"},
    };
    for (const Case &c : cases) {
        daemon.clear();
        daemon.reply(c.request_code, c.reply);
        Json j(post(c.path, R"({"chnid":5})").body);
        ASSERT_NE(j.obj, nullptr) << c.path;
        EXPECT_EQ(plain(j.obj), c.answer) << c.path;
        EXPECT_EQ(sent_payload(daemon, c.request_code), nvrtest::bytes_of(int32_t{5})) << c.path;
    }

    daemon.clear();
    daemon.reply(3377, custom);
    Json j(post("/2068", R"({"chnid":5,"url":")" + std::string(300, 'u') + "\"}").body);
    EXPECT_EQ(plain(j.obj), R"({"res":0,"chnid":5,"data":")" + std::string(512, 'd') + "\"}");
    Bytes p = sent_payload(daemon, 3377);
    ASSERT_EQ(p.size(), 260u);
    EXPECT_EQ(i32_at(p, 0), 5);
    EXPECT_EQ(text_at(p, 4, 256), std::string(255, 'u'));

    // A reply shorter than one record is answered with the JSON error at once.
    daemon.reply(1213, Bytes(20, 'x'));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(post("/2058", R"({"chnid":5})").body, JSON_ERROR);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(CameraTest, WatermarkAndEventStreamSets)
{
    daemon.reply(1216, nvrtest::bytes_of(int32_t{-2}));
    auto r = post("/2059", R"({"chnid":5,"enable":1,"watermark":")" + std::string(40, 'w') + R"(","copy":""})");
    EXPECT_EQ(plain(Json(r.body).obj), R"({"res":-2})");
    Bytes p = sent_payload(daemon, 1216);
    ASSERT_EQ(p.size(), 112u);
    EXPECT_EQ(i32_at(p, 0), 5);
    EXPECT_EQ(i32_at(p, 4), 1);
    EXPECT_EQ(i32_at(p, 8), 0);
    EXPECT_EQ(text_at(p, 12, 32), std::string(31, 'w'));
    EXPECT_EQ(text_at(p, 44, 65), std::string(5, '0') + "1" + std::string(58, '0'));
    for (size_t off = 108; off < 112; ++off)
        EXPECT_EQ(p[off], 0);

    daemon.clear();
    daemon.reply(1216, nvrtest::bytes_of(int32_t{0}));
    post("/2059", R"({"chnid":0,"copy":")" + std::string(70, '1') + "\"}");
    EXPECT_EQ(text_at(sent_payload(daemon, 1216), 44, 65), std::string(64, '1'));

    Bytes stream(24, 0);
    const int32_t values[] = {7, 55, 1, 25, 4096, 50};
    memcpy(stream.data(), values, sizeof values);
    daemon.reply(1217, stream);
    Json g(post("/2060", R"({"chnid":7,"fisheyeType":3})").body);
    EXPECT_EQ(plain(g.obj), R"({"chnid":7,"enable":1,"framerate":25,"bitrate":4096,"iframeinterval":50})");
    EXPECT_EQ(sent_payload(daemon, 1217), nvrtest::bytes_of(std::vector<int32_t>{7, 3}));

    daemon.reply(1218, nvrtest::bytes_of(int32_t{3}));
    Json s(post("/2061", R"({"chnid":7,"enable":1,"framerate":15,"bitrate":512,"iframeinterval":30})").body);
    EXPECT_EQ(plain(s.obj), R"({"res":3})");
    EXPECT_EQ(sent_payload(daemon, 1218), nvrtest::bytes_of(std::vector<int32_t>{7, 0, 1, 15, 512, 30}));
}

namespace {

// An 8371 record: option o has o + 1 sample rates, each with s + 2 bit rates;
// the counts are written as given, the entries fill the record's room.
Bytes audio_reply(int32_t options, int32_t rates, int32_t bitrates)
{
    Bytes b(5968, 0);
    for (int k = 0; k < 4; ++k)
        put_i32(b, 4 * k, k + 10);
    put_i32(b, 16, options);
    for (int o = 0; o < 9; ++o) {
        size_t opt = 20 + 656 * o;
        put_i32(b, opt, 100 + o);
        put_i32(b, opt + 4, rates);
        for (int s = 0; s < 9; ++s) {
            size_t sr = opt + 8 + 72 * s;
            put_i32(b, sr, 8000 * (s + 1));
            put_i32(b, sr + 4, bitrates);
            for (int k = 0; k < 16; ++k)
                put_i32(b, sr + 8 + 4 * k, k);
        }
    }
    for (int k = 0; k < 11; ++k)
        put_i32(b, 5924 + 4 * k, 200 + k);
    return b;
}

} // namespace

TEST_F(CameraTest, AudioInfoTakesOnlyCountedEntriesWithinTheRecord)
{
    daemon.reply(3371, audio_reply(1, 2, 3));
    Json j(post("/2063", R"({"chnid":2})").body);
    ASSERT_NE(j.obj, nullptr);
    EXPECT_EQ(plain(j.obj),
              R"({"res":10,"support":11,"supportMode":12,"supportInputMode":13,"config":{"chnid":200,)"
              R"("audioEnable":201,"audioMode":202,"denoise":203,"encoding":204,"sampleRate":205,"inputGain":206,)"
              R"("inputMode":207,"audioGainControl":208,"outputVolume":209,"audioBitrate":210},"options":[)"
              R"({"encodeValue":100,"sampleRateInfo":[{"sampleRateValue":8000,"bitrateInfo":[0,1,2]},)"
              R"({"sampleRateValue":16000,"bitrateInfo":[0,1,2]}]}]})");

    // Counts beyond the record's room are held to 9, 9 and 16; negative ones are none.
    daemon.reply(3371, audio_reply(50, 40, 1000));
    Json big(post("/2063", R"({"chnid":2})").body);
    json_object *options = big.get("options");
    ASSERT_EQ(json_object_array_length(options), 9u);
    json_object *rates = json_object_object_get(json_object_array_get_idx(options, 8), "sampleRateInfo");
    ASSERT_EQ(json_object_array_length(rates), 9u);
    EXPECT_EQ(json_object_array_length(json_object_object_get(json_object_array_get_idx(rates, 8), "bitrateInfo")),
              16u);
    daemon.reply(3371, audio_reply(-1, 1, 1));
    EXPECT_EQ(json_object_array_length(Json(post("/2063", R"({"chnid":2})").body).get("options")), 0u);
}

TEST_F(CameraTest, AudioSetBuildsTheChannelMask)
{
    daemon.reply(3372, nvrtest::bytes_of(int32_t{0}));
    std::string channels = "1" + std::string(31, '0') + "1" + std::string(30, '0') + "1" + "1111"; // 68 chars
    auto r = post("/2064", R"({"chnid":40,"audioEnable":1,"audioMode":2,"denoise":3,"encoding":4,"sampleRate":5,)"
                           R"("inputGain":6,"inputMode":7,"audioGainControl":8,"outputVolume":9,"audioBitrate":10,)"
                           R"("channels":")" + channels + "\"}");
    EXPECT_EQ(r.body, "OK");
    Bytes p = sent_payload(daemon, 3372);
    ASSERT_EQ(p.size(), 56u);
    EXPECT_EQ(static_cast<uint32_t>(i32_at(p, 0)), 0x1u);
    EXPECT_EQ(static_cast<uint32_t>(i32_at(p, 4)), 0x80000001u | (1u << 8));
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(i32_at(p, 8 + 4 * k), k == 0 ? 40 : k) << k;
    EXPECT_EQ(i32_at(p, 52), 0);

    daemon.reply(3372, nvrtest::bytes_of(int32_t{1}));
    EXPECT_EQ(post("/2064", R"({"chnid":3})").body, "ERROR");
}

TEST_F(CameraTest, OlderRelaysStaySilentOnBadBodiesAndRefuseShortReplies)
{
    for (const char *path : {"/2019", "/2020", "/2021", "/2022", "/2023", "/2024", "/2025"}) {
        EXPECT_EQ(post(path, "").output, "") << path;
        EXPECT_EQ(post(path, "[1,2]").output, "") << path;
    }
    EXPECT_TRUE(daemon.messages().empty());

    // Replies shorter than one record: the text error at once, nothing read past them.
    const std::pair<const char *, int32_t> shorts[] = {
        {"/2019", 3221}, {"/2021", 3223}, {"/2022", 3224}, {"/2023", 3225}, {"/2024", 3226}, {"/2025", 2503},
    };
    for (const auto &[path, code] : shorts) {
        daemon.reply(code, Bytes(3, 0x41));
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(post(path, R"({"id":1})").body, TEXT_ERROR) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << path;
    }
}
