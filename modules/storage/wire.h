#pragma once
// Daemon payloads and replies of the storage module. Little-endian records
// of int32 fields and zero-padded text fields; they must lay out the same on
// 32-bit ARM and x86-64, hence the checks after every struct.

#include <cstddef>
#include <cstdint>

namespace storage {

enum {
    DISK_SLOTS = 36,
    RAID_MEMBERS = 16,
    NAS_LIST_PORTS = 33,
    SHARE_PATHS = 64,
    QUOTA_ENTRIES = 16,
};

// 8433 record: one port the daemon knows.
struct DiskInfo {
    int32_t port; // 1..36
    char vendor[64];
    char address[64];
    char directory[64];
    char reserved0[64];
    int32_t state;
    int32_t usable;
    int32_t reserved1;
    uint32_t total_lo, total_hi; // bytes, uint64 at an offset a 32-bit ABI does not align to 8
    uint32_t used_lo, used_hi;
    uint32_t free_lo, free_hi;
    int32_t type;
    int32_t group;
    int32_t property;
    int32_t reserved2;
    int32_t raid_level;
    int32_t raid_state;
    int32_t raid_progress;
    int32_t raid_count;
    int32_t raid_ports[RAID_MEMBERS];
    char userName[33];
    char password[33];
    char reserved3[6];
};
static_assert(sizeof(DiskInfo) == 464);
static_assert(offsetof(DiskInfo, vendor) == 4);
static_assert(offsetof(DiskInfo, address) == 68);
static_assert(offsetof(DiskInfo, directory) == 132);
static_assert(offsetof(DiskInfo, state) == 260);
static_assert(offsetof(DiskInfo, usable) == 264);
static_assert(offsetof(DiskInfo, total_lo) == 272);
static_assert(offsetof(DiskInfo, used_lo) == 280);
static_assert(offsetof(DiskInfo, free_lo) == 288);
static_assert(offsetof(DiskInfo, type) == 296);
static_assert(offsetof(DiskInfo, group) == 300);
static_assert(offsetof(DiskInfo, property) == 304);
static_assert(offsetof(DiskInfo, raid_level) == 312);
static_assert(offsetof(DiskInfo, raid_progress) == 320);
static_assert(offsetof(DiskInfo, raid_count) == 324);
static_assert(offsetof(DiskInfo, raid_ports) == 328);
static_assert(offsetof(DiskInfo, userName) == 392);
static_assert(offsetof(DiskInfo, password) == 425);

inline uint64_t join64(uint32_t lo, uint32_t hi) { return (static_cast<uint64_t>(hi) << 32) | lo; }

// 3435: a disk's property and group changed.
struct DiskPropertyNotice {
    int32_t port;
    int32_t property;
    int32_t group;
    int32_t is_private;
};
static_assert(sizeof(DiskPropertyNotice) == 16);

// 3420 create and 3421 remove (only the id) a RAID array.
struct RaidRequest {
    int32_t id;
    int32_t enable;
    int32_t level;
    int32_t zero0;
    int32_t zero1;
    int32_t count;
    int32_t ports[RAID_MEMBERS];
    int32_t reserved[4];
};
static_assert(sizeof(RaidRequest) == 104);
static_assert(offsetof(RaidRequest, count) == 20);
static_assert(offsetof(RaidRequest, ports) == 24);

// 3425: rebuild a RAID array onto a disk.
struct RebuildRequest {
    int32_t diskport;
    int32_t raidport;
};
static_assert(sizeof(RebuildRequest) == 8);

// 3507 add or change and 3508 delete network disks.
struct NasList {
    int32_t count;
    int32_t ports[NAS_LIST_PORTS];
};
static_assert(sizeof(NasList) == 136);

// 3440: shares offered by a server.
struct ShareSearch {
    int32_t port;
    char server[64];
};
static_assert(sizeof(ShareSearch) == 68);

// 8440 reply: a count, then up to 64 paths.
struct ShareList {
    int32_t count;
    char paths[SHARE_PATHS][256];
};
static_assert(sizeof(ShareList) == 16388);

// Detail of the network-disk log records (kinds 101 and 110).
struct NasLogDetail {
    char protocol[16];
    char address[64];
    char directory[128];
};
static_assert(sizeof(NasLogDetail) == 208);
static_assert(offsetof(NasLogDetail, address) == 16);
static_assert(offsetof(NasLogDetail, directory) == 80);

// Detail of the format log record (kind 102).
struct FormatLogDetail {
    char zero[64];
    int32_t port;
    int32_t result; // 1 formatted, -1 not
};
static_assert(sizeof(FormatLogDetail) == 72);
static_assert(offsetof(FormatLogDetail, port) == 64);

// 3475 set and 8431 reply of the recycle mode.
struct RecycleMode {
    int32_t mode;
    int32_t esata;
};
static_assert(sizeof(RecycleMode) == 8);

// 8403 record: SMART attributes with the self-evaluation text at 12.
struct SmartReply {
    int32_t reserved[3];
    char evaluation[28];
};
static_assert(sizeof(SmartReply) == 40);
static_assert(offsetof(SmartReply, evaluation) == 12);

// Quota entry of 3530 and 8529.
struct QuotaEntry {
    uint8_t channel;
    uint8_t reserved[3];
    int32_t video_quota;
    int32_t picture_quota;
    int32_t video_used;
    int32_t picture_used;
};
static_assert(sizeof(QuotaEntry) == 20);
static_assert(offsetof(QuotaEntry, video_quota) == 4);
static_assert(offsetof(QuotaEntry, picture_used) == 16);

// 3530 payload; 8529 has the same header and count entries.
struct QuotaRecord {
    int32_t enable;
    int32_t count;
    QuotaEntry entries[QUOTA_ENTRIES];
};
static_assert(sizeof(QuotaRecord) == 328);
static_assert(offsetof(QuotaRecord, entries) == 8);
enum { QUOTA_HEADER = offsetof(QuotaRecord, entries) };

// 3436: a group's channels changed.
struct GroupNotice {
    int32_t id;
    char channel[65];
    char previous[65];
    char reserved[2];
};
static_assert(sizeof(GroupNotice) == 136);
static_assert(offsetof(GroupNotice, channel) == 4);
static_assert(offsetof(GroupNotice, previous) == 69);

// 6317 record: state of the automatic eSATA backup.
struct BackupStatus {
    int32_t status;
    char last_time[32];
    float percent;
    int32_t capacity;
    int32_t reserved;
};
static_assert(sizeof(BackupStatus) == 48);
static_assert(offsetof(BackupStatus, percent) == 36);
static_assert(offsetof(BackupStatus, capacity) == 40);

// 8457 record: a disk that may take an export.
struct ExportDisk {
    uint8_t port;
    uint8_t reserved0[151];
    int32_t kind; // 5: usable for export
    uint8_t reserved1[28];
};
static_assert(sizeof(ExportDisk) == 184);
static_assert(offsetof(ExportDisk, kind) == 152);

// 8540 record: progress of a running format.
struct FormatProgress {
    int32_t status;
    uint8_t percent;
    uint8_t port;
    uint8_t reserved[2];
    int32_t type;
};
static_assert(sizeof(FormatProgress) == 12);
static_assert(offsetof(FormatProgress, type) == 8);

} // namespace storage
