/*
 * Runs one shared set of parameterized tests over every request that waits for a daemon reply.
 * Each `WaitedRequest` row names the method, path, waited code, a well-formed reply and the
 * answers expected. `contract_rows` runs over the whole table before instantiation and gives each
 * row foreign replies built from the other reply codes in that table. `SetUp` runs the row's
 * `prepare`, and `send` turns a body into a CGI request for the row. Each test then scripts the
 * fake daemon's replies for the waited code and checks the answer, the messages sent and, for
 * bodies that are not JSON, that the store is unchanged.
 */
#include "tests/support/contract.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace nvrtest {

// The suite is instantiated by other test files. This macro stops gtest from reporting it as a
// failure in any binary that instantiates no rows.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WaitedRequestContract);

namespace {

// A `reply_code` of 0 means the row uses the reply code that `cgi_ipc_reply_code` pairs with the
// request's code.
int32_t reply_code_of(const WaitedRequest &row)
{
    return row.reply_code != 0 ? row.reply_code : cgi_ipc_reply_code(row.code);
}

// Foreign replies are filled with this byte: no status 0 or 1, no empty
// text, no channel of a proper reply, so a foreign reply taken for the
// proper one shows in the answer.
constexpr uint8_t kForeignByte = 0x5a;
// A short reply's bytes: texts read from it would show as "AAA".
constexpr uint8_t kShortByte = 0x41;

// The reply is one byte shorter than the record: a record size of 40 gives 39 bytes. A record size
// of 0 or 1 gives a single byte.
Bytes short_reply(const WaitedRequest &row) { return Bytes(row.record_size > 1 ? row.record_size - 1 : 1, kShortByte); }

// Bodies that are not JSON: a word, a cut object, nothing.
const char *const kNotJson[] = {"not json", "{\"chnid\": 1", ""};

} // namespace

void PrintTo(const WaitedRequest &row, std::ostream *os)
{
    *os << row.method << ' ' << row.path << " (waits on " << row.code << ')';
}

// First the largest reply of each reply code is found. Then each row gets one foreign reply for
// every other code, sized to that largest reply and at least one byte long. For example, with code
// A replies of 8 and 12 bytes and code B of 20, rows of code A get one 20-byte reply of B, and the
// row of code B gets one 12-byte reply of A. A table with a single code leaves `foreign_replies`
// empty.
std::vector<WaitedRequest> contract_rows(std::vector<WaitedRequest> rows)
{
    std::map<int32_t, size_t> sizes; // reply code -> largest well-formed reply
    for (const WaitedRequest &row : rows) {
        size_t &size = sizes[reply_code_of(row)];
        size = std::max(size, row.reply.size());
    }
    for (WaitedRequest &row : rows) {
        const int32_t own = reply_code_of(row);
        for (const auto &[code, size] : sizes)
            if (code != own)
                row.foreign_replies.push_back(DaemonReply{code, Bytes(std::max<size_t>(size, 1), kForeignByte)});
    }
    return rows;
}

// Only the path's letters and digits are kept, because gtest test names accept nothing else. The
// leading "r" keeps the name from being empty or starting with a digit. For example,
// "/api/cam-list" becomes "rapicamlist".
std::string contract_name(const ::testing::TestParamInfo<WaitedRequest> &info)
{
    std::string name = "r";
    for (char c : info.param.path)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

void WaitedRequestContract::SetUp()
{
    const WaitedRequest &row = GetParam();
    if (row.prepare)
        row.prepare(dev, db());
}

int32_t WaitedRequestContract::reply_code() const { return reply_code_of(GetParam()); }

// A GET carries the body as its query and has no content length; any other method sends it as a
// JSON body. The timeout bounds a request that never answers.
CgiResult WaitedRequestContract::send(const std::string &body)
{
    const WaitedRequest &row = GetParam();
    CgiRequest req;
    req.method = row.method;
    req.path_info = row.path;
    if (row.method == "GET") {
        req.query = body;
        req.content_length = false;
    } else {
        req.content_type = "application/json";
        req.body = body;
    }
    req.timeout = kContractTimeout;
    return run(std::move(req));
}

// The daemon must have received exactly one message of the waited code.
TEST_P(WaitedRequestContract, WellFormedReplyGetsItsAnswer)
{
    const WaitedRequest &row = GetParam();
    daemon.replies(row.code, {DaemonReply{reply_code(), row.reply}});
    CgiResult r = send(row.body);
    expect_answer(r, row.answer);
    EXPECT_EQ(daemon.messages(row.code).size(), 1u) << "messages of code " << row.code;
}

// An elapsed time under the timeout shows the request answered at once rather than waiting for the
// missing bytes.
TEST_P(WaitedRequestContract, ShortReplyIsAnsweredAtOnce)
{
    const WaitedRequest &row = GetParam();
    const Bytes reply = short_reply(row);
    daemon.replies(row.code, {DaemonReply{reply_code(), reply}});
    CgiResult r = send(row.body);
    EXPECT_LT(r.elapsed, kContractTimeout) << "a reply of " << reply.size() << " bytes was not answered at once";
    expect_answer(r, row.short_answer);
}

// Because the whole output is compared exactly, a second answer written for the repeated reply
// would show up as a difference.
TEST_P(WaitedRequestContract, RepeatedReplyGetsOneAnswer)
{
    const WaitedRequest &row = GetParam();
    daemon.replies(row.code, {DaemonReply{reply_code(), row.reply}, DaemonReply{reply_code(), row.reply}});
    expect_answer(send(row.body), row.answer);
}

// The foreign replies arrive first and the proper reply last, so the answer must come from the
// reply of the row's own code.
TEST_P(WaitedRequestContract, RepliesOfOtherCodesAreNotTheAnswer)
{
    const WaitedRequest &row = GetParam();
    ASSERT_FALSE(row.foreign_replies.empty())
        << "no other reply code to send: a module with one waited request names some in foreign_replies";
    std::vector<DaemonReply> script = row.foreign_replies;
    script.push_back(DaemonReply{reply_code(), row.reply});
    daemon.replies(row.code, script);
    expect_answer(send(row.body), row.answer);
}

// For each body, the recorded messages are cleared and the store is snapshotted first. A row with
// `not_json_answer` must answer with it and send nothing. Any other row must behave as for a good
// body, sending `sent_codes`, or just its own code when that list is empty.
TEST_P(WaitedRequestContract, BodyThatIsNotJson)
{
    const WaitedRequest &row = GetParam();
    daemon.replies(row.code, {DaemonReply{reply_code(), row.reply}});
    for (const char *body : kNotJson) {
        SCOPED_TRACE(std::string("body \"") + body + "\"");
        daemon.clear();
        const std::string before = store_snapshot();
        CgiResult r = send(body);
        if (row.not_json_answer) {
            expect_answer(r, *row.not_json_answer);
            EXPECT_EQ(daemon.codes(), std::vector<int32_t>{}) << "a body that is not JSON sent messages";
        } else {
            // The request reads no JSON body: it goes on as with any other.
            expect_answer(r, row.answer);
            EXPECT_EQ(daemon.codes(), row.sent_codes.empty() ? std::vector<int32_t>{row.code} : row.sent_codes);
        }
        EXPECT_TRUE(store_unchanged_since(before));
    }
}

} // namespace nvrtest
