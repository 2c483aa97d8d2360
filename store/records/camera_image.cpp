/*
 * Reads and replaces a camera channel's exposure presets, stored as rows keyed by channel and
 * index and matched by channel alone when a whole list is read or rewritten.
 */
#include "store/records/camera_image.h"

namespace {

constexpr StoreField exposure_fields[] = {
    STORE_FIELD(exposure_row, chnid),
    STORE_FIELD(exposure_row, idx),
    STORE_FIELD(exposure_row, exposureTime),
    STORE_FIELD(exposure_row, gainLevel),
};

bool valid_channel(int channel) { return channel >= 0 && channel < EXPOSURE_CHANNEL_NUM; }

} // namespace

STORE_FAMILY(exposure_family, "exposure", exposure_row, exposure_fields, 2, EXPOSURE_CHANNEL_NUM *EXPOSURE_PRESET_NUM,
             cameras);

int read_exposure(const char *db, exposure_param *list, int channel, int *count)
{
    if (count)
        *count = 0;
    if (!list || !count || !valid_channel(channel))
        return -1;
    // With one key field given, rows match on chnid alone, so every preset of the channel is read.
    exposure_row key{channel, 0, 0, 0};
    exposure_row rows[EXPOSURE_PRESET_NUM];
    int n = 0;
    if (store_read_rows(db, &exposure_family, &key, 1, rows, EXPOSURE_PRESET_NUM, &n) != 0)
        return -1;
    // list must have room for n entries, up to EXPOSURE_PRESET_NUM.
    for (int i = 0; i < n; ++i)
        list[i] = {rows[i].exposureTime, rows[i].gainLevel};
    *count = n;
    return 0;
}

int write_exposure(const char *db, const exposure_param *list, int channel, int count)
{
    if (!valid_channel(channel) || count < 0 || (count > 0 && !list))
        return -1;
    if (count > EXPOSURE_PRESET_NUM)
        count = EXPOSURE_PRESET_NUM;
    exposure_row rows[EXPOSURE_PRESET_NUM];
    // Indexes are renumbered from 0 in list order: a write of 3 presets stores idx 0, 1, 2
    // whatever was stored before.
    for (int i = 0; i < count; ++i)
        rows[i] = {channel, i, list[i].exposureTime, list[i].gainLevel};
    exposure_row key{channel, 0, 0, 0};
    return store_replace_rows(db, &exposure_family, &key, 1, rows, count);
}
