/*
 * Registers the per-channel OSD and privacy-mask records as families of up to 64 rows in the
 * cameras group, expands their channel-keyed operations, and adds a reader that returns only a
 * channel's display name.
 */
#include "store/records/osd.h"

#include <cstring>

namespace {

constexpr StoreField osd_fields[] = {
    STORE_FIELD(osd, camId),    STORE_FIELD(osd, camName),    STORE_FIELD(osd, showName),   STORE_FIELD(osd, showDate),
    STORE_FIELD(osd, showWeek), STORE_FIELD(osd, dateFormat), STORE_FIELD(osd, timeFormat), STORE_FIELD(osd, datePosX),
    STORE_FIELD(osd, datePosY), STORE_FIELD(osd, namePosX),   STORE_FIELD(osd, namePosY),   STORE_FIELD(osd, alpha),
};

// The whole 24-entry area array is listed as a single column.
constexpr StoreField privacy_mask_fields[] = {
    STORE_FIELD(privacy_mask, id),
    STORE_FIELD(privacy_mask, area),
};

} // namespace

STORE_FAMILY(osd_family, "osd", osd, osd_fields, 1, OSD_CHANNEL_NUM, cameras);
STORE_FAMILY(privacy_mask_family, "privacy_mask", privacy_mask, privacy_mask_fields, 1, OSD_CHANNEL_NUM, cameras);

STORE_RECORD_OPS(osd, osd_family, osd, camId, OSD_CHANNEL_NUM)
STORE_RECORD_OPS(privacy_mask, privacy_mask_family, privacy_mask, id, OSD_CHANNEL_NUM)

int read_osd_name(const char *db, int channel, char *name, int size)
{
    if (name == nullptr || size <= 0)
        return -1;
    osd rec;
    // rc is returned to the caller, but the name is copied in every case; per the header, a
    // channel with no row gives "".
    int rc = read_osd(db, &rec, channel);
    // strnlen bounds the scan because camName may fill all 64 bytes without a terminator.
    size_t n = strnlen(rec.camName, sizeof rec.camName);
    // Cuts to leave room for the terminator: with size 10 and a 20-character name, 9 characters
    // are copied and name[9] is set to '\0'.
    if (n > static_cast<size_t>(size - 1))
        n = static_cast<size_t>(size - 1);
    memcpy(name, rec.camName, n);
    name[n] = '\0';
    return rc;
}
