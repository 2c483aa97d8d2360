// Image modes, regions, camera week schedules, exposure presets, camera
// motion and the text query through the real webcgi, payloads and replies
// checked at the offsets of their layouts.

#include "tests/cameras/camera_fixture.h"

#include "store/records/camera_image.h"

#include <string>

using namespace camtest;

namespace {

// A JSON array of n integers, i-th = f(i).
template <class F>
std::string int_array(int n, F f)
{
    // Builds the array text, for example int_array(3, f) with f(i)=i+1 gives "[1,2,3]".
    std::string s = "[";
    for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + std::to_string(f(i));
    return s + "]";
}

void expect_sent_nothing(const FakeDaemon &daemon) { EXPECT_TRUE(daemon.codes().empty()); }

} // namespace

TEST_F(CameraTest, ImageModesAnswerSevenEntriesMaxShutterFirst)
{
    // 1084 bytes: channel at 0, then seven 56-byte entries of 14 integers from offset 4. Field k
    // of entry e holds 100e+k, so every value in the answer shows its entry and field.
    Bytes reply(1084, 0);
    put_i32(reply, 0, 4);
    for (int e = 0; e < 7; ++e)
        for (int k = 0; k < 14; ++k)
            put_i32(reply, 4 + 56 * e + 4 * k, 100 * e + k);
    daemon.reply(3278, reply);
    auto r = post("/2037", R"({"id":4})");
    EXPECT_EQ(daemon.messages(3278).at(0).payload, bytes_of(int32_t{4}));
    std::string list;
    for (int e = 0; e < 7; ++e) {
        auto v = [&](int k) { return std::to_string(100 * e + k); };
        // Field 0 of each entry is not in the answer; maxShutter comes from field 8 and minShutter
        // from field 7, so the JSON order differs from wire order.
        list += std::string(e ? "," : "") + R"({"id":)" + std::to_string(e) + R"(,"enable":)" + v(1) +
                R"(,"startHour":)" + v(2) + R"(,"startMinute":)" + v(3) + R"(,"endHour":)" + v(4) + R"(,"endMinute":)" +
                v(5) + R"(,"exposureLevel":)" + v(6) + R"(,"maxShutter":)" + v(8) + R"(,"minShutter":)" + v(7) +
                R"(,"gainLevel":)" + v(9) + R"(,"irCutLatency":)" + v(10) + R"(,"irCutState":)" + v(11) +
                R"(,"irLedState":)" + v(12) + R"(,"colorMode":)" + v(13) + "}";
    }
    expect_json(r, R"({"image":[)" + list + "]}");
}

TEST_F(CameraTest, ImageModeSetFillsOnlyTheChosenEntry)
{
    // Only id 2 is given, so the other entries must go out with their flags at 0.
    expect_text(post("/2038", R"({"channel":9,"id":2,"enable":1,"startHour":6,"minShutter":7,"maxShutter":8,)"
                              R"("colorMode":13})"),
                "OK");
    ASSERT_TRUE(daemon.wait_for_code(3279));
    Bytes p = daemon.messages(3279).at(0).payload;
    ASSERT_EQ(p.size(), 1084u);
    EXPECT_EQ(i32_at(p, 0), 9);
    // Word 0 of each entry is the flag telling which entry the request fills.
    for (int e = 0; e < 7; ++e)
        EXPECT_EQ(i32_at(p, 4 + 56 * e), e == 2 ? 1 : 0) << "set flag of entry " << e;
    const size_t entry = 4 + 56 * 2;
    // Within an entry: enable +4, startHour +8, minShutter +28, maxShutter +32, colorMode +52.
    EXPECT_EQ(i32_at(p, entry + 4), 1);
    EXPECT_EQ(i32_at(p, entry + 8), 6);
    EXPECT_EQ(i32_at(p, entry + 28), 7);
    EXPECT_EQ(i32_at(p, entry + 32), 8);
    EXPECT_EQ(i32_at(p, entry + 52), 13);

    // Channel 64 and ids 7 or -1 get a JSON error (ids run 0 to 6 for the seven entries); a
    // form-style body gets no answer; nothing reaches the daemon.
    for (const char *body : {R"({"channel":64,"id":0})", R"({"channel":1,"id":7})", R"({"channel":1,"id":-1})"}) {
        SCOPED_TRACE(body);
        daemon.clear();
        expect_json_error(post("/2038", body));
        expect_sent_nothing(daemon);
    }
    daemon.clear();
    expect_no_answer(post("/2038", "channel=1"));
    expect_sent_nothing(daemon);
}

TEST_F(CameraTest, ImageModeBatchSendsOnlyTheChannelsGiven)
{
    // "%d" in the start time must be copied as literal characters, the 40-character end time is
    // cut to 31, and the null window stays empty.
    const std::string windows = R"([{"startTime":"06:00%d","endTime":")" + std::string(40, 'e') +
                                R"(","templateId":3},null,{"startTime":"20:00","endTime":"21:00","templateId":5}])";
    struct Case {
        std::string chnid;
        int cnt;
        std::vector<int32_t> sent;
    } cases[] = {
        {"[4,-1,9]", 3, {4, 9}},
        {"[4,9]", 5, {4, 9}},         // a count past the array: no channel 0
        {"[1,2,3]", 1, {1}},          // the count is the bound
        {"[64,2,null,7]", 4, {2, 7}}, // channels beyond 63 and holes skipped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chnid);
        daemon.clear();
        std::string body = R"({"cnt":)" + std::to_string(c.cnt) + R"(,"chnid":)" + c.chnid + R"(,"hasSche":1,)" +
                           R"("image":[{"enable":1},{"enable":2},{},{},{},{},{},{"enable":8}],"effective":)" + windows +
                           "}";
        expect_text(post("/2047", body), "OK");
        ASSERT_TRUE(daemon.wait_for_code(3279, c.sent.size()));
        auto msgs = daemon.messages(3279);
        ASSERT_EQ(msgs.size(), c.sent.size());
        for (size_t i = 0; i < msgs.size(); ++i) {
            const Bytes &p = msgs[i].payload;
            EXPECT_EQ(i32_at(p, 0), c.sent[i]);
            // Every one of the seven entries is marked as set, even those given as {}, and entry 1
            // carries its enable of 2.
            for (int e = 0; e < 7; ++e)
                EXPECT_EQ(i32_at(p, 4 + 56 * e), 1) << e;
            EXPECT_EQ(i32_at(p, 4 + 56 + 4), 2);
            // The schedule flag sits at 396, and windows are 68 bytes from 400: start 32, end 32,
            // then templateId at +64.
            EXPECT_EQ(i32_at(p, 396), 1);
            EXPECT_EQ(text_at(p, 400, 32), "06:00%d");
            EXPECT_EQ(text_at(p, 432, 32), std::string(31, 'e'));
            EXPECT_EQ(i32_at(p, 464), 3);
            EXPECT_EQ(text_at(p, 468, 32), ""); // null window left empty
            EXPECT_EQ(text_at(p, 400 + 2 * 68, 32), "20:00");
            EXPECT_EQ(i32_at(p, 400 + 2 * 68 + 64), 5);
        }
    }
}

TEST_F(CameraTest, RegionsAnswerSixteenAreasAndSetTakesValidChannels)
{
    // 364 bytes: channel at 0, enable at 4, a 32-byte sdkversion at 12 filled without a
    // terminator, then 16 areas of five integers from 44, area a field k holding 10a+k.
    Bytes reply(364, 0);
    put_i32(reply, 0, 2);
    put_i32(reply, 4, 1);
    put_text(reply, 12, std::string(32, 'v')); // fills its field
    for (int a = 0; a < 16; ++a)
        for (int k = 0; k < 5; ++k)
            put_i32(reply, 44 + 20 * a + 4 * k, 10 * a + k);
    daemon.reply(3271, reply);
    std::string areas;
    for (int a = 0; a < 16; ++a) {
        auto v = [&](int k) { return std::to_string(10 * a + k); };
        areas += std::string(a ? "," : "") + R"({"id":)" + std::to_string(a) + R"(,"enable":)" + v(0) + R"(,"left":)" +
                 v(1) + R"(,"top":)" + v(2) + R"(,"right":)" + v(3) + R"(,"bottom":)" + v(4) + "}";
    }
    expect_json(post("/2039", R"({"id":2})"),
                R"({"enable":1,"sdkversion":")" + std::string(32, 'v') + R"(","area":[)" + areas + "]}");

    // 70 channels, some out of range, 17 areas: the list and areas are full.
    daemon.clear();
    // Every index ending in 9 becomes 99, which is out of range. Only the first 64 entries are
    // read, so 58 channels remain, packed from offset 0 with their count at 260.
    std::string chnid = int_array(70, [](int i) { return i % 10 == 9 ? 99 : i; });
    std::string area_list = "[";
    for (int a = 0; a < 17; ++a)
        area_list += std::string(a ? "," : "") + R"({"enable":1,"left":)" + std::to_string(a) + R"(,"bottom":7})";
    area_list += "]";
    expect_text(post("/2040", R"({"enable":1,"cnt":70,"chnid":)" + chnid + R"(,"area":)" + area_list + "}"), "OK");
    ASSERT_TRUE(daemon.wait_for_code(3288));
    Bytes p = daemon.messages(3288).at(0).payload;
    ASSERT_EQ(p.size(), 584u);
    std::vector<int32_t> listed;
    for (int i = 0; i < 64; ++i)
        if (i % 10 != 9)
            listed.push_back(i);
    ASSERT_EQ(i32_at(p, 260), static_cast<int32_t>(listed.size()));
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(i32_at(p, 4 * i), listed[i]);
    // The word after the last listed channel stays 0.
    EXPECT_EQ(i32_at(p, 4 * listed.size()), 0);
    // enable sits at 256, and areas are 20-byte entries from 264; only 16 fit in the 584-byte
    // payload, so area 15, with left 15 and bottom 7, is the last one kept and the 17th is
    // dropped.
    EXPECT_EQ(i32_at(p, 256), 1);
    EXPECT_EQ(i32_at(p, 264 + 20 * 15 + 4), 15);
    EXPECT_EQ(i32_at(p, 264 + 20 * 15 + 16), 7);

    // A count past the array's end lists what is there, no channel 0.
    daemon.clear();
    // A count of 5 with one channel sends a count of 1.
    expect_text(post("/2040", R"({"enable":0,"cnt":5,"chnid":[3]})"), "OK");
    ASSERT_TRUE(daemon.wait_for_code(3288));
    p = daemon.messages(3288).at(0).payload;
    EXPECT_EQ(i32_at(p, 260), 1);
    EXPECT_EQ(i32_at(p, 0), 3);
}

TEST_F(CameraTest, AreaDeleteAcceptsAreaSixteen)
{
    // Area 16 is accepted, with 64 as the channel bound; the payload is channel then area, 4 bytes
    // each.
    expect_text(post("/2050", R"({"chan_id":63,"area_id":16})"), "OK");
    ASSERT_TRUE(daemon.wait_for_code(3284));
    Bytes p = daemon.messages(3284).at(0).payload;
    EXPECT_EQ(p, joined(bytes_of(int32_t{63}), bytes_of(int32_t{16})));
    for (const char *body : {R"({"chan_id":1,"area_id":17})", R"({"chan_id":64,"area_id":0})",
                             R"({"chan_id":1,"area_id":-1})", "not json"}) {
        SCOPED_TRACE(body);
        daemon.clear();
        expect_json_error(post("/2050", body));
        expect_sent_nothing(daemon);
    }
}

TEST_F(CameraTest, CameraSchedulesAnswerTheirSlotsPerDay)
{
    // Action schedules are 26180 bytes and exposure ones 29188: 4 bytes, then 8 days of 3272 or
    // 3648 bytes with 68- or 76-byte slots. Day d, slot s carries start "d:s", end "e" and action
    // 10d+s; exposure slots add 100+s and 200+s.
    Bytes action(26180, 0);
    Bytes exposure(29188, 0);
    for (int d = 0; d < 8; ++d)
        for (int s = 0; s < 12; ++s) {
            size_t a = 4 + 3272 * d + 68 * s;
            put_text(action, a, std::to_string(d) + ":" + std::to_string(s));
            put_text(action, a + 32, "e");
            put_i32(action, a + 64, 10 * d + s);
            size_t x = 4 + 3648 * d + 76 * s;
            put_text(exposure, x, std::to_string(d) + ":" + std::to_string(s));
            put_text(exposure, x + 32, "e");
            put_i32(exposure, x + 64, 10 * d + s);
            put_i32(exposure, x + 68, 100 + s);
            put_i32(exposure, x + 72, 200 + s);
        }
    auto expected = [](int slots, bool with_exposure) {
        std::string days;
        for (int d = 0; d < 7; ++d) {
            days += d ? ",[" : "[";
            for (int s = 0; s < slots; ++s) {
                days += std::string(s ? "," : "") + R"({"startTime":")" + std::to_string(d) + ":" + std::to_string(s) +
                        R"(","endTime":"e","actionType":)" + std::to_string(10 * d + s);
                if (with_exposure)
                    days +=
                        R"(,"exposureTime":)" + std::to_string(100 + s) + R"(,"gainLevel":)" + std::to_string(200 + s);
                days += "}";
            }
            days += "]";
        }
        return R"({"schedule":[)" + days + "]}";
    };
    daemon.reply(3273, action);
    daemon.reply(3277, action);
    daemon.reply(3275, exposure);
    // Each path is answered with 7 of the 8 days: /2041 lists 10 slots a day, /2045 twelve, and
    // /2043 twelve with exposure and gain.
    expect_json(post("/2041", R"({"id":1})"), expected(10, false));
    expect_json(post("/2045", R"({"id":1})"), expected(12, false));
    expect_json(post("/2043", R"({"id":1})"), expected(12, true));

    daemon.clear();
    // Channel 64 gets a JSON error and a non-JSON body no answer; neither reaches the daemon.
    expect_json_error(post("/2041", R"({"id":64})"));
    expect_no_answer(post("/2043", "x"));
    expect_sent_nothing(daemon);
}

TEST_F(CameraTest, CameraScheduleSetsCutListsAndSlots)
{
    // 70 channels (64 taken), 8 days of 11 slots (7 days of 10 taken).
    std::string channels = int_array(70, [](int i) { return i + 100; });
    auto schedule = [](bool with_exposure) {
        std::string days = "[";
        for (int d = 0; d < 8; ++d) {
            days += d ? ",[" : "[";
            for (int s = 0; s < 11; ++s) {
                // Slots are positional arrays [start, end, action, exposure, gain]; the "%" in the
                // start time must come out literally and the 40-character end time is cut to 31.
                days += std::string(s ? "," : "") + R"([")" + std::to_string(d) + "%" + std::to_string(s) + R"(",")" +
                        std::string(40, 'x') + R"(",)" + std::to_string(s);
                if (with_exposure)
                    days += "," + std::to_string(50 + s) + "," + std::to_string(60 + s);
                days += "]";
            }
            days += "]";
        }
        return days + "]";
    };
    struct Case {
        const char *path;
        int32_t code;
        size_t length, day, slot;
        bool exposure;
    } cases[] = {
        {"/2042", 3281, 26180, 3272, 68, false},
        {"/2046", 3283, 26180, 3272, 68, false},
        {"/2044", 3282, 29188, 3648, 76, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        daemon.clear();
        expect_text(post(c.path, R"({"channel":)" + channels + R"(,"schedule":)" + schedule(c.exposure) + "}"), "OK");
        ASSERT_TRUE(daemon.wait_for_code(c.code));
        Bytes p = daemon.messages(c.code).at(0).payload;
        ASSERT_EQ(p.size(), c.length);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(i32_at(p, 4 * i), i + 100);
        for (int d = 0; d < 7; ++d)
            for (int s = 0; s < 11; ++s) {
                // Only 7 days of 10 slots are taken, so the 11th slot of each day stays empty and
                // zero.
                size_t at = 256 + c.day * d + c.slot * s;
                std::string start = s < 10 ? std::to_string(d) + "%" + std::to_string(s) : "";
                EXPECT_EQ(text_at(p, at, 32), start) << d << "/" << s;
                EXPECT_EQ(text_at(p, at + 32, 32), s < 10 ? std::string(31, 'x') : "");
                EXPECT_EQ(i32_at(p, at + 64), s < 10 ? s : 0);
                if (c.exposure) {
                    EXPECT_EQ(i32_at(p, at + 68), s < 10 ? 50 + s : 0);
                    EXPECT_EQ(i32_at(p, at + 72), s < 10 ? 60 + s : 0);
                }
            }
    }

    // A short list leaves the rest of the 64 slots at -1.
    daemon.clear();
    // With one channel given, the rest of the 64 channel words are -1, through offset 252, the
    // last.
    expect_text(post("/2042", R"({"channel":[5]})"), "OK");
    ASSERT_TRUE(daemon.wait_for_code(3281));
    Bytes p = daemon.messages(3281).at(0).payload;
    EXPECT_EQ(i32_at(p, 0), 5);
    EXPECT_EQ(i32_at(p, 4), -1);
    EXPECT_EQ(i32_at(p, 252), -1);
}

TEST_F(CameraTest, ExposurePresetsRoundTripThroughTheStore)
{
    // Reading before anything is stored for channel 3 gives a JSON error.
    expect_json_error(post("/2049", R"({"channel":3})")); // none stored

    std::string list = "[";
    for (int i = 0; i < 150; ++i)
        list += std::string(i ? "," : "") + R"({"exposureTime":)" + std::to_string(i) + R"(,"gainLevel":)" +
                std::to_string(1000 + i) + "}";
    list += "]";
    expect_text(post("/2048", R"({"channel":3,"exposure":)" + list + "}"), "OK");
    exposure_param stored[EXPOSURE_PRESET_NUM];
    int n = 0;
    ASSERT_EQ(read_exposure(db().c_str(), stored, 3, &n), 0);
    // 150 presets are sent and 140 are stored, the last holding 139 and 1139.
    ASSERT_EQ(n, 140);
    EXPECT_EQ(stored[139].exposureTime, 139);
    EXPECT_EQ(stored[139].gainLevel, 1139);

    std::string answer = R"({"exposure":[)";
    for (int i = 0; i < 140; ++i)
        answer += std::string(i ? "," : "") + R"({"exposureTime":)" + std::to_string(i) + R"(,"gainLevel":)" +
                  std::to_string(1000 + i) + "}";
    expect_json(post("/2049", R"({"channel":3})"), answer + "]}");

    // A shorter list replaces the presets whole; other channels keep theirs.
    expect_text(post("/2048", R"({"channel":4,"exposure":[{"exposureTime":7,"gainLevel":8}]})"), "OK");
    // A list whose second element is a bare number stores only the object, replacing all 140 old
    // presets, while channel 4's single preset stays as it was.
    expect_text(post("/2048", R"({"channel":3,"exposure":[{"exposureTime":1,"gainLevel":2},5]})"), "OK");
    expect_json(post("/2049", R"({"channel":3})"), R"({"exposure":[{"exposureTime":1,"gainLevel":2}]})");
    expect_json(post("/2049", R"({"channel":4})"), R"({"exposure":[{"exposureTime":7,"gainLevel":8}]})");

    // Refused: nothing written.
    const std::string before = store_snapshot();
    // Channel 64 or -1 and a missing exposure array are refused, a non-JSON body gets no answer,
    // and reading channel 64 is refused; the store must be unchanged afterwards.
    for (const char *body :
         {R"({"channel":64,"exposure":[]})", R"({"channel":-1,"exposure":[]})", R"({"channel":3})"}) {
        SCOPED_TRACE(body);
        expect_json_error(post("/2048", body));
    }
    expect_no_answer(post("/2048", "nope"));
    expect_json_error(post("/2049", R"({"channel":64})"));
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(CameraTest, CameraMotionAnswersAndSetsAtTheirOffsets)
{
    // 26504 bytes: six integers at 0 to 23, a 300-byte map mask at 24 filled without a terminator,
    // schedule days from 324 with day 0's flag at 324+3264, and isNtPlatform at 26500.
    Bytes reply(26504, 0);
    for (int k = 0; k < 6; ++k)
        put_i32(reply, 4 * k, k + 1);
    put_text(reply, 24, std::string(300, 'm'));
    put_text(reply, 324, "08:00");
    put_text(reply, 324 + 32, "09:00");
    put_i32(reply, 324 + 3264, 1); // day 0 set
    put_i32(reply, 26500, 1);
    daemon.reply(3358, reply);
    auto r = post("/2051", R"({"chnid":1})");
    // Eight days of 12 slots are answered, showing only start and end times.
    std::string days = R"([[{"startTime":"08:00","endTime":"09:00"})";
    for (int s = 1; s < 12; ++s)
        days += R"(,{"startTime":"","endTime":""})";
    days += "]";
    for (int d = 1; d < 8; ++d) {
        days += ",[";
        for (int s = 0; s < 12; ++s)
            days += std::string(s ? "," : "") + R"({"startTime":"","endTime":""})";
        days += "]";
    }
    days += "]";
    expect_json(r, R"({"chnid":1,"enable":2,"sensitivity":3,"minsize":4,"mintime":5,"adaptability":6,"map_mask":")" +
                       std::string(300, 'm') + R"(","effective":)" + days + R"(,"isNtPlatform":1})");

    daemon.clear();
    daemon.reply(3366, bytes_of(int32_t{-2}));
    // copyChn [5,70,63] with a count of 3: channel 70 is dropped, and the own channel 2 joins the
    // copies in the mask.
    r = post("/2052", R"({"chnid":2,"enable":1,"sensitivity":3,"minsize":4,"mintime":5,"adaptability":6,)"
                      R"("map_mask":")" +
                          std::string(320, 'k') +
                          R"(","copyChn":[5,70,63],"copyCnt":3,"effective":[[["01:00","02:00"]]]})");
    expect_json(r, R"({"res":-2})");
    Bytes p = daemon.messages(3366).at(0).payload;
    ASSERT_EQ(p.size(), 26512u);
    // The mask is two 32-bit words: bits 2 and 5 in the low word, and bit 31 of the high word for
    // channel 63.
    EXPECT_EQ(u32_at(p, 0), (1u << 2) | (1u << 5));
    EXPECT_EQ(u32_at(p, 4), 1u << 31);
    // Six integers at 8 to 31, channel first; the 320-character map mask at 32 keeps 299
    // characters with a zero at 331; the schedule starts at 332, and day 0's flag is set because
    // day 0 was given.
    const int32_t sent[] = {2, 1, 3, 4, 5, 6};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(i32_at(p, 8 + 4 * k), sent[k]);
    EXPECT_EQ(text_at(p, 32, 300), std::string(299, 'k'));
    EXPECT_EQ(p[331], 0);
    EXPECT_EQ(text_at(p, 332, 32), "01:00");
    EXPECT_EQ(text_at(p, 332 + 32, 32), "02:00");
    EXPECT_EQ(i32_at(p, 332 + 3264), 1);

    // Both paths give a JSON error for channel 64 and for non-JSON bodies, with nothing sent.
    for (const char *path : {"/2051", "/2052"})
        for (const char *body : {R"({"chnid":64})", "not json"}) {
            SCOPED_TRACE(std::string(path) + " " + body);
            daemon.clear();
            expect_json_error(post(path, body));
            expect_sent_nothing(daemon);
        }
}

TEST_F(CameraTest, TextQueryAnswersTheReplyAsItStands)
{
    // The reply bytes, "%d" and braces included, must come back as the answer text unchanged.
    daemon.reply(3360, Bytes{'a', '%', 'd', ' ', '{', '}'});
    auto r = post("/2053", R"({"chnid":7,"mainType":2,"subType":3,"time":")" + std::string(70, 't') + R"("})");
    expect_text(r, "a%d {}");
    Bytes p = daemon.messages(3360).at(0).payload;
    // The 76-byte request holds chnid, mainType and subType at 0, 4 and 8, and the time cut to 63
    // characters in its 64-byte field.
    ASSERT_EQ(p.size(), 76u);
    EXPECT_EQ(i32_at(p, 0), 7);
    EXPECT_EQ(i32_at(p, 4), 2);
    EXPECT_EQ(i32_at(p, 8), 3);
    EXPECT_EQ(text_at(p, 12, 64), std::string(63, 't'));

    // Channel 64, -1 and a non-JSON body get the text-form error, with nothing sent to the daemon.
    for (const char *body : {R"({"chnid":64})", R"({"chnid":-1})", "not json"}) {
        SCOPED_TRACE(body);
        daemon.clear();
        expect_text_error(post("/2053", body));
        expect_sent_nothing(daemon);
    }
}
