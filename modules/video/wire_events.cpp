// Field tables of the snapshot, fisheye, regional counting and camera-side
// alarm payloads and replies.

#include "modules/video/wire_events.h"

namespace video {

namespace {

// Answers the motion area in this order. The area text goes out under the key "map", not "area".
// channel has a member but no entry, so it is never answered. Each entry has a null set name, so
// no request fills this struct through this table.
constexpr webjson::WireField kMotionAreaGet[] = {
    WIRE_MEMBER(MotionArea, area, "map", nullptr),
    WIRE_MEMBER(MotionArea, sensitivity, "sensitivity", nullptr),
    WIRE_MEMBER(MotionArea, result, "result", nullptr),
    WIRE_MEMBER(MotionArea, enable, "enable", nullptr),
    WIRE_MEMBER(MotionArea, modelType, "modelType", nullptr),
    WIRE_MEMBER(MotionArea, fishdisplay, "fishdisplay", nullptr),
    WIRE_MEMBER(MotionArea, fishtransfer, "fishtransfer", nullptr),
    WIRE_MEMBER(MotionArea, fishinstall, "fishinstall", nullptr),
};

// Only camId, enable, type, triActions and the 65-byte triChannels text at offset 24 are answered.
// unread0, unread20 and the three reserved bytes stay out of the reply.
constexpr webjson::WireField kCameraIoGet[] = {
    WIRE_MEMBER(CameraIoReply, camId, "camId", nullptr),
    WIRE_MEMBER(CameraIoReply, enable, "enable", nullptr),
    WIRE_MEMBER(CameraIoReply, type, "type", nullptr),
    WIRE_MEMBER(CameraIoReply, triActions, "triActions", nullptr),
    WIRE_MEMBER(CameraIoReply, triChannels, "triChannels", nullptr),
};

// Same shape as the I/O reply with the five volume words added. unread0, unread40 and reserved are
// skipped, so in the answer triActions (offset 36) and triChannels (offset 44) follow ongoingEvent
// directly.
constexpr webjson::WireField kVolumeGet[] = {
    WIRE_MEMBER(VolumeReply, camId, "camId", nullptr),
    WIRE_MEMBER(VolumeReply, enable, "enable", nullptr),
    WIRE_MEMBER(VolumeReply, type, "type", nullptr),
    WIRE_MEMBER(VolumeReply, volume, "volume", nullptr),
    WIRE_MEMBER(VolumeReply, duration, "duration", nullptr),
    WIRE_MEMBER(VolumeReply, onEvent, "onEvent", nullptr),
    WIRE_MEMBER(VolumeReply, offEvent, "offEvent", nullptr),
    WIRE_MEMBER(VolumeReply, ongoingEvent, "ongoingEvent", nullptr),
    WIRE_MEMBER(VolumeReply, triActions, "triActions", nullptr),
    WIRE_MEMBER(VolumeReply, triChannels, "triChannels", nullptr),
};

// result is answered second, right after chnid, although it is the last word of the struct at
// offset 16.
constexpr webjson::WireField kFisheyeModeGet[] = {
    WIRE_MEMBER(FisheyeMode, chnid, "chnid", nullptr),
    WIRE_MEMBER(FisheyeMode, result, "result", nullptr),
    WIRE_MEMBER(FisheyeMode, fishmount, "fishmount", nullptr),
    WIRE_MEMBER(FisheyeMode, fishdisplay, "fishdisplay", nullptr),
    WIRE_MEMBER(FisheyeMode, fishcorrect, "fishcorrect", nullptr),
};

// Mirrors the get table without result, so a request never fills the result word; that word only
// carries the reply.
constexpr webjson::WireField kFisheyeModeSet[] = {
    WIRE_MEMBER(FisheyeMode, chnid, nullptr, "chnid"),
    WIRE_MEMBER(FisheyeMode, fishmount, nullptr, "fishmount"),
    WIRE_MEMBER(FisheyeMode, fishdisplay, nullptr, "fishdisplay"),
    WIRE_MEMBER(FisheyeMode, fishcorrect, nullptr, "fishcorrect"),
};

// The texts are read without a presence check: absent is "(null)".
constexpr webjson::WireField kFisheyeConnection[] = {
    WIRE_MEMBER_NULL(FisheyeConnection, ddns, nullptr, "ddns"),
    WIRE_MEMBER_NULL(FisheyeConnection, ipaddr, nullptr, "ipaddr"),
    WIRE_MEMBER_NULL(FisheyeConnection, username, nullptr, "username"),
    WIRE_MEMBER_NULL(FisheyeConnection, password, nullptr, "password"),
    WIRE_MEMBER(FisheyeConnection, port, nullptr, "port"),
};

// Names only the three mode words. The connection member sits at offset 0 of FisheyeConnectionSet,
// so its fields keep the offsets of FisheyeConnection, and kFisheyeConnectionTable lines up with
// the first 260 bytes of the same block.
constexpr webjson::WireField kFisheyeConnectionSet[] = {
    WIRE_MEMBER(FisheyeConnectionSet, transfer, nullptr, "transfer"),
    WIRE_MEMBER(FisheyeConnectionSet, install, nullptr, "install"),
    WIRE_MEMBER(FisheyeConnectionSet, display, nullptr, "display"),
};

// The answer of the connection check: all five words in struct order, none of them taken from a
// request.
constexpr webjson::WireField kFisheyeCheckGet[] = {
    WIRE_MEMBER(FisheyeCheckReply, support, "support", nullptr),
    WIRE_MEMBER(FisheyeCheckReply, transfer, "transfer", nullptr),
    WIRE_MEMBER(FisheyeCheckReply, install, "install", nullptr),
    WIRE_MEMBER(FisheyeCheckReply, display, "display", nullptr),
    WIRE_MEMBER(FisheyeCheckReply, streamCnt, "streamCnt", nullptr),
};

// result has only a get name, so it is answered first but never taken from a request; each other
// number uses the same key both ways. region[4], copyChn and the effective schedule at offset 736
// are not in this table.
constexpr webjson::WireField kRegionalHead[] = {
    WIRE_MEMBER(RegionalBlock, result, "result", nullptr),
    WIRE_MEMBER(RegionalBlock, chnid, "chnid", "chnid"),
    WIRE_MEMBER(RegionalBlock, sensitivity, "sensitivity", "sensitivity"),
    WIRE_MEMBER(RegionalBlock, minObjX, "minObjX", "minObjX"),
    WIRE_MEMBER(RegionalBlock, minObjY, "minObjY", "minObjY"),
    WIRE_MEMBER(RegionalBlock, minObjWidth, "minObjWidth", "minObjWidth"),
    WIRE_MEMBER(RegionalBlock, minObjHeight, "minObjHeight", "minObjHeight"),
    WIRE_MEMBER(RegionalBlock, maxObjX, "maxObjX", "maxObjX"),
    WIRE_MEMBER(RegionalBlock, maxObjY, "maxObjY", "maxObjY"),
    WIRE_MEMBER(RegionalBlock, maxObjWidth, "maxObjWidth", "maxObjWidth"),
    WIRE_MEMBER(RegionalBlock, maxObjHeight, "maxObjHeight", "maxObjHeight"),
};

// Describes one RegionalArea of 156 bytes, not the region array. In a RegionalBlock, region[i]
// starts at 44 plus i times 156, so region[2] starts at 356. Both polygon texts use
// WIRE_MEMBER_NULL on both sides.
constexpr webjson::WireField kRegionalArea[] = {
    WIRE_MEMBER(RegionalArea, enable, "enable", "enable"),
    WIRE_MEMBER_NULL(RegionalArea, polygonX, "polygonX", "polygonX"),
    WIRE_MEMBER_NULL(RegionalArea, polygonY, "polygonY", "polygonY"),
    WIRE_MEMBER(RegionalArea, maxStayEnable, "maxStayEnable", "maxStayEnable"),
    WIRE_MEMBER(RegionalArea, maxStayValue, "maxStayValue", "maxStayValue"),
    WIRE_MEMBER(RegionalArea, minStayEnable, "minStayEnable", "minStayEnable"),
    WIRE_MEMBER(RegionalArea, minStayValue, "minStayValue", "minStayValue"),
    WIRE_MEMBER(RegionalArea, maxStayTimeEnable, "maxStayTimeEnable", "maxStayTimeEnable"),
    WIRE_MEMBER(RegionalArea, maxStayTimeValue, "maxStayTimeValue", "maxStayTimeValue"),
};

} // namespace

// WIRE_TABLE pairs each field array with the size of the struct it describes. Each static_assert
// below stops the build if wire_fields_fit rejects its table for that size.
constexpr webjson::WireTable kMotionAreaGetTable = WIRE_TABLE(kMotionAreaGet, sizeof(MotionArea));
constexpr webjson::WireTable kCameraIoGetTable = WIRE_TABLE(kCameraIoGet, sizeof(CameraIoReply));
constexpr webjson::WireTable kVolumeGetTable = WIRE_TABLE(kVolumeGet, sizeof(VolumeReply));
static_assert(webjson::wire_fields_fit(kMotionAreaGetTable));
static_assert(webjson::wire_fields_fit(kCameraIoGetTable));
static_assert(webjson::wire_fields_fit(kVolumeGetTable));

// The get and set tables of FisheyeMode share the 20-byte size because both name members of the
// same struct.
constexpr webjson::WireTable kFisheyeModeGetTable = WIRE_TABLE(kFisheyeModeGet, sizeof(FisheyeMode));
constexpr webjson::WireTable kFisheyeModeSetTable = WIRE_TABLE(kFisheyeModeSet, sizeof(FisheyeMode));
constexpr webjson::WireTable kFisheyeConnectionTable = WIRE_TABLE(kFisheyeConnection, sizeof(FisheyeConnection));
// The size is that of the whole 272-byte set block, so the mode words at offsets 260 to 268 lie
// inside it.
constexpr webjson::WireTable kFisheyeConnectionSetTable =
    WIRE_TABLE(kFisheyeConnectionSet, sizeof(FisheyeConnectionSet));
constexpr webjson::WireTable kFisheyeCheckGetTable = WIRE_TABLE(kFisheyeCheckGet, sizeof(FisheyeCheckReply));
constexpr webjson::WireTable kRegionalHeadTable = WIRE_TABLE(kRegionalHead, sizeof(RegionalBlock));
constexpr webjson::WireTable kRegionalAreaTable = WIRE_TABLE(kRegionalArea, sizeof(RegionalArea));
static_assert(webjson::wire_fields_fit(kFisheyeModeGetTable));
static_assert(webjson::wire_fields_fit(kFisheyeModeSetTable));
static_assert(webjson::wire_fields_fit(kFisheyeConnectionTable));
static_assert(webjson::wire_fields_fit(kFisheyeConnectionSetTable));
static_assert(webjson::wire_fields_fit(kFisheyeCheckGetTable));
static_assert(webjson::wire_fields_fit(kRegionalHeadTable));
static_assert(webjson::wire_fields_fit(kRegionalAreaTable));

} // namespace video
