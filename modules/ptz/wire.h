#pragma once
// Daemon payloads and replies of the PTZ module: little-endian int32 fields
// and zero-padded text fields, laid out the same on 32-bit ARM and x86-64.

#include <cstddef>
#include <cstdint>

namespace ptz {

enum {
    PTZ_PRESETS = 300,
    PTZ_TOURS = 8,
    PTZ_TOUR_ROWS = 48,
    PTZ_PATTERNS = 4,
    PTZ_TOUR_STATUS_ROWS = 5,
    PTZ_TOUR_STATUS_COLS = 8,
    PTZ_AUTOSCAN_VALUES = 5,
};

// 1251, 1253, 1254.
struct PtzCommand {
    int32_t chn;
    int32_t action;
    int32_t preset; // preset id, pattern number ("/5004"), else 0
    int32_t panSpeed;
    int32_t tiltSpeed;
    int32_t zoomSpeed;
    int32_t focusSpeed;
    int32_t reserved;
    char name[32]; // preset name (action 22), at most 30 characters
    int32_t fisheyeType;
    int32_t streamId;
};
static_assert(sizeof(PtzCommand) == 72);
static_assert(offsetof(PtzCommand, preset) == 8);
static_assert(offsetof(PtzCommand, focusSpeed) == 24);
static_assert(offsetof(PtzCommand, name) == 32);
static_assert(offsetof(PtzCommand, fisheyeType) == 64);
static_assert(offsetof(PtzCommand, streamId) == 68);

// 1257, 1260, 1261.
struct TourControl {
    int32_t chn;
    int32_t tourid; // 1-based, as received
    int32_t reserved[4];
    int32_t fisheyeType;
    int32_t streamId;
};
static_assert(sizeof(TourControl) == 32);
static_assert(offsetof(TourControl, fisheyeType) == 24);

struct TourRow {
    int32_t preset;
    int32_t time;
    int32_t speed;
};
static_assert(sizeof(TourRow) == 12);

// 1264: the first rowsize rows are filled.
struct TourUpload {
    int32_t chn;
    int32_t tourid;
    int32_t rowsize;
    TourRow rows[PTZ_TOUR_ROWS];
};
static_assert(sizeof(TourUpload) == 588);
static_assert(offsetof(TourUpload, rows) == 12);

struct FishTour {
    int32_t preset[PTZ_TOUR_ROWS];
    int32_t time[PTZ_TOUR_ROWS];
    int32_t speed[PTZ_TOUR_ROWS];
};

// 1269: only the tour named by tour_index is filled.
struct FishTourUpload {
    int32_t chn;
    int32_t streamId;
    int32_t tour_index; // tour id - 1
    FishTour tours[PTZ_TOURS];
};
static_assert(sizeof(FishTourUpload) == 4620);
static_assert(offsetof(FishTourUpload, tours) == 12);

// 1266.
struct ChannelAction {
    int32_t chn;
    int32_t action;
};
static_assert(sizeof(ChannelAction) == 8);

// 1267.
struct ZoomCommand {
    int32_t chn;
    int32_t zoom;
    int32_t zoomSpeed;
};
static_assert(sizeof(ZoomCommand) == 12);

// 1268 (fisheye view of 1265).
struct ChannelStream {
    int32_t chn;
    int32_t streamId;
};
static_assert(sizeof(ChannelStream) == 8);

// 3361.
struct ControlCommand {
    int32_t chnid;
    int32_t ptzCmd;
};
static_assert(sizeof(ControlCommand) == 8);

// 8363 record.
struct LedStatus {
    int32_t chnid;
    int32_t status;
};
static_assert(sizeof(LedStatus) == 8);

// 1270 reply 6270, 1271 payload.
struct PtzBasic {
    int32_t status;
    int32_t chnId;
    int32_t zoomStatus;
    int32_t panTiltStatus;
    int32_t presetStatus;
    int32_t patrolStatus;
    int32_t patternStatus;
    int32_t autoScanStatus;
    int32_t presetFreezing;
    int32_t presetSpeed;
    int32_t manualSpeed;
    int32_t patrolRecovering;
    int32_t patrolRecoveryTime;
    int32_t focusMode;
    int32_t minFocusDistance;
    int32_t resumeTime;
    int32_t fanWorkingMode;
    char channelMask[68]; // at most 64 characters
};
static_assert(sizeof(PtzBasic) == 136);
static_assert(offsetof(PtzBasic, chnId) == 4);
static_assert(offsetof(PtzBasic, fanWorkingMode) == 64);
static_assert(offsetof(PtzBasic, channelMask) == 68);

// 6265 and 6268 record: presets, tours, patterns and their status.
struct PresetEntry {
    int32_t enable;
    char name[32];
};
static_assert(sizeof(PresetEntry) == 36);

struct PtzState {
    PresetEntry presets[PTZ_PRESETS];
    FishTour tours[PTZ_TOURS]; // preset ids, times ("timeout"), speeds
    int32_t pattern_enable[PTZ_PATTERNS];
    int32_t tour_status[PTZ_TOUR_STATUS_ROWS][PTZ_TOUR_STATUS_COLS];
    int32_t autoscan_status[PTZ_AUTOSCAN_VALUES];
};
static_assert(sizeof(PtzState) == 15604);
static_assert(offsetof(PtzState, tours) == 2700 * 4);
static_assert(offsetof(PtzState, pattern_enable) == 3852 * 4);
static_assert(offsetof(PtzState, tour_status) == 3856 * 4);
static_assert(offsetof(PtzState, autoscan_status) == 3896 * 4);

// 3226: a camera parameter set through the daemon.
struct ParamRelay {
    int32_t id;
    char pagename[64];
    char httpname[64];
    char key[128];
    char value[128];
    int32_t reserved;
};
static_assert(sizeof(ParamRelay) == 392);
static_assert(offsetof(ParamRelay, httpname) == 68);
static_assert(offsetof(ParamRelay, key) == 132);
static_assert(offsetof(ParamRelay, value) == 260);

} // namespace ptz
