// The language list request: any text is either refused with the list file
// untouched, or becomes the whole new list; never half a file, never a
// leftover temporary file.

#include "frontend/cgi.h"
#include "modules/system/system.h"
#include "tests/support/file_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static std::string g_list;
static std::string g_new;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static char root[] = "/tmp/fuzzlang.XXXXXX";
    if (!mkdtemp(root))
        abort();
    setenv("NVR_ROOT", root, 1);
    for (const char *d : {"/tmp", "/mnt", "/mnt/nand", "/opt", "/opt/app", "/opt/app/www", "/opt/app/www/webfile",
                          "/opt/app/www/webfile/json"})
        mkdir((std::string(root) + d).c_str(), 0700);
    g_list = std::string(root) + "/opt/app/www/webfile/json/languages.json";
    g_new = std::string(root) + "/opt/app/www/webfile/json/languages_bak.json";
    cgiOut = fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The handler gets a C text: it ends at the first zero byte.
    std::string text(reinterpret_cast<const char *>(data), size);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    std::string before = nvrtest::file_text(g_list);
    on_change_language(text.c_str());
    std::string after = nvrtest::file_text(g_list);
    if (after != before && after != text + "\n")
        abort();
    if (access(g_new.c_str(), F_OK) == 0)
        abort();
    return 0;
}
