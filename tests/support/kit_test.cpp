// The request-test kit's own promises: what its answer comparison lets
// through and what it refuses, builders that stay inside their bytes, and
// a store snapshot that sees a write. Every module's tests lean on these.

#include "tests/support/answers.h"
#include "tests/support/request_fixture.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest-spi.h>

using namespace nvrtest;

namespace {

// Builds what run_webcgi would return for a program that exited 0 with this output. The header
// runs up to and including the first "\r\n\r\n". For "Content-type: text/plain\r\n\r\nOK" the
// header ends after the blank line and the body is "OK". Output with no separator is all body and
// leaves the header empty.
CgiResult output_of(const std::string &output)
{
    CgiResult r;
    r.status = 0;
    r.output = output;
    size_t split = output.find("\r\n\r\n");
    if (split != std::string::npos) {
        r.header = output.substr(0, split + 4);
        r.body = output.substr(split + 4);
    } else {
        r.body = output;
    }
    return r;
}

} // namespace

// Each case pins one thing the comparison accepts or rejects. JSON spacing is ignored, but member
// order, value types, the header, trailing bytes and a second answer all count.
TEST(RequestKitAnswers, WholeOutputIsCompared)
{
    const std::string json = JSON_HEADER;
    const std::string text = TEXT_HEADER;
    struct Case {
        const char *what;
        std::string output;
        nvrtest::Answer expected;
        bool equal;
    } cases[] = {
        {"json-c's spacing is not significant", json + R"({ "a": 1, "b": [ 2 ] })", answer::json(R"({"a":1,"b":[2]})"),
         true},
        {"member order is", json + R"({"b":2,"a":1})", answer::json(R"({"a":1,"b":2})"), false},
        {"a number is not a text", json + R"({"a":"1"})", answer::json(R"({"a":1})"), false},
        {"a missing member", json + R"({"a":1})", answer::json(R"({"a":1,"b":2})"), false},
        {"a second answer behind the first", json + R"({"a":1})" + json + R"({"a":1})", answer::json(R"({"a":1})"),
         false},
        {"the header", text + R"({"a":1})", answer::json(R"({"a":1})"), false},
        {"JSON under the text header", text + R"({ "a": 1 })", answer::json_as_text(R"({"a":1})"), true},
        {"the JSON error is bytes", json + JSON_ERROR, answer::json_error(), true},
        {"the JSON error is not the text error", json + JSON_ERROR, answer::text_error(), false},
        {"text", text + "OK", answer::text("OK"), true},
        {"text is bytes", text + "OK ", answer::text("OK"), false},
        {"a doubled text", text + "OK" + text + "OK", answer::text("OK"), false},
        {"nothing", "", answer::none(), true},
        {"a bare header is an answer", text, answer::none(), false},
        {"an answer expected", "", answer::text("OK"), false},
    };
    // c.what names the failing case, since the loop's line is the same for every case.
    for (const Case &c : cases)
        EXPECT_EQ(static_cast<bool>(is_answer(output_of(c.output), c.expected)), c.equal) << c.what;
}

TEST(RequestKitAnswers, FailureNamesTheCallersLine)
{
    ::testing::TestPartResultArray failures;
    // The reporter below intercepts the failure so that only this test's checks decide its
    // outcome. The line is taken as __LINE__ + 1, so the expect_text call must stay directly below
    // it.
    int line = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        line = __LINE__ + 1;
        expect_text(output_of(std::string(TEXT_HEADER) + "ERROR"), "OK");
    }
    // Exactly one failure, raised by expect_text itself and not by anything it calls.
    ASSERT_EQ(failures.size(), 1);
    const ::testing::TestPartResult &f = failures.GetTestPartResult(0);
    EXPECT_EQ(f.line_number(), line);
    EXPECT_STREQ(f.file_name(), __FILE__);
    // The message must show the expected output with \r\n escaped, not raw.
    EXPECT_NE(std::string(f.message()).find(R"(expected "Content-type: text/plain\r\n\r\nOK")"), std::string::npos)
        << f.message();
}

TEST(RequestKitWire, RecordsFromJsonAndBack)
{
    struct Rec {
        int32_t id;
        char name[8];
        int32_t only_sent;
    };
    // only_sent has no get key (nullptr), so a record built from an answer leaves it zero. It
    // still appears under its set key "sent".
    static constexpr webjson::WireField fields[] = {
        WIRE_MEMBER(Rec, id, "id", "id"),
        WIRE_MEMBER(Rec, name, "name", "name"),
        WIRE_MEMBER(Rec, only_sent, nullptr, "sent"),
    };
    static constexpr webjson::WireTable table = WIRE_TABLE(fields, sizeof(Rec));

    // The layout is id at 0, name at 4 to 11, and only_sent at 12, 16 bytes in all. The
    // 10-character name must be cut to 7 characters plus a terminator.
    Bytes b = record_from_json(table, R"({"id":7,"name":"abcdefghij","sent":3})");
    ASSERT_EQ(b.size(), sizeof(Rec));
    EXPECT_EQ(i32_at(b, 0), 7);
    EXPECT_EQ(text_at(b, 4, 8), "abcdefg"); // cut and terminated as the module cuts
    EXPECT_EQ(i32_at(b, 12), 0);            // no answer key: not filled from an answer
    put_i32(b, 12, 9);
    EXPECT_TRUE(same_json(record_to_json(table, b), R"({"id":7,"name":"abcdefg","sent":9})"));
    // With the Get key only the members that have an answer key are written, so "sent" is left
    // out.
    EXPECT_TRUE(same_json(record_to_json(table, b, 0, webjson::WireKey::Get), R"({"id":7,"name":"abcdefg"})"));
}

TEST(RequestKitWire, FieldsOutsideTheBytesFail)
{
    // Every call below reaches past the 8 bytes. Put_i32 at 6 needs bytes 6 to 9, "toolong" at 4
    // needs 4 to 10, and i32_at at 5 needs 5 to 8.
    Bytes b(8, 0);
    EXPECT_NONFATAL_FAILURE(put_i32(b, 6, 1), "outside");
    EXPECT_NONFATAL_FAILURE(put_text(b, 4, "toolong"), "outside");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(i32_at(b, 5), 0), "outside");
    // Four bytes are not one int64_t record. as still returns a value, with the missing bytes
    // zero.
    EXPECT_NONFATAL_FAILURE(as<int64_t>(Bytes(4, 0)), "one record");
    // None of the refused writes changed a byte.
    EXPECT_EQ(b, Bytes(8, 0));
}

class RequestKitStore : public RequestTest {};

TEST_F(RequestKitStore, SnapshotSeesAWrite)
{
    const std::string before = store_snapshot();
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(store_unchanged_since(before));
    // Writes straight to the store, bypassing webcgi, so only the snapshot can notice the change.
    ASSERT_EQ(add_param_value(db().c_str(), "kit_probe", "1"), 0);
    EXPECT_FALSE(store_unchanged_since(before));
}
