#pragma once
// Field tables of the storage module's payloads, replies and the eSATA
// backup record as the pages read and write them.

#include "json/fields.h"

namespace storage {

extern const webjson::WireTable kDiskPropertyTable;   // 3435 from "/6101"
extern const webjson::WireTable kRebuildTable;        // 3425 from "/6107"
extern const webjson::WireTable kRecycleTable;        // 3475 and 8431
extern const webjson::WireTable kShareSearchTable;    // 3440 from "/6202"
extern const webjson::WireTable kQuotaEntryTable;     // 3530 and 8529 entries
extern const webjson::WireTable kEsataBackupTable;    // the store record, "/6220" and "/6221"
extern const webjson::WireTable kFormatProgressTable; // 8540

} // namespace storage
