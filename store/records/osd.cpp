#include "store/records/osd.h"

#include <cstring>

namespace {

const StoreField osd_fields[] = {
    STORE_FIELD(osd, camId),
    STORE_FIELD(osd, camName),
    STORE_FIELD(osd, showName),
    STORE_FIELD(osd, showDate),
    STORE_FIELD(osd, showWeek),
    STORE_FIELD(osd, dateFormat),
    STORE_FIELD(osd, timeFormat),
    STORE_FIELD(osd, datePosX),
    STORE_FIELD(osd, datePosY),
    STORE_FIELD(osd, namePosX),
    STORE_FIELD(osd, namePosY),
    STORE_FIELD(osd, alpha),
};

const StoreField privacy_mask_fields[] = {
    STORE_FIELD(privacy_mask, id),
    STORE_FIELD(privacy_mask, area),
};

bool valid_channel(int channel) { return channel >= 0 && channel < OSD_CHANNEL_NUM; }

} // namespace

STORE_FAMILY(osd_family, "osd", osd, osd_fields, 1, OSD_CHANNEL_NUM);
STORE_FAMILY(privacy_mask_family, "privacy_mask", privacy_mask, privacy_mask_fields, 1, OSD_CHANNEL_NUM);

int read_osd(const char *db, osd *rec, int channel)
{
    if (rec == nullptr)
        return -1;
    memset(rec, 0, sizeof *rec);
    rec->camId = channel;
    if (!valid_channel(channel))
        return 1;
    return store_read_row(db, &osd_family, rec, rec);
}

int write_osd(const char *db, const osd *rec)
{
    if (rec == nullptr || !valid_channel(rec->camId))
        return -1;
    return store_write_row(db, &osd_family, rec);
}

int read_osd_name(const char *db, int channel, char *name, int size)
{
    if (name == nullptr || size <= 0)
        return -1;
    osd rec;
    int rc = read_osd(db, &rec, channel);
    size_t n = strnlen(rec.camName, sizeof rec.camName);
    if (n > static_cast<size_t>(size - 1))
        n = static_cast<size_t>(size - 1);
    memcpy(name, rec.camName, n);
    name[n] = '\0';
    return rc;
}

int read_osds(const char *db, osd out[OSD_CHANNEL_NUM], int *count)
{
    return store_read_rows(db, &osd_family, nullptr, 0, out, OSD_CHANNEL_NUM, count);
}

int read_privacy_mask(const char *db, privacy_mask *rec, int channel)
{
    if (rec == nullptr)
        return -1;
    memset(rec, 0, sizeof *rec);
    rec->id = channel;
    if (!valid_channel(channel))
        return 1;
    return store_read_row(db, &privacy_mask_family, rec, rec);
}

int write_privacy_mask(const char *db, const privacy_mask *rec)
{
    if (rec == nullptr || !valid_channel(rec->id))
        return -1;
    return store_write_row(db, &privacy_mask_family, rec);
}
