/*
 * Runs one upgrade and records outcomes in the upgrade log. UPFW_run_update reads the image
 * header, the environment's partition table and the MTD table, verifies the image, and finds the
 * running banks from the fs marker in bootargs and the ker marker in bootcmd. It then picks the
 * slots to write and sends each to the SPI or NAND writer. Only after every write succeeds does it
 * store both flipped markers together, so any earlier failure leaves the environment pointing at
 * the old banks. UPFW_log builds the log in a side file, syncs it and renames it over the old log.
 */
#include "update/run.h"

#include "update/devroot.h"
#include "update/env.h"
#include "update/image.h"
#include "update/mtd_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Codes without a case, such as UPFW_ERR_MISMATCH (-14), fall to "unknow error!".
const char *upfw_result_text(int code)
{
    switch (code) {
    case 0:
        return "update success!";
    case -1:
        return "update faild!";
    case -2:
        return "verify update firmware faild!";
    case -3:
        return "analysis update firmware faild!";
    case -4:
        return "update ptb partition faild!";
    case -5:
        return "update bld partition faild!";
    case -6:
        return "update hal partition faild!";
    case -7:
        return "update dsp partition faild!";
    case -8:
        return "update kernel partition faild!";
    case -9:
        return "update filesys partition faild!";
    case -10:
        return "update cmdline faild!";
    case -11:
        return "kernel 1 version mismatch!";
    case -12:
        return "kernel 2 version mismatch!";
    default:
        return "unknow error!";
    }
}

namespace {

// Slots that are never selected stay all zero from the initializer of the tasks array, so selected
// is false for them.
struct slot_task {
    bool selected;
    part_task task;
};

void print_task(const part_task &t)
{
    printf("Update %s partition:\n", t.name);
    printf("dev \t    = %s\n", t.dev);
    printf("offset   = 0x%08X\n", t.offset);
    printf("size\t    = 0x%08X (%d K)\n", t.size, int(t.size / 1024));
    printf("addr\t    = 0x%08X\n", t.load_addr);
    printf("flag\t    = 0x%08X\n", t.flag);
    printf("date\t    = %d/%d/%d\n", int(t.date >> 16), int((t.date >> 8) & 0xFF), int(t.date & 0xFF));
    printf("version = %d.%d.%d.%d\n", int(ver_platform(t.version)), int(ver_major(t.version)),
           int(ver_minor(t.version)), int(ver_patch(t.version)));
}

// Fills in only the target partition and padding; the write loop copies offset, size and the other
// header fields later.
void select_task(slot_task &st, const mtd_table &mtd, int part)
{
    st.selected = true;
    snprintf(st.task.dev, sizeof st.task.dev, "%s", mtd.part[part].dev);
    snprintf(st.task.name, sizeof st.task.name, "%s", mtd.part[part].name);
    st.task.pad = 1;
}

// The live environment value wins, and the 511-character table copy is used only when hs_getenv
// returns null.
std::string whole_var(const char *name, const char *table_copy)
{
    const char *v = hs_getenv(name);
    return v ? v : table_copy;
}

// Boot loader: only the same memory variant, and only a newer one.
bool newer_same_variant(const upfw_part_entry &e, uint32_t installed)
{
    return upfw_has_data(e) && ver_minor(e.version) == ver_minor(installed) && e.version > installed;
}

// Parameters and logo: the same variant, any other version.
bool differs_same_variant(const upfw_part_entry &e, uint32_t installed)
{
    return upfw_has_data(e) && ver_minor(e.version) == ver_minor(installed) && e.version != installed;
}

} // namespace

int UPFW_run_update(const char *path)
{
    upfw_header hdr;
    if (image_get_header_info(path, &hdr) != 0) {
        fputs("image_get_header_info faild!\n", stderr);
        return UPFW_ERR;
    }
    puts("Get old ptb information!");
    part_table tab;
    if (get_env_mtd_table(&tab) != 0) {
        fputs("flprog_get_part_table faild!\n", stderr);
        return UPFW_ERR_PTB;
    }
    printf("Verify image %s \n", path);
    if (UPFW_verify(path) != 0) {
        fputs("Verify update firmware faild!\n", stderr);
        return UPFW_ERR_VERIFY;
    }
    puts("Get mtd device information!");
    mtd_table mtd;
    if (get_mtd_info(&mtd) != 0) {
        fputs("get_mtd_info faild!\n", stderr);
        return UPFW_ERR_PTB;
    }

    // Whole values: the table keeps only their first 511 characters, and
    // storing those back would cut a longer kernel command line.
    std::string bootargs = whole_var("bootargs", tab.bootargs), bootcmd = whole_var("bootcmd", tab.bootcmd);
    // Only the first "=fs" counts, and the bank digit is the character right after it: a bootargs
    // holding "=fs2" means running = 2, so the image goes to fs1. If "=fs" ends the string, index
    // fs + 3 is size(), which reads '\0' and falls into the unknown case.
    size_t fs = bootargs.find("=fs");
    if (fs == std::string::npos) {
        fprintf(stderr, "cmdline: %s \n", bootargs.c_str());
        fputs("bootargs not find fs, maybe NFS!\n", stderr);
        return UPFW_ERR_PTB;
    }
    int running;
    if (bootargs[fs + 3] == '2') {
        running = 2;
        puts("  current is fs2 ");
    } else if (bootargs[fs + 3] == '1') {
        running = 1;
        puts("  current is fs1 ");
    } else {
        fputs("unknow fs partition!\n", stderr);
        return UPFW_ERR_PTB;
    }
    // As with "=fs", only the first "ker" counts: a bootcmd holding "ker1" gives loaded = 1 and
    // ker_target = 2.
    size_t ker = bootcmd.find("ker");
    if (ker == std::string::npos) {
        fputs(" bootcmd is null!\n", stderr);
        return UPFW_ERR_PTB;
    }
    int loaded;
    if (bootcmd[ker + 3] == '2') {
        loaded = 2;
        puts("  current is ker2 ");
    } else if (bootcmd[ker + 3] == '1') {
        loaded = 1;
        puts("  current is ker1 ");
    } else {
        fputs("  unknow bootcmd!\n", stderr);
        return UPFW_ERR_PTB;
    }
    // Each part goes to the partition its own marker does not name, so a
    // run never overwrites what the boot loader loads, even when the markers
    // disagree (a run cut between two stores by an older tool, a hand edit).
    // The markers then name what was written.
    const int fs_target = running == 1 ? 2 : 1, ker_target = loaded == 1 ? 2 : 1;
    // Only the local copies change here; they reach flash at env_set_many, after all parts are
    // written.
    bootargs[fs + 3] = char('0' + fs_target);
    bootcmd[ker + 3] = char('0' + ker_target);

    slot_task tasks[UPFW_SLOTS] = {};
    // Both boot loader slots are compared against the single uboot record and both target
    // PART_UBOOT.
    const uint32_t uboot = tab.part[PART_UBOOT].version;
    if (newer_same_variant(hdr.part[SLOT_BLD], uboot))
        select_task(tasks[SLOT_BLD], mtd, PART_UBOOT);
    if (newer_same_variant(hdr.part[SLOT_BLD2], uboot))
        select_task(tasks[SLOT_BLD2], mtd, PART_UBOOT);
    if (differs_same_variant(hdr.part[SLOT_PARAM], tab.part[PART_BASEPARAM].version))
        select_task(tasks[SLOT_PARAM], mtd, PART_BASEPARAM);
    if (differs_same_variant(hdr.part[SLOT_JPG], tab.part[PART_LOGO].version))
        select_task(tasks[SLOT_JPG], mtd, PART_LOGO);
    // Filesystem and kernel are required, so a missing one ends the run before any flash is
    // written.
    if (!upfw_has_data(hdr.part[SLOT_FS])) {
        fputs("No filesys image!\n", stderr);
        return UPFW_ERR_FILESYS;
    }
    select_task(tasks[SLOT_FS], mtd, fs_target == 2 ? PART_FS2 : PART_FS1);
    if (!upfw_has_data(hdr.part[SLOT_KER])) {
        fputs("No filesys image!\n", stderr);
        return UPFW_ERR_KERNEL;
    }
    select_task(tasks[SLOT_KER], mtd, ker_target == 2 ? PART_KER2 : PART_KER1);

    // Slots are written in index order. A failure returns at once, leaving the earlier slots
    // written but the environment unchanged.
    for (int slot = 0; slot < UPFW_SLOTS; slot++) {
        if (!tasks[slot].selected)
            continue;
        part_task &t = tasks[slot].task;
        const upfw_part_entry &e = hdr.part[slot];
        t.offset = e.offset;
        t.size = e.size;
        t.flag = e.flag;
        t.load_addr = e.load_addr;
        t.version = e.version;
        t.date = e.date;
        print_task(t);
        clean_memory_and_sync();
        fflush(stdout);
        // Boot loader slots go to SPI NOR and all others to NAND. A NAND failure in the parameter
        // or logo slot maps to the generic UPFW_ERR.
        if (slot == SLOT_BLD || slot == SLOT_BLD2) {
            if (spi_flash_write_file(path, &t) != 0)
                return UPFW_ERR_BLD;
        } else if (nand_flash_write_file(path, &t) != 0) {
            if (slot == SLOT_KER)
                return UPFW_ERR_KERNEL;
            if (slot == SLOT_FS)
                return UPFW_ERR_FILESYS;
            fputs("nand_flash_write_file unkown parttition faild!\n", stderr);
            return UPFW_ERR;
        }
        clean_memory_and_sync();
    }

    // One environment write switches both, so no power cut can leave them
    // naming different banks.
    const char *const names[] = {"bootargs", "bootcmd"};
    const char *const values[] = {bootargs.c_str(), bootcmd.c_str()};
    // Both names go in one call, so the two markers change together.
    if (env_set_many(names, values, 2) != 0) {
        fputs("set_env_cmdline faild!\n", stderr);
        return UPFW_ERR_PTB;
    }
    puts("Update Success:");
    return UPFW_OK;
}

namespace {

// A write that returns zero is treated as failure so the loop cannot spin forever, and only EINTR
// is retried.
bool write_all(int fd, const char *buf, size_t len)
{
    while (len > 0) {
        ssize_t n = write(fd, buf, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buf += n;
        len -= size_t(n);
    }
    return true;
}

} // namespace

// The log is two 256-byte zero-padded blocks. The first holds the code in decimal with a newline,
// so -9 gives "-9\n" followed by 253 zero bytes. The second holds the text. On success the result
// is 256, the size of the second block.
int UPFW_log(int code, const char *text)
{
    static const char kLog[] = "/mnt/nand/upfw.log";
    const std::string path = upd_root_path(kLog);
    const std::string tmp = path + ".new";
    char block[256];

    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        perror("open /mnt/nand/upfw.log");
        return -1;
    }
    memset(block, 0, sizeof block);
    snprintf(block, sizeof block, "%d\n", code);
    if (!write_all(fd, block, sizeof block)) {
        perror("write /mnt/nand/upfw.log");
        close(fd);
        unlink(tmp.c_str());
        return -1;
    }
    if (text == nullptr)
        text = "";
    fputs(text, stderr);
    // The text keeps its final newline even when it has to be cut.
    memset(block, 0, sizeof block);
    size_t len = strlen(text);
    // Text of up to 255 characters fits with at least one trailing zero. A 300-character text
    // keeps 254 characters, then '\n' at index 254 and '\0' at 255.
    if (len > sizeof block - 1) {
        memcpy(block, text, sizeof block - 2);
        block[sizeof block - 2] = '\n';
    } else {
        memcpy(block, text, len);
    }
    if (!write_all(fd, block, sizeof block) || fsync(fd) != 0) {
        perror("write upfw.log");
        close(fd);
        unlink(tmp.c_str());
        return -1;
    }
    // The rename happens only after fsync and close succeed, so a failed write removes the side
    // file and leaves the old log in place.
    if (close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
        perror("write upfw.log");
        unlink(tmp.c_str());
        return -1;
    }
    // Make the rename itself durable.
    std::string dir = path.substr(0, path.rfind('/') + 1);
    int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return int(sizeof block);
}
