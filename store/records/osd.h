#pragma once
// The recorder's on-screen display of each channel (whose camName is the
// channel's display name) and the privacy masks it keeps per channel.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

#define OSD_CHANNEL_NUM 64
#define PRIVACY_MASK_AREA_NUM 24

struct osd {
    int32_t camId; // channel, 0-based: the key
    char camName[64];
    int32_t showName;
    int32_t showDate;
    int32_t showWeek;
    int32_t dateFormat;
    int32_t timeFormat;
    double datePosX;
    double datePosY;
    double namePosX;
    double namePosY;
    int32_t alpha;
    int32_t reserved;
};
static_assert(sizeof(osd) == 128);
static_assert(offsetof(osd, datePosX) == 88);
static_assert(offsetof(osd, alpha) == 120);

// read_osd(db, rec, channel), write_osd(db, rec) (under rec->camId),
// read_osds (at most 64, channel order), write_osds, copy_osds, as
// STORE_RECORD_OPS gives them for channels 0-63.
STORE_RECORD_DECL(osd, osd);
// Just the name (cut to size - 1; "" when the channel has no row).
int read_osd_name(const char *db, int channel, char *name, int size);

struct privacy_mask_area {
    int32_t area_id;
    int32_t enable;
    int32_t start_x;
    int32_t start_y;
    int32_t area_width;
    int32_t area_height;
    int32_t width;
    int32_t height;
    int32_t fill_color;
    int32_t reserved[4];
};
static_assert(sizeof(privacy_mask_area) == 13 * 4);

struct privacy_mask {
    int32_t id; // channel, 0-based: the key
    privacy_mask_area area[PRIVACY_MASK_AREA_NUM];
};
static_assert(sizeof(privacy_mask) == 4 + 24 * 52);

// read_privacy_mask(db, rec, channel), write_privacy_mask(db, rec) (under
// rec->id), read_privacy_masks, write_privacy_masks, copy_privacy_masks, as
// STORE_RECORD_OPS gives them for channels 0-63.
STORE_RECORD_DECL(privacy_mask, privacy_mask);

extern const StoreFamily osd_family;          // "osd"
extern const StoreFamily privacy_mask_family; // "privacy_mask"
