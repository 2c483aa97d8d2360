#pragma once
// Field tables of the playback replies answered member for member.

#include "json/fields.h"

namespace playback {

// The 1476-byte stream-address record of 8503: the camera's URLs ("ipc")
// and the recorder's own stream parameters ("nvr"), in answer order.
extern const webjson::WireTable kStreamIpcTable;
extern const webjson::WireTable kStreamNvrTable;

} // namespace playback
