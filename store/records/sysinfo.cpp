/*
 * Binds the display, retention, restart, UPnP and address-filter records to store tables. The
 * three plain records carry their own id and go through read_single and write_single, which pin
 * the one row to key 0. The UPnP payload has no key, so it is wrapped in upnp_row before passing
 * through the same helpers. The address filter is a list: each row carries its list position as
 * idx, reads return rows in stored order, and writes replace the whole table in one call.
 */
#include "store/records/sysinfo.h"

#include <cstring>

namespace {

// These shorthands apply only to the field lists below and are undefined after them.
#define F(T, m) STORE_FIELD(T, m)
#define FA(T, m, name) STORE_FIELD_AS(T, m, name)

constexpr StoreField display_fields[] = {
    F(display_info, id),          F(display_info, mainResolution),
    F(display_info, hdmiAudioOn), F(display_info, audioOutputOn),
    F(display_info, audioVolume), F(display_info, audioStereo),
    F(display_info, subEnable),   F(display_info, subResolution),
    F(display_info, curControl),
};

constexpr StoreField disk_maintenance_fields[] = {
    F(disk_maintenance, id),
    F(disk_maintenance, logRetention),
    F(disk_maintenance, photoRetention),
};

constexpr StoreField auto_restart_fields[] = {
    F(auto_restart, id),   F(auto_restart, enable),  F(auto_restart, wday),
    F(auto_restart, hour), F(auto_restart, minutes), F(auto_restart, seconds),
};

// The payload record keeps its wire layout; the row adds the key.
struct upnp_row {
    int32_t id; // always 0
    upnp_info info;
};
// The reserved block is mapped as raw bytes so its 128 bytes are stored and returned unchanged.
constexpr StoreField upnp_fields[] = {
    F(upnp_row, id),
    FA(upnp_row, info.enable, "enable"),
    FA(upnp_row, info.type, "type"),
    STORE_FIELD_BYTES(upnp_row, info.reserved, "reserved"),
    FA(upnp_row, info.external_http_port, "external_http_port"),
    FA(upnp_row, info.http_status, "http_status"),
    FA(upnp_row, info.external_rtsp_port, "external_rtsp_port"),
    FA(upnp_row, info.rtsp_status, "rtsp_status"),
};

// The list keeps its order by the row's position.
struct access_filter_row {
    // The entry's position in the list, 0..99, assigned by write_access_filter.
    int32_t idx;
    access_filter entry;
};
constexpr StoreField access_filter_fields[] = {
    F(access_filter_row, idx),
    FA(access_filter_row, entry.address_type, "address_type"),
    FA(access_filter_row, entry.address, "address"),
};

#undef F
#undef FA

} // namespace

STORE_FAMILY(display_family, "display", display_info, display_fields, 1, 1, system);
STORE_FAMILY(disk_maintenance_family, "disk_maintenance", disk_maintenance, disk_maintenance_fields, 1, 1, system);
STORE_FAMILY(auto_restart_family, "auto_restart", auto_restart, auto_restart_fields, 1, 1, system);
STORE_FAMILY(upnp_family, "upnp", upnp_row, upnp_fields, 1, 1, network);
STORE_FAMILY(access_filter_family, "access_filter", access_filter_row, access_filter_fields, 1, ACCESS_FILTER_MAX,
             network);

namespace {

// A record kept as the one row 0: cleared first, so no row reads as zero.
template <class T>
int read_single(const char *db, const StoreFamily &family, T *out)
{
    if (!out)
        return -1;
    // The clear comes before the read, so a missing row (result 1) leaves an all-zero record.
    memset(out, 0, sizeof *out);
    return store_read_row(db, &family, out, out);
}

template <class T>
int write_single(const char *db, const StoreFamily &family, const T *rec)
{
    if (!rec)
        return -1;
    T row = *rec;
    // Writes a copy, so the caller's record keeps whatever id it had.
    row.id = 0; // whatever the caller left there, the one row is row 0
    return store_write_row(db, &family, &row);
}

} // namespace

int read_display(const char *db, display_info *out) { return read_single(db, display_family, out); }
int write_display(const char *db, const display_info *rec) { return write_single(db, display_family, rec); }

int read_disk_maintenance(const char *db, disk_maintenance *out)
{
    return read_single(db, disk_maintenance_family, out);
}
int write_disk_maintenance(const char *db, const disk_maintenance *rec)
{
    return write_single(db, disk_maintenance_family, rec);
}

int read_auto_restart(const char *db, auto_restart *out) { return read_single(db, auto_restart_family, out); }
int write_auto_restart(const char *db, const auto_restart *rec) { return write_single(db, auto_restart_family, rec); }

int read_upnp(const char *db, upnp_info *out)
{
    if (!out)
        return -1;
    upnp_row row;
    // read_single clears the whole row, so info is all zeros when no row exists. It is copied out
    // whatever rc is.
    const int rc = read_single(db, upnp_family, &row);
    *out = row.info;
    return rc;
}

int write_upnp(const char *db, const upnp_info *rec)
{
    if (!rec)
        return -1;
    // Zero-initialised here, but write_single forces id to 0 in any case.
    upnp_row row{};
    row.info = *rec;
    return write_single(db, upnp_family, &row);
}

int read_access_filter(const char *db, access_filter *out, int *count)
{
    if (!out || !count)
        return -1;
    *count = 0;
    access_filter_row rows[ACCESS_FILTER_MAX];
    int n = 0;
    // No key filter and no key columns, so this reads the whole table, capped at 100 rows.
    const int rc = store_read_rows(db, &access_filter_family, nullptr, 0, rows, ACCESS_FILTER_MAX, &n);
    // n is clamped into 0..100 before copying, so a bad count from the store cannot overrun rows
    // or out.
    if (n < 0)
        n = 0;
    if (n > ACCESS_FILTER_MAX)
        n = ACCESS_FILTER_MAX;
    for (int i = 0; i < n; ++i)
        out[i] = rows[i].entry;
    *count = n;
    return rc;
}

int write_access_filter(const char *db, const access_filter *entries, int count)
{
    if (count < 0 || count > ACCESS_FILTER_MAX || (count > 0 && !entries))
        return -1;
    access_filter_row rows[ACCESS_FILTER_MAX];
    // Rows past count are zeroed, but only the first count rows are passed on.
    memset(rows, 0, sizeof rows);
    for (int i = 0; i < count; ++i) {
        rows[i].idx = i;
        rows[i].entry = entries[i];
    }
    const access_filter_row whole_list{}; // matches every row: no key compared
    // With count 0 the stored list becomes empty. Writing 3 entries over 5 stored ones leaves
    // exactly 3 rows, idx 0..2.
    return store_replace_rows(db, &access_filter_family, &whole_list, 0, rows, count);
}
