// The contract of the playback module's waited requests (and "/2013"), one
// row each. "/4001" and "/4020" wait twice (open, then the stream source)
// and "/4013" streams for its whole budget; their tests are elsewhere.

#include "modules/playback/wire.h"
#include "tests/support/contract.h"
#include "tests/support/wire_bytes.h"

using namespace nvrtest;

namespace {

// Packs the ints in order, four bytes each, as a raw reply payload.
Bytes i32s(std::vector<int32_t> v) { return bytes_of(v); }

// One SearchResult record: camera 2 at offset 0, sid 31 at 4, record type 1 at 20 and the two
// times at 24 and 44; these become camId, sid, recordType and the section times in search_answer,
// with lock left 0.
Bytes search_reply()
{
    Bytes r(sizeof(playback::SearchResult), 0);
    put_i32(r, 0, 2);
    put_i32(r, 4, 31);
    put_i32(r, 20, 1);
    put_text(r, 24, "2026-12-01 08:00:00");
    put_text(r, 44, "2026-12-01 09:00:00");
    return r;
}

// A LiveReply with 554 at offset 4 and the address text at 96; every other field stays zero, so
// the /4010 answer has direct 0 and an empty resPath.
Bytes live_reply()
{
    Bytes r(sizeof(playback::LiveReply), 0);
    put_i32(r, 0, 3);
    put_i32(r, 4, 554);
    put_text(r, 96, "rtsp");
    return r;
}

// One row per request: the code it must send, the reply the fake daemon gives and the exact
// answer. As requests_test.cpp shows, a reply shorter than record_size gives short_answer (NO
// MATCHES for /4000), and a body that is no JSON gives not_json_answer: nothing for /4000, the CGI
// error for /4025.
std::vector<WaitedRequest> rows()
{
    const std::string search_answer =
        R"({"status":"OK","camId":2,"sectionNum":1,"sid":31,"section":[{"startTime":"2026-12-01 08:00:00",)"
        R"("endTime":"2026-12-01 09:00:00","recordType":1,"lock":0}]})";
    // Brightness sits at offset 4 of the colour reply, so setting it to 1 gives brightness 1 and
    // every other value 0.
    Bytes colours(sizeof(playback::ColourReply), 0);
    put_i32(colours, 4, 1);
    // 132 bytes: an int at offset 0, then one per day at offset 4 times the day, so offset 4 marks
    // day 1 and the answer is 31 entries with only the first set to 1.
    Bytes days(132, 0);
    put_i32(days, 4, 1);
    // /4002 is the only GET row; its body "5" is the query, and a reply of -1 answers the CGI
    // error. /4018 with no whole record gives an empty rtspaddr list, and /3004 answers BUSY for a
    // reply of 1.
    return {
        {.path = "/4000",
         .body = R"({"channelId":2,"sid":-1,"streamType":0,"time":"a","endTime":"b"})",
         .code = 1159,
         .reply = search_reply(),
         .answer = answer::json(search_answer),
         .record_size = sizeof(playback::SearchResult),
         .short_answer = answer::json(R"({"status":"NO MATCHES"})"),
         .not_json_answer = answer::none()},
        {.path = "/4023",
         .body = R"({"sid":31,"page":1})",
         .code = 1161,
         .reply = search_reply(),
         .answer = answer::json(search_answer),
         .record_size = sizeof(playback::SearchResult),
         .short_answer = answer::json(R"({"status":"NO MATCHES"})"),
         .not_json_answer = answer::none()},
        {.path = "/4002",
         .body = "5",
         .code = 1153,
         .reply = i32s({-1}),
         .answer = answer::json_error(),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .method = "GET"},
        {.path = "/4009",
         .body = R"({"num":1,"sid":[3],"chnid":[1],"jumpTime":"t"})",
         .code = 1171,
         .reply = i32s({0}),
         .answer = answer::json(R"({"status":"OK"})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/4010",
         .body = R"({"id":3,"streamType":0,"streamFrom":0})",
         .code = 3500,
         .reply = live_reply(),
         .answer = answer::json(R"({"status":"OK","port":554,"direct":0,"rtspAddr":"rtsp","resPath":""})"),
         .record_size = sizeof(playback::LiveReply),
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/3000",
         .body = R"({"chnid":1})",
         .code = 3002,
         .reply = colours,
         .answer = answer::json(R"({"status":"OK","brightness":1,"contrast":0,"saturation":0,"Sharpness":0,)"
                                R"("NoiseReduction":0,"i2ddnr":0})"),
         .record_size = sizeof(playback::ColourReply),
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/4018",
         .code = 3503,
         .reply = Bytes(playback::STREAM_ADDRESS_RECORD, 0),
         .answer = answer::json(
             R"({"rtspaddr":[{"ipc":{"main":"","sub":""},"nvr":{"mainUsername":"","mainPassword":"",)"
             R"("mainPort":0,"mainExternalPort":0,"mainDDNSPort":0,"mainResPath":"","mainExternalHttpPort":0,)"
             R"("mainDDNSHttpPort":0,"subUsername":"","subPassword":"","subPort":0,"subExternalPort":0,)"
             R"("subDDNSPort":0,"subResPath":"","subExternalHttpPort":0,"subDDNSHttpPort":0}}]})"),
         .record_size = playback::STREAM_ADDRESS_RECORD,
         .short_answer = answer::json(R"({"rtspaddr":[]})")},
        {.path = "/4021",
         .code = 3506,
         .reply = i32s({81, 82}),
         .answer = answer::json(R"({"upnp_extern_port":81,"ddns_extern_port":82})"),
         .record_size = 8,
         .short_answer = answer::json_error()},
        {.path = "/4025",
         .body = R"({"ch":1,"sid":2})",
         .code = 1176,
         .reply = i32s({1, 2, 3}),
         .answer = answer::json(R"({"ch":1,"sid":2,"state":3,"status":"OK"})"),
         .record_size = 12,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/4026",
         .body = R"({"ch":1,"sid":2})",
         .code = 1177,
         .reply = i32s({1, 2, 4}),
         .answer = answer::json(R"({"ch":1,"sid":2,"state":4})"),
         .record_size = 12,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/3004",
         .code = 4011,
         .reply = i32s({1}),
         .answer = answer::json(R"({"status":"BUSY"})"),
         .record_size = 4,
         .short_answer = answer::json_error()},
        {.path = "/2013",
         .body = R"({"time":"2026-12-01 00:00:00","chnid":0,"streamType":0})",
         .code = 3493,
         .reply = days,
         .answer = answer::json("[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]"),
         .record_size = 132,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
    };
}

} // namespace

// Each row becomes its own case of the shared WaitedRequestContract suite, named by contract_name.
INSTANTIATE_TEST_SUITE_P(PlaybackContract, WaitedRequestContract, ::testing::ValuesIn(contract_rows(rows())),
                         contract_name);
