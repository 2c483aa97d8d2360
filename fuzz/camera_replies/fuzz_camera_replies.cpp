// Daemon replies of the camera module: any code and any bytes must be read
// within the payload and answered or ignored, never more.
// Input: the first byte picks the reply code, the rest is the payload.

#include "frontend/cgi.h"
#include "modules/cameras/cameras.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

static const int32_t kCodes[] = {8201, 7503, 7505, 8221, 8223, 8224, 8225, 8226, 9002, 9003, 9004, 8307,
                                 6262, 7507, 6213, 6216, 6217, 6218, 6219, 8371, 8372, 8376, 8377, 1234};

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static char root[] = "/tmp/fuzzcam.XXXXXX";
    if (!mkdtemp(root))
        abort();
    setenv("NVR_ROOT", root, 1);
    for (const char *d : {"/mnt", "/mnt/nand", "/mnt/nand/app", "/tmp"})
        mkdir((std::string(root) + d).c_str(), 0700);
    cgiOut = fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QxMsgHeader header{};
    header.code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    header.length = static_cast<uint32_t>(size - 1);
    // An exact-size copy so that any read past the payload is caught.
    std::vector<uint8_t> payload(data + 1, data + size);
    cameras::on_camera_ipc_callback(nullptr, &header, payload.empty() ? nullptr : payload.data());
    return 0;
}
