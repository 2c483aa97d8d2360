// Arbitrary bytes as the two boot-environment copies on emulated flash:
// opening, reading, printing, storing and bank switching must end cleanly
// whatever the copies hold.
//
// Input: byte 0 flags (bit 0/1: give copy 0/1 a valid CRC, bit 2: NAND,
// bit 3: fill the free space with 0xFF instead of 0), bytes 1-2 the two
// generation flags, then the variable texts of copy 0 and copy 1, split in
// the middle.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "update/crc32.h"
#include "update/env.h"

namespace {

std::string g_root;

void remove_root()
{
    unlink((g_root + "/dev/mtd1").c_str());
    unlink((g_root + "/dev/mtd1.cfg").c_str());
    rmdir((g_root + "/dev").c_str());
    rmdir(g_root.c_str());
}

void put_file(const std::string &path, const void *data, size_t len)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    if (len && fwrite(data, 1, len, f) != len)
        abort();
    fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char tmpl[] = "/tmp/fuzz_update_env_XXXXXX";
    if (!mkdtemp(tmpl))
        abort();
    g_root = tmpl;
    if (mkdir((g_root + "/dev").c_str(), 0755) != 0)
        abort();
    setenv("NVR_ROOT", g_root.c_str(), 1);
    unsetenv("NVR_FLASH_CUT_AFTER");
    atexit(remove_root);
    // The tool's messages are not of interest here; sanitizer reports still
    // reach the real standard error.
    if (!freopen("/dev/null", "w", stdout))
        abort();
    stderr = fopen("/dev/null", "w");
    if (!stderr)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    uint8_t flags = data[0];
    const uint8_t *text = data + 3;
    size_t text_len = size - 3, half = text_len / 2;
    std::vector<uint8_t> dev(2 * 65536, (flags & 8) ? 0xFF : 0x00);
    for (int c = 0; c < 2; c++) {
        uint8_t *copy = dev.data() + c * 65536;
        const uint8_t *src = c == 0 ? text : text + half;
        size_t len = c == 0 ? half : text_len - half;
        memcpy(copy + 4, src, len < 65532 ? len : 65532);
        copy[65535] = data[1 + c];
        if (flags & (1 << c)) {
            uint32_t crc = crc32(0, copy + 4, 65532);
            for (int i = 0; i < 4; i++)
                copy[i] = (uint8_t)(crc >> (8 * i));
        }
    }
    put_file(g_root + "/dev/mtd1", dev.data(), dev.size());
    std::string cfg = (flags & 4) ? "type=nand\nerasesize=65536\n" : "type=nor\nerasesize=65536\n";
    put_file(g_root + "/dev/mtd1.cfg", cfg.data(), cfg.size());

    if (env_init() != 0)
        return 0;
    for (const char *name : {"bootargs", "bootcmd", "ver", "bootState", "fs1", ""})
        if (const char *v = hs_getenv(name))
            (void)strlen(v);
    part_table table;
    get_env_mtd_table(&table);
    hs_printenv();
    display_version();
    set_boot_state(1);
    set_env_boot(0);
    hs_setenv("sn", "FUZZ");
    env_deinit();
    return 0;
}
