/*
 * Drives the NAND and SPI partition writers against emulated flash, a fixture /proc/mtd and an
 * environment on mtd1, checking return codes, exact stdout and stderr text, the bytes left on
 * flash and the per-partition record read back with hs_getenv. Each test builds an image with
 * make_image, describes the part with task, and runs nand or spi, which capture the writer's
 * output. SetUp writes /proc/mtd and the environment device before env_init, and sizes mtd4 to
 * match its /proc/mtd line: 0x18000 bytes is six 16384-byte blocks.
 */
#include <cstring>

#include "flash_env_support.h"
#include "update/mtd_writer.h"

namespace {

constexpr uint32_t kBlock = 16384; // 8 pages of 2048 bytes

class WriterTest : public RootFixture {
protected:
    void SetUp() override
    {
        RootFixture::SetUp();
        write_file("/proc/mtd", "dev:    size   erasesize  name\n"
                                "mtd0: 00010000 00001000 \"uboot\"\n"
                                "mtd1: 00020000 00010000 \"env\"\n"
                                "mtd4: 00018000 00004000 \"ker1\"\n"
                                "mtd5: 00018000 00004000 \"ker2\"\n");
        // Copy 0 is valid with flag 1 and copy 1 fails its CRC, so copy 0 is the only readable
        // one.
        make_env(env_copy({{"bootargs", "ubi.mtd=fs1"}, {"bootcmd", "load ker1"}}, 1), env_copy({}, 0, false));
        ASSERT_EQ(env_init(), 0);
        make_flash("/dev/mtd4", 6 * kBlock, "erasesize=16384\n");
        make_flash("/dev/mtd0", 0x10000, "type=nor\nerasesize=4096\n");
        fs::create_directories(root_ / "dev/shm");
    }

    // An image file whose part (at offset 512) holds `size` pattern bytes.
    Bytes make_image(size_t size)
    {
        Bytes part(size);
        // The page number is added so equal offsets in different pages differ: byte 2048 is
        // (14336+1) mod 256 = 1 while byte 0 is 0.
        for (size_t i = 0; i < size; i++)
            part[i] = (uint8_t)(i * 7 + i / 2048);
        // A 512-byte header and a 300-byte trailer of 0xEE around the part reveal any read outside
        // offset and size.
        Bytes img(512 + size + 300, 0xEE);
        std::copy(part.begin(), part.end(), img.begin() + 512);
        write_bytes("/dev/shm/img.bin", img);
        return part;
    }

    part_task task(const char *dev, const char *name, uint32_t size)
    {
        part_task t{};
        snprintf(t.dev, sizeof t.dev, "%s", dev);
        snprintf(t.name, sizeof t.name, "%s", name);
        t.offset = 512;
        t.size = size;
        t.version = 0x4801000A;
        t.date = 0x07E70307;
        // pad=1 lets a part end inside a page; the unaligned test shows pad=0 refusing that.
        t.pad = 1;
        return t;
    }

    struct Result {
        int rc;
        std::string out, err;
    };
    Result nand(const part_task &t)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int rc = nand_flash_write_file("/dev/shm/img.bin", &t);
        std::string err = testing::internal::GetCapturedStderr();
        return {rc, testing::internal::GetCapturedStdout(), err};
    }
    Result spi(const part_task &t)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int rc = spi_flash_write_file("/dev/shm/img.bin", &t);
        std::string err = testing::internal::GetCapturedStderr();
        return {rc, testing::internal::GetCapturedStdout(), err};
    }

    Bytes flash_range(const char *dev, size_t off, size_t len)
    {
        Bytes all = read_bytes(dev);
        return Bytes(all.begin() + (long)off, all.begin() + (long)(off + len));
    }
    static Bytes slice(const Bytes &b, size_t off, size_t len)
    {
        return Bytes(b.begin() + (long)off, b.begin() + (long)(off + len));
    }
    std::string record(const char *name)
    {
        const char *v = hs_getenv(name);
        return v ? v : "<none>";
    }
    static std::string crc_line(const Bytes &part)
    {
        char buf[64];
        // The CRC covers the part only, header and trailer excluded, as the writer's image_crc
        // line expects.
        snprintf(buf, sizeof buf, "image_crc = 0x%08x\n", crc32(0, part.data(), part.size()));
        return buf;
    }
};

TEST_F(WriterTest, MtdTableTakesTheFirstLineNamingEachPartition)
{
    // ker1 appears twice, so the first line, mtd4, must win; mtd12 checks a two-digit number.
    write_file("/proc/mtd", "dev:    size   erasesize  name\n"
                            "mtd4: 00018000 00004000 \"ker1\"\n"
                            "mtd7: 00018000 00004000 \"ker1\"\n"
                            "mtd12: 00018000 00004000 \"fs2\"\n");
    mtd_table t;
    ASSERT_EQ(get_mtd_info(&t), 0);
    EXPECT_STREQ(t.part[PART_KER1].dev, "/dev/mtd4");
    EXPECT_STREQ(t.part[PART_KER1].name, "ker1");
    EXPECT_STREQ(t.part[PART_FS2].dev, "/dev/mtd12");
    // uboot is missing from this table, leaving only the /dev/ prefix, while names are still set
    // for absent partitions, as rsd shows.
    EXPECT_STREQ(t.part[PART_UBOOT].dev, "/dev/");
    EXPECT_STREQ(t.part[PART_RSD].name, "rsd");

    fs::remove(root_ / "proc/mtd");
    testing::internal::CaptureStderr();
    EXPECT_EQ(get_mtd_info(&t), MTD_ERR_PROC);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "popen /proc/mtd: No such file or directory\n");

    // A partition missing from the table fails at the open.
    part_task tk = task("/dev/", "fs2", 2048);
    make_image(2048);
    Result r = nand(tk);
    EXPECT_EQ(r.rc, MTD_ERR_OPEN_DEV);
    EXPECT_EQ(r.err.rfind("open flash: ", 0), 0u) << r.err;
}

TEST_F(WriterTest, PadsTheLastPageAndRecordsThePart)
{
    // 2049 bytes fill one page and one byte of the next; the rest of that page is padded with
    // 0xFF, and 0x801 is 2049.
    Bytes part = make_image(2049);
    Result r = nand(task("/dev/mtd4", "ker1", 2049));
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "image_length = 0x00000801\n" + crc_line(part));
    EXPECT_EQ(flash_range("/dev/mtd4", 0, 2048), slice(part, 0, 2048));
    Bytes second = flash_range("/dev/mtd4", 2048, 2048);
    EXPECT_EQ(second[0], part[2048]);
    EXPECT_EQ(slice(second, 1, 2047), Bytes(2047, 0xFF));
    EXPECT_EQ(record("ker1"), "name:ker1\tver:0x4801000a\tsize:2049\tdate:0x07e70307 ");
    // A second write over old data works: the partition is erased first.
    part = make_image(3 * 2048);
    ASSERT_EQ(nand(task("/dev/mtd4", "ker1", 3 * 2048)).rc, 0);
    EXPECT_EQ(flash_range("/dev/mtd4", 0, 3 * 2048), part);
}

TEST_F(WriterTest, RefusesUnknownGeometryUnalignedAndOversizedParts)
{
    make_image(2048);
    write_file("/dev/mtd4.cfg", "erasesize=65536\nwritesize=4096\noobsize=128\n");
    Result r = nand(task("/dev/mtd4", "ker1", 2048));
    EXPECT_EQ(r.rc, MTD_ERR_GEOMETRY);
    EXPECT_EQ(r.err, "Unknown flash (not normal NAND)\n");

    write_file("/dev/mtd4.cfg", "erasesize=16384\n");
    make_image(2049);
    part_task t = task("/dev/mtd4", "ker1", 2049);
    t.pad = 0;
    r = nand(t);
    EXPECT_EQ(r.rc, MTD_ERR_UNALIGNED);
    EXPECT_EQ(r.err, "Input file is not page aligned\nData was only partially written due to error\n");

    // 7 blocks are 114688 bytes against the device's 6 blocks, 98304 bytes.
    make_image(7 * kBlock);
    r = nand(task("/dev/mtd4", "ker1", 7 * kBlock));
    EXPECT_EQ(r.rc, MTD_ERR_TOO_BIG);
    EXPECT_EQ(r.err, "Image 114688 bytes, NAND page 2048 bytes, OOB area 2048 bytes, device size 98304 bytes\n"
                     "Input file does not fit into device: No space left on device\n"
                     "Data was only partially written due to error\n");
    // A failed write leaves no record; the fixture environment had none for ker1.
    EXPECT_EQ(record("ker1"), "<none>");
}

TEST_F(WriterTest, SkipsBadBlocksAndFailsWhenGoodBlocksRunOut)
{
    write_file("/dev/mtd4.cfg", "erasesize=16384\nbad=1\n");
    // With block 1 bad, the two blocks of data go to blocks 0 and 2; the message offsets are hex,
    // 4000 being 16384.
    Bytes part = make_image(2 * kBlock);
    Result r = nand(task("/dev/mtd4", "ker1", 2 * kBlock));
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "Bad block at 4000, 1 block(s) from 4000 will be skipped\n");
    EXPECT_EQ(flash_range("/dev/mtd4", 0, kBlock), slice(part, 0, kBlock));
    EXPECT_EQ(flash_range("/dev/mtd4", kBlock, kBlock), Bytes(kBlock, 0xFF));
    EXPECT_EQ(flash_range("/dev/mtd4", 2 * kBlock, kBlock), slice(part, kBlock, kBlock));
    EXPECT_EQ(r.out, "image_length = 0x00008000\n" + crc_line(part));

    // Three blocks are needed but only blocks 0 and 2 are good, so the write stops part way and
    // must leave the earlier record and stdout untouched.
    write_file("/dev/mtd4.cfg", "erasesize=16384\nbad=1,3,4,5\n");
    hs_setenv("ker1", "before");
    r = nand(task("/dev/mtd4", "ker1", 3 * kBlock));
    EXPECT_EQ(r.rc, MTD_ERR_PARTIAL);
    EXPECT_NE(r.err.find("Data was only partially written due to error\n"), std::string::npos);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(record("ker1"), "before");
}

TEST_F(WriterTest, WeakBlockIsMarkedBadAndItsDataRewrittenIntoTheNextGoodBlock)
{
    // 36864 bytes (0x9000) need three blocks: block 0 holds the first, weak block 1 is expected to
    // be marked bad (appended as 2,1), bad block 2 is skipped, and the data lands in blocks 3 and
    // 4.
    write_file("/dev/mtd4.cfg", "erasesize=16384\nweak=1\nbad=2\n");
    Bytes part = make_image(2 * kBlock + 4096);
    Result r = nand(task("/dev/mtd4", "ker1", 2 * kBlock + 4096));
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "image_length = 0x00009000\n" + crc_line(part));
    EXPECT_NE(read_text("/dev/mtd4.cfg").find("bad=2,1\n"), std::string::npos);
    EXPECT_EQ(flash_range("/dev/mtd4", 0, kBlock), slice(part, 0, kBlock));
    EXPECT_EQ(flash_range("/dev/mtd4", 3 * kBlock, kBlock), slice(part, kBlock, kBlock));
    EXPECT_EQ(flash_range("/dev/mtd4", 4 * kBlock, 4096), slice(part, 2 * kBlock, 4096));
    EXPECT_EQ(record("ker1"), "name:ker1\tver:0x4801000a\tsize:36864\tdate:0x07e70307 ");
}

TEST_F(WriterTest, UnknownPartitionNameWritesButDoesNotRecord)
{
    Bytes part = make_image(2048);
    // kernel is not a known partition name: the data is still written, but the call fails and no
    // record is stored.
    Result r = nand(task("/dev/mtd4", "kernel", 2048));
    EXPECT_EQ(r.rc, MTD_ERR_PART_NAME);
    EXPECT_EQ(r.err, "Not valid image, exit without update ptb!\n");
    EXPECT_EQ(flash_range("/dev/mtd4", 0, 2048), part);
}

TEST_F(WriterTest, SpiWritesChunksVerifiesAndRecords)
{
    Bytes part = make_image(25000); // two whole chunks and a remainder
    Result r = spi(task("/dev/mtd0", "uboot", 25000));
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(flash_range("/dev/mtd0", 0, 25000), part);
    // The rest of the 64 KiB device stays erased.
    EXPECT_EQ(flash_range("/dev/mtd0", 25000, 0x10000 - 25000), Bytes(0x10000 - 25000, 0xFF));
    EXPECT_EQ(record("uboot"), "name:uboot\tver:0x4801000a\tsize:25000\tdate:0x07e70307 ");
}

TEST_F(WriterTest, SpiRefusesAnOversizedPartBeforeErasing)
{
    // Zeros make any erase visible as 0xFF, so equal bytes afterwards show nothing was erased;
    // 0x10001 is one byte past the device.
    Bytes zeros(0x10000, 0x00);
    write_bytes("/dev/mtd0", zeros);
    make_image(0x10001);
    Result r = spi(task("/dev/mtd0", "uboot", 0x10001));
    EXPECT_EQ(r.rc, MTD_ERR_TOO_BIG);
    EXPECT_EQ(r.out, "The image length > mtd size ! \n");
    EXPECT_EQ(read_bytes("/dev/mtd0"), zeros);
}

TEST_F(WriterTest, SpiVerifyCatchesFlashThatDoesNotHoldTheData)
{
    // weak=2 marks block 2, bytes 8192-12287, inside the 20000-byte part, so the verify step is
    // expected to find a mismatch.
    write_file("/dev/mtd0.cfg", "type=nor\nerasesize=4096\nweak=2\n");
    make_image(20000);
    Result r = spi(task("/dev/mtd0", "uboot", 20000));
    EXPECT_EQ(r.rc, MTD_ERR_PARTIAL);
    EXPECT_EQ(r.out, "File does not seem to match flash data. \n");
    EXPECT_EQ(r.err, "Data was only partially written due to error\n");
    EXPECT_EQ(record("uboot"), "<none>");
}

// As "echo 3 >" does: the file is made when the root has none and cut to
// the one value when it holds more; a root without its folder fails.
TEST_F(WriterTest, CleanMemoryWritesThreeAsTheShellWould)
{
    // The root has no drop_caches file yet, so this call must create it.
    EXPECT_EQ(clean_memory_and_sync(), 0);
    EXPECT_EQ(read_text("/proc/sys/vm/drop_caches"), "3\n");
    // Longer old content must be replaced, not overwritten at its start.
    write_file("/proc/sys/vm/drop_caches", "0 and more text\n");
    EXPECT_EQ(clean_memory_and_sync(), 0);
    EXPECT_EQ(read_text("/proc/sys/vm/drop_caches"), "3\n");
    fs::remove_all(root_ / "proc");
    testing::internal::CaptureStderr();
    EXPECT_EQ(clean_memory_and_sync(), MTD_ERR_CACHE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "clean memory error!\n");
}

} // namespace
