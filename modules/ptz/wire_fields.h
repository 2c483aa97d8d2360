#pragma once
// Field tables of the PTZ module's records whose members map one for one to
// JSON keys.

#include "json/fields.h"

namespace ptz {

using webjson::WireTable;

// 6270 reply (answered from "status" to "fanWorkingMode") and 1271 payload
// (filled from "chnId" to "fanWorkingMode"; "channelMask" is cut apart).
extern const WireTable kPtzBasicTable;

} // namespace ptz
