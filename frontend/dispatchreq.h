#pragma once
// The request registry: every handler module registers its table of request
// names before main runs; DispatchWebReq calls the one handler of a name.

#include <cstdint>

typedef int (*WebReqHandler)(const char *param);

// A module table row. The name field is part of the row layout the modules
// share, hence the fixed width.
struct WebReqRow {
    char name[8];
    WebReqHandler handler;
};

enum { MAX_WEBREQ_COUNT = 512 };

int WebResRegister(const WebReqRow *rows, int count);
int WebResUnregister(const WebReqRow *rows, int count);
int DispatchWebReq(const char *name, const char *param);
const WebReqRow *FindWebRes(const char *name);
int web_registered_count();

// Module registration order: constructors run by priority so that the
// modules fill the registry in the order of the module table.
#define WEBREQ_MODULE_PRIORITY(module) (200 + (module))

// Registers a module's table before main and removes it at exit.
#define WEBREQ_MODULE(module, table)                                                       \
    __attribute__((constructor(WEBREQ_MODULE_PRIORITY(module)))) static void               \
    webreq_register_module_##module()                                                      \
    {                                                                                      \
        WebResRegister(table, static_cast<int>(sizeof(table) / sizeof((table)[0])));       \
    }                                                                                      \
    __attribute__((destructor(WEBREQ_MODULE_PRIORITY(module)))) static void                \
    webreq_unregister_module_##module()                                                    \
    {                                                                                      \
        WebResUnregister(table, static_cast<int>(sizeof(table) / sizeof((table)[0])));     \
    }
