#pragma once
// The request tests' fixture: a fresh device root, the fake core daemon on
// the device's socket, the store as the test process reaches it, and
// post()/get() that run the real webcgi as a browser of the admin user would.
// How to test a request with it: tests/support/README.md.

#include "store/store.h"
#include "tests/support/answers.h"
#include "tests/support/device.h"
#include "tests/support/fake_daemon.h"

#include <gtest/gtest.h>

#include <map>
#include <source_location>
#include <string>

namespace nvrtest {

using Env = std::map<std::string, std::string>;

class RequestTest : public ::testing::Test {
protected:
    DeviceRoot dev;
    FakeDaemon daemon{dev.path(QX_SOCKET_PATH)};

    // What every request carries unless the test says otherwise: the
    // browser's cookies of a logged-in administrator and a client address;
    // operation-log records name this user and address.
    static constexpr const char *kCookie = "lang=en; userName=admin; sessionId=5";
    static constexpr const char *kUser = "admin";
    static constexpr const char *kRemoteAddr = "10.1.2.3";

    // A POST of a JSON body, a GET with a query, or any request; env adds
    // variables or replaces the defaults (HTTP_COOKIE, REMOTE_ADDR). The
    // program must end by itself with status 0: a crash, a sanitizer report
    // or a kill at req.timeout fails the test, at the caller's line.
    CgiResult post(const std::string &path_info, const std::string &body, Env env = {},
                   std::source_location here = std::source_location::current());
    CgiResult get(const std::string &path_info, const std::string &query = "", Env env = {},
                  std::source_location here = std::source_location::current());
    CgiResult run(CgiRequest req, std::source_location here = std::source_location::current());

    // The whole store (parameters, every record family, schedules) as one
    // plain JSON text: equal before and after means the request wrote nothing.
    std::string store_snapshot() const;
    // Whether the store is still as snapshot shows it; the message shows
    // where it changed.
    ::testing::AssertionResult store_unchanged_since(const std::string &snapshot) const;

    // The test's own connection to the store goes before the root does.
    void TearDown() override { store_close(db().c_str()); }

    // The store as the test process reaches it (outside the device root).
    std::string db() const { return dev.path(QXDB_PATH); }
};

// Fails the test (at here) unless the program ended by itself with status 0
// and reported nothing from a sanitizer.
void expect_clean_exit(const CgiResult &r, const std::string &what,
                       std::source_location here = std::source_location::current());

} // namespace nvrtest
