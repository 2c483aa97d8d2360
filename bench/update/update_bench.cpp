// Times `update -u` installing an image with a root file system of N MiB
// (default 64) onto emulated flash, and dd copying the same bytes into a
// regular file of the same size (page-sized and 1 MiB blocks, both synced),
// in one run, and prints the ratios.

#include "update/crc32.h"
#include "update/image.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The temporary tree; run() passes it to update as NVR_ROOT.
std::string root;

void die(const char *what)
{
    perror(what);
    exit(1);
}

void write_file(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0)
        die(path.c_str());
}

void mkdirs(const std::string &path) { std::filesystem::create_directories(path); }

// One version record as a name=key:value text with tab separators and a trailing space; snprintf
// cuts anything past 159 characters.
std::string record(const char *name, uint32_t ver, uint32_t size)
{
    char b[160];
    snprintf(b, sizeof b, "%s=name:%s\tver:0x%08x\tsize:%u\tdate:0x%08x ", name, name, ver, size, 0x07E70307u);
    return b;
}

std::string env_copy()
{
    const std::vector<std::string> vars = {
        "bootcmd=nand read 0x1000000 ker1 0x800000;bootm 0x1000000",
        "bootargs=mem=1024M console=ttyAMA0,115200 ubi.mtd=fs1 root=ubi0:rootfs rw rootfstype=ubifs",
        record("uboot", 0x4801011A, 0x80000),
        record("ker1", 0x4801000A, 0x100000),
        record("fs1", 0x48090010, 0x100000),
    };
    // A 64 KiB copy: 4 bytes of CRC, then the variables from offset 4, each followed by one NUL,
    // and zeros to the end.
    std::string c(0x10000, '\0');
    size_t at = 4;
    for (const auto &v : vars) {
        memcpy(&c[at], v.data(), v.size());
        at += v.size() + 1;
    }
    // The CRC covers everything after the first 4 bytes, including the zero fill, and is stored in
    // host byte order.
    uint32_t crc = crc32(0, c.data() + 4, c.size() - 4);
    memcpy(&c[0], &crc, 4);
    return c;
}

// Returns wall seconds for one child. The child gets NVR_ROOT only when asked, has stdout and
// stderr sent to /dev/null, and looks up argv[0] on PATH. Any failure, including exit 127 from a
// failed exec, ends the whole bench.
double run(const std::vector<std::string> &args, bool with_root)
{
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (with_root)
            setenv("NVR_ROOT", root.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> argv;
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed (status %d)\n", args[0].c_str(), status);
        exit(1);
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    const unsigned mib = argc > 1 ? unsigned(strtoul(argv[1], nullptr, 0)) : 64;
    // Each file-system partition is the image size plus 4 MiB: 64 MiB gives 0x04400000.
    const uint32_t fs_size = mib << 20, part_size = fs_size + (4u << 20);
    char tmpl[] = "/tmp/bench_update.XXXXXX";
    if (!mkdtemp(tmpl))
        die("mkdtemp");
    root = tmpl;
    for (const char *d : {"/dev/shm", "/proc/sys/vm", "/mnt/nand", "/parts"})
        mkdirs(root + d);
    write_file(root + "/proc/sys/vm/drop_caches", "");

    char table[512];
    // Sizes are hex as in /proc/mtd; env at 0x20000 holds exactly two 64 KiB copies.
    snprintf(table, sizeof table,
             "dev:    size   erasesize  name\n"
             "mtd0: 00080000 00010000 \"uboot\"\nmtd1: 00020000 00010000 \"env\"\n"
             "mtd2: 00100000 00020000 \"ker1\"\nmtd3: 00100000 00020000 \"ker2\"\n"
             "mtd4: %08x 00020000 \"fs1\"\nmtd5: %08x 00020000 \"fs2\"\n",
             part_size, part_size);
    write_file(root + "/proc/mtd", table);
    write_file(root + "/dev/mtd0.cfg", "type=nor\n");
    write_file(root + "/dev/mtd1.cfg", "type=nor\n");
    const std::string env = env_copy();
    // Both env copies are written back to back, filling the partition.
    write_file(root + "/dev/mtd1", env + env);
    // 0xFF is erased flash; the sizes match the table.
    write_file(root + "/dev/mtd0", std::string(0x80000, '\xFF'));
    write_file(root + "/dev/mtd2", std::string(0x100000, '\xFF'));
    write_file(root + "/dev/mtd3", std::string(0x100000, '\xFF'));
    for (int i : {4, 5}) {
        std::string p = root + "/dev/mtd" + std::to_string(i);
        // The two file-system partitions are made by ftruncate, so they start as sparse
        // zero-filled files of part_size.
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ftruncate(fd, part_size) != 0)
            die(p.c_str());
        close(fd);
    }

    // The parts: a small kernel and the big file system, random-looking bytes.
    std::string fs(fs_size, '\0');
    uint32_t x = 7;
    for (auto &c : fs) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    write_file(root + "/parts/fs", fs);
    // The kernel part is the first 600000 bytes of the same data.
    write_file(root + "/parts/ker", fs.substr(0, 600000));
    // Frees the big buffer before the timed runs.
    fs.clear();
    fs.shrink_to_fit();
    upfw_build_input build{};
    const std::string kf = root + "/parts/ker", ff = root + "/parts/fs";
    build.files[SLOT_KER] = kf.c_str();
    build.files[SLOT_FS] = ff.c_str();
    if (upfw_build_image(build, (root + "/dev/shm/updateFM.bin").c_str()) != 0)
        return 1;

    // Only update sees the temporary root; dd works on real paths.
    const double t_update = run({UPDATE_PROGRAM, "-u"}, true);
    const std::string target = root + "/dd_target";
    {
        // The target is pre-sized like the partition, so dd with notrunc overwrites in place.
        int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ftruncate(fd, part_size) != 0)
            die("dd target");
        close(fd);
    }
    const double t_dd_page = run({"dd", "if=" + ff, "of=" + target, "bs=2048", "conv=notrunc,fsync"}, false);
    const double t_dd_1m = run({"dd", "if=" + ff, "of=" + target, "bs=1M", "conv=notrunc,fsync"}, false);

    FILE *out = stdout;
    fprintf(out, "root file system: %u MiB (+ kernel), emulated NAND, 2048-byte pages\n", mib);
    // Throughput counts only the file system's MiB, not the kernel.
    fprintf(out, "update -u            %8.3f s  %8.1f MiB/s\n", t_update, mib / t_update);
    fprintf(out, "dd bs=2048 fsync     %8.3f s  %8.1f MiB/s   update/dd = %.2f\n", t_dd_page, mib / t_dd_page,
            t_update / t_dd_page);
    fprintf(out, "dd bs=1M fsync       %8.3f s  %8.1f MiB/s   update/dd = %.2f\n", t_dd_1m, mib / t_dd_1m,
            t_update / t_dd_1m);

    std::error_code ec;
    // The error_code overload reports failure instead of throwing.
    std::filesystem::remove_all(root, ec);
    return 0;
}
