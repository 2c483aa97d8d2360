// RS-485 port settings, speeds and tours kept in the store, and the tour
// uploads: "/6050" to "/6057".

#include "tests/ptz/ptz_fixture.h"

#include <cstring>
#include <string>

using namespace ptztest;

namespace {

// Each value here differs from the factory row that channel 15 answers below (connectType 0,
// baudRate 9600, dataBits 8, stopBits 1, parityType 0, protocol 0, address 1), so a stored write
// can be told apart from an untouched row.
const char *const kPort =
    R"("connectType":1,"baudRate":4800,"dataBits":7,"stopBits":2,"parityType":1,"protocol":13,"address":5)";

// "cnt" is written separately from the "chnid" array, so a test can make it larger or smaller than
// the array; port_body("[1,70,3]", 4) gives {"cnt":4,"chnid":[1,70,3],"connectType":1,...}.
std::string port_body(const std::string &channels, int cnt, const std::string &port = kPort)
{
    return R"({"cnt":)" + std::to_string(cnt) + R"(,"chnid":)" + channels + "," + port + "}";
}

// Expected stored row for a channel after kPort is posted. It is value-initialised so that fields
// and padding the request does not set are zero, which the byte comparison in same_port needs.
ptz_port port_record(int chn)
{
    ptz_port p{};
    p.camId = chn;
    p.baudRate = 4800;
    p.dataBits = 7;
    p.stopBits = 2;
    p.parityType = 1;
    p.protocol = 13;
    p.address = 5;
    p.connectType = 1;
    return p;
}

// Compares the whole struct byte for byte, padding included, so both rows must come from fully
// initialised storage.
bool same_port(const ptz_port &a, const ptz_port &b) { return memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST_F(PtzTest, PortSettingsAreStoredForEachListedChannelAndReadBack)
{
    // Channel 0 is read first so the end of the test can show that the absent fourth "chnid" entry
    // wrote nothing to it.
    ptz_port before;
    read_ptz_port(d(), &before, 0);
    // 70 is no channel; the missing fourth element is not channel 0.
    expect_text(post("/6051", port_body("[1,70,3]", 4)), "OK");
    for (int chn : {1, 3}) {
        ptz_port p;
        read_ptz_port(d(), &p, chn);
        EXPECT_TRUE(same_port(p, port_record(chn))) << chn;
    }
    ptz_port after;
    read_ptz_port(d(), &after, 0);
    EXPECT_TRUE(same_port(after, before));
    // Each stored channel gives a 1252 notice followed by its log, in list order; channel 70 gives
    // neither.
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1252, CGI_LOG_CODE, 1252, CGI_LOG_CODE}));
    auto notices = daemon.messages(1252);
    // Each notice carries only the stored channel as one int32.
    EXPECT_EQ(notices[0].payload, bytes_of(int32_t{1}));
    EXPECT_EQ(notices[1].payload, bytes_of(int32_t{3}));
    // Param type 904 with log channel one above the stored channel: 1 logs 2, and 3 logs 4.
    EXPECT_EQ(logs(), (std::vector<LogFields>{ptz_log(904, 2), ptz_log(904, 4)}));

    // "cnt" below the array's length takes the first ones only.
    daemon.clear();
    // With cnt 1 only channel 5 is used, so exactly one notice is sent although the array holds
    // two channels.
    expect_text(post("/6051", port_body("[5,6]", 1)), "OK");
    EXPECT_EQ(daemon.messages(1252).size(), 1u);

    expect_json(post("/6050", R"({"chnid":3})"),
                R"({"camId":3,"connectType":1,"baudRate":4800,"dataBits":7,"stopBits":2,"parityType":1,)"
                R"("protocol":13,"address":5})");
    // A fresh channel answers its factory row.
    expect_json(post("/6050", R"({"chnid":15})"),
                R"({"camId":15,"connectType":0,"baudRate":9600,"dataBits":8,"stopBits":1,"parityType":0,)"
                R"("protocol":0,"address":1})");
}

TEST_F(PtzTest, PortSettingsRefuseBadInput)
{
    // /6050 answers a JSON error for channels 16 and -1, for a body that names "camId" instead of
    // "chnid", and for a body that is not JSON.
    for (const char *body : {R"({"chnid":16})", R"({"chnid":-1})", R"({"camId":1})", "x"}) {
        SCOPED_TRACE(body);
        expect_json_error(post("/6050", body));
    }
    // The snapshot lets the test prove that no refused body wrote anything.
    const std::string before = store_snapshot();
    // Each body breaks one rule: a "chnid" array without "cnt", connectType 2, a negative
    // baudRate, dataBits 4 or 9, parityType 3, protocol 14 (13 is accepted above), or no address.
    const std::string cases[] = {
        "not json",
        R"({"chnid":[1],"connectType":0,"baudRate":1,"dataBits":8,"stopBits":1,"parityType":0,"protocol":0,"address":0})",
        port_body("[1]", 1,
                  R"("connectType":2,"baudRate":1,"dataBits":8,"stopBits":1,"parityType":0,"protocol":0,"address":0)"),
        port_body("[1]", 1,
                  R"("connectType":0,"baudRate":-1,"dataBits":8,"stopBits":1,"parityType":0,"protocol":0,"address":0)"),
        port_body("[1]", 1,
                  R"("connectType":0,"baudRate":1,"dataBits":4,"stopBits":1,"parityType":0,"protocol":0,"address":0)"),
        port_body("[1]", 1,
                  R"("connectType":0,"baudRate":1,"dataBits":9,"stopBits":1,"parityType":0,"protocol":0,"address":0)"),
        port_body("[1]", 1,
                  R"("connectType":0,"baudRate":1,"dataBits":8,"stopBits":1,"parityType":3,"protocol":0,"address":0)"),
        port_body("[1]", 1,
                  R"("connectType":0,"baudRate":1,"dataBits":8,"stopBits":1,"parityType":0,"protocol":14,"address":0)"),
        port_body("[1]", 1, R"("connectType":0,"baudRate":1,"dataBits":8,"stopBits":1,"parityType":0,"protocol":0)"),
    };
    for (const std::string &body : cases) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/6051", body));
    }
    // A refused body sends neither a notice nor a log.
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(PtzTest, SpeedsAreStoredUnderTheirChannel)
{
    // A channel without a row is stored under its own channel, never row 0.
    ptz_speed key{};
    key.chn = 12;
    // The row for channel 12 is removed first, so the write below has to create it rather than
    // update an existing one.
    store_delete_rows(d(), &ptz_speed_family, &key, 1);
    ptz_speed zero_before;
    // Channel 0 is read first so the test can show that the new row did not land there.
    read_ptz_speed(d(), &zero_before, 0);

    // The speed read back from the body key "foucs_speed" is the one checked in the row's
    // focus_speed field.
    expect_text(post("/6054", R"({"camId":12,"pan_speed":3,"tilt_speed":4,"zoom_speed":5,"foucs_speed":6})"), "OK");
    ptz_speed s;
    ASSERT_EQ(read_ptz_speed(d(), &s, 12), 0);
    EXPECT_EQ((std::vector<int32_t>{s.chn, s.pan_speed, s.tilt_speed, s.zoom_speed, s.focus_speed}),
              (std::vector<int32_t>{12, 3, 4, 5, 6}));
    ptz_speed zero_after;
    read_ptz_speed(d(), &zero_after, 0);
    EXPECT_EQ(memcmp(&zero_before, &zero_after, sizeof s), 0);
    // The log channel is 13, one above camId 12.
    EXPECT_EQ(logs(), (std::vector<LogFields>{ptz_log(904, 13)}));
    expect_json(post("/6053", R"({"camId":12})"), R"({"pan_speed":3,"tilt_speed":4,"zoom_speed":5,"foucs_speed":6})");

    // Absent speeds are 0.
    expect_text(post("/6054", R"({"camId":12,"pan_speed":1})"), "OK");
    expect_json(post("/6053", R"({"camId":12})"), R"({"pan_speed":1,"tilt_speed":0,"zoom_speed":0,"foucs_speed":0})");

    daemon.clear();
    const std::string before = store_snapshot();
    // camId 64 and -1 are outside the accepted channels, and "x" is not JSON; none of them gets an
    // answer.
    for (const char *body : {R"({"camId":64,"pan_speed":1})", R"({"camId":-1,"pan_speed":1})", "x"}) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/6054", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(PtzTest, TourUploadReplacesTheFirstRowsAndKeepsTheRest)
{
    // Rows 0 to 4 of tour index 1 are seeded with 10+r, 20+r and 30+r so the test can see which
    // rows the upload replaces.
    ptz_tour seed = tour_row(4);
    for (int r = 0; r < 5; ++r)
        seed.tour[1][r] = ptz_tour_point{10 + r, 20 + r, 30 + r};
    ASSERT_EQ(write_ptz_tour(d(), &seed, 4), 0);

    // tourid 2 selects tour index 1. rowsize 2 uses only the first two path points, so the third
    // point, {"preset":5}, is neither stored nor sent.
    expect_text(post("/6055", R"({"chn":4,"tourid":2,"rowsize":2,"path":[)"
                              R"({"preset":7,"time":8,"speed":9},{"preset":1,"time":2,"speed":3},{"preset":5}]})"),
                "OK");
    ptz_tour t = tour_row(4);
    EXPECT_EQ(t.tour[1][0].preset_id, 7);
    EXPECT_EQ(t.tour[1][0].time, 8);
    EXPECT_EQ(t.tour[1][0].speed, 9);
    EXPECT_EQ(t.tour[1][1].preset_id, 1);
    // Rows 2 to 4 keep their seeded presets 12, 13 and 14.
    for (int r = 2; r < 5; ++r)
        EXPECT_EQ(t.tour[1][r].preset_id, 10 + r) << r;
    // The other tour of the row is left as seeded.
    EXPECT_EQ(memcmp(t.tour[0], seed.tour[0], sizeof t.tour[0]), 0);

    Bytes p = sent(1264);
    // 588 bytes is a 12-byte header (channel, tourid, rowsize) plus 48 points of 12 bytes each.
    // Points start at offset 12 as preset, time, speed triples, so row 1's preset is at 24 and row
    // 2's at 12 + 2*12 = 36.
    ASSERT_EQ(p.size(), 588u);
    EXPECT_EQ(i32_at(p, 0), 4);
    EXPECT_EQ(i32_at(p, 4), 2);
    EXPECT_EQ(i32_at(p, 8), 2);
    EXPECT_EQ((std::vector<int32_t>{i32_at(p, 12), i32_at(p, 16), i32_at(p, 20), i32_at(p, 24)}),
              (std::vector<int32_t>{7, 8, 9, 1}));
    EXPECT_EQ(i32_at(p, 36), 0); // row 2 is not sent
    // The log channel is 5, one above channel 4.
    EXPECT_EQ(logs(), (std::vector<LogFields>{ptz_log(904, 5)}));

    // A path shorter than rowsize uploads the rows it has.
    daemon.clear();
    // rowsize 40 with one path point sends a count of 1. Row 1 still holds preset 1 from the
    // upload above, so rows past the path are kept.
    expect_text(post("/6055", R"({"chn":4,"tourid":2,"rowsize":40,"path":[{"preset":2,"time":1,"speed":1}]})"), "OK");
    EXPECT_EQ(i32_at(sent(1264), 8), 1);
    EXPECT_EQ(tour_row(4).tour[1][1].preset_id, 1);
}

TEST_F(PtzTest, TourRequestsOutsideTheTourRecordWriteAndSendNothing)
{
    // Among the refused values are tourid 0 and 9, rowsize 49 and -1 beside the 48 rows a tour
    // holds, channel 64 and channel -1.
    const std::string before = store_snapshot();
    const struct {
        const char *path, *body;
    } cases[] = {
        {"/6055", R"({"chn":1,"tourid":0,"rowsize":1,"path":[{"preset":1}]})"},
        {"/6055", R"({"chn":1,"tourid":9,"rowsize":1,"path":[{"preset":1}]})"},
        {"/6055", R"({"chn":1,"tourid":1,"rowsize":49,"path":[{"preset":1}]})"},
        {"/6055", R"({"chn":1,"tourid":1,"rowsize":-1,"path":[{"preset":1}]})"},
        {"/6055", R"({"chn":64,"tourid":1,"rowsize":1,"path":[{"preset":1}]})"},
        {"/6055", "x"},
        {"/6056", R"({"chn":1,"tourid":9,"rowsize":1,"path":[{"preset":1}]})"},
        {"/6056", R"({"chn":1,"tourid":1,"rowsize":49,"path":[{"preset":1}]})"},
        {"/6056", R"({"chn":64,"tourid":1,"rowsize":1,"path":[{"preset":1}]})"},
        {"/6056", "x"},
        {"/6057", R"({"chn":1,"tourid":0})"},
        {"/6057", R"({"chn":1,"tourid":9})"},
        {"/6057", R"({"chn":-1,"tourid":1})"},
        {"/6057", "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        expect_no_answer(post(c.path, c.body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(PtzTest, FisheyeTourIsUploadedNotStored)
{
    const std::string before = store_snapshot();
    expect_text(post("/6056", R"({"chn":3,"tourid":3,"streamId":2,"rowsize":2,"path":[)"
                              R"({"preset":7,"time":8,"speed":9},{"preset":4,"time":5,"speed":6}]})"),
                "OK");
    EXPECT_TRUE(store_unchanged_since(before));
    Bytes p = sent(1269);
    // 4620 bytes is a 12-byte header plus 8 tours of 576 bytes. Each tour holds three arrays of 48
    // int32 (presets, then times, then speeds, 192 bytes each), so tour 3 starts at 12 + 2*576 =
    // 1164.
    ASSERT_EQ(p.size(), 4620u);
    EXPECT_EQ(i32_at(p, 0), 3);
    EXPECT_EQ(i32_at(p, 4), 2);
    EXPECT_EQ(i32_at(p, 8), 2);
    const size_t tour = 12 + 2 * 576; // tour 3: preset ids, times, speeds of 48 each
    EXPECT_EQ((std::vector<int32_t>{i32_at(p, tour), i32_at(p, tour + 4), i32_at(p, tour + 192), i32_at(p, tour + 196),
                                    i32_at(p, tour + 384), i32_at(p, tour + 388)}),
              (std::vector<int32_t>{7, 4, 8, 5, 9, 6}));
    // Every byte of tours 1 and 2 is zero; the upload fills only the tour it names.
    for (size_t at = 12; at < tour; at += 4)
        ASSERT_EQ(i32_at(p, at), 0) << at;
    // The log channel is 4, one above chn 3.
    EXPECT_EQ(logs(), (std::vector<LogFields>{ptz_log(904, 4)}));
}

TEST_F(PtzTest, TourClearRemovesThePresetsAndKeepsTimesAndSpeeds)
{
    ptz_tour seed = tour_row(2);
    // Tours 7 and 8 (indexes 6 and 7) are both seeded, so the test can show that the clear touches
    // only the tour it names.
    for (int r = 0; r < 48; ++r) {
        seed.tour[7][r] = ptz_tour_point{r + 1, 5, 6};
        seed.tour[6][r] = ptz_tour_point{r + 1, 5, 6};
    }
    ASSERT_EQ(write_ptz_tour(d(), &seed, 2), 0);
    // tourid 8 clears tour index 7.
    expect_text(post("/6057", R"({"chn":2,"tourid":8,"fisheyeType":1,"streamId":4})"), "OK");
    ptz_tour t = tour_row(2);
    for (int r = 0; r < 48; ++r) {
        EXPECT_EQ(t.tour[7][r].preset_id, 0);
        EXPECT_EQ(t.tour[7][r].time, 5);
        EXPECT_EQ(t.tour[7][r].speed, 6);
    }
    EXPECT_EQ(memcmp(t.tour[6], seed.tour[6], sizeof t.tour[6]), 0);
    // 32-byte clear request: channel 2 at 0, tourid 8 at 4, zero at 8 and 20, fisheyeType 1 at 24
    // and streamId 4 at 28.
    Bytes p = sent(1257);
    ASSERT_EQ(p.size(), 32u);
    EXPECT_EQ((std::vector<int32_t>{i32_at(p, 0), i32_at(p, 4), i32_at(p, 8), i32_at(p, 20), i32_at(p, 24),
                                    i32_at(p, 28)}),
              (std::vector<int32_t>{2, 8, 0, 0, 1, 4}));
    // The log channel is 3, one above channel 2.
    EXPECT_EQ(logs(), (std::vector<LogFields>{ptz_log(904, 3)}));
}
