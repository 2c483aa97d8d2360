/*
 * Builds a throw-away device root under /tmp for the update tool's tests and maps every device
 * path into it. make_flash writes emulated flash as "/proc/mtd" plus one "/dev/mtdN" file per
 * partition and remembers the layout, which mtd, flash, write_env, env and record then look up, so
 * it must run first. The boot environment is kept as two CRC-guarded copies that write_env fills
 * and env reads back as the boot loader would. Stub shell commands log their arguments beside the
 * root, and run forks the update binary with a fixed environment and collects its status and
 * output. build_image drives upfw_build_image, and the free helpers make the expected bytes and
 * texts the tests compare against.
 */
#include "device.h"

#include "tests/support/emulator.h"
#include "tests/support/file_text.h"
#include "update/crc32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace updtest {

namespace {

// Size of one environment copy; the 0x20000-byte "env" partition of default_layout holds two
// copies back to back.
constexpr size_t kEnvCopy = 0x10000;

// Creates missing parent directories and truncates any earlier content; a failed write throws
// instead of leaving a short file unnoticed.
void spit(const std::string &file, const std::string &bytes)
{
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file);
}

// Reads four bytes as little-endian whatever the host order, matching how env_copy stores the CRC.
uint32_t le32(const std::string &b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// One copy is a 4-byte CRC, the NUL-terminated "k=v" definitions from byte 4 on, zero fill, and a
// flag in the last byte; the CRC covers everything after the first four bytes, flag included. For
// {{"a","b"}} "a=b" sits at bytes 4..6 and byte 7 stays NUL, so a following definition would start
// at 8.
std::string env_copy(const std::vector<std::pair<std::string, std::string>> &vars, uint8_t flag)
{
    std::string c(kEnvCopy, '\0');
    size_t at = 4;
    for (const auto &[k, v] : vars) {
        std::string def = k + "=" + v;
        memcpy(&c[at], def.data(), def.size());
        at += def.size() + 1;
    }
    c[kEnvCopy - 1] = char(flag);
    uint32_t crc = crc32(0, c.data() + 4, kEnvCopy - 4);
    // The CRC goes in low byte first, which is the order env() reads back with le32.
    for (int i = 0; i < 4; i++)
        c[size_t(i)] = char(crc >> (8 * i));
    return c;
}

} // namespace

// Partition order fixes the device names: uboot is /dev/mtd0, env /dev/mtd1, baseparam /dev/mtd2
// and so on up to fs2 at /dev/mtd7.
std::vector<FlashPart> default_layout()
{
    return {
        {"uboot", 0x10000, 0x1000, true}, {"env", 0x20000, 0x10000, true},  {"baseparam", 0x8000, 0x4000, false},
        {"logo", 0x8000, 0x4000, false},  {"ker1", 0x10000, 0x4000, false}, {"ker2", 0x10000, 0x4000, false},
        {"fs1", 0x10000, 0x4000, false},  {"fs2", 0x10000, 0x4000, false},
    };
}

// Linear search; when a name repeats, the first definition wins. The pointer refers into vars and
// lives as long as this view.
const std::string *EnvView::get(const std::string &name) const
{
    for (const auto &kv : vars)
        if (kv.first == name)
            return &kv.second;
    return nullptr;
}

// dir_ holds the root and the stubs side by side, so stub call logs and the runner's output files
// stay outside the tree the program sees.
Device::Device()
{
    char tmpl[] = "/tmp/upd_test.XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    root_ = dir_ + "/root";
    stubs_ = dir_ + "/stubs";
    for (const char *d : {"/dev/shm", "/mnt/nand", "/mnt/nand2", "/opt/app/bin", "/proc/sys/vm", "/etc/board"})
        fs::create_directories(root_ + d);
    fs::create_directories(stubs_);
    // Gives the tree an existing, empty drop_caches file, since the device root holds only what is
    // created here.
    spit(root_ + "/proc/sys/vm/drop_caches", "");
    // Commands whose effect would reach outside the root.
    stub("sync", "exit 0");
    stub("reboot", "exit 0");
}

// The error_code overload keeps the destructor from throwing when removal fails.
Device::~Device()
{
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void Device::write(const std::string &device_path, const std::string &bytes) const { spit(path(device_path), bytes); }
std::string Device::read(const std::string &device_path) const { return nvrtest::file_text(path(device_path)); }
bool Device::exists(const std::string &device_path) const { return fs::exists(path(device_path)); }

// The script appends its arguments, joined by "$*", to calls.<name> in dir_ before running body;
// mode 0755 lets run() execute it through PATH.
void Device::stub(const std::string &name, const std::string &body) const
{
    std::string file = stubs_ + "/" + name;
    spit(file, "#!/bin/sh\necho \"$*\" >> '" + dir_ + "/calls." + name + "'\n" + body + "\n");
    chmod(file.c_str(), 0755);
}

std::vector<std::string> Device::calls(const std::string &name) const
{
    std::vector<std::string> out;
    std::istringstream in(nvrtest::file_text(dir_ + "/calls." + name));
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Each partition is filled with fill_byte of its index, and the table mirrors the kernel's format
// with hex sizes; for index 1 of the default layout the line is mtd1: 00020000 00010000 "env". NOR
// partitions also get a ".cfg" file beside them.
void Device::make_flash(const std::vector<FlashPart> &layout)
{
    layout_ = layout;
    std::string table = "dev:    size   erasesize  name\n";
    for (size_t i = 0; i < layout.size(); i++) {
        const FlashPart &p = layout[i];
        char line[128];
        snprintf(line, sizeof line, "mtd%zu: %08x %08x \"%s\"\n", i, p.size, p.erasesize, p.name.c_str());
        table += line;
        std::string dev = "/dev/mtd" + std::to_string(i);
        write(dev, std::string(p.size, fill_byte(int(i))));
        if (p.nor)
            write(dev + ".cfg", "type=nor\n");
    }
    write("/proc/mtd", table);
}

// Throws when the name is not in the layout, which includes the case of make_flash not having been
// called.
std::string Device::mtd(const std::string &name) const
{
    for (size_t i = 0; i < layout_.size(); i++)
        if (layout_[i].name == name)
            return "/dev/mtd" + std::to_string(i);
    throw std::runtime_error("no partition " + name);
}

// Both copies get the same content with flag 0, so env() falls to its last rule, sees 0 < 0 as
// false and picks copy 0. Bytes beyond the two copies are kept as read.
void Device::write_env(const std::vector<std::pair<std::string, std::string>> &vars) const
{
    std::string dev = read(mtd("env"));
    std::string c = env_copy(vars, 0);
    dev.replace(0, kEnvCopy, c);
    dev.replace(kEnvCopy, kEnvCopy, c);
    write(mtd("env"), dev);
}

std::string Device::env_var(const std::string &name) const
{
    const EnvView v = env();
    const std::string *s = v.get(name);
    return s ? *s : "<missing>";
}

// Too short a partition, or two copies with bad CRCs, gives a view with valid false and no
// variables.
EnvView Device::env() const
{
    EnvView v;
    std::string dev = read(mtd("env"));
    if (dev.size() < 2 * kEnvCopy)
        return v;
    bool ok[2];
    uint8_t flag[2];
    for (int c = 0; c < 2; c++) {
        size_t base = size_t(c) * kEnvCopy;
        ok[c] = crc32(0, dev.data() + base + 4, kEnvCopy - 4) == le32(dev, base);
        flag[c] = uint8_t(dev[base + kEnvCopy - 1]);
    }
    if (!ok[0] && !ok[1])
        return v;
    v.valid = true;
    // With both copies good, a 255/0 flag pair makes the 0 copy current; otherwise the higher flag
    // wins and a tie goes to copy 0. Flags 3 and 5 select copy 1.
    if (ok[0] && ok[1]) {
        if (flag[0] == 255 && flag[1] == 0)
            v.current = 1;
        else if (flag[1] == 255 && flag[0] == 0)
            v.current = 0;
        else
            v.current = flag[0] < flag[1] ? 1 : 0;
    } else {
        v.current = ok[0] ? 0 : 1;
    }
    // Parsing runs from byte 4 to just before the flag byte and stops at the first empty string; a
    // definition without '=' gets an empty value.
    size_t at = size_t(v.current) * kEnvCopy + 4, end = size_t(v.current + 1) * kEnvCopy - 1;
    while (at < end && dev[at] != '\0') {
        size_t nul = dev.find('\0', at);
        std::string def = dev.substr(at, nul - at);
        size_t eq = def.find('=');
        v.vars.emplace_back(def.substr(0, eq), eq == std::string::npos ? "" : def.substr(eq + 1));
        at = nul + 1;
    }
    return v;
}

// Returns a Record of empty name and zero fields when the variable is absent or fewer than all
// four fields match; the name is read up to the first blank, at most 63 characters.
Record Device::record(const std::string &name) const
{
    Record r;
    EnvView v = env();
    const std::string *text = v.get(name);
    if (text == nullptr)
        return r;
    char n[64] = "";
    unsigned ver = 0, size = 0, date = 0;
    if (sscanf(text->c_str(), "name:%63s\tver:0x%x\tsize:%u\tdate:0x%x", n, &ver, &size, &date) == 4) {
        r.name = n;
        r.version = ver;
        r.size = size;
        r.date = date;
    }
    return r;
}

// The child sees only envs, not the test's environment, apart from the sanitizer settings; TZ=UTC
// keeps time formatting fixed.
RunResult Device::run(const std::vector<std::string> &args, const std::map<std::string, std::string> &extra_env) const
{
    std::string out = dir_ + "/stdout", err = dir_ + "/stderr";
    std::vector<std::string> envs = {"NVR_ROOT=" + root_, "PATH=" + stubs_ + ":/usr/bin:/bin", "TZ=UTC"};
    for (const auto &[k, v] : extra_env)
        envs.push_back(k + "=" + v);
    // Sanitizer settings of the test process carry over to the program.
    for (const char *keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *v = getenv(keep))
            envs.push_back(std::string(keep) + "=" + v);
    std::vector<std::string> words{std::string(NVR_BIN_DIR) + "/update"};
    words.insert(words.end(), args.begin(), args.end());
    // nvrtest::emulated may rewrite the argument vector, so argv is built from its result.
    words = nvrtest::emulated(words);
    std::vector<char *> argv;
    for (auto &a : words)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (auto &e : envs)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    // Flushing before fork keeps buffered output of the test from being written a second time by
    // the child.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int n = open("/dev/null", O_RDONLY);
        dup2(o, 1);
        dup2(e, 2);
        dup2(n, 0);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails; 126 then stands as the child's status.
        _exit(126);
    }
    RunResult r;
    int status = 0;
    waitpid(pid, &status, 0);
    // Normal exit gives 0..255, death by signal 128 plus the signal number.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = nvrtest::file_text(out);
    r.err = nvrtest::file_text(err);
    return r;
}

// files keeps each path string alive for the call, because build.files holds only c_str pointers
// into them; a slot without a part points at an empty string. Slots missing from versions keep the
// zero from value-initialisation of build.
std::string Device::build_image(const std::map<std::string, std::string> &parts,
                                const std::map<std::string, uint32_t> &versions, const std::string &device_path) const
{
    upfw_build_input build{};
    std::string files[UPFW_SLOTS];
    for (int slot = 0; slot < UPFW_SLOTS; slot++) {
        auto it = parts.find(upfw_img_name[slot]);
        if (it != parts.end()) {
            files[slot] = dir_ + "/parts/" + upfw_img_name[slot];
            spit(files[slot], it->second);
        }
        build.files[slot] = files[slot].c_str();
        auto v = versions.find(upfw_img_name[slot]);
        if (v != versions.end())
            build.version[slot] = v->second;
    }
    fs::create_directories(fs::path(path(device_path)).parent_path());
    if (upfw_build_image(build, path(device_path).c_str()) != 0)
        throw std::runtime_error("image build failed");
    return device_path;
}

// The bank number picks the ker and fs names in bootcmd and bootargs; bank 1 boots from "ker1"
// with ubi.mtd=fs1. Both fs records carry fs_version.
std::vector<std::pair<std::string, std::string>> standard_env(int bank, uint32_t uboot, uint32_t fs_version)
{
    std::string b = std::to_string(bank);
    return {
        {"bootcmd", "nand read 0x1000000 ker" + b + " 0x800000;bootm 0x1000000"},
        {"bootargs", "mem=1024M console=ttyAMA0,115200 ubi.mtd=fs" + b + " root=ubi0:rootfs rw rootfstype=ubifs"},
        {"bootdelay", "1"},
        {"bootState", "None"},
        {"uboot", record_text("uboot", uboot, 0x10000)},
        {"baseparam", record_text("baseparam", 0x48010001, 2048)},
        {"logo", record_text("logo", 0x48010002, 2048)},
        {"ker1", record_text("ker1", 0x4801000A, 4096)},
        {"ker2", record_text("ker2", 0x4801000A, 4096)},
        {"fs1", record_text("fs1", fs_version, 8192)},
        {"fs2", record_text("fs2", fs_version, 8192)},
    };
}

// Versions and dates print as 8 lower-case hex digits and the text ends in a blank;
// record_text("fs1", 0x48090010, 8192) gives "name:fs1\tver:0x48090010\tsize:8192\tdate:0x07e70307
// ".
std::string record_text(const std::string &name, uint32_t version, uint32_t size, uint32_t date)
{
    char buf[160];
    snprintf(buf, sizeof buf, "name:%s\tver:0x%08x\tsize:%u\tdate:0x%08x ", name.c_str(), version, size, date);
    return buf;
}

// Rounds up with 0xFF bytes: 3000 bytes with n = 2048 leave 952 over, so 1096 are appended to
// reach 4096. An empty string or an exact multiple is returned unchanged.
std::string padded(std::string bytes, size_t n)
{
    if (bytes.size() % n)
        bytes.append(n - bytes.size() % n, '\xFF');
    return bytes;
}

// Deterministic generator: the same length and seed always give the same bytes, each taken from
// bits 16..23 of the state after one step.
std::string pattern(size_t len, unsigned seed)
{
    std::string s(len, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (auto &c : s) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    return s;
}

// Two 256-byte fields, each a line padded with NUL bytes; resize also cuts a longer text to 256
// bytes.
std::string log_bytes(int code, const std::string &text)
{
    std::string a = std::to_string(code) + "\n", b = text + "\n";
    a.resize(256, '\0');
    b.resize(256, '\0');
    return a + b;
}

} // namespace updtest
