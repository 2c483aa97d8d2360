#pragma once
// The request registry: every handler module declares its table of request
// names (WEBREQ_MODULE below); DispatchWebReq calls the one handler of a name.

#include "frontend/answer.h"

#include <cstdint>

// A handler: the parameter text in, the request's answer out (written by
// DispatchWebReq).
typedef Answer (*WebReqHandler)(const char *param);

// How the body of a multipart/form-data request reaches its handler. Intake
// reads it from the request's row, so a request that takes an upload in
// another way than the ordinary one says so in its own module table.
enum WebReqUpload : uint8_t {
    // The ordinary upload: the part "file" is moved to "/tmp/<client base
    // name>" and stays there for the handler and the core daemon. Parameter
    // "/tmp/<base name>", followed by " & " and the query's text after
    // "param:" (up to the next '&') when the query has one.
    WEBREQ_UPLOAD_TMP = 0,
    // The part "file" stays in its temp file, deleted when the request ends.
    // Parameter "<temp path> & <query>" ("/1019", "/oem").
    WEBREQ_UPLOAD_PART,
    // The web server has stored the file in /dev/shm already: the body is
    // parsed but nothing of it is used. Parameter "temp & <query>" ("/6082",
    // "/2079").
    WEBREQ_UPLOAD_PRESTORED,
    // As WEBREQ_UPLOAD_PRESTORED, and the body is not read at all ("/1010",
    // whose image the web server has taken already).
    WEBREQ_UPLOAD_UNREAD,
};

// A module table row. The name field is part of the row layout the modules
// share, hence the fixed width. Rows of requests that take no upload, or
// the ordinary one, leave out the upload kind.
struct WebReqRow {
    char name[8];
    WebReqHandler handler;
    WebReqUpload upload = WEBREQ_UPLOAD_TMP;
};

enum { MAX_WEBREQ_COUNT = 512 };

// Refuses the whole table (-1, one trace line, nothing registered) when it
// would fill the last slot, or when one of its names is registered already
// or occurs twice in it.
int WebResRegister(const WebReqRow *rows, int count);
int WebResUnregister(const WebReqRow *rows, int count);
// Calls the handler of name and writes its answer; 0, also for a name
// nobody serves (which answers nothing).
int DispatchWebReq(const char *name, const char *param);
const WebReqRow *FindWebRes(const char *name);
int web_registered_count();
// The row DispatchWebReq would call for name, or null when it calls none.
const WebReqRow *web_request_row(const char *name);
// The i-th registered row in slot order (registration order while no table
// has been removed), or null when i is out of range.
const WebReqRow *web_registered_row(int i);

// A handler module's table, declared with WEBREQ_MODULE(module number,
// table) at file scope. The declarations lie in the "nvr_webreq_modules"
// section of the program, so nothing runs before main. The registry takes
// the tables, by module number (the module table's order) and each exactly
// as WebResRegister would, the first time it is used as a whole (any call
// above but the lookup of one name). A request process looks up one name
// and nothing else: it reads the tables where they lie instead, as filling
// and checking 425 rows would cost more than the rest of a small request.
struct WebReqModule {
    int module;
    const WebReqRow *rows;
    int count;
};
// Each entry of the section is a pointer, as a larger object could be
// padded there to the compiler's liking.
#define WEBREQ_MODULE(module, table)                                                                                   \
    static const WebReqModule webreq_module_##module{module, table,                                                    \
                                                     static_cast<int>(sizeof(table) / sizeof((table)[0]))};            \
    [[gnu::used, gnu::section("nvr_webreq_modules")]] static const WebReqModule *const webreq_module_entry_##module =  \
        &webreq_module_##module;
