#pragma once
// The device record: what the recorder is built for (its channel count).

#include "store/store.h"

#include <cstdint>

struct device {
    int32_t id;          // always 0: the one row
    int32_t channel_num; // channels the device records
};
static_assert(sizeof(device) == 8);
static_assert(offsetof(device, channel_num) == 4);

// rec is cleared first; 0 found, 1 no row (cleared record), -1 failure.
int db_get_device(const char *db, device *rec);

extern const StoreFamily device_family; // "device"
