// OSD and privacy masks: the recorder's OSD rows, the stored masks, and the
// cameras' OSD texts and masks relayed at their offsets both ways.

#include "tests/video/video_fixture.h"

#include "json/kit.h"
#include "modules/video/wire_osd.h"
#include "store/records/osd.h"

using namespace videotest;
using namespace video;

namespace {

// Fixture that adds a reader for a channel's stored OSD row.
class OsdTest : public VideoTest {
protected:
    // The reader's return value is not checked.
    osd osd_row(int ch)
    {
        osd r;
        read_osd(db().c_str(), &r, ch);
        return r;
    }
};

// Base body for /6001: camId 7 and fractional positions, so the answer can show they are kept as
// fractions.
const char kOsdBody[] = R"({"camId":7,"camName":"Gate","showName":1,"showDate":0,"showWeek":1,"dateFormat":3,)"
                        R"("timeFormat":1,"datePosX":0.25,"datePosY":12.5,"namePosX":0,"namePosY":3.75,"alpha":2})";

// kOsdBody with one member replaced (or removed when value is empty).
std::string osd_body_with(const std::string &key, const std::string &value)
{
    // An empty value leaves the member absent; any other value is parsed as JSON, so "4294967296"
    // posts a number past 32 bits.
    webjson::JsonPtr o = webjson::parse_object(kOsdBody);
    json_object_object_del(o.get(), key.c_str());
    if (!value.empty())
        json_object_object_add(o.get(), key.c_str(), json_tokener_parse(value.c_str()));
    return webjson::to_text(o.get());
}

// ---- /6000, /6001, /6002: the recorder's OSD rows ----

TEST_F(OsdTest, SettingsAreStoredWholeNoticedAndAnsweredWithFractions)
{
    // The notice 1007 carries camId 7, then 1 and 0, as three 32-bit integers.
    expect_text(post("/6001", kOsdBody), "OK");
    EXPECT_EQ(sent(1007), joined(bytes_of(int32_t{7}), joined(bytes_of(int32_t{1}), bytes_of(int32_t{0}))));
    // namePosX posted as the integer 0 is answered as 0.0.
    expect_json(get("/6000", "7"), R"({"camId":7,"camName":"Gate","showName":1,"showDate":0,"showWeek":1,)"
                                   R"("dateFormat":3,"timeFormat":1,"datePosX":0.25,"datePosY":12.5,"namePosX":0.0,)"
                                   R"("namePosY":3.75,"alpha":2})");
    osd row = osd_row(7);
    EXPECT_EQ(row.datePosY, 12.5);
    EXPECT_EQ(osd_row(0).datePosY, 0.0); // no other row touched
    // Channel 0 keeps its factory name "CAM1".
    EXPECT_STREQ(osd_row(0).camName, "CAM1");
    // The channel is read as the module's other number parameters are.
    webjson::JsonPtr again = webjson::parse_object(get("/6000", "7x").body.c_str());
    EXPECT_STREQ(webjson::get_text(again.get(), "camName", ""), "Gate");

    // A name longer than 63 characters is cut.
    expect_text(post("/6001", osd_body_with("camName", "\"" + std::string(70, 'n') + "\"")), "OK");
    // /6001 keeps 63 characters of a 70-character name.
    EXPECT_EQ(std::string(osd_row(7).camName), std::string(63, 'n'));
}

TEST_F(OsdTest, SettingsOutsideTheirRangesOrIncompleteGetNoAnswerAndChangeNothing)
{
    const std::string before = store_snapshot();
    // Each case breaks one member of an otherwise valid body; every one must get no answer.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dateFormat", "4"},
        {"dateFormat", "-1"},
        {"showName", "2"},
        {"showDate", "-1"},
        {"showWeek", "2"},
        {"timeFormat", "2"},
        {"camId", "64"},
        {"camId", "-1"},
        {"datePosX", "-0.5"},
        {"namePosY", "-1"},
        {"alpha", "-1"},
        {"alpha", ""},
        {"camName", ""},
        {"namePosX", ""},
        {"camId", ""},
        // Past 32 bits: none of these may wrap round into its range.
        {"camId", "4294967296"},
        {"showName", "4294967297"},
        {"dateFormat", "4294967298"},
    };
    // Structured binding over each key and value.
    for (const auto &[key, value] : cases) {
        SCOPED_TRACE(key + "=" + value);
        expect_no_answer(post("/6001", osd_body_with(key, value)));
    }
    expect_no_answer(post("/6001", "not json"));
    // A 20-digit query lies past 64 bits and is refused like 64 and -1.
    for (const char *query : {"64", "-1", "99999999999999999999"}) {
        SCOPED_TRACE(query);
        expect_no_answer(get("/6000", query));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(OsdTest, NameChangeKeeps31CharactersAndOnlyItsOwnChannel)
{
    // /6002 keeps 31 characters, unlike /6001's 63, and changes the name only.
    expect_text(post("/6002", R"({"camId":2,"camName":")" + std::string(40, 'x') + R"("})"), "OK");
    EXPECT_EQ(std::string(osd_row(2).camName), std::string(31, 'x'));
    EXPECT_EQ(osd_row(2).showName, 1); // the rest of the row stays
    // Without camName the row stores "(null)".
    expect_text(post("/6002", R"({"camId":3})"), "OK");
    EXPECT_STREQ(osd_row(3).camName, "(null)");

    // A channel without a row gets its own row, never channel 0's.
    osd gone{};
    // Deleting channel 9's row makes the handler create it; /6002 sends nothing to the daemon.
    gone.camId = 9;
    ASSERT_EQ(store_delete_rows(db().c_str(), &osd_family, &gone, 1), 0);
    expect_text(post("/6002", R"({"camId":9,"camName":"Back"})"), "OK");
    EXPECT_STREQ(osd_row(9).camName, "Back");
    EXPECT_STREQ(osd_row(0).camName, "CAM1");
    EXPECT_TRUE(daemon.codes().empty());

    const std::string before = store_snapshot();
    // Channel 64, -1 and a truncated body each get no answer and leave the store unchanged.
    for (const char *body : {R"({"camId":64,"camName":"X"})", R"({"camId":-1,"camName":"X"})", "["}) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/6002", body));
    }
    EXPECT_TRUE(store_unchanged_since(before));
}

// ---- /6018: the stored masks ----

TEST_F(OsdTest, StoredMasksAreListedForEveryChannel)
{
    // Mask id 3 with area index 1 set; the listing must hold 64 channels, and element 3 shows all
    // 24 areas with only index 1 non-zero.
    privacy_mask m{};
    m.id = 3;
    m.area[1] = {5, 1, 10, 20, 30, 40, 460, 260, 2, {0, 0, 0, 0}};
    ASSERT_EQ(write_privacy_mask(db().c_str(), &m), 0);
    auto r = get("/6018");
    webjson::JsonPtr list = webjson::parse(r.body.c_str());
    ASSERT_TRUE(list && json_object_is_type(list.get(), json_type_array)) << r.output;
    ASSERT_EQ(webjson::array_length(list.get()), 64u);
    std::string zero = R"({"area_id":0,"enable":0,"start_x":0,"start_y":0,"area_width":0,"area_height":0,)"
                       R"("width":0,"height":0,"fill_color":0})";
    std::string expected = R"({"id":3,"area":[)" + zero +
                           R"(,{"area_id":5,"enable":1,"start_x":10,"start_y":20,"area_width":30,"area_height":40,)"
                           R"("width":460,"height":260,"fill_color":2})";
    // Areas 2 to 23 fill the rest of the 24.
    for (int a = 2; a < 24; ++a)
        expected += "," + zero;
    EXPECT_TRUE(same_json(webjson::to_text(webjson::element(list.get(), 3)), expected + "]}"));
}

// ---- /6019: masks set on channels ----

TEST_F(OsdTest, MaskSetBlockCarriesAtMost28AreasAndOnlyListedChannels)
{
    // Thirty areas, more than the block holds: index 1 is null and area 0 carries a 70-character
    // name.
    std::string areas = "[";
    for (int a = 0; a < 30; ++a)
        areas += std::string(a ? "," : "") +
                 (a == 1 ? "null"
                         : R"({"area_id":)" + std::to_string(a) + R"(,"enable":1,"start_x":3,"ratio":4)" +
                               (a == 0 ? R"(,"name":")" + std::string(70, 'm') + "\"" : "") + "}");
    areas += "]";
    // cnt 4 over [2,70,null,63,5], with delMask -2.
    auto r = post("/6019", R"({"cnt":4,"chnid":[2,70,null,63,5],"area":)" + areas +
                               R"(,"enable":1,"cgiSdkFlag":2,"num":20,"mosaicNum":10,"areaMaskEnable":3,)"
                               R"("mosaicSupport":1,"delMask":-2})");
    expect_text(r, "OK");
    Bytes b = sent(2509);
    // 2904 bytes: a 64-character channel text, fields up to 192, then 28 areas of 96 bytes ending
    // at 192+28*96 = 2880, four integers at 2880 to 2892 and zeros at 2896 and 2900. Area 27's id
    // is at 2784 and its ratio at +28.
    ASSERT_EQ(b.size(), 2904u);
    std::string channels(64, '0');
    channels[2] = channels[63] = '1'; // 70 skipped, the missing entry is no channel 0, 5 is past cnt
    EXPECT_EQ(std::string(b.begin(), b.begin() + 64), channels);
    EXPECT_EQ(i32_at(b, 76), 1);
    EXPECT_EQ(i32_at(b, 80), 20);
    EXPECT_EQ(i32_at(b, 84), 2);
    EXPECT_EQ(i32_at(b, 124), 3);
    EXPECT_EQ(i32_at(b, 2880), 1);
    EXPECT_EQ(i32_at(b, 2884), 10);
    EXPECT_EQ(i32_at(b, 2888), -2);
    EXPECT_EQ(i32_at(b, 2892), -1); // sign-extended to 64 bits
    EXPECT_EQ(text_at(b, 192 + 32, 64), std::string(63, 'm'));
    EXPECT_EQ(i32_at(b, 192 + 96), 0); // the missing entry leaves its block zero
    EXPECT_EQ(text_at(b, 192 + 96 + 32, 64), "");
    EXPECT_EQ(text_at(b, 192 + 2 * 96 + 32, 64), "(null)"); // an entry without a name
    EXPECT_EQ(i32_at(b, 192 + 27 * 96), 27);
    EXPECT_EQ(i32_at(b, 192 + 27 * 96 + 28), 4);
    // Offsets the request gives no value for stay zero.
    for (size_t at : {64, 68, 72, 88, 120, 128, 188, 2896, 2900})
        EXPECT_EQ(i32_at(b, at), 0) << at;
}

TEST_F(OsdTest, MaskCountsAreClampedBeforeTheyAreAdded)
{
    // Each count is clamped to 0..28 before the sum, which is clamped again: -5 and 2 give 0+2 =
    // 2, 2147483647 and 1 give 28, and 3 with the lowest int gives 3 without overflow.
    struct Case {
        const char *counts;
        int32_t areas;
    };
    for (const Case &c : {Case{R"("num":-5,"mosaicNum":2)", 2}, Case{R"("num":2147483647,"mosaicNum":1)", 28},
                          Case{R"("num":3,"mosaicNum":-2147483648)", 3}, Case{R"("num":0)", 0}}) {
        SCOPED_TRACE(c.counts);
        daemon.clear();
        std::string areas = "[";
        for (int a = 0; a < 28; ++a)
            areas += std::string(a ? "," : "") + R"({"area_id":)" + std::to_string(a + 1) + "}";
        expect_text(post("/6019", R"({"cnt":1,"chnid":[0],"area":)" + areas + "]," + c.counts + "}"), "OK");
        Bytes b = sent(2509);
        // Area a's id sits at 192+96a; areas past the count stay zero.
        for (int a = 0; a < 28; ++a)
            ASSERT_EQ(i32_at(b, 192 + 96 * a), a < c.areas ? a + 1 : 0) << a;
        EXPECT_EQ(i32_at(b, 2888), 0); // no delMask
    }
}

TEST_F(OsdTest, MaskRequestsWithoutTheirMembersOrRangesSendNothing)
{
    // Missing cnt, chnid or area, or non-JSON, gets no answer.
    for (const char *body : {R"({"chnid":[1],"area":[]})", R"({"cnt":1,"area":[]})", R"({"cnt":1,"chnid":[1]})", "x"}) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/6019", body));
    }
    // /6173 needs chan_id in 0..63 and area_id in 0..24; values past 32 bits are refused, not
    // wrapped.
    for (const char *body : {R"({"chan_id":64,"area_id":0})", R"({"chan_id":0,"area_id":25})",
                             R"({"chan_id":-1,"area_id":0})", R"({"chan_id":0,"area_id":-1})",
                             R"({"chan_id":4294967296,"area_id":0})", R"({"chan_id":0,"area_id":4294967297})", "x"}) {
        SCOPED_TRACE(body);
        expect_json_error(post("/6173", body));
    }
    EXPECT_TRUE(daemon.codes().empty());

    // The upper bounds 63 and 24 are accepted and sent as two 32-bit integers.
    expect_text(post("/6173", R"({"chan_id":63,"area_id":24})"), "OK");
    EXPECT_EQ(sent(2508), joined(bytes_of(int32_t{63}), bytes_of(int32_t{24})));
}

// ---- /6115: the camera's masks ----

TEST_F(OsdTest, CameraMasksAnswerEveryRecordWithItsAreasOnTheCanvas)
{
    // First camera record of 2832 bytes: id 4 at 0, 2 at 8, a 32-character sdkversion at 16,
    // colorList at 56, areas from 120 with a 96-byte stride, and the area count at 2828.
    Bytes first(2832, 0);
    put_i32(first, 0, 4);
    put_i32(first, 8, 2);
    put_text(first, 16, std::string(32, 'v')); // sdkversion without terminator
    put_text(first, 56, "black;white");
    put_i32(first, 120 + 96, 7); // area 1
    put_i32(first, 120 + 96 + 8, 11);
    put_i32(first, 120 + 96 + 12, 12);
    put_i32(first, 120 + 96 + 16, 13);
    put_i32(first, 120 + 96 + 20, 14);
    put_i32(first, 120 + 96 + 28, 3);
    put_text(first, 120 + 96 + 32, "door");
    put_i32(first, 2828, 2);
    Bytes second(2832, 0);
    put_i32(second, 0, 5);
    // A count of 99 is answered with 28 areas; the third record's -3 gives an empty array.
    put_i32(second, 2828, 99); // more than the block holds
    Bytes third(2832, 0);
    put_i32(third, 2828, -3);
    // Three whole records followed by a 100-byte tail shorter than a record.
    daemon.reply(2502, joined(joined(first, second), joined(third, Bytes(100, 1))));
    auto r = post("/6115", R"({"id":4})");
    EXPECT_EQ(sent(2502), bytes_of(int32_t{4}));

    webjson::JsonPtr list = webjson::parse(r.body.c_str());
    ASSERT_EQ(webjson::array_length(list.get()), 3u) << r.output; // the partial record is not read
    // left, top, right and bottom repeat x, y, width and height; width 460 and height 260 are the
    // fixed canvas.
    auto area = [](int id, int x, int y, int w, int h, int ratio, const char *name) {
        return R"({"area_id":)" + std::to_string(id) + R"(,"enable":0,"start_x":)" + std::to_string(x) +
               R"(,"start_y":)" + std::to_string(y) + R"(,"area_width":)" + std::to_string(w) + R"(,"area_height":)" +
               std::to_string(h) + R"(,"width":460,"height":260,"fill_color":0,"left":)" + std::to_string(x) +
               R"(,"top":)" + std::to_string(y) + R"(,"right":)" + std::to_string(w) + R"(,"bottom":)" +
               std::to_string(h) + R"(,"ratio":)" + std::to_string(ratio) + R"(,"name":")" + name + "\"}";
    };
    // sdkversion keeps all 32 characters though its field has no terminator.
    EXPECT_TRUE(same_json(webjson::to_text(webjson::element(list.get(), 0)),
                          R"({"id":4,"num":2,"maxPtzZoomRatio":0,"areaEnable":0,"enable":0,"sdkversion":")" +
                              std::string(32, 'v') +
                              R"(","cgiSdkFlag":0,"colorList":"black;white","mosaicSupport":0,"mosaicNum":0,)"
                              R"("colorSupport":0,"maxMaskSum":2,"area":[)" +
                              area(0, 0, 0, 0, 0, 0, "") + "," + area(7, 11, 12, 13, 14, 3, "door") + "]}"));
    json_object *second_areas = webjson::member(webjson::element(list.get(), 1), "area");
    EXPECT_EQ(webjson::array_length(second_areas), 28u);
    json_object *third_areas = webjson::member(webjson::element(list.get(), 2), "area");
    EXPECT_EQ(webjson::array_length(third_areas), 0u);
    EXPECT_TRUE(json_object_is_type(third_areas, json_type_array));
}

// ---- /6996, /6997: the camera's OSD texts ----

TEST_F(OsdTest, CameraOsdTextsTravelAtTheirOffsetsAndTheVerdictIsNamed)
{
    // text_name of 300 characters reaches the block cut to 255 in a 256-byte field.
    const std::string body = R"({"type":2,"ch":5,"enable_text":1,"text_name":")" + std::string(300, 't') +
                             R"(","textpos":3,"enable_date":1,"datepos":4,"dateformat":5,"fontSize":6,)"
                             R"("enable_text_sub":1,"textpos_sub":7,"enable_date_sub":1,"datepos_sub":8,)"
                             R"("dateformat_sub":9,"fontSizeSub":10})";
    struct Case {
        int32_t status;
        const char *answer;
    };
    // Status 0 answers OK, -1 NO_SUPPORT, and any other value, such as 5, ERROR.
    for (const Case &c : {Case{0, "OK"}, Case{-1, "NO_SUPPORT"}, Case{5, "ERROR"}}) {
        SCOPED_TRACE(c.answer);
        daemon.clear();
        daemon.reply(3210, bytes_of(c.status));
        expect_text(post("/6996", body), c.answer);
    }
    Bytes b = sent(3210);
    // 848 bytes: ch 5 at 0, the sub members at 544 to 560, zeros from 564 to 843, and 2, the
    // request's type, at 844.
    ASSERT_EQ(b.size(), 848u);
    EXPECT_EQ(i32_at(b, 0), 5);
    EXPECT_EQ(i32_at(b, 4), 1);
    EXPECT_EQ(text_at(b, 8, 256), std::string(255, 't'));
    EXPECT_EQ(i32_at(b, 264), 3);
    EXPECT_EQ(i32_at(b, 280), 6);
    EXPECT_EQ(i32_at(b, 284), 1);
    EXPECT_EQ(text_at(b, 288, 256), "(null)"); // the sub text is read unchecked
    EXPECT_EQ(i32_at(b, 544), 7);
    EXPECT_EQ(i32_at(b, 556), 9);
    EXPECT_EQ(i32_at(b, 560), 10);
    EXPECT_EQ(i32_at(b, 844), 2);
    // Every 32-bit word in the unused range must be zero.
    for (size_t at = 564; at < 844; at += 4)
        ASSERT_EQ(i32_at(b, at), 0) << at;

    daemon.clear();
    // Each required member is removed in turn; every body gets no answer and nothing is sent.
    for (const char *key :
         {"ch", "enable_text", "text_name", "textpos", "enable_date", "datepos", "dateformat", "fontSize"}) {
        SCOPED_TRACE(key);
        webjson::JsonPtr o = webjson::parse_object(body.c_str());
        json_object_object_del(o.get(), key);
        expect_no_answer(post("/6996", webjson::to_text(o.get())));
    }
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(OsdTest, CameraOsdAnswerTellsConnectedFromDisconnectedCameras)
{
    // A 256-character text fills its field without terminator and is answered whole; with 2 at
    // offset 0 the full settings come back with disconnect 1.
    Bytes reply(848, 0);
    put_i32(reply, 0, 2);
    put_i32(reply, 4, 1);
    put_text(reply, 8, std::string(256, 'a')); // fills its field
    put_i32(reply, 264, 3);
    put_text(reply, 288, "sub");
    put_i32(reply, 556, 4);
    daemon.reply(3211, reply);
    expect_json(post("/6997", R"({"id":2})"),
                R"({"enable_text":1,"text_name":")" + std::string(256, 'a') +
                    R"(","textpos":3,"enable_date":0,"datepos":0,"dateformat":0,"enable_text_sub":0,)"
                    R"("text_name_sub":"sub","textpos_sub":0,"enable_date_sub":0,"datepos_sub":0,)"
                    R"("dateformat_sub":4,"disconnect":1})");
    EXPECT_EQ(sent(3211), bytes_of(int32_t{2}));

    // With -1 at offset 0 only disconnect 0 is answered.
    put_i32(reply, 0, -1);
    daemon.reply(3211, reply);
    expect_json(post("/6997", R"({"id":2})"), R"({"disconnect":0})");
}

} // namespace
