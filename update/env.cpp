/*
 * Manages the boot loader environment, kept as two 64 KiB copies on /dev/mtd1. env_init reads both
 * copies, checks each CRC and keeps the newer valid one, judged by its generation flag, in g_env.
 * It must run before any other call; without it the others return ENV_ERR_NOT_OPEN or null.
 * Variables are NUL-separated "name=value" texts that lookups walk in place. Each set edits the
 * in-memory copy and then rewrites both copies in flash. Partition records stored under partition
 * names, bank switching through bootcmd and bootargs, and the print functions sit on top of this.
 */
#include "update/env.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "update/crc32.h"
#include "update/devroot.h"
#include "update/flash.h"

#include "platform/runner.h"

// Index i names both part[i] of a part_table and the variable that holds that partition's record.
const char *const g_part_str[PART_NUM] = {
    "uboot", "env", "baseparam", "logo", "ker1", "ker2", "fs1", "fs2", "cfg", "oem", "rsd",
};

// Exact, case-sensitive match; a null or unknown name gives -1.
int part_index(const char *name)
{
    if (!name)
        return -1;
    for (int i = 0; i < PART_NUM; i++)
        if (!strcmp(name, g_part_str[i]))
            return i;
    return -1;
}

namespace {

constexpr const char *kEnvDevice = "/dev/mtd1";
// Start of each copy within the device, one 64 KiB copy after the other.
constexpr uint32_t kEnvOffset[2] = {0, 0x10000};
constexpr size_t kEnvSize = 65536;
// 65536 minus the 4 CRC bytes and the flag byte.
constexpr size_t kEnvData = 65531; // variable text, up to the generation flag

// One environment copy exactly as it lies in flash.
struct env_copy {
    uint8_t crc[4]; // little-endian CRC-32 over bytes 4..65535
    char data[kEnvData];
    uint8_t flag; // generation flag, inside the CRC range
};
static_assert(sizeof(env_copy) == kEnvSize, "environment copy is one 64 KiB sector");
static_assert(offsetof(env_copy, data) == 4, "variables follow the CRC");
static_assert(offsetof(env_copy, flag) == 65535, "flag is the last byte");

// 180 bytes with the closing NULs.
const char kDefaultEnv[] = "bootcmd=bootp; setenv bootargs root=/dev/nfs nfsroot=${serverip}:${rootpath} "
                           "ip=${ipaddr}:${serverip}:${gatewayip}:${netmask}:${hostname}::off; bootm\0"
                           "bootdelay=5\0"
                           "baudrate=115200\0\0";
static_assert(sizeof(kDefaultEnv) == 180, "default environment size");

// img is the chosen copy, current its index into kEnvOffset (0 or 1), and type the flash type read
// for each copy.
struct env_state {
    std::unique_ptr<env_copy> img;
    int current = 0;
    uint32_t type[2] = {0, 0};
};
// The single open environment; every public call works on it.
env_state g_env;

// Starts from 0 with crc32, which presets and inverts, and covers the flag as well as the
// variables.
uint32_t copy_crc(const env_copy &c) { return crc32(0, reinterpret_cast<const uint8_t *>(&c) + 4, kEnvSize - 4); }
uint32_t stored_crc(const env_copy &c)
{
    // Built byte by byte so the host's byte order does not matter.
    return (uint32_t)c.crc[0] | (uint32_t)c.crc[1] << 8 | (uint32_t)c.crc[2] << 16 | (uint32_t)c.crc[3] << 24;
}
// Must follow every change to data or flag before a write, or the next env_init rejects the copy.
void seal(env_copy &c)
{
    uint32_t v = copy_crc(c);
    for (int i = 0; i < 4; i++)
        c.crc[i] = (uint8_t)(v >> (8 * i));
}

// Reads `len` bytes for a range starting at `off`; on NAND bad erase blocks
// are skipped, but never beyond the blocks the range needs.
int read_range(flash_dev *d, const flash_info &info, uint32_t off, uint8_t *buf, size_t len)
{
    // An erase size of 0 is treated as one 64 KiB block.
    uint32_t es = info.erasesize ? info.erasesize : (uint32_t)kEnvSize;
    uint64_t block_start = off - off % es;
    // End of the erase blocks the range touches. With 128 KiB blocks, offset 0x10000 and a 64 KiB
    // length, the blocks run from 0 to 0x20000, so a bad block there cannot be replaced by one
    // further on.
    uint64_t range_end = block_start + ((off % es + len + es - 1) / es) * es;
    uint64_t pos = off;
    size_t done = 0;
    while (done < len) {
        uint64_t block = pos - pos % es;
        int found = flash_next_good_block(d, info.type == FLASH_TYPE_NAND, es, &block, range_end);
        if (found < 0) {
            perror("Cannot read bad block mark");
            return ENV_ERR_BAD_BLOCK;
        }
        if (!found) {
            fprintf(stderr, "Too few good blocks within range\n");
            return ENV_ERR_RANGE;
        }
        // After a bad block was skipped, reading resumes at the start of the good block that was
        // found.
        pos = std::max(pos, block);
        // A chunk never crosses an erase block, so each block is checked before it is read; in the
        // example above the single chunk is 0x10000 bytes.
        size_t chunk = (size_t)std::min<uint64_t>(len - done, block + es - pos);
        ssize_t n = flash_pread(d, buf + done, chunk, pos);
        if (n != (ssize_t)chunk) {
            fprintf(stderr, "Read error on %s: %s\n", flash_name(d), strerror(n < 0 ? errno : EIO));
            return ENV_ERR_READ;
        }
        done += chunk;
        pos += chunk;
    }
    return 0;
}

int read_copy(int idx, env_copy *out, uint32_t *type)
{
    // The device is opened and closed on each call, so no handle outlives the read.
    flash_dev *d = flash_open(kEnvDevice, O_RDONLY);
    if (!d) {
        fprintf(stderr, "Can't open %s: %s\n", kEnvDevice, strerror(errno));
        return ENV_ERR_OPEN_DEV;
    }
    flash_info info{};
    int rc = 0;
    if (flash_get_info(d, &info) != 0) {
        perror("Cannot get MTD information");
        rc = ENV_ERR_MTD_INFO;
    } else if (info.type != FLASH_TYPE_NOR && info.type != FLASH_TYPE_NAND) {
        fprintf(stderr, "Unsupported flash type %u\n", info.type);
        rc = ENV_ERR_FLASH_TYPE;
    } else {
        *type = info.type;
        // Reads the whole 64 KiB sector, CRC and flag included, straight into the struct.
        rc = read_range(d, info, kEnvOffset[idx], reinterpret_cast<uint8_t *>(out), kEnvSize);
    }
    // A close error counts only when nothing failed before, so the first error is the one
    // returned.
    if (flash_close(d) != 0) {
        fprintf(stderr, "I/O error on %s: %s\n", kEnvDevice, strerror(errno));
        if (rc == 0)
            rc = ENV_ERR_CLOSE;
    }
    return rc;
}

// Writes `img` as the copy at `off`: erase and program every erase block the
// copy covers, keeping bytes of those blocks that lie outside the copy.
int write_copy(flash_dev *d, uint32_t off, const env_copy &img)
{
    const char *name = flash_name(d);
    flash_info info{};
    if (flash_get_info(d, &info) != 0) {
        perror("Cannot get MTD information");
        return ENV_ERR_MTD_INFO;
    }
    uint32_t es = info.erasesize ? info.erasesize : (uint32_t)kEnvSize;
    uint32_t block_start = off - off % es;
    uint32_t blocks_len = (uint32_t)(((off % es) + kEnvSize + es - 1) / es) * es;
    const uint8_t *data = reinterpret_cast<const uint8_t *>(&img);
    std::unique_ptr<uint8_t[]> merged;
    // Merges when the copy is not exactly one aligned erase block. With 128 KiB NAND blocks the
    // copy at 0x10000 shares block 0 with the copy at 0, so the whole block is read, the new copy
    // is laid over 0x10000 to 0x1FFFF, and the block is rewritten with its neighbour kept. With 4
    // KiB blocks the copy spans 16 whole blocks and is written directly.
    if (off % es != 0 || blocks_len != kEnvSize) {
        merged.reset(new (std::nothrow) uint8_t[blocks_len]);
        if (!merged) {
            fprintf(stderr, "Cannot malloc %u bytes: %s\n", blocks_len, strerror(ENOMEM));
            return ENV_ERR_NOMEM;
        }
        if (int rc = read_range(d, info, block_start, merged.get(), blocks_len))
            return rc;
        memcpy(merged.get() + off % es, data, kEnvSize);
        data = merged.get();
    }
    uint64_t range_end = (uint64_t)block_start + blocks_len;
    uint64_t pos = block_start;
    uint32_t done = 0;
    while (done < blocks_len) {
        // pos may move past bad blocks while done indexes the data, so the data fill the good
        // blocks in order.
        int found = flash_next_good_block(d, info.type == FLASH_TYPE_NAND, es, &pos, range_end);
        if (found < 0) {
            perror("Cannot read bad block mark");
            return ENV_ERR_BAD_BLOCK;
        }
        if (!found) {
            fprintf(stderr, "End of range reached, aborting\n");
            return ENV_ERR_RANGE;
        }
        flash_unlock(d, (uint32_t)pos, es); // unlocking is optional on most parts
        // Erase then program one whole block at a time; on failure it returns at once, and the
        // blocks written so far stay changed.
        if (flash_erase(d, (uint32_t)pos, es) != 0) {
            fprintf(stderr, "MTD erase error on %s: %s\n", name, strerror(errno));
            return ENV_ERR_ERASE;
        }
        ssize_t n = flash_pwrite(d, data + done, es, pos);
        if (n != (ssize_t)es) {
            fprintf(stderr, "Write error on %s: %s\n", name, strerror(n < 0 ? errno : EIO));
            return ENV_ERR_WRITE;
        }
        flash_lock(d, (uint32_t)pos, es);
        done += es;
        pos += es;
    }
    return 0;
}

// Writes the in-memory copy to flash: the other copy first with the flag
// raised once, then the current one with the flag raised again, so that the
// current copy stays the newest and one copy is whole at every moment.
int flush_env()
{
    // The copy in use keeps its index; the other copy's offset is written first.
    int cur = g_env.current, other = 1 - cur;
    flash_dev *dc = flash_open(kEnvDevice, O_RDWR);
    if (!dc) {
        fprintf(stderr, "Can't open %s: %s\n", kEnvDevice, strerror(errno));
        return ENV_ERR_OPEN_DEV;
    }
    // A second handle on the same device, used for the other copy.
    flash_dev *dother = flash_open(kEnvDevice, O_RDWR);
    if (!dother) {
        fprintf(stderr, "Can't open %s: %s\n", kEnvDevice, strerror(errno));
        flash_close(dc);
        return ENV_ERR_OPEN_DEV;
    }
    env_copy &img = *g_env.img;
    // Worked flags: a current copy at 7 writes the other copy with 8, then itself with 9. From 254
    // the flags become 255 and 0, and env_init's wrap rule still reads the current copy as the
    // newer one.
    img.flag = (uint8_t)(img.flag + 1);
    seal(img);
    int rc = write_copy(dother, kEnvOffset[other], img);
    // The current copy is the only whole one while the other is not written:
    // touching it now could leave no valid copy at all.
    if (rc == 0) {
        img.flag = (uint8_t)(img.flag + 1);
        seal(img);
        rc = write_copy(dc, kEnvOffset[cur], img);
    }
    // Both handles are closed whatever happened; a close error becomes the result only when the
    // writes succeeded.
    if (flash_close(dother) != 0) {
        fprintf(stderr, "I/O error on %s: %s\n", kEnvDevice, strerror(errno));
        if (rc == 0)
            rc = ENV_ERR_CLOSE;
    }
    if (flash_close(dc) != 0) {
        fprintf(stderr, "I/O error on %s: %s\n", kEnvDevice, strerror(errno));
        if (rc == 0)
            rc = ENV_ERR_CLOSE;
    }
    return rc;
}

// Position of the variable `name` and of the list end. -1 when damaged.
struct env_walk {
    size_t var_start = 0, var_end = 0; // [start, end) incl. the NUL; end 0: not found
    size_t list_end = 0;               // offset of the closing NUL
};

// Example: on data "a=1\0bb=2\0\0" the name "bb" gives var_start 4, var_end 9 and list_end 9. A
// NUL where an entry would start ends the list, and running off the 65531 bytes before that means
// damage. Only the first match is kept, and the '=' test keeps "bb" from matching "bbx=...".
int walk(const char *name, env_walk *w)
{
    const char *d = g_env.img->data;
    size_t nl = name ? strlen(name) : 0;
    size_t p = 0;
    *w = env_walk{};
    for (;;) {
        if (p >= kEnvData)
            break;
        if (d[p] == '\0') {
            w->list_end = p;
            return 0;
        }
        size_t s = p;
        while (p < kEnvData && d[p] != '\0')
            p++;
        if (p >= kEnvData)
            break;
        if (name && !w->var_end && p - s > nl && !memcmp(d + s, name, nl) && d[s + nl] == '=') {
            w->var_start = s;
            w->var_end = p + 1;
        }
        p++;
    }
    fprintf(stderr, "## Error: environment not terminated\n");
    errno = EINVAL;
    return -1;
}

// A name must be non-empty and contain no '='.
bool valid_name(const char *name) { return name && *name && !strchr(name, '='); }

// Sets one variable in memory only. Nothing changes on failure.
int set_in_memory(const char *name, const char *value_in)
{
    // The value may point into the image itself (a value just read back).
    const std::string value_copy(value_in);
    const char *value = value_copy.c_str();
    env_walk w;
    if (walk(name, &w) != 0)
        return ENV_ERR_DAMAGED;
    // Worked example on "a=1\0bb=2\0\0", setting bb to 33: removed is 5 and end_after is 4. The
    // closing NUL moves to 4, bytes 5 to 9 are zeroed, and "bb=33" is written at 4 to 8 with NULs
    // at 9 and 10. A changed variable always moves to the end of the list.
    size_t removed = w.var_end ? w.var_end - w.var_start : 0;
    size_t nl = strlen(name), vl = strlen(value);
    size_t end_after = w.list_end - removed;
    // name '=' value NUL, then the closing NUL, all before the flag.
    if (end_after + nl + vl + 3 > kEnvData) {
        fprintf(stderr, "Error: environment overflow, \"%s\" deleted\n", name);
        return ENV_ERR_OVERFLOW;
    }
    char *d = g_env.img->data;
    if (removed) {
        memmove(d + w.var_start, d + w.var_end, w.list_end + 1 - w.var_end);
        memset(d + end_after + 1, 0, removed);
    }
    size_t p = end_after;
    memcpy(d + p, name, nl);
    d[p + nl] = '=';
    memcpy(d + p + nl + 1, value, vl);
    d[p + nl + 1 + vl] = '\0';
    d[p + nl + 2 + vl] = '\0';
    return 0;
}

int store()
{
    // Every store rewrites both copies in flash.
    int rc = flush_env();
    if (rc != 0)
        fprintf(stderr, "Error: can't write fw_env to flash\n");
    return rc;
}

bool parse_version(const char *t, uint32_t *out)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) {
        while (*t == ' ' || *t == '\t')
            t++;
        if (*t < '0' || *t > '9')
            return false;
        unsigned n = (unsigned)(*t++ - '0');
        if (*t >= '0' && *t <= '9')
            n = n * 10 + (unsigned)(*t++ - '0');
        v = v << 8 | n;
        if (i < 3 && *t++ != '.')
            return false;
    }
    *out = v;
    return true;
}

// A null source gives ""; longer text is cut to size-1 characters.
void copy_text(char *dst, size_t size, const char *src) { snprintf(dst, size, "%s", src ? src : ""); }

// '1' or '2' for bank 1 or 2; bank 0 swaps the digit. 0 when `c` names no bank.
char bank_digit(char c, int bank)
{
    // Bank 0 toggles the digit: 99 minus '1' is '2', and 99 minus '2' is '1'.
    if (c != '1' && c != '2')
        return 0;
    if (bank == 1)
        return '1';
    if (bank == 2)
        return '2';
    return (char)(99 - c);
}

void print_name_line(const part_record &r, const part_table &t)
{
    // Substring tests: "fs1" counts as current when bootargs holds "ubi.mtd=fs1", and any name
    // containing "fs" is marked nfs when bootargs mentions nfs.
    if (strstr(t.bootargs, r.name) || strstr(t.bootcmd, r.name))
        printf("%s:(current)\n", r.name);
    else if (strstr(t.bootargs, "nfs") && strstr(r.name, "fs"))
        printf("%s:(nfs)\n", r.name);
    else
        printf("%s:\n", r.name);
}

void print_version(uint32_t v)
{
    // One byte per field, high byte first, as parse_version packs it.
    printf("\tversion = %d.%d.%d.%d\n", (int)(v >> 24 & 0xFF), (int)(v >> 16 & 0xFF), (int)(v >> 8 & 0xFF),
           (int)(v & 0xFF));
}

// Upper 16 bits, then byte 1, then byte 0.
void print_date(uint32_t d) { printf("\tdate    = %d/%d/%d\n", (int)(d >> 16), (int)(d >> 8 & 0xFF), (int)(d & 0xFF)); }

int run_reboot()
{
    // What was printed so far goes out before anything reboot prints.
    fflush(stdout);
    fflush(stderr);
    const char *const argv[] = {"reboot", nullptr};
    // Any nonzero result from the command becomes ENV_ERR_REBOOT.
    return run_command(argv) == 0 ? 0 : ENV_ERR_REBOOT;
}

} // namespace

int env_init(void)
{
    // Reset first, so after any failure below no copy is held and later calls see the environment
    // as not open.
    g_env = env_state{};
    struct stat st;
    if (stat(upd_root_path(kEnvDevice).c_str(), &st) != 0) {
        fprintf(stderr, "Cannot access MTD device %s: %s\n", kEnvDevice, strerror(errno));
        return ENV_ERR_ACCESS;
    }
    std::unique_ptr<env_copy> c0(new (std::nothrow) env_copy);
    if (!c0) {
        fprintf(stderr, "Not enough memory for environment (%ld bytes)\n", (long)kEnvSize);
        return ENV_ERR_NOMEM;
    }
    if (int rc = read_copy(0, c0.get(), &g_env.type[0]))
        return rc;
    // Both copies are read before either is chosen; a read error on either one fails the whole
    // init.
    bool ok0 = copy_crc(*c0) == stored_crc(*c0);
    std::unique_ptr<env_copy> c1(new (std::nothrow) env_copy);
    if (!c1) {
        fprintf(stderr, "Not enough memory for environment (%ld bytes)\n", (long)kEnvSize);
        return ENV_ERR_NOMEM;
    }
    if (int rc = read_copy(1, c1.get(), &g_env.type[1]))
        return rc;
    bool ok1 = copy_crc(*c1) == stored_crc(*c1);
    if (g_env.type[0] != g_env.type[1]) {
        fprintf(stderr, "Incompatible flash types!\n");
        return ENV_ERR_TYPES;
    }
    int cur;
    if (ok0 && !ok1) {
        cur = 0;
    } else if (!ok0 && ok1) {
        cur = 1;
    } else if (!ok0 && !ok1) {
        // With no valid copy the default list goes into copy 0's variables; its CRC and flag stay
        // as read until the next flush seals them.
        fprintf(stderr, "Warning: Bad CRC, using default environment\n");
        memset(c0->data, 0, sizeof c0->data);
        memcpy(c0->data, kDefaultEnv, sizeof kDefaultEnv);
        cur = 0;
    } else {
        uint8_t f0 = c0->flag, f1 = c1->flag;
        // With both copies valid the higher flag is newer, except for 255 against 0, which has
        // wrapped. Flags 3 and 4 pick copy 1, 255 and 0 pick copy 1, and equal flags pick copy 0.
        if (f0 == 255 && f1 == 0)
            cur = 1;
        else if (f1 == 255 && f0 == 0)
            cur = 0;
        else
            cur = f0 < f1 ? 1 : 0;
    }
    g_env.current = cur;
    // The copy not chosen is freed when its unique_ptr goes out of scope.
    g_env.img = cur == 0 ? std::move(c0) : std::move(c1);
    return 0;
}

int qx_env_init(void) { return env_init(); }

int env_deinit(void)
{
    // Freeing the image invalidates every pointer that hs_getenv returned.
    g_env = env_state{};
    return 0;
}

int qx_env_deinit(void) { return env_deinit(); }

// Returns a pointer into the in-memory copy just past "name=", not a copy, and the text under it
// shifts whenever any variable is set. Null when the environment is not open, the name is absent
// or the list is damaged.
char *hs_getenv(const char *name)
{
    if (!g_env.img || !name)
        return nullptr;
    env_walk w;
    if (walk(name, &w) != 0 || !w.var_end)
        return nullptr;
    return g_env.img->data + w.var_start + strlen(name) + 1;
}

char *qx_getenv(const char *name) { return hs_getenv(name); }

int env_set_many(const char *const names[], const char *const values[], int count)
{
    if (!g_env.img)
        return ENV_ERR_NOT_OPEN;
    if (count < 0)
        return ENV_ERR_INVALID;
    // All names are checked before anything changes; an entry with a null value is skipped, name
    // included.
    for (int i = 0; i < count; i++)
        if (values[i] && !valid_name(names[i]))
            return ENV_ERR_INVALID;
    std::unique_ptr<env_copy> backup(new (std::nothrow) env_copy);
    if (!backup)
        return ENV_ERR_NOMEM;
    *backup = *g_env.img;
    bool any = false;
    for (int i = 0; i < count; i++) {
        if (!values[i])
            continue;
        if (int rc = set_in_memory(names[i], values[i])) {
            *g_env.img = *backup;
            return rc;
        }
        any = true;
    }
    // One flash write for the whole batch; when nothing is set there is no write and the result is
    // 0.
    return any ? store() : 0;
}

int hs_setenv(const char *name, const char *value)
{
    if (!g_env.img)
        return ENV_ERR_NOT_OPEN;
    // A bad name or a null value changes nothing in memory or in flash.
    if (!valid_name(name) || !value)
        return ENV_ERR_INVALID;
    if (int rc = set_in_memory(name, value))
        return rc;
    return store();
}

// Every failure code collapses to -1.
int qx_setenv(const char *name, const char *value) { return hs_setenv(name, value) == 0 ? 0 : -1; }

int hs_printenv(void)
{
    if (!g_env.img)
        return ENV_ERR_NOT_OPEN;
    env_walk w;
    if (walk(nullptr, &w) != 0)
        return ENV_ERR_DAMAGED;
    const char *d = g_env.img->data;
    // Each entry is printed as stored, one per line, up to the closing NUL.
    for (size_t p = 0; p < w.list_end; p += strlen(d + p) + 1)
        printf("%s\n", d + p);
    return 0;
}

int get_env_mtd_table(part_table *table)
{
    // Zeroed first, so partitions without a variable read as all zero, and the print functions
    // skip those.
    memset(table, 0, sizeof *table);
    if (!g_env.img)
        return ENV_ERR_NOT_OPEN;
    for (int i = 0; i < PART_NUM; i++) {
        const char *v = hs_getenv(g_part_str[i]);
        if (!v)
            continue;
        part_record &r = table->part[i];
        // Reads back the format that set_env_partition writes; fields that fail to parse stay
        // zero, and the name is cut at 31 characters.
        sscanf(v, "name:%31s\tver:0x%x\tsize:%u\tdate:0x%x", r.name, &r.version, &r.size, &r.date);
    }
    copy_text(table->bootargs, sizeof table->bootargs, hs_getenv("bootargs"));
    copy_text(table->bootcmd, sizeof table->bootcmd, hs_getenv("bootcmd"));
    part_record &ub = table->part[PART_UBOOT];
    const char *ver = hs_getenv("ver");
    const char *at = ver ? strstr(ver, "72.") : nullptr;
    if ((ub.version >> 8 & 0xFF) == 0 && at) {
        uint32_t v = env_parse_version(at);
        // An unreadable text or an unchanged version is not worth a flash write.
        if (v && v != ub.version) {
            ub.version = v;
            if (!ub.name[0])
                copy_text(ub.name, sizeof ub.name, g_part_str[PART_UBOOT]);
            set_env_partition(&ub);
        }
    }
    return 0;
}

int set_env_partition(const part_record *record)
{
    if (!record)
        return ENV_ERR_INVALID;
    // The record's name may fill its array with no NUL, so it is copied into a buffer one byte
    // larger.
    char name[sizeof record->name + 1];
    memcpy(name, record->name, sizeof record->name);
    name[sizeof record->name] = '\0';
    int idx = part_index(name);
    if (idx < 0)
        return ENV_ERR_INVALID;
    char value[128];
    // Fields in the form get_env_mtd_table parses, followed by a trailing space; text past 127
    // characters is cut.
    snprintf(value, sizeof value, "name:%s\tver:0x%08x\tsize:%u\tdate:0x%08x ", name, record->version, record->size,
             record->date);
    return hs_setenv(g_part_str[idx], value);
}

int set_env_cmdline(const part_table *table)
{
    // Kernel and root file system must name the same bank whatever happens:
    // both variables go to flash in one write.
    const char *names[2] = {"bootargs", "bootcmd"};
    // An empty text leaves that variable as it is.
    const char *values[2] = {table->bootargs[0] ? table->bootargs : nullptr,
                             table->bootcmd[0] ? table->bootcmd : nullptr};
    return env_set_many(names, values, 2);
}

int set_env_boot(int bank)
{
    // Bank 1 or 2 selects that bank; bank 0 selects the other of the two.
    if (bank < 0 || bank > 2)
        return ENV_ERR_BANK;
    part_table t;
    if (get_env_mtd_table(&t) != 0) {
        fprintf(stderr, "get_env_mtd_table faild!\n");
        return ENV_ERR_NOT_OPEN;
    }
    char *k = strstr(t.bootcmd, "ker");
    // Only the digit after the first "ker" in bootcmd changes: bank 0 turns "ker1" into "ker2",
    // and a digit other than 1 or 2 fails.
    char kd = k ? bank_digit(k[3], bank) : 0;
    if (!kd) {
        fprintf(stderr, "Can't find kernel partition!\n");
        return ENV_ERR_NO_KERNEL;
    }
    k[3] = kd;
    char *f = strstr(t.bootargs, "=fs");
    if (!f) {
        // When bootargs has no "=fs", a fixed command line naming fs1 replaces it before the
        // switch.
        copy_text(t.bootargs, sizeof t.bootargs,
                  "mem=1024M console=ttyAMA0,115200 ubi.mtd=fs1 root=ubi0:rootfs rw "
                  "rootfstype=ubifs mmz=ddr,0,0,150M");
        f = strstr(t.bootargs, "=fs");
    }
    // The same digit rule applies to the first "=fs" in bootargs.
    char fd = f ? bank_digit(f[3], bank) : 0;
    if (!fd) {
        fprintf(stderr, "Can't find filesys partition!\n");
        return ENV_ERR_NO_FILESYS;
    }
    f[3] = fd;
    printf("\tFilesys will switch to fs%c after reboot!\n", fd);
    return set_env_cmdline(&t);
}

int set_switch_filesys(int bank)
{
    if (bank < 0 || bank > 2) {
        fprintf(stderr, "Unknown fs index, please choose 1 or 2\n");
        return ENV_ERR_BANK;
    }
    // The 3-second pause comes before the reboot, and the value returned is the reboot's.
    set_env_boot(bank);
    sleep(3);
    return run_reboot();
}

int set_boot_state(int done)
{
    const char *v = hs_getenv("bootState");
    // With no bootState variable there is nothing to change, and the call succeeds.
    if (!v)
        return 0;
    // Substring tests: a value containing "None" becomes "Done" when done is nonzero, and "Done"
    // becomes "None" when it is zero; anything else is left alone.
    if (done && strstr(v, "None"))
        return hs_setenv("bootState", "Done");
    if (!done && strstr(v, "Done"))
        return hs_setenv("bootState", "None");
    return 0;
}

uint32_t env_parse_version(const char *text)
{
    uint32_t v = 0;
    if (!text || !parse_version(text, &v)) {
        puts("uboot version format invalid, eg: xx.xx.xx.xx");
        return 0;
    }
    return v;
}

int set_ptb_sn(const char *sn) { return hs_setenv("sn", sn); }
int set_ptb_cmdline(const char *cmdline) { return hs_setenv("bootargs", cmdline); }
int set_ptb_bootdelay(unsigned int delay)
{
    char buf[8];
    // Only the low byte is kept: 300 is stored as 44.
    snprintf(buf, sizeof buf, "%u", delay & 0xFFu);
    return hs_setenv("bootdelay", buf);
}
int set_ptb_pri_file(const char *file) { return hs_setenv("bootfile", file); }
int set_ptb_tftpd_ip(const char *ip) { return hs_setenv("serverip", ip); }
int set_ptb_eth_mac(const char *mac) { return hs_setenv("ethaddr", mac); }
int set_ptb_eth_ip(const char *ip) { return hs_setenv("ipaddr", ip); }
int set_ptb_eth_netmask(const char *mask) { return hs_setenv("netmask", mask); }
int set_ptb_eth_gateway(const char *gw) { return hs_setenv("gateway", gw); }
int set_ptb_wifi_mac(const char *mac) { return hs_setenv("wifimac", mac); }
int set_ptb_wifi_ip(const char *ip) { return hs_setenv("wifiip", ip); }
int set_ptb_wifi_netmask(const char *mask) { return hs_setenv("wifinm", mask); }
int set_ptb_wifi_gateway(const char *gw) { return hs_setenv("wifigw", gw); }

int set_ptb_uboot_version(const char *version)
{
    uint32_t v = 0;
    if (!version || !parse_version(version, &v)) {
        // A mistyped text must not wipe the recorded boot loader version.
        puts("uboot version format invalid, eg: xx.xx.xx.xx");
        return ENV_ERR_VERSION;
    }
    part_table t;
    if (int rc = get_env_mtd_table(&t))
        return rc;
    // Size and date of the current record are kept; only the name and version are replaced.
    part_record r = t.part[PART_UBOOT];
    copy_text(r.name, sizeof r.name, g_part_str[PART_UBOOT]);
    r.version = v;
    return set_env_partition(&r);
}

int set_ptb_autoboot(unsigned int) { return 0; }
int set_ptb_autodownload(unsigned int) { return 0; }
int set_ptb_pri_addr(unsigned int) { return 0; }

int display_info(void)
{
    printf("Quorvex update version: %s \n", "1.0.1");
    part_table t;
    if (int rc = get_env_mtd_table(&t)) {
        fprintf(stderr, "flprog_get_part_table faild!\n");
        return rc;
    }
    // Only partitions with a nonzero size are listed.
    for (const part_record &r : t.part) {
        if (!r.size)
            continue;
        print_name_line(r, t);
        print_version(r.version);
        printf("\tsize    = 0x%08X (%d K)\n", r.size, (int)(r.size / 1024));
        print_date(r.date);
    }
    printf("\nMore details:\n");
    puts("Mtd information: ");
    fflush(stdout);
    // A missing /proc/mtd is skipped without a message.
    if (FILE *f = fopen(upd_root_path("/proc/mtd").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            fwrite(buf, 1, n, stdout);
        fclose(f);
    }
    int rc = hs_printenv();
    if (rc != 0)
        fprintf(stderr, "hs_printenv faild!\n");
    return rc;
}

int display_version(void)
{
    printf("Quorvex update version: %s\n", "0.1.0.1");
    part_table t;
    if (int rc = get_env_mtd_table(&t)) {
        fprintf(stderr, "flprog_get_part_table faild!\n");
        return rc;
    }
    for (const part_record &r : t.part) {
        // Here a nonzero version, not size, selects which partitions are listed.
        if (!r.version)
            continue;
        print_name_line(r, t);
        print_version(r.version);
        printf("\tsize    = %d K\n", (int)(r.size / 1024));
        print_date(r.date);
    }
    return 0;
}
