// Operations the command line cannot reach in every form: full extraction
// and the upgrade log with an over-long text.

#include "device.h"

#include "update/run.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace updtest;

namespace {

// Calls the tool's functions inside this process. NVR_ROOT points them at the fake device root and
// is removed afterwards, so later tests see no leftover.
class InProcess : public ::testing::Test {
protected:
    void SetUp() override { setenv("NVR_ROOT", dev.root().c_str(), 1); }
    void TearDown() override { unsetenv("NVR_ROOT"); }
    Device dev;
};

TEST_F(InProcess, FullExtractionWritesTheFirstFourSlots)
{
    const std::string bld = pattern(10, 1), ker = pattern(3000, 2), fs = pattern(20, 3), cmd = pattern(30, 4);
    // Six parts are given, but extraction mode 1 writes only bld, ker, fs and cmd, each to its own
    // file under /dev/shm.
    dev.build_image({{"bld", bld}, {"ker", ker}, {"fs", fs}, {"cmd", cmd}, {"param", "p"}, {"bld2", "b2"}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(UPFW_analysis_img("/dev/shm/updateFM.bin", 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "==============name /dev/shm/updateFM.bin=\nCreate file: /dev/shm/bld.bin \n"
              "Create file: /dev/shm/ker.bin \nCreate file: /dev/shm/ubifs.bin \nCreate file: /dev/shm/update \n");
    // Each extracted file holds its part padded to a multiple of 2048 bytes.
    EXPECT_EQ(dev.read("/dev/shm/bld.bin"), padded(bld, 2048));
    EXPECT_EQ(dev.read("/dev/shm/ker.bin"), padded(ker, 2048));
    EXPECT_EQ(dev.read("/dev/shm/ubifs.bin"), padded(fs, 2048));
    EXPECT_EQ(dev.read("/dev/shm/update"), padded(cmd, 2048));
}

TEST_F(InProcess, LogIsReplacedWholeAndKeepsItsNewlineWhenCut)
{
    // The 700-byte file differs in size from the 256 bytes UPFW_log reports, so the checks show
    // the file is replaced whole, not overwritten in place.
    dev.write("/mnt/nand/upfw.log", std::string(700, 'o')); // an older, odd-sized log
    testing::internal::CaptureStderr();
    // UPFW_log returns the byte count written, echoes the text to stderr and must leave no ".new"
    // file behind.
    EXPECT_EQ(UPFW_log(-9, "update filesys partition faild!\n"), 256);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "update filesys partition faild!\n");
    EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(-9, "update filesys partition faild!"));
    EXPECT_FALSE(dev.exists("/mnt/nand/upfw.log.new"));

    testing::internal::CaptureStderr();
    // A 301-character text still yields a 256-byte record: the text is cut to 254 'a' and the
    // newline is kept.
    EXPECT_EQ(UPFW_log(-3, (std::string(300, 'a') + "\n").c_str()), 256);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(-3, std::string(254, 'a')));
}

TEST_F(InProcess, LogInAMissingFolderFails)
{
    setenv("NVR_ROOT", (dev.root() + "/nowhere").c_str(), 1);
    testing::internal::CaptureStderr();
    // With the log folder absent it returns -1 and prints the open error with the errno text.
    EXPECT_EQ(UPFW_log(0, "update success!\n"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "open /mnt/nand/upfw.log: No such file or directory\n");
}

} // namespace
