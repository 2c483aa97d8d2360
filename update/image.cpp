/*
 * Reads, checks, unpacks and builds upgrade images: a 2048-byte header of eight slot entries,
 * followed by each slot's bytes. Every reader starts with upfw_open_image, which resolves the path
 * under the device root, reads the header in host order and returns the descriptor. Listing, CRC
 * verification and extraction then all seek by the entry offsets of that one header. The builder
 * works the other way: it pads each part file in place, lays the parts end to end after the
 * header, computes each CRC over the padded file, writes the header and then copies the files in
 * the same slot order. The version check compares the header's version words with the boot
 * environment's partition table and board markers, and compat_decide accepts or rejects.
 */
#include "update/image.h"

#include "update/board.h"
#include "update/crc32.h"
#include "update/devroot.h"
#include "update/env.h"
#include "update/fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Per-slot tables indexed by the SLOT_ numbers; the builder writes these names into every header
// entry.
const char *const upfw_img_name[UPFW_SLOTS] = {"bld", "ker", "fs", "cmd", "param", "jpg", "bld2", "tool"};
// Default version words, used by the builder when upfw_build_input leaves a slot's version at
// zero.
const uint32_t upfw_ver_hex[UPFW_SLOTS] = {0x4801011A, 0x4801000A, 0x48090012, 0x00010001,
                                           0x48010001, 0x48010002, 0x4801021A, 0x00000100};
// Flag and load address copied into each entry that has a part file.
const uint32_t upfw_load_flag[UPFW_SLOTS] = {0, 0, 1, 1, 1, 1, 0, 0};
const uint32_t upfw_load_addr[UPFW_SLOTS] = {0, 0, 0, 0, 0, 0, 0, 0};

namespace {

// Output path of UPFW_creat_img, resolved under the device root before use.
constexpr const char *kBuilderOutput = "/share/qxtop/src/boards/hi3798/firmware/update_IMG";
// Date word stored in every entry with data when the build input's date is zero.
constexpr uint32_t kBuildDate = 0x07E70307;
// Release text copied into the header when the build input gives none.
constexpr const char *kRelease = "9.0.18-r2-t1";

// Part files of the release build, by slot. An empty string leaves that slot without data;
// UPFW_creat_img resolves the others under the device root.
const char *const kImgFile[UPFW_SLOTS] = {
    "/share/qxtop/targets/hi3798/firmware/uboot_1024M",   "/share/qxtop/targets/hi3798/firmware/uImage",
    "/share/qxtop/targets/hi3798/firmware/ubifs",         "/share/qxtop/src/boards/hi3798/firmware/update",
    "/share/qxtop/targets/hi3798/firmware/baseparam.img", "/share/qxtop/targets/hi3798/firmware/logo.img",
    "/share/qxtop/targets/hi3798/firmware/uboot_2048M",   "",
};

// Reads exactly len bytes unless the file ends or fails first; the count
// read, or -1. A file that ends early leaves errno at EIO so that the
// caller's perror names a real cause.
ssize_t read_full(int fd, void *buf, size_t len)
{
    size_t got = 0;
    while (got < len) {
        ssize_t n = ::read(fd, static_cast<char *>(buf) + got, len - got);
        if (n < 0) {
            // A signal interrupting read retries the same range instead of failing.
            if (errno == EINTR)
                continue;
            return -1;
        }
        // End of file stops the loop and returns the short count; callers compare it with len, and
        // their perror then reports EIO.
        if (n == 0) {
            errno = EIO;
            break;
        }
        got += size_t(n);
    }
    return ssize_t(got);
}

// Writes all len bytes, continuing after partial writes and retrying after EINTR; false with errno
// set on failure.
bool write_full(int fd, const void *buf, size_t len)
{
    size_t done = 0;
    while (done < len) {
        ssize_t n = ::write(fd, static_cast<const char *>(buf) + done, len - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write that accepts nothing would make the loop spin forever, so it becomes an EIO
        // failure.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

void print_date(const char *label, uint32_t d)
{
    // Splits the date word into year (high 16 bits), month and day bytes; e.g. (2024 << 16) | (5
    // << 8) | 9 prints 2024/5/9.
    printf("%s%d/%d/%d\n", label, int(d >> 16), int((d >> 8) & 0xFF), int(d & 0xFF));
}

void print_version(const char *label, uint32_t v)
{
    // Prints the four bytes of the version word, high byte first; e.g. 0x01020304 prints 1.2.3.4.
    printf("%s%d.%d.%d.%d\n", label, int(ver_platform(v)), int(ver_major(v)), int(ver_minor(v)), int(ver_patch(v)));
}

// The entry's name as a bounded text: a header from outside may leave it unterminated.
std::string entry_name(const upfw_part_entry &e) { return std::string(e.name, strnlen(e.name, sizeof e.name)); }

} // namespace

int upfw_open_image(const char *path, upfw_header *hdr)
{
    if (path == nullptr) {
        fputs("Please input datafile\n", stderr);
        return -1;
    }
    // The path is taken inside the device root, like every other path this tool opens.
    unique_fd fd(::open(upd_root_path(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0) {
        perror("open output imager");
        return -1;
    }
    struct stat st;
    if (fstat(fd.fd, &st) != 0) {
        perror("fstat output imager");
        return -1;
    }
    // A file shorter than 2048 bytes cannot hold the header, so it is rejected with its own
    // message instead of a short-read error.
    if (st.st_size < off_t(UPFW_HEADER_SIZE)) {
        fprintf(stderr, "Bad size: \"%s\" is no valid image\n", kBuilderOutput);
        return -1;
    }
    if (read_full(fd.fd, hdr, sizeof *hdr) != ssize_t(sizeof *hdr)) {
        perror("read output imager");
        return -1;
    }
    // release hands the descriptor to the caller so that unique_fd does not close it; it is left
    // positioned just past the header.
    return fd.release();
}

int image_get_header_info(const char *path, upfw_header *hdr)
{
    // Reuses the opener's checks and keeps only the header it read.
    int fd = upfw_open_image(path, hdr);
    if (fd < 0)
        return -1;
    ::close(fd);
    return 0;
}

int UPFW_list_intfo(const char *path)
{
    upfw_header hdr;
    if (image_get_header_info(path, &hdr) != 0)
        return -1;
    puts("Image info: ");
    for (const upfw_part_entry &e : hdr.part) {
        // Unnamed entries are skipped. A named entry without offset or size shows only its
        // version, which is how builder slots without a file appear.
        if (!upfw_named(e))
            continue;
        printf("%s: \n", entry_name(e).c_str());
        if (upfw_has_data(e)) {
            printf("offset  = 0x%08X\n", e.offset);
            printf("size    = %d K\n", int(e.size / 1024));
            printf("addr    = 0x%08X\n", e.load_addr);
            printf("flag    = 0x%08X\n", e.flag);
            print_date("date    = ", e.date);
            printf("crc32   = 0x%08X\n", e.crc32);
        }
        print_version("version = ", e.version);
    }
    return 0;
}

int UPFW_verify(const char *path)
{
    upfw_header hdr;
    // One descriptor serves every part; each part seeks to its own offset, so the order of entries
    // in the header does not matter.
    unique_fd fd(upfw_open_image(path, &hdr));
    if (fd.fd < 0)
        return -1;
    unsigned char buf[UPFW_CHUNK];
    for (const upfw_part_entry &e : hdr.part) {
        if (!upfw_named(e) || !upfw_has_data(e))
            continue;
        std::string name = entry_name(e);
        printf("%s: \n", name.c_str());
        printf("offset  = 0x%08X\n", e.offset);
        printf("size    = 0x%08X (%d K)\n", e.size, int(e.size / 1024));
        printf("addr    = 0x%08X\n", e.load_addr);
        printf("flag    = 0x%08X\n", e.flag);
        print_date("date    = ", e.date);
        printf("crc32   = 0x%08X\n", e.crc32);
        print_version("version = ", e.version);
        if (lseek(fd.fd, off_t(e.offset), SEEK_SET) < 0) {
            perror("lseek output imager");
            return -1;
        }
        uint32_t crc = 0;
        // CRC-32 is chained over 1024-byte chunks from a seed of 0, the same way file_crc hashes
        // the padded file, so e.size covers the padding as well.
        for (uint32_t left = e.size; left > 0;) {
            uint32_t n = left < UPFW_CHUNK ? left : UPFW_CHUNK;
            // A part that reaches past the end of the file fails here as a short read.
            if (read_full(fd.fd, buf, n) != ssize_t(n)) {
                perror("read output imager");
                return -1;
            }
            crc = crc32(crc, buf, n);
            left -= n;
        }
        if (crc != e.crc32) {
            // stdout is flushed first so that the part's printed fields appear before the failure
            // message.
            fflush(stdout);
            fprintf(stderr, "check_img_crc %s failed\n", name.c_str());
            // The first mismatching part ends the check; later parts are never read.
            return -1;
        }
    }
    return 0;
}

namespace {

// Copies one part into a file under /dev/shm. Besides the read and write
// failures, a part that ends before its size or whose bytes do not match its
// CRC-32 fails: the copy is a program that is about to be run.
int extract_part(int img, const upfw_part_entry &e, const char *out_path)
{
    printf("Create file: %s \n", out_path);
    // Truncate so that a longer file from an earlier image leaves no tail behind.
    unique_fd out(::open(upd_root_path(out_path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.fd < 0) {
        perror("open output imager");
        return -1;
    }
    // img is shared by all extractions, so each part sets the file position for itself.
    if (lseek(img, off_t(e.offset), SEEK_SET) < 0) {
        perror("lseek input imager");
        return -1;
    }
    unsigned char buf[UPFW_CHUNK];
    uint32_t crc = 0;
    for (uint32_t left = e.size; left > 0;) {
        uint32_t want = left < UPFW_CHUNK ? left : UPFW_CHUNK;
        ssize_t n = read_full(img, buf, want);
        if (n != ssize_t(want)) {
            perror("read input imager");
            return -1;
        }
        if (!write_full(out.fd, buf, want)) {
            perror("write output imager");
            return -1;
        }
        // The CRC is known only after the last chunk, so a mismatching part has already been
        // copied in full when this check fails.
        crc = crc32(crc, buf, want);
        left -= want;
    }
    if (crc != e.crc32) {
        fprintf(stderr, "check_img_crc %s failed\n", entry_name(e).c_str());
        return -1;
    }
    // The file is closed explicitly so that an error reported by close fails the extraction rather
    // than being lost in the destructor.
    if (::close(out.release()) != 0) {
        perror("write output imager");
        return -1;
    }
    return 0;
}

} // namespace

int UPFW_analysis_img(const char *path, int all)
{
    // Destinations for slots 0 to 3 when all is set, in slot order.
    static const char *const kOut[4] = {"/dev/shm/bld.bin", "/dev/shm/ker.bin", "/dev/shm/ubifs.bin",
                                        "/dev/shm/update"};
    if (path == nullptr) {
        fputs("Please input datafile\n", stderr);
        return -1;
    }
    printf("==============name %s=\n", path);
    upfw_header hdr;
    unique_fd img(upfw_open_image(path, &hdr));
    if (img.fd < 0)
        return -1;
    for (int slot = 0; slot < UPFW_SLOTS; slot++) {
        const upfw_part_entry &e = hdr.part[slot];
        if (!upfw_has_data(e))
            continue;
        const char *out = nullptr;
        bool exec = false;
        // With all set, every slot below 4 that has data is written out. Otherwise only the entry
        // named cmd is copied, to /dev/shm/update, and made executable. In all mode slot 3 lands
        // at that same path without the chmod.
        if (all) {
            if (slot < 4)
                out = kOut[slot];
        } else if (strncmp(e.name, "cmd", sizeof e.name) == 0) {
            out = "/dev/shm/update";
            exec = true;
        }
        if (out == nullptr)
            continue;
        if (extract_part(img.fd, e, out) != 0) {
            fflush(stdout);
            fprintf(stderr, "write %s faild\n", out);
            return -1;
        }
        // chmod runs only after the copy is complete and its CRC matched, so only a checked copy
        // becomes executable.
        if (exec && chmod(upd_root_path(out).c_str(), 0777) != 0) {
            perror("chmod");
            fprintf(stderr, "write %s faild\n", out);
            return -1;
        }
    }
    return 0;
}

namespace {

// Pads a part file in place with 0xFF up to a multiple of 2048 bytes; its
// padded size, or -1.
long long pad_part_file(const char *file)
{
    // A host path, opened as given rather than under the device root; the file itself is modified.
    unique_fd fd(::open(file, O_RDWR | O_CLOEXEC));
    if (fd.fd < 0) {
        perror(file);
        return -1;
    }
    struct stat st;
    if (fstat(fd.fd, &st) != 0) {
        perror("fstat pc_file_name");
        return -1;
    }
    long long size = st.st_size;
    if (size % UPFW_PAD != 0) {
        unsigned char ff[UPFW_PAD];
        memset(ff, 0xFF, sizeof ff);
        // Fill up to the next 2048-byte boundary. For example, 5000 bytes gives 5000 % 2048 = 904,
        // a fill of 1144 and a padded size of 6144. An aligned file, including an empty one, is
        // left unchanged.
        size_t fill = UPFW_PAD - size_t(size % UPFW_PAD);
        if (lseek(fd.fd, 0, SEEK_END) < 0 || !write_full(fd.fd, ff, fill)) {
            perror("write pc_file_name");
            return -1;
        }
        size += fill;
    }
    return size;
}

// CRC-32 of the whole file from seed 0. It runs after padding, so it covers exactly the bytes that
// verify and extract later read.
int file_crc(const char *file, uint32_t *out)
{
    unique_fd fd(::open(file, O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0) {
        perror("open");
        return -1;
    }
    unsigned char buf[UPFW_CHUNK];
    uint32_t crc = 0;
    for (;;) {
        ssize_t n = ::read(fd.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            perror("read datafile failed");
            return -1;
        }
        if (n == 0)
            break;
        crc = crc32(crc, buf, size_t(n));
    }
    *out = crc;
    return 0;
}

// Appends a whole part file at out's current position; the builder relies on this to place parts
// at the offsets it computed from their sizes.
int copy_part_file(int out, const char *file)
{
    unique_fd fd(::open(file, O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0) {
        perror("open datafile");
        return -1;
    }
    struct stat st;
    if (fstat(fd.fd, &st) != 0) {
        perror("fstat datafile");
        return -1;
    }
    // An empty file adds nothing, and mmap rejects a zero length, so the function returns before
    // mapping.
    if (st.st_size == 0)
        return 0;
    void *map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd.fd, 0);
    if (map == MAP_FAILED) {
        perror("mmap datafile");
        return -1;
    }
    bool ok = write_full(out, map, size_t(st.st_size));
    if (!ok)
        perror("write output imager");
    munmap(map, size_t(st.st_size));
    // An fsync failure with EINVAL, which fsync gives for descriptors that cannot be synced, is
    // not treated as an error.
    if (ok && fsync(out) != 0 && errno != EINVAL) {
        perror("write output imager");
        ok = false;
    }
    return ok ? 0 : -1;
}

} // namespace

int upfw_build_image(const upfw_build_input &build, const char *out_path)
{
    upfw_header hdr;
    // Zeroing leaves unused entries with offset and size 0, so readers see them as having no data,
    // and keeps the unused header bytes zero.
    memset(&hdr, 0, sizeof hdr);
    // Parts follow the header back to back. For example, parts of 6144 and 4096 bytes get offsets
    // 2048 and 8192, and the next part would start at 12288.
    uint64_t next = UPFW_HEADER_SIZE;
    for (int slot = 0; slot < UPFW_SLOTS; slot++) {
        upfw_part_entry &e = hdr.part[slot];
        const char *file = build.files[slot];
        if (file != nullptr && file[0] != '\0') {
            // Padding comes first so that the size stored here and the CRC computed below both
            // describe the padded file that the copy step appends.
            long long size = pad_part_file(file);
            if (size < 0)
                return -1;
            // Offsets and sizes are 32-bit in the header: refuse what would wrap.
            if (next + uint64_t(size) > UINT32_MAX) {
                fprintf(stderr, "%s: image would exceed 4 GiB\n", file);
                return -1;
            }
            e.offset = uint32_t(next);
            e.size = uint32_t(size);
            next += uint64_t(size);
            e.flag = upfw_load_flag[slot];
            e.load_addr = upfw_load_addr[slot];
            e.date = build.date ? build.date : kBuildDate;
            if (file_crc(file, &e.crc32) != 0)
                return -1;
        }
        // Every slot gets its name and version even without a file, so a listing shows all eight
        // slots.
        e.version = build.version[slot] ? build.version[slot] : upfw_ver_hex[slot];
        snprintf(e.name, sizeof e.name, "%s", upfw_img_name[slot]);
    }
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    // Build time is local time as text, bounded by the 32-byte field.
    strftime(hdr.build_time, sizeof hdr.build_time, "%Y-%m-%d %H:%M:%S", &tm);
    snprintf(hdr.release, sizeof hdr.release, "%s", build.release ? build.release : kRelease);

    // A host path opened as given; an existing image there is truncated.
    unique_fd out(::open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.fd < 0) {
        std::string what = std::string("open output imager ") + out_path;
        perror(what.c_str());
        return -1;
    }
    if (!write_full(out.fd, &hdr, sizeof hdr)) {
        perror("write output imager");
        return -1;
    }
    puts("Copy data to image!!!");
    // This loop skips exactly the slots the layout loop skipped and keeps slot order, so each part
    // lands at the offset recorded for it.
    for (int slot = 0; slot < UPFW_SLOTS; slot++) {
        const char *file = build.files[slot];
        if (file == nullptr || file[0] == '\0')
            continue;
        if (copy_part_file(out.fd, file) != 0) {
            fflush(stdout);
            fprintf(stderr, "   Copy %s: %s failed!\n", upfw_img_name[slot], file);
            fputs("image_copy_data faild.\n", stderr);
            return -1;
        }
    }
    // The close result is checked because a deferred write error may surface only there.
    if (::close(out.release()) != 0) {
        fputs("close output imager\n", stderr);
        return -1;
    }
    return 0;
}

int UPFW_creat_img()
{
    // The build host's fixed tree, rooted like every other absolute path.
    std::string files[UPFW_SLOTS];
    // Value-initialized, so every version override and the date are zero and release is null; the
    // fixed tables, kBuildDate and kRelease therefore apply.
    upfw_build_input build{};
    for (int slot = 0; slot < UPFW_SLOTS; slot++) {
        if (kImgFile[slot][0] != '\0')
            files[slot] = upd_root_path(kImgFile[slot]);
        // The strings live in files until the build returns, which keeps these c_str pointers
        // valid. Empty slots pass an empty string and get no data.
        build.files[slot] = files[slot].c_str();
    }
    return upfw_build_image(build, upd_root_path(kBuilderOutput).c_str());
}

namespace {

// Presence test under the device root; any stat failure counts as absent.
bool device_file_exists(const char *device_path)
{
    struct stat st;
    return stat(upd_root_path(device_path).c_str(), &st) == 0;
}

// Inputs that UPFW_version_check gathers for compat_decide: the image file system's major, minor
// and patch bytes, the running file system's major, three presence flags, and two hardware IDs
// from the board.
struct compat_inputs {
    unsigned N, m, p; // image's file-system release
    unsigned C;       // running file system's major
    bool oem, special, model;
    int phy, poe;
};

// The decision table: 0 accept, -1 reject (after printing why).
int compat_decide(const compat_inputs &in)
{
    // Rules are tried in order and the first match decides. For example, N=8, C=7 with oem set and
    // special clear is rejected by the second rule. N=9, C=9, p=5 with model set passes every
    // earlier rule and is then rejected by the model rule.
    const unsigned N = in.N, C = in.C, m = in.m, p = in.p;
    // With oem set, the first three rules settle every pair in which N or C is below 8.
    if (N < 8 && C < 8 && in.oem) {
        if (m == 0 && in.special) {
            puts("OEM special do not support update 7.0.x ");
            return -1;
        }
        return 0;
    }
    if (N >= 8 && C < 8 && in.oem) {
        if (in.special)
            return 0;
        puts("OEM do not support update 7.x to 8.x ");
        return -1;
    }
    if (N < 8 && C >= 8 && in.oem) {
        puts("OEM do not support update 8.x to 7.x ");
        return -1;
    }
    if (N >= 9 && C <= 8 && in.oem) {
        if (in.special)
            return 0;
        puts("OEM do not support update 8.x to 9.x ");
        return -1;
    }
    if (N < 8 && p < 9 && in.phy != 0x004D) {
        puts("OEM do not support update < 7.x.9 ");
        return -1;
    }
    if (N < 9 && C > 8) {
        puts("do not support back to < 9.0.1 form 9.0.x. ");
        return -1;
    }
    if (N < 8 && p < 10 && (in.poe == 0x44 || in.poe == 0xE3)) {
        printf("do not support update < 8.x.10 0x%x\n", unsigned(in.poe));
        return -1;
    }
    if (in.model && N == 9 && p < 10) {
        puts("new 4283 do not support update < 9.x.10 ");
        return -1;
    }
    // Only an accepted update from a major below 8 to 8 or above reaches this point. The marker is
    // created without truncation, and a failure to create it is reported but does not reject the
    // update.
    if (N >= 8 && C < 8) {
        // Marker for the next start: the data base moves to the 8.x layout.
        int fd = ::open(upd_root_path("/mnt/nand/updb.cfg").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::close(fd);
        else
            perror("touch /mnt/nand/updb.cfg");
    }
    return 0;
}

} // namespace

int UPFW_version_check(const char *path)
{
    upfw_header hdr;
    if (image_get_header_info(path, &hdr) != 0)
        return -1;
    part_table tab;
    // The installed table supplies both the boot loader's platform and the running file system's
    // version. Without it the check returns -4, unlike the -1 of its other failures.
    if (get_env_mtd_table(&tab) != 0) {
        fputs("flprog_get_part_table faild!\n", stderr);
        return -4;
    }
    const uint32_t fs = hdr.part[SLOT_FS].version;
    compat_inputs in{};
    in.N = ver_major(fs);
    in.m = ver_minor(fs);
    in.p = ver_patch(fs);
    printf("version = %d.%d.%d\n", int(in.N), int(in.m), int(in.p));

    const uint32_t uboot = tab.part[PART_UBOOT].version;
    // Either boot-loader slot's platform byte must equal the installed boot loader's. An image
    // whose two slots both differ is refused before any rule runs.
    if (ver_platform(hdr.part[SLOT_BLD].version) != ver_platform(uboot) &&
        ver_platform(hdr.part[SLOT_BLD2].version) != ver_platform(uboot)) {
        puts("platform dismatch !");
        return -1;
    }
    // The running file system is the second one when the boot arguments contain fs2 anywhere,
    // otherwise the first.
    const part_record &running = strstr(tab.bootargs, "fs2") ? tab.part[PART_FS2] : tab.part[PART_FS1];
    in.C = ver_major(running.version);
    in.oem = device_file_exists("/mnt/nand2/oem.db");
    in.special = device_file_exists("/opt/app/bin/special_oem.cfg");
    in.phy = board_phy_id();
    in.poe = get_poe_id();
    char line[64];
    // model is set only when the board's model line can be read, names the checked model, and the
    // installed boot loader's minor byte is 1.
    in.model = board_model_line(line, sizeof line) && strstr(line, "QXR4283") != nullptr && ver_minor(uboot) == 1;
    // Flushed so that the printed version appears before compat_decide's messages.
    fflush(stdout);
    return compat_decide(in);
}
