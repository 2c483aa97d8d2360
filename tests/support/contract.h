#pragma once
// The contract every request that waits for a daemon reply keeps, checked
// the same way for every module: one row per waited request.
//
//   a. a reply shorter than one record is answered at once, with the answer
//      the request gives for it (never by waiting out the budget);
//   b. the well-formed reply sent twice gives exactly one answer;
//   c. replies with the module's other reply codes, sent before the proper
//      reply, are not taken as the answer: the answer is the proper one;
//   d. a body that is not JSON sends nothing at all and writes nothing to
//      the store, and gets the request's answer to invalid input (maybe
//      none); a request that reads no JSON body still sends exactly its one
//      request and answers as usual, whatever body comes;
//   and, as the base of the others, the well-formed reply gets its answer.
//
// A module lists its rows and instantiates the suite once:
//
//   std::vector<nvrtest::WaitedRequest> camera_rows() { return { {...}, ... }; }
//   INSTANTIATE_TEST_SUITE_P(CameraContract, WaitedRequestContract,
//                            ::testing::ValuesIn(nvrtest::contract_rows(camera_rows())),
//                            nvrtest::contract_name);
//
// Every run is killed after kContractTimeout, so a request that waits out
// its budget fails its case at once instead of holding the run for minutes.

#include "tests/support/answers.h"
#include "tests/support/request_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace nvrtest {

inline constexpr std::chrono::seconds kContractTimeout{20};

struct WaitedRequest {
    std::string path{}; // "/2019"
    std::string body{}; // a well-formed body (the query, for a GET)
    int32_t code = 0;   // the message the request sends and waits on
    Bytes reply{};      // a well-formed reply
    Answer answer{};    // the answer to it
    // The least reply the request reads as a whole record (its own rule: the
    // record size, or where a text starts); the short reply of case a has
    // one byte less. A reply read to its end (record size 1) has no short
    // form: case a then sends a single byte.
    size_t record_size = 0;
    Answer short_answer{}; // the answer to the short reply
    // The answer to a body that is not JSON; unset for a request that reads
    // no JSON body (case d then checks that any body still sends only its
    // request and gets the usual answer).
    std::optional<Answer> not_json_answer{};
    std::string method = "POST"; // or "GET": body is then the query
    int32_t reply_code = 0;      // 0: the code's usual reply code
    // Store rows, parameters or stubs the answers rely on; runs before every
    // case with the device root and the store's path (as the test reaches it).
    std::function<void(const DeviceRoot &dev, const std::string &db)> prepare{};
    // Case c's replies of other codes; contract_rows() adds one for the reply
    // code of every other row of the module.
    std::vector<DaemonReply> foreign_replies{};
    // Every message the request sends around its waited one with the
    // well-formed reply, in order, when there are more (log records before,
    // a restart after); empty: the waited code alone. Case d checks it for
    // a request that reads no JSON body.
    std::vector<int32_t> sent_codes{};
};
void PrintTo(const WaitedRequest &row, std::ostream *os);

// The rows with their foreign replies filled in: every other reply code of
// the module's rows, each with a payload of that reply's size whose bytes
// no answer reads as the proper reply's.
std::vector<WaitedRequest> contract_rows(std::vector<WaitedRequest> rows);

// Test names from the request path: "/2019" becomes "r2019".
std::string contract_name(const ::testing::TestParamInfo<WaitedRequest> &info);

// The suite's cases (contract.cpp); a module only instantiates it.
class WaitedRequestContract : public RequestTest, public ::testing::WithParamInterface<WaitedRequest> {
protected:
    void SetUp() override;
    // The row's request with this body (or query), killed at kContractTimeout.
    CgiResult send(const std::string &body);
    int32_t reply_code() const;
};

} // namespace nvrtest
