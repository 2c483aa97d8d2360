// The image builder: the release's fixed part list and tables, padding of the
// part files in place, and the development tool built on the same core.

#include "device.h"

#include "tests/support/emulator.h"
#include "update/crc32.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace updtest;

namespace {

const char *const kFirmware = "/share/qxtop/targets/hi3798/firmware/";

class ScopedRoot {
public:
    explicit ScopedRoot(const std::string &root) { setenv("NVR_ROOT", root.c_str(), 1); }
    ~ScopedRoot() { unsetenv("NVR_ROOT"); }
};

upfw_header header_of(const std::string &image)
{
    upfw_header h;
    memcpy(&h, image.data(), sizeof h);
    return h;
}

TEST(Builder, ReleaseBuildUsesTheFixedPartsAndTables)
{
    Device dev;
    const std::string uboot = pattern(3000, 1), kernel = pattern(4096, 2), tool = pattern(10, 3), logo = pattern(1, 4);
    dev.write(std::string(kFirmware) + "uboot_1024M", uboot);
    dev.write(std::string(kFirmware) + "uImage", kernel);
    dev.write(std::string(kFirmware) + "ubifs", "fs");
    dev.write("/share/qxtop/src/boards/hi3798/firmware/update", tool);
    dev.write(std::string(kFirmware) + "baseparam.img", "param");
    dev.write(std::string(kFirmware) + "logo.img", logo);
    dev.write(std::string(kFirmware) + "uboot_2048M", "u2");
    {
        ScopedRoot root(dev.root());
        testing::internal::CaptureStdout();
        ASSERT_EQ(UPFW_creat_img(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Copy data to image!!!\n");
    }
    // Part files are padded in place.
    EXPECT_EQ(dev.read(std::string(kFirmware) + "uboot_1024M"), padded(uboot, 2048));
    EXPECT_EQ(dev.read(std::string(kFirmware) + "uImage"), kernel);

    const std::string img = dev.read("/share/qxtop/src/boards/hi3798/firmware/update_IMG");
    ASSERT_EQ(img.size(), 2048u + 4096 + 4096 + 2048 + 2048 + 2048 + 2048 + 2048);
    const upfw_header h = header_of(img);
    struct Want {
        const char *name;
        uint32_t version, flag, offset, size;
    };
    const Want want[] = {
        {"bld", 0x4801011A, 0, 2048, 4096},    {"ker", 0x4801000A, 0, 6144, 4096},
        {"fs", 0x48090012, 1, 10240, 2048},    {"cmd", 0x00010001, 1, 12288, 2048},
        {"param", 0x48010001, 1, 14336, 2048}, {"jpg", 0x48010002, 1, 16384, 2048},
        {"bld2", 0x4801021A, 0, 18432, 2048},  {"tool", 0x00000100, 0, 0, 0},
    };
    for (int i = 0; i < UPFW_SLOTS; i++) {
        const upfw_part_entry &e = h.part[i];
        EXPECT_STREQ(e.name, want[i].name);
        EXPECT_EQ(e.version, want[i].version) << i;
        EXPECT_EQ(e.flag, want[i].flag) << i;
        EXPECT_EQ(e.offset, want[i].offset) << i;
        EXPECT_EQ(e.size, want[i].size) << i;
        EXPECT_EQ(e.load_addr, 0u);
        if (want[i].size) {
            EXPECT_EQ(e.date, 0x07E70307u);
            EXPECT_EQ(e.crc32, crc32(0, img.data() + e.offset, e.size)) << i;
        }
    }
    EXPECT_STREQ(h.release, "9.0.18-r2-t1");
    int y, mo, d, hh, mi, ss;
    EXPECT_EQ(sscanf(h.build_time, "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &hh, &mi, &ss), 6) << h.build_time;
    EXPECT_EQ(img.substr(18432), padded("u2", 2048));
}

TEST(Builder, MissingPartFileFailsNaming)
{
    Device dev;
    ScopedRoot root(dev.root());
    testing::internal::CaptureStderr();
    EXPECT_EQ(UPFW_creat_img(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              dev.path(std::string(kFirmware) + "uboot_1024M") + ": No such file or directory\n");
}

TEST(Builder, DevelopmentToolSetsVersionsAndDate)
{
    Device dev;
    dev.write("/k", "kernel");
    dev.write("/f", "fs");
    std::string tool = nvrtest::emulated_command(std::string(NVR_BIN_DIR) + "/mkupfw");
    std::string cmd = tool + " --date 0x07EA0C0C --version fs=0x48090014 --release 9.0.20 " + dev.path("/out.img") +
                      " ker=" + dev.path("/k") + " fs=" + dev.path("/f") + " >/dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
    const upfw_header h = header_of(dev.read("/out.img"));
    EXPECT_EQ(h.part[SLOT_FS].version, 0x48090014u);
    EXPECT_EQ(h.part[SLOT_KER].version, 0x4801000Au);
    EXPECT_EQ(h.part[SLOT_FS].date, 0x07EA0C0Cu);
    EXPECT_FALSE(upfw_has_data(h.part[SLOT_BLD]));
    EXPECT_STREQ(h.release, "9.0.20");
    EXPECT_NE(system((tool + " " + dev.path("/x.img") + " nosuch=/k 2>/dev/null").c_str()), 0);
}

} // namespace
