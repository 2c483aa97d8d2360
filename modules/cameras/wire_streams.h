#pragma once
// Daemon payloads and replies of the camera streams, image schedules,
// regions, camera motion and auto tracking. Little-endian int32 fields and
// zero-padded texts, laid out the same on 32-bit ARM and x86-64.

#include "json/fields.h"
#include "store/store.h"

#include <cstddef>
#include <cstdint>

namespace cameras {

// ---- streams (3203, 3204 and their replies) ----

enum { STREAM_RES_NUM = 24 };

// One stream's capabilities and current settings, twice in the 8204 reply.
struct StreamBlock {
    int32_t res[STREAM_RES_NUM][2]; // width, height
    int32_t framerateMax;
    int32_t framerateMin;
    int32_t bitrateMax;
    int32_t bitrateMin;
    int32_t videoType;
    int32_t curWidth;
    int32_t curHeight;
    int32_t framerate;
    int32_t bitrate;
    int32_t iframeinterval;
    int32_t bitrateCtrl;
    int32_t iframeIntervalMin;
    int32_t iframeIntervalMax;
};
static_assert(sizeof(StreamBlock) == 244);
static_assert(offsetof(StreamBlock, framerateMax) == 192);
static_assert(offsetof(StreamBlock, videoType) == 208);
static_assert(offsetof(StreamBlock, curWidth) == 212);
static_assert(offsetof(StreamBlock, framerate) == 220);
static_assert(offsetof(StreamBlock, iframeIntervalMax) == 240);

struct StreamReply {
    int32_t stateCode; // 0: the camera answered
    int32_t id;
    StreamBlock main;
    StreamBlock sub;
    int32_t subEnable;
    int32_t audioEnable;
    int32_t videoTypeEnable;
    int32_t ipc_type;
    int32_t mainStream;
    int32_t subStream;
    int32_t SupportSmartStream;
    int32_t SmartStream;
    int32_t SmartStreamLevel;
    int32_t SubSupportSmartStream;
    int32_t SubSmartStream;
    int32_t SubSmartStreamLevel;
    int32_t mainGop;
    int32_t subGop;
    int32_t thirdGop;
    char reserved[64];
};
static_assert(sizeof(StreamReply) == 620);
static_assert(offsetof(StreamReply, main) == 8);
static_assert(offsetof(StreamReply, sub) == 252);
static_assert(offsetof(StreamReply, subEnable) == 496);
static_assert(offsetof(StreamReply, ipc_type) == 508);
static_assert(offsetof(StreamReply, SupportSmartStream) == 520);
static_assert(offsetof(StreamReply, SubSmartStreamLevel) == 540);
static_assert(offsetof(StreamReply, mainGop) == 544);
static_assert(offsetof(StreamReply, thirdGop) == 552);
static_assert(offsetof(StreamReply, reserved) == 556);

// Stream-settings request (3203); -1 leaves a camera setting as it is.
struct StreamSet {
    char mask[68]; // 64 characters '0'/'1', terminated
    int32_t transmitProtocol;
    int32_t syncTime;
    int32_t reserved0;
    int32_t videoTypeEnable;
    int32_t subEnable;
    int32_t fisheyeType;
    int32_t reserved1;
    int32_t mainVideoType;
    int32_t mainResWidth;
    int32_t mainResHeight;
    int32_t mainFramerate;
    int32_t mainBitrate;
    int32_t mainIframeInterval;
    int32_t mainBitrateControl;
    int32_t SmartStream;
    int32_t SmartStreamLevel;
    int32_t recordtype;
    int32_t etframerate;
    int32_t etIframeinterval;
    int32_t etbitrate;
    int32_t reserved2;
    int32_t subVideoType;
    int32_t subResWidth;
    int32_t subResHeight;
    int32_t subFramerate;
    int32_t subBitrate;
    int32_t subIframeInterval;
    int32_t subBitrateControl;
    int32_t SubSmartStream;
    int32_t SubSmartStreamLevel;
    int32_t reserved3[4];
};
static_assert(sizeof(StreamSet) == 204);
static_assert(offsetof(StreamSet, transmitProtocol) == 68);
static_assert(offsetof(StreamSet, reserved0) == 76);
static_assert(offsetof(StreamSet, videoTypeEnable) == 80);
static_assert(offsetof(StreamSet, reserved1) == 92);
static_assert(offsetof(StreamSet, mainVideoType) == 96);
static_assert(offsetof(StreamSet, SmartStreamLevel) == 128);
static_assert(offsetof(StreamSet, recordtype) == 132);
static_assert(offsetof(StreamSet, etbitrate) == 144);
static_assert(offsetof(StreamSet, reserved2) == 148);
static_assert(offsetof(StreamSet, subVideoType) == 152);
static_assert(offsetof(StreamSet, SubSmartStreamLevel) == 184);
static_assert(offsetof(StreamSet, reserved3) == 188);

// ---- image modes (3278 / 8278, 3279) ----

enum { IMAGE_MODE_ENTRIES = 7, IMAGE_MODE_WINDOWS = 10 };

struct ImageModeEntry {
    int32_t set; // 1 when the entry carries values
    int32_t enable;
    int32_t startHour;
    int32_t startMinute;
    int32_t endHour;
    int32_t endMinute;
    int32_t exposureLevel;
    int32_t minShutter;
    int32_t maxShutter;
    int32_t gainLevel;
    int32_t irCutLatency;
    int32_t irCutState;
    int32_t irLedState;
    int32_t colorMode;
};
static_assert(sizeof(ImageModeEntry) == 56);

struct ImageModeWindow {
    char startTime[32];
    char endTime[32];
    int32_t templateId;
};
static_assert(sizeof(ImageModeWindow) == 68);

struct ImageModeRecord {
    int32_t channel;
    ImageModeEntry entry[IMAGE_MODE_ENTRIES];
    int32_t hasSche;
    ImageModeWindow window[IMAGE_MODE_WINDOWS];
    int32_t reserved;
};
static_assert(sizeof(ImageModeRecord) == 1084);
static_assert(offsetof(ImageModeRecord, entry) == 4);
static_assert(offsetof(ImageModeRecord, hasSche) == 396);
static_assert(offsetof(ImageModeRecord, window) == 400);
static_assert(offsetof(ImageModeRecord, reserved) == 1080);

// ---- regions of interest (3271 / 8271, 3288, 3284) ----

enum { REGION_AREAS = 16 };

struct RegionArea {
    int32_t enable;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(RegionArea) == 20);

struct RegionSet {
    int32_t channels[64]; // the targets, in request order
    int32_t enable;
    int32_t count;
    RegionArea area[REGION_AREAS];
};
static_assert(sizeof(RegionSet) == 584);
static_assert(offsetof(RegionSet, enable) == 256);
static_assert(offsetof(RegionSet, count) == 260);
static_assert(offsetof(RegionSet, area) == 264);

struct RegionReply {
    int32_t channel;
    int32_t enable;
    int32_t reserved;
    char sdkversion[32];
    RegionArea area[REGION_AREAS];
};
static_assert(sizeof(RegionReply) == 364);
static_assert(offsetof(RegionReply, sdkversion) == 12);
static_assert(offsetof(RegionReply, area) == 44);

struct AreaDelete {
    int32_t chan_id;
    int32_t area_id;
};
static_assert(sizeof(AreaDelete) == 8);

// ---- camera week schedules (3273/3275/3277 and 3281/3282/3283) ----

// Exposure schedule: slots of their own, no day words.
struct ExposureSlot {
    char startTime[32];
    char endTime[32];
    int32_t actionType;
    int32_t exposureTime;
    int32_t gainLevel;
};
static_assert(sizeof(ExposureSlot) == 76);

struct ExposureSchedule {
    ExposureSlot day[8][48];
};
static_assert(sizeof(ExposureSchedule) == 8 * 3648);

// Both set payloads are cut at the length of their get reply, which falls
// inside day 7; the full records are kept here and the send is cut.
struct ActionScheduleReply {
    int32_t channel;
    week_schedule schedule;
};
static_assert(sizeof(ActionScheduleReply) == 26180);
static_assert(offsetof(ActionScheduleReply, schedule) == 4);

struct ActionScheduleSet {
    int32_t channels[64];
    week_schedule schedule;
};
static_assert(offsetof(ActionScheduleSet, schedule) == 256);

struct ExposureScheduleReply {
    int32_t channel;
    ExposureSchedule schedule;
};
static_assert(sizeof(ExposureScheduleReply) == 29188);

struct ExposureScheduleSet {
    int32_t channels[64];
    ExposureSchedule schedule;
};
static_assert(offsetof(ExposureScheduleSet, schedule) == 256);

enum { ACTION_SCHEDULE_SEND = 26180, EXPOSURE_SCHEDULE_SEND = 29188 };

// ---- camera motion (3358 / 8358, 3366) ----

struct CameraMotionReply {
    int32_t chnid;
    int32_t enable;
    int32_t sensitivity;
    int32_t minsize;
    int32_t mintime;
    int32_t adaptability;
    char map_mask[300];
    week_schedule effective;
    int32_t isNtPlatform;
};
static_assert(sizeof(CameraMotionReply) == 26504);
static_assert(offsetof(CameraMotionReply, map_mask) == 24);
static_assert(offsetof(CameraMotionReply, effective) == 324);
static_assert(offsetof(CameraMotionReply, isNtPlatform) == 26500);

struct CameraMotionSet {
    uint64_t copy_mask;
    int32_t chnid;
    int32_t enable;
    int32_t sensitivity;
    int32_t minsize;
    int32_t mintime;
    int32_t adaptability;
    char map_mask[300];
    week_schedule effective;
    int32_t reserved;
};
static_assert(sizeof(CameraMotionSet) == 26512);
static_assert(offsetof(CameraMotionSet, chnid) == 8);
static_assert(offsetof(CameraMotionSet, map_mask) == 32);
static_assert(offsetof(CameraMotionSet, effective) == 332);
static_assert(offsetof(CameraMotionSet, reserved) == 26508);

// ---- text query (3360; the reply 8360 is a text) ----

struct TextQuery {
    int32_t chnid;
    int32_t mainType;
    int32_t subType;
    char time[64];
};
static_assert(sizeof(TextQuery) == 76);

// ---- auto tracking (3294 / 8294, 3375) ----

struct AutoTrackingReply {
    int32_t chnid;
    int32_t enable;
    int32_t show;
    int32_t sensitivity;
    int32_t time;
    int32_t manual_tracking;
    int32_t zoom_mode;
    int32_t zoom_number;
    week_schedule schedule;
    char area[300];
    int32_t humanVehicleSupport;
    int32_t trackingObject;
    int32_t reportMotion;
};
static_assert(sizeof(AutoTrackingReply) == 26520);
static_assert(offsetof(AutoTrackingReply, zoom_number) == 28);
static_assert(offsetof(AutoTrackingReply, schedule) == 32);
static_assert(offsetof(AutoTrackingReply, area) == 26208);
static_assert(offsetof(AutoTrackingReply, humanVehicleSupport) == 26508);
static_assert(offsetof(AutoTrackingReply, reportMotion) == 26516);

struct AutoTrackingSet {
    uint64_t chn_mask;
    int32_t chnid;
    int32_t enable;
    int32_t show;
    int32_t sensitivity;
    int32_t time;
    int32_t manual_tracking;
    int32_t zoom_mode;
    int32_t zoom_number;
    week_schedule schedule;
    char area[300];
    int32_t humanVehicleSupport;
    int32_t trackingObject;
    int32_t reportMotion; // only its low byte is set
};
static_assert(sizeof(AutoTrackingSet) == 26528);
static_assert(offsetof(AutoTrackingSet, chnid) == 8);
static_assert(offsetof(AutoTrackingSet, zoom_number) == 36);
static_assert(offsetof(AutoTrackingSet, schedule) == 40);
static_assert(offsetof(AutoTrackingSet, area) == 26216);
static_assert(offsetof(AutoTrackingSet, humanVehicleSupport) == 26516);
static_assert(offsetof(AutoTrackingSet, reportMotion) == 26524);

// ---- field tables (wire_streams.cpp) ----

// "main"/"sub" objects of a stream block, in answer order (no "curRes", "res").
extern const webjson::WireTable kStreamBlockTable;
// The 8204 members before and after "name" and the store members, in answer order.
extern const webjson::WireTable kStreamHeadTable;    // stateCode, id
extern const webjson::WireTable kStreamKindsTable;   // subEnable .. ipc_type
extern const webjson::WireTable kStreamSmartTable;   // mainStream .. SubSmartStreamLevel
extern const webjson::WireTable kStreamGopTable;     // mainGop, subGop, thirdGop
extern const webjson::WireTable kStreamSet2010Table; // the keys of "/2010"
extern const webjson::WireTable kStreamSet2030Table; // the keys of "/2030"
// One image-mode entry (without its set flag), answer order.
extern const webjson::WireTable kImageModeEntryTable;
extern const webjson::WireTable kRegionAreaTable;
// Camera motion: the six integers and the map (reply and set payload).
extern const webjson::WireTable kCameraMotionReplyTable;
extern const webjson::WireTable kCameraMotionSetTable;
extern const webjson::WireTable kTextQueryTable;
// Auto tracking: the members before "schedule" in answer order (reply), and
// the integers and area of the set payload.
extern const webjson::WireTable kAutoTrackingReplyTable;
extern const webjson::WireTable kAutoTrackingSetTable;

} // namespace cameras
