#pragma once
// Fixture of the update tool's tests: a throw-away device root with emulated
// flash ("/proc/mtd" and "/dev/mtdN" files), a boot environment in
// "/dev/mtd1", stub commands on PATH, a runner for build/bin/update and an
// image builder.

#include "update/image.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace updtest {

struct FlashPart {
    std::string name;
    uint32_t size;
    uint32_t erasesize;
    bool nor;
};

// The test layout: small partitions, NOR for the boot loader and environment.
std::vector<FlashPart> default_layout();

struct RunResult {
    int status = -1; // exit status (0-255), or 128 + signal
    std::string out, err;
};

// The boot environment as the boot loader would see it.
struct EnvView {
    bool valid = false; // at least one copy with a good CRC
    int current = -1;
    std::vector<std::pair<std::string, std::string>> vars;
    const std::string *get(const std::string &name) const;
};

struct Record {
    std::string name;
    uint32_t version = 0, size = 0, date = 0;
};

class Device {
public:
    Device();
    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    const std::string &root() const { return root_; }
    std::string path(const std::string &device_path) const { return root_ + device_path; }
    void write(const std::string &device_path, const std::string &bytes) const;
    std::string read(const std::string &device_path) const;
    bool exists(const std::string &device_path) const;
    void stub(const std::string &name, const std::string &body) const;
    // Each call of a stub, its arguments joined by blanks.
    std::vector<std::string> calls(const std::string &name) const;

    // Emulated flash with every partition filled with its own byte (0x10 +
    // index), so untouched partitions can be recognised.
    void make_flash(const std::vector<FlashPart> &layout = default_layout());
    static char fill_byte(int index) { return char(0x10 + index); }
    // Device path of a partition of the layout ("/dev/mtd4").
    std::string mtd(const std::string &name) const;
    std::string flash(const std::string &name) const { return read(mtd(name)); }

    // Both copies of the environment hold these variables (copy 0 current).
    void write_env(const std::vector<std::pair<std::string, std::string>> &vars) const;
    EnvView env() const;
    // One variable of the current environment; "<missing>" when absent.
    std::string env_var(const std::string &name) const;
    Record record(const std::string &name) const;

    // Runs build/bin/update with NVR_ROOT and PATH = stubs:/usr/bin:/bin.
    RunResult run(const std::vector<std::string> &args, const std::map<std::string, std::string> &extra_env = {}) const;

    // Builds an image at a device path from part bytes by slot name; version
    // words by slot name override the release table.
    std::string build_image(const std::map<std::string, std::string> &parts,
                            const std::map<std::string, uint32_t> &versions = {},
                            const std::string &device_path = "/dev/shm/updateFM.bin") const;

private:
    std::string dir_, root_, stubs_;
    std::vector<FlashPart> layout_;
};

// A standard environment for a device running bank `bank` with the given
// installed versions (uboot, baseparam, logo, running file system).
std::vector<std::pair<std::string, std::string>> standard_env(int bank, uint32_t uboot = 0x4801011A,
                                                              uint32_t fs_version = 0x48090010);
std::string record_text(const std::string &name, uint32_t version, uint32_t size, uint32_t date = 0x07E70307);

// Bytes padded with 0xFF to a multiple of n.
std::string padded(std::string bytes, size_t n);
std::string pattern(size_t len, unsigned seed);

// The 512-byte upgrade log expected for a code and text.
std::string log_bytes(int code, const std::string &text);

} // namespace updtest
