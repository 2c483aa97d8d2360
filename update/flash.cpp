/*
 * Drives either a real MTD device through its ioctls or a regular file standing in for one, chosen
 * by flash_open from the type of the rooted path. An emulated device takes its geometry and its
 * bad and weak block lists from a ".cfg" file beside the image. Erasing fills blocks with 0xFF,
 * programming ANDs new bytes into the old ones (NAND pages must still be erased), and weak blocks
 * read back with a flipped bit. Each emulated erase or program that passes its argument checks
 * goes through before_flash_op, which can end the process at a chosen count to emulate a power
 * cut. A flash_dev comes from flash_open and is freed by flash_close.
 */
#include "update/flash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "update/devroot.h"
#include "update/fileio.h"

// State of one open device; every field after name is used only when the device is emulated.
struct flash_dev {
    int fd = -1;
    bool emulated = false;
    std::string name;     // device path as given
    std::string cfg_path; // rooted path of the .cfg (emulated)
    flash_info info{};    // emulated geometry (size filled on demand)
    // Erase-block indices treated as bad; flash_mark_bad appends to it and rewrites the .cfg.
    std::vector<uint32_t> bad;
    std::vector<uint32_t> weak;
    uint64_t size = 0;            // emulated: the file's size, taken at open
    std::vector<uint8_t> scratch; // emulated: the bytes under a program
};

namespace {

// Power-cut emulation: one counter for the whole process.
unsigned g_ops = 0;
long long g_cut_after = -2; // -2: not read yet, -1: no cut

// Reads NVR_FLASH_CUT_AFTER on the first call only; a value that is not entirely decimal leaves no
// cut. With a value of 3, three operations run and the fourth exits before touching the file.
void before_flash_op()
{
    if (g_cut_after == -2) {
        g_cut_after = -1;
        const char *v = getenv("NVR_FLASH_CUT_AFTER");
        if (v && *v) {
            char *end = nullptr;
            errno = 0;
            unsigned long long k = strtoull(v, &end, 10);
            if (errno == 0 && end && *end == '\0')
                g_cut_after = (long long)k;
        }
    }
    // _exit skips atexit handlers and stdio flushing, so the process stops as abruptly as a power
    // cut.
    if (g_cut_after >= 0 && (long long)g_ops >= g_cut_after)
        _exit(137);
    g_ops++;
}

// Splits on spaces, tabs and commas; base 0 accepts hex and octal, so "3, 0x10,7" gives 3, 16, 7.
// Parsing stops at the first token that is not a number.
std::vector<uint32_t> parse_index_list(const char *s)
{
    std::vector<uint32_t> out;
    while (*s) {
        while (*s == ' ' || *s == '\t' || *s == ',')
            s++;
        if (!*s)
            break;
        char *end = nullptr;
        unsigned long v = strtoul(s, &end, 0);
        if (end == s)
            break;
        out.push_back((uint32_t)v);
        s = end;
    }
    return out;
}

bool contains(const std::vector<uint32_t> &v, uint32_t x)
{
    for (uint32_t e : v)
        if (e == x)
            return true;
    return false;
}

// Erase size from the "/proc/mtd" line of "mtdN" (0 when not found).
uint32_t proc_mtd_erasesize(const std::string &devname)
{
    // Strips the directory so "/dev/mtd1" is matched against the "mtd1:" line.
    size_t slash = devname.rfind('/');
    std::string base = slash == std::string::npos ? devname : devname.substr(slash + 1);
    FILE *f = fopen(upd_root_path("/proc/mtd").c_str(), "r");
    if (!f)
        return 0;
    char line[256];
    uint32_t found = 0;
    std::string prefix = base + ":";
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, prefix.c_str(), prefix.size()) != 0)
            continue;
        unsigned size = 0, erase = 0;
        // The fields after the name are hex size and hex erase size; the scan stops at the first
        // matching line even if it does not parse.
        if (sscanf(line + prefix.size(), "%x %x", &size, &erase) == 2)
            found = erase;
        break;
    }
    fclose(f);
    return found;
}

// Reads key=value lines, ignoring lines without '=' and unknown keys; a missing file just leaves
// the defaults. Any type other than "nor" means NAND. With only "type=nor" and no /proc/mtd entry
// the geometry is 0x10000-byte blocks, 1-byte writes and no OOB.
void load_cfg(flash_dev *d)
{
    bool nand = true;
    uint32_t erasesize = 0, writesize = 0, oobsize = 0;
    bool have_write = false, have_oob = false;
    if (FILE *f = fopen(d->cfg_path.c_str(), "r")) {
        char line[4096];
        while (fgets(line, sizeof line, f)) {
            line[strcspn(line, "\r\n")] = '\0';
            char *eq = strchr(line, '=');
            if (!eq)
                continue;
            *eq = '\0';
            const char *key = line, *val = eq + 1;
            if (!strcmp(key, "type"))
                nand = strcmp(val, "nor") != 0;
            else if (!strcmp(key, "erasesize"))
                erasesize = (uint32_t)strtoul(val, nullptr, 0);
            else if (!strcmp(key, "writesize"))
                writesize = (uint32_t)strtoul(val, nullptr, 0), have_write = true;
            else if (!strcmp(key, "oobsize"))
                oobsize = (uint32_t)strtoul(val, nullptr, 0), have_oob = true;
            else if (!strcmp(key, "bad"))
                d->bad = parse_index_list(val);
            else if (!strcmp(key, "weak"))
                d->weak = parse_index_list(val);
        }
        fclose(f);
    }
    // Erase size comes from the .cfg first, then the /proc/mtd line of the device name, then the
    // default.
    if (!erasesize)
        erasesize = proc_mtd_erasesize(d->name);
    // Without a configured erase size, a conventional block of each kind.
    if (!erasesize)
        erasesize = nand ? 0x20000 : 0x10000;
    // A write size of 0 counts as missing, since page checks divide by it.
    if (!have_write || !writesize)
        writesize = nand ? 2048 : 1;
    if (!have_oob)
        oobsize = nand ? 64 : 0;
    d->info.type = nand ? FLASH_TYPE_NAND : FLASH_TYPE_NOR;
    d->info.erasesize = erasesize;
    d->info.writesize = writesize;
    d->info.oobsize = oobsize;
}

// Rewrites the .cfg with `bad` replaced, keeping every other line.
int save_bad_list(flash_dev *d)
{
    // Drops every existing "bad=" line, appends a single fresh one, and writes the text to a
    // ".tmp" file renamed over the .cfg so the file is replaced whole.
    std::string text;
    if (FILE *f = fopen(d->cfg_path.c_str(), "r")) {
        char line[4096];
        while (fgets(line, sizeof line, f)) {
            if (!strncmp(line, "bad=", 4))
                continue;
            text += line;
            if (text.back() != '\n')
                text += '\n';
        }
        fclose(f);
    }
    text += "bad=";
    for (size_t i = 0; i < d->bad.size(); i++) {
        if (i)
            text += ',';
        text += std::to_string(d->bad[i]);
    }
    text += '\n';
    std::string tmp = d->cfg_path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return -1;
    ssize_t n = write(fd, text.data(), text.size());
    // Kept because close() may overwrite errno; a short write without an error is reported as EIO.
    int saved = errno;
    if (close(fd) != 0 || n != (ssize_t)text.size()) {
        errno = n < 0 ? saved : EIO;
        unlink(tmp.c_str());
        return -1;
    }
    return rename(tmp.c_str(), d->cfg_path.c_str());
}

// Nothing resizes a flash file while it is open: its size is taken once,
// not asked for at every page.
int emu_size(flash_dev *d, uint64_t *size)
{
    *size = d->size;
    return 0;
}

// Is any erase block in [start, start+len) listed in `list`?
bool range_hits(const flash_dev *d, const std::vector<uint32_t> &list, uint64_t start, uint64_t len)
{
    // An empty range hits nothing, which also keeps start + len - 1 from wrapping. With
    // 0x20000-byte blocks, start 0x1F000 and len 0x2000 check blocks 0 and 1.
    if (!len)
        return false;
    uint64_t first = start / d->info.erasesize, last = (start + len - 1) / d->info.erasesize;
    for (uint64_t b = first; b <= last; b++)
        if (contains(list, (uint32_t)b))
            return true;
    return false;
}

bool all_ff(const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (p[i] != 0xFF)
            return false;
    return true;
}

// The erase block of an offset on the emulated device; -1 (EINVAL) past its end.
int emu_block_of(flash_dev *d, uint64_t offset, uint32_t *block)
{
    uint64_t size;
    if (emu_size(d, &size) != 0)
        return -1;
    if (offset >= size) {
        errno = EINVAL;
        return -1;
    }
    *block = (uint32_t)(offset / d->info.erasesize);
    return 0;
}

int emu_erase(flash_dev *d, uint32_t start, uint32_t len)
{
    uint64_t size;
    if (emu_size(d, &size) != 0)
        return -1;
    uint32_t es = d->info.erasesize;
    // Only whole blocks inside the file: with 0x20000-byte blocks, start 0x20000 len 0x40000
    // passes, start 0x10000 fails with EINVAL.
    if (!len || start % es || len % es || (uint64_t)start + len > size) {
        errno = EINVAL;
        return -1;
    }
    // Counted only after the checks pass, and before any byte changes, so a cut here leaves the
    // range untouched.
    before_flash_op();
    // A single bad block in the range fails the whole erase before anything is written.
    if (range_hits(d, d->bad, start, len)) {
        errno = EIO;
        return -1;
    }
    std::vector<uint8_t> ff(es, 0xFF);
    // Erases block by block; a failure part way leaves the earlier blocks already erased.
    for (uint64_t off = start; off < (uint64_t)start + len; off += es)
        if (full_pwrite(d->fd, ff.data(), es, (off_t)off) != (ssize_t)es)
            return -1;
    return 0;
}

ssize_t emu_pwrite(flash_dev *d, const void *buf, size_t len, uint64_t off)
{
    uint64_t size;
    if (emu_size(d, &size) != 0)
        return -1;
    bool nand = d->info.type == FLASH_TYPE_NAND;
    uint32_t ws = d->info.writesize ? d->info.writesize : 1;
    // NAND needs page-aligned offset and length; NOR accepts any byte range inside the file.
    if (off > size || len > size - off || (nand && (off % ws || len % ws))) {
        errno = EINVAL;
        return -1;
    }
    before_flash_op();
    // A zero-length write still counts as one operation.
    if (!len)
        return 0;
    if (range_hits(d, d->bad, off, len)) {
        errno = EIO;
        return -1;
    }
    // Reused across calls so each program does not allocate a new buffer.
    std::vector<uint8_t> &cur = d->scratch;
    cur.resize(len);
    if (full_pread(d->fd, cur.data(), len, (off_t)off) != (ssize_t)len) {
        // A short read can leave errno at 0, so EIO is set to give the caller a cause.
        if (errno == 0)
            errno = EIO;
        return -1;
    }
    // Every NAND page in the range must still be all 0xFF since its last erase.
    if (nand) {
        for (size_t p = 0; p < len; p += ws)
            if (!all_ff(cur.data() + p, ws)) {
                errno = EIO; // page already programmed since its erase
                return -1;
            }
    }
    const uint8_t *in = (const uint8_t *)buf;
    // Programming can only clear bits: an old 0xF0 written with 0x3C becomes 0x30.
    for (size_t i = 0; i < len; i++)
        cur[i] &= in[i];
    if (full_pwrite(d->fd, cur.data(), len, (off_t)off) != (ssize_t)len)
        return -1;
    return (ssize_t)len;
}

ssize_t emu_pread(flash_dev *d, void *buf, size_t len, uint64_t off)
{
    uint64_t size;
    if (emu_size(d, &size) != 0)
        return -1;
    // Reads past the end return 0 and longer reads are clipped to the file size.
    if (off >= size)
        return 0;
    if (len > size - off)
        len = (size_t)(size - off);
    ssize_t n = full_pread(d->fd, buf, len, (off_t)off);
    if (n <= 0 || d->weak.empty())
        return n;
    // Weak blocks: every programmed unit (page; whole block on NOR) reads back
    // with bit 0 of its first byte flipped.
    uint64_t unit = d->info.type == FLASH_TYPE_NAND && d->info.writesize ? d->info.writesize : d->info.erasesize;
    uint64_t end = off + (uint64_t)n;
    std::vector<uint8_t> page(unit);
    for (uint64_t u = off - off % unit; u < end; u += unit) {
        // Units starting before off are skipped, so a read beginning mid-unit never flips a bit.
        if (!contains(d->weak, (uint32_t)(u / d->info.erasesize)) || u < off)
            continue;
        // Re-reads the whole unit so only programmed units are altered. With 2048-byte pages, weak
        // block 0, and page 1 programmed, a 4096-byte read at 0 flips bit 0 of buf[2048].
        ssize_t m = full_pread(d->fd, page.data(), (size_t)unit, (off_t)u);
        if (m > 0 && !all_ff(page.data(), (size_t)m))
            ((uint8_t *)buf)[u - off] ^= 0x01;
    }
    return n;
}

} // namespace

flash_dev *flash_open(const char *device_path, int oflags)
{
    if (!device_path) {
        errno = EINVAL;
        return nullptr;
    }
    std::string path = upd_root_path(device_path);
    struct stat st;
    // A regular file at the rooted path means emulation; a device node or a failed stat means a
    // real MTD device.
    bool emulated = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    int fd = open(path.c_str(), oflags | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    flash_dev *d = new flash_dev;
    d->fd = fd;
    d->emulated = emulated;
    d->name = device_path;
    if (emulated) {
        // The size is taken from the opened descriptor and kept for the life of the device.
        if (fstat(fd, &st) != 0) {
            int saved = errno;
            // flash_close both closes and frees; errno from fstat is restored for the caller.
            flash_close(d);
            errno = saved;
            return nullptr;
        }
        d->size = (uint64_t)st.st_size;
        d->cfg_path = path + ".cfg";
        load_cfg(d);
    }
    return d;
}

flash_dev *flash_open_num(unsigned num, int oflags)
{
    char path[32];
    snprintf(path, sizeof path, "/dev/mtd%u", num);
    return flash_open(path, oflags);
}

// Null is accepted and gives 0; otherwise close()'s result and errno are returned across the
// delete.
int flash_close(flash_dev *dev)
{
    if (!dev)
        return 0;
    int rc = close(dev->fd);
    int saved = errno;
    delete dev;
    errno = saved;
    return rc;
}

const char *flash_name(const flash_dev *dev) { return dev ? dev->name.c_str() : ""; }
bool flash_is_emulated(const flash_dev *dev) { return dev && dev->emulated; }

// dev must not be null. Emulated devices report the .cfg geometry with the file size, clamped to
// 32 bits.
int flash_get_info(flash_dev *dev, flash_info *info)
{
    if (!dev->emulated) {
        mtd_info_user mi{};
        if (ioctl(dev->fd, MEMGETINFO, &mi) != 0)
            return -1;
        info->type = mi.type;
        info->size = mi.size;
        info->erasesize = mi.erasesize;
        info->writesize = mi.writesize;
        info->oobsize = mi.oobsize;
        return 0;
    }
    uint64_t size;
    if (emu_size(dev, &size) != 0)
        return -1;
    *info = dev->info;
    info->size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)size;
    return 0;
}

int flash_erase(flash_dev *dev, uint32_t start, uint32_t len)
{
    if (dev->emulated)
        return emu_erase(dev, start, len);
    erase_info_user ei{start, len};
    return ioctl(dev->fd, MEMERASE, &ei);
}

// 1 for a bad block, 0 for a good one, -1 on error; an emulated offset past the end fails with
// EINVAL.
int flash_is_bad(flash_dev *dev, uint64_t offset)
{
    if (dev->emulated) {
        uint32_t block;
        if (emu_block_of(dev, offset, &block) != 0)
            return -1;
        return contains(dev->bad, block) ? 1 : 0;
    }
    loff_t o = (loff_t)offset;
    return ioctl(dev->fd, MEMGETBADBLOCK, &o);
}

// Steps *block by erasesize past bad blocks; NOR is never queried. Returns 1 with *block on a good
// block, 0 once *block reaches end, -1 on a failed query. With block 0 bad and 0x20000-byte
// blocks, starting at 0 returns 1 with *block 0x20000.
int flash_next_good_block(flash_dev *dev, bool nand, uint32_t erasesize, uint64_t *block, uint64_t end)
{
    for (; *block < end; *block += erasesize) {
        int bad = nand ? flash_is_bad(dev, *block) : 0;
        if (bad < 0)
            return -1;
        if (!bad)
            return 1;
    }
    return 0;
}

// On an emulated device a block already listed returns 0 without rewriting; if saving fails the
// appended entry is removed again.
int flash_mark_bad(flash_dev *dev, uint64_t offset)
{
    if (dev->emulated) {
        uint32_t block;
        if (emu_block_of(dev, offset, &block) != 0)
            return -1;
        if (contains(dev->bad, block))
            return 0;
        dev->bad.push_back(block);
        if (save_bad_list(dev) != 0) {
            dev->bad.pop_back();
            return -1;
        }
        return 0;
    }
    loff_t o = (loff_t)offset;
    return ioctl(dev->fd, MEMSETBADBLOCK, &o);
}

// Locking does nothing on an emulated device and reports success.
int flash_lock(flash_dev *dev, uint32_t start, uint32_t len)
{
    if (dev->emulated)
        return 0;
    erase_info_user ei{start, len};
    return ioctl(dev->fd, MEMLOCK, &ei);
}

int flash_unlock(flash_dev *dev, uint32_t start, uint32_t len)
{
    if (dev->emulated)
        return 0;
    erase_info_user ei{start, len};
    return ioctl(dev->fd, MEMUNLOCK, &ei);
}

// Emulated reads are clipped to the file and may carry weak-block bit flips.
ssize_t flash_pread(flash_dev *dev, void *buf, size_t len, uint64_t offset)
{
    if (dev->emulated)
        return emu_pread(dev, buf, len, offset);
    return full_pread(dev->fd, buf, len, (off_t)offset);
}

ssize_t flash_pwrite(flash_dev *dev, const void *buf, size_t len, uint64_t offset)
{
    if (dev->emulated)
        return emu_pwrite(dev, buf, len, offset);
    return full_pwrite(dev->fd, buf, len, (off_t)offset);
}

// Counts only emulated erases and programs that passed their argument checks, the same count
// NVR_FLASH_CUT_AFTER is compared with.
unsigned flash_op_count() { return g_ops; }
