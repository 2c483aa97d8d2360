// The process-wide request registry.

#include "frontend/dispatchreq.h"

#include "frontend/web_utils.h"

#include <cstring>

// Filled by module constructors that run before ordinary initialisers: the
// registry must need none of its own.
constinit static WebReqRow g_webreq[MAX_WEBREQ_COUNT] = {};
static unsigned char g_webreq_used[MAX_WEBREQ_COUNT];
static int g_webreq_count;

static bool same_name(const char *a, const char *b)
{
    return strncmp(a, b, sizeof(WebReqRow::name)) == 0;
}

int WebResRegister(const WebReqRow *rows, int count)
{
    if (!rows || count <= 0)
        return -1;
    if (count + g_webreq_count >= MAX_WEBREQ_COUNT) {
        cgi_log("dispatchreq.c", 62, "", "[zorp debug] WEBREQ exceeded maximum value(MAX_WEBREQ_COUNT)");
        return -1;
    }
    int slot = 0;
    for (int i = 0; i < count; i++) {
        while (g_webreq_used[slot])
            slot++;
        g_webreq[slot] = rows[i];
        g_webreq[slot].name[sizeof g_webreq[slot].name - 1] = '\0';
        g_webreq_used[slot] = 1;
        g_webreq_count++;
    }
    return 0;
}

int WebResUnregister(const WebReqRow *rows, int count)
{
    if (!rows || count <= 0)
        return -1;
    for (int slot = 0; slot < MAX_WEBREQ_COUNT; slot++) {
        if (!g_webreq_used[slot])
            continue;
        for (int i = 0; i < count; i++) {
            if (same_name(g_webreq[slot].name, rows[i].name)) {
                g_webreq[slot] = WebReqRow{};
                g_webreq_used[slot] = 0;
                g_webreq_count--;
                break;
            }
        }
    }
    return 0;
}

const WebReqRow *web_request_row(const char *name)
{
    if (!name)
        return nullptr;
    for (int slot = 0; slot < MAX_WEBREQ_COUNT; slot++) {
        if (g_webreq_used[slot] && strcmp(g_webreq[slot].name, name) == 0 && g_webreq[slot].handler)
            return &g_webreq[slot];
    }
    return nullptr;
}

int DispatchWebReq(const char *name, const char *param)
{
    const WebReqRow *row = web_request_row(name);
    return row ? row->handler(param) : 0;
}

const WebReqRow *FindWebRes(const char *name)
{
    if (!name)
        return nullptr;
    for (int slot = 0; slot < MAX_WEBREQ_COUNT; slot++)
        if (strcmp(g_webreq[slot].name, name) == 0)
            return &g_webreq[slot];
    return nullptr;
}

int web_registered_count()
{
    return g_webreq_count;
}
