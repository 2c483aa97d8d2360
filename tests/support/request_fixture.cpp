/*
 * Runs the real webcgi for a request test and checks how it ended, and turns the store into one
 * JSON text for before-and-after comparison. post and get only build a CgiRequest and pass it on
 * to run. run fills in the fixture's default cookie and client address, calls run_webcgi, then
 * expect_clean_exit. A failure is reported at the test's own line through the std::source_location
 * passed down. store_unchanged_since compares a fresh store_snapshot with one taken earlier.
 */
#include "tests/support/request_fixture.h"

#include "store/dump.h"

#include <json-c/json.h>

namespace nvrtest {

// The checks run in order and report at most one failure. A killed run is reported as a timeout
// rather than by its exit status. A status of 0 can still fail when stderr carries a sanitizer or
// UBSan report.
void expect_clean_exit(const CgiResult &r, const std::string &what, std::source_location here)
{
    const char *file = here.file_name();
    const int line = static_cast<int>(here.line());
    if (r.timed_out)
        ADD_FAILURE_AT(file, line) << what << " was still running after " << r.elapsed.count()
                                   << " ms and was killed; output so far \"" << escaped(r.output) << '"';
    else if (r.status != 0)
        ADD_FAILURE_AT(file, line) << what << " ended with status " << r.status << "\n" << r.stderr_text;
    else if (r.stderr_text.find("Sanitizer") != std::string::npos ||
             r.stderr_text.find("runtime error:") != std::string::npos)
        ADD_FAILURE_AT(file, line) << what << " reported:\n" << r.stderr_text;
}

CgiResult RequestTest::run(CgiRequest req, std::source_location here)
{
    // Defaults are added only when a variable is absent, so a test's env can replace either one.
    if (!req.env.count("HTTP_COOKIE"))
        req.env["HTTP_COOKIE"] = kCookie;
    if (!req.env.count("REMOTE_ADDR"))
        req.env["REMOTE_ADDR"] = kRemoteAddr;
    CgiResult r = run_webcgi(dev, req);
    expect_clean_exit(r, req.method + " " + req.path_info, here);
    return r;
}

CgiResult RequestTest::post(const std::string &path_info, const std::string &body, Env env, std::source_location here)
{
    CgiRequest req;
    req.method = "POST";
    req.path_info = path_info;
    req.content_type = "application/json";
    req.body = body;
    req.env = std::move(env);
    return run(std::move(req), here);
}

CgiResult RequestTest::get(const std::string &path_info, const std::string &query, Env env, std::source_location here)
{
    CgiRequest req;
    req.path_info = path_info;
    req.query = query;
    req.content_length = false;
    req.env = std::move(env);
    return run(std::move(req), here);
}

std::string RequestTest::store_snapshot() const
{
    json_object *dump = store_dump(db().c_str());
    // An unreadable store gives "" after a failure. Two failed snapshots would then compare equal,
    // which is why the kit test asserts a non-empty snapshot.
    if (!dump) {
        ADD_FAILURE() << "the store cannot be read: " << store_last_error();
        return {};
    }
    std::string text = json_object_to_json_string_ext(dump, JSON_C_TO_STRING_PLAIN);
    json_object_put(dump);
    return text;
}

::testing::AssertionResult RequestTest::store_unchanged_since(const std::string &snapshot) const
{
    const std::string now = store_snapshot();
    if (now == snapshot)
        return ::testing::AssertionSuccess();
    // Taking the new snapshot first lets first_difference show where the current store departs
    // from the old text.
    return ::testing::AssertionFailure() << "the store changed:" << first_difference(now, snapshot);
}

} // namespace nvrtest
