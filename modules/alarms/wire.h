#pragma once
// Daemon payloads and replies of the alarm module: little-endian int32
// fields; 64-bit masks are two words, channels 0..31 first. They must lay
// out the same on 32-bit ARM and x86-64, hence the checks after every struct.

#include <cstddef>
#include <cstdint>

namespace alarms {

// 1415, 1417, 1418: the inputs or channels that changed.
struct MaskNotice {
    uint32_t low;
    uint32_t high;
};
static_assert(sizeof(MaskNotice) == 8);

// 1409: switch a recorder alarm output.
struct AlarmOutSwitch {
    int32_t id;
    int32_t enable;
};
static_assert(sizeof(AlarmOutSwitch) == 8);

// 3352: switch a camera alarm output.
struct CameraAlarmOutSwitch {
    int32_t chnid;
    int32_t alarmId;
    int32_t state;
};
static_assert(sizeof(CameraAlarmOutSwitch) == 12);

enum { CAMERA_ALARM_IN_QUERY_COUNT = 4 };

// 3298: a camera's alarm inputs.
struct CameraAlarmInQuery {
    int32_t chnid;
    int32_t reserved[12];
    int32_t alarmCnt; // always 4
};
static_assert(sizeof(CameraAlarmInQuery) == 56);
static_assert(offsetof(CameraAlarmInQuery, alarmCnt) == 52);

// 8298.
struct CameraAlarmInReply {
    int32_t chnid;
    int32_t alarmEnable[4];
    int32_t alarmType[4];
    int32_t alarmStatus[4];
    int32_t alarmCnt;
};
static_assert(sizeof(CameraAlarmInReply) == 56);
static_assert(offsetof(CameraAlarmInReply, alarmEnable) == 4);
static_assert(offsetof(CameraAlarmInReply, alarmType) == 20);
static_assert(offsetof(CameraAlarmInReply, alarmStatus) == 36);
static_assert(offsetof(CameraAlarmInReply, alarmCnt) == 52);

// 8296.
struct CameraAlarmOutReply {
    int32_t chnid;
    int32_t alarmType[2];
    int32_t alarmStatus[2];
    int32_t alarmCnt;
};
static_assert(sizeof(CameraAlarmOutReply) == 24);
static_assert(offsetof(CameraAlarmOutReply, alarmType) == 4);
static_assert(offsetof(CameraAlarmOutReply, alarmStatus) == 12);
static_assert(offsetof(CameraAlarmOutReply, alarmCnt) == 20);

// 3325: a camera's alarm-input settings.
struct CameraAlarmInBlock {
    int32_t reserved;
    int32_t alarmEnable;
    int32_t alarmId;
    int32_t alarmType;
};
struct CameraAlarmInSet {
    CameraAlarmInBlock alarm[4];
    int32_t alarmCnt; // as the browser sent it
    int32_t reserved;
    MaskNotice mask; // copy mask plus the request's channel
};
static_assert(sizeof(CameraAlarmInBlock) == 16);
static_assert(sizeof(CameraAlarmInSet) == 80);
static_assert(offsetof(CameraAlarmInSet, alarmCnt) == 64);
static_assert(offsetof(CameraAlarmInSet, reserved) == 68);
static_assert(offsetof(CameraAlarmInSet, mask) == 72);

// 3324: a camera's alarm-output settings.
struct CameraAlarmOutBlock {
    int32_t reserved;
    int32_t alarmId;
    int32_t alarmType;
};
struct CameraAlarmOutSet {
    CameraAlarmOutBlock alarm[2];
    int32_t alarmCnt;
    int32_t reserved;
    MaskNotice mask;
};
static_assert(sizeof(CameraAlarmOutBlock) == 12);
static_assert(sizeof(CameraAlarmOutSet) == 40);
static_assert(offsetof(CameraAlarmOutSet, alarmCnt) == 24);
static_assert(offsetof(CameraAlarmOutSet, reserved) == 28);
static_assert(offsetof(CameraAlarmOutSet, mask) == 32);

} // namespace alarms
