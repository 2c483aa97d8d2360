// Upgrade image operations through the command line: listing, the size
// check, verification, extraction of the tool, and the compatibility check.

#include "device.h"

#include "update/crc32.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace updtest;

namespace {

// The default image path: both build_image and the update tool use it when no file is given.
const std::string kImg = "/dev/shm/updateFM.bin";
const std::string kBadSize = "Bad size: \"/share/qxtop/src/boards/hi3798/firmware/update_IMG\" is no valid image\n";

// Upper-case, eight digits, as the lister prints crc32 values.
std::string hex8(uint32_t v)
{
    char b[16];
    snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

uint32_t crc_of(const std::string &b) { return crc32(0, b.data(), b.size()); }

// Bank 1 running, so bootargs name fs1. The part sizes 3000, 5000 and 100 pad to 4096, 6144 and
// 2048, giving offsets 0x800 after the 2048-byte header, 0x800 + 0x1000 = 0x1800 and 0x1800 +
// 0x1800 = 0x3000.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dev.make_flash();
        dev.write_env(standard_env(1));
    }
    Device dev;
    const std::string ker = pattern(3000, 1), fs = pattern(5000, 2), cmd = pattern(100, 3);
};

TEST_F(ImageTest, ListPrintsEveryNamedSlot)
{
    dev.build_image({{"ker", ker}, {"fs", fs}, {"cmd", cmd}});
    RunResult r = dev.run({"-l"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string want = "List upfw /dev/shm/updateFM.bin infomation.\n"
                       "Image info: \n"
                       "bld: \nversion = 72.1.1.26\n"
                       "ker: \noffset  = 0x00000800\nsize    = 4 K\naddr    = 0x00000000\nflag    = 0x00000000\n"
                       "date    = 2023/3/7\ncrc32   = " +
                       hex8(crc_of(padded(ker, 2048))) +
                       "\nversion = 72.1.0.10\n"
                       "fs: \noffset  = 0x00001800\nsize    = 6 K\naddr    = 0x00000000\nflag    = 0x00000001\n"
                       "date    = 2023/3/7\ncrc32   = " +
                       hex8(crc_of(padded(fs, 2048))) +
                       "\nversion = 72.9.0.18\n"
                       "cmd: \noffset  = 0x00003000\nsize    = 2 K\naddr    = 0x00000000\nflag    = 0x00000001\n"
                       "date    = 2023/3/7\ncrc32   = " +
                       hex8(crc_of(padded(cmd, 2048))) +
                       "\nversion = 0.1.0.1\n"
                       "param: \nversion = 72.1.0.1\n"
                       "jpg: \nversion = 72.1.0.2\n"
                       "bld2: \nversion = 72.1.2.26\n"
                       "tool: \nversion = 0.0.1.0\n";
    EXPECT_EQ(r.out, want);
    // The image file itself: parts back to back after the header, padded.
    EXPECT_EQ(dev.read(kImg).substr(2048), padded(ker, 2048) + padded(fs, 2048) + padded(cmd, 2048));
}

TEST_F(ImageTest, ShortFileIsRefusedByEveryReader)
{
    // One byte short of the 2048-byte header.
    dev.write("/dev/shm/short.bin", std::string(2047, '\0'));
    RunResult l = dev.run({"-l", "/dev/shm/short.bin"});
    EXPECT_EQ(l.status, 255);
    EXPECT_EQ(l.out, "List upfw /dev/shm/short.bin infomation.\n");
    EXPECT_EQ(l.err, kBadSize + "List upfw /dev/shm/short.bin infomation failed!\n");
    EXPECT_FALSE(dev.exists("/mnt/nand/upfw.log")); // listing keeps no log

    RunResult e = dev.run({"-e", "/dev/shm/short.bin"});
    EXPECT_EQ(e.status, 255);
    EXPECT_EQ(e.out, "Analysis image /dev/shm/short.bin \n==============name /dev/shm/short.bin=\n");
    EXPECT_EQ(e.err, kBadSize + "Analysis /dev/shm/short.bin faild!\n");
    EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(-1, "Analysis /dev/shm/short.bin faild!"));

    // The compatibility check reads the header first and refuses the image.
    RunResult u = dev.run({"-u", "/dev/shm/short.bin"});
    // Exit statuses are the negative codes as a byte: -14 gives 256 - 14 = 242, -1 gives 255 and
    // -2 gives 254.
    EXPECT_EQ(u.status, 242);
    EXPECT_EQ(u.err, kBadSize + "firmware mismatch!\n");
    EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(-14, "firmware mismatch!"));
}

TEST_F(ImageTest, MissingImageReportsTheSystemError)
{
    RunResult r = dev.run({"-l", "/dev/shm/none.bin"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "open output imager: No such file or directory\nList upfw /dev/shm/none.bin infomation failed!\n");
}

TEST_F(ImageTest, FlippedPaddingByteFailsVerificationOfThatPart)
{
    dev.build_image({{"ker", ker}, {"fs", fs}, {"param", pattern(10, 4)}});
    std::string img = dev.read(kImg);
    // fs starts at 6144, after the header and ker's 4096 padded bytes; its 5000 data bytes end at
    // 11144, so offset +7 falls into the 0xFF padding, which the CRC also covers.
    img[6144 + 5000 + 7] ^= 0x01; // inside fs's 0xFF padding
    dev.write(kImg, img);
    const std::string before = dev.flash("fs2");

    RunResult r = dev.run({"-u"});
    EXPECT_EQ(r.status, 254);
    EXPECT_EQ(r.err, "check_img_crc fs failed\nVerify update firmware faild!\nverify update firmware faild!\n");
    // Parts before it were printed and checked, those after it not looked at.
    EXPECT_NE(r.out.find("ker: \noffset  = 0x00000800\nsize    = 0x00001000 (4 K)\n"), std::string::npos);
    EXPECT_NE(r.out.find("fs: \n"), std::string::npos);
    EXPECT_EQ(r.out.find("param: \n"), std::string::npos);
    EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(-2, "verify update firmware faild!"));
    // fs2, the bank not running, keeps its bytes: verification fails before any flash is written.
    EXPECT_EQ(dev.flash("fs2"), before);
}

TEST_F(ImageTest, OemAnalysisExtractsOnlyTheTool)
{
    dev.build_image({{"bld", pattern(70, 9)}, {"ker", ker}, {"fs", fs}, {"cmd", cmd}});
    // The 9000-byte leftover is longer than the 2048-byte tool, so a write without truncation
    // would leave a tail behind.
    dev.write("/dev/shm/update", std::string(9000, 'x')); // a longer leftover must not survive
    RunResult r = dev.run({"-e"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Analysis image /dev/shm/updateFM.bin \n==============name /dev/shm/updateFM.bin=\n"
                     "Create file: /dev/shm/update \n");
    // The extracted file holds the cmd slot with its padding, and its mode must allow execution by
    // anyone.
    EXPECT_EQ(dev.read("/dev/shm/update"), padded(cmd, 2048));
    struct stat st;
    ASSERT_EQ(stat(dev.path("/dev/shm/update").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u);
    // Only the tool is written out; no other slot becomes a file.
    EXPECT_FALSE(dev.exists("/dev/shm/ker.bin"));
    EXPECT_FALSE(dev.exists("/dev/shm/bld.bin"));
}

TEST_F(ImageTest, AnalysisWithoutToolSlotCreatesNothing)
{
    dev.build_image({{"ker", ker}, {"fs", fs}});
    RunResult r = dev.run({"-a"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "version = 9.0.18\nAnalysis image /dev/shm/updateFM.bin \n==============name /dev/shm/updateFM.bin=\n");
    EXPECT_FALSE(dev.exists("/dev/shm/update"));
}

TEST_F(ImageTest, TruncatedOrCorruptToolIsNotExtractedAsSuccess)
{
    dev.build_image({{"ker", ker}, {"fs", fs}, {"cmd", cmd}});
    std::string img = dev.read(kImg);
    // cmd is the last slot, 2048 bytes long, so dropping the final 1000 bytes leaves its read
    // short.
    dev.write("/dev/shm/cut.bin", img.substr(0, img.size() - 1000));
    RunResult r = dev.run({"-e", "/dev/shm/cut.bin"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err,
              "read input imager: Input/output error\nwrite /dev/shm/update faild\nAnalysis /dev/shm/cut.bin faild!\n");

    // Flips one bit inside the cmd slot, leaving the length intact so only the CRC check can catch
    // it.
    img[img.size() - 2048 + 10] ^= 0x40;
    dev.write("/dev/shm/bad.bin", img);
    r = dev.run({"-e", "/dev/shm/bad.bin"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "check_img_crc cmd failed\nwrite /dev/shm/update faild\nAnalysis /dev/shm/bad.bin faild!\n");
    EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(-1, "Analysis /dev/shm/bad.bin faild!"));
}

TEST_F(ImageTest, HeaderWithUnterminatedNameIsReadSafely)
{
    dev.build_image({{"ker", ker}, {"fs", fs}});
    std::string img = dev.read(kImg);
    // Fills ker's 52-byte name field with no terminating NUL, so a lister reading the name as a C
    // string would run past the field; the output must show exactly 52 'k' characters.
    for (int i = 0; i < 52; i++)
        img[80 + 24 + size_t(i)] = 'k'; // ker's name fills its whole field
    dev.write(kImg, img);
    RunResult r = dev.run({"-l"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(std::string(52, 'k') + ": \noffset  = 0x00000800\n"), std::string::npos);
}

// The compatibility check, row by row, through analysis mode (-a runs it).
struct CompatCase {
    // Row name; the instantiation below turns it into the test's name.
    const char *what;
    uint32_t image_fs;   // version word of the image's fs slot
    uint32_t running_fs; // installed version of the running file system
    bool oem, special;
    const char *phy, *poe; // board files, null: absent
    bool model;            // identity command names the 4283 model
    const char *verdict;   // printed line, "" for accept
    bool marker = false;   // "/mnt/nand/updb.cfg" left behind
};

class CompatTest : public ::testing::TestWithParam<CompatCase> {};

// Each row gets a fresh device, so files and stubs of one row never reach another.
TEST_P(CompatTest, DecidesLikeTheTable)
{
    const CompatCase &c = GetParam();
    Device dev;
    dev.make_flash();
    dev.write_env(standard_env(1, 0x4801011A, c.running_fs));
    // Only the fs version word varies; every other slot keeps the release table's word.
    dev.build_image({{"ker", "k"}, {"fs", "f"}}, {{"fs", c.image_fs}});
    if (c.oem)
        dev.write("/mnt/nand2/oem.db", "");
    if (c.special)
        dev.write("/opt/app/bin/special_oem.cfg", "");
    if (c.phy)
        dev.write("/etc/board/phy", c.phy);
    if (c.poe)
        dev.write("/etc/board/poe", c.poe);
    // The stub stands in for the identity command and prints the model on its first line.
    if (c.model)
        dev.stub("qxchip_update", "echo 'model: QXR4283-16P'; echo second line");
    RunResult r = dev.run({"-a"});
    char head[64];
    // The first line shows the low three bytes of the image's fs word in decimal: 0x48090012
    // prints "version = 9.0.18".
    snprintf(head, sizeof head, "version = %u.%u.%u\n", (c.image_fs >> 16) & 0xFF, (c.image_fs >> 8) & 0xFF,
             c.image_fs & 0xFF);
    // An empty verdict means acceptance: status 0, no log, and analysis goes on. Otherwise the
    // verdict follows the version line and the -14 log is written.
    if (c.verdict[0] == '\0') {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
        EXPECT_NE(r.out.find("Analysis image"), std::string::npos);
        EXPECT_FALSE(dev.exists("/mnt/nand/upfw.log"));
    } else {
        EXPECT_EQ(r.status, 242);
        EXPECT_EQ(r.out, std::string(head) + c.verdict + "\n");
        EXPECT_EQ(r.err, "firmware mismatch!\n");
        EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(-14, "firmware mismatch!"));
    }
    // Checked on both branches, so a marker is neither left by a row that doesn't expect one nor
    // missing from one that does.
    EXPECT_EQ(dev.exists("/mnt/nand/updb.cfg"), c.marker);
}

// Rows are grouped by letter, with a suffix for each variant.
INSTANTIATE_TEST_SUITE_P(
    Rows, CompatTest,
    ::testing::Values(CompatCase{"a_special_7_0", 0x48070005, 0x48070010, true, true, nullptr, nullptr, false,
                                 "OEM special do not support update 7.0.x "},
                      CompatCase{"a_accept", 0x48070105, 0x48070010, true, true, nullptr, nullptr, false, ""},
                      CompatCase{"b_special", 0x48080001, 0x48070010, true, true, nullptr, nullptr, false, ""},
                      CompatCase{"b_reject", 0x48080001, 0x48070010, true, false, nullptr, nullptr, false,
                                 "OEM do not support update 7.x to 8.x "},
                      CompatCase{"c", 0x48070020, 0x48080010, true, true, nullptr, nullptr, false,
                                 "OEM do not support update 8.x to 7.x "},
                      CompatCase{"d_special", 0x48090012, 0x48080010, true, true, nullptr, nullptr, false, ""},
                      CompatCase{"d_reject", 0x48090012, 0x48080010, true, false, nullptr, nullptr, false,
                                 "OEM do not support update 8.x to 9.x "},
                      CompatCase{"e1_phy_unknown", 0x48070005, 0x48070010, false, false, nullptr, nullptr, false,
                                 "OEM do not support update < 7.x.9 "},
                      CompatCase{"e1_phy_known", 0x48070005, 0x48070010, false, false, "0x4d", "0", false, ""},
                      CompatCase{"e2", 0x48080012, 0x48090010, false, false, nullptr, nullptr, false,
                                 "do not support back to < 9.0.1 form 9.0.x. "},
                      CompatCase{"e3", 0x48070005, 0x48070010, false, false, "77", "0xE3", false,
                                 "do not support update < 8.x.10 0xe3"},
                      CompatCase{"e4_model", 0x48090005, 0x48090010, false, false, nullptr, nullptr, true,
                                 "new 4283 do not support update < 9.x.10 "},
                      CompatCase{"e4_model_new_enough", 0x48090012, 0x48090010, false, false, nullptr, nullptr, true,
                                 ""},
                      CompatCase{"e5_same_major", 0x48090012, 0x48090010, false, false, nullptr, nullptr, false, ""},
                      CompatCase{"e5_marker", 0x48080012, 0x48070010, false, false, nullptr, nullptr, false, "", true}),
    [](const ::testing::TestParamInfo<CompatCase> &i) { return std::string(i.param.what); });

TEST(Compat, RunningBankSelectsTheInstalledRelease)
{
    // Bank 2 runs 9.x while bank 1 still holds 8.x: an 8.x image is a downgrade.
    Device dev;
    dev.make_flash();
    // The fs1 record keeps the 8.x word from standard_env; only fs2 is raised to 9.x below.
    auto env = standard_env(2, 0x4801011A, 0x48080010);
    for (auto &kv : env)
        if (kv.first == "fs2")
            kv.second = record_text("fs2", 0x48090010, 8192);
    dev.write_env(env);
    dev.build_image({{"ker", "k"}, {"fs", "f"}}, {{"fs", 0x48080012}});
    // The 8.0.18 image is refused with the 9.x downgrade text, which only fits the fs2 record of
    // the running bank.
    RunResult r = dev.run({"-a"});
    EXPECT_EQ(r.status, 242);
    EXPECT_EQ(r.out, "version = 8.0.18\ndo not support back to < 9.0.1 form 9.0.x. \n");
}

TEST(Compat, OtherPlatformIsRefusedBeforeAnyProbe)
{
    Device dev;
    dev.make_flash();
    dev.write_env(standard_env(1));
    dev.stub("qxchip_update", "echo QXR4283");
    // Both boot loader words differ from the release table's in their top byte, 0x49 against 0x48.
    dev.build_image({{"ker", "k"}, {"fs", "f"}}, {{"bld", 0x4901011B}, {"bld2", 0x4901021B}});
    RunResult r = dev.run({"-u"});
    EXPECT_EQ(r.status, 242);
    EXPECT_EQ(r.out, "version = 9.0.18\nplatform dismatch !\n");
    // The identity command is never run, since the refusal comes first.
    EXPECT_TRUE(dev.calls("qxchip_update").empty());
    // The log keeps the generic mismatch text, while stdout names the platform.
    EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(-14, "firmware mismatch!"));
}

} // namespace
