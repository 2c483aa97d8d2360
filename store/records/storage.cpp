/*
 * Maps the storage-port, disk-group and eSATA-backup records onto store tables. Disk rows are
 * keyed by port 1..36, and the port is checked before every single-row read or write. Groups use
 * the generated record operations. The single backup record is wrapped in a row struct that puts
 * key 0 in front of the payload, so the payload struct keeps its own layout.
 */
#include "store/records/storage.h"

#include <cstring>

namespace {

// The single eSATA backup record is kept as row 0 of its table.
struct esata_row {
    // The key column: memset leaves it 0 in both read and write, so the one record is always row
    // 0.
    int32_t id;
    esata_auto_backup rec;
};
// A 4-byte key followed by the 128-byte payload, with no padding between them.
static_assert(sizeof(esata_row) == 132);

constexpr StoreField disk_fields[] = {
    STORE_FIELD(disk, port),      STORE_FIELD(disk, flag),      STORE_FIELD(disk, vendor),
    STORE_FIELD(disk, address),   STORE_FIELD(disk, directory), STORE_FIELD(disk, reserved0),
    STORE_FIELD(disk, type),      STORE_FIELD(disk, group),     STORE_FIELD(disk, property),
    STORE_FIELD(disk, reserved1), STORE_FIELD(disk, userName),  STORE_FIELD(disk, password),
};

constexpr StoreField disk_group_fields[] = {
    STORE_FIELD(disk_group, id),
    STORE_FIELD(disk_group, channel),
};

// The payload members get explicit column names such as "enable" and "channel" instead of their
// nested member paths.
constexpr StoreField esata_fields[] = {
    STORE_FIELD(esata_row, id),
    STORE_FIELD_AS(esata_row, rec.enable, "enable"),
    STORE_FIELD_AS(esata_row, rec.reserved, "reserved"),
    STORE_FIELD_AS(esata_row, rec.backupTime, "backupTime"),
    STORE_FIELD_AS(esata_row, rec.streamType, "streamType"),
    STORE_FIELD_AS(esata_row, rec.fileType, "fileType"),
    STORE_FIELD_AS(esata_row, rec.recycle, "recycle"),
    STORE_FIELD_AS(esata_row, rec.channel, "channel"),
    STORE_FIELD_AS(esata_row, rec.device, "device"),
    STORE_FIELD_AS(esata_row, rec.port, "port"),
};

// Ports count from 1, so port 0 is refused just like port 37.
bool valid_port(int port) { return port >= 1 && port <= DISK_PORT_NUM; }

} // namespace

STORE_FAMILY(disk_family, "disk", disk, disk_fields, 1, DISK_PORT_NUM, system);
STORE_FAMILY(disk_group_family, "disk_group", disk_group, disk_group_fields, 1, DISK_GROUP_NUM, system);
STORE_FAMILY(esata_auto_backup_family, "esata_auto_backup", esata_row, esata_fields, 1, 1, system);

int read_disk(const char *db, disk *rec, int port)
{
    if (rec == nullptr)
        return -1;
    // The clear comes before the range check, so a refused port still comes back as an all-zero
    // record keyed to it: port 40 yields port=40, every other field 0, and a result of 1.
    memset(rec, 0, sizeof *rec);
    rec->port = port;
    if (!valid_port(port))
        return 1;
    // rec serves as both the key source and the destination.
    return store_read_row(db, &disk_family, rec, rec);
}

int write_disk(const char *db, const disk *rec)
{
    if (rec == nullptr || !valid_port(rec->port))
        return -1;
    return store_write_row(db, &disk_family, rec);
}

int read_disks(const char *db, disk list[DISK_PORT_NUM], int *count)
{
    // No key filter: every stored row in port order, capped at 36.
    return store_read_rows(db, &disk_family, nullptr, 0, list, DISK_PORT_NUM, count);
}

STORE_RECORD_OPS(group, disk_group_family, disk_group, id, DISK_GROUP_NUM)

int read_esata_auto_backup(const char *db, esata_auto_backup *rec)
{
    if (rec == nullptr)
        return -1;
    esata_row row;
    memset(&row, 0, sizeof row);
    const int rc = store_read_row(db, &esata_auto_backup_family, &row, &row);
    // The payload is copied whatever rc is, so the caller's record is overwritten even when
    // nothing was found or the read failed.
    memcpy(rec, &row.rec, sizeof *rec);
    return rc;
}

int write_esata_auto_backup(const char *db, const esata_auto_backup *rec)
{
    if (rec == nullptr)
        return -1;
    esata_row row;
    memset(&row, 0, sizeof row);
    row.rec = *rec;
    // reserved is stored as 0 whatever the caller passed in it.
    row.rec.reserved = 0;
    return store_write_row(db, &esata_auto_backup_family, &row);
}
