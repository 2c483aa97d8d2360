// A change the store did not keep is no change. While another process
// holds a read on the store for longer than a commit waits (an export, a
// slow reader), a write request's commit fails: the request answers what it
// answers for refused input, the store stays as it was, and the daemon
// hears of nothing, neither a notice nor a log record. A few requests of
// different modules, as each waits out the commit's whole lock wait.

#include "tests/support/request_fixture.h"
#include "tests/support/store_files.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace nvrtest;

struct UnsavedCase {
    const char *name;
    const char *path;
    const char *body;
    nvrtest::Answer refused; // the request's answer to refused input
};

const UnsavedCase kCases[] = {
    {"HostNameAndDeviceId", "/1012", R"({"hostName":"yard-nvr","deviceId":7})", answer::none()},
    {"CameraEdit", "/2003",
     R"({"id":2,"name":"Yard","enable":1,"camProtocol":0,"ipAddr":"10.0.0.9","managePort":81,)"
     R"("userName":"other","password":"pw2","transmitProtocol":0,"type":0})",
     answer::none()},
    {"MotionAlarmOutputs", "/6119", R"({"camId":4,"type":2,"triAlarms":12})", answer::text_error()},
    // One write outside a transaction is its own transaction, and fails alike.
    {"HolidaySingleWrite", "/6031", R"({"id":3,"enable":1,"type":0,"name":"Fair"})", answer::none()},
};

void PrintTo(const UnsavedCase &c, std::ostream *os) { *os << c.path; }

class UnsavedChangeTest : public RequestTest, public ::testing::WithParamInterface<UnsavedCase> {};

TEST_P(UnsavedChangeTest, IsAnsweredAsRefusedInputAndNeitherNotifiedNorLogged)
{
    const UnsavedCase &c = GetParam();
    const std::string before = store_snapshot();
    {
        StoreReader reader(db());
        ASSERT_TRUE(reader.held());
        // post() returns once webcgi has ended: the reader holds the store
        // all that while, however long the commit waits.
        expect_answer(post(c.path, c.body), c.refused);
    }
    EXPECT_TRUE(store_unchanged_since(before));
    EXPECT_TRUE(daemon.codes().empty());

    // The same request without the reader is a change, told to the daemon:
    // the refusal above came from the lock alone.
    expect_text(post(c.path, c.body), "OK");
    EXPECT_FALSE(store_unchanged_since(before));
    EXPECT_FALSE(daemon.codes().empty());
}

INSTANTIATE_TEST_SUITE_P(Requests, UnsavedChangeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UnsavedCase> &info) { return info.param.name; });

} // namespace
