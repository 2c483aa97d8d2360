/*
 * Writes one partition image from a file onto flash and records it in the boot environment. For
 * NAND, nand_flash_write_file erases every good block, then writes page by page with read-back,
 * retiring any block that reads back wrong and rewriting its pages into the next good one. For
 * SPI, spi_flash_write_file erases the length rounded up to whole blocks, then writes and verifies
 * in 10 KiB chunks. Both read the image from task->offset in the file, keep their first failure as
 * the return code, and call update_ptb only on full success. get_mtd_info maps partition names to
 * device paths from /proc/mtd, and clean_memory_and_sync drops the page cache.
 */
#include "update/mtd_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "update/crc32.h"
#include "update/devroot.h"
#include "update/fileio.h"
#include "update/flash.h"

namespace {

// Size of the NAND page buffers; every known geometry has pages of at most 2048 bytes.
constexpr size_t kNandPageMax = 2048;
// Chunk size of both the SPI write pass and the verify pass.
constexpr size_t kSpiChunk = 10240;

// The only NAND geometries (OOB bytes, page bytes) this writer knows.
constexpr struct {
    uint32_t oob, page;
} kNandGeometries[] = {{16, 512}, {8, 256}, {64, 2048}, {60, 2048}, {32, 2048}};

// Only an exact (OOB, page) pair from the table passes, so a known page size with a different OOB
// size is refused.
bool nand_geometry_known(const flash_info &info)
{
    for (const auto &g : kNandGeometries)
        if (g.oob == info.oobsize && g.page == info.writesize)
            return true;
    return false;
}

// Closes the device on every return path; flash_close accepts null, so a failed open needs no
// special case.
struct flash_holder {
    flash_dev *dev = nullptr;
    ~flash_holder() { flash_close(dev); }
};

// Records what was written in the partition's record of the boot environment.
int update_ptb(const part_task *task, const char *get_msg, const char *set_msg)
{
    // task->name may fill its array without a terminator, so it is copied into a buffer one byte
    // longer and terminated before the lookup.
    char name[sizeof task->name + 1];
    memcpy(name, task->name, sizeof task->name);
    name[sizeof task->name] = '\0';
    int idx = part_index(name);
    if (idx < 0) {
        fprintf(stderr, "Not valid image, exit without update ptb!\n");
        return MTD_ERR_PART_NAME;
    }
    part_table table;
    if (get_env_mtd_table(&table) != 0) {
        fputs(get_msg, stderr);
        return MTD_ERR_GET_PTB;
    }
    // Starts from the stored record so that fields not set here keep their values; the name is
    // rewritten from the table of partition names.
    part_record rec = table.part[idx];
    snprintf(rec.name, sizeof rec.name, "%s", g_part_str[idx]);
    rec.size = task->size;
    rec.version = task->version;
    rec.date = task->date;
    if (set_env_partition(&rec) != 0) {
        fputs(set_msg, stderr);
        return MTD_ERR_SET_PTB;
    }
    // Flushes so the environment change reaches storage before the caller continues.
    sync();
    return 0;
}

// Erases every good block of the partition; bad blocks stay as they are.
int erase_partition(flash_dev *dev, const flash_info &info)
{
    // Only whole erase blocks are erased and a trailing partial block is left alone; e.g. size
    // 0x1010000 with 0x20000-byte blocks gives 0x1000000.
    const uint64_t whole_blocks = info.size - info.size % info.erasesize;
    for (uint64_t off = 0;; off += info.erasesize) {
        // Moves off past bad blocks. It returns 0 when no good block remains, which ends the loop
        // as success, and -1 when a query fails.
        int found = flash_next_good_block(dev, true, info.erasesize, &off, whole_blocks);
        if (found <= 0)
            return found;
        if (flash_erase(dev, (uint32_t)off, info.erasesize) != 0)
            return -1;
    }
}

} // namespace

int get_mtd_info(mtd_table *table)
{
    memset(table, 0, sizeof *table);
    FILE *f = fopen(upd_root_path("/proc/mtd").c_str(), "r");
    if (!f) {
        perror("popen /proc/mtd");
        return MTD_ERR_PROC;
    }
    // Each partition rescans the file from the start and takes the first line containing its name
    // anywhere. When no line matches, dev stays "/dev/".
    for (int i = 0; i < PART_NUM; i++) {
        mtd_entry &e = table->part[i];
        snprintf(e.name, sizeof e.name, "%s", g_part_str[i]);
        snprintf(e.dev, sizeof e.dev, "/dev/");
        rewind(f);
        char line[512];
        while (fgets(line, sizeof line, f)) {
            if (!strstr(line, g_part_str[i]))
                continue;
            // Cuts the line at its first colon; e.g. a line beginning "mtd3:" gives "/dev/mtd3".
            line[strcspn(line, ":\r\n")] = '\0';
            snprintf(e.dev, sizeof e.dev, "/dev/%.26s", line);
            break;
        }
    }
    fclose(f);
    return 0;
}

int nand_flash_write_file(const char *image_path, const part_task *task)
{
    flash_holder dev;
    dev.dev = flash_open(task->dev, O_RDWR);
    if (!dev.dev) {
        perror("open flash");
        return MTD_ERR_OPEN_DEV;
    }
    flash_info info{};
    if (flash_get_info(dev.dev, &info) != 0) {
        perror("MEMGETINFO");
        return MTD_ERR_GEOMETRY;
    }
    // erasesize must be nonzero and a whole number of pages, because the write loop treats each
    // block as a run of full pages.
    if (!nand_geometry_known(info) || !info.erasesize || info.erasesize % info.writesize) {
        fprintf(stderr, "Unknown flash (not normal NAND)\n");
        return MTD_ERR_GEOMETRY;
    }
    const uint32_t page = info.writesize, block_size = info.erasesize;
    // Wider than the task's signed count so that no size can wrap it.
    int64_t remaining = task->size;
    int fail = 0; // the first failure, if any
    uint32_t crc = 0;
    unique_fd img;
    // A null path is reported as EINVAL through the same perror as a failed open.
    img.fd = image_path ? open(upd_root_path(image_path).c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (img.fd < 0) {
        if (!image_path)
            errno = EINVAL;
        perror("open input file");
        fail = MTD_ERR_OPEN_IMAGE;
    } else if (!task->pad && task->size % page) {
        fprintf(stderr, "Input file is not page aligned\n");
        fail = MTD_ERR_UNALIGNED;
    } else if ((uint64_t)(task->size / page) * page > info.size) {
        fprintf(stderr, "Image %d bytes, NAND page %d bytes, OOB area %u bytes, device size %u bytes\n",
                (int)task->size, (int)page, page, info.size);
        errno = ENOSPC;
        perror("Input file does not fit into device");
        fail = MTD_ERR_TOO_BIG;
    } else if (erase_partition(dev.dev, info) != 0) {
        fprintf(stderr, "Fail on erase mtd device!\n");
        fail = MTD_ERR_ERASE;
    } else {
        uint8_t wbuf[kNandPageMax], rbuf[kNandPageMax];
        uint64_t off = 0, pos = task->offset;
        int64_t cur_block = -1;
        uint32_t crc_block = 0; // CRC up to the first page of the current block
        while (remaining > 0 && off < info.size) {
            uint64_t block = off - off % block_size;
            // On entering a new block, finds the first good block at or after it and saves the CRC
            // at that point, so pages of a block retired later can be dropped from the CRC.
            if ((int64_t)block != cur_block) {
                uint64_t good = block;
                int found = flash_next_good_block(dev.dev, true, block_size, &good, info.size);
                // The reports below may change errno, so the query's errno is saved for perror.
                const int query_errno = errno;
                // Reports each bad block between the one requested and the good one found.
                for (uint64_t b = block; b < good; b += block_size)
                    fprintf(stderr, "Bad block at %x, %u block(s) from %x will be skipped\n", (unsigned)b, 1u,
                            (unsigned)b);
                if (found < 0) {
                    errno = query_errno;
                    perror("ioctl(MEMGETBADBLOCK)");
                    fail = MTD_ERR_BAD_BLOCK;
                    break;
                }
                if (!found)
                    break;
                off = block = good;
                cur_block = (int64_t)block;
                crc_block = crc;
            }
            size_t len = page;
            // With pad, the last short piece is read into the front of the page and the rest is
            // filled with 0xFF. The whole page is programmed, but only len bytes count toward the
            // CRC and the remaining size.
            if (task->pad && remaining < (int64_t)page) {
                len = (size_t)remaining;
                memset(wbuf + len, 0xFF, page - len);
            }
            // Image bytes come from task->offset + pos; pos advances by a full page each step, in
            // step with the flash offset.
            ssize_t n = full_pread(img.fd, wbuf, len, (off_t)pos);
            if (n == 0) {
                fprintf(stderr, "read file return 0 size!\n");
                fail = MTD_ERR_READ_IMAGE;
                break;
            }
            if (n != (ssize_t)len) {
                if (n >= 0)
                    errno = EIO;
                perror("File I/O error on input file");
                fail = MTD_ERR_READ_IMAGE;
                break;
            }
            if (flash_pwrite(dev.dev, wbuf, page, off) != (ssize_t)page) {
                perror("pwrite");
                fail = MTD_ERR_WRITE;
                break;
            }
            if (flash_pread(dev.dev, rbuf, page, off) != (ssize_t)page) {
                perror("pread");
                fail = MTD_ERR_READ_FLASH;
                break;
            }
            // The read-back compares only the len image bytes, not any 0xFF fill.
            if (!memcmp(wbuf, rbuf, len)) {
                crc = crc32(crc, wbuf, len);
                remaining -= (int64_t)len;
                off += page;
                pos += page;
                continue;
            }
            // The block does not hold data: retire it and write all of its pages
            // again, in order, into the next good block.
            if (flash_mark_bad(dev.dev, block) != 0) {
                perror("ioctl(MEMSETBADBLOCK)");
                fail = MTD_ERR_MARK_BAD;
                break;
            }
            // Rewinds by the pages already written in this block. For example, a failure on the
            // fourth 2048-byte page has off - block = 6144, so pos and remaining go back 6144
            // bytes and those pages are rewritten into the next good block.
            pos -= off - block;
            remaining += (int64_t)(off - block);
            crc = crc_block;
            // Jumping past the block makes the next pass see a new block and search for a good
            // one.
            off = block + block_size;
        }
    }
    // Running out of device with data left also counts as failure; the first error code wins,
    // otherwise MTD_ERR_PARTIAL is returned.
    if (fail || remaining > 0) {
        fprintf(stderr, "Data was only partially written due to error\n");
        return fail ? fail : MTD_ERR_PARTIAL;
    }
    printf("image_length = 0x%08x\n", task->size);
    printf("image_crc = 0x%08x\n", crc);
    return update_ptb(task, "get_env_mtd_table faild!\n", "set_env_partition faild!\n");
}

int spi_flash_write_file(const char *image_path, const part_task *task)
{
    flash_holder dev;
    // Unlike the NAND writer, this one opens the device with O_SYNC.
    dev.dev = flash_open(task->dev, O_RDWR | O_SYNC);
    flash_info info{};
    if (!dev.dev || flash_get_info(dev.dev, &info) != 0) {
        fprintf(stderr, "This doesn't seem to be a valid MTD flash device! \n");
        return dev.dev ? MTD_ERR_GEOMETRY : MTD_ERR_OPEN_DEV;
    }
    unique_fd img;
    img.fd = image_path ? open(upd_root_path(image_path).c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (img.fd < 0) {
        fprintf(stderr, "Open image failed ! \n");
        return MTD_ERR_OPEN_IMAGE;
    }
    if (task->size > info.size) {
        puts("The image length > mtd size ! ");
        return MTD_ERR_TOO_BIG;
    }
    // A zero erase size is treated as 1 to avoid dividing by zero. The erase covers the image
    // rounded up to whole blocks; e.g. 70000 bytes with 65536-byte blocks erases 131072.
    uint32_t es = info.erasesize ? info.erasesize : 1;
    uint64_t erase_len = ((uint64_t)task->size + es - 1) / es * es;
    // An empty image erases nothing.
    if (erase_len && flash_erase(dev.dev, 0, (uint32_t)erase_len) != 0) {
        printf("Fail erasing blocks from 0x%.8x-0x%.8x on %s \n", 0u, (unsigned)erase_len, task->dev);
        return MTD_ERR_ERASE;
    }
    // Static, so the two 10 KiB chunk buffers stay off the stack and are shared by every call.
    static uint8_t a[kSpiChunk], b[kSpiChunk];
    int fail = 0; // the first failure, if any
    // This pass only programs, at flash offset done; the whole range is checked afterwards by
    // reading both the image and the flash again.
    for (uint32_t done = 0; done < task->size;) {
        size_t len = std::min<size_t>(kSpiChunk, task->size - done);
        ssize_t n = full_pread(img.fd, a, len, (off_t)task->offset + done);
        if (n != (ssize_t)len) {
            printf("Read image count error, result = [0x%x] ! \n", (unsigned)n);
            fail = MTD_ERR_READ_IMAGE;
            break;
        }
        n = flash_pwrite(dev.dev, a, len, done);
        if (n != (ssize_t)len) {
            printf("Write image count error, reault = [0x%x] ! \n", (unsigned)n);
            fail = MTD_ERR_WRITE;
            break;
        }
        done += (uint32_t)len;
    }
    // Skipped when the write pass failed, so the write pass's error code is the one returned.
    for (uint32_t done = 0; !fail && done < task->size;) {
        size_t len = std::min<size_t>(kSpiChunk, task->size - done);
        ssize_t n = full_pread(img.fd, a, len, (off_t)task->offset + done);
        if (n != (ssize_t)len) {
            printf(" Verify that flash, read image count error, result = [0x%x] ! \n", (unsigned)n);
            fail = MTD_ERR_READ_IMAGE;
            break;
        }
        n = flash_pread(dev.dev, b, len, done);
        if (n != (ssize_t)len) {
            printf(" Verify that flash, write image count error, result = [0x%x] ! \n", (unsigned)n);
            fail = MTD_ERR_READ_FLASH;
            break;
        }
        if (memcmp(a, b, len)) {
            puts("File does not seem to match flash data. ");
            fail = MTD_ERR_PARTIAL;
            break;
        }
        done += (uint32_t)len;
    }
    if (fail) {
        fprintf(stderr, "Data was only partially written due to error\n");
        return fail;
    }
    return update_ptb(task, "flprog_get_part_table faild!\n", "flprog_set_part_table faild!\n");
}

// Writes 3 to drop_caches under the device root, then syncs. A failed open, a short write or a
// failed close returns MTD_ERR_CACHE without syncing.
int clean_memory_and_sync(void)
{
    // As the shell's "echo 3 >" does: a device root without the file gets it.
    int fd = open(upd_root_path("/proc/sys/vm/drop_caches").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && write(fd, "3\n", 2) == 2;
    if (fd >= 0 && close(fd) != 0)
        ok = false;
    if (!ok) {
        fprintf(stderr, "clean memory error!\n");
        return MTD_ERR_CACHE;
    }
    sync();
    return 0;
}
