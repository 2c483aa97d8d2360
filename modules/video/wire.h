#pragma once
// Daemon payloads and replies of the event module: the analysis blocks the
// cameras take and report, the motion blocks sent to cameras. Little-endian
// int32 words and char arrays, laid out alike on 32-bit ARM and x86-64.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

namespace video {

// Motion area and sensitivity with the channels it was copied to (3251).
struct MotionSettings {
    char area[300];
    int32_t sensitivity;
    int32_t channel;
    int32_t enableQX;
    int32_t channels[64];
    int32_t count;
};
static_assert(sizeof(MotionSettings) == 572);
static_assert(offsetof(MotionSettings, sensitivity) == 300);
static_assert(offsetof(MotionSettings, channel) == 304);
static_assert(offsetof(MotionSettings, enableQX) == 308);
static_assert(offsetof(MotionSettings, channels) == 312);
static_assert(offsetof(MotionSettings, count) == 568);

// Camera-side motion switch (3212).
struct MotionSwitch {
    int32_t channel;
    int32_t enable;
    int32_t channels[64];
    int32_t count;
};
static_assert(sizeof(MotionSwitch) == 268);
static_assert(offsetof(MotionSwitch, channels) == 8);
static_assert(offsetof(MotionSwitch, count) == 264);

// One day of the all-day schedule block: eight periods of start hour, start
// minute, end hour, end minute.
struct AllDayDay {
    int32_t day;
    int32_t set;
    int32_t period[8][4];
};
static_assert(sizeof(AllDayDay) == 136);

// All-day schedule block (3252 here, 3209 for the older requests). In 3252
// the copy channels run from offset 956 over periods 4..7 of day 6, which
// carry no times, so they are written as words of the block.
struct AllDaySchedule {
    int32_t channel;
    int32_t reserved[16];
    AllDayDay day[7];
    int32_t tail[49]; // the rest of the copy channels and their count
};
static_assert(sizeof(AllDaySchedule) == 1216);
static_assert(offsetof(AllDaySchedule, day) == 68);
inline constexpr size_t ALLDAY_CHANNELS_OFFSET = 956;
inline constexpr size_t ALLDAY_COUNT_OFFSET = 1212;

// One region of an area block.
struct AreaPolygon {
    char polygonX[64];
    char polygonY[64];
};
static_assert(sizeof(AreaPolygon) == 128);

struct AreaRegion {
    int32_t enable;
    int32_t reserved;
    int32_t time;
    int32_t objType;
    AreaPolygon polygon[5];
};
static_assert(sizeof(AreaRegion) == 656);
static_assert(offsetof(AreaRegion, polygon) == 16);

// Area block: region entrance/exit, advanced motion, tamper, loitering,
// human detection (3237..3250 and their replies).
struct AreaBlock {
    int32_t channel;
    int32_t enable;
    int32_t reserved0[4];
    int32_t sensitivity;
    int32_t time;
    int32_t size;
    int32_t tracks;
    char region[300];
    int32_t ignore_time;
    int32_t objtype;
    char polygonX[64];
    char polygonY[64];
    char copyChn[65];
    char reserved1[23];
    int32_t regionType;
    int32_t regionScene;
    AreaRegion regions[4];
    int32_t reserved2;
};
static_assert(sizeof(AreaBlock) == 3200);
static_assert(offsetof(AreaBlock, sensitivity) == 24);
static_assert(offsetof(AreaBlock, time) == 28);
static_assert(offsetof(AreaBlock, size) == 32);
static_assert(offsetof(AreaBlock, tracks) == 36);
static_assert(offsetof(AreaBlock, region) == 40);
static_assert(offsetof(AreaBlock, ignore_time) == 340);
static_assert(offsetof(AreaBlock, objtype) == 344);
static_assert(offsetof(AreaBlock, polygonX) == 348);
static_assert(offsetof(AreaBlock, polygonY) == 412);
static_assert(offsetof(AreaBlock, copyChn) == 476);
static_assert(offsetof(AreaBlock, regionType) == 564);
static_assert(offsetof(AreaBlock, regionScene) == 568);
static_assert(offsetof(AreaBlock, regions) == 572);

struct LeftRegion {
    int32_t leftEnable;
    int32_t removeEnable;
    int32_t reserved[2];
    AreaPolygon polygon[5];
};
static_assert(sizeof(LeftRegion) == 656);

// Left/removed objects block (3268, 3269).
struct LeftRemoveBlock {
    int32_t channel;
    int32_t sensitivity;
    int32_t left_enable;
    int32_t remove_enable;
    int32_t min_time;
    int32_t reserved0[4];
    char region[300];
    char polygonX[64];
    char polygonY[64];
    char copyChn[65];
    char reserved1[23];
    int32_t regionType;
    int32_t regionScene;
    LeftRegion regions[4];
    int32_t reserved2;
};
static_assert(sizeof(LeftRemoveBlock) == 3188);
static_assert(offsetof(LeftRemoveBlock, min_time) == 16);
static_assert(offsetof(LeftRemoveBlock, region) == 36);
static_assert(offsetof(LeftRemoveBlock, polygonX) == 336);
static_assert(offsetof(LeftRemoveBlock, polygonY) == 400);
static_assert(offsetof(LeftRemoveBlock, copyChn) == 464);
static_assert(offsetof(LeftRemoveBlock, regionType) == 552);
static_assert(offsetof(LeftRemoveBlock, regionScene) == 556);
static_assert(offsetof(LeftRemoveBlock, regions) == 560);

struct CrossLine {
    int32_t startX;
    int32_t startY;
    int32_t stopX;
    int32_t stopY;
    int32_t direction;
    int32_t reserved[26];
};
static_assert(sizeof(CrossLine) == 124);

// Line-crossing block (3241, 3248).
struct LineBlock {
    int32_t channel;
    int32_t enable;
    int32_t width; // filled by the camera in replies
    int32_t height;
    CrossLine line[4];
    int32_t objtype;
    char copyChn[65];
    char reserved[31];
};
static_assert(sizeof(LineBlock) == 612);
static_assert(offsetof(LineBlock, line) == 16);
static_assert(offsetof(LineBlock, objtype) == 512);
static_assert(offsetof(LineBlock, copyChn) == 516);

struct PeopleLine {
    uint8_t lineEnable;
    uint8_t autoResetEnable;
    uint8_t direction;
    uint8_t showCntEnable;
    int32_t startX;
    int32_t startY;
    int32_t stopX;
    int32_t stopY;
    int32_t autoResetWeekday;
    int32_t autoResetHour;
    int32_t autoResetMin;
    int32_t autoResetSec;
    int32_t alarmEnable;
    int32_t alarmThreshold[4];
};
static_assert(sizeof(PeopleLine) == 56);

// People-counting block (3253, 3254), with its effective schedule in the
// camera schedule form.
struct PeopleBlock {
    int32_t channel;
    int32_t width;
    int32_t height;
    int32_t osdEnable;
    int32_t osdFontSize;
    int32_t osdTextPos;
    int32_t sensitivity;
    uint8_t osdType;
    uint8_t reserved0[3];
    int32_t lineNum;
    int32_t triggerType;
    int32_t triggerEnable;
    int32_t totalAlarmEnable;
    int32_t totalAlarmThreshold[4];
    PeopleLine line[4];
    char copyChn[65];
    char reserved1[3];
    week_schedule effective;
    int32_t reserved2;
};
static_assert(sizeof(week_schedule) == 26176);
static_assert(sizeof(PeopleBlock) == 26536);
static_assert(offsetof(PeopleBlock, osdType) == 28);
static_assert(offsetof(PeopleBlock, lineNum) == 32);
static_assert(offsetof(PeopleBlock, totalAlarmThreshold) == 48);
static_assert(offsetof(PeopleBlock, line) == 64);
static_assert(offsetof(PeopleBlock, copyChn) == 288);
static_assert(offsetof(PeopleBlock, effective) == 356);

// Analysis settings block (3259, 3260).
struct SettingsBlock {
    int32_t channel;
    int32_t vcaType; // filled by the camera
    int32_t fps;
    int32_t mode;
    int32_t installation;
    int32_t analysis;
    int32_t width;
    int32_t height;
    int32_t minStartX;
    int32_t minStartY;
    int32_t minWidth;
    int32_t minHeight;
    int32_t maxStartX;
    int32_t maxStartY;
    int32_t maxWidth;
    int32_t maxHeight;
};
static_assert(sizeof(SettingsBlock) == 64);
static_assert(offsetof(SettingsBlock, minStartX) == 32);
static_assert(offsetof(SettingsBlock, maxHeight) == 60);

struct Segment {
    int32_t startX;
    int32_t startY;
    int32_t stopX;
    int32_t stopY;
    int32_t direction;
};
static_assert(sizeof(Segment) == 20);

struct Line2 {
    int32_t enable;
    int32_t startX;
    int32_t startY;
    int32_t stopX;
    int32_t stopY;
    int32_t direction;
    int32_t objtype;
    Segment segment[5];
};
static_assert(sizeof(Line2) == 128);
static_assert(offsetof(Line2, segment) == 28);

// Line crossing, second form (1209, 1210).
struct Line2Block {
    int32_t chnid;
    int32_t sensitivity;
    int32_t width; // filled by the camera in replies
    int32_t height;
    Line2 line[4];
    int32_t reserved0;
    char copyChn[65];
    char reserved1[3];
    int32_t lineType;
    int32_t lineScene;
    int32_t reserved2[5];
};
static_assert(sizeof(Line2Block) == 628);
static_assert(offsetof(Line2Block, line) == 16);
static_assert(offsetof(Line2Block, copyChn) == 532);
static_assert(offsetof(Line2Block, lineType) == 600);
static_assert(offsetof(Line2Block, lineScene) == 604);

// Analysis settings, second form (1211, 1212): eight boxes field by field.
struct Settings2Block {
    int32_t chnid;
    int32_t reserved0;
    int32_t fps;
    int32_t mode;
    int32_t installation;
    int32_t analysis;
    int32_t width;
    int32_t height;
    int32_t minStartX[8];
    int32_t minStartY[8];
    int32_t minWidth[8];
    int32_t minHeight[8];
    int32_t maxStartX[8];
    int32_t maxStartY[8];
    int32_t maxWidth[8];
    int32_t maxHeight[8];
    char copyChn[65];
    char reserved1[3];
};
static_assert(sizeof(Settings2Block) == 356);
static_assert(offsetof(Settings2Block, fps) == 8);
static_assert(offsetof(Settings2Block, minStartX) == 32);
static_assert(offsetof(Settings2Block, minStartY) == 64);
static_assert(offsetof(Settings2Block, maxHeight) == 256);
static_assert(offsetof(Settings2Block, copyChn) == 288);

// Clear people count (3261).
struct ClearPeopleCount {
    int32_t channel;
    int32_t reserved[2];
    int32_t line;
    int32_t resetdb;
};
static_assert(sizeof(ClearPeopleCount) == 20);

// Analysis support (8257).
struct SupportReply {
    int32_t reserved0;
    int32_t support;
    int32_t type;
    int32_t reserved1[8];
};
static_assert(sizeof(SupportReply) == 44);

} // namespace video
