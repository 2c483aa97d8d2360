#pragma once
// Motion and video-loss events of every camera channel: their records and
// the week schedules of their actions. The white-LED, HTTP-notification and
// PTZ actions of these events live in store/records/events.h under the
// names below.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

#define MOTION_CHANNEL_NUM 64
#define VIDEO_LOST_CHANNEL_NUM 64

// PTZ event types of these events.
#define PTZ_EVENT_MOTION 1
#define PTZ_EVENT_VIDEO_LOSS 2

// White-LED and HTTP-notification names of motion and video loss.
#define MOTION_WHITELED_SCHEDULE "motion_whiteled_esche"
#define MOTION_WHITELED_PARAMS "motion_white_led_params"
#define MOTION_HTTP_SCHEDULE "motion_http_notification_sche"
#define MOTION_HTTP_PARAMS "motion_http_notification_params"
#define VIDEOLOSS_WHITELED_SCHEDULE "videoloss_whiteled_esche"
#define VIDEOLOSS_WHITELED_PARAMS "video_loss_white_led_params"
#define VIDEOLOSS_HTTP_SCHEDULE "videoloss_http_notification_sche"
#define VIDEOLOSS_HTTP_PARAMS "videoloss_http_notification_params"

struct motion {
    int32_t chnid; // channel 0..63: the key
    int32_t enable;
    int32_t sensitivity;
    int32_t chn_mask; // bit i: character i of triChannels is '1' (i 0..31)
    int32_t triAlarms;
    char motionTable[368];
    int32_t interval;
    int32_t enableQX;
    char triChannels[65];
    char reserved0[3];
    int32_t email_enable;
    int32_t email_interval;
    char triChnAlarms[2][65];
    char reserved1[2];
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t email_pic_enable;
    char tri_channels_pic[65];
    char reserved2[3];
    int32_t audioId;
    int32_t http_notification_interval;
};
static_assert(sizeof(motion) == 20 + 368 + 8 + 68 + 8 + 132 + 16 + 68 + 8);
static_assert(offsetof(motion, motionTable) == 20);
static_assert(offsetof(motion, triChnAlarms) == 472);

// read_motion(db, rec, channel), write_motion(db, rec) (under rec->chnid),
// read_motions, write_motions, copy_motions(db, rec, mask).
STORE_RECORD_DECL(motion, motion);

struct video_lost {
    int32_t chnid; // channel 0..63: the key (column "id")
    int32_t enable;
    int32_t triAlarms; // column "tri_alarms"
    int32_t interval;
    int32_t email_enable;
    int32_t email_interval;
    char triChnAlarms[2][65];
    char reserved0[2];
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t audioId;
    int32_t http_notification_interval;
};
static_assert(sizeof(video_lost) == 24 + 132 + 20);

// read_video_lost, write_video_lost, read_video_losts, write_video_losts,
// copy_video_losts. Table "video_loss", key column "id".
STORE_RECORD_DECL(video_lost, video_lost);
#define VIDEO_LOSS_TABLE "video_loss"
#define VIDEO_LOSS_KEY_COLUMN "id"
#define VIDEO_LOSS_TRIGGER_COLUMN "tri_alarms"

// Week schedules of the motion actions (effective: when the event counts)
// and of the video-loss actions (no effective schedule).
STORE_SCHEDULE_DECL(motion_effective);
STORE_SCHEDULE_DECL(motion_audible);
STORE_SCHEDULE_DECL(motion_email);
STORE_SCHEDULE_DECL(motion_ptz);
STORE_SCHEDULE_DECL(videoloss_audible);
STORE_SCHEDULE_DECL(videoloss_email);
STORE_SCHEDULE_DECL(videoloss_ptz);

extern const StoreFamily motion_family;     // "motion"
extern const StoreFamily video_lost_family; // "video_loss"
