// Requests that take the device down answer first: the browser must have
// its answer before the restart cuts the connection. A request test through
// webcgi sees the answer and the daemon's messages only once the program
// has ended, so the handlers are called here directly and their answers
// written by hand, with the daemon's messages looked at in between.

#include "daemon/ipc.h"
#include "frontend/cgi.h"
#include "modules/system/system.h"
#include "tests/support/device.h"
#include "tests/support/fake_daemon.h"
#include "tests/support/file_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Codes = std::vector<int32_t>;

class RestartOrderTest : public ::testing::Test {
protected:
    // One device root for the program: paths are rooted once, at the first
    // path the program forms.
    static void SetUpTestSuite()
    {
        dev_ = new nvrtest::DeviceRoot();
        setenv("NVR_ROOT", dev_->root().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete dev_;
        dev_ = nullptr;
    }

    void SetUp() override { daemon_ = std::make_unique<nvrtest::FakeDaemon>(dev_->path("/var/run/qxsocket")); }

    // What writing the answer puts out.
    static std::string written(Answer &answer)
    {
        const std::string file = dev_->path("/tmp/written_answer");
        FILE *saved = cgiOut;
        cgiOut = fopen(file.c_str(), "wb");
        EXPECT_NE(cgiOut, nullptr);
        if (!cgiOut)
            return "";
        answer.write();
        fclose(cgiOut);
        cgiOut = saved;
        return nvrtest::file_text(file);
    }

    static nvrtest::DeviceRoot *dev_;
    std::unique_ptr<nvrtest::FakeDaemon> daemon_;
};

nvrtest::DeviceRoot *RestartOrderTest::dev_ = nullptr;

TEST_F(RestartOrderTest, TheRestartIsSentOnlyOnceTheAnswerIsWritten)
{
    const int32_t installed = 0;
    struct Case {
        const char *what;
        Answer (*handler)(const char *);
        const char *param;
        Codes before; // sent while the handler ran
        const char *answer;
        Codes after; // sent once the answer was written
    } cases[] = {
        {"restore",
         on_restore_device,
         R"({"keepIp":1,"keepUser":0})",
         {},
         "Content-type: text/plain\r\n\r\nOK",
         {3311, 3410, CGI_LOG_CODE, 1703}},
        {"upgrade",
         on_upgrade_system,
         "/dev/shm/updateFM.bin & reset",
         {CGI_LOG_CODE, 1713},
         "Content-type: text/plain\r\n\r\nOK",
         {CGI_LOG_CODE, 1703}},
        {"online upgrade",
         on_nvr_online_upgrade,
         "",
         {1721, CGI_LOG_CODE, 1713},
         "Content-type: application/json\r\n\r\n{ \"res\": 0 }",
         {CGI_LOG_CODE, 1703}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        daemon_->clear();
        daemon_->reply(1713, nvrtest::bytes_of(installed));
        Answer answer = c.handler(c.param);
        EXPECT_EQ(daemon_->codes(), c.before);
        EXPECT_EQ(written(answer), c.answer);
        Codes all = c.before;
        all.insert(all.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(daemon_->codes(), all);
    }
}

TEST_F(RestartOrderTest, AFailedUpgradeAnswersItsStatusAndRestartsNothing)
{
    const int32_t refused = 5;
    daemon_->reply(1713, nvrtest::bytes_of(refused));
    Answer answer = on_upgrade_system("/dev/shm/updateFM.bin");
    EXPECT_EQ(written(answer), "Content-type: text/plain\r\n\r\n5");
    EXPECT_EQ(daemon_->codes(), (Codes{CGI_LOG_CODE, 1713}));
}

} // namespace
