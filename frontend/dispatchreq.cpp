// The process-wide request registry.

#include "frontend/dispatchreq.h"

#include "frontend/web_utils.h"

#include <cstring>

// The module tables' declarations, set by the linker; weak, so that a
// program without any handler module still links.
extern "C" {
extern const WebReqModule *const __start_nvr_webreq_modules[] __attribute__((weak));
extern const WebReqModule *const __stop_nvr_webreq_modules[] __attribute__((weak));
}

// Constant-initialised: no start-up code fills 512 empty rows.
constinit static WebReqRow g_webreq[MAX_WEBREQ_COUNT] = {};
static unsigned char g_webreq_used[MAX_WEBREQ_COUNT];
static int g_webreq_count;
static bool g_modules_taken;

// A name as the eight bytes of a row's name field: the characters a slot
// keeps (at most 7, up to the terminator), then zeros. Rows of module
// tables come that way from their initialisers and slots are stored that
// way, so one comparison of two numbers compares two names.
static uint64_t name_key(const char *name)
{
    char field[sizeof(WebReqRow::name)] = {};
    for (size_t i = 0; i < sizeof field - 1 && name[i]; i++)
        field[i] = name[i];
    uint64_t key;
    memcpy(&key, field, sizeof key);
    return key;
}

static uint64_t row_key(const WebReqRow &row)
{
    uint64_t key;
    memcpy(&key, row.name, sizeof key);
    return key;
}

// The first of count rows whose name has the key, skipping unused slots
// when used is given; -1 when none has.
static int find_key(const WebReqRow *rows, const unsigned char *used, int count, uint64_t key)
{
    for (int i = 0; i < count; i++)
        if (row_key(rows[i]) == key && (!used || used[i]))
            return i;
    return -1;
}

static int register_rows(const WebReqRow *rows, int count)
{
    if (!rows || count <= 0)
        return -1;
    if (count >= MAX_WEBREQ_COUNT - g_webreq_count) {
        cgi_log("dispatchreq.c", 62, "", "[zorp debug] WEBREQ exceeded maximum value(MAX_WEBREQ_COUNT)");
        return -1;
    }
    // A second row of a name would never be called: the first one wins.
    // Refusing the table makes the clash show at once instead.
    for (int i = 0; i < count; i++) {
        const uint64_t key = name_key(rows[i].name);
        bool taken = find_key(g_webreq, g_webreq_used, MAX_WEBREQ_COUNT, key) >= 0;
        for (int j = 0; j < i && !taken; j++)
            taken = name_key(rows[j].name) == key;
        if (taken) {
            cgi_log("dispatchreq.c", __LINE__, "", "[zorp debug] WEBREQ duplicate name(%.7s)", rows[i].name);
            return -1;
        }
    }
    int slot = 0;
    for (int i = 0; i < count; i++) {
        while (g_webreq_used[slot])
            slot++;
        g_webreq[slot] = rows[i];
        const uint64_t key = name_key(rows[i].name);
        memcpy(g_webreq[slot].name, &key, sizeof key);
        g_webreq_used[slot] = 1;
        g_webreq_count++;
    }
    return 0;
}

// Whether module table a registers after b (or b is none): by module
// number, and in the order they lie for the same number.
static bool registers_after(const WebReqModule *a, const WebReqModule *b)
{
    return !b || a->module > b->module || (a->module == b->module && a > b);
}

// Registers the module tables, lowest module number first: the linker
// keeps the declarations in no particular order.
static void take_modules()
{
    if (g_modules_taken)
        return;
    g_modules_taken = true;
    if (!__start_nvr_webreq_modules)
        return;
    for (const WebReqModule *last = nullptr;;) {
        const WebReqModule *next = nullptr;
        for (const WebReqModule *const *m = __start_nvr_webreq_modules; m < __stop_nvr_webreq_modules; ++m)
            if (registers_after(*m, last) && (!next || registers_after(next, *m)))
                next = *m;
        if (!next)
            return;
        register_rows(next->rows, next->count);
        last = next;
    }
}

int WebResRegister(const WebReqRow *rows, int count)
{
    take_modules();
    return register_rows(rows, count);
}

int WebResUnregister(const WebReqRow *rows, int count)
{
    take_modules();
    if (!rows || count <= 0)
        return -1;
    for (int i = 0; i < count; i++) {
        const int slot = find_key(g_webreq, g_webreq_used, MAX_WEBREQ_COUNT, name_key(rows[i].name));
        if (slot < 0)
            continue;
        g_webreq[slot] = WebReqRow{};
        g_webreq_used[slot] = 0;
        g_webreq_count--;
    }
    return 0;
}

const WebReqRow *web_request_row(const char *name)
{
    if (!name)
        return nullptr;
    // A slot keeps seven characters: a longer name is never found.
    if (strnlen(name, sizeof(WebReqRow::name)) >= sizeof(WebReqRow::name))
        return nullptr;
    const uint64_t key = name_key(name);
    const WebReqRow *row = nullptr;
    if (g_modules_taken) {
        const int slot = find_key(g_webreq, g_webreq_used, MAX_WEBREQ_COUNT, key);
        row = slot >= 0 ? &g_webreq[slot] : nullptr;
    } else if (__start_nvr_webreq_modules) {
        // Module order does not matter here: no name is in two tables (the
        // registered-names test keeps it so), so the registry would hold
        // every row of every table.
        for (const WebReqModule *const *m = __start_nvr_webreq_modules; m < __stop_nvr_webreq_modules && !row; ++m) {
            const int i = find_key((*m)->rows, nullptr, (*m)->count, key);
            row = i >= 0 ? &(*m)->rows[i] : nullptr;
        }
    }
    return row && row->handler ? row : nullptr;
}

int DispatchWebReq(const char *name, const char *param)
{
    const WebReqRow *row = web_request_row(name);
    if (row)
        row->handler(param).write();
    return 0;
}

const WebReqRow *FindWebRes(const char *name)
{
    if (!name)
        return nullptr;
    take_modules();
    for (int slot = 0; slot < MAX_WEBREQ_COUNT; slot++)
        if (strcmp(g_webreq[slot].name, name) == 0)
            return &g_webreq[slot];
    return nullptr;
}

int web_registered_count()
{
    take_modules();
    return g_webreq_count;
}

const WebReqRow *web_registered_row(int i)
{
    take_modules();
    if (i < 0)
        return nullptr;
    for (int slot = 0; slot < MAX_WEBREQ_COUNT; slot++)
        if (g_webreq_used[slot] && i-- == 0)
            return &g_webreq[slot];
    return nullptr;
}
