/*
 * Reads three board identifiers, keeping no state between calls. board_phy_id maps the Ethernet
 * controller's register block from /dev/mem and drives one MDIO read. get_poe_id asks the I2C
 * driver for one register byte through an ioctl. board_model_line runs an outside command and
 * keeps the first line of its output. The first two read numbers from text files instead when
 * use_board_file finds that the device root lacks their node, and every device and file path goes
 * through upd_root_path before it is opened.
 */
#include "update/board.h"

#include "update/devroot.h"

#include "platform/runner.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint32_t kMacBase = 0xF9841000; // Ethernet controller, MDIO block
constexpr size_t kMapLen = 1024;
constexpr uint32_t kMdioCmd = 0x3C0;
constexpr uint32_t kMdioRdata = 0x3C4;
constexpr uint32_t kMdioStatus = 0x3D0;
constexpr uint32_t kMdioBusy = 1u << 20;

// True when the device root is in use and the node is absent there: the
// board values then come from the root's files.
bool use_board_file(const char *node)
{
    if (upd_root_path(node) == node)
        return false;
    struct stat st;
    // Only a missing node (ENOENT) selects the file; any other stat error still tries the device.
    return stat(upd_root_path(node).c_str(), &st) != 0 && errno == ENOENT;
}

bool read_board_file(const char *device_path, long *value)
{
    FILE *f = fopen(upd_root_path(device_path).c_str(), "re");
    if (f == nullptr)
        return false;
    char text[64] = "";
    bool ok = fgets(text, sizeof text, f) != nullptr;
    fclose(f);
    if (!ok)
        return false;
    char *end = nullptr;
    errno = 0;
    // Base 0 takes "42", "0x2a" and "052" alike; text after the number, such as the newline fgets
    // keeps, is ignored.
    unsigned long v = strtoul(text, &end, 0);
    if (end == text || errno != 0)
        return false;
    *value = long(v);
    return true;
}

uint32_t reg_read(volatile unsigned char *base, uint32_t off)
{
    return *reinterpret_cast<volatile uint32_t *>(base + off);
}

void reg_write(volatile unsigned char *base, uint32_t off, uint32_t v)
{
    *reinterpret_cast<volatile uint32_t *>(base + off) = v;
}

// Up to 999 polls of the busy bit, 10 microseconds apart.
bool mdio_wait_idle(volatile unsigned char *base)
{
    // At most about 10 ms of sleeping before the bus counts as stuck.
    for (int i = 0; i < 999; i++) {
        if ((reg_read(base, kMdioCmd) & kMdioBusy) == 0)
            return true;
        usleep(10);
    }
    return false;
}

int mdio_read_phy_id(volatile unsigned char *base)
{
    // A bus that is still busy before the command is sent gives -1, the same value as a register
    // block that cannot be reached.
    if (!mdio_wait_idle(base))
        return -1;
    reg_write(base, kMdioCmd, 0);
    reg_write(base, kMdioCmd, (4u << 8 | 2u) | 0x120000u);
    bool done = false;
    // Up to 100 rounds, each a full idle wait plus 5 ms, so a slow PHY can hold the caller for
    // about 1.5 s.
    for (int round = 0; round < 100 && !done; round++) {
        done = mdio_wait_idle(base);
        if (!done)
            usleep(5000);
    }
    // Bit 0 of the status register set counts as a failed read; otherwise the identifier is the
    // upper 16 bits of the read-data register.
    if (!done || (reg_read(base, kMdioStatus) & 1u) != 0)
        return 0;
    return int(reg_read(base, kMdioRdata) >> 16);
}

// Read request of the platform I2C driver.
struct hi_i2c_data {
    uint32_t i2c_num;
    uint8_t dev_addr;
    uint32_t reg_addr;
    uint32_t reg_count;
    uint8_t *data;
    uint32_t data_len;
};
// _IOW folds the struct's size into the request code, so the fields must keep the driver's layout.
constexpr unsigned long kI2cRead = _IOW('I', 0x3, hi_i2c_data);

} // namespace

int board_phy_id(void)
{
    if (use_board_file("/dev/mem")) {
        long v;
        return read_board_file("/etc/board/phy", &v) ? int(v) : -1;
    }
    int fd = open(upd_root_path("/dev/mem").c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
    if (fd < 0) {
        printf("Fail to open /dev/mem fd=%08x\n", unsigned(fd));
        return -1;
    }
    void *map = mmap(nullptr, kMapLen, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off_t(kMacBase));
    if (map == MAP_FAILED) {
        printf("mmap phyaddr %#x failed ! \n", kMacBase);
        close(fd);
        return -1;
    }
    int phy = mdio_read_phy_id(static_cast<volatile unsigned char *>(map));
    munmap(map, kMapLen);
    close(fd);
    return phy;
}

int get_poe_id(void)
{
    if (use_board_file("/dev/hi_i2c")) {
        long v;
        // Only the low byte of the file's number is kept, as from the bus: 0x1ab reads as 0xab.
        return read_board_file("/etc/board/poe", &v) ? int(v & 0xFF) : 0;
    }
    int fd = open(upd_root_path("/dev/hi_i2c").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        printf("open file fail");
        return 0;
    }
    uint8_t byte = 0;
    hi_i2c_data req{};
    req.i2c_num = 2;
    req.dev_addr = 0x40;
    req.reg_addr = 0x43;
    req.reg_count = 1;
    req.data = &byte;
    req.data_len = 1;
    if (ioctl(fd, kI2cRead, &req) != 0)
        byte = 0;
    close(fd);
    return byte;
}

bool board_model_line(char *line, unsigned size)
{
    if (size == 0)
        return false;
    line[0] = '\0';
    // The whole output is read so that the command never blocks on a full
    // pipe; only the first line counts.
    const char *const argv[] = {"qxchip_update", nullptr};
    std::string out;
    run_command_output(argv, &out, 4096);
    const int status = run_command_last_status();
    // Only a status of -1, or exit 127 with no output, counts as not runnable; any other exit
    // status still yields whatever line was printed.
    if (status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == 127 && out.empty()))
        return false;
    size_t eol = out.find('\n');
    std::string first = out.substr(0, eol);
    // Example: size 32 keeps at most 31 characters and size 200 at most 63; with no newline the
    // whole output is the first line.
    size_t limit = size - 1 < 63 ? size - 1 : 63;
    snprintf(line, size, "%.*s", int(limit), first.c_str());
    return true;
}
