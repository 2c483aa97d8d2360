#pragma once
// Exposure presets that the recorder keeps for each camera channel (the
// camera itself knows only the values in use).

#include "store/store.h"

#include <cstdint>

#define EXPOSURE_CHANNEL_NUM 64
#define EXPOSURE_PRESET_NUM 140

struct exposure_param {
    int32_t exposureTime;
    int32_t gainLevel;
};
static_assert(sizeof(exposure_param) == 8);

// One stored preset: (channel, index) is the key.
struct exposure_row {
    int32_t chnid;
    int32_t idx;
    int32_t exposureTime;
    int32_t gainLevel;
};

// The channel's presets in order, at most 140, into list; *count the number
// read. 0 (also when none: *count 0), -1 failure or a channel outside 0..63.
int read_exposure(const char *db, exposure_param *list, int channel, int *count);
// Replaces the channel's presets by the first count (at most 140) of list,
// in one transaction. 0, or -1 (nothing changed).
int write_exposure(const char *db, const exposure_param *list, int channel, int count);

extern const StoreFamily exposure_family; // "exposure"
