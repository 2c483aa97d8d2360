// Stream settings through the real webcgi: the 620-byte reply read at its
// offsets with the channel's stored connection data, and the 204-byte
// settings request filled per column.

#include "tests/cameras/camera_fixture.h"

#include "store/records/cameras.h"

#include <cstring>

using namespace camtest;

namespace {

// Writes the resolution list as 8-byte width/height pairs starting at `at`. Each 4-byte word from
// 192 to 240 then holds base plus its own offset, so any number in the answer shows the one word
// it was read from. Example: with base 1000, the word at 220 holds 1220, which block_json expects
// as "framerate". The current width and height at 212 and 216 are written last and replace the
// filler there.
void put_block(Bytes &b, size_t at, const std::vector<std::pair<int, int>> &res, int cur_w, int cur_h, int base)
{
    for (size_t i = 0; i < res.size(); ++i) {
        put_i32(b, at + 8 * i, res[i].first);
        put_i32(b, at + 8 * i + 4, res[i].second);
    }
    // 192..240: each field its own value, base + offset.
    for (size_t off = 192; off <= 240; off += 4)
        put_i32(b, at + off, base + static_cast<int>(off));
    put_i32(b, at + 212, cur_w);
    put_i32(b, at + 216, cur_h);
}

// Builds the 620-byte reply. Word 0 is the state code and is 0 here. The main block starts at 8
// and the sub block at 252, which is 8 + 244. The tail words from 496 to 552 each hold their own
// offset, so an expected member such as "subEnable":496 names the tail offset it is read from.
Bytes stream_reply()
{
    Bytes b(620, 0);
    put_i32(b, 0, 0);
    put_i32(b, 4, 3);
    // The current 1280*720 is the second listed pair, so the expected main "curRes" is 1.
    put_block(b, 8, {{1920, 1080}, {1280, 720}}, 1280, 720, 1000);
    // The third pair ends the list; the pairs behind it are not listed.
    put_block(b, 252, {{704, 576}, {352, 288}, {0, 240}, {640, 360}}, 640, 360, 2000);
    // Plain offsets are used for the tail instead of base + offset, so tail values never collide
    // with block values in the 1000s and 2000s.
    for (size_t off = 496; off <= 552; off += 4)
        put_i32(b, off, static_cast<int>(off));
    return b;
}

// Builds the expected "main" or "sub" object from the same base that put_block used. Each member
// is base plus the offset it is read from; for example, "bitrateCtrl" is read from 232 and
// "iframeIntervalMin" from 236. The words at 212 and 216 give no member of their own: they only
// choose "curRes".
std::string block_json(const std::string &res, int cur, int base)
{
    auto v = [&](int off) { return std::to_string(base + off); };
    return R"({"curRes":)" + std::to_string(cur) + R"(,"res":)" + res + R"(,"framerateMax":)" + v(192) +
           R"(,"framerateMin":)" + v(196) + R"(,"bitrateMax":)" + v(200) + R"(,"bitrateMin":)" + v(204) +
           R"(,"framerate":)" + v(220) + R"(,"bitrate":)" + v(224) + R"(,"iframeinterval":)" + v(228) +
           R"(,"iframeIntervalMin":)" + v(236) + R"(,"iframeIntervalMax":)" + v(240) + R"(,"bitrateCtrl":)" + v(232) +
           "}";
}

// 64 characters, '1' at the given indexes.
std::string mask(std::initializer_list<int> ones)
{
    // Position i of the string stands for channel i, matching the bit order that mask_reply and
    // the request masks are compared with.
    std::string m(64, '0');
    for (int i : ones)
        m[i] = '1';
    return m;
}

// Copies the 64-bit value in host byte order. On the test host, bit n then appears as index n of
// the answer's "res" string: bits 5 and 63 give mask({5, 63}).
Bytes mask_reply(uint64_t bits)
{
    Bytes b(8, 0);
    memcpy(b.data(), &bits, 8);
    return b;
}

// Most numeric members get a distinct value, so each offset of the 204-byte request can be traced
// back to its member. For example, videoTypeEnable 2 lands at 80, fisheyeType 3 at 88 and
// mainVideoType 4 at 96.
const char *const kValid2010 =
    R"({"id":5,"mainFramerate":25,"mainBitrate":4096,"mainResWidth":1920,"mainResHeight":1080,"subEnable":1,)"
    R"("audioEnable":1,"videoTypeEnable":2,"fisheyeType":3,"mainVideoType":4,"IframeInterval":50,)"
    R"("bitrateControl":6,"SmartStream":7,"SmartStreamLevel":8,"recordtype":9,"etframerate":10,)"
    R"("etIframeinterval":11,"etbitrate":12,"subVideoType":13,"subResWidth":704,"subResHeight":576,)"
    R"("subFramerate":15,"subBitrate":512,"subIframeInterval":30,"SubBitrateControl":16,"SubSmartStream":17,)"
    R"("SubSmartStreamLevel":18,"transmitProtocol":1,"syncTime":1})";

} // namespace

TEST_F(CameraTest, StreamReadListsResolutionsAndStoredConnection)
{
    // The stored camera, model and OSD rows supply the connection members of the answer. The
    // daemon reply supplies none of them.
    camera cam = camera_row(3);
    cam.syncTime = 1;
    cam.managePort = 8080;
    cam.physicalport = 4;
    cam.poechannel = 2;
    cam.transmitProtocol = 1;
    cam.camProtocol = 7;
    snprintf(cam.mac_addr, sizeof cam.mac_addr, "00:11:22:33:44:55");
    snprintf(cam.ddns, sizeof cam.ddns, "cam3.example");
    write_camera(db().c_str(), &cam);
    ipc_model model{7, 2, "M7", 0, 0};
    // The model row is written for camProtocol 7, and the expected answer carries "protocol":2.
    write_ipc_model(db().c_str(), &model);
    osd name = osd_row(3);
    snprintf(name.camName, sizeof name.camName, "Dock");
    write_osd(db().c_str(), &name);
    daemon.reply(3204, stream_reply());

    auto r = post("/2009", R"({"chnid":3})");
    ASSERT_EQ(daemon.messages(3204).size(), 1u);
    // The request to the daemon is only the channel number, as one int32.
    EXPECT_EQ(daemon.messages(3204)[0].payload, bytes_of(int32_t{3}));
    std::string main_res = R"([{"width":1920,"height":1080,"name":"1920*1080"},)"
                           R"({"width":1280,"height":720,"name":"1280*720"}])";
    std::string sub_res =
        R"([{"width":704,"height":576,"name":"704*576"},{"width":352,"height":288,"name":"352*288"}])";
    // "mainVideoType":1208 is main base 1000 plus offset 208, and "subVideoType":2208 is sub base
    // 2000 plus 208. The word at 208 is the one block word that has no member in block_json.
    expect_json(r, R"({"stateCode":0,"id":3,"name":"Dock","subEnable":496,"audioEnable":500,"videoTypeEnable":504,)"
                   R"("mainVideoType":1208,"subVideoType":2208,"ipc_type":508,"syncTime":1,"protocol":2,)"
                   R"("managePort":8080,"physicalport":4,"poechannel":2,"mac_addr":"00:11:22:33:44:55",)"
                   R"("transmitProtocol":1,"ddns":"cam3.example","mainStream":512,"subStream":516,)"
                   R"("SupportSmartStream":520,"SmartStream":524,"SmartStreamLevel":528,"SubSupportSmartStream":532,)"
                   R"("SubSmartStream":536,"SubSmartStreamLevel":540,"main":)" +
                       block_json(main_res, 1, 1000) + R"(,"sub":)" +
                       // The current 640*360 lies behind the list's end: index 0.
                       block_json(sub_res, 0, 2000) + R"(,"mainGop":544,"subGop":548,"thirdGop":552})");
}

TEST_F(CameraTest, StreamReadStateCodeAndRefusedChannels)
{
    Bytes failed = stream_reply();
    // A nonzero state code in word 0 makes the answer only that code; no other member is read.
    put_i32(failed, 0, 3);
    daemon.reply(3204, failed);
    expect_json(post("/2009", R"({"chnid":15})"), R"({"stateCode":3})");

    // Channel 15 goes through to the daemon above, while 16, -1 and bodies that cannot be parsed
    // get an error without any message to the daemon.
    for (const char *body : {R"({"chnid":16})", R"({"chnid":-1})", "not json", ""}) {
        SCOPED_TRACE(body);
        daemon.clear();
        expect_json_error(post("/2009", body));
        EXPECT_TRUE(daemon.codes().empty());
    }
}

TEST_F(CameraTest, StreamChangeFillsTheOneChannelColumn)
{
    // The reply sets bit 63 as well as channel 5's bit, and the answer echoes the reply mask as it
    // is, not only the requested channel.
    daemon.reply(3203, mask_reply((uint64_t{1} << 5) | (uint64_t{1} << 63)));
    auto r = post("/2010", kValid2010);
    expect_json(r, R"({"res":")" + mask({5, 63}) + R"("})");
    ASSERT_EQ(daemon.messages(3203).size(), 1u);
    Bytes p = daemon.messages(3203)[0].payload;
    ASSERT_EQ(p.size(), 204u);
    // The request mask marks only id 5, and byte 64 ends the mask text.
    EXPECT_EQ(text_at(p, 0, 68), mask({5}));
    EXPECT_EQ(p[64], 0);
    // Connection fields and the reserved words stay -1 or 0 for one channel.
    const std::vector<std::pair<size_t, int32_t>> expected = {
        {68, -1},    {72, -1},  {76, -1},    {80, 2},   {84, 1},    {88, 3},    {92, 0},   {96, 4},    {100, 1920},
        {104, 1080}, {108, 25}, {112, 4096}, {116, 50}, {120, 6},   {124, 7},   {128, 8},  {132, 9},   {136, 10},
        {140, 11},   {144, 12}, {148, 0},    {152, 13}, {156, 704}, {160, 576}, {164, 15}, {168, 512}, {172, 30},
        {176, 16},   {180, 17}, {184, 18},   {188, -1}, {192, -1},  {196, -1},  {200, -1}};
    for (auto [off, value] : expected)
        EXPECT_EQ(i32_at(p, off), value) << "offset " << off;

    // The channel's own bit set: the change is logged.
    ASSERT_TRUE(daemon.wait_for_code(3485));
    // Bit 5 of the reply matches id 5, so a log record with these fields follows.
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(daemon.messages(3485).at(0))),
              (LogFields{212, 903, 6, kUser, kRemoteAddr}));

    // The camera did not take it: answered, not logged.
    daemon.clear();
    daemon.reply(3203, mask_reply(uint64_t{1} << 4));
    expect_json(post("/2010", kValid2010), R"({"res":")" + mask({4}) + R"("})");
    EXPECT_TRUE(daemon.messages(3485).empty());
}

TEST_F(CameraTest, StreamChangeRefusesInvalidInputSilently)
{
    const std::string base = R"("mainFramerate":25,"mainBitrate":4096,"mainResWidth":1920,"mainResHeight":1080)";
    // The refused bodies are: an unparsable body, ids 64 and -1, a missing subEnable, audioEnable
    // 2, a missing mainResHeight, and a negative mainFramerate. Each one gets no answer and sends
    // no daemon message.
    const std::vector<std::string> bodies = {
        "not json",
        R"({"id":64,)" + base + R"(,"subEnable":1})",
        R"({"id":-1,)" + base + R"(,"subEnable":1})",
        R"({"id":1,)" + base + "}", // no "subEnable"
        R"({"id":1,)" + base + R"(,"subEnable":1,"audioEnable":2})",
        R"({"id":1,"mainFramerate":25,"mainBitrate":4096,"mainResWidth":1920,"subEnable":1})",
        R"({"id":1,"mainFramerate":-1,"mainBitrate":4096,"mainResWidth":1920,"mainResHeight":1080,"subEnable":1})",
    };
    for (const std::string &body : bodies) {
        SCOPED_TRACE(body);
        daemon.clear();
        expect_no_answer(post("/2010", body));
        EXPECT_TRUE(daemon.codes().empty());
    }
}

TEST_F(CameraTest, StreamBatchMarksChansAndKeepsRecordingFields)
{
    daemon.reply(3203, mask_reply(0b110));
    // 70 entries: the mask has room for 64; the entries beyond are dropped.
    std::string chans = "[0,1,2";
    for (int i = 3; i < 70; ++i)
        chans += i == 63 || i == 64 || i == 69 ? ",7" : ",0";
    chans += "]";
    auto r = post("/2030", R"({"chans":)" + chans +
                               R"(,"transmitProtocol":1,"syncTime":1,"subEnable":1,"mainVideoType":4,)"
                               R"("mainResWidth":1920,"mainBitrateControl":6,"bitrateControl":99,)"
                               R"("subBitrateControl":16,"SubBitrateControl":99,"recordtype":9,"fisheyeType":3})");
    expect_json(r, R"({"res":")" + mask({1, 2}) + R"("})");
    Bytes p = daemon.messages(3203).at(0).payload;
    ASSERT_EQ(p.size(), 204u);
    EXPECT_EQ(text_at(p, 0, 68), mask({1, 2, 63}));
    // The values at 120 and 176 are 6 and 16. They come from mainBitrateControl and
    // subBitrateControl; bitrateControl and SubBitrateControl were 99 and are not used. Offsets
    // 132 to 144 stay -1 although recordtype is given, and 88 is 0 although fisheyeType is 3.
    const std::vector<std::pair<size_t, int32_t>> expected = {{68, 1},   {72, 1},   {76, -1},  {80, 1},
                                                              {84, 1},   {88, 0},   {96, 4},   {100, 1920},
                                                              {120, 6},  {132, -1}, {136, -1}, {140, -1},
                                                              {144, -1}, {176, 16}, {188, -1}, {200, -1}};
    for (auto [off, value] : expected)
        EXPECT_EQ(i32_at(p, off), value) << "offset " << off;
    // Even though the reply sets bits 1 and 2, the batch change writes no log record.
    EXPECT_TRUE(daemon.messages(3485).empty());
}
