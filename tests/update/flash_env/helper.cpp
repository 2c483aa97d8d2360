// Runs one flash or environment operation in a process of its own, so that
// tests can cut it short with NVR_FLASH_CUT_AFTER and look at what is left.
//   set NAME VALUE [NAME VALUE ...]   one write for all variables
//   boot BANK                         set_env_boot
//   fill DEVICE BLOCKS                erase and program the first page of each block
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <vector>

#include "update/env.h"
#include "update/flash.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const char *cmd = argv[1];
    if (!strcmp(cmd, "fill") && argc == 4) {
        flash_dev *d = flash_open(argv[2], O_RDWR);
        flash_info info{};
        if (!d || flash_get_info(d, &info) != 0)
            return 1;
        std::vector<unsigned char> page(info.writesize, 0x00);
        for (int b = 0; b < atoi(argv[3]); b++) {
            if (flash_erase(d, b * info.erasesize, info.erasesize) != 0)
                return 1;
            if (flash_pwrite(d, page.data(), page.size(), (uint64_t)b * info.erasesize) < 0)
                return 1;
        }
        return flash_close(d) == 0 ? 0 : 1;
    }
    if (env_init() != 0)
        return 1;
    int rc = 2;
    if (!strcmp(cmd, "set") && argc % 2 == 0) {
        std::vector<const char *> names, values;
        for (int i = 2; i + 1 < argc; i += 2) {
            names.push_back(argv[i]);
            values.push_back(argv[i + 1]);
        }
        rc = env_set_many(names.data(), values.data(), (int)names.size());
    } else if (!strcmp(cmd, "boot") && argc == 3) {
        rc = set_env_boot(atoi(argv[2]));
    }
    env_deinit();
    return rc == 0 ? 0 : 1;
}
