// Whole update runs on emulated flash: which partitions are written, byte
// for byte, the records and the bank switch, the upgrade log, and power cuts
// at every flash operation.

#include "device.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace updtest;

namespace {

// Date that every record written by these runs must carry.
constexpr uint32_t kDate = 0x07E70307;

class UpdateRunTest : public ::testing::Test {
protected:
    // make_flash fills each partition with its own byte, so partitions that were never written can
    // be recognised.
    void SetUp() override { dev.make_flash(); }

    // What a NAND partition of `size` bytes holds after `part` was written.
    static std::string nand_image(const std::string &part, size_t size)
    {
        // NAND writes go in whole 2048-byte pages, and the rest of the partition stays erased at
        // 0xFF.
        std::string s = padded(part, 2048);
        s.resize(size, '\xFF');
        return s;
    }
    std::string untouched(const std::string &name) const
    {
        // A partition that was never written holds its whole size in the fill byte of its layout
        // index. An unknown name returns an empty string, so any comparison with it fails.
        const auto layout = default_layout();
        for (size_t i = 0; i < layout.size(); i++)
            if (layout[i].name == name)
                return std::string(layout[i].size, Device::fill_byte(int(i)));
        return "";
    }
    std::string var(const std::string &name) const { return dev.env_var(name); }
    void expect_record(const std::string &name, uint32_t version, uint32_t size)
    {
        // Record sizes are the page-padded part lengths; for example, ker's 3000 bytes give 4096.
        Record r = dev.record(name);
        EXPECT_EQ(r.name, name);
        EXPECT_EQ(r.version, version) << name;
        EXPECT_EQ(r.size, size) << name;
        EXPECT_EQ(r.date, kDate) << name;
    }

    Device dev;
    // Each part has its own length and pattern seed, so a part written to the wrong partition, or
    // padded wrongly, shows up.
    const std::string bld = pattern(5000, 11), ker = pattern(3000, 12), fs = pattern(9000, 13),
                      param = pattern(100, 14), jpg = pattern(200, 15);
};

TEST_F(UpdateRunTest, FromBankOneWritesBankTwoAndSwitches)
{
    dev.write_env(standard_env(1));
    dev.build_image({{"bld", bld}, {"ker", ker}, {"fs", fs}, {"param", param}, {"jpg", jpg}, {"cmd", "tool"}},
                    {{"bld", 0x4801011B}, {"param", 0x48010000}});
    RunResult r = dev.run({"-u"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "update success!\n");
    // The output must start with the tool version line and the first steps in this fixed order.
    EXPECT_EQ(r.out.rfind("version = 9.0.18\nBegin update /dev/shm/updateFM.bin \nGet old ptb information!\n"
                          "Verify image /dev/shm/updateFM.bin \n",
                          0),
              0u)
        << r.out;
    // Boot loader record: 5000 bytes padded to 0x1800 (6 K), with version 0x4801011B printed as
    // 72.1.1.27.
    EXPECT_NE(r.out.find("Get mtd device information!\n  current is fs1 \n  current is ker1 \n"
                         "Update uboot partition:\ndev \t    = /dev/mtd0\noffset   = 0x00000800\n"
                         "size\t    = 0x00001800 (6 K)\naddr\t    = 0x00000000\nflag\t    = 0x00000000\n"
                         "date\t    = 2023/3/7\nversion = 72.1.1.27\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Update ker2 partition:\ndev \t    = /dev/mtd5\n"), std::string::npos);
    EXPECT_NE(r.out.find("Update fs2 partition:\ndev \t    = /dev/mtd7\n"), std::string::npos);
    // The last 16 characters are exactly the success line.
    EXPECT_EQ(r.out.substr(r.out.size() - 16), "Update Success:\n");

    EXPECT_EQ(dev.flash("ker2"), nand_image(ker, 0x10000));
    EXPECT_EQ(dev.flash("fs2"), nand_image(fs, 0x10000));
    EXPECT_EQ(dev.flash("baseparam"), nand_image(param, 0x8000)); // older, but different
    EXPECT_EQ(dev.flash("logo"), untouched("logo"));              // same version
    std::string uboot = padded(bld, 2048);
    // The 0x1800-byte image lies inside a 0x2000 erase block, so bytes 0x1800 to 0x1FFF read 0xFF
    // and everything after keeps the fill byte.
    uboot.resize(0x2000, '\xFF'); // erased up to the erase block
    EXPECT_EQ(dev.flash("uboot"), uboot + untouched("uboot").substr(0x2000));
    EXPECT_EQ(dev.flash("ker1"), untouched("ker1"));
    EXPECT_EQ(dev.flash("fs1"), untouched("fs1"));

    expect_record("ker2", 0x4801000A, 4096);
    // fs is 9000 bytes, which pads to five pages, 10240 bytes.
    expect_record("fs2", 0x48090012, 10240);
    expect_record("uboot", 0x4801011B, 6144);
    expect_record("baseparam", 0x48010000, 2048);
    EXPECT_EQ(dev.record("ker1").size, 4096u); // records of the running bank stay
    EXPECT_NE(var("bootargs").find("ubi.mtd=fs2 "), std::string::npos) << var("bootargs");
    // bootcmd now loads the kernel from ker2.
    EXPECT_EQ(var("bootcmd"), "nand read 0x1000000 ker2 0x800000;bootm 0x1000000");
    // On success the log record carries code 0.
    EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(0, "update success!"));
}

TEST_F(UpdateRunTest, FromBankTwoWritesBankOne)
{
    dev.write_env(standard_env(2));
    // No bld in the image, so the boot loader partition must stay as it was.
    dev.build_image({{"ker", ker}, {"fs", fs}});
    RunResult r = dev.run({"-u"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("  current is fs2 \n  current is ker2 \n"), std::string::npos);
    EXPECT_EQ(dev.flash("ker1"), nand_image(ker, 0x10000));
    EXPECT_EQ(dev.flash("fs1"), nand_image(fs, 0x10000));
    EXPECT_EQ(dev.flash("ker2"), untouched("ker2"));
    EXPECT_EQ(dev.flash("fs2"), untouched("fs2"));
    EXPECT_EQ(dev.flash("uboot"), untouched("uboot")); // same boot loader version
    expect_record("fs1", 0x48090012, 10240);
    EXPECT_NE(var("bootargs").find("ubi.mtd=fs1 "), std::string::npos);
    EXPECT_EQ(var("bootcmd"), "nand read 0x1000000 ker1 0x800000;bootm 0x1000000");
    EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(0, "update success!"));
}

// Markers that disagree (bootargs name fs2, bootcmd ker1): each part goes
// to the partition its own marker does not name, so neither partition in
// use is written, and the markers then name what was written. A power cut
// before any erase or program step of that run leaves both markers naming
// complete partitions.
TEST_F(UpdateRunTest, DisagreeingMarkersNeverOverwriteWhatBoots)
{
    auto env = standard_env(2);
    // env[0] is bootcmd and env[1] is bootargs. standard_env(2) names fs2, and bootcmd is changed
    // here to ker1.
    env[0].second = "nand read 0x1000000 ker1 0x800000;bootm 0x1000000";
    // Rebuilds flash, environment and image, so every cut run starts from the same state.
    auto fresh = [&] {
        dev.make_flash();
        dev.write_env(env);
        dev.build_image({{"ker", ker}, {"fs", fs}});
    };
    fresh();
    RunResult r = dev.run({"-u"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  current is fs2 \n  current is ker1 \n"), std::string::npos) << r.out;
    EXPECT_EQ(dev.flash("ker2"), nand_image(ker, 0x10000));
    EXPECT_EQ(dev.flash("fs1"), nand_image(fs, 0x10000));
    EXPECT_EQ(dev.flash("ker1"), untouched("ker1"));
    EXPECT_EQ(dev.flash("fs2"), untouched("fs2"));
    EXPECT_EQ(var("bootcmd"), "nand read 0x1000000 ker2 0x800000;bootm 0x1000000");
    EXPECT_NE(var("bootargs").find("ubi.mtd=fs1 "), std::string::npos) << var("bootargs");
    expect_record("ker2", 0x4801000A, 4096);
    expect_record("fs1", 0x48090012, 10240);

    // k is the number of flash operations allowed before the cut. The loop stops at the first k
    // where the run completes; 1000 is only an upper bound.
    int cuts = 0;
    for (int k = 0; k < 1000; k++) {
        fresh();
        // NVR_FLASH_CUT_AFTER stops the run after k erase or program steps; status 137 marks a run
        // stopped this way.
        r = dev.run({"-u"}, {{"NVR_FLASH_CUT_AFTER", std::to_string(k)}});
        const EnvView v = dev.env();
        ASSERT_TRUE(v.valid) << "cut " << k;
        const std::string *args = v.get("bootargs"), *cmd = v.get("bootcmd");
        ASSERT_TRUE(args && cmd) << "cut " << k;
        // The bank digit is the character after "=fs" in bootargs and after "ker" in bootcmd.
        size_t f = args->find("=fs"), c = cmd->find("ker");
        ASSERT_TRUE(f != std::string::npos && c != std::string::npos) << "cut " << k;
        const char fsbank = (*args)[f + 3], kerbank = (*cmd)[c + 3];
        // ker1 and fs2, the partitions in use before the run, must match their fill bytes after
        // every cut.
        ASSERT_EQ(dev.flash("ker1"), untouched("ker1")) << "cut " << k;
        ASSERT_EQ(dev.flash("fs2"), untouched("fs2")) << "cut " << k;
        // Old markers together, or new markers together over complete parts.
        if (kerbank == '2') {
            ASSERT_EQ(fsbank, '1') << "cut " << k;
            ASSERT_EQ(dev.flash("ker2"), nand_image(ker, 0x10000)) << "cut " << k;
            ASSERT_EQ(dev.flash("fs1"), nand_image(fs, 0x10000)) << "cut " << k;
        } else {
            ASSERT_EQ(kerbank, '1') << "cut " << k;
            ASSERT_EQ(fsbank, '2') << "cut " << k;
        }
        // A run not stopped by a cut must succeed and must have moved the kernel marker to bank 2.
        if (r.status != 137) {
            ASSERT_EQ(r.status, 0) << r.err;
            ASSERT_EQ(kerbank, '2');
            break;
        }
        cuts++;
    }
    // More than 10 cut points show the run was stopped in many intermediate states, not just once.
    EXPECT_GT(cuts, 10);
}

// A device root without "/proc/sys/vm/drop_caches": the run makes it as
// the shell would and reports no cache failure.
TEST_F(UpdateRunTest, RootWithoutTheCacheFile)
{
    dev.write_env(standard_env(1));
    dev.build_image({{"ker", ker}, {"fs", fs}});
    // Removes the file the run writes to in order to drop caches.
    ASSERT_EQ(unlink(dev.path("/proc/sys/vm/drop_caches").c_str()), 0);
    RunResult r = dev.run({"-u"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "update success!\n");
    // The run creates the file and writes "3\n" into it.
    EXPECT_EQ(dev.read("/proc/sys/vm/drop_caches"), "3\n");
    EXPECT_EQ(dev.flash("fs2"), nand_image(fs, 0x10000));
}

TEST_F(UpdateRunTest, LongKernelCommandLineSurvivesTheSwitch)
{
    auto env = standard_env(1);
    // Adds over 600 characters to bootargs to check that the whole line survives the switch.
    env[1].second += " " + std::string(600, 'x') + " end";
    dev.write_env(env);
    dev.build_image({{"ker", ker}, {"fs", fs}});
    RunResult r = dev.run({"-u"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want = env[1].second;
    // Only the fs bank digit may change.
    want.replace(want.find("=fs1"), 4, "=fs2");
    EXPECT_EQ(var("bootargs"), want);
}

TEST_F(UpdateRunTest, ImageWithoutFileSystemFails)
{
    dev.write_env(standard_env(1));
    // The snapshot shows that a failed run does not rewrite the environment.
    const std::string env_before = dev.flash("env");
    dev.build_image({{"ker", ker}});
    RunResult r = dev.run({"-u"});
    // 247 is -9 taken modulo 256, the same code written to the log record.
    EXPECT_EQ(r.status, 247);
    EXPECT_EQ(r.err, "No filesys image!\nupdate filesys partition faild!\n");
    EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(-9, "update filesys partition faild!"));
    EXPECT_EQ(dev.flash("ker2"), untouched("ker2"));
    EXPECT_EQ(dev.flash("env"), env_before);
}

TEST_F(UpdateRunTest, ImageWithoutKernelFails)
{
    dev.write_env(standard_env(1));
    dev.build_image({{"fs", fs}});
    RunResult r = dev.run({"-u"});
    EXPECT_EQ(r.status, 248);
    // The printed text names filesys even though the kernel is missing. 248 is -8 modulo 256.
    EXPECT_EQ(r.err, "No filesys image!\nupdate kernel partition faild!\n");
    EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(-8, "update kernel partition faild!"));
}

TEST_F(UpdateRunTest, NfsBootIsRefused)
{
    auto env = standard_env(1);
    // bootargs has no "=fs" marker, so the running bank cannot be found. The run ends with 252,
    // which is -4, and ker2 stays untouched.
    env[1].second = "root=/dev/nfs nfsroot=10.0.0.1:/srv";
    dev.write_env(env);
    dev.build_image({{"ker", ker}, {"fs", fs}});
    RunResult r = dev.run({"-u"});
    EXPECT_EQ(r.status, 252);
    EXPECT_EQ(r.err, "cmdline: root=/dev/nfs nfsroot=10.0.0.1:/srv \nbootargs not find fs, maybe NFS!\n"
                     "update ptb partition faild!\n");
    EXPECT_EQ(dev.flash("ker2"), untouched("ker2"));
}

TEST_F(UpdateRunTest, BootLoaderVariantAndVersionDecide)
{
    // Device with the 2048 MiB boot loader: only bld2 fits, and only when newer.
    dev.write_env(standard_env(1, 0x4801021A));
    const std::string bld2 = pattern(3000, 16);
    // bld2's 0x4801021B is one above the device's 0x4801021A, so it is written; bld is not.
    dev.build_image({{"bld", bld}, {"ker", ker}, {"fs", fs}, {"bld2", bld2}},
                    {{"bld", 0x4801011B}, {"bld2", 0x4801021B}});
    RunResult r = dev.run({"-u"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string uboot = padded(bld2, 2048);
    // bld2's 3000 bytes pad to 4096, which replace the start of uboot while the rest keeps the
    // fill byte.
    EXPECT_EQ(dev.flash("uboot"), uboot + untouched("uboot").substr(uboot.size()));
    expect_record("uboot", 0x4801021B, 4096);

    // The same image again: now bld2 is not newer, nothing is written there.
    dev.write("/dev/mtd0", untouched("uboot"));
    dev.write_env(standard_env(2, 0x4801021B));
    r = dev.run({"-u"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dev.flash("uboot"), untouched("uboot"));
    EXPECT_EQ(r.out.find("Update uboot partition"), std::string::npos);
}

// A power cut before every single erase or program operation of a whole
// update run: the boot loader must always find a valid environment whose
// bootargs and bootcmd name one bank, and that bank must be complete.
TEST_F(UpdateRunTest, PowerCutAtEveryFlashOperation)
{
    // A smaller file system than the fixture's fs means fewer flash operations per run; 5000 is
    // only an upper bound on k.
    const std::string small_fs = pattern(6000, 21);
    auto fresh = [&] {
        dev.make_flash();
        dev.write_env(standard_env(1));
        dev.build_image({{"bld", bld}, {"ker", ker}, {"fs", small_fs}, {"param", param}},
                        {{"bld", 0x4801011B}, {"param", 0x48010009}});
    };
    int cuts = 0;
    for (int k = 0; k < 5000; k++) {
        fresh();
        RunResult r = dev.run({"-u"}, {{"NVR_FLASH_CUT_AFTER", std::to_string(k)}});
        const EnvView v = dev.env();
        ASSERT_TRUE(v.valid) << "cut " << k;
        const std::string *args = v.get("bootargs"), *cmd = v.get("bootcmd");
        ASSERT_TRUE(args && cmd) << "cut " << k;
        size_t f = args->find("=fs"), c = cmd->find("ker");
        ASSERT_TRUE(f != std::string::npos && c != std::string::npos) << "cut " << k;
        const char fsbank = (*args)[f + 3], kerbank = (*cmd)[c + 3];
        // At every cut, both markers must name the same bank.
        ASSERT_EQ(fsbank, kerbank) << "cut " << k;
        // The old bank is never touched.
        ASSERT_EQ(dev.flash("ker1"), untouched("ker1")) << "cut " << k;
        ASSERT_EQ(dev.flash("fs1"), untouched("fs1")) << "cut " << k;
        // Once the markers name bank 2, both of its partitions must already be complete.
        if (fsbank == '2') {
            ASSERT_EQ(dev.flash("ker2"), nand_image(ker, 0x10000)) << "cut " << k;
            ASSERT_EQ(dev.flash("fs2"), nand_image(small_fs, 0x10000)) << "cut " << k;
        } else {
            ASSERT_EQ(fsbank, '1') << "cut " << k;
        }
        if (r.status != 137) {
            // The run got through all its flash operations.
            ASSERT_EQ(r.status, 0) << r.err;
            ASSERT_EQ(fsbank, '2');
            // A completed run also writes the success log record.
            EXPECT_EQ(dev.read("/mnt/nand/upfw.log"), log_bytes(0, "update success!"));
            break;
        }
        cuts++;
    }
    // More than 20 cut points show that many intermediate states were checked.
    EXPECT_GT(cuts, 20);
}

} // namespace
