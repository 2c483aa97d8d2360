#pragma once
// Field tables of the status replies whose members map one for one to JSON
// keys, in the order the pages answer them.

#include "json/fields.h"

namespace status {

using webjson::WireTable;

extern const WireTable kDiskUsageTable;   // 8306
extern const WireTable kNetIfTable;       // 8301
extern const WireTable kNetTrafficTable;  // 8302
extern const WireTable kOnlineUserTable;  // 6719
extern const WireTable kStreamStateTable; // a stream of 8300, after its "res"

// The store's alarm inputs and outputs as the alarm page lists them, before
// their live state.
extern const WireTable kAlarmInTable;
extern const WireTable kAlarmOutTable;

} // namespace status
