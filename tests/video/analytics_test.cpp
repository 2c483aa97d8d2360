// Smart analytics through the real webcgi: the cameras' blocks checked at
// their offsets both ways, the canvas conversions at their edges, and the
// stored action sets of the smart events.

#include "tests/video/video_fixture.h"

#include "modules/video/wire.h"
#include "modules/video/wire_fields.h"

#include <climits>

using namespace videotest;
using namespace video;

namespace {

// A single zero int32, queued as the camera's answer so that a set request reports OK. Nonzero
// answers such as -1 or 2 come back as FAILED in the tests below.
Bytes ok() { return bytes_of(int32_t{0}); }

} // namespace

TEST_F(VideoTest, RegionSetFillsTheAreaBlockAndStoresTheDialog)
{
    daemon.reply(3245, ok());
    // One body covers several edges at once: a 70-character polygonX longer than its field, no
    // polygonY, and copyChn "00001" naming channel 4 for the dialog copy. It also has two
    // regionInfo entries, the second without a region array, and a dialog carrying triAlarms and
    // an audible schedule.
    auto r = post("/6133", R"({"chnid":3,"type":1,"enable":1,"sensitivity":4,"objtype":2,"region":"r1",)"
                           R"("polygonX":")" +
                               std::string(70, 'x') +
                               R"(","copyChn":"00001","regionType":1,"regionScene":5,"regionInfo":[)"
                               R"({"enable":1,"objType":3,"time":9,"region":[{"polygonX":"1,2","polygonY":"3,4"},)"
                               R"({"polygonX":"no","polygonY":"no"}]},{"enable":1}],)"
                               R"("dialog":{"chnid":3,"triAlarms":6,"audible":)" +
                               schedule_input("00:00", "23:59", 0) + "}}");
    expect_text(r, "OK");
    Bytes p = sent(3245);
    // The area block is always 3200 bytes, and each check below reads one field at its byte
    // offset.
    ASSERT_EQ(p.size(), 3200u);
    EXPECT_EQ(i32_at(p, 0), 3);
    EXPECT_EQ(i32_at(p, 4), 1);
    EXPECT_EQ(i32_at(p, 24), 4);
    EXPECT_EQ(text_at(p, 40, 300), "r1");
    EXPECT_EQ(i32_at(p, 344), 2);
    // Seventy characters written into a 64-byte field keep 63 and leave the last byte for the
    // terminator.
    EXPECT_EQ(text_at(p, 348, 64), std::string(63, 'x'));
    // The missing polygonY is written as the text "(null)", not left empty.
    EXPECT_EQ(text_at(p, 412, 64), "(null)");
    EXPECT_EQ(text_at(p, 476, 65), "00001");
    EXPECT_EQ(i32_at(p, 564), 1);
    EXPECT_EQ(i32_at(p, 568), 5);
    // Region 0: enable, time, objType, and only its first polygon.
    EXPECT_EQ(i32_at(p, 572), 1);
    // Region entries start at 572 and are 656 bytes apart. Within an entry, enable is at +0, time
    // at +8 and objType at +12.
    EXPECT_EQ(i32_at(p, 580), 9);
    EXPECT_EQ(i32_at(p, 584), 3);
    EXPECT_EQ(text_at(p, 588, 64), "1,2");
    EXPECT_EQ(text_at(p, 652, 64), "3,4");
    // The input's second polygon is "no", but its slot at 716 stays empty because regionType 1
    // takes a single polygon.
    EXPECT_EQ(text_at(p, 716, 64), "");
    // Region 1 has no "region" array: its polygon is "(null)".
    EXPECT_EQ(i32_at(p, 572 + 656), 1);
    // A region's polygon texts begin 16 bytes into its entry.
    EXPECT_EQ(text_at(p, 572 + 656 + 16, 64), "(null)");
    // Only two regionInfo entries were given, so the third entry's enable stays 0.
    EXPECT_EQ(i32_at(p, 572 + 2 * 656), 0);

    // The action set of kind 1, copied to channel 4 of "copyChn".
    EXPECT_EQ(sent(1412), mask_bytes((1ull << 3) | (1ull << 4)));
    for (int ch : {3, 4}) {
        EXPECT_EQ(smart_row(ch, 1).triAlarms, 6);
        week_schedule s;
        read_smart_event_audible_schedule(db().c_str(), &s, ch, 1);
        EXPECT_EQ(slot0(s), "00:00-23:59/0");
    }
    // Kind 0 of the same channel is untouched by a dialog stored under kind 1.
    EXPECT_EQ(smart_row(3, 0).triAlarms, 0);

    // A refusal keeps what the dialog stored; no dialog stores nothing.
    daemon.clear();
    // An answer of -1 makes the request print FAILED, but the block is still sent.
    daemon.reply(3246, bytes_of(int32_t{-1}));
    const std::string before = store_snapshot();
    expect_text(post("/6135", R"({"chnid":3,"type":2,"ignore_time":12})"), "FAILED");
    // ignore_time lands at offset 340 of the block sent on 3246.
    EXPECT_EQ(i32_at(sent(3246), 340), 12);
    // With no dialog member, no mask goes out on 1412 and the store still matches its snapshot.
    EXPECT_TRUE(daemon.messages(1412).empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(VideoTest, AreaBlocksOfTheOtherKinds)
{
    daemon.reply(3247, ok());
    daemon.reply(3249, ok());
    daemon.reply(3250, ok());
    // The tamper request is given a region member, which it does not copy into the block.
    expect_text(post("/6137", R"({"chnid":2,"enable":1,"sensitivity":5,"region":"ignored"})"), "OK");
    Bytes t = sent(3247);
    EXPECT_EQ(i32_at(t, 24), 5);
    EXPECT_EQ(text_at(t, 40, 300), ""); // tamper takes no region
    // With no copyChn member, its field is "(null)", as with the missing polygonY above.
    EXPECT_EQ(text_at(t, 476, 65), "(null)");
    expect_text(post("/6141", R"({"chnid":2,"time":30,"size":2,"sensitivity":5})"), "OK");
    Bytes l = sent(3249);
    // This block's word at 24 stays 0 even though the body carries sensitivity 5. Time and size go
    // to 28 and 32.
    EXPECT_EQ(i32_at(l, 24), 0);
    EXPECT_EQ(i32_at(l, 28), 30);
    EXPECT_EQ(i32_at(l, 32), 2);
    expect_text(post("/6143", R"({"chnid":2,"enable":1,"tracks":1})"), "OK");
    // tracks is written at offset 36 of the block sent on 3250.
    EXPECT_EQ(i32_at(sent(3250), 36), 1);

    // Readers answer their own fields in their own order.
    Bytes reply(3200, 0);
    put_i32(reply, 4, 1);
    put_i32(reply, 24, 7);
    put_i32(reply, 28, 8);
    put_i32(reply, 32, 9);
    put_i32(reply, 36, 10);
    put_text(reply, 40, "area");
    put_i32(reply, 340, 11);
    put_i32(reply, 344, 12);
    // Sixty-four characters fill the field with no terminator. The reader still reports exactly 64
    // and does not run on into polygonY.
    put_text(reply, 348, std::string(64, 'X')); // fills its field
    put_text(reply, 412, "y");
    daemon.reply(3238, reply);
    expect_json(post("/6132", R"({"channel":2,"type":1})"),
                R"({"region":"area","enable":1,"sensitivity":7,"objtype":12,"polygonX":")" + std::string(64, 'X') +
                    R"(","polygonY":"y"})");
    daemon.reply(3242, reply);
    expect_json(post("/6140", R"({"channel":2})"),
                R"({"region":"area","enable":1,"time":8,"size":9,"objtype":12,"polygonX":")" + std::string(64, 'X') +
                    R"(","polygonY":"y"})");
    daemon.reply(3243, reply);
    expect_json(post("/6142", R"({"channel":2})"), R"({"enable":1,"tracks":10})");
    daemon.clear();
    // Every reader refuses channel 64 before sending anything, so daemon.codes() stays empty.
    for (const char *path :
         {"/6132", "/6134", "/6136", "/6138", "/6140", "/6142", "/6144", "/6146", "/6172", "/6194", "/6154"})
        expect_json_error(post(path, R"({"channel":64})"));
    // "/6192" refuses chnid -1 in the same way.
    expect_json_error(post("/6192", R"({"chnid":-1})"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(VideoTest, LineSetConvertsCanvasToCameraAtTheEdges)
{
    daemon.reply(3248, ok());
    // With a 1920x1080 picture, canvas x is scaled by 1920/460 and y by 1080/260, so 460 becomes
    // 1920 and 260 becomes 1080. The four lines are a full corner, a null entry, a line with no
    // position, and a position with a negative value plus a fifth value.
    auto r = post("/6139", R"({"chnid":0,"enable":1,"objtype":2,"width":1920,"height":1080,"copyChn":"0001",)"
                           R"("line":[{"position":"460;260;0;0","direction":1},null,{"direction":2},)"
                           R"({"position":"230;130;-5;7;99"}],"dialog":{"chnid":0,"interval":15}})");
    expect_text(r, "OK");
    Bytes p = sent(3248);
    ASSERT_EQ(p.size(), 612u);
    EXPECT_EQ(i32_at(p, 4), 1);
    EXPECT_EQ(i32_at(p, 8), 0); // the camera fills the picture size
    const int32_t want[4][5] = {{1920, 1080, 1, 1, 1}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 2}, {960, 540, 1, 29, 0}};
    for (size_t l = 0; l < 4; ++l)
        for (size_t k = 0; k < 5; ++k)
            EXPECT_EQ(i32_at(p, 16 + 124 * l + 4 * k), want[l][k]) << "line " << l << " word " << k;
    // objtype sits at 512 and copyChn at 516, after the four lines.
    EXPECT_EQ(i32_at(p, 512), 2);
    EXPECT_EQ(text_at(p, 516, 65), "0001");
    EXPECT_EQ(smart_row(0, 4).interval, 15);
    // copyChn "0001" has its '1' at index 3, so channel 3 gets the same interval as channel 0 and
    // the mask carries bits 0 and 3.
    EXPECT_EQ(smart_row(3, 4).interval, 15);
    EXPECT_EQ(sent(1412), mask_bytes((1ull << 0) | (1ull << 3)));

    // No picture size: every point is 1. A huge one: clamped, not wrapped.
    daemon.clear();
    // With no width or height, every point scales to 0 and is then raised to 1.
    expect_text(post("/6139", R"({"chnid":0,"line":[{"position":"460;260;460;260"}]})"), "OK");
    Bytes none = sent(3248);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(i32_at(none, 16 + 4 * k), 1);
    daemon.clear();
    // INT_MAX x INT_MAX / 460 does not fit in 32 bits. Both axes come out as INT_MAX, and the most
    // negative x comes out as 1.
    expect_text(post("/6139", R"({"chnid":0,"width":2147483647,"height":2147483647,)"
                              R"("line":[{"position":"2147483647;2147483647;-2147483648;0"}]})"),
                "OK");
    Bytes big = sent(3248);
    EXPECT_EQ(i32_at(big, 16), INT_MAX);
    EXPECT_EQ(i32_at(big, 20), INT_MAX);
    EXPECT_EQ(i32_at(big, 24), 1);
    // No dialog was given, so no mask message is sent.
    EXPECT_TRUE(daemon.messages(1412).empty());
    // A body that is not valid JSON gives a text error.
    expect_text_error(post("/6139", "{bad"));
}

TEST_F(VideoTest, LineGetConvertsCameraToCanvas)
{
    // The reply is 612 bytes: enable at 4, width and height at 8 and 12, lines of 124 bytes from
    // 16, and objtype at 512.
    Bytes reply(612, 0);
    put_i32(reply, 4, 1);
    put_i32(reply, 8, 1920);
    put_i32(reply, 12, 1080);
    // 460 x INT_MAX needs 64 bits before the division.
    const int32_t lines[4][5] = {{1920, 1080, 0, 0, 1}, {960, 540, 959, 541, 2}, {INT_MAX, INT_MIN, 1, 1, 0}, {}};
    for (size_t l = 0; l < 4; ++l)
        for (size_t k = 0; k < 5; ++k)
            put_i32(reply, 16 + 124 * l + 4 * k, lines[l][k]);
    put_i32(reply, 512, 3);
    daemon.reply(3241, reply);
    // Camera-to-canvas conversion multiplies by 460/1920 and 260/1080 and rounds to the nearest
    // integer. For example, 959x460/1920 = 229.76 gives 230, 541x260/1080 = 130.24 gives 130, and
    // INT_MAX x460/1920 = 514501290.4 gives 514501290. INT_MIN, and results of 0 such as
    // 1x460/1920, come out as 1.
    expect_json(post("/6138", R"({"channel":0})"),
                R"({"line":[{"direction":1,"position":"460;260;1;1"},{"direction":2,"position":"230;130;230;130"},)"
                R"({"direction":0,"position":"514501290;1;1;1"},{"direction":0,"position":"1;1;1;1"}],)"
                R"("enable":1,"width":1920,"height":1080,"objtype":3})");
    // The read request carries only the channel, as one int32.
    EXPECT_EQ(sent(3241), bytes_of(int32_t{0}));

    // A camera reporting no width or no height places no point at all:
    // both axes are 0, raised to 1, whatever the other axis says.
    for (const auto &[width, height] : {std::pair{0, 1080}, std::pair{1920, 0}, std::pair{0, 0}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        put_i32(reply, 8, width);
        put_i32(reply, 12, height);
        daemon.reply(3241, reply);
        // Width and height are echoed exactly as the camera gave them, even when they are 0.
        expect_json(post("/6138", R"({"channel":0})"),
                    R"({"line":[{"direction":1,"position":"1;1;1;1"},{"direction":2,"position":"1;1;1;1"},)"
                    R"({"direction":0,"position":"1;1;1;1"},{"direction":0,"position":"1;1;1;1"}],)"
                    R"("enable":1,"width":)" +
                        std::to_string(width) + R"(,"height":)" + std::to_string(height) + R"(,"objtype":3})");
    }

    // The second form is not raised to 1.
    Bytes two(628, 0);
    // The second form is 628 bytes: chnid and sensitivity first, then width and height. Lines
    // follow from 16, seven words each: enable, four points, direction and objtype.
    put_i32(two, 0, 4);
    put_i32(two, 4, 2);
    put_i32(two, 8, 1920);
    put_i32(two, 12, 1080);
    put_i32(two, 16, 1);
    put_i32(two, 20, 1920);
    put_i32(two, 24, 1080);
    put_i32(two, 36, 3);
    put_i32(two, 40, 5);
    // Without a height nothing is placed, there either.
    for (const auto &[height, first] : {std::pair{1080, "460;260;0;0"}, std::pair{0, "0;0;0;0"}}) {
        put_i32(two, 12, height);
        daemon.reply(1209, two);
        // Here 1920 maps to 460 and 1080 to 260, but the zero points stay 0. With height 0, every
        // point is 0. The three unused lines are reported as all zero.
        expect_json(post("/6192", R"({"chnid":4})"),
                    R"({"chnid":4,"width":1920,"height":)" + std::to_string(height) +
                        R"(,"sensitivity":2,"line":[{"enable":1,"objtype":5,"direction":3,"position":")" + first +
                        R"("},{"enable":0,"objtype":0,"direction":0,"position":"0;0;0;0"},)"
                        R"({"enable":0,"objtype":0,"direction":0,"position":"0;0;0;0"},)"
                        R"({"enable":0,"objtype":0,"direction":0,"position":"0;0;0;0"}]})");
    }
}

TEST_F(VideoTest, SecondLineFormWithSegments)
{
    daemon.reply(1210, ok());
    // Width 920 and height 520 double every canvas value, so 10;20;30;40 becomes 20;40;60;80. The
    // single line holds three segments: a full one, a null one, and one with only a direction.
    auto r = post("/6193", R"({"chnid":1,"sensitivity":3,"width":920,"height":520,"lineType":2,"lineScene":4,)"
                           R"("copyChn":"11","line":[{"position":"10;20;30;40","direction":1,"enable":1,"objtype":2,)"
                           R"("line":[{"position":"460;260;1;1","direction":2},null,{"direction":3}]}]})");
    expect_text(r, "OK");
    Bytes p = sent(1210);
    ASSERT_EQ(p.size(), 628u);
    EXPECT_EQ(i32_at(p, 0), 1);
    EXPECT_EQ(i32_at(p, 4), 3);
    // The line head at 16 is enable, four points, direction and objtype, 28 bytes in all.
    const int32_t head[7] = {1, 20, 40, 60, 80, 1, 2};
    for (size_t k = 0; k < 7; ++k)
        EXPECT_EQ(i32_at(p, 16 + 4 * k), head[k]) << k;
    // Five-word segments follow the head from 16+28. Here 460;260;1;1 becomes 920;520;2;2, with
    // direction 2.
    const int32_t seg0[5] = {920, 520, 2, 2, 2};
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(i32_at(p, 16 + 28 + 4 * k), seg0[k]) << k;
    EXPECT_EQ(i32_at(p, 16 + 28 + 20), 0); // a missing segment stays zero
    // The third segment has no position, so its first point is raised to 1. Its direction 3 sits
    // 16 bytes into the segment.
    EXPECT_EQ(i32_at(p, 16 + 28 + 40), 1);
    EXPECT_EQ(i32_at(p, 16 + 28 + 56), 3);
    // copyChn is at 532, lineType at 600 and lineScene at 604.
    EXPECT_EQ(text_at(p, 532, 65), "11");
    EXPECT_EQ(i32_at(p, 600), 2);
    EXPECT_EQ(i32_at(p, 604), 4);

    // Segments count only for lineType 2.
    daemon.clear();
    expect_text(post("/6193", R"({"chnid":1,"width":920,"height":520,"lineType":1,)"
                              R"("line":[{"line":[{"position":"460;260;1;1"}]}]})"),
                "OK");
    // With lineType 1, the segment area stays zero even though a segment was given.
    EXPECT_EQ(i32_at(sent(1210), 16 + 28), 0);
    // A body that is not an object gives a text error.
    expect_text_error(post("/6193", "]"));
}

TEST_F(VideoTest, AnalysisSettingsBothWays)
{
    daemon.reply(3260, ok());
    // Box members are scaled like line points. minStartX 460 becomes 1920, minHeight 130 becomes
    // 540, maxStartX 230 becomes 960, maxStartY 1 becomes 4.15 and then 4, and minWidth 0 is
    // raised to 1.
    expect_text(post("/6147", R"({"chnid":2,"fps":25,"mode":1,"installation":2,"analysis":3,"width":1920,)"
                              R"("height":1080,"position":[{"minStartX":460,"minStartY":260,"minWidth":0,)"
                              R"("minHeight":130,"maxStartX":230,"maxStartY":1,"maxWidth":460,"maxHeight":260}]})"),
                "OK");
    Bytes p = sent(3260);
    // The block has sixteen words: chnid, a zero at 4, fps, mode, installation, analysis, width
    // and height, then the eight box members from 32.
    const int32_t want[16] = {2, 0, 25, 1, 2, 3, 1920, 1080, 1920, 1080, 1, 540, 960, 4, 1920, 1080};
    ASSERT_EQ(p.size(), 64u);
    for (size_t k = 0; k < 16; ++k)
        EXPECT_EQ(i32_at(p, 4 * k), want[k]) << k;

    Bytes reply(64, 0);
    // The reply's word at 4 is reported as vcaType. The boxes scale back down: 96x460/1920 = 23,
    // 54x260/1080 = 13, and the zeros become 1.
    const int32_t got[16] = {2, 7, 25, 1, 2, 3, 1920, 1080, 1920, 1080, 96, 54, 0, 0, 1920, 1080};
    for (size_t k = 0; k < 16; ++k)
        put_i32(reply, 4 * k, got[k]);
    daemon.reply(3259, reply);
    expect_json(post("/6146", R"({"channel":2})"),
                R"({"fps":25,"mode":1,"installation":2,"analysis":3,"width":1920,"height":1080,"vcaType":7,)"
                R"("position":[{"minStartX":460,"minStartY":260,"minWidth":23,"minHeight":13,"maxStartX":1,)"
                R"("maxStartY":1,"maxWidth":460,"maxHeight":260}]})");

    // Without a width or a height no point is placed: every value is 0,
    // raised to 1.
    for (const auto &[width, height] : {std::pair{0, 1080}, std::pair{1920, 0}, std::pair{0, 0}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        put_i32(reply, 24, width);
        put_i32(reply, 28, height);
        daemon.reply(3259, reply);
        expect_json(post("/6146", R"({"channel":2})"),
                    R"({"fps":25,"mode":1,"installation":2,"analysis":3,"width":)" + std::to_string(width) +
                        R"(,"height":)" + std::to_string(height) +
                        R"(,"vcaType":7,"position":[{"minStartX":1,"minStartY":1,"minWidth":1,"minHeight":1,)"
                        R"("maxStartX":1,"maxStartY":1,"maxWidth":1,"maxHeight":1}]})");
    }
}

TEST_F(VideoTest, SecondSettingsFormUnconverted)
{
    daemon.reply(1212, ok());
    // Eight boxes each give only minStartX b and maxHeight 100+b, so every stored slot shows which
    // box it came from.
    std::string boxes;
    for (int b = 0; b < 8; ++b)
        boxes += std::string(b ? "," : "") + R"({"minStartX":)" + std::to_string(b) + R"(,"maxHeight":)" +
                 std::to_string(100 + b) + "}";
    expect_text(post("/6195", R"({"chnid":5,"fps":12,"mode":1,"installation":2,"analysis":3,"width":640,)"
                              R"("height":480,"copyChn":"101","position":[)" +
                                  boxes + "]}"),
                "OK");
    Bytes p = sent(1212);
    // In the 356-byte block, each member is stored for all eight boxes in turn, eight words per
    // member starting at 32. minStartX therefore sits at 32+4b and maxHeight at 256+4b, with no
    // scaling.
    ASSERT_EQ(p.size(), 356u);
    EXPECT_EQ(i32_at(p, 0), 5);
    EXPECT_EQ(i32_at(p, 8), 12);
    EXPECT_EQ(i32_at(p, 24), 640);
    EXPECT_EQ(i32_at(p, 28), 480);
    for (size_t b = 0; b < 8; ++b) {
        EXPECT_EQ(i32_at(p, 32 + 4 * b), static_cast<int32_t>(b));
        EXPECT_EQ(i32_at(p, 256 + 4 * b), static_cast<int32_t>(100 + b));
    }
    // copyChn follows the box members at 288. No dialog was given, so no mask goes out on 1412.
    EXPECT_EQ(text_at(p, 288, 65), "101");
    EXPECT_TRUE(daemon.messages(1412).empty());

    // The reply sets only fps, width, height and maxStartY at 192+4b, so every other value reads
    // back as 0.
    Bytes reply(356, 0);
    put_i32(reply, 8, 30);
    put_i32(reply, 24, 640);
    put_i32(reply, 28, 480);
    for (size_t b = 0; b < 8; ++b)
        put_i32(reply, 192 + 4 * b, static_cast<int32_t>(10 * b)); // maxStartY
    daemon.reply(1211, reply);
    std::string want = R"({"fps":30,"mode":0,"installation":0,"analysis":0,"width":640,"height":480,"position":[)";
    for (int b = 0; b < 8; ++b)
        want += std::string(b ? "," : "") +
                R"({"minStartX":0,"minStartY":0,"minWidth":0,"minHeight":0,"maxStartX":0,"maxStartY":)" +
                std::to_string(10 * b) + R"(,"maxWidth":0,"maxHeight":0,"width":640,"height":480})";
    expect_json(post("/6194", R"({"channel":5})"), want + "]}");
}

TEST_F(VideoTest, PeopleCountingBlockAndItsEnable)
{
    daemon.reply(3254, ok());
    auto r = post("/6145", R"({"chnid":6,"width":1920,"height":1080,"osdEnable":1,"osdFontSize":2,"osdTextPos":3,)"
                           R"("osdType":4,"sensitivity":5,"lineNum":2,"triggerType":1,"triggerEnable":1,)"
                           R"("totalAlarmEnable":1,"totalAlarmThreshold":[10,20,30,40],"lineEnable":[0,0,1,0],)"
                           R"("direction":[0,0,2,0],"alarmThreshold":[[],[],[1,2,3,4]],"autoResetHour":[0,0,23],)"
                           R"("position":["","","460;260;1;2"],"copyChn":"0000001","effective":)" +
                               schedule_input("08:00", "18:00", 0, 7) + "}");
    expect_text(r, "OK");
    Bytes p = sent(3254);
    // The people-counting block is 26536 bytes.
    ASSERT_EQ(p.size(), 26536u);
    EXPECT_EQ(i32_at(p, 0), 6);
    EXPECT_EQ(i32_at(p, 4), 1920);
    EXPECT_EQ(i32_at(p, 20), 3);
    EXPECT_EQ(i32_at(p, 24), 5);
    // osdType is a single byte at 28, unlike the int32 words around it.
    EXPECT_EQ(p[28], 4);
    EXPECT_EQ(i32_at(p, 32), 2);
    for (size_t trigger : {36, 40, 44}) // type, enable, total alarm enable
        EXPECT_EQ(i32_at(p, trigger), 1) << trigger;
    // The four totalAlarmThreshold values fill 48 through 60, so the last one, 40, is at 60.
    EXPECT_EQ(i32_at(p, 60), 40);
    const size_t line2 = 64 + 2 * 56;
    EXPECT_EQ(p[line2], 1);
    EXPECT_EQ(p[line2 + 2], 2);
    EXPECT_EQ(i32_at(p, line2 + 4), 460); // unconverted
    // After the points come the fourth point 2 at +16, autoResetHour 23 at +24, and alarmThreshold
    // 1 to 4 at +40 through +52.
    EXPECT_EQ(i32_at(p, line2 + 16), 2);
    EXPECT_EQ(i32_at(p, line2 + 24), 23);
    EXPECT_EQ(i32_at(p, line2 + 40), 1);
    EXPECT_EQ(i32_at(p, line2 + 52), 4);
    EXPECT_EQ(text_at(p, 288, 65), "0000001");
    EXPECT_EQ(text_at(p, 356, 32), "08:00");
    EXPECT_EQ(i32_at(p, 356 + 48 * 68), 1); // day set
    // With one line enabled, channel 6's stored kind-7 event is enabled. Turning all lines off
    // disables it.
    EXPECT_EQ(smart_row(6, 7).enable, 1);
    EXPECT_TRUE(daemon.messages(1412).empty()); // no dialog

    expect_text(post("/6145", R"({"chnid":6,"lineEnable":[0,0,0,0]})"), "OK");
    EXPECT_EQ(smart_row(6, 7).enable, 0);

    // Without the channel's people-counting event nothing goes to the camera.
    smart_event key{};
    key.chnid = 6;
    struct {
        smart_event ev;
        int32_t kind;
    } row{key, 7};
    // This removes channel 6's kind-7 row. Without it, both following requests fail before sending
    // or storing anything.
    store_delete_rows(db().c_str(), &smart_event_family, &row, 2);
    daemon.clear();
    const std::string before = store_snapshot();
    expect_text_error(post("/6145", R"({"chnid":6,"lineEnable":[1]})"));
    // Channel 64 fails in the same way.
    expect_text_error(post("/6145", R"({"chnid":64})"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(VideoTest, SmartEventActionSetRoundTrip)
{
    // The action set goes only to the store. The single message sent is the mask with bit 2 for
    // channel 2.
    expect_text(post("/6149", R"({"chnid":2,"event":7,"enable":1,"triAlarms":3,"interval":20,"triChannels":"0110",)"
                              R"("effective":)" +
                                  schedule_input("01:00", "02:00", 1) +
                                  R"(,"whiteInfo":[{"chnid":2,"mode":1,"time":30}],"triChnAlarms":["a"]})"),
                "OK");
    EXPECT_EQ(sent(1412), mask_bytes(1ull << 2));
    const std::string empty = schedule_output();
    // Members the body did not give are reported as 0 or as an empty schedule. triChnAlarms comes
    // back with two entries, the given "a" followed by "".
    expect_json(post("/6148", R"({"chnid":2,"event":7})"),
                R"({"action":[{"chnid":2,"event":7,"enable":1,"triAlarms":3,"interval":20,"email_interval":0,)"
                R"("email_pic_enable":0,"tri_channels_pic":"","ptz_interval":0,"alarmout_interval":0,)"
                R"("triChannels":"0110","effective":)" +
                    schedule_output("01:00", "02:00", 1) + R"(,"audible":)" + empty + R"(,"email":)" + empty +
                    R"(,"ptz":)" + empty + R"(,"triChnAlarms":["a",""],"white":)" + empty +
                    R"(,"whiteInfo":[{"chnid":2,"mode":1,"time":30}],"white_interval":0,"audioId":0,)"
                    R"("audioIdMask":0,"ptzParams":[]}]})");
    // "0110" sets bits 1 and 2, giving 0x6.
    EXPECT_EQ(smart_row(2, 7).chn_mask, 0x6);
    // Other kinds of the channel keep their own.
    EXPECT_EQ(smart_row(2, 4).triAlarms, 0);

    // "/6151" reports only the trigger summary of the same stored row.
    expect_json(post("/6151", R"({"channel":2,"type":7})"),
                R"({"chnid":2,"enable":1,"triAlarms":3,"interval":20,"email_interval":0,"email_pic_enable":0,)"
                R"("tri_channels_pic":"","triChannels":"0110"})");

    daemon.clear();
    const std::string before = store_snapshot();
    // Event 9, channel 64 or -1, and malformed JSON fail on all three paths, with no message sent
    // and no change stored.
    expect_json_error(post("/6148", R"({"chnid":2,"event":9})"));
    expect_json_error(post("/6148", R"({"chnid":64,"event":1})"));
    expect_json_error(post("/6148", "?"));
    expect_text_error(post("/6149", R"({"chnid":2,"event":9,"enable":1})"));
    expect_text_error(post("/6149", R"({"chnid":-1,"event":1,"enable":1})"));
    expect_text_error(post("/6151", R"({"channel":2,"type":9})"));
    expect_text_error(post("/6151", R"({"channel":64,"type":1})"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(VideoTest, SmartEventTriggersAndTheMissingEvent)
{
    // type 0 stores triAlarms and sends the mask for channel 4.
    expect_text(post("/6150", R"({"channel":4,"event":5,"type":0,"triAlarms":9})"), "OK");
    EXPECT_EQ(smart_row(4, 5).triAlarms, 9);
    EXPECT_EQ(sent(1412), mask_bytes(1ull << 4));
    // type 1 without triChannels stores the text "(null)".
    expect_text(post("/6150", R"({"channel":4,"event":5,"type":1})"), "OK");
    EXPECT_STREQ(smart_row(4, 5).triChannels, "(null)");

    daemon.clear();
    const std::string before = store_snapshot();
    for (const char *body :
         {R"({"channel":64,"event":5,"type":0,"triAlarms":1})", R"({"channel":-1,"event":5,"type":0})",
          R"({"channel":4,"event":9,"type":0})", R"({"channel":4,"event":-1,"type":0})"}) {
        SCOPED_TRACE(body);
        // Each out-of-range channel or event gets this text answer, sends nothing and stores
        // nothing.
        expect_text(post("/6150", body), "ERROT");
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(VideoTest, LeftRemovedObjectsBothWays)
{
    daemon.reply(3269, ok());
    // Only the top-level region and regionInfo are given, so the top-level polygonX and copyChn
    // are absent.
    expect_text(post("/6171", R"({"chnid":7,"sensitivity":2,"left_enable":1,"remove_enable":1,"min_time":30,)"
                              R"("region":"rg","regionType":2,"regionInfo":[{"leftEnable":1,"removeEnable":1,)"
                              R"("region":[{"polygonX":"a","polygonY":"b"}]}]})"),
                "OK");
    Bytes p = sent(3269);
    // In the 3188-byte block, chnid is at 0, min_time at 16, and region at 36 over 300 bytes.
    // polygonX follows at 336, copyChn at 464 and regionType at 552.
    ASSERT_EQ(p.size(), 3188u);
    EXPECT_EQ(i32_at(p, 0), 7);
    EXPECT_EQ(i32_at(p, 16), 30);
    EXPECT_EQ(text_at(p, 36, 300), "rg");
    EXPECT_EQ(text_at(p, 336, 64), "(null)");
    EXPECT_EQ(text_at(p, 464, 65), "(null)");
    EXPECT_EQ(i32_at(p, 552), 2);
    // In the first regionInfo entry, leftEnable is at 560 and removeEnable at 564. Polygons start
    // at 576, 128 bytes each: an X text of 64 and a Y text of 64.
    EXPECT_EQ(i32_at(p, 560), 1);
    EXPECT_EQ(i32_at(p, 564), 1);
    EXPECT_EQ(text_at(p, 576, 64), "a");
    // regionType 2: all five polygons, missing ones "(null)".
    EXPECT_EQ(text_at(p, 576 + 4 * 128, 64), "(null)");

    // The reply is built from the reader's own field table, so the check at 16 shows min_time is
    // read from the offset where the setter writes it.
    Bytes reply =
        record_from_json(kLeftRemoveGetTable, R"({"region":"r","left_enable":1,"remove_enable":0,)"
                                              R"("min_time":5,"sensitivity":3,"polygonX":"x","polygonY":"y"})");
    EXPECT_EQ(i32_at(reply, 16), 5);
    daemon.reply(3268, reply);
    expect_json(post("/6172", R"({"channel":7})"),
                R"({"region":"r","left_enable":1,"remove_enable":0,"min_time":5,"sensitivity":3,"polygonX":"x",)"
                R"("polygonY":"y"})");
}

TEST_F(VideoTest, ClearPeopleCountAndSupport)
{
    // An answer of 2 is not success, so the clear reports FAILED even though its block was sent.
    daemon.reply(3261, bytes_of(int32_t{2}));
    expect_text(post("/6154", R"({"channel":3,"line":2,"resetdb":1})"), "FAILED");
    Bytes p = sent(3261);
    // The 20-byte block holds the channel at 0, line at 12 and resetdb at 16.
    ASSERT_EQ(p.size(), 20u);
    EXPECT_EQ(i32_at(p, 0), 3);
    EXPECT_EQ(i32_at(p, 12), 2);
    EXPECT_EQ(i32_at(p, 16), 1);

    // The word at 0 (9) is not reported. support comes from 4 and type from 8.
    Bytes reply(44, 0);
    put_i32(reply, 0, 9);
    put_i32(reply, 4, 1);
    put_i32(reply, 8, 6);
    daemon.reply(3257, reply);
    expect_json(post("/6157", R"({"channel":3})"), R"({"support":1,"type":6})");
}
