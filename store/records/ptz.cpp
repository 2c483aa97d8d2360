/*
 * Stores three per-channel PTZ records, port settings, speeds and the tour table, each in its own
 * family of up to 64 rows. Ports and speeds use the generated keyed operations. Tours are read and
 * written by hand because the writer takes the channel as an argument.
 */
#include "store/records/ptz.h"

namespace {

constexpr StoreField ptz_port_fields[] = {
    STORE_FIELD(ptz_port, camId),    STORE_FIELD(ptz_port, baudRate),   STORE_FIELD(ptz_port, dataBits),
    STORE_FIELD(ptz_port, stopBits), STORE_FIELD(ptz_port, parityType), STORE_FIELD(ptz_port, protocol),
    STORE_FIELD(ptz_port, address),  STORE_FIELD(ptz_port, reserved),   STORE_FIELD(ptz_port, connectType),
};

constexpr StoreField ptz_speed_fields[] = {
    STORE_FIELD(ptz_speed, chn),        STORE_FIELD(ptz_speed, pan_speed),   STORE_FIELD(ptz_speed, tilt_speed),
    STORE_FIELD(ptz_speed, zoom_speed), STORE_FIELD(ptz_speed, focus_speed),
};

// The whole 8 × 48 tour array is stored as a single column.
constexpr StoreField ptz_tour_fields[] = {
    STORE_FIELD(ptz_tour, chn),
    STORE_FIELD(ptz_tour, tour),
};

} // namespace

STORE_FAMILY(ptz_port_family, "ptz_port", ptz_port, ptz_port_fields, 1, PTZ_CHANNEL_NUM, cameras);
STORE_FAMILY(ptz_speed_family, "ptz_speed", ptz_speed, ptz_speed_fields, 1, PTZ_CHANNEL_NUM, cameras);
STORE_FAMILY(ptz_tour_family, "ptz_tour", ptz_tour, ptz_tour_fields, 1, PTZ_CHANNEL_NUM, cameras);

STORE_RECORD_OPS(ptz_port, ptz_port_family, ptz_port, camId, PTZ_CHANNEL_NUM)
STORE_RECORD_OPS(ptz_speed, ptz_speed_family, ptz_speed, chn, PTZ_CHANNEL_NUM)

int read_ptz_tour(const char *db, ptz_tour *record, int channel)
{
    return store_read_keyed(db, &ptz_tour_family, offsetof(ptz_tour, chn), PTZ_CHANNEL_NUM, record, channel);
}

int write_ptz_tour(const char *db, ptz_tour *record, int channel)
{
    if (!record)
        return -1;
    // The channel is written into the caller's record, which is why record is not const; the
    // stored row is keyed by it.
    record->chn = channel;
    return store_write_keyed(db, &ptz_tour_family, offsetof(ptz_tour, chn), PTZ_CHANNEL_NUM, record, 1);
}
