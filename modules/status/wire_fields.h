#pragma once
// Field tables of the status replies whose members map one for one to JSON
// keys, in the order the pages answer them.

#include "json/fields.h"

namespace status {

using webjson::WireTable;

extern const WireTable kDiskUsageTable;  // 8306
extern const WireTable kNetIfTable;      // 8301
extern const WireTable kNetTrafficTable; // 8302
extern const WireTable kOnlineUserTable; // 6719

} // namespace status
