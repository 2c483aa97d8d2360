#pragma once
// Field tables of the PTZ module's records whose members map one for one to
// JSON keys.

#include "json/fields.h"

namespace ptz {

using webjson::WireTable;

// 6270 reply (answered from "status" to "fanWorkingMode") and 1271 payload
// (filled from "chnId" to "fanWorkingMode"; "channelMask" is cut apart).
extern const WireTable kPtzBasicTable;
// 1251 and 1253 payloads, filled from "channelId" to "streamId"; the preset
// and its name are the preset request's own.
extern const WireTable kPtzCommandTable;
// 1257, 1260 and 1261 payloads, filled from "chn", "tourid", "fisheyeType"
// and "streamId".
extern const WireTable kTourControlTable;

} // namespace ptz
