// The recording module through the real webcgi: holidays, record schedules
// and modes, recording options with the cameras' ANR, and the daemon's
// answers.

#include "modules/records/wire.h"
#include "store/records/cameras.h"
#include "store/records/record_schedules.h"
#include "store/store.h"
#include "tests/support/device.h"
#include "tests/support/fake_daemon.h"
#include "tests/support/json_text.h"
#include "tests/support/request_fixture.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstring>
#include <string>
#include <vector>

using nvrtest::Bytes;
using nvrtest::FakeDaemon;
using nvrtest::member_names;

namespace {

class RecordTest : public nvrtest::RequestTest {
protected:
    record rec(int channel)
    {
        record r;
        read_record(db().c_str(), &r, channel);
        return r;
    }
    camera cam(int channel)
    {
        camera c;
        read_camera(db().c_str(), &c, channel);
        return c;
    }
    // Read-modify-write of one camera row, with store_init run first. anr defaults to 0, so a call
    // without it switches ANR off.
    void set_camera(int channel, int enable, int poe, int protocol, int anr = 0)
    {
        store_init(db().c_str());
        camera c = cam(channel);
        c.enable = enable;
        c.poechannel = poe;
        c.camProtocol = protocol;
        c.anr = anr;
        write_camera(db().c_str(), &c);
    }
};

// Reads the 8-byte channel mask, in which bit n is channel n. A short payload fails the size check
// and leaves the upper bytes of m at 0.
uint64_t mask_of(const Bytes &payload)
{
    EXPECT_EQ(payload.size(), 8u);
    uint64_t m = 0;
    memcpy(&m, payload.data(), payload.size() < 8 ? payload.size() : 8);
    return m;
}

// The result is zeroed and at most sizeof(T) bytes are copied, so a short payload leaves the tail
// zero and a long one is cut.
template <class T>
T as(const Bytes &payload)
{
    T out;
    memset(&out, 0, sizeof out);
    EXPECT_EQ(payload.size(), sizeof(T));
    memcpy(&out, payload.data(), payload.size() < sizeof(T) ? payload.size() : sizeof(T));
    return out;
}

// Compact JSON text, so whole objects can be compared as strings.
std::string plain(json_object *o) { return json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN); }

// Returns nullptr when the key is absent.
json_object *at(json_object *o, const char *key)
{
    json_object *v = nullptr;
    json_object_object_get_ex(o, key, &v);
    return v;
}

// The recording options without cnt, chnid and camAnr, which each test adds itself.
const char *const kOptions = R"("prevRecordOn":1,"prevRecordDuration":5,"postRecordOn":1,"postRecordDuration":30,
    "audioEnable":1,"recordStreamType":1,"recordExpDate":7)";

} // namespace

TEST_F(RecordTest, HolidaySetThenListed)
{
    auto r = post("/6031", R"({"id":4,"name":"New year","enable":1,"type":2,"startYear":2027,"startMon":1,
        "startMDay":1,"startMWeek":0,"startWDay":5,"endYear":2027,"endMon":1,"endMDay":2,"endWDay":6})");
    nvrtest::expect_text(r, "OK");
    // A holiday write sends an empty 1401 notice and then a log with type 920 and channel 5, one
    // above id 4.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1401, 3485}));
    EXPECT_TRUE(daemon.messages(1401).at(0).payload.empty());
    EXPECT_EQ(nvrtest::LogFields::of(FakeDaemon::log_record(daemon.messages(3485).at(0))),
              (nvrtest::LogFields{204, 920, 5, "admin", "10.1.2.3"}));

    json_object *all = json_tokener_parse(get("/6030").body.c_str());
    json_object *list = at(all, "holidays");
    ASSERT_EQ(json_object_array_length(list), 32u); // a fresh store holds 32 disabled holidays
    // The answer adds "endMWeek" as 0 although the request never sent it.
    EXPECT_EQ(plain(json_object_array_get_idx(list, 4)),
              R"({"id":4,"enable":1,"name":"New year","type":2,"startYear":2027,"startMon":1,"startMDay":1,)"
              R"("startMWeek":0,"startWDay":5,"endYear":2027,"endMon":1,"endMDay":2,"endMWeek":0,"endWDay":6})");
    // Untouched entries come back with every number 0 and an empty name.
    EXPECT_EQ(plain(json_object_array_get_idx(list, 31)),
              R"({"id":31,"enable":0,"name":"","type":0,"startYear":0,"startMon":0,"startMDay":0,)"
              R"("startMWeek":0,"startWDay":0,"endYear":0,"endMon":0,"endMDay":0,"endMWeek":0,"endWDay":0})");
    json_object_put(all);
}

TEST_F(RecordTest, BadHolidaysAnswerNothingAndWriteNothing)
{
    for (const char *body : {"", "x", R"({"id":32,"enable":1,"type":0})", R"({"id":-1,"enable":1,"type":0})",
                             R"({"id":1,"enable":2,"type":0})", R"({"id":1,"enable":1,"type":-1})",
                             R"({"id":1,"enable":1})", R"({"enable":1,"type":0})"})
        nvrtest::expect_no_answer(post("/6031", body));
    EXPECT_TRUE(daemon.codes().empty());
    json_object *all = json_tokener_parse(get("/6030").body.c_str());
    EXPECT_EQ(json_object_array_length(at(all, "holidays")), 32u);
    json_object_put(all);
}

TEST_F(RecordTest, ScheduleOfSeveralChannelsRoundTripsWithAll48Slots)
{
    // Day 0: whole day; day 2: whole-day type without the flag; day 7 (the
    // holiday) uses slot 47. Channel 70 is skipped but names the log channel.
    std::string plans47 = "[";
    // Builds 48 plan slots of which only slot 47 is filled, so the last slot survives the round
    // trip.
    for (int j = 0; j < 48; ++j)
        plans47 += std::string(j ? "," : "") + (j == 47 ? R"(["23:30","24:00",3])" : "[]");
    plans47 += "]";
    auto r = post("/6041", R"({"cnt":3,"chnid":[1,5,70,9],"recordplanmode":1,"schedule":[
        {"wholedayEnable":1,"wholedayActionType":2,"plans":[["00:00","01:00",1]]},
        {"wholedayEnable":0,"plans":[]},
        {"wholedayEnable":0,"wholedayActionType":3,"plans":[["08:00","09:00",2],["10:00"]]},
        {},{},{},{},
        {"wholedayEnable":0,"plans":)" +
                               plans47 + "}]}");
    nvrtest::expect_text(r, "OK");
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1413, 1411, 3485}));
    // Bits 1 and 5 give a mask of 2 + 32 = 34. Channel 70 has no bit, and channel 9 lies past cnt
    // 3.
    const uint64_t both = (1ull << 1) | (1ull << 5);
    EXPECT_EQ(mask_of(daemon.messages(1413).at(0).payload), both); // every fresh mode is 0
    EXPECT_EQ(mask_of(daemon.messages(1411).at(0).payload), both);
    EXPECT_EQ(nvrtest::LogFields::of(FakeDaemon::log_record(daemon.messages(3485).at(0))),
              (nvrtest::LogFields{204, 907, 71, "admin", "10.1.2.3"}));
    EXPECT_EQ(rec(1).mode, 1);
    EXPECT_EQ(rec(5).mode, 1);
    EXPECT_EQ(rec(9).mode, 0); // beyond cnt

    // The channel goes in the query text "5". The answer holds only "id" and "schedule", in that
    // order.
    json_object *a = json_tokener_parse(get("/6040", "5").body.c_str());
    EXPECT_EQ(member_names(a), (std::vector<std::string>{"id", "schedule"}));
    EXPECT_EQ(plain(at(a, "id")), "5");
    json_object *days = at(a, "schedule");
    ASSERT_EQ(json_object_array_length(days), 8u);
    json_object *d0 = json_object_array_get_idx(days, 0);
    EXPECT_EQ(member_names(d0), (std::vector<std::string>{"wholedayEnable", "wholedayActionType", "plans"}));
    EXPECT_EQ(plain(at(d0, "wholedayActionType")), "2");
    // One plan was sent, yet the answer always holds 48 slots.
    ASSERT_EQ(json_object_array_length(at(d0, "plans")), 48u);
    EXPECT_EQ(plain(json_object_array_get_idx(at(d0, "plans"), 0)),
              R"({"startTime":"00:00","endTime":"01:00","actionType":1})");
    json_object *d2 = json_object_array_get_idx(days, 2);
    // With wholedayEnable 0 the action type reads back 0 although 3 was sent. The plan ["10:00"]
    // has no end, so it comes back with endTime "(null)" and actionType 0.
    EXPECT_EQ(plain(at(d2, "wholedayEnable")) + plain(at(d2, "wholedayActionType")), "00");
    EXPECT_EQ(plain(json_object_array_get_idx(at(d2, "plans"), 1)),
              R"J({"startTime":"10:00","endTime":"(null)","actionType":0})J");
    json_object *d7 = json_object_array_get_idx(days, 7);
    EXPECT_EQ(plain(json_object_array_get_idx(at(d7, "plans"), 47)),
              R"({"startTime":"23:30","endTime":"24:00","actionType":3})");
    json_object_put(a);

    // Channels outside the mask keep their schedule.
    json_object *other = json_tokener_parse(get("/6040", "9").body.c_str());
    json_object *o0 = json_object_array_get_idx(at(other, "schedule"), 0);
    // Channel 9 still holds the fresh empty plan: "" times and action 0.
    EXPECT_EQ(plain(json_object_array_get_idx(at(o0, "plans"), 0)), R"({"startTime":"","endTime":"","actionType":0})");
    json_object_put(other);
}

TEST_F(RecordTest, ScheduleCountBeyondTheArrayUsesOnlyItsEntries)
{
    // A missing entry must not select channel 0; no value read logs no channel.
    nvrtest::expect_text(post("/6041", R"({"cnt":5,"chnid":[3],"recordplanmode":0,"schedule":[]})"), "OK");
    // cnt 5 with one entry puts only bit 3 (value 8) in the mask. Mode 0 leaves the 1413 mask
    // empty, where mode 1 set both bits in the test above.
    EXPECT_EQ(mask_of(daemon.messages(1411).at(0).payload), 1ull << 3);
    EXPECT_EQ(mask_of(daemon.messages(1413).at(0).payload), 0u);
    daemon.clear();
    // With no "chnid" the mask is empty, the log names channel 0 and row 0 keeps mode 0.
    nvrtest::expect_text(post("/6041", R"({"cnt":2,"recordplanmode":2})"), "OK");
    EXPECT_EQ(mask_of(daemon.messages(1411).at(0).payload), 0u);
    EXPECT_EQ(FakeDaemon::log_record(daemon.messages(3485).at(0)).channel, 0);
    EXPECT_EQ(rec(0).mode, 0);
    daemon.clear();
    // "cnt" missing, channel 64 and channel -1 get no answer.
    nvrtest::expect_no_answer(post("/6041", R"({"chnid":[1]})"));
    nvrtest::expect_no_answer(get("/6040", "64"));
    nvrtest::expect_no_answer(get("/6040", "-1"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(RecordTest, ModesApplyByPositionOrNotAtAll)
{
    auto r = post("/6043", R"({"records":[{"id":0,"mode":2},{"id":1,"mode":1},{"id":2,"mode":0}]})");
    nvrtest::expect_text(r, "OK");
    // Here the log comes before the three 1407 notices; the third notice carries channel 2.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{3485, 1407, 1407, 1407}));
    EXPECT_EQ(nvrtest::LogFields::of(FakeDaemon::log_record(daemon.messages(3485).at(0))),
              (nvrtest::LogFields{204, 905, 0, "admin", "10.1.2.3"}));
    EXPECT_EQ(daemon.messages(1407).at(2).payload, nvrtest::bytes_of(int32_t{2}));
    EXPECT_EQ(rec(0).mode, 2);
    EXPECT_EQ(rec(1).mode, 1);

    json_object *list = json_tokener_parse(get("/6042").body.c_str());
    json_object *records = at(list, "records");
    // One entry for each of the 32 cameras of a fresh store.
    ASSERT_EQ(json_object_array_length(records), 32u); // "max_cameras" of a fresh store
    EXPECT_EQ(plain(json_object_array_get_idx(records, 0)), R"({"id":0,"mode":2})");
    json_object_put(list);

    daemon.clear();
    std::string too_long = R"({"records":[)";
    for (int i = 0; i < 65; ++i)
        too_long += std::string(i ? "," : "") + R"({"id":0,"mode":1})";
    too_long += "]}";
    // Each of these bodies is answered "ERROR": a mode of 3 in the middle of the list, id 64, an
    // entry without id, and 65 entries. Row 0 still holds mode 2 afterwards, so the first body's
    // {"id":0,"mode":1} was not applied either.
    for (const std::string &body :
         {std::string(R"({"records":[{"id":0,"mode":1},{"id":1,"mode":3},{"id":2,"mode":1}]})"),
          std::string(R"({"records":[{"id":64,"mode":1}]})"), std::string(R"({"records":[{"mode":1}]})"), too_long})
        nvrtest::expect_text(post("/6043", body), "ERROR");
    // A body that is not JSON gets no answer at all.
    nvrtest::expect_no_answer(post("/6043", "x"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_EQ(rec(0).mode, 2);
    EXPECT_EQ(rec(2).mode, 0);
}

TEST_F(RecordTest, OptionsOfSeveralChannelsAndTheAnrRules)
{
    // 1 enabled ONVIF, 2 disabled, 3 on PoE, 4 RTSP, 5 with ANR on already.
    set_camera(1, 1, 0, 0);
    set_camera(2, 0, 0, 0);
    set_camera(3, 1, 4, 0);
    set_camera(4, 1, 0, 1);
    set_camera(5, 0, 0, 1, 1);
    records::AnrSetReply reply{};
    reply.count = 1;
    reply.flag = 1;
    reply.results[0] = 5;
    daemon.reply(2285, nvrtest::bytes_of(reply));

    // cnt 7 covers every entry: channel 1 twice and channel 99.
    auto r = post("/6045", std::string("{") + kOptions + R"(,"cnt":7,"chnid":[1,2,3,4,5,1,99],"camAnr":1})");
    nvrtest::expect_output(r, std::string(nvrtest::JSON_HEADER) +
                                  "{ \"resp\": -1 }"); // a single failing camera fails the request
    // The channel list 1310 goes first, then the log, then the ANR request 2285.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1310, 3485, 2285}));
    auto list = as<records::ChannelList>(daemon.messages(1310).at(0).payload);
    EXPECT_EQ(list.count, 5); // channel 1 once
    // 99 is dropped along with the repeated 1, and the sixth slot stays 0.
    EXPECT_EQ(std::vector<int32_t>(list.channels, list.channels + 6), (std::vector<int32_t>{1, 2, 3, 4, 5, 0}));
    auto anr = as<records::AnrSet>(daemon.messages(2285).at(0).payload);
    EXPECT_EQ(anr.count, 1);
    // Only channel 1 is sent for ANR: 2 is disabled, 3 is on PoE channel 4, 4 uses protocol 1, and
    // 5 already has ANR on.
    EXPECT_EQ(anr.channels[0], 1);
    EXPECT_EQ(anr.anr, 1);
    EXPECT_EQ(nvrtest::LogFields::of(FakeDaemon::log_record(daemon.messages(3485).at(0))),
              (nvrtest::LogFields{204, 906, 0, "admin", "10.1.2.3"}));
    // Channel 1's stored ANR is 1 even though the daemon's reply made the request fail.
    EXPECT_EQ((std::vector<int>{cam(1).anr, cam(2).anr, cam(3).anr, cam(4).anr, cam(5).anr}),
              (std::vector<int>{1, 0, 0, 0, 1}));
    // The options reach disabled camera 2 as well, while channel 6 is not listed and keeps 0.
    EXPECT_EQ(cam(2).record_stream, 1);
    EXPECT_EQ(cam(6).record_stream, 0);
    EXPECT_EQ(rec(4).postRecordDuration, 30);
    EXPECT_EQ(rec(6).postRecordDuration, 0);

    // /6044 merges the record options with the camera's ANR, enable, protocol and PoE fields.
    auto g = get("/6044", "1");
    nvrtest::expect_output(
        g, std::string(nvrtest::JSON_HEADER) +
               "{ \"id\": 1, \"prevRecordOn\": 1, \"prevRecordDuration\": 5, \"postRecordOn\": 1, "
               "\"postRecordDuration\": 30, \"audioEnable\": 1, \"recordStreamType\": 1, \"recordExpDate\": 7, "
               "\"cameraAnr\": 1, \"camEnable\": 1, \"camProtocol\": 0, \"poeChannel\": 0 }");

    // Off switches any camera whose setting differs.
    daemon.clear();
    // Only channel 5 has ANR on, so asking for off sends channel 5 alone and leaves channel 2 out.
    reply.flag = 0;
    daemon.reply(2285, nvrtest::bytes_of(reply));
    nvrtest::expect_output(post("/6045", std::string("{") + kOptions + R"(,"cnt":2,"chnid":[5,2],"camAnr":0})"),
                           std::string(nvrtest::JSON_HEADER) + "{ \"resp\": 0 }");
    anr = as<records::AnrSet>(daemon.messages(2285).at(0).payload);
    EXPECT_EQ(anr.count, 1);
    EXPECT_EQ(anr.channels[0], 5);
    EXPECT_EQ(cam(5).anr, 0);
}

TEST_F(RecordTest, BadOptionsAnswerNothing)
{
    const std::string base = R"("cnt":1,"chnid":[1],"camAnr":0)";
    // Refused bodies: one that is not JSON, options without the channel fields, channel fields
    // without options, prevRecordOn 2, a negative prevRecordDuration and recordStreamType 3.
    for (
        const std::string &body :
        {std::string("x"), "{" + std::string(kOptions) + "}", "{" + base + "}",
         "{" + base +
             R"(,"prevRecordOn":2,"prevRecordDuration":5,"postRecordOn":1,"postRecordDuration":3,"audioEnable":1,"recordStreamType":1})",
         "{" + base +
             R"(,"prevRecordOn":1,"prevRecordDuration":-5,"postRecordOn":1,"postRecordDuration":3,"audioEnable":1,"recordStreamType":1})",
         "{" + base +
             R"(,"prevRecordOn":1,"prevRecordDuration":5,"postRecordOn":1,"postRecordDuration":3,"audioEnable":1,"recordStreamType":3})"})
        nvrtest::expect_no_answer(post("/6045", body));
    nvrtest::expect_no_answer(get("/6044", "64"));
    nvrtest::expect_no_answer(get("/6046", "64"));
    EXPECT_TRUE(daemon.codes().empty());
    // Channel 1 keeps its fresh post-record duration, since none of the bodies was stored.
    EXPECT_EQ(rec(1).postRecordDuration, 0);
}

TEST_F(RecordTest, DaemonAnswersOfAnrSupportAndStreamLists)
{
    daemon.reply(2286, nvrtest::bytes_of(std::vector<int32_t>{7, 1}));
    // The query " +7x" reads as channel 7: leading space and plus sign are accepted and trailing
    // text is ignored. The request carries 7 as one int32.
    nvrtest::expect_output(get("/6046", " +7x"),
                           std::string(nvrtest::JSON_HEADER) + "{ \"chnid\": 7, \"support\": 1 }");
    EXPECT_EQ(daemon.messages(2286).at(0).payload, nvrtest::bytes_of(int32_t{7}));

    records::StreamListReply lists{};
    lists.primary[0] = 3;
    lists.primary[1] = 4;
    lists.secondary[1] = 9;
    lists.size = 2;
    daemon.reply(3218, nvrtest::bytes_of(lists));
    // secondary[0] was never set and comes back as 0.
    nvrtest::expect_output(get("/6047"), std::string(nvrtest::JSON_HEADER) +
                                             "{ \"primary\": [ 3, 4 ], \"secondary\": [ 0, 9 ], \"size\": 2 }");
    // The stream-list request carries no payload.
    EXPECT_TRUE(daemon.messages(3218).at(0).payload.empty());

    // A size past the lists reads only the 64 entries they hold.
    lists.size = 1000;
    daemon.reply(3218, nvrtest::bytes_of(lists));
    json_object *a = json_tokener_parse(get("/6047").body.c_str());
    EXPECT_EQ(json_object_array_length(at(a, "primary")), 64u);
    EXPECT_EQ(plain(at(a, "size")), "64");
    json_object_put(a);
}
