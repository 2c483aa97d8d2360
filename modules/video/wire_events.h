#pragma once
// Daemon payloads and replies of the snapshot, exception, fisheye, regional
// counting and camera-side alarm requests. Little-endian int32 words and
// char arrays, laid out alike on 32-bit ARM and x86-64.

#include "json/fields.h"
#include "store/store.h"

#include <cstddef>
#include <cstdint>

namespace video {

// ---- snapshots ----

// Channels whose snapshot settings or schedules changed (1311, 1312).
struct SnapshotChannels {
    int32_t channel[64];
    int32_t count;
};
static_assert(sizeof(SnapshotChannels) == 260);
static_assert(offsetof(SnapshotChannels, count) == 256);

// Start (1) or stop (0) snapshots on the flagged channels now (1313).
struct SnapshotStartStop {
    int32_t start;
    int32_t flag[64];
};
static_assert(sizeof(SnapshotStartStop) == 260);
static_assert(offsetof(SnapshotStartStop, flag) == 4);

// ---- camera-side alarms and the motion area ----

// Motion area as a camera reports it (reply 8206) and as it is sent (3207).
struct MotionArea {
    int32_t enable;
    char area[300];
    int32_t sensitivity;
    int32_t channel;
    int32_t result;
    int32_t modelType;
    int32_t fishdisplay;
    int32_t fishtransfer;
    int32_t fishinstall;
};
static_assert(sizeof(MotionArea) == 332);
static_assert(offsetof(MotionArea, area) == 4);
static_assert(offsetof(MotionArea, sensitivity) == 304);
static_assert(offsetof(MotionArea, channel) == 308);
static_assert(offsetof(MotionArea, result) == 312);
static_assert(offsetof(MotionArea, modelType) == 316);
static_assert(offsetof(MotionArea, fishinstall) == 328);

// Camera I/O alarm settings to the camera (3214).
struct CameraIoSet {
    int32_t camId;
    int32_t enable;
    int32_t type;
};
static_assert(sizeof(CameraIoSet) == 12);

// Audio-volume alarm settings to the camera (3216).
struct VolumeSet {
    int32_t camId;
    int32_t enable;
    int32_t type;
    int32_t volume;
    int32_t duration;
    int32_t onEvent;
    int32_t offEvent;
    int32_t ongoingEvent;
};
static_assert(sizeof(VolumeSet) == 32);
static_assert(offsetof(VolumeSet, ongoingEvent) == 28);

// Camera I/O alarm as the camera reports it (8213).
struct CameraIoReply {
    int32_t unread0;
    int32_t camId;
    int32_t enable;
    int32_t type;
    int32_t triActions;
    int32_t unread20;
    char triChannels[65];
    char reserved[3];
};
static_assert(sizeof(CameraIoReply) == 92);
static_assert(offsetof(CameraIoReply, triActions) == 16);
static_assert(offsetof(CameraIoReply, triChannels) == 24);

// Audio-volume alarm as the camera reports it (8215).
struct VolumeReply {
    int32_t unread0;
    int32_t camId;
    int32_t enable;
    int32_t type;
    int32_t volume;
    int32_t duration;
    int32_t onEvent;
    int32_t offEvent;
    int32_t ongoingEvent;
    int32_t triActions;
    int32_t unread40;
    char triChannels[65];
    char reserved[3];
};
static_assert(sizeof(VolumeReply) == 112);
static_assert(offsetof(VolumeReply, ongoingEvent) == 32);
static_assert(offsetof(VolumeReply, triActions) == 36);
static_assert(offsetof(VolumeReply, triChannels) == 44);

// Field tables: the answers of "/6098", "/6090", "/6092".
extern const webjson::WireTable kMotionAreaGetTable;
extern const webjson::WireTable kCameraIoGetTable;
extern const webjson::WireTable kVolumeGetTable;

// ---- fisheye ----

// Fisheye mode (payload 3231, reply 8232; result in the reply only).
struct FisheyeMode {
    int32_t chnid;
    int32_t fishmount;
    int32_t fishdisplay;
    int32_t fishcorrect;
    int32_t result;
};
static_assert(sizeof(FisheyeMode) == 20);
static_assert(offsetof(FisheyeMode, result) == 16);

// Fisheye connection to check (3373), and to set with its modes (3374).
struct FisheyeConnection {
    char ddns[64];
    char ipaddr[64];
    char username[64];
    char password[64];
    int32_t port;
};
static_assert(sizeof(FisheyeConnection) == 260);
static_assert(offsetof(FisheyeConnection, ipaddr) == 64);
static_assert(offsetof(FisheyeConnection, password) == 192);
static_assert(offsetof(FisheyeConnection, port) == 256);

struct FisheyeConnectionSet {
    FisheyeConnection connection;
    int32_t transfer;
    int32_t install;
    int32_t display;
};
static_assert(sizeof(FisheyeConnectionSet) == 272);
static_assert(offsetof(FisheyeConnectionSet, transfer) == 260);
static_assert(offsetof(FisheyeConnectionSet, display) == 268);

// What a fisheye connection check found (8373).
struct FisheyeCheckReply {
    int32_t support;
    int32_t transfer;
    int32_t install;
    int32_t display;
    int32_t streamCnt;
};
static_assert(sizeof(FisheyeCheckReply) == 20);

// ---- regional people counting ----

struct RegionalArea {
    int32_t enable;
    char polygonX[64];
    char polygonY[64];
    int32_t maxStayEnable;
    int32_t maxStayValue;
    int32_t minStayEnable;
    int32_t minStayValue;
    int32_t maxStayTimeEnable;
    int32_t maxStayTimeValue;
};
static_assert(sizeof(RegionalArea) == 156);
static_assert(offsetof(RegionalArea, polygonY) == 68);
static_assert(offsetof(RegionalArea, maxStayEnable) == 132);

// Regional counting settings of a camera (payload 1221, reply 6220; result
// in the reply only). The effective schedule is in the camera form.
struct RegionalBlock {
    int32_t result;
    int32_t chnid;
    int32_t sensitivity;
    int32_t minObjX;
    int32_t minObjY;
    int32_t minObjWidth;
    int32_t minObjHeight;
    int32_t maxObjX;
    int32_t maxObjY;
    int32_t maxObjWidth;
    int32_t maxObjHeight;
    RegionalArea region[4];
    char copyChn[65];
    char reserved[3];
    week_schedule effective;
};
static_assert(sizeof(RegionalBlock) == 26912);
static_assert(offsetof(RegionalBlock, maxObjHeight) == 40);
static_assert(offsetof(RegionalBlock, region) == 44);
static_assert(offsetof(RegionalBlock, copyChn) == 668);
static_assert(offsetof(RegionalBlock, effective) == 736);

extern const webjson::WireTable kFisheyeModeGetTable;       // "/6130" answer
extern const webjson::WireTable kFisheyeModeSetTable;       // "/6131"
extern const webjson::WireTable kFisheyeConnectionTable;    // "/6196", "/6197"
extern const webjson::WireTable kFisheyeConnectionSetTable; // "/6197": the modes
extern const webjson::WireTable kFisheyeCheckGetTable;      // "/6196" answer
// The numbers of the regional block, both ways, in answer order.
extern const webjson::WireTable kRegionalHeadTable;
// One region, both ways (texts absent on the request side are "(null)").
extern const webjson::WireTable kRegionalAreaTable;

} // namespace video
