/*
 * Builds the expected whole output of a CGI request and checks a `CgiResult` against it, returning
 * gtest assertion results whose messages are easy to read. The `answer::` factories make `Answer`
 * values. `Bytes` answers carry the complete output with the header already prepended, while
 * `Json` answers keep the header and the body text apart. `is_answer` picks the comparison by
 * kind: bytes exactly, or header exactly plus a body that `same_json` normalises on both sides
 * through `plain_json`. `escaped`, `first_difference` and `with_stderr` only shape failure
 * messages. The `expect_*` wrappers report each failure at the caller's source location.
 */
#include "tests/support/answers.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstdio>

namespace nvrtest {

namespace answer {

Answer none() { return {}; }
// The header is prepended here, so a `Bytes` answer is compared against the entire output, header
// included.
Answer text(const std::string &body) { return {Answer::Kind::Bytes, "", TEXT_HEADER + body}; }
Answer json(const std::string &json_text) { return {Answer::Kind::Json, JSON_HEADER, json_text}; }
// This stays of kind `Json`, so the body is still compared parsed; only the header it must carry
// is the text/plain one.
Answer json_as_text(const std::string &json_text) { return {Answer::Kind::Json, TEXT_HEADER, json_text}; }
Answer json_error() { return {Answer::Kind::Bytes, "", std::string(JSON_HEADER) + JSON_ERROR}; }
Answer text_error() { return text(TEXT_ERROR); }
Answer output(const std::string &whole) { return {Answer::Kind::Bytes, "", whole}; }

} // namespace answer

// For example, the bytes a, CR, LF, 0x01 come out as `a\r\n\x01`. Bytes of 0x80 and above pass
// through unchanged.
std::string escaped(const std::string &bytes)
{
    std::string out;
    // The loop reads bytes as `unsigned char`; with a signed char, bytes of 0x80 and above would
    // be negative, pass the `< 0x20` test and be shown as hex.
    for (unsigned char c : bytes) {
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                // The buffer needs five bytes: a backslash, `x`, two hex digits and the
                // terminator.
                char hex[8];
                snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

// gtest calls this overload whenever it prints an `Answer`, such as a parameter value in a failure
// message.
void PrintTo(const Answer &a, std::ostream *os)
{
    switch (a.kind) {
    case Answer::Kind::Nothing:
        *os << "no answer";
        break;
    case Answer::Kind::Bytes:
        *os << '"' << escaped(a.bytes) << '"';
        break;
    case Answer::Kind::Json:
        *os << '"' << escaped(a.header) << "\" + JSON " << a.bytes;
        break;
    }
}

std::optional<std::string> plain_json(const std::string &text)
{
    json_tokener *tok = json_tokener_new();
    // The terminating zero goes in too: it ends a number at the end of the text.
    json_object *obj = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size() + 1));
    // Success needs both an object and a success status from the tokener.
    bool whole = obj && json_tokener_get_error(tok) == json_tokener_success;
    if (whole) {
        // The parse end is the offset just past the first value. Anything after it other than
        // blanks makes the text invalid, so `{"a":1}{"a":2}` is rejected as two answers.
        for (size_t i = json_tokener_get_parse_end(tok); i < text.size(); ++i) {
            char c = text[i];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                whole = false;
        }
    }
    json_tokener_free(tok);
    std::optional<std::string> out;
    if (whole)
        out = json_object_to_json_string_ext(obj, JSON_C_TO_STRING_PLAIN);
    // The string written by json-c belongs to `obj`, so it has already been copied into `out`
    // before the object is released.
    json_object_put(obj);
    return out;
}

// `i` ends at the first differing byte, or at the length of the shorter text. Each side is then
// shown from 20 bytes before that point, for 60 bytes: a difference at byte 50 shows bytes 30 to
// 89 of each text.
std::string first_difference(const std::string &actual, const std::string &expected)
{
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    auto around = [i](const std::string &s) {
        size_t from = i > 20 ? i - 20 : 0;
        return escaped(s.substr(std::min(from, s.size()), 60));
    };
    return "\n  first difference at byte " + std::to_string(i) + ":\n    expected ..." + around(expected) +
           "\n    actual   ..." + around(actual);
}

namespace {

// When the program wrote nothing to standard error, this returns an empty string, so messages gain
// no empty section.
std::string with_stderr(const CgiResult &r)
{
    if (r.stderr_text.empty())
        return "";
    return "\n  standard error:\n" + r.stderr_text;
}

} // namespace

::testing::AssertionResult same_json(const std::string &actual, const std::string &expected)
{
    // The expected text is parsed first, so a malformed expectation is reported as a mistake in
    // the test itself rather than as a difference in the output.
    std::optional<std::string> want = plain_json(expected);
    if (!want)
        return ::testing::AssertionFailure() << "the expected text is not JSON: " << expected;
    std::optional<std::string> got = plain_json(actual);
    if (!got)
        return ::testing::AssertionFailure()
               << "not one JSON text: \"" << escaped(actual) << "\"\n  expected JSON " << *want;
    // Both sides are compared as json-c's plain output, so member order and the way json-c writes
    // numbers and strings all count.
    if (*got != *want)
        return ::testing::AssertionFailure()
               << "JSON differs\n  expected " << *want << "\n  actual   " << *got << first_difference(*got, *want);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult is_answer(const CgiResult &r, const Answer &expected)
{
    switch (expected.kind) {
    case Answer::Kind::Nothing:
        if (r.output.empty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "expected no answer at all, got \"" << escaped(r.output) << '"' << with_stderr(r);
    // `first_difference` is added only when something was written; against empty output it would
    // only repeat the expected bytes.
    case Answer::Kind::Bytes:
        if (r.output == expected.bytes)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "answer differs\n  expected \"" << escaped(expected.bytes) << "\"\n  actual   \"" << escaped(r.output)
               << '"' << (r.output.empty() ? std::string() : first_difference(r.output, expected.bytes))
               << with_stderr(r);
    case Answer::Kind::Json: {
        // The header must match exactly before the body is parsed at all.
        if (r.header != expected.header)
            return ::testing::AssertionFailure()
                   << "header differs\n  expected \"" << escaped(expected.header) << "\" + JSON " << expected.bytes
                   << "\n  actual output \"" << escaped(r.output) << '"' << with_stderr(r);
        ::testing::AssertionResult body = same_json(r.body, expected.bytes);
        if (!body)
            return ::testing::AssertionFailure() << "body: " << body.message() << with_stderr(r);
        return ::testing::AssertionSuccess();
    }
    }
    return ::testing::AssertionFailure() << "unknown answer kind";
}

// `here` defaults to the caller's location through `std::source_location::current()`, so
// `ADD_FAILURE_AT` points at the test line that called the wrapper rather than at this file.
void expect_answer(const CgiResult &r, const Answer &expected, Here here)
{
    ::testing::AssertionResult ok = is_answer(r, expected);
    if (!ok)
        ADD_FAILURE_AT(here.file_name(), static_cast<int>(here.line())) << ok.message();
}

// Each wrapper builds the matching `answer::` value and forwards it to `expect_answer` together
// with the caller's location.
void expect_text(const CgiResult &r, const std::string &body, Here here) { expect_answer(r, answer::text(body), here); }
void expect_json(const CgiResult &r, const std::string &json_text, Here here)
{
    expect_answer(r, answer::json(json_text), here);
}
void expect_json_text(const CgiResult &r, const std::string &json_text, Here here)
{
    expect_answer(r, answer::json_as_text(json_text), here);
}
void expect_json_error(const CgiResult &r, Here here) { expect_answer(r, answer::json_error(), here); }
void expect_text_error(const CgiResult &r, Here here) { expect_answer(r, answer::text_error(), here); }
void expect_no_answer(const CgiResult &r, Here here) { expect_answer(r, answer::none(), here); }
void expect_output(const CgiResult &r, const std::string &whole, Here here)
{
    expect_answer(r, answer::output(whole), here);
}

} // namespace nvrtest
