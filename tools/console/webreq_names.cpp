// webreq_names: the request registry once every handler module has
// registered its table, as webcgi's is before main. Prints one line per
// registered row in slot order, "name<TAB>handler<TAB>upload kind", where
// handler is the function the row calls ("?" when it has no visible symbol).
// The request catalogue's check compares this with the tables it reads from
// the sources.

#include "frontend/dispatchreq.h"

#include <cstdio>
#include <cstdlib>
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
    if (!handler || !dladdr(address, &info) || !info.dli_sname || info.dli_saddr != address)
        return "?";
    int status = 0;
    char *plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : info.dli_sname;
    free(plain);
    name = name.substr(0, name.find('('));
    size_t scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

// The catalogue's names of the upload kinds.
const char *upload_name(WebReqUpload upload)
{
    switch (upload) {
    case WEBREQ_UPLOAD_TMP:
        return "tmp";
    case WEBREQ_UPLOAD_PART:
        return "part";
    case WEBREQ_UPLOAD_PRESTORED:
        return "prestored";
    case WEBREQ_UPLOAD_UNREAD:
        return "unread";
    }
    return "?";
}

} // namespace

int main()
{
    for (int i = 0; const WebReqRow *row = web_registered_row(i); i++)
        printf("%s\t%s\t%s\n", row->name, handler_name(row->handler).c_str(), upload_name(row->upload));
    return 0;
}
