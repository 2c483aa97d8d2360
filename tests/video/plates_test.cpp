// Licence-plate recognition: the plate lists in their own database (in the
// test process and through the real webcgi), the action sets of the list
// modes, and the recognition settings and wildcards relayed to the cameras.

#include "tests/video/video_fixture.h"

#include "modules/video/plates_db.h"
#include "modules/video/wire_plates.h"
#include "platform/store_engine.h"
#include "store/records/plates.h"

#include "json/kit.h"

#include <memory>
#include <vector>

using namespace videotest;
using namespace video;

namespace {

// Copies type and plate with snprintf, which cuts each text to its field's size minus one and
// always ends it with a terminator, so an over-long argument is shortened rather than overflowing.
anpr_list entry(const std::string &type, const std::string &plate)
{
    anpr_list e{};
    snprintf(e.type, sizeof e.type, "%s", type.c_str());
    snprintf(e.plate, sizeof e.plate, "%s", plate.c_str());
    return e;
}

// Zero-pads to five digits, e.g. 42 gives "P00042" and 14999 gives "P14999"; the 16-byte buffer
// holds "P" plus any int's digits and sign.
std::string plate_name(int i)
{
    char text[16];
    snprintf(text, sizeof text, "P%05d", i);
    return text;
}

class PlatesTest : public VideoTest {
protected:
    // Closes the test process's engine handle on the plate database before the fixture's own
    // teardown runs, so no handle opened by these tests outlives the test.
    void TearDown() override
    {
        engine_close(plates_db().c_str());
        VideoTest::TearDown();
    }
    // The plate database as the test process reaches it.
    std::string plates_db() const { return dev.path(ANPR_DB_PATH); }
    // Room for twice the limit, because one test stores one and a half batches; the read reports
    // the real count in n and the vector is cut to it. A failed read is recorded as a test
    // failure, and n entries are still returned.
    std::vector<anpr_list> plates()
    {
        std::vector<anpr_list> out(ANPR_LIST_MAX * 2);
        int n = 0;
        EXPECT_EQ(read_anpr_lists(plates_db().c_str(), out.data(), static_cast<int>(out.size()), &n), 0);
        out.resize(static_cast<size_t>(n));
        return out;
    }
    // Folds the reader's return code into one comparable string: 0 gives the stored type, 1 means
    // the plate is not listed, and any other code means the read failed.
    std::string type_of(const std::string &plate)
    {
        anpr_list e;
        int rc = read_anpr_list_plate(plates_db().c_str(), plate.c_str(), &e);
        return rc == 0 ? e.type : rc == 1 ? "<none>" : "<failed>";
    }
};

// ---- the database itself ----

TEST_F(PlatesTest, BatchesOfTenThousandReplaceByPlateAndReadBackWhole)
{
    // The string must outlive db, which points into it.
    std::string path = plates_db();
    const char *db = path.c_str();
    std::vector<anpr_list> first, second;
    for (int i = 0; i < ANPR_LIST_MAX; ++i)
        first.push_back(entry("black", plate_name(i)));
    // Half of the second batch names plates of the first: they change lists.
    for (int i = ANPR_LIST_MAX / 2; i < ANPR_LIST_MAX * 3 / 2; ++i)
        second.push_back(entry("white", plate_name(i)));
    // With the limit at ten thousand, the first batch holds P00000–P09999 as black and the second
    // holds P05000–P14999 as white.
    ASSERT_EQ(write_anpr_list_replace_batch(db, first.data(), ANPR_LIST_MAX), 0);
    ASSERT_EQ(write_anpr_list_replace_batch(db, second.data(), ANPR_LIST_MAX), 0);

    std::vector<anpr_list> all = plates();
    // The overlap of 5000 plates is counted once: 10000 + 10000 - 5000 gives 15000 rows.
    ASSERT_EQ(all.size(), static_cast<size_t>(ANPR_LIST_MAX * 3 / 2));
    for (int i = 0; i < ANPR_LIST_MAX * 3 / 2; ++i) {
        ASSERT_EQ(all[i].plate, plate_name(i));
        // Rows come back in plate order, so index i is plate_name(i); only P00000–P04999 keep the
        // first batch's list.
        ASSERT_STREQ(all[i].type, i < ANPR_LIST_MAX / 2 ? "black" : "white") << i;
    }

    // A batch beyond the limit stores none of its entries.
    std::vector<anpr_list> too_many(ANPR_LIST_MAX + 1, entry("visitor", "NEW"));
    // The first entry names a plate that is already listed, so a batch applied in part would show
    // up as that plate turning visitor.
    too_many[0] = entry("visitor", plate_name(0));
    // One entry over the limit makes the whole call return -1.
    EXPECT_EQ(write_anpr_list_replace_batch(db, too_many.data(), ANPR_LIST_MAX + 1), -1);
    EXPECT_EQ(type_of(plate_name(0)), "black");
    EXPECT_EQ(type_of("NEW"), "<none>");

    // Deleting in one batch; a plate not listed is no failure.
    std::vector<anpr_list> gone = {entry("", plate_name(1)), entry("", "NOT-LISTED"), entry("", plate_name(14999))};
    // Delete matches by plate only, so the type fields are empty. The unlisted plate still lets
    // the call return 0, but only two rows go: 15000 - 2 = 14998.
    EXPECT_EQ(delete_anpr_lists(db, gone.data(), 3), 0);
    EXPECT_EQ(plates().size(), static_cast<size_t>(ANPR_LIST_MAX * 3 / 2 - 2));
    EXPECT_EQ(type_of(plate_name(1)), "<none>");
}

TEST_F(PlatesTest, PlateTextsWithQuotesAndSqlWordsAreStoredAsText)
{
    std::string path = plates_db();
    const char *db = path.c_str();
    // Quotes, SQL keywords and a percent escape; each must be stored and looked up as the literal
    // text, with no decoding.
    const std::vector<std::string> texts = {
        "AB'12", "\"quoted\"", "x'); DROP TABLE anpr_list; --", "' OR '1'='1", "%41;", "SELECT * FROM anpr_list",
    };
    for (const std::string &t : texts) {
        anpr_list e = entry("black", t);
        ASSERT_EQ(write_anpr_list(db, &e), 0) << t;
    }
    for (const std::string &t : texts)
        EXPECT_EQ(type_of(t), "black") << t;
    // Six rows confirm that no text merged with another, that none was dropped, and that the table
    // still exists.
    EXPECT_EQ(plates().size(), texts.size());

    anpr_list changed = entry("white", "' OR '1'='1");
    // Update finds the row by its plate text and rewrites only the type.
    EXPECT_EQ(update_anpr_list(db, &changed), 0);
    EXPECT_EQ(type_of("' OR '1'='1"), "white");
    EXPECT_EQ(type_of("AB'12"), "black"); // only that plate changed
    // Deleting by the text that reads like SQL removes exactly that one row.
    EXPECT_EQ(delete_anpr_list(db, "x'); DROP TABLE anpr_list; --"), 0);
    EXPECT_EQ(plates().size(), texts.size() - 1);

    // Not listed: 1, nothing changed.
    anpr_list absent = entry("white", "nobody");
    // An absent plate gives 1 from both update and delete, which sets it apart from 0 for success
    // and -1 for a refused batch.
    EXPECT_EQ(update_anpr_list(db, &absent), 1);
    EXPECT_EQ(delete_anpr_list(db, "nobody"), 1);
    EXPECT_EQ(plates().size(), texts.size() - 1);
}

// ---- /6184, /6183, /6185 through the requests ----

TEST_F(PlatesTest, AddTakesExistingEntriesUpToCntDecodesPlatesWholeAndCutsThem)
{
    // "%41" 64 times decodes to 64 'A': decoded first, then cut to 63 (a cut
    // first would leave a broken escape).
    std::string escapes;
    // 64 escapes make 192 bytes of request text that decode to 64 characters.
    for (int i = 0; i < 64; ++i)
        escapes += "%41";
    // The five slots hold: an entry with %20 and %27 escapes, an over-long type and plate, a null
    // type, a null entry, then one more entry. cnt 5 covers all five.
    auto r = post("/6184", R"({"cnt":5,"plate":[["black","AB%20C%27D"],["a-very-long-list-type",")" + escapes +
                               R"("],[null,"NOTYPE"],null,["white","AFTER-GAP"]]})");
    // The intake stops at the null entry, so three entries are stored.
    expect_json(r, R"({"count":3})");
    std::vector<anpr_list> all = plates();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(type_of("AB C'D"), "black");
    // The 16-byte type field keeps 15 characters and the 64-byte plate field keeps 63.
    EXPECT_EQ(type_of(std::string(63, 'A')), "a-very-long-lis");
    // A null type is stored as the text "(null)".
    EXPECT_EQ(type_of("NOTYPE"), "(null)");
    // The entry after the null slot is never reached.
    EXPECT_EQ(type_of("AFTER-GAP"), "<none>");

    // cnt 3 with two entries adds two; the same plate again changes its list.
    expect_json(post("/6184", R"({"cnt":3,"plate":[["white","NOTYPE"],["visitor","V1"]]})"), R"({"count":2})");
    // The second post adds NOTYPE again, which overwrites its list instead of adding a row.
    EXPECT_EQ(type_of("NOTYPE"), "white");
    // 3 + 1 new plate (V1) gives 4 rows.
    EXPECT_EQ(plates().size(), 4u);
}

TEST_F(PlatesTest, AddRefusesCountsOutsideTheLimitAndEmptyListsWithTheJsonError)
{
    // cnt of 0 and 10001 lie outside 1..10000; the remaining bodies are an empty array, an array
    // holding only null, no plate member, and text that is not JSON.
    for (const char *body : {R"({"cnt":0,"plate":[["b","X"]]})", R"({"cnt":10001,"plate":[["b","X"]]})",
                             R"({"cnt":1,"plate":[]})", R"({"cnt":1,"plate":[null]})", R"({"cnt":1})", "not json"}) {
        SCOPED_TRACE(body);
        expect_json_error(post("/6184", body));
        EXPECT_TRUE(plates().empty());
    }
    // None of the refused bodies sends anything to the daemon.
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(PlatesTest, AddCarriesAsManyPlatesAsOneRequestBodyHolds)
{
    // Intake reads at most 30719 bytes of a body: fill it with entries.
    std::string body = R"({"cnt":10000,"plate":[)";
    // n counts the entries added. Each entry such as ["black","P00000"] is 18 bytes, plus a comma
    // after the first. With the 22-byte prefix and 2 bytes for "]}", the loop stops at n = 1615, a
    // 30708-byte body.
    int n = 0;
    for (;; ++n) {
        std::string e = std::string(n ? "," : "") + R"(["black",")" + plate_name(n) + R"("])";
        // The +2 reserves the closing "]}" so that the finished body stays within the limit.
        if (body.size() + e.size() + 2 > 30719)
            break;
        body += e;
    }
    body += "]}";
    ASSERT_GT(n, 1500);
    // The count equals n, so an entry near the end of a full body is not lost.
    expect_json(post("/6184", body), R"({"count":)" + std::to_string(n) + "}");
    std::vector<anpr_list> all = plates();
    ASSERT_EQ(all.size(), static_cast<size_t>(n));
    // The last entry built is the last one stored.
    EXPECT_EQ(all.back().plate, plate_name(n - 1));
}

TEST_F(PlatesTest, DeleteRemovesDecodedPlatesUpToTheFirstMissingOne)
{
    std::string path = plates_db();
    for (const char *p : {"A B", "C'D", "KEEP", "LAST"}) {
        anpr_list e = entry("black", p);
        ASSERT_EQ(write_anpr_list(path.c_str(), &e), 0);
    }
    // cnt 4 covers "A%20B" (decoded to "A B"), "C'D", "NOT-LISTED" and null. Removal stops at the
    // unlisted plate, so LAST survives even though it is listed, and the answer is still "OK".
    expect_text(post("/6183", R"({"cnt":4,"plate":["A%20B","C'D","NOT-LISTED",null,"LAST"]})"), "OK");
    std::vector<anpr_list> left = plates();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_STREQ(left[0].plate, "KEEP");
    EXPECT_STREQ(left[1].plate, "LAST");

    // A bad count or a missing or empty list answers with the text error.
    for (const char *body : {R"({"cnt":0,"plate":["KEEP"]})", R"({"cnt":10001,"plate":["KEEP"]})",
                             R"({"cnt":1,"plate":[]})", R"({"cnt":1})"}) {
        SCOPED_TRACE(body);
        expect_text_error(post("/6183", body));
    }
    // Unparseable JSON answers with the JSON error instead.
    expect_json_error(post("/6183", "{"));
    EXPECT_EQ(plates().size(), 2u);
}

TEST_F(PlatesTest, UpdateMovesOldPlatesToNewOnesOrChangesTheirList)
{
    std::string path = plates_db();
    for (const char *p : {"OLD1", "OLD2", "THERE"}) {
        anpr_list e = entry("black", p);
        ASSERT_EQ(write_anpr_list(path.c_str(), &e), 0);
    }
    // OLD1 becomes NEW 1 (visitor); OLD2 goes and THERE, listed already,
    // changes to the white list.
    expect_text(post("/6185", R"({"cnt":2,"plate":[["OLD1","visitor","NEW%201"],["OLD2","white","THERE"],)"
                              R"(["THERE","black","X"]]})"),
                "OK");
    // cnt 2 means the third triple is never applied. OLD2 moving onto the already listed THERE
    // removes OLD2 and rewrites THERE's list, which leaves two rows.
    EXPECT_EQ(type_of("OLD1"), "<none>");
    EXPECT_EQ(type_of("OLD2"), "<none>");
    EXPECT_EQ(type_of("NEW 1"), "visitor");
    EXPECT_EQ(type_of("THERE"), "white");
    EXPECT_EQ(plates().size(), 2u);

    // A zero count and text that is not JSON both answer with the text error and change nothing.
    for (const char *body : {R"({"cnt":0,"plate":[["THERE","black","Y"]]})", "not json"}) {
        SCOPED_TRACE(body);
        expect_text_error(post("/6185", body));
    }
    EXPECT_EQ(type_of("THERE"), "white");
}

// ---- /6179, /6180: the action set of a list mode ----

TEST_F(PlatesTest, ModeActionSetIsStoredUnderTheModesNamesAndNoticed)
{
    // Mode 2 with a dialog holding counters, a channel string and three schedules, each built with
    // schedule_input.
    auto r = post("/6180", R"({"chnid":5,"mode":2,"enable":1,"dialog":{"triAlarms":3,"interval":20,)"
                           R"("triChannels":"0110","http_notification_interval":7,"white":)" +
                               schedule_input("01:00", "02:00", 1) + R"(,"httpSche":)" +
                               schedule_input("03:00", "04:00", 2) + R"(,"effective":)" +
                               schedule_input("05:00", "06:00", 0) + "}}");
    expect_text(r, "OK");
    // The daemon is told channel and mode as two int32 values, in that order.
    EXPECT_EQ(sent(1416), joined(bytes_of(int32_t{5}), bytes_of(int32_t{2})));
    anpr_event ev;
    ASSERT_EQ(read_anpr_event(db().c_str(), &ev, 5, 2), 0);
    EXPECT_EQ(ev.enable, 1);
    EXPECT_EQ(ev.triAlarms, 3);
    EXPECT_EQ(ev.interval, 20);
    EXPECT_STREQ(ev.triChannels, "0110");
    // The "0110" string is stored as given and also as the mask 6.
    EXPECT_EQ(ev.chn_mask, 0b0110);
    EXPECT_EQ(ev.http_notification_interval, 7);
    week_schedule s;
    // White-LED names with "vistor", HTTP names with "visitor".
    ASSERT_EQ(read_whiteled_effective_schedule(db().c_str(), &s, "lpr_vistor_whiteled_esche", 5), 0);
    EXPECT_EQ(slot0(s), "01:00-02:00/1");
    ASSERT_EQ(read_http_notification_schedule(db().c_str(), &s, "lpr_visitor_mode_http_notification_sche", 5), 0);
    EXPECT_EQ(slot0(s), "03:00-04:00/2");
    ASSERT_EQ(read_anpr_effective_schedule(db().c_str(), &s, 5, 2), 0);
    EXPECT_EQ(slot0(s), "05:00-06:00/0");
    // 1 means no row: storing mode 2 wrote no effective schedule for mode 1.
    EXPECT_EQ(read_anpr_effective_schedule(db().c_str(), &s, 5, 1), 1); // the other modes untouched

    // Read back: every member in the answer's order, the stored values in it.
    auto r2 = post("/6179", R"({"chnid":5,"mode":2})");
    webjson::JsonPtr a = webjson::parse_object(r2.body.c_str());
    ASSERT_TRUE(a) << r2.output;
    std::vector<std::string> keys;
    // The foreach walks the object's members in their stored order, so the key list checks order
    // as well as presence.
    json_object_object_foreach(a.get(), key, value)
    {
        (void)value;
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"chnid",
                                              "mode",
                                              "enable",
                                              "triAlarms",
                                              "interval",
                                              "email_interval",
                                              "email_pic_enable",
                                              "tri_channels_pic",
                                              "ptz_interval",
                                              "alarmout_interval",
                                              "white_interval",
                                              "http_notification_interval",
                                              "triChannels",
                                              "effective",
                                              "audible",
                                              "email",
                                              "ptz",
                                              "triChnAlarms",
                                              "white",
                                              "whiteInfo",
                                              "httpSche",
                                              "httpParams",
                                              "audioId",
                                              "audioIdMask",
                                              "ptzParams"}));
    EXPECT_EQ(webjson::get_int(a.get(), "triAlarms"), 3);
    EXPECT_EQ(webjson::get_int(a.get(), "http_notification_interval"), 7);
    EXPECT_STREQ(webjson::get_text(a.get(), "triChannels", ""), "0110");
    // same_json compares the schedule as JSON values, not as byte-exact text.
    EXPECT_TRUE(same_json(webjson::to_text(webjson::member(a.get(), "white")), schedule_output("01:00", "02:00", 1)));
    EXPECT_TRUE(
        same_json(webjson::to_text(webjson::member(a.get(), "httpSche")), schedule_output("03:00", "04:00", 2)));
    EXPECT_TRUE(
        same_json(webjson::to_text(webjson::member(a.get(), "effective")), schedule_output("05:00", "06:00", 0)));
}

TEST_F(PlatesTest, GeneralModeAnswersOnlyItsScheduleAndKeepsTheVisitorActions)
{
    // First a visitor-mode white-LED schedule is stored, so that the general-mode write below can
    // be shown to leave it alone.
    ASSERT_EQ(
        post("/6180", R"({"chnid":1,"mode":2,"dialog":{"white":)" + schedule_input("01:00", "02:00", 1) + "}}").status,
        0);
    // Mode -1 is the general mode; its dialog also carries a "white" schedule.
    auto r = post("/6180", R"({"chnid":1,"mode":-1,"dialog":{"effective":)" + schedule_input("07:00", "08:00", 0) +
                               R"(,"white":)" + schedule_input("09:00", "10:00", 1) + "}}");
    expect_text(r, "OK");
    week_schedule s;
    // The visitor white-LED schedule still holds 01:00-02:00, so the general mode's "white" did
    // not overwrite it.
    read_whiteled_effective_schedule(db().c_str(), &s, "lpr_vistor_whiteled_esche", 1);
    EXPECT_EQ(slot0(s), "01:00-02:00/1");
    // The general mode answers only chnid, mode and its effective schedule.
    expect_json(post("/6179", R"({"chnid":1,"mode":-1})"),
                R"({"chnid":1,"mode":-1,"effective":)" + schedule_output("07:00", "08:00", 0) + "}");
}

TEST_F(PlatesTest, ModeRequestsRefuseChannelsAndModesOutsideTheirRanges)
{
    const std::string before = store_snapshot();
    // The refused values sit just outside channels 0..63 and modes -1..2; non-JSON text is refused
    // too.
    for (const char *body : {R"({"chnid":64,"mode":0})", R"({"chnid":-1,"mode":0})", R"({"chnid":0,"mode":3})",
                             R"({"chnid":0,"mode":-2})", "not json"}) {
        SCOPED_TRACE(body);
        expect_json_error(post("/6179", body));
        expect_json_error(post("/6180", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    // Neither the read nor the write request touched the store.
    EXPECT_TRUE(store_unchanged_since(before));
}

// ---- /6182: settings, wildcards and the general action set ----

TEST_F(PlatesTest, SettingsReachTheCameraWithEveryAreaAndOnlyTheirOwnReplyAnswers)
{
    // The wildcard reply (6208 "FAILED") comes first, inside the wait for
    // 8290: it must not answer.
    daemon.reply_with(3290, [](const DaemonMessage &) {
        // The handler answers one 3290 message with two replies in sequence; only the second
        // carries the code that is waited for.
        return std::vector<DaemonReply>{DaemonReply{6208, bytes_of(int32_t{1})}, reply_of(3290, bytes_of(int32_t{0}))};
    });
    // A 4×4 grid of preset areas named "pXY", with startX 10p+a and endY 100+a, so each one's
    // place in the payload can be checked.
    std::string presets = "[";
    for (int p = 0; p < 4; ++p) {
        presets += p ? ",[" : "[";
        for (int a = 0; a < 4; ++a)
            presets += std::string(a ? "," : "") + R"({"name":"p)" + std::to_string(p) + std::to_string(a) +
                       R"(","startX":)" + std::to_string(10 * p + a) + R"(,"endY":)" + std::to_string(100 + a) + "}";
        presets += "]";
    }
    presets += "]";
    auto r = post("/6182", R"({"chnid":4,"enable":1,"scene":2,"confidence":80,"post_http_url":"http://h/%s",)"
                           R"("night_mode_effective_mode":3,"region":["AB","CD"],"cur_area":"AB","in_night_mode":1,)"
                           R"("roi":[{"name":"gate","startX":1,"startY":2,"endX":3,"endY":4}],"preset":)" +
                               presets +
                               R"(,"formatData":{"chnid":4,"filter":1,"wildcards":[{"enable":1,"cr_count":7,)"
                               R"("format":"AA-9999"},{"enable":1}]},"dialog":{"interval":9,"effective":)" +
                               schedule_input("00:00", "23:59", 0) + "}}");
    expect_text(r, "OK");

    // The wildcard payload is 224 bytes: chnid at 0 and filter at 4, then nine int32 enables from
    // 8 and nine cr_counts from 44, then nine 16-byte formats from 80; 80 + 9*16 = 224.
    Bytes w = sent(1208);
    ASSERT_EQ(w.size(), 224u);
    EXPECT_EQ(i32_at(w, 0), 4);
    EXPECT_EQ(i32_at(w, 4), 1);
    EXPECT_EQ(i32_at(w, 8), 1);
    EXPECT_EQ(i32_at(w, 44), 7);
    EXPECT_EQ(text_at(w, 80, 16), "AA-9999");
    EXPECT_EQ(i32_at(w, 12), 1);
    // The second entry has "enable" but no "format", so the missing text is written as "(null)".
    EXPECT_EQ(text_at(w, 96, 16), "(null)"); // an entry without "format"
    EXPECT_EQ(i32_at(w, 16), 0);
    // The third slot, absent from the request, stays zero.
    EXPECT_EQ(text_at(w, 112, 16), ""); // a missing entry stays zero

    // The settings payload is 3672 bytes. It holds the scene at 36, user texts 64 wide from 76,
    // the URL 512 wide at 204, confidence at 716, and 32 region texts 32 wide from 720 up to
    // cur_area at 1744 (720 + 32*32).
    Bytes b = sent(3290);
    ASSERT_EQ(b.size(), 3672u);
    EXPECT_EQ(i32_at(b, 0), 4);
    EXPECT_EQ(i32_at(b, 4), 1);
    EXPECT_EQ(i32_at(b, 36), 2);
    EXPECT_EQ(text_at(b, 76, 64), "(null)"); // absent texts
    EXPECT_EQ(text_at(b, 204, 512), "http://h/%s");
    EXPECT_EQ(i32_at(b, 716), 80);
    EXPECT_EQ(text_at(b, 720, 32), "AB");
    EXPECT_EQ(text_at(b, 752, 32), "CD");
    EXPECT_EQ(text_at(b, 784, 32), "(null)");
    EXPECT_EQ(text_at(b, 1744, 32), "AB");
    EXPECT_EQ(i32_at(b, 1776), 1);
    // Four roi areas of 80 bytes each start at 1780: a 64-byte name, startX at +64 and endY at
    // +76, which gives 1844 and 1856 for the first one.
    EXPECT_EQ(text_at(b, 1780, 64), "gate");
    EXPECT_EQ(i32_at(b, 1844), 1);
    EXPECT_EQ(i32_at(b, 1856), 4);
    for (int p = 0; p < 4; ++p)
        for (int a = 0; a < 4; ++a) {
            // The presets start at 2100 (1780 + 4*80); each preset row is 4*80 = 320 bytes, and
            // all 16 end at 3380.
            size_t at = 2100 + 320 * p + 80 * a;
            EXPECT_EQ(text_at(b, at, 64), "p" + std::to_string(p) + std::to_string(a));
            EXPECT_EQ(i32_at(b, at + 64), 10 * p + a);
            EXPECT_EQ(i32_at(b, at + 76), 100 + a);
        }
    EXPECT_EQ(i32_at(b, 3668), 3);
    // From the end of the presets up to 3644, the payload stays all zero.
    for (size_t at = 3380; at < 3644; at += 4)
        ASSERT_EQ(i32_at(b, at), 0) << at;

    // The general action set: written whole, fields not in the dialog zero.
    anpr_event ev;
    // The general action set is written from the dialog alone, so enable, which the dialog lacks,
    // reads 0.
    ASSERT_EQ(read_anpr_event(db().c_str(), &ev, 4, ANPR_MODE_GENERAL), 0);
    EXPECT_EQ(ev.interval, 9);
    EXPECT_EQ(ev.enable, 0);
    week_schedule s;
    ASSERT_EQ(read_anpr_effective_schedule(db().c_str(), &s, 4, ANPR_MODE_GENERAL), 0);
    EXPECT_EQ(slot0(s), "00:00-23:59/0");
}

TEST_F(PlatesTest, SettingsRefusedByTheCameraAnswerFailedAndKeepWhatWasStored)
{
    // -1 from the camera makes the answer "FAILED".
    daemon.reply(3290, bytes_of(int32_t{-1}));
    expect_text(post("/6182", R"({"chnid":2,"dialog":{"triAlarms":5}})"), "FAILED");
    EXPECT_EQ(daemon.messages(1208).size(), 0u); // no "formatData": no wildcards
    anpr_event ev;
    read_anpr_event(db().c_str(), &ev, 2, ANPR_MODE_GENERAL);
    // The dialog's action set is stored even though the camera refused the settings.
    EXPECT_EQ(ev.triAlarms, 5);

    const std::string before = store_snapshot();
    daemon.clear();
    // An out-of-range channel or a body that is not an object answers with the JSON error and
    // sends nothing.
    for (const char *body : {R"({"chnid":64})", R"({"chnid":-1,"dialog":{"triAlarms":5}})", "["}) {
        SCOPED_TRACE(body);
        expect_json_error(post("/6182", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

// ---- /6181, /6190, /6191: the camera's answers ----

TEST_F(PlatesTest, SettingsAnswerNamesEveryFieldWithTextsReadWithinTheirWidth)
{
    Bytes reply(3672, 0);
    put_i32(reply, 0, 6);
    // post_tcp_port sits at 72, just before the user text at 76.
    put_i32(reply, 72, 8080);
    put_text(reply, 76, "user");
    put_i32(reply, 716, 90);
    // 720 + 31*32 = 1712 is the last region slot; all 32 bytes are filled, with no terminator.
    put_text(reply, 720 + 31 * 32, std::string(32, 'R')); // the last region text fills its field
    put_text(reply, 1744, std::string(32, 'C'));          // so does cur_area
    put_i32(reply, 1776, 1);
    // The second roi (1780 + 80) gets a name, and its endY at +76 is set to 44.
    put_text(reply, 1780 + 80, "r1");
    put_i32(reply, 1780 + 80 + 76, 44);
    // 2100 + 960 + 240 = 3300 is the last preset area; its endY at +76 is set to 55.
    put_text(reply, 2100 + 320 * 3 + 80 * 3, "last");
    put_i32(reply, 2100 + 320 * 3 + 80 * 3 + 76, 55);
    // 3644 is read as night_mode_enable and 3668 as night_mode_effective_mode.
    put_i32(reply, 3644, 1);
    put_i32(reply, 3668, 2);
    daemon.reply(3289, reply);
    auto r = post("/6181", R"({"chnid":6})");

    std::string a = R"({"chnid":6,"enable":0,"resolution_width":0,"resolution_height":0,"area_x":0,"area_y":0,)"
                    R"("area_width":0,"area_height":0,"day_night_mode_enable":0,"scene":0,"direction_enable":0,)"
                    R"("region_enable":0,"roiid_enable":0,"process_mode":0,"repeat_check_time_value":0,)"
                    R"("repeat_check_time_unit":0,"post_enable":0,"post_type":0,"post_tcp_port":8080,)"
                    R"("post_http_user":"user","post_http_password":"","post_http_url":"","confidence":90,)"
                    R"("night_mode_enable":1,"night_mode_level":0,"night_mode_starthour":0,)"
                    R"("night_mode_startminute":0,"night_mode_stophour":0,"night_mode_stopminute":0,)"
                    R"("night_mode_effective_mode":2,"region":[)";
    // Empty region slots still answer as "", and the full 32-byte slot comes back whole, not
    // overrun.
    for (int i = 0; i < 32; ++i)
        a += std::string(i ? "," : "") + "\"" + (i == 31 ? std::string(32, 'R') : "") + "\"";
    a += R"(],"cur_area":")" + std::string(32, 'C') + R"(","in_night_mode":1,"roi":[)";
    for (int i = 0; i < 4; ++i)
        a += std::string(i ? "," : "") + R"({"name":")" + (i == 1 ? "r1" : "") +
             R"(","startX":0,"startY":0,"endX":0,"endY":)" + (i == 1 ? "44" : "0") + "}";
    a += R"(],"preset":[)";
    for (int p = 0; p < 4; ++p) {
        a += p ? ",[" : "[";
        for (int i = 0; i < 4; ++i) {
            bool last = p == 3 && i == 3;
            a += std::string(i ? "," : "") + R"({"name":")" + (last ? "last" : "") +
                 R"(","startX":0,"startY":0,"endX":0,"endy":)" + (last ? "55" : "0") + "}";
        }
        a += "]";
    }
    expect_json(r, a + "]}");
    // The request payload is only the channel.
    EXPECT_EQ(sent(3289), bytes_of(int32_t{6}));
}

TEST_F(PlatesTest, WildcardsTravelAtTheirOffsetsBothWays)
{
    Bytes reply(224, 0);
    put_i32(reply, 0, 3);
    put_i32(reply, 4, 2);
    // Entry index 8 is the ninth and last: its enable is at 8+32 and its cr_count at 44+32.
    put_i32(reply, 8 + 4 * 8, 1);
    put_i32(reply, 44 + 4 * 8, 9);
    // A full 16-byte format with no terminator must come back as exactly 16 characters.
    put_text(reply, 80 + 16 * 8, std::string(16, 'F')); // no terminator
    daemon.reply(1207, reply);
    std::string a = R"({"chnid":3,"filter":2,"wildcards":[)";
    for (int i = 0; i < 9; ++i)
        a += std::string(i ? "," : "") + (i == 8
                                              ? R"({"enable":1,"cr_count":9,"format":")" + std::string(16, 'F') + "\"}"
                                              : std::string(R"({"enable":0,"cr_count":0,"format":""})"));
    expect_json(post("/6190", R"({"chnid":3})"), a + "]}");

    // The camera answers 1, so "FAILED" is expected, and the sent payload is still checked.
    daemon.reply(1208, bytes_of(int32_t{1}));
    expect_text(post("/6191", R"({"chnid":3,"filter":5,"wildcards":[null,{"enable":1,"cr_count":2,)"
                              R"("format":"0123456789ABCDEFGH"}]})"),
                "FAILED");
    Bytes w = daemon.messages(1208).at(0).payload;
    ASSERT_EQ(w.size(), 224u);
    // The null first entry leaves its slot zero; the second entry's 18-character format is cut to
    // 15 characters plus a terminator.
    EXPECT_EQ(i32_at(w, 4), 5);
    EXPECT_EQ(i32_at(w, 8), 0);
    EXPECT_EQ(text_at(w, 80, 16), "");
    EXPECT_EQ(i32_at(w, 12), 1);
    EXPECT_EQ(i32_at(w, 48), 2);
    EXPECT_EQ(text_at(w, 96, 16), "0123456789ABCDE");
}

} // namespace
