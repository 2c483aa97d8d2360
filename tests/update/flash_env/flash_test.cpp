/*
 * Checks the flash layer against emulated devices created under the test root: geometry taken from
 * .cfg files and /proc/mtd, NAND pages that program once per erase, NOR writes that only clear
 * bits, bad-block marks kept in the .cfg, the good-block walk, weak blocks that flip a bit on
 * read, and the cut counter that stops a helper process. Each test writes its device files first
 * and then opens a handle through open_dev or flash_open_num.
 */
#include <cerrno>
#include <fcntl.h>

#include "flash_env_support.h"
#include "update/flash.h"

namespace {

class FlashTest : public RootFixture {
protected:
    flash_dev *open_dev(const char *dev = "/dev/mtd3")
    {
        flash_dev *d = flash_open(dev, O_RDWR);
        EXPECT_NE(d, nullptr) << strerror(errno);
        return d;
    }
};

TEST_F(FlashTest, GeometryFromCfgAndProcMtd)
{
    // mtd3's .cfg is empty, so its erase size must come from this table: 0x8000 is 32768.
    write_file("/proc/mtd", "dev:    size   erasesize  name\n"
                            "mtd3: 00040000 00008000 \"logo\"\n");
    make_flash("/dev/mtd3", 0x40000, "");
    make_flash("/dev/mtd4", 0x20000, "type=nor\nerasesize=4096\n");
    flash_dev *d = open_dev();
    flash_info info{};
    ASSERT_EQ(flash_get_info(d, &info), 0);
    EXPECT_EQ(info.type, FLASH_TYPE_NAND);
    EXPECT_EQ(info.size, 0x40000u);
    EXPECT_EQ(info.erasesize, 0x8000u); // from /proc/mtd
    EXPECT_EQ(info.writesize, 2048u);
    EXPECT_EQ(info.oobsize, 64u);
    EXPECT_TRUE(flash_is_emulated(d));
    flash_close(d);

    // mtd4 is absent from /proc/mtd, so every value comes from its .cfg; NOR is expected to report
    // a one-byte write size and no OOB.
    d = flash_open_num(4, O_RDONLY);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(flash_name(d), "/dev/mtd4");
    ASSERT_EQ(flash_get_info(d, &info), 0);
    EXPECT_EQ(info.type, FLASH_TYPE_NOR);
    EXPECT_EQ(info.erasesize, 4096u);
    EXPECT_EQ(info.writesize, 1u);
    EXPECT_EQ(info.oobsize, 0u);
    flash_close(d);

    EXPECT_EQ(flash_open("/dev/mtd9", O_RDWR), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FlashTest, NandProgramsOnlyErasedPagesAndOnlyClearsBits)
{
    // 0x8000 bytes with 16384-byte blocks gives two blocks of eight 2048-byte pages.
    make_flash("/dev/mtd3", 0x8000, "erasesize=16384\n");
    flash_dev *d = open_dev();
    Bytes page(2048, 0x5A);
    ASSERT_EQ(flash_pwrite(d, page.data(), page.size(), 2048), 2048);

    // Writing the same page again without an erase fails and changes nothing.
    Bytes zeros(2048, 0x00);
    // Zeros would only clear bits, yet the page is refused because it was already programmed since
    // the last erase.
    EXPECT_EQ(flash_pwrite(d, zeros.data(), zeros.size(), 2048), -1);
    EXPECT_EQ(errno, EIO);
    Bytes back(2048);
    ASSERT_EQ(flash_pread(d, back.data(), back.size(), 2048), 2048);
    EXPECT_EQ(back, page);

    // Unaligned page writes and erases are refused.
    EXPECT_EQ(flash_pwrite(d, zeros.data(), 100, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(flash_erase(d, 2048, 16384), -1);
    EXPECT_EQ(errno, EINVAL);

    // Erasing block 0 (bytes 0-16383) covers the page at 2048 and returns it to 0xFF.
    ASSERT_EQ(flash_erase(d, 0, 16384), 0);
    ASSERT_EQ(flash_pread(d, back.data(), back.size(), 2048), 2048);
    EXPECT_EQ(back, Bytes(2048, 0xFF));
    flash_close(d);
}

TEST_F(FlashTest, NorProgrammingAndsIntoOldContents)
{
    make_flash("/dev/mtd3", 0x2000, "type=nor\nerasesize=4096\n");
    flash_dev *d = open_dev();
    uint8_t a = 0xF0, b = 0x3C, out = 0;
    ASSERT_EQ(flash_pwrite(d, &a, 1, 5), 1);
    ASSERT_EQ(flash_pwrite(d, &b, 1, 5), 1);
    ASSERT_EQ(flash_pread(d, &out, 1, 5), 1);
    // 0xF0 AND 0x3C = 0x30.
    EXPECT_EQ(out, 0x30);
    flash_close(d);
}

TEST_F(FlashTest, BadBlocksAreRefusedAndMarkingPersistsInCfg)
{
    // bad and weak list block indexes: block 1 spans 16384-32767, so 16384+100 falls inside it.
    make_flash("/dev/mtd3", 0x10000, "erasesize=16384\nbad=1\nweak=3\n");
    flash_dev *d = open_dev();
    EXPECT_EQ(flash_is_bad(d, 0), 0);
    EXPECT_EQ(flash_is_bad(d, 16384 + 100), 1);
    EXPECT_EQ(flash_erase(d, 16384, 16384), -1);
    EXPECT_EQ(errno, EIO);
    Bytes page(2048, 0);
    EXPECT_EQ(flash_pwrite(d, page.data(), page.size(), 16384), -1);
    EXPECT_EQ(errno, EIO);

    ASSERT_EQ(flash_mark_bad(d, 2 * 16384), 0);
    EXPECT_EQ(flash_is_bad(d, 2 * 16384), 1);
    flash_close(d);
    std::string cfg = read_text("/dev/mtd3.cfg");
    // The new index is appended to the existing list and the other lines are kept unchanged.
    EXPECT_NE(cfg.find("bad=1,2\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("erasesize=16384\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("weak=3\n"), std::string::npos) << cfg;

    d = open_dev(); // a fresh handle sees the mark
    EXPECT_EQ(flash_is_bad(d, 2 * 16384), 1);
    flash_close(d);
}

TEST_F(FlashTest, NextGoodBlockSkipsBadBlocksOnNandOnly)
{
    make_flash("/dev/mtd3", 0x10000, "erasesize=16384\nbad=1,2\n");
    flash_dev *d = open_dev();
    // Four 16384-byte blocks with 1 and 2 bad; rc 1 means a good block was found, 0 that the end
    // was reached, -1 an error.
    const struct {
        bool nand;
        uint64_t start, end;
        int rc;
        uint64_t block;
    } cases[] = {
        {true, 0, 0x10000, 1, 0},
        {true, 16384, 0x10000, 1, 3 * 16384},
        {true, 16384, 3 * 16384, 0, 3 * 16384}, // none left: the walk stops at the end
        {false, 16384, 0x10000, 1, 16384},      // NOR has no marks to ask for
        {true, 0x10000, 0x20000, -1, 0x10000},  // past the device: the query fails there
    };
    for (const auto &c : cases) {
        uint64_t block = c.start;
        // Cleared so a leftover EINVAL cannot satisfy the check below.
        errno = 0;
        EXPECT_EQ(flash_next_good_block(d, c.nand, 16384, &block, c.end), c.rc) << c.start;
        EXPECT_EQ(block, c.block) << c.start;
        if (c.rc < 0) {
            EXPECT_EQ(errno, EINVAL);
        }
    }
    flash_close(d);
}

TEST_F(FlashTest, WeakBlockReadsProgrammedPagesWithOneBitFlipped)
{
    make_flash("/dev/mtd3", 0x8000, "erasesize=16384\nweak=1\n");
    flash_dev *d = open_dev();
    Bytes page(2048, 0x42);
    ASSERT_EQ(flash_pwrite(d, page.data(), page.size(), 16384), 2048);
    ASSERT_EQ(flash_pwrite(d, page.data(), page.size(), 0), 2048);
    Bytes back(2048);
    ASSERT_EQ(flash_pread(d, back.data(), back.size(), 16384), 2048);
    int flipped = 0;
    // Sums the differing bits over the whole page, so exactly one flipped bit is required.
    for (size_t i = 0; i < back.size(); i++)
        flipped += __builtin_popcount(back[i] ^ page[i]);
    EXPECT_EQ(flipped, 1);
    // Erased pages of the weak block and pages of good blocks read true.
    ASSERT_EQ(flash_pread(d, back.data(), back.size(), 16384 + 2048), 2048);
    EXPECT_EQ(back, Bytes(2048, 0xFF));
    ASSERT_EQ(flash_pread(d, back.data(), back.size(), 0), 2048);
    EXPECT_EQ(back, page);
    flash_close(d);
}

TEST_F(FlashTest, CutEndsTheProcessBeforeTheNextOperation)
{
    make_flash("/dev/mtd3", 4 * 16384, "erasesize=16384\n");
    Bytes dirty = read_bytes("/dev/mtd3");
    // 0x11 tells untouched bytes apart from erased 0xFF and programmed 0x00.
    std::fill(dirty.begin(), dirty.end(), 0x11);
    write_bytes("/dev/mtd3", dirty);
    // Operations: erase 0, program 0, erase 1, program 1, erase 2, ...
    EXPECT_EQ(run_helper({"fill", "/dev/mtd3", "4"}, 3), 137);
    Bytes after = read_bytes("/dev/mtd3");
    EXPECT_EQ(after[0], 0x00); // block 0 erased and programmed
    // fill programs only the first page of each block, so the rest of block 0 stays erased.
    EXPECT_EQ(after[2048], 0xFF);
    EXPECT_EQ(after[16384], 0xFF);     // block 1 erased, its program cut off
    EXPECT_EQ(after[2 * 16384], 0x11); // block 2 untouched
    // Four blocks take eight operations, so a cut of 8 never triggers and the fill completes.
    EXPECT_EQ(run_helper({"fill", "/dev/mtd3", "4"}, 8), 0);
    write_bytes("/dev/mtd3", dirty);
    EXPECT_EQ(run_helper({"fill", "/dev/mtd3", "4"}, 0), 137);
    EXPECT_EQ(read_bytes("/dev/mtd3"), dirty); // cut before the first erase
}

} // namespace
