// Computed replies of the system module: the diagnostics export (3528)
// really packs the device root's logs into a bundle in the folder the
// request names, so the demo downloads a real archive.

#include "tools/coresim/actions.h"

#include "platform/paths.h"
#include "platform/runner.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

bool export_diagnostic(const SimRequest &req, const SimSend &send)
{
    char dir[65] = "/tmp";
    if (req.payload && req.length >= 64) {
        memcpy(dir, req.payload, 64);
        dir[64] = '\0';
    }
    char name[96];
    snprintf(name, sizeof name, "diagnostic_%ld.tar.gz", static_cast<long>(time(nullptr)));
    const std::string path = std::string(dir) + "/" + name;
    const std::string out = dev_path(path.c_str());
    const std::string logs = dev_path("/mnt/nand");
    // The logs the device keeps under /mnt/nand (the CGI trace among them).
    const char *const argv[] = {"tar", "-czf", out.c_str(), "-C", logs.c_str(), "--exclude=*.db*", ".", nullptr};
    const int rc = run_command(argv);
    std::vector<char> reply(8 + path.size() + 1, 0);
    const int32_t status = rc == 0 ? 0 : -1;
    memcpy(reply.data() + 4, &status, 4);
    memcpy(reply.data() + 8, path.c_str(), path.size());
    send(8528, reply.data(), static_cast<uint32_t>(reply.size()));
    return true;
}

} // namespace

CORESIM_ACTION(3528, export_diagnostic);
