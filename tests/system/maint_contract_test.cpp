// The waited maintenance and device-log requests on the shared contract.
// The log export ("/1003") answers with a file name that carries the time:
// its cases are in devlog_test.cpp.

#include "daemon/ipc.h"
#include "modules/system/maint_wire.h"
#include "tests/support/contract.h"
#include "tests/support/wire_bytes.h"

#include <cstring>

using namespace nvrtest;

namespace {

// Search body for main type 4, sub type 10, one year, first page and channel mask "1"; only the
// "/1002" row uses it.
const char kSearch[] = R"({"language":"en","mainType":4,"subTypeArr":[10],"startTime":"2026-01-01 00:00:00",)"
                       R"("endTime":"2026-12-31 23:59:59","curPageNum":1,"chnMask":"1"})";

// A zeroed reply of exactly sizeof(maint::LogSearchReply) reads as count 0 with an empty log
// array.
Bytes empty_page() { return Bytes(sizeof(maint::LogSearchReply), 0); }

std::string page_answer() { return R"({"count":0,"num":0,"curPageNum":1,"log":[]})"; }

std::vector<WaitedRequest> maint_rows()
{
    // sent_codes lists the daemon codes in the order the handler sends them, with CGI_LOG_CODE as
    // the log message. In "/1010", reply 1 answers "OK" and the handler then sends 1703, while a
    // short reply answers "0". The all-zero 328-byte "/6087" record gives state 0 and empty texts.
    // A short "/1002" reply gives a JSON header over a bare ERROR body.
    std::vector<WaitedRequest> rows = {
        // Recorder image: success and restart; a reply without a status is
        // no success either.
        {.path = "/1010",
         .body = "temp & x=1",
         .code = 1713,
         .reply = bytes_of(int32_t{1}),
         .answer = answer::text("OK"),
         .record_size = 4,
         .short_answer = answer::text("0"),
         .sent_codes = {CGI_LOG_CODE, 1713, CGI_LOG_CODE, 1703}},
        {.path = "/6088",
         .body = "",
         .code = 1713,
         .reply = bytes_of(int32_t{6}),
         .answer = answer::json(R"({"res":6})"),
         .record_size = 4,
         .short_answer = answer::text_error(),
         .sent_codes = {1721, CGI_LOG_CODE, 1713}},
        {.path = "/6083",
         .body = R"({"chnid":2,"reset":0})",
         .code = 3350,
         .reply = bytes_of(maint::CameraUpgradeResult{2, 1}),
         .answer = answer::json(R"({"chnid":2,"status":1})"),
         .record_size = 8,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/6085",
         .body = R"({"type":1,"url":"http://x/fw.bin"})",
         .code = 1716,
         .reply = bytes_of(int32_t{0}),
         .answer = answer::json(R"({"res":0})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/6086",
         .body = R"({"type":1})",
         .code = 1717,
         .reply = bytes_of(int32_t{-1}),
         .answer = answer::json(R"({"res":-1})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/6087",
         .body = "",
         .code = 1715,
         .reply = Bytes(328, 0),
         .answer = answer::json(R"({"state":0,"fileSize":0,"softversion":"","url":"","description":""})"),
         .record_size = 328,
         .short_answer = answer::json_error()},
        {.path = "/1002",
         .body = kSearch,
         .code = 3495,
         .reply = empty_page(),
         .answer = answer::json(page_answer()),
         .record_size = sizeof(maint::LogSearchReply),
         .short_answer = answer::output(std::string("Content-type: application/json\r\n\r\nERROR")),
         .not_json_answer = answer::json_error()},
        {.path = "/1021",
         .body = R"({"mainTypeValue":4,"subTypeValue":200})",
         .code = 3488,
         .reply = Bytes{'d', 'o', 'n', 'e', 0},
         .answer = answer::text("done"),
         .record_size = 1,
         .short_answer = answer::text("A"),
         .not_json_answer = answer::text_error()},
    };
    // Joins 64 empty check objects with commas, one for each 328-byte slot of the 64 * 328 =
    // 20992-byte reply.
    std::string checks;
    for (int i = 0; i < 64; ++i)
        checks += std::string(i ? "," : "") + R"({"state":0,"fileSize":0,"softversion":"","url":"","description":""})";
    // This row is appended after the list because its answer needs the loop's text.
    rows.push_back({.path = "/6089",
                    .body = R"({"ch":"1"})",
                    .code = 3365,
                    .reply = Bytes(64 * 328, 0),
                    .answer = answer::json(R"({"check":[)" + checks + "]}"),
                    .record_size = 64 * 328,
                    .short_answer = answer::json_error(),
                    .not_json_answer = answer::json_error()});
    return rows;
}

} // namespace

// Runs every maintenance row through the same WaitedRequestContract tests, named by contract_name.
INSTANTIATE_TEST_SUITE_P(MaintContract, WaitedRequestContract, ::testing::ValuesIn(contract_rows(maint_rows())),
                         contract_name);
