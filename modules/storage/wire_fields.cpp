/*
 * Field tables that map the storage module's daemon records to and from the pages' JSON keys, each
 * member listed with its answer key and then its request key. A null request key leaves that
 * member as the zeroed payload had it, which is how exchange_body fills a request. The tables are
 * built at compile time, each paired with its record's size, and are checked together at the end.
 */
#include "modules/storage/wire_fields.h"

#include "modules/storage/wire.h"
#include "store/records/storage.h"

namespace storage {
namespace {

// Body of "/6101": the page's "portId" and "private" land in port and is_private, and all four
// members are both read and answered.
constexpr webjson::WireField kDiskProperty[] = {
    WIRE_MEMBER(DiskPropertyNotice, port, "portId", "portId"),
    WIRE_MEMBER(DiskPropertyNotice, property, "property", "property"),
    WIRE_MEMBER(DiskPropertyNotice, group, "group", "group"),
    WIRE_MEMBER(DiskPropertyNotice, is_private, "private", "private"),
};

constexpr webjson::WireField kRebuild[] = {
    WIRE_MEMBER(RebuildRequest, diskport, "diskport", "diskport"),
    WIRE_MEMBER(RebuildRequest, raidport, "raidport", "raidport"),
};

constexpr webjson::WireField kRecycle[] = {
    WIRE_MEMBER(RecycleMode, mode, "mode", "mode"),
    WIRE_MEMBER(RecycleMode, esata, "esata", "esata"),
};

// The "serverAddr" text fills the 64-byte server field of the 3440 search.
constexpr webjson::WireField kShareSearch[] = {
    WIRE_MEMBER(ShareSearch, port, "port", "port"),
    WIRE_MEMBER(ShareSearch, server, "serverAddr", "serverAddr"),
};

// Answer order of "/6208"; the request fills only channel and the quotas.
constexpr webjson::WireField kQuotaEntry[] = {
    WIRE_MEMBER(QuotaEntry, channel, "channel", "channel"),
    WIRE_MEMBER(QuotaEntry, video_used, "video_used", nullptr),
    WIRE_MEMBER(QuotaEntry, video_quota, "video_quota", "video_quota"),
    WIRE_MEMBER(QuotaEntry, picture_used, "picture_used", nullptr),
    WIRE_MEMBER(QuotaEntry, picture_quota, "picture_quota", "picture_quota"),
};

// Answer order of "/6220".
constexpr webjson::WireField kEsataBackup[] = {
    WIRE_MEMBER(esata_auto_backup, enable, "enable", "enable"),
    WIRE_MEMBER(esata_auto_backup, streamType, "streamType", "streamType"),
    WIRE_MEMBER(esata_auto_backup, fileType, "fileType", "fileType"),
    WIRE_MEMBER(esata_auto_backup, recycle, "recycle", "recycle"),
    WIRE_MEMBER(esata_auto_backup, channel, "channel", "channel"),
    WIRE_MEMBER(esata_auto_backup, backupTime, "backupTime", "backupTime"),
    WIRE_MEMBER(esata_auto_backup, device, "device", "device"),
    WIRE_MEMBER(esata_auto_backup, port, "port", "port"),
};

// This table is only ever answered: no member has a request key. The listed order, with percent
// last, is the answer's order rather than the record's.
constexpr webjson::WireField kFormatProgress[] = {
    WIRE_MEMBER(FormatProgress, status, "status", nullptr),
    WIRE_MEMBER(FormatProgress, port, "port", nullptr),
    WIRE_MEMBER(FormatProgress, type, "type", nullptr),
    WIRE_MEMBER(FormatProgress, percent, "percent", nullptr),
};

} // namespace

// These are defined outside the unnamed namespace, after wire_fields.h declared them extern, so
// they keep external linkage and the other storage files can use them.
constexpr webjson::WireTable kDiskPropertyTable = WIRE_TABLE(kDiskProperty, sizeof(DiskPropertyNotice));
constexpr webjson::WireTable kRebuildTable = WIRE_TABLE(kRebuild, sizeof(RebuildRequest));
constexpr webjson::WireTable kRecycleTable = WIRE_TABLE(kRecycle, sizeof(RecycleMode));
constexpr webjson::WireTable kShareSearchTable = WIRE_TABLE(kShareSearch, sizeof(ShareSearch));
constexpr webjson::WireTable kQuotaEntryTable = WIRE_TABLE(kQuotaEntry, sizeof(QuotaEntry));
constexpr webjson::WireTable kEsataBackupTable = WIRE_TABLE(kEsataBackup, sizeof(esata_auto_backup));
constexpr webjson::WireTable kFormatProgressTable = WIRE_TABLE(kFormatProgress, sizeof(FormatProgress));

// A table that fails wire_fields_fit against its record size stops the build.
static_assert(webjson::wire_fields_fit(kDiskPropertyTable) && webjson::wire_fields_fit(kRebuildTable) &&
              webjson::wire_fields_fit(kRecycleTable) && webjson::wire_fields_fit(kShareSearchTable) &&
              webjson::wire_fields_fit(kQuotaEntryTable) && webjson::wire_fields_fit(kEsataBackupTable) &&
              webjson::wire_fields_fit(kFormatProgressTable));

} // namespace storage
