#pragma once
// Field tables of the playback replies answered member for member.

#include "json/fields.h"

namespace playback {

// The 1476-byte stream-address record of 8503: the camera's URLs ("ipc")
// and the recorder's own stream parameters ("nvr"), in answer order.
extern const webjson::WireTable kStreamIpcTable;
extern const webjson::WireTable kStreamNvrTable;

// One section of a search reply (6159, 6161).
extern const webjson::WireTable kSearchSectionTable;
// The live stream of 8500, after its status.
extern const webjson::WireTable kLiveReplyTable;
// The picture colours: answered from 8002 after its status, and the record
// of 1205 filled from "/3001".
extern const webjson::WireTable kColourReplyTable;
extern const webjson::WireTable kPictureColourTable;
// The external ports of 8506.
extern const webjson::WireTable kExternPortsTable;
// Transcoding: the requests 1176 and 1177 and the state their replies carry.
extern const webjson::WireTable kTranscodingTable;
extern const webjson::WireTable kTranscodingQueryTable;
extern const webjson::WireTable kTranscodingStateTable;

} // namespace playback
