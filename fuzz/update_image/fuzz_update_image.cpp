// Arbitrary bytes as an upgrade image file: listing, verification and
// extraction must end with 0 or -1 and touch nothing outside the root.

#include "update/image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

namespace {

std::string root;
int real_stderr = -1, devnull = -1;

void init()
{
    char tmpl[] = "/tmp/fuzz_update_image.XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        abort();
    root = tmpl;
    mkdir((root + "/dev").c_str(), 0755);
    mkdir((root + "/dev/shm").c_str(), 0755);
    setenv("NVR_ROOT", root.c_str(), 1);
    // The operations print a lot; keep the fuzzer's output readable, but
    // let sanitizer reports through.
    if (!freopen("/dev/null", "w", stdout))
        abort();
    real_stderr = dup(2);
    devnull = open("/dev/null", O_WRONLY);
    if (real_stderr < 0 || devnull < 0)
        abort();
    __sanitizer_set_report_fd(reinterpret_cast<void *>(intptr_t(real_stderr)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (root.empty())
        init();
    const std::string file = root + "/dev/shm/updateFM.bin";
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        abort();
    if (size && write(fd, data, size) != ssize_t(size))
        abort();
    close(fd);

    const char *img = "/dev/shm/updateFM.bin";
    upfw_header hdr;
    dup2(devnull, 2);
    const int results[] = {UPFW_list_intfo(img), UPFW_verify(img), UPFW_analysis_img(img, 0),
                           UPFW_analysis_img(img, 1)};
    const int header = image_get_header_info(img, &hdr);
    dup2(real_stderr, 2);
    for (int r : results)
        if (r != 0 && r != -1)
            abort();
    if (header == 0 && size < UPFW_HEADER_SIZE)
        abort();
    return 0;
}
