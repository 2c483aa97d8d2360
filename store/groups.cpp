// The group files of a store: their names, their paths beside the database
// file, attaching them, and the one way to a connection.

#include "frontend/web_utils.h"
#include "store/store_internal.h"

#include <cstdio>
#include <string>

// The store is linked into tools and tests as well as the web program: a
// failure to open is logged where the web program's log is linked in.
int cgi_log(const char *file, int line, const char *func, const char *fmt, ...)
    __attribute__((weak, format(printf, 4, 5)));

namespace {

// In the order of StoreGroup.
constexpr const char *kGroups[] = {"users", "network", "system", "cameras", "alarms", "events", "other", "settings"};
constexpr int kGroupCount = (int)(sizeof kGroups / sizeof kGroups[0]);
static_assert(kGroupCount == (int)StoreGroup::settings + 1);
static_assert(kGroupCount + 1 <= 10, "SQLite attaches at most 10 files to a connection");

std::string group_path(const char *db, const char *group)
{
    std::string p = db;
    if (p.size() > 3 && p.compare(p.size() - 3, 3, ".db") == 0)
        p.resize(p.size() - 3);
    return p + "-" + group + ".db";
}

int attach(EngineConn *c, const char *group, bool create)
{
    if (engine_attached(c, group))
        return 0;
    return engine_attach(c, group, group_path(engine_device_path(c), group).c_str(), create);
}

} // namespace

const char *store_group_schema(StoreGroup group) { return kGroups[(int)group]; }

std::string store_table(const StoreFamily *f) { return std::string("\"") + f->name + "\""; }

int store_attach_every_group(EngineConn *c, bool create)
{
    for (const char *g : kGroups)
        if (attach(c, g, create) != 0)
            return -1;
    return 0;
}

EngineConn *store_conn(const char *db, StoreGroup group)
{
    EngineConn *c = engine_get(db, 0, store_open_schema);
    int rc = c ? 0 : -1;
    if (c && group == kStoreEveryGroup)
        rc = store_attach_every_group(c, false);
    else if (c)
        rc = attach(c, store_group_schema(group), false);
    if (rc == 0)
        return c;
    if (cgi_log)
        CGI_LOG("configuration store %s: %s", db ? db : "", engine_last_error());
    return nullptr;
}

int store_group_count() { return kGroupCount; }

const char *store_group_name(int index) { return index >= 0 && index < kGroupCount ? kGroups[index] : nullptr; }

void store_group_path(const char *db, const char *group, char *out, size_t size)
{
    if (size > 0)
        snprintf(out, size, "%s", group_path(db, group).c_str());
}

int store_init(const char *db) { return store_conn(db, kStoreEveryGroup) ? 0 : -1; }
void store_close(const char *db) { engine_close(db); }
const char *store_last_error() { return engine_last_error(); }
