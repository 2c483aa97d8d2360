#pragma once
// General device settings: the local display outputs, log and picture
// retention, the weekly automatic restart, UPnP port mapping, and the
// client address filter.
//
// The UPnP record is also the 3720 payload, so its layout is pinned.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

// ---- local display and audio outputs ----

struct display_info {
    int32_t id; // always 0: one record
    int32_t mainResolution;
    int32_t hdmiAudioOn;
    int32_t audioOutputOn;
    int32_t audioVolume;
    int32_t audioStereo;
    int32_t subEnable;
    int32_t subResolution;
    int32_t curControl; // the output the local interface runs on: 0 main
};

// 0 found, 1 none (out cleared), -1 failure.
int read_display(const char *db, display_info *out);
int write_display(const char *db, const display_info *rec);

// ---- log and picture retention ----

struct disk_maintenance {
    int32_t id; // always 0
    int32_t logRetention;
    int32_t photoRetention;
};
int read_disk_maintenance(const char *db, disk_maintenance *out);
int write_disk_maintenance(const char *db, const disk_maintenance *rec);

// ---- weekly automatic restart ----

struct auto_restart {
    int32_t id; // always 0
    int32_t enable;
    int32_t wday;
    int32_t hour;
    int32_t minutes;
    int32_t seconds;
};
int read_auto_restart(const char *db, auto_restart *out);
int write_auto_restart(const char *db, const auto_restart *rec);

// ---- UPnP (also the 3720 payload) ----

struct upnp_info {
    int32_t enable;
    int32_t type;
    uint8_t reserved[128]; // the daemon's, kept as stored
    int32_t external_http_port;
    int32_t http_status;
    int32_t external_rtsp_port;
    int32_t rtsp_status;
};
static_assert(sizeof(upnp_info) == 152);
static_assert(offsetof(upnp_info, reserved) == 8);
static_assert(offsetof(upnp_info, external_http_port) == 136);
static_assert(offsetof(upnp_info, rtsp_status) == 148);

int read_upnp(const char *db, upnp_info *out);
int write_upnp(const char *db, const upnp_info *rec);

// ---- client address filter ----

enum { ACCESS_FILTER_MAX = 100 };

struct access_filter {
    int32_t address_type;
    char address[32];
};

// The stored list in stored order, at most ACCESS_FILTER_MAX; *count the
// number read.
int read_access_filter(const char *db, access_filter *out, int *count);
// Replaces the whole list by the first count entries (at most
// ACCESS_FILTER_MAX); 0 or -1.
int write_access_filter(const char *db, const access_filter *entries, int count);

extern const StoreFamily display_family;          // "display"
extern const StoreFamily disk_maintenance_family; // "disk_maintenance"
extern const StoreFamily auto_restart_family;     // "auto_restart"
extern const StoreFamily upnp_family;             // "upnp"
extern const StoreFamily access_filter_family;    // "access_filter"
