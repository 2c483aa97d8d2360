#pragma once
// Exact answers of a request: the whole output, header and body.
//
//   expect_text(r, "OK");                      // "Content-type: text/plain\r\n\r\nOK"
//   expect_json(r, R"({"res":1})");            // application/json, body compared parsed
//   expect_json_text(r, R"({"type":1})");      // JSON under the text/plain header (the log-in)
//   expect_json_error(r);                      // {status:"CGI ERROR"}, as bytes: it is not JSON
//   expect_text_error(r);                      // "CGI ERROR"
//   expect_no_answer(r);                       // nothing written at all
//   expect_output(r, "Location: ...\r\n\r\n");  // any other whole output, as bytes
//
// JSON bodies are compared parsed with member order kept (the browser reads
// some answers by position): both sides are parsed and written plain, and
// must be equal; the actual body must be one JSON text and nothing after it,
// so a second answer behind the first is a difference too. Failures show the
// expected and the actual output, control characters escaped, and the
// program's standard error when it wrote any.
//
// The same answers as values, for tables of cases: answer::text("OK"),
// answer::json(...), answer::json_error(), ... with expect_answer(r, a).

#include "tests/support/device.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <source_location>
#include <string>

namespace nvrtest {

inline constexpr const char *TEXT_HEADER = "Content-type: text/plain\r\n\r\n";
inline constexpr const char *JSON_HEADER = "Content-type: application/json\r\n\r\n";
// The error answers; the JSON one has an unquoted key, so it is compared as bytes.
inline constexpr const char *TEXT_ERROR = "CGI ERROR";
inline constexpr const char *JSON_ERROR = "{status:\"CGI ERROR\"}";

// One expected whole output.
struct Answer {
    enum class Kind { Nothing, Bytes, Json };
    Kind kind = Kind::Nothing;
    std::string header; // Json: the header before the body
    std::string bytes;  // Bytes: the whole output; Json: the JSON text of the body
};
void PrintTo(const Answer &answer, std::ostream *os);

namespace answer {
Answer none();
Answer text(const std::string &body);              // text/plain header + body
Answer json(const std::string &json_text);         // application/json header + JSON
Answer json_as_text(const std::string &json_text); // text/plain header + JSON
Answer json_error();                               // application/json + {status:"CGI ERROR"}
Answer text_error();                               // text/plain + CGI ERROR
Answer output(const std::string &whole);           // these bytes exactly
} // namespace answer

// Whether the request's whole output is the answer; the message shows both.
::testing::AssertionResult is_answer(const CgiResult &r, const Answer &expected);

using Here = std::source_location;

void expect_answer(const CgiResult &r, const Answer &expected, Here here = Here::current());
void expect_text(const CgiResult &r, const std::string &body, Here here = Here::current());
void expect_json(const CgiResult &r, const std::string &json_text, Here here = Here::current());
void expect_json_text(const CgiResult &r, const std::string &json_text, Here here = Here::current());
void expect_json_error(const CgiResult &r, Here here = Here::current());
void expect_text_error(const CgiResult &r, Here here = Here::current());
void expect_no_answer(const CgiResult &r, Here here = Here::current());
void expect_output(const CgiResult &r, const std::string &whole, Here here = Here::current());

// A JSON text written plain (json-c, member order kept); none when the text
// is not exactly one JSON value (trailing blanks allowed).
std::optional<std::string> plain_json(const std::string &text);
// Two JSON texts equal as parsed, member order kept:
//   EXPECT_TRUE(same_json(record_to_json(...), R"({"chnid":5})"));
::testing::AssertionResult same_json(const std::string &actual, const std::string &expected);

// Bytes shown with \r, \n, \t, \\ and \xNN for other control bytes.
std::string escaped(const std::string &bytes);
// Where two long texts part, with some bytes around, for failure messages.
std::string first_difference(const std::string &actual, const std::string &expected);

} // namespace nvrtest
