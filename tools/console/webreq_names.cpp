// webreq_names: what the request registry holds once every handler module
// has registered its table, as webcgi's does before main. Reads request
// names on standard input and answers each with "name<TAB>handler", where
// handler is the function the registry would call ("-" when the name is not
// registered, "?" when the function has no visible symbol), then
// "count<TAB>N" with the number of registered rows. The request catalogue's
// check compares this with the tables it reads from the sources.

#include "frontend/dispatchreq.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <string>

namespace {

// The unqualified function name of a handler: "cameras::on_get_camera(char
// const*)" and "on_get_camera" both give "on_get_camera".
std::string handler_name(WebReqHandler handler)
{
    Dl_info info{};
    void *address = reinterpret_cast<void *>(handler);
    if (!dladdr(address, &info) || !info.dli_sname || info.dli_saddr != address)
        return "?";
    int status = 0;
    char *plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : info.dli_sname;
    free(plain);
    name = name.substr(0, name.find('('));
    size_t scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

} // namespace

int main()
{
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (!line[0])
            continue;
        const WebReqRow *row = FindWebRes(line);
        printf("%s\t%s\n", line, row && row->handler ? handler_name(row->handler).c_str() : "-");
    }
    printf("count\t%d\n", web_registered_count());
    return 0;
}
