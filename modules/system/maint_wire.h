#pragma once
// Daemon payloads and replies of the maintenance requests (upgrades, device
// restore) and of the device log. Little-endian records of fixed-width
// fields; they must lay out the same on 32-bit ARM and x86-64, hence the
// checks after every struct. Members the browser reads one for one are
// field tables.

#include "daemon/ipc.h"
#include "json/fields.h"

#include <cstddef>
#include <cstdint>

namespace maint {

// 1713: install the recorder image; 6713: its status.
struct UpgradeOrder {
    int32_t reset;
};
static_assert(sizeof(UpgradeOrder) == 4);

// 3311: restore factory defaults.
struct RestoreOrder {
    int32_t keep_ip;
    int32_t keep_user;
};
static_assert(sizeof(RestoreOrder) == 8);
static_assert(offsetof(RestoreOrder, keep_user) == 4);

// 1716: download an upgrade image.
struct DownloadOrder {
    char url[128];
    char path[128];
};
static_assert(sizeof(DownloadOrder) == 256);
static_assert(offsetof(DownloadOrder, path) == 128);

// 3350: upgrade one camera with the waiting image.
struct CameraUpgradeOrder {
    int32_t chnid;
    int32_t reset;
    char path[256];
};
static_assert(sizeof(CameraUpgradeOrder) == 264);
static_assert(offsetof(CameraUpgradeOrder, reset) == 4);
static_assert(offsetof(CameraUpgradeOrder, path) == 8);

// 8350: one camera's upgrade status.
struct CameraUpgradeResult {
    int32_t chnid;
    int32_t status;
};
static_assert(sizeof(CameraUpgradeResult) == 8);

inline constexpr webjson::WireField kCameraUpgradeResult[] = {
    WIRE_MEMBER(CameraUpgradeResult, chnid, "chnid", nullptr),
    WIRE_MEMBER(CameraUpgradeResult, status, "status", nullptr),
};
inline constexpr webjson::WireTable kCameraUpgradeResultTable =
    WIRE_TABLE(kCameraUpgradeResult, sizeof(CameraUpgradeResult));

// 6715 and each of the 64 of 8365: what an online upgrade offers.
struct UpgradeInfo {
    int32_t state;
    int32_t fileSize;
    char softversion[64];
    char url[128];
    char description[128];
};
static_assert(sizeof(UpgradeInfo) == 328);
static_assert(offsetof(UpgradeInfo, fileSize) == 4);
static_assert(offsetof(UpgradeInfo, softversion) == 8);
static_assert(offsetof(UpgradeInfo, url) == 72);
static_assert(offsetof(UpgradeInfo, description) == 200);

inline constexpr webjson::WireField kUpgradeInfo[] = {
    WIRE_MEMBER(UpgradeInfo, state, "state", nullptr),
    WIRE_MEMBER(UpgradeInfo, fileSize, "fileSize", nullptr),
    WIRE_MEMBER(UpgradeInfo, softversion, "softversion", nullptr),
    WIRE_MEMBER(UpgradeInfo, url, "url", nullptr),
    WIRE_MEMBER(UpgradeInfo, description, "description", nullptr),
};
inline constexpr webjson::WireTable kUpgradeInfoTable = WIRE_TABLE(kUpgradeInfo, sizeof(UpgradeInfo));
static_assert(webjson::wire_fields_fit(kUpgradeInfoTable));

enum { CAMERA_CHANNELS = 64 };

// 3365: the cameras to ask about, bit n = channel n.
struct CameraCheckOrder {
    uint32_t mask_low;
    uint32_t mask_high;
};
static_assert(sizeof(CameraCheckOrder) == 8);

// ---- device log ----

enum { LOG_SUB_TYPES_MAX = 100, LOG_PAGE_ENTRIES = 100, LOG_EXPORT_TEXT = 4096 };

// 3495 (search one page) and 3494 (export).
struct LogSearch {
    int32_t start_time;
    int32_t end_time;
    int32_t main_type;
    int32_t reserved0;
    int64_t sub_types[LOG_SUB_TYPES_MAX];
    int32_t sub_count;
    int32_t page;
    uint64_t chn_mask;
    int32_t no_chn;
    int32_t reserved1;
};
static_assert(sizeof(LogSearch) == 840);
static_assert(offsetof(LogSearch, main_type) == 8);
static_assert(offsetof(LogSearch, sub_types) == 16);
static_assert(offsetof(LogSearch, sub_count) == 816);
static_assert(offsetof(LogSearch, page) == 820);
static_assert(offsetof(LogSearch, chn_mask) == 824);
static_assert(offsetof(LogSearch, no_chn) == 832);

// 8495: one page of matching entries.
struct LogSearchReply {
    int32_t total;
    int32_t num;
    LogInfo entries[LOG_PAGE_ENTRIES];
};
static_assert(sizeof(LogSearchReply) == 67208);
static_assert(offsetof(LogSearchReply, entries) == 8);

// 8494: the file the daemon wrote the selected entries to. The file holds
// an int32 entry count, then per entry a LogInfo and its 4096-byte text.
struct LogExportReply {
    int32_t result;
    char path[64];
};
static_assert(sizeof(LogExportReply) == 68);
static_assert(offsetof(LogExportReply, path) == 4);

} // namespace maint
