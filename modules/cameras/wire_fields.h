#pragma once
// Field tables of the camera relays (see json/fields.h).

#include "json/fields.h"

namespace cameras {

using webjson::WireField;
using webjson::WireTable;

// The 228-byte image-enhancement block (after the channel of 8221, after the
// channel list of 3280).
extern const WireTable kImageEnhanceTable;
// The 360-byte image-display record (8223 reply and 3224 payload).
extern const WireTable kImageDisplayTable;

// Records with a struct of their own, in answer order.
extern const WireTable kCommonParamReplyTable; // 8225
extern const WireTable kCommonParamGetTable;   // 3225: no value
extern const WireTable kCommonParamSetTable;   // 3226
extern const WireTable kIpcIdentityTable;      // 7505 records, 7507
extern const WireTable kWatermarkReplyTable;   // 6213
extern const WireTable kEventStreamTable;      // 6217 and 1218
extern const WireTable kNightModeTable;        // 6219
extern const WireTable kSystemInfoTable;       // 8376 (its head)
extern const WireTable kCustomParamReplyTable; // 8377
extern const WireTable kAudioSetTable;         // 3372: the configuration keys

} // namespace cameras
