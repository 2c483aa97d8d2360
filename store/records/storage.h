#pragma once
// Storage: the recorder's own view of each of the 36 storage ports (group,
// property and, for network disks, the share and its credentials), the 16
// disk groups and the automatic eSATA backup settings.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

#define DISK_PORT_NUM 36  // ports 1..36, as the core daemon numbers them
#define DISK_GROUP_NUM 16 // group ids 0..15

// One storage port. Network disks carry flag 1.
struct disk {
    int32_t port; // 1..36: the key
    int32_t flag; // 1: a network disk written by the web pages
    char vendor[64];
    char address[64];    // share server
    char directory[128]; // share path
    char reserved0[64];
    int32_t type; // 3 NFS, 10 SMB/CIFS, 4 RAID
    int32_t group;
    int32_t property; // 0 or 1
    int32_t reserved1;
    char userName[33]; // share credentials, stored decoded
    char password[33];
    char reserved2[2];
};
static_assert(sizeof(disk) == 412);
static_assert(offsetof(disk, vendor) == 8);
static_assert(offsetof(disk, address) == 72);
static_assert(offsetof(disk, directory) == 136);
static_assert(offsetof(disk, type) == 328);
static_assert(offsetof(disk, group) == 332);
static_assert(offsetof(disk, property) == 336);
static_assert(offsetof(disk, userName) == 344);
static_assert(offsetof(disk, password) == 377);

// rec is cleared and keyed to port first, so a port without a row (or one
// outside 1..36: 1, nothing read) gives a record of zeros for that port.
// 0 read, -1 failure.
int read_disk(const char *db, disk *rec, int port);
// Stores rec under rec->port; ports outside 1..36 are refused (-1), so no
// stray row can push a real one out of the 36-record list.
int write_disk(const char *db, const disk *rec);
// Every stored port in port order, at most 36.
int read_disks(const char *db, disk list[DISK_PORT_NUM], int *count);

// One disk group: which channels record to it.
struct disk_group {
    int32_t id;       // 0..15: the key
    char channel[65]; // the group's channels as the web client writes them
    char reserved[3];
};
static_assert(sizeof(disk_group) == 72);
static_assert(offsetof(disk_group, channel) == 4);

// read_group (cleared and keyed first; ids outside 0..15 read nothing),
// write_group (ids outside 0..15 refused), read_groups (id order, at most 16).
STORE_RECORD_DECL(group, disk_group);

// The automatic backup to an eSATA disk (one record).
struct esata_auto_backup {
    int32_t enable;
    int32_t reserved; // written as 0
    char backupTime[32];
    int32_t streamType;
    int32_t fileType;
    int32_t recycle;
    char channel[65];
    char pad[3];
    int32_t device;
    int32_t port;
};
static_assert(sizeof(esata_auto_backup) == 128);
static_assert(offsetof(esata_auto_backup, backupTime) == 8);
static_assert(offsetof(esata_auto_backup, streamType) == 40);
static_assert(offsetof(esata_auto_backup, channel) == 52);
static_assert(offsetof(esata_auto_backup, device) == 120);

// rec is cleared first: 0 read, 1 none stored, -1 failure.
int read_esata_auto_backup(const char *db, esata_auto_backup *rec);
int write_esata_auto_backup(const char *db, const esata_auto_backup *rec);

extern const StoreFamily disk_family;              // "disk"
extern const StoreFamily disk_group_family;        // "disk_group"
extern const StoreFamily esata_auto_backup_family; // "esata_auto_backup"
