/*
 * Reads the device's single row, listed as id then channel_num, into the caller's record.
 */
#include "store/records/device.h"

#include <cstring>

namespace {

constexpr StoreField device_fields[] = {
    STORE_FIELD(device, id),
    STORE_FIELD(device, channel_num),
};

} // namespace

STORE_FAMILY(device_family, "device", device, device_fields, 1, 1, system);

int db_get_device(const char *db, device *rec)
{
    if (!rec)
        return -1;
    // A missing row then reads as channel_num 0.
    memset(rec, 0, sizeof *rec);
    return store_read_row(db, &device_family, rec, rec);
}
