// The waited requests of the recording module on the shared contract: short,
// repeated and foreign replies, and bodies that are not JSON.

#include "modules/records/wire.h"
#include "tests/support/contract.h"
#include "tests/support/wire_bytes.h"

#include <string>

using namespace nvrtest;

namespace {

std::vector<WaitedRequest> record_rows()
{
    records::AnrSetReply anr{};
    anr.count = 1;
    anr.flag = 1;
    anr.results[0] = 0; // the one camera switched
    records::StreamListReply lists{};
    lists.primary[0] = 2;
    lists.secondary[0] = 1;
    lists.size = 1;
    return {
        {.path = "/6045",
         .body = R"({"cnt":1,"chnid":[3],"camAnr":0,"prevRecordOn":1,"prevRecordDuration":5,"postRecordOn":0,)"
                 R"("postRecordDuration":10,"audioEnable":0,"recordStreamType":0,"recordExpDate":0})",
         .code = 2285,
         .reply = bytes_of(anr),
         .answer = answer::json(R"({"resp":0})"),
         .record_size = sizeof anr,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        // The channel is the query's leading number; any other text reads 0.
        {.path = "/6046",
         .body = "7",
         .code = 2286,
         .reply = bytes_of(std::vector<int32_t>{7, 1}),
         .answer = answer::json(R"({"chnid":7,"support":1})"),
         .record_size = 8,
         .short_answer = answer::json_error(),
         .method = "GET"},
        {.path = "/6047",
         .body = "",
         .code = 3218,
         .reply = bytes_of(lists),
         .answer = answer::json(R"({"primary":[2],"secondary":[1],"size":1})"),
         .record_size = sizeof lists,
         .short_answer = answer::json_error(),
         .method = "GET"},
    };
}

} // namespace

INSTANTIATE_TEST_SUITE_P(RecordContract, WaitedRequestContract, ::testing::ValuesIn(contract_rows(record_rows())),
                         contract_name);
