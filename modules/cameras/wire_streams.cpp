// Field tables of the stream, image, region, camera motion and auto-tracking
// records, each in the order its answer lists the members.

#include "modules/cameras/wire_streams.h"

namespace cameras {

using webjson::WireField;
using webjson::WireTable;

// Answer-only: each row has a key for writing and none for reading. Offsets are relative to the
// start of a StreamBlock, not of any record that holds one.
constexpr WireField kStreamBlock[] = {
    WIRE_MEMBER(StreamBlock, framerateMax, "framerateMax", nullptr),
    WIRE_MEMBER(StreamBlock, framerateMin, "framerateMin", nullptr),
    WIRE_MEMBER(StreamBlock, bitrateMax, "bitrateMax", nullptr),
    WIRE_MEMBER(StreamBlock, bitrateMin, "bitrateMin", nullptr),
    WIRE_MEMBER(StreamBlock, framerate, "framerate", nullptr),
    WIRE_MEMBER(StreamBlock, bitrate, "bitrate", nullptr),
    WIRE_MEMBER(StreamBlock, iframeinterval, "iframeinterval", nullptr),
    WIRE_MEMBER(StreamBlock, iframeIntervalMin, "iframeIntervalMin", nullptr),
    WIRE_MEMBER(StreamBlock, iframeIntervalMax, "iframeIntervalMax", nullptr),
    WIRE_MEMBER(StreamBlock, bitrateCtrl, "bitrateCtrl", nullptr),
};
constexpr WireTable kStreamBlockTable = WIRE_TABLE(kStreamBlock, sizeof(StreamBlock));
static_assert(webjson::wire_fields_fit(kStreamBlockTable));

// StreamReply is answered through four tables (head, kinds, smart, gop). Each is sized to the
// whole StreamReply, so its offsets count from the start of the reply.
constexpr WireField kStreamHead[] = {
    WIRE_MEMBER(StreamReply, stateCode, "stateCode", nullptr),
    WIRE_MEMBER(StreamReply, id, "id", nullptr),
};
// The head holds two rows, stateCode and then id.
constexpr WireTable kStreamHeadTable = WIRE_TABLE(kStreamHead, sizeof(StreamReply));
static_assert(webjson::wire_fields_fit(kStreamHeadTable));

// Keys need not match member paths: the nested members main.videoType and sub.videoType go out as
// "mainVideoType" and "subVideoType".
constexpr WireField kStreamKinds[] = {
    WIRE_MEMBER(StreamReply, subEnable, "subEnable", nullptr),
    WIRE_MEMBER(StreamReply, audioEnable, "audioEnable", nullptr),
    WIRE_MEMBER(StreamReply, videoTypeEnable, "videoTypeEnable", nullptr),
    WIRE_MEMBER(StreamReply, main.videoType, "mainVideoType", nullptr),
    WIRE_MEMBER(StreamReply, sub.videoType, "subVideoType", nullptr),
    WIRE_MEMBER(StreamReply, ipc_type, "ipc_type", nullptr),
};
constexpr WireTable kStreamKindsTable = WIRE_TABLE(kStreamKinds, sizeof(StreamReply));
static_assert(webjson::wire_fields_fit(kStreamKindsTable));

// Smart-stream support, state and level, answered for the main stream first and then for the sub
// stream.
constexpr WireField kStreamSmart[] = {
    WIRE_MEMBER(StreamReply, mainStream, "mainStream", nullptr),
    WIRE_MEMBER(StreamReply, subStream, "subStream", nullptr),
    WIRE_MEMBER(StreamReply, SupportSmartStream, "SupportSmartStream", nullptr),
    WIRE_MEMBER(StreamReply, SmartStream, "SmartStream", nullptr),
    WIRE_MEMBER(StreamReply, SmartStreamLevel, "SmartStreamLevel", nullptr),
    WIRE_MEMBER(StreamReply, SubSupportSmartStream, "SubSupportSmartStream", nullptr),
    WIRE_MEMBER(StreamReply, SubSmartStream, "SubSmartStream", nullptr),
    WIRE_MEMBER(StreamReply, SubSmartStreamLevel, "SubSmartStreamLevel", nullptr),
};
constexpr WireTable kStreamSmartTable = WIRE_TABLE(kStreamSmart, sizeof(StreamReply));
static_assert(webjson::wire_fields_fit(kStreamSmartTable));

// The three GOP values, main, sub and third, form the last group of the reply.
constexpr WireField kStreamGop[] = {
    WIRE_MEMBER(StreamReply, mainGop, "mainGop", nullptr),
    WIRE_MEMBER(StreamReply, subGop, "subGop", nullptr),
    WIRE_MEMBER(StreamReply, thirdGop, "thirdGop", nullptr),
};
// Like the other StreamReply groups, this table is sized by sizeof(StreamReply), so it must not be
// applied to a shorter buffer.
constexpr WireTable kStreamGopTable = WIRE_TABLE(kStreamGop, sizeof(StreamReply));
static_assert(webjson::wire_fields_fit(kStreamGopTable));

// The fields both requests fill from members; the constants of each column
// (-1, 0, 1) are set by the handlers.
constexpr WireField kStreamSet2010[] = {
    WIRE_MEMBER(StreamSet, videoTypeEnable, nullptr, "videoTypeEnable"),
    WIRE_MEMBER(StreamSet, subEnable, nullptr, "subEnable"),
    WIRE_MEMBER(StreamSet, fisheyeType, nullptr, "fisheyeType"),
    WIRE_MEMBER(StreamSet, mainVideoType, nullptr, "mainVideoType"),
    WIRE_MEMBER(StreamSet, mainResWidth, nullptr, "mainResWidth"),
    WIRE_MEMBER(StreamSet, mainResHeight, nullptr, "mainResHeight"),
    WIRE_MEMBER(StreamSet, mainFramerate, nullptr, "mainFramerate"),
    WIRE_MEMBER(StreamSet, mainBitrate, nullptr, "mainBitrate"),
    WIRE_MEMBER(StreamSet, mainIframeInterval, nullptr, "IframeInterval"),
    WIRE_MEMBER(StreamSet, mainBitrateControl, nullptr, "bitrateControl"),
    WIRE_MEMBER(StreamSet, SmartStream, nullptr, "SmartStream"),
    WIRE_MEMBER(StreamSet, SmartStreamLevel, nullptr, "SmartStreamLevel"),
    WIRE_MEMBER(StreamSet, recordtype, nullptr, "recordtype"),
    WIRE_MEMBER(StreamSet, etframerate, nullptr, "etframerate"),
    WIRE_MEMBER(StreamSet, etIframeinterval, nullptr, "etIframeinterval"),
    WIRE_MEMBER(StreamSet, etbitrate, nullptr, "etbitrate"),
    WIRE_MEMBER(StreamSet, subVideoType, nullptr, "subVideoType"),
    WIRE_MEMBER(StreamSet, subResWidth, nullptr, "subResWidth"),
    WIRE_MEMBER(StreamSet, subResHeight, nullptr, "subResHeight"),
    WIRE_MEMBER(StreamSet, subFramerate, nullptr, "subFramerate"),
    WIRE_MEMBER(StreamSet, subBitrate, nullptr, "subBitrate"),
    WIRE_MEMBER(StreamSet, subIframeInterval, nullptr, "subIframeInterval"),
    WIRE_MEMBER(StreamSet, subBitrateControl, nullptr, "SubBitrateControl"),
    WIRE_MEMBER(StreamSet, SubSmartStream, nullptr, "SubSmartStream"),
    WIRE_MEMBER(StreamSet, SubSmartStreamLevel, nullptr, "SubSmartStreamLevel"),
};
// A read-only table of 25 rows. Some keys differ from the member they fill: "IframeInterval" fills
// mainIframeInterval, "bitrateControl" fills mainBitrateControl, and "SubBitrateControl", with a
// capital S, fills subBitrateControl.
constexpr WireTable kStreamSet2010Table = WIRE_TABLE(kStreamSet2010, sizeof(StreamSet));
static_assert(webjson::wire_fields_fit(kStreamSet2010Table));

// Fills the same StreamSet as kStreamSet2010 from a different key set. It adds transmitProtocol
// and syncTime. It drops videoTypeEnable, fisheyeType, recordtype and the three et rows. It reads
// the two bitrate-control members from "mainBitrateControl" and "subBitrateControl". So 25 - 6 + 2
// = 21 rows, and a key read by one request's table may be ignored by the other's.
constexpr WireField kStreamSet2030[] = {
    WIRE_MEMBER(StreamSet, transmitProtocol, nullptr, "transmitProtocol"),
    WIRE_MEMBER(StreamSet, syncTime, nullptr, "syncTime"),
    WIRE_MEMBER(StreamSet, subEnable, nullptr, "subEnable"),
    WIRE_MEMBER(StreamSet, mainVideoType, nullptr, "mainVideoType"),
    WIRE_MEMBER(StreamSet, mainResWidth, nullptr, "mainResWidth"),
    WIRE_MEMBER(StreamSet, mainResHeight, nullptr, "mainResHeight"),
    WIRE_MEMBER(StreamSet, mainFramerate, nullptr, "mainFramerate"),
    WIRE_MEMBER(StreamSet, mainBitrate, nullptr, "mainBitrate"),
    WIRE_MEMBER(StreamSet, mainIframeInterval, nullptr, "IframeInterval"),
    WIRE_MEMBER(StreamSet, mainBitrateControl, nullptr, "mainBitrateControl"),
    WIRE_MEMBER(StreamSet, SmartStream, nullptr, "SmartStream"),
    WIRE_MEMBER(StreamSet, SmartStreamLevel, nullptr, "SmartStreamLevel"),
    WIRE_MEMBER(StreamSet, subVideoType, nullptr, "subVideoType"),
    WIRE_MEMBER(StreamSet, subResWidth, nullptr, "subResWidth"),
    WIRE_MEMBER(StreamSet, subResHeight, nullptr, "subResHeight"),
    WIRE_MEMBER(StreamSet, subFramerate, nullptr, "subFramerate"),
    WIRE_MEMBER(StreamSet, subBitrate, nullptr, "subBitrate"),
    WIRE_MEMBER(StreamSet, subIframeInterval, nullptr, "subIframeInterval"),
    WIRE_MEMBER(StreamSet, subBitrateControl, nullptr, "subBitrateControl"),
    WIRE_MEMBER(StreamSet, SubSmartStream, nullptr, "SubSmartStream"),
    WIRE_MEMBER(StreamSet, SubSmartStreamLevel, nullptr, "SubSmartStreamLevel"),
};
constexpr WireTable kStreamSet2030Table = WIRE_TABLE(kStreamSet2030, sizeof(StreamSet));
// Both StreamSet tables are checked separately, since each lists its own subset of the record.
static_assert(webjson::wire_fields_fit(kStreamSet2030Table));

// "maxShutter" is answered before "minShutter", as the page reads them.
constexpr WireField kImageModeEntry[] = {
    WIRE_MEMBER(ImageModeEntry, enable, "enable", "enable"),
    WIRE_MEMBER(ImageModeEntry, startHour, "startHour", "startHour"),
    WIRE_MEMBER(ImageModeEntry, startMinute, "startMinute", "startMinute"),
    WIRE_MEMBER(ImageModeEntry, endHour, "endHour", "endHour"),
    WIRE_MEMBER(ImageModeEntry, endMinute, "endMinute", "endMinute"),
    WIRE_MEMBER(ImageModeEntry, exposureLevel, "exposureLevel", "exposureLevel"),
    WIRE_MEMBER(ImageModeEntry, maxShutter, "maxShutter", "maxShutter"),
    WIRE_MEMBER(ImageModeEntry, minShutter, "minShutter", "minShutter"),
    WIRE_MEMBER(ImageModeEntry, gainLevel, "gainLevel", "gainLevel"),
    WIRE_MEMBER(ImageModeEntry, irCutLatency, "irCutLatency", "irCutLatency"),
    WIRE_MEMBER(ImageModeEntry, irCutState, "irCutState", "irCutState"),
    WIRE_MEMBER(ImageModeEntry, irLedState, "irLedState", "irLedState"),
    WIRE_MEMBER(ImageModeEntry, colorMode, "colorMode", "colorMode"),
};
// The same key serves reading and writing for every row, so one table both takes an entry from a
// request and answers it. Offsets are relative to one ImageModeEntry, not to the record holding
// the entries.
constexpr WireTable kImageModeEntryTable = WIRE_TABLE(kImageModeEntry, sizeof(ImageModeEntry));
static_assert(webjson::wire_fields_fit(kImageModeEntryTable));

constexpr WireField kRegionArea[] = {
    WIRE_MEMBER(RegionArea, enable, "enable", "enable"), WIRE_MEMBER(RegionArea, left, "left", "left"),
    WIRE_MEMBER(RegionArea, top, "top", "top"),          WIRE_MEMBER(RegionArea, right, "right", "right"),
    WIRE_MEMBER(RegionArea, bottom, "bottom", "bottom"),
};
// Five keys in both directions, with offsets within one RegionArea.
constexpr WireTable kRegionAreaTable = WIRE_TABLE(kRegionArea, sizeof(RegionArea));
static_assert(webjson::wire_fields_fit(kRegionAreaTable));

constexpr WireField kCameraMotionReply[] = {
    WIRE_MEMBER(CameraMotionReply, chnid, "chnid", nullptr),
    WIRE_MEMBER(CameraMotionReply, enable, "enable", nullptr),
    WIRE_MEMBER(CameraMotionReply, sensitivity, "sensitivity", nullptr),
    WIRE_MEMBER(CameraMotionReply, minsize, "minsize", nullptr),
    WIRE_MEMBER(CameraMotionReply, mintime, "mintime", nullptr),
    WIRE_MEMBER(CameraMotionReply, adaptability, "adaptability", nullptr),
    WIRE_MEMBER(CameraMotionReply, map_mask, "map_mask", nullptr),
};
// Answer-only. The request side has its own struct, CameraMotionSet, and its own table, so the
// offsets of the two sides come from different layouts even though the seven keys match.
constexpr WireTable kCameraMotionReplyTable = WIRE_TABLE(kCameraMotionReply, sizeof(CameraMotionReply));
static_assert(webjson::wire_fields_fit(kCameraMotionReplyTable));

constexpr WireField kCameraMotionSet[] = {
    WIRE_MEMBER(CameraMotionSet, chnid, nullptr, "chnid"),
    WIRE_MEMBER(CameraMotionSet, enable, nullptr, "enable"),
    WIRE_MEMBER(CameraMotionSet, sensitivity, nullptr, "sensitivity"),
    WIRE_MEMBER(CameraMotionSet, minsize, nullptr, "minsize"),
    WIRE_MEMBER(CameraMotionSet, mintime, nullptr, "mintime"),
    WIRE_MEMBER(CameraMotionSet, adaptability, nullptr, "adaptability"),
    WIRE_MEMBER(CameraMotionSet, map_mask, nullptr, "map_mask"),
};
// The request-only counterpart of kCameraMotionReplyTable: the same seven keys, read into a
// CameraMotionSet.
constexpr WireTable kCameraMotionSetTable = WIRE_TABLE(kCameraMotionSet, sizeof(CameraMotionSet));
static_assert(webjson::wire_fields_fit(kCameraMotionSetTable));

constexpr WireField kTextQuery[] = {
    WIRE_MEMBER(TextQuery, chnid, nullptr, "chnid"),
    WIRE_MEMBER(TextQuery, mainType, nullptr, "mainType"),
    WIRE_MEMBER(TextQuery, subType, nullptr, "subType"),
    WIRE_MEMBER(TextQuery, time, nullptr, "time"),
};
// Request-only: chnid, mainType, subType and time are read into a TextQuery, and nothing is
// answered from it.
constexpr WireTable kTextQueryTable = WIRE_TABLE(kTextQuery, sizeof(TextQuery));
static_assert(webjson::wire_fields_fit(kTextQueryTable));

constexpr WireField kAutoTrackingReply[] = {
    WIRE_MEMBER(AutoTrackingReply, chnid, "chnid", nullptr),
    WIRE_MEMBER(AutoTrackingReply, enable, "enable", nullptr),
    WIRE_MEMBER(AutoTrackingReply, show, "show", nullptr),
    WIRE_MEMBER(AutoTrackingReply, sensitivity, "sensitivity", nullptr),
    WIRE_MEMBER(AutoTrackingReply, time, "time", nullptr),
    WIRE_MEMBER(AutoTrackingReply, manual_tracking, "manual_tracking", nullptr),
    WIRE_MEMBER(AutoTrackingReply, zoom_mode, "zoom_mode", nullptr),
    WIRE_MEMBER(AutoTrackingReply, zoom_number, "zoom_number", nullptr),
    WIRE_MEMBER(AutoTrackingReply, area, "area", nullptr),
    WIRE_MEMBER(AutoTrackingReply, humanVehicleSupport, "humanVehicleSupport", nullptr),
    WIRE_MEMBER(AutoTrackingReply, trackingObject, "trackingObject", nullptr),
    WIRE_MEMBER(AutoTrackingReply, reportMotion, "reportMotion", nullptr),
};
// Twelve answer keys, ending with reportMotion, which kAutoTrackingSetTable does not read.
constexpr WireTable kAutoTrackingReplyTable = WIRE_TABLE(kAutoTrackingReply, sizeof(AutoTrackingReply));
static_assert(webjson::wire_fields_fit(kAutoTrackingReplyTable));

// "reportMotion" is set by the handler: only its low byte goes out.
constexpr WireField kAutoTrackingSet[] = {
    WIRE_MEMBER(AutoTrackingSet, chnid, nullptr, "chnid"),
    WIRE_MEMBER(AutoTrackingSet, enable, nullptr, "enable"),
    WIRE_MEMBER(AutoTrackingSet, show, nullptr, "show"),
    WIRE_MEMBER(AutoTrackingSet, sensitivity, nullptr, "sensitivity"),
    WIRE_MEMBER(AutoTrackingSet, time, nullptr, "time"),
    WIRE_MEMBER(AutoTrackingSet, manual_tracking, nullptr, "manual_tracking"),
    WIRE_MEMBER(AutoTrackingSet, zoom_mode, nullptr, "zoom_mode"),
    WIRE_MEMBER(AutoTrackingSet, zoom_number, nullptr, "zoom_number"),
    WIRE_MEMBER(AutoTrackingSet, area, nullptr, "area"),
    WIRE_MEMBER(AutoTrackingSet, humanVehicleSupport, nullptr, "humanVehicleSupport"),
    WIRE_MEMBER(AutoTrackingSet, trackingObject, nullptr, "trackingObject"),
};
// Eleven request keys: the reply's list without reportMotion, so a request's "reportMotion" key is
// not read through this table.
constexpr WireTable kAutoTrackingSetTable = WIRE_TABLE(kAutoTrackingSet, sizeof(AutoTrackingSet));
static_assert(webjson::wire_fields_fit(kAutoTrackingSetTable));

} // namespace cameras
