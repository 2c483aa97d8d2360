// The waited requests of the system module on the shared contract: short,
// repeated and foreign replies, and parameter texts that are not JSON.

#include "tests/support/contract.h"

using namespace nvrtest;

namespace {

std::vector<WaitedRequest> system_rows()
{
    return {
        // PoE camera password: the daemon's result as text; no body is read.
        {.path = "/6075",
         .body = "",
         .code = 3265,
         .reply = bytes_of(int32_t{-7}),
         .answer = answer::text("-7"),
         .record_size = 4,
         .short_answer = answer::json_error()},
        // Mail log-in: a refused link is sent home; the link's text is sent
        // whatever it holds.
        {.path = "/1018",
         .body = "token=abc",
         .code = 3504,
         .reply = bytes_of(int32_t{5}),
         .answer = answer::output("Location: ../../html/home.html\r\n\r\n"),
         .record_size = 4,
         .short_answer = answer::text_error(),
         .method = "GET"},
    };
}

} // namespace

INSTANTIATE_TEST_SUITE_P(SystemContract, WaitedRequestContract, ::testing::ValuesIn(contract_rows(system_rows())),
                         contract_name);
