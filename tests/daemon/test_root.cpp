#include "tests/daemon/test_root.h"

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace {

std::string make_root()
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nvrd.XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    setenv("NVR_ROOT", pattern.c_str(), 1);
    // The socket's folder, for tests that listen without the fake daemon.
    mkdir((pattern + "/var").c_str(), 0755);
    mkdir((pattern + "/var/run").c_str(), 0755);
    return pattern;
}

// Set before main so the first dev_path already sees it.
const std::string g_root = make_root();

struct Cleanup {
    ~Cleanup()
    {
        std::string cmd_dir = g_root + "/var/run";
        unlink((cmd_dir + "/qxsocket").c_str());
        rmdir(cmd_dir.c_str());
        rmdir((g_root + "/var").c_str());
        rmdir(g_root.c_str());
    }
} g_cleanup;

} // namespace

const std::string &test_root() { return g_root; }

std::string test_socket_path() { return dev_path("/var/run/qxsocket"); }
