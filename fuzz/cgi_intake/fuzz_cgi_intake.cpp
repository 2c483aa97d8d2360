// The whole request intake: environment plus body in, nothing but a clean
// return out. Input: up to four text lines (method, path, content type,
// query), then the body. A few names are registered so dispatch runs too.

#include "frontend/cgi.h"
#include "frontend/dispatchreq.h"
#include "frontend/web_utils.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static Answer sink_handler(const char *param) { return Answer::text(param); }

// One name of each upload kind.
static const WebReqRow fuzz_table[] = {
    {"/echo", sink_handler},
    {"/1008", sink_handler},
    {"/oem", sink_handler, WEBREQ_UPLOAD_PART},
    {"/1010", sink_handler, WEBREQ_UPLOAD_UNREAD},
    {"/6082", sink_handler, WEBREQ_UPLOAD_PRESTORED},
};

static FILE *g_null;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static char root[] = "/tmp/fuzzroot.XXXXXX";
    if (!mkdtemp(root))
        abort();
    setenv("NVR_ROOT", root, 1);
    std::string dirs[] = {std::string(root) + "/tmp", std::string(root) + "/mnt", std::string(root) + "/mnt/nand"};
    for (auto &d : dirs)
        mkdir(d.c_str(), 0700);
    WebResRegister(fuzz_table, static_cast<int>(sizeof fuzz_table / sizeof fuzz_table[0]));
    g_null = fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string in(reinterpret_cast<const char *>(data), size);
    const char *keys[] = {"REQUEST_METHOD", "PATH_INFO", "CONTENT_TYPE", "QUERY_STRING"};
    size_t pos = 0;
    for (const char *key : keys) {
        size_t nl = in.find('\n', pos);
        if (nl == std::string::npos)
            nl = in.size();
        setenv(key, in.substr(pos, nl - pos).c_str(), 1);
        pos = nl < in.size() ? nl + 1 : nl;
    }
    std::string body = in.substr(pos);
    setenv("CONTENT_LENGTH", std::to_string(body.size() + (size % 3) - 1).c_str(), 1);
    FILE *f = fmemopen(body.empty() ? nullptr : body.data(), body.size(), "r");
    if (!f)
        f = fopen("/dev/null", "r");
    cgi_main(f, g_null);
    fclose(f);
    return 0;
}
