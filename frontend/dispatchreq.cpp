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

// The registered names and their slots, open-addressed (linear probing) and
// at most half full. Kept beside the rows rather than rebuilt: every module
// table is checked at each start of the program and removed at its end, so
// neither may cost more than the table's own rows.
namespace {
struct NameSet {
    enum { kSize = 2 * MAX_WEBREQ_COUNT };
    uint64_t key[kSize];
    int16_t slot[kSize];
    unsigned char used[kSize];
};
} // namespace

constinit static NameSet g_names = {};

static unsigned name_set_home(uint64_t key)
{
    return static_cast<unsigned>((key * 0x9E3779B97F4A7C15ull) >> 54) % NameSet::kSize;
}

// Where the key is, or where it would go.
static unsigned name_set_place(const NameSet *set, uint64_t key)
{
    unsigned i = name_set_home(key);
    while (set->used[i] && set->key[i] != key)
        i = (i + 1) % NameSet::kSize;
    return i;
}

// Adds the key with its slot; false when the key was there already.
static bool name_set_add(NameSet *set, uint64_t key, int slot)
{
    const unsigned i = name_set_place(set, key);
    if (set->used[i])
        return false;
    set->used[i] = 1;
    set->key[i] = key;
    set->slot[i] = static_cast<int16_t>(slot);
    return true;
}

// Removes the key, moving back the later keys of its run that would no
// longer be found past the gap.
static void name_set_remove(NameSet *set, uint64_t key)
{
    unsigned gap = name_set_place(set, key);
    if (!set->used[gap])
        return;
    set->used[gap] = 0;
    for (unsigned i = (gap + 1) % NameSet::kSize; set->used[i]; i = (i + 1) % NameSet::kSize) {
        const unsigned home = name_set_home(set->key[i]);
        // The key may stay when its home lies cyclically in (gap, i].
        const bool stays = gap < i ? (home > gap && home <= i) : (home > gap || home <= i);
        if (stays)
            continue;
        set->key[gap] = set->key[i];
        set->slot[gap] = set->slot[i];
        set->used[gap] = 1;
        set->used[i] = 0;
        gap = i;
    }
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
        if (!name_set_add(&g_names, name_key(rows[i].name), -1)) {
            cgi_log("dispatchreq.c", __LINE__, "", "[zorp debug] WEBREQ duplicate name(%.7s)", rows[i].name);
            while (i-- > 0)
                name_set_remove(&g_names, name_key(rows[i].name));
            return -1;
        }
    }
    int slot = 0;
    for (int i = 0; i < count; i++) {
        while (g_webreq_used[slot])
            slot++;
        g_webreq[slot] = rows[i];
        g_webreq[slot].name[sizeof g_webreq[slot].name - 1] = '\0';
        g_webreq_used[slot] = 1;
        g_webreq_count++;
        g_names.slot[name_set_place(&g_names, name_key(rows[i].name))] = static_cast<int16_t>(slot);
    }
    return 0;
}

static int unregister_rows(const WebReqRow *rows, int count)
{
    if (!rows || count <= 0)
        return -1;
    for (int i = 0; i < count; i++) {
        const uint64_t key = name_key(rows[i].name);
        const unsigned at = name_set_place(&g_names, key);
        if (!g_names.used[at])
            continue;
        const int slot = g_names.slot[at];
        name_set_remove(&g_names, key);
        if (slot >= 0 && g_webreq_used[slot]) {
            g_webreq[slot] = WebReqRow{};
            g_webreq_used[slot] = 0;
            g_webreq_count--;
        }
    }
    return 0;
}

// Module tables offered before main and not yet in the registry, in the
// order offered.
namespace {
struct Offered {
    const WebReqRow *rows;
    int count;
};
constexpr int kMaxOffered = 64;
} // namespace

constinit static Offered g_offered[kMaxOffered] = {};
static int g_offered_count;

// Registers the offered tables as if each had been registered when offered.
static void take_offered()
{
    const int n = g_offered_count;
    g_offered_count = 0;
    for (int i = 0; i < n; i++)
        register_rows(g_offered[i].rows, g_offered[i].count);
}

void WebResOfferModule(const WebReqRow *rows, int count)
{
    if (g_offered_count < kMaxOffered) {
        g_offered[g_offered_count++] = Offered{rows, count};
        return;
    }
    take_offered();
    register_rows(rows, count);
}

void WebResWithdrawModule(const WebReqRow *rows, int count)
{
    for (int i = 0; i < g_offered_count; i++) {
        if (g_offered[i].rows != rows)
            continue;
        for (int j = i + 1; j < g_offered_count; j++)
            g_offered[j - 1] = g_offered[j];
        g_offered_count--;
        return;
    }
    unregister_rows(rows, count);
}

int WebResRegister(const WebReqRow *rows, int count)
{
    take_offered();
    return register_rows(rows, count);
}

int WebResUnregister(const WebReqRow *rows, int count)
{
    take_offered();
    return unregister_rows(rows, count);
}

const WebReqRow *web_request_row(const char *name)
{
    if (!name)
        return nullptr;
    // A slot keeps seven characters: a longer name is never found.
    const size_t len = strnlen(name, sizeof(WebReqRow::name));
    if (len >= sizeof(WebReqRow::name))
        return nullptr;
    if (g_webreq_count > 0) {
        const unsigned at = name_set_place(&g_names, name_key(name));
        if (g_names.used[at]) {
            const int slot = g_names.slot[at];
            return slot >= 0 && g_webreq[slot].handler ? &g_webreq[slot] : nullptr;
        }
    }
    // Registered rows come first: an offered table that repeats one of
    // their names would have been refused. Within the offered tables the
    // module table tests keep every name unique.
    for (int t = 0; t < g_offered_count; t++) {
        const Offered &o = g_offered[t];
        for (int i = 0; i < o.count; i++)
            if (o.rows[i].name[0] == name[0] && (!name[0] || o.rows[i].name[1] == name[1]) &&
                strncmp(o.rows[i].name, name, sizeof(WebReqRow::name) - 1) == 0)
                return o.rows[i].handler ? &o.rows[i] : nullptr;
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
    take_offered();
    for (int slot = 0; slot < MAX_WEBREQ_COUNT; slot++)
        if (strcmp(g_webreq[slot].name, name) == 0)
            return &g_webreq[slot];
    return nullptr;
}

int web_registered_count()
{
    take_offered();
    return g_webreq_count;
}

const WebReqRow *web_registered_row(int i)
{
    take_offered();
    if (i < 0)
        return nullptr;
    for (int slot = 0; slot < MAX_WEBREQ_COUNT; slot++)
        if (g_webreq_used[slot] && i-- == 0)
            return &g_webreq[slot];
    return nullptr;
}
