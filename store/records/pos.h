#pragma once
// Point-of-sale terminals: the settings of the 8 devices and the recorder-side
// action set each one raises (its event record and week schedules). Their
// white-LED and HTTP-notification actions live in store/records/events.h
// under the names below, their PTZ entries under PTZ_EVENT_POS.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

#define POS_DEVICE_NUM 8
#define PTZ_EVENT_POS 21

#define POS_WHITELED_PARAMS "pos_whiteled_params"
#define POS_HTTP_PARAMS "pos_http_notification_params"
#define POS_HTTP_SCHEDULE "pos_http_notification_sche"

struct pos_setting {
    int32_t id; // 0..7: the key
    int32_t enable;
    char name[36]; // at most 32 characters
    int32_t protocol;
    int32_t connectionMode;
    char ip[64];
    int32_t liveviewDisplay;
    int32_t displayChannel;
    int32_t startX;
    int32_t startY;
    int32_t areaWidth;
    int32_t areaHeight;
    int32_t characterEncodeing;
    int32_t fontSize;
    int32_t fontColor;
    int32_t overlayMode;
    int32_t displayTime;
    int32_t timeout;
    char privacy1[64];
    char privacy2[64];
    char privacy3[64];
    int32_t port;
    int32_t clearTime;
    int32_t nvrPort;
};
static_assert(sizeof(pos_setting) == 4 * 19 + 36 + 64 * 4);
static_assert(offsetof(pos_setting, ip) == 52);
static_assert(offsetof(pos_setting, privacy1) == 164);
static_assert(offsetof(pos_setting, port) == 356);
static_assert(offsetof(pos_setting, nvrPort) == 364);

// read_pos_setting(db, rec, id), write_pos_setting(db, rec) (under rec->id),
// read_pos_settings(db, list, count) (all 8), write_pos_settings, copy_pos_settings.
STORE_RECORD_DECL(pos_setting, pos_setting);

// The action set of one event source (a POS device, or a camera's face
// detection: store/records/face.h keeps the same record per channel).
struct pos_event {
    int32_t id; // the key: device id, or channel
    int32_t enable;
    uint32_t chn_mask; // bit n: character n of triChannels is '1' (n 0..31)
    char triChannels[65];
    char reserved0[3];
    int32_t triAlarms;
    int32_t interval;
    int32_t email_interval;
    char triChnAlarms[2][65];
    char reserved1[2];
    int32_t reserved2;
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t email_pic_enable;
    char tri_channels_pic[65];
    char reserved3[3];
    int32_t audioId;
    int32_t http_notification_interval;
};
static_assert(sizeof(pos_event) == 320);
static_assert(offsetof(pos_event, chn_mask) == 8);
static_assert(offsetof(pos_event, triAlarms) == 80);
static_assert(offsetof(pos_event, triChnAlarms) == 92);
static_assert(offsetof(pos_event, ptz_interval) == 228);
static_assert(offsetof(pos_event, tri_channels_pic) == 244);
static_assert(offsetof(pos_event, audioId) == 312);

// read_pos_event(db, rec, id), write_pos_event(db, rec), ...
STORE_RECORD_DECL(pos_event, pos_event);

// Schedule kinds of a POS device's actions.
enum {
    POS_SCHEDULE_EFFECTIVE = 0,
    POS_SCHEDULE_AUDIBLE = 1,
    POS_SCHEDULE_EMAIL = 2,
    POS_SCHEDULE_PTZ = 3,
    POS_SCHEDULE_WHITE = 4,
    POS_SCHEDULE_HTTP = 6, // read only: written with write_http_notification_schedule
};
// 0 found, 1 none (or a kind or id outside the ranges: out cleared), -1 failure.
int read_pos_schedule(const char *db, int kind, week_schedule *out, int id);
// -1 and nothing stored for a kind or id outside the ranges.
int write_pos_schedule(const char *db, int kind, const week_schedule *in, int id);

extern const StoreFamily pos_setting_family; // "pos_setting"
extern const StoreFamily pos_event_family;   // "pos_event"
