// Answers as the dispatcher writes them: each kind's bytes, a download's
// file, what follows an answer, and that an answer is written only once.

#include "frontend/answer.h"
#include "frontend/cgi.h"
#include "frontend/web_utils.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// What writing the answer puts on the request's output.
std::string written(Answer &answer)
{
    // Output is caught by pointing the global cgiOut at an in-memory stream while write() runs.
    // buf and len hold the bytes only once fclose has flushed them, so the string is built after
    // the close. cgiOut is set back to null so that nothing later writes into the freed stream.
    char *buf = nullptr;
    size_t len = 0;
    FILE *mem = open_memstream(&buf, &len);
    cgiOut = mem;
    answer.write();
    fclose(mem);
    cgiOut = nullptr;
    std::string out(buf, len);
    free(buf);
    return out;
}

// Lets a temporary built by a call chain, as in the redirect test, be written directly. Inside,
// the named rvalue reference is an lvalue, so it binds to the overload above.
std::string written(Answer &&answer) { return written(answer); }

} // namespace

TEST(Answer, EachKindWritesWhatTheAnswerFunctionsWrite)
{
    json_object *o = json_object_new_object();
    json_object_object_add(o, "a", json_object_new_int(1));
    Answer from_object = Answer::json(o);
    json_object_put(o); // taken when made: the object may go at once
    // Each row pairs one way of making an answer with its exact bytes. An empty string means the
    // kind writes nothing.
    const struct {
        const char *name;
        Answer answer;
        std::string bytes;
    } cases[] = {
        {"text", Answer::text("OK"), "Content-type: text/plain\r\n\r\nOK"},
        {"json object", std::move(from_object), "Content-type: application/json\r\n\r\n{ \"a\": 1 }"},
        {"json text", Answer::json_text("{\"b\":2}"), "Content-type: application/json\r\n\r\n{\"b\":2}"},
        {"other kind", Answer::of_kind(2, "raw"), "raw"},
        {"text error", Answer::error(CGI_TEXT), "Content-type: text/plain\r\n\r\nCGI ERROR"},
        {"json error", Answer::error(CGI_JSON), "Content-type: application/json\r\n\r\n{status:\"CGI ERROR\"}"},
        {"no error kind", Answer::error(-1), ""},
        {"null text", Answer::text(static_cast<const char *>(nullptr)), ""},
        {"null object", Answer::json(nullptr), ""},
        {"nothing", Answer(), ""},
        {"streamed", Answer::streamed(), ""},
        {"redirect", Answer::redirect("../../html/home.html"), "Location: ../../html/home.html\r\n\r\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The array is const, but writing changes the answer's state (it is written only once), so
        // a mutable reference is needed.
        Answer &a = const_cast<Answer &>(c.answer);
        // answered() is read before the first write. It is expected true for every row with bytes,
        // and also for "streamed", which writes nothing itself yet counts as answered.
        const bool answers = a.answered();
        EXPECT_EQ(written(a), c.bytes);
        EXPECT_EQ(answers, !c.bytes.empty() || std::string(c.name) == "streamed");
        EXPECT_EQ(written(a), "") << "an answer is written once";
    }
}

TEST(Answer, RedirectCarriesItsCookiesBeforeTheLocation)
{
    const std::string out = written(Answer::redirect("/index.html")
                                        .with_cookie("userName", "temp", 600, "/", "10.0.0.1")
                                        .with_cookie("language", "en-US", 600, "/", "10.0.0.1"));
    // The searches stop at "expires=" because the date after it depends on the current time.
    // Comparing the two positions checks that the cookies keep the order in which they were added.
    const size_t first = out.find("Set-Cookie: userName=temp; domain=10.0.0.1; expires=");
    const size_t second = out.find("Set-Cookie: language=en-US; domain=10.0.0.1; expires=");
    ASSERT_NE(first, std::string::npos) << out;
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_LT(first, second);
    // The last cookie line ends the cookies, and the Location line and blank line follow it. The
    // size check comes first because out.size() - tail.size() would wrap around for a short
    // output, and substr then throws.
    const std::string tail = " GMT; path=/\r\nLocation: /index.html\r\n\r\n";
    ASSERT_GT(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(Answer, DownloadSendsTheWholeFileAndClosesIt)
{
    char path[] = "/tmp/answer_test_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string body(10000, 'x');
    // The NUL at 4096 checks that the file is sent as a byte count and not stopped as a C string.
    body[4096] = '\0'; // bytes, not a text
    ASSERT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
    // The write left the offset at 10000, so without the rewind the download would read nothing.
    lseek(fd, 0, SEEK_SET);
    unlink(path); // an open file may go at once
    Answer a = Answer::download(fd, "config.bin");
    EXPECT_EQ(written(a), "Content-Type:application/octet-stream\r\n"
                          "Content-Disposition: attachment; filename= config.bin\r\n\r\n" +
                              body);
    // F_GETFD on a closed descriptor fails with -1, so this shows write() closed it.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the answer owns the descriptor and closes it";
    EXPECT_FALSE(Answer::download(-1, "none").answered());
}

TEST(Answer, FollowUpWorkRunsOnceAfterTheAnswerIsOut)
{
    std::string seen;
    // The follow-up records whether cgiOut was set when it ran. "after" therefore shows it ran
    // inside written(), while the output still pointed at the memory stream.
    Answer a = Answer::text("OK").then([&seen] { seen += cgiOut ? "after" : "no output"; });
    Answer moved = std::move(a);
    EXPECT_FALSE(a.answered()); // NOLINT: a moved-from answer answers nothing
    EXPECT_EQ(written(a), "");
    EXPECT_EQ(seen, "") << "the work went with the answer";
    EXPECT_EQ(written(moved), "Content-type: text/plain\r\n\r\nOK");
    EXPECT_EQ(seen, "after");
    written(moved);
    EXPECT_EQ(seen, "after") << "run once";
}
