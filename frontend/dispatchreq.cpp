// The process-wide request registry.

#include "frontend/dispatchreq.h"

#include "frontend/web_utils.h"

#include <cstring>

// Filled by module constructors that run before ordinary initialisers: the
// registry must need none of its own.
constinit static WebReqRow g_webreq[MAX_WEBREQ_COUNT] = {};
static unsigned char g_webreq_used[MAX_WEBREQ_COUNT];
static int g_webreq_count;

// A row's name as one number: the characters a slot keeps (at most 7, up to
// the terminator).
static uint64_t name_key(const char *name)
{
    uint64_t key = 0;
    for (size_t i = 0; i < sizeof(WebReqRow::name) - 1 && name[i]; i++)
        key |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    return key;
}

// Names and their slots, open-addressed and at most half full: every module
// table is checked at each start of the program and removed at its end, so
// neither may cost the product of the table sizes.
struct NameSet {
    enum { kSize = 2 * MAX_WEBREQ_COUNT };
    uint64_t key[kSize];
    int16_t slot[kSize];
    unsigned char used[kSize];
};

static void name_set_clear(NameSet *set) { memset(set->used, 0, sizeof set->used); }

static unsigned name_set_home(uint64_t key)
{
    return static_cast<unsigned>((key * 0x9E3779B97F4A7C15ull) >> 54) % NameSet::kSize;
}

// The slot stored with the key, or -1 when the key is not in the set.
static int name_set_find(const NameSet *set, uint64_t key)
{
    for (unsigned i = name_set_home(key); set->used[i]; i = (i + 1) % NameSet::kSize)
        if (set->key[i] == key)
            return set->slot[i];
    return -1;
}

// Adds the key with its slot; false when the key was there already.
static bool name_set_add(NameSet *set, uint64_t key, int slot)
{
    unsigned i = name_set_home(key);
    for (; set->used[i]; i = (i + 1) % NameSet::kSize)
        if (set->key[i] == key)
            return false;
    set->used[i] = 1;
    set->key[i] = key;
    set->slot[i] = static_cast<int16_t>(slot);
    return true;
}

// The registered names with their slots.
static void registered_names(NameSet *set)
{
    name_set_clear(set);
    for (int slot = 0; slot < MAX_WEBREQ_COUNT; slot++)
        if (g_webreq_used[slot])
            name_set_add(set, name_key(g_webreq[slot].name), slot);
}

// The first name of the table that is registered already or that an
// earlier row of the table has, or null. The caller has made sure that the
// table fits beside the registered rows.
static const char *duplicate_name(const WebReqRow *rows, int count)
{
    NameSet names;
    registered_names(&names);
    for (int i = 0; i < count; i++)
        if (!name_set_add(&names, name_key(rows[i].name), -1))
            return rows[i].name;
    return nullptr;
}

int WebResRegister(const WebReqRow *rows, int count)
{
    if (!rows || count <= 0)
        return -1;
    if (count >= MAX_WEBREQ_COUNT - g_webreq_count) {
        cgi_log("dispatchreq.c", 62, "", "[zorp debug] WEBREQ exceeded maximum value(MAX_WEBREQ_COUNT)");
        return -1;
    }
    // A second row of a name would never be called: the first one wins.
    // Refusing the table makes the clash show at once instead.
    if (const char *dup = duplicate_name(rows, count)) {
        cgi_log("dispatchreq.c", __LINE__, "", "[zorp debug] WEBREQ duplicate name(%.7s)", dup);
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
    NameSet names;
    registered_names(&names);
    for (int i = 0; i < count; i++) {
        int slot = name_set_find(&names, name_key(rows[i].name));
        if (slot >= 0 && g_webreq_used[slot]) {
            g_webreq[slot] = WebReqRow{};
            g_webreq_used[slot] = 0;
            g_webreq_count--;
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

int web_registered_count() { return g_webreq_count; }

const WebReqRow *web_registered_row(int i)
{
    if (i < 0)
        return nullptr;
    for (int slot = 0; slot < MAX_WEBREQ_COUNT; slot++)
        if (g_webreq_used[slot] && i-- == 0)
            return &g_webreq[slot];
    return nullptr;
}
