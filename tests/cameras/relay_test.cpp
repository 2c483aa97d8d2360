// The camera parameter relay through the real webcgi: request payloads and
// answers checked against the layouts byte for byte, in both directions.

#include "tests/cameras/camera_fixture.h"
#include "tests/support/contract.h"

#include "json/kit.h"

#include <chrono>

using namespace camtest;
using namespace std::chrono_literals;

namespace {

// The only message of code that arrived.
Bytes sent_payload(const FakeDaemon &daemon, int32_t code)
{
    // Fails the test unless exactly one message of code arrived. On none it returns empty bytes,
    // so the caller's comparison fails instead of indexing an empty list; on several it returns
    // the first.
    auto msgs = daemon.messages(code);
    EXPECT_EQ(msgs.size(), 1u) << "code " << code;
    return msgs.empty() ? Bytes{} : msgs[0].payload;
}

} // namespace

TEST_F(CameraTest, ImageEnhancementGetAnswersTheBlockAfterTheChannel)
{
    // The reply record is 232 bytes: the int32 channel, 6, then the 228-byte block.
    Bytes reply(232, 0);
    put_i32(reply, 0, 6);
    // Every int32 of the block gets its own value: offset + 1000.
    for (size_t off = 0; off < 228; off += 4)
        put_i32(reply, 4 + off, static_cast<int32_t>(off + 1000));
    // The fill loop also wrote ints into the text fields, so each one is zeroed before its text is
    // put. exposeregion spans 64 bytes from block offset 56.
    memset(reply.data() + 4 + 56, 0, 64);
    put_text(reply, 4 + 56, std::string(64, 'r')); // fills its field
    memset(reply.data() + 4 + 184, 0, 32);
    // sdkversion takes 32 bytes from block offset 184.
    put_text(reply, 4 + 184, "sdk-2.1");
    daemon.reply(3221, reply);

    auto r = post("/2019", R"({"id":6})");
    // The get sends only the channel.
    EXPECT_EQ(sent_payload(daemon, 3221), bytes_of(int32_t{6}));
    // Each number is its field's offset in the block + 1000; "modelType"
    // (120) is sent only and never answered.
    expect_json(r, R"({"id":6,"smartir":1000,"whiteblance":1004,"focusmode":1008,"antiblurry":1012,)"
                   R"("wdrenable":1016,"wdrlevel":1020,"wdrstarthour":1024,"wdrstartminute":1028,)"
                   R"("wdrstophour":1032,"wdrstopminute":1036,"regiontype":1040,"hlcmode":1044,"exclude":1048,)"
                   R"("exposemode":1052,"exposeregion":")" +
                       std::string(64, 'r') +
                       R"(","imageschemode":1124,"hlcday":1128,"hlcnight":1132,"redgain":1136,"bluegain":1140,)"
                       R"("defogmode":1144,"defoglevel":1148,"dismode":1152,"exposetime":1156,"exposegain":1160,)"
                       R"("wdraflevel":1164,"hlclevel":1168,"exposurectrl":1172,"enblur":1176,"deblur":1180,)"
                       R"("sdkversion":"sdk-2.1","lensType":1216,"reduceVideoStuttering":1220})");
}

TEST_F(CameraTest, ImageEnhancementSetFillsChannelListAndBlock)
{
    auto r = post("/2020", R"({"channel":[3,9,12],"smartir":1,"exposeregion":")" + std::string(80, 'e') +
                               R"(","modelType":5,"aflevel":7,"dismode":9,"reduceVideoStuttering":2})");
    // The answer is read first, so the test waits for code 3280 before looking at what was sent.
    expect_text(r, "OK");
    ASSERT_TRUE(daemon.wait_for_code(3280));
    Bytes p = sent_payload(daemon, 3280);
    // 484 bytes are 64 int32 channel slots (256 bytes) followed by the 228-byte block.
    ASSERT_EQ(p.size(), 484u);
    EXPECT_EQ(i32_at(p, 0), 3);
    EXPECT_EQ(i32_at(p, 4), 9);
    EXPECT_EQ(i32_at(p, 8), 12);
    // Slots past the three given channels are filled with -1.
    for (size_t slot = 3; slot < 64; ++slot)
        EXPECT_EQ(i32_at(p, 4 * slot), -1) << slot;
    EXPECT_EQ(i32_at(p, 256), 1);
    // The 80-character region is cut to 63 characters and a terminator in its 64-byte field.
    EXPECT_EQ(text_at(p, 256 + 56, 64), std::string(63, 'e'));
    EXPECT_EQ(p[256 + 56 + 63], 0);
    EXPECT_EQ(i32_at(p, 256 + 120), 5);
    // "aflevel" lands at block offset 164, the field the get answers as "wdraflevel".
    EXPECT_EQ(i32_at(p, 256 + 164), 7);
    EXPECT_EQ(i32_at(p, 256 + 152), 0); // "dismode" is answered, never sent
    EXPECT_EQ(i32_at(p, 256 + 220), 2);
    // The block's last int32, at offset 224, is not filled from the request.
    EXPECT_EQ(i32_at(p, 256 + 224), 0);

    // A list longer than its 64 slots is cut, nothing written past them.
    daemon.clear();
    // Builds 70 channels, 0 to 69, six more than the slots.
    std::string many = "[";
    for (int i = 0; i < 70; ++i)
        many += std::to_string(i) + (i < 69 ? "," : "]");
    expect_text(post("/2020", R"({"channel":)" + many + R"(,"smartir":4})"), "OK");
    ASSERT_TRUE(daemon.wait_for_code(3280));
    p = sent_payload(daemon, 3280);
    // Slot 63 holds channel 63, the last one kept. smartir 4 still sits at 256, the block's start,
    // so channels 64 to 69 spilled nowhere.
    EXPECT_EQ(i32_at(p, 4 * 63), 63);
    EXPECT_EQ(i32_at(p, 256), 4);
}

TEST_F(CameraTest, ImageDisplayBothWays)
{
    // Every int32 of the 360-byte reply holds its own offset, so each answered number shows where
    // it was read.
    Bytes reply(360, 0);
    for (size_t off = 0; off < 360; off += 4)
        put_i32(reply, off, static_cast<int32_t>(off));
    // chipninterface takes 64 bytes from 92.
    memset(reply.data() + 92, 0, 64);
    put_text(reply, 92, "mipi");
    memset(reply.data() + 176, 0, 16);
    put_text(reply, 176, std::string(16, 's'));
    // The 64 bytes from 192 hold productmodel and, from 224, softversion.
    memset(reply.data() + 192, 0, 64);
    put_text(reply, 192, "IPC-1");
    put_text(reply, 224, "v5");
    // sdkversion takes 32 bytes from 268.
    memset(reply.data() + 268, 0, 32);
    put_text(reply, 268, "sdk");
    daemon.reply(3223, reply);

    // Each number is its field's offset; "saveCorridor" (56) and the white
    // LED settings (324 to 348) are sent only.
    expect_json(post("/2021", R"({"id":4})"),
                R"({"id":0,"colorkiller":4,"modestarthour":8,"modestartminute":12,"modestophour":16,)"
                R"("modestopminute":20,"exposurectrl":24,"lighttype":28,"mirctrl":32,"localdisplay":36,)"
                R"("ircutaddaytonight":40,"ircutadnighttoday":44,"corridormode":48,"imagerotation":52,)"
                R"("smartIRType":64,"nearIRLevel":68,"farIRLevel":72,"midIRLevel":76,"lencorrect":80,)"
                R"("smartIrMath":84,"smartIrLimit":88,"chipninterface":"mipi","nearSmartirValue":156,)"
                R"("farSmartirValue":160,"midSmartirValue":164,"lenCorrectType":168,"fovadjust":172,)"
                R"("sensortype":")" +
                    std::string(16, 's') + // fills its field, read no further
                    R"(","productmodel":"IPC-1","softversion":"v5","smokeddomecover":256,)"
                    R"("smartwhitestrength":260,"dnRefocus":264,"sdkversion":"sdk","structuretype":300,)"
                    R"("keepCorrectAspectRatio":304,"dayNightSens":308,"nightDaySens":312,"zoomLimit":316})");

    daemon.reply(3224, bytes_of(int32_t{0}));
    auto r = post("/2022", R"({"id":4,"colorkiller":1,"saveCorridor":2,"whiteLedLevel":3,"whiteledBrightness":4,
                               "smartIrMath":99,"fovadjust":5})");
    expect_text(r, "OK");
    Bytes p = sent_payload(daemon, 3224);
    // The set sends a record the same size as the get's reply.
    ASSERT_EQ(p.size(), 360u);
    EXPECT_EQ(i32_at(p, 0), 4);
    EXPECT_EQ(i32_at(p, 4), 1);
    EXPECT_EQ(i32_at(p, 56), 2);
    EXPECT_EQ(i32_at(p, 84), 0); // answered only
    EXPECT_EQ(i32_at(p, 172), 5);
    // whiteLedLevel is written at 260, the offset the get answers as smartwhitestrength.
    // whiteledBrightness goes to 348.
    EXPECT_EQ(i32_at(p, 260), 3);
    EXPECT_EQ(i32_at(p, 348), 4);

    // A negative daemon result turns the answer into "ERROR".
    daemon.reply(3224, bytes_of(int32_t{-3}));
    expect_text(post("/2022", R"({"id":4})"), "ERROR");
}

TEST_F(CameraTest, CommonParamsAndTheRateControlPause)
{
    // Reply layout: int32 id at 0, a reserved int32 at 4, pagename (64) at 8, httpname (64) at 72,
    // key (128) at 136 and value (128) at 264.
    Bytes reply(392, 0);
    put_i32(reply, 0, 1);
    put_i32(reply, 4, 77); // reserved, not answered
    put_text(reply, 8, "video");
    put_text(reply, 72, "stream");
    put_text(reply, 136, "bitrate");
    // 128 '9's fill the value field and all 128 are answered.
    put_text(reply, 264, std::string(128, '9'));
    daemon.reply(3225, reply);

    auto r = post("/2023", R"({"id":1,"pagename":"video","httpname":"stream","key":"bitrate","value":"x"})");
    expect_json(r, R"({"id":1,"pagename":"video","httpname":"stream","key":"bitrate","value":")" +
                       std::string(128, '9') + "\"}");
    Bytes p = sent_payload(daemon, 3225);
    // The request has no reserved int, so every text starts 4 bytes earlier than in the reply:
    // pagename at 4, httpname at 68, key at 132, value at 260.
    ASSERT_EQ(p.size(), 392u);
    EXPECT_EQ(i32_at(p, 0), 1);
    EXPECT_EQ(text_at(p, 4, 64), "video");
    EXPECT_EQ(text_at(p, 68, 64), "stream");
    EXPECT_EQ(text_at(p, 132, 128), "bitrate");
    EXPECT_EQ(text_at(p, 260, 128), ""); // the get sends no value

    // A rate-control change is sent after the camera's 2 s pause, others
    // without it. A request's own start can take that long on a loaded
    // machine (or under emulation), so the set without the pause is tried
    // up to three times: one run sent sooner than the pause shows it has none.
    daemon.reply(3226, bytes_of(int32_t{0}));
    for (const char *key : {"ratecontrol1", "ratecontrol2", "bitrate"}) {
        SCOPED_TRACE(key);
        const bool paused = std::string(key) != "bitrate";
        // Starts at the largest duration so the loop below always makes its first run.
        auto delay = std::chrono::steady_clock::duration::max();
        // A paused key runs once. Otherwise up to three runs are made, stopping at the first one
        // sent within 2000 ms.
        for (int run = 0; run < (paused ? 1 : 3) && delay >= 2000ms; ++run) {
            daemon.clear();
            auto start = std::chrono::steady_clock::now();
            auto set = post("/2024", std::string(R"({"id":2,"pagename":"p","httpname":"h","key":")") + key +
                                         R"(","value":")" + std::string(200, 'v') + "\"}");
            expect_text(set, "OK");
            auto msgs = daemon.messages(3226);
            ASSERT_EQ(msgs.size(), 1u);
            // Measured from just before the post to the message's arrival at the fake daemon.
            delay = msgs[0].received - start;
            // The 200-character value is cut to 127 characters and a terminator.
            EXPECT_EQ(text_at(msgs[0].payload, 260, 128), std::string(127, 'v'));
            EXPECT_EQ(i32_at(msgs[0].payload, 388), 0);
        }
        if (paused)
            EXPECT_GE(delay, 2000ms);
        else
            EXPECT_LT(delay, 2000ms);
    }
    // A nonzero daemon result gives "ERROR", even for a request without pagename or httpname.
    daemon.reply(3226, bytes_of(int32_t{1}));
    expect_text(post("/2024", R"({"id":2,"key":"k"})"), "ERROR");
}

TEST_F(CameraTest, CommandChipCodeAndMotionMask)
{
    // The command reply has a 16-byte head, then the result text.
    Bytes result(16 + 5, 0);
    put_text(result, 16, "done!"); // runs to the payload's end, unterminated
    daemon.reply(4002, result);
    expect_json(post("/2026", R"({"cmd":")" + std::string(150, 'c') + "\"}"), R"({"result":"done!"})");
    Bytes p = sent_payload(daemon, 4002);
    // The command is sent in a 100-byte field: 150 'c's are cut to 99 and a terminator.
    ASSERT_EQ(p.size(), 100u);
    EXPECT_EQ(text_at(p, 0, 100), std::string(99, 'c'));

    // 9003 is a result as well; a reply that ends before the text is an error.
    Bytes ok(20, 0);
    put_text(ok, 16, "ok");
    // The reply comes back under code 9003 instead of the usual one and is still answered as a
    // result.
    daemon.replies(4002, {DaemonReply{9003, ok}});
    expect_json(post("/2026", R"({"cmd":"ls"})"), R"({"result":"ok"})");
    // 10 bytes end inside the 16-byte head.
    daemon.reply(4002, Bytes(10, 'z'));
    expect_json_error(post("/2026", R"({"cmd":"ls"})"));

    // Four bytes with no terminator are answered as four characters, and the request itself
    // carries no payload.
    daemon.reply(4004, Bytes{'H', 'I', '3', '7'});
    expect_json(post("/2027", ""), R"({"chip_code":"HI37"})");
    EXPECT_TRUE(sent_payload(daemon, 4004).empty());

    // Bit k of word k / 32 gives character k: bit 0 of the first word is the first '1' and bit 31
    // of the second word the last.
    daemon.reply(3307, bytes_of(std::vector<uint32_t>{0x1, 0x80000000u}));
    expect_json(post("/2028", ""), R"({"Motion":"1)" + std::string(62, '0') + R"(1"})");
}

TEST_F(CameraTest, NewerGettersRefuseChannelsOutsideTheMaskBeforeSending)
{
    // Only /2068 refuses with the text error; the others use the JSON error.
    const std::pair<const char *, nvrtest::Answer> cases[] = {
        {"/2056", answer::json_error()}, {"/2057", answer::json_error()}, {"/2058", answer::json_error()},
        {"/2059", answer::json_error()}, {"/2060", answer::json_error()}, {"/2061", answer::json_error()},
        {"/2062", answer::json_error()}, {"/2063", answer::json_error()}, {"/2064", answer::json_error()},
        {"/2065", answer::json_error()}, {"/2068", answer::text_error()},
    };
    for (const auto &[path, refused] : cases) {
        SCOPED_TRACE(path);
        // 64 and -1 lie just outside channels 0 to 63.
        expect_answer(post(path, R"({"chnid":64})"), refused);
        expect_answer(post(path, R"({"chnid":-1})"), refused);
    }
    // Bodies that are not JSON: the JSON error, except the audio set, which stays silent.
    for (const char *path : {"/2056", "/2057", "/2059", "/2068"}) {
        SCOPED_TRACE(path);
        expect_json_error(post(path, "garbage"));
    }
    expect_no_answer(post("/2064", "garbage"));
    // No message of any code reached the daemon during all these requests.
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
    // identity: chnid 5, a 32-character ipaddr from 4 filling its field, model from 36 and
    // fwversion from 100.
    Bytes identity(164, 0);
    put_i32(identity, 0, 5);
    put_text(identity, 4, std::string(32, '1'));
    put_text(identity, 36, "MX");
    put_text(identity, 100, "1.2");
    // watermark: chnid, enable, an int at 8 that is not answered, then the text from 12.
    Bytes watermark(44, 0);
    put_i32(watermark, 0, 5);
    put_i32(watermark, 4, 1);
    put_i32(watermark, 8, 99);
    put_text(watermark, 12, "mark");
    // Only the first six ints are answered, as res and five support flags.
    Bytes capability(876, 0);
    for (int k = 0; k < 6; ++k)
        put_i32(capability, 4 * k, k + 1);
    put_i32(capability, 24, 1234); // past the fields that are read
    // res 0, chnid 5, then 512 'd's filling the data field with no terminator.
    Bytes custom(520, 0);
    put_i32(custom, 0, 0);
    put_i32(custom, 4, 5);
    put_text(custom, 8, std::string(512, 'd'));
    const Case cases[] = {
        {"/2056", 1262, bytes_of(int32_t{1}), R"({"res":1})"},
        {"/2057", 2507, identity,
         R"({"chnid":5,"ipaddr":")" + std::string(32, '1') + R"(","model":"MX","fwversion":"1.2"})"},
        {"/2058", 1213, watermark, R"({"chnid":5,"enable":1,"watermark":"mark"})"},
        {"/2062", 1219, bytes_of(std::vector<int32_t>{5, 2}), R"({"chnid":5,"nightMode":2})"},
        {"/2065", 3376, capability,
         R"({"res":1,"audioSupport":2,"audioSupportMode":3,"audioLineInputSupport":4,"systemSpeakerSupport":5,)"
         R"("systemManualSpeedSupport":6})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        daemon.clear();
        daemon.reply(c.request_code, c.reply);
        expect_json(post(c.path, R"({"chnid":5})"), c.answer);
        // Each getter sends only the chnid as one int32.
        EXPECT_EQ(sent_payload(daemon, c.request_code), bytes_of(int32_t{5}));
    }

    daemon.clear();
    daemon.reply(3377, custom);
    expect_json(post("/2068", R"({"chnid":5,"url":")" + std::string(300, 'u') + "\"}"),
                R"({"res":0,"chnid":5,"data":")" + std::string(512, 'd') + "\"}");
    Bytes p = sent_payload(daemon, 3377);
    // 260 bytes are the int32 chnid and a 256-byte url field, so 300 'u's are cut to 255.
    ASSERT_EQ(p.size(), 260u);
    EXPECT_EQ(i32_at(p, 0), 5);
    EXPECT_EQ(text_at(p, 4, 256), std::string(255, 'u'));

    // A reply shorter than one record is answered with the JSON error at once.
    daemon.reply(1213, Bytes(20, 'x'));
    auto start = std::chrono::steady_clock::now();
    expect_json_error(post("/2058", R"({"chnid":5})"));
    // The error comes before the contract timeout, so the reader does not wait for bytes that
    // never come.
    EXPECT_LT(std::chrono::steady_clock::now() - start, nvrtest::kContractTimeout);
}

TEST_F(CameraTest, WatermarkAndEventStreamSets)
{
    daemon.reply(1216, bytes_of(int32_t{-2}));
    // The 40 'w's are cut to 31. An empty "copy" sends a 64-character channel string with only
    // chnid 5 set, at position 5.
    auto r = post("/2059", R"({"chnid":5,"enable":1,"watermark":")" + std::string(40, 'w') + R"(","copy":""})");
    expect_json(r, R"({"res":-2})");
    Bytes p = sent_payload(daemon, 1216);
    ASSERT_EQ(p.size(), 112u);
    EXPECT_EQ(i32_at(p, 0), 5);
    EXPECT_EQ(i32_at(p, 4), 1);
    // Offset 8 is sent as zero.
    EXPECT_EQ(i32_at(p, 8), 0);
    EXPECT_EQ(text_at(p, 12, 32), std::string(31, 'w'));
    EXPECT_EQ(text_at(p, 44, 65), std::string(5, '0') + "1" + std::string(58, '0'));
    for (size_t off = 108; off < 112; ++off)
        EXPECT_EQ(p[off], 0);

    daemon.clear();
    daemon.reply(1216, bytes_of(int32_t{0}));
    // A 70-character copy is cut to 64 characters.
    expect_json(post("/2059", R"({"chnid":0,"copy":")" + std::string(70, '1') + "\"}"), R"({"res":0})");
    EXPECT_EQ(text_at(sent_payload(daemon, 1216), 44, 65), std::string(64, '1'));

    Bytes stream(24, 0);
    // chnid, an unanswered 55, then enable, framerate, bitrate and iframeinterval.
    const int32_t values[] = {7, 55, 1, 25, 4096, 50};
    memcpy(stream.data(), values, sizeof values);
    daemon.reply(1217, stream);
    expect_json(post("/2060", R"({"chnid":7,"fisheyeType":3})"),
                R"({"chnid":7,"enable":1,"framerate":25,"bitrate":4096,"iframeinterval":50})");
    // The get sends the chnid and then fisheyeType.
    EXPECT_EQ(sent_payload(daemon, 1217), bytes_of(std::vector<int32_t>{7, 3}));

    daemon.reply(1218, bytes_of(int32_t{3}));
    expect_json(post("/2061", R"({"chnid":7,"enable":1,"framerate":15,"bitrate":512,"iframeinterval":30})"),
                R"({"res":3})");
    // The set sends chnid, a zero, then the four values in reply order.
    EXPECT_EQ(sent_payload(daemon, 1218), bytes_of(std::vector<int32_t>{7, 0, 1, 15, 512, 30}));
}

namespace {

// An 8371 record: option o has o + 1 sample rates, each with s + 2 bit rates;
// the counts are written as given, the entries fill the record's room.
Bytes audio_reply(int32_t options, int32_t rates, int32_t bitrates)
{
    // Layout: four ints at 0, the option count at 16, then 9 options of 656 bytes from 20. Each
    // option holds a value, a rate count and 9 rates of 72 bytes; each rate holds a value, a
    // bitrate count and 16 ints. The 11 config ints sit at 5924, and 5924 + 44 = 5968.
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
    // Counts 1, 2 and 3 give one option with two sample rates, each listing bitrates 0, 1 and 2.
    daemon.reply(3371, audio_reply(1, 2, 3));
    // res and the support fields are the four ints at the start, 10 to 13; config is the 11 ints
    // from 5924, 200 to 210.
    const std::string head =
        R"({"res":10,"support":11,"supportMode":12,"supportInputMode":13,"config":{"chnid":200,)"
        R"("audioEnable":201,"audioMode":202,"denoise":203,"encoding":204,"sampleRate":205,"inputGain":206,)"
        R"("inputMode":207,"audioGainControl":208,"outputVolume":209,"audioBitrate":210},"options":)";
    expect_json(post("/2063", R"({"chnid":2})"),
                head + R"([{"encodeValue":100,"sampleRateInfo":[{"sampleRateValue":8000,"bitrateInfo":[0,1,2]},)"
                       R"({"sampleRateValue":16000,"bitrateInfo":[0,1,2]}]}]})");

    // Counts beyond the record's room are held to 9, 9 and 16; negative ones are none.
    daemon.reply(3371, audio_reply(50, 40, 1000));
    auto r = post("/2063", R"({"chnid":2})");
    webjson::JsonPtr big = webjson::parse(r.body.c_str());
    ASSERT_TRUE(big) << r.body;
    json_object *options = webjson::member(big.get(), "options");
    ASSERT_EQ(webjson::array_length(options), 9u);
    json_object *rates = webjson::member(webjson::element(options, 8), "sampleRateInfo");
    ASSERT_EQ(webjson::array_length(rates), 9u);
    EXPECT_EQ(webjson::array_length(webjson::member(webjson::element(rates, 8), "bitrateInfo")), 16u);
    // An option count of -1 yields an empty options array.
    daemon.reply(3371, audio_reply(-1, 1, 1));
    expect_json(post("/2063", R"({"chnid":2})"), head + "[]}");
}

TEST_F(CameraTest, AudioSetBuildsTheChannelMask)
{
    daemon.reply(3372, bytes_of(int32_t{0}));
    // Positions 0, 32 and 63 are set, and 64 to 67 lie past the 64 channels.
    std::string channels = "1" + std::string(31, '0') + "1" + std::string(30, '0') + "1" + "1111"; // 68 chars
    auto r = post("/2064", R"({"chnid":40,"audioEnable":1,"audioMode":2,"denoise":3,"encoding":4,"sampleRate":5,)"
                           R"("inputGain":6,"inputMode":7,"audioGainControl":8,"outputVolume":9,"audioBitrate":10,)"
                           R"("channels":")" +
                               channels + "\"}");
    expect_text(r, "OK");
    Bytes p = sent_payload(daemon, 3372);
    ASSERT_EQ(p.size(), 56u);
    EXPECT_EQ(static_cast<uint32_t>(i32_at(p, 0)), 0x1u);
    // Position 32 gives bit 0 and position 63 bit 31 of the second word. Bit 8 is chnid 40 (40 -
    // 32) itself added to the mask; positions 64 to 67 add nothing.
    EXPECT_EQ(static_cast<uint32_t>(i32_at(p, 4)), 0x80000001u | (1u << 8));
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(i32_at(p, 8 + 4 * k), k == 0 ? 40 : k) << k;
    // The record's last int32 is sent as zero.
    EXPECT_EQ(i32_at(p, 52), 0);

    daemon.reply(3372, bytes_of(int32_t{1}));
    expect_text(post("/2064", R"({"chnid":3})"), "ERROR");
}

TEST_F(CameraTest, OlderRelaysStaySilentOnBadBodiesAndRefuseShortReplies)
{
    // Neither an empty body nor a non-object JSON body gets any answer from these relays.
    for (const char *path : {"/2019", "/2020", "/2021", "/2022", "/2023", "/2024", "/2025"}) {
        SCOPED_TRACE(path);
        expect_no_answer(post(path, ""));
        expect_no_answer(post(path, "[1,2]"));
    }
    EXPECT_TRUE(daemon.messages().empty());

    // Replies shorter than one record: the text error at once, nothing read past them.
    const std::pair<const char *, int32_t> shorts[] = {
        {"/2019", 3221}, {"/2021", 3223}, {"/2022", 3224}, {"/2023", 3225}, {"/2024", 3226}, {"/2025", 2503},
    };
    for (const auto &[path, code] : shorts) {
        SCOPED_TRACE(path);
        // Three bytes are shorter than any of these records.
        daemon.reply(code, Bytes(3, 0x41));
        auto start = std::chrono::steady_clock::now();
        expect_text_error(post(path, R"({"id":1})"));
        // The error comes before the contract timeout instead of waiting for the rest of the
        // record.
        EXPECT_LT(std::chrono::steady_clock::now() - start, nvrtest::kContractTimeout);
    }
}
