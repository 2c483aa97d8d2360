/*
 * Describes how the motion and video-loss records map onto store columns, and registers each as a
 * family of up to 64 channel rows in the events group. It then expands the generic channel-keyed
 * read, write and copy operations and the seven week-schedule operations from the store macros.
 * The header's record layouts and these field lists must stay in step, because each listed member
 * becomes one column.
 */
#include "store/records/motion.h"

namespace {

// Each listed member is one column named after it, except the two 65-byte rows of triChnAlarms,
// which are split into the columns "triChnAlarms0" and "triChnAlarms1". The reserved padding
// members are not listed.
constexpr StoreField motion_fields[] = {
    STORE_FIELD(motion, chnid),
    STORE_FIELD(motion, enable),
    STORE_FIELD(motion, sensitivity),
    STORE_FIELD(motion, chn_mask),
    STORE_FIELD(motion, triAlarms),
    STORE_FIELD(motion, motionTable),
    STORE_FIELD(motion, interval),
    STORE_FIELD(motion, enableQX),
    STORE_FIELD(motion, triChannels),
    STORE_FIELD(motion, email_enable),
    STORE_FIELD(motion, email_interval),
    STORE_FIELD_AS(motion, triChnAlarms[0], "triChnAlarms0"),
    STORE_FIELD_AS(motion, triChnAlarms[1], "triChnAlarms1"),
    STORE_FIELD(motion, ptz_interval),
    STORE_FIELD(motion, alarmout_interval),
    STORE_FIELD(motion, white_interval),
    STORE_FIELD(motion, email_pic_enable),
    STORE_FIELD(motion, tri_channels_pic),
    STORE_FIELD(motion, audioId),
    STORE_FIELD(motion, http_notification_interval),
};

// chnid is stored under "id" and triAlarms under "tri_alarms", the same names as
// VIDEO_LOSS_KEY_COLUMN and VIDEO_LOSS_TRIGGER_COLUMN in the header, so raw queries by those names
// hit these columns.
constexpr StoreField video_lost_fields[] = {
    STORE_FIELD_AS(video_lost, chnid, "id"),
    STORE_FIELD(video_lost, enable),
    STORE_FIELD_AS(video_lost, triAlarms, "tri_alarms"),
    STORE_FIELD(video_lost, interval),
    STORE_FIELD(video_lost, email_enable),
    STORE_FIELD(video_lost, email_interval),
    STORE_FIELD_AS(video_lost, triChnAlarms[0], "triChnAlarms0"),
    STORE_FIELD_AS(video_lost, triChnAlarms[1], "triChnAlarms1"),
    STORE_FIELD(video_lost, ptz_interval),
    STORE_FIELD(video_lost, alarmout_interval),
    STORE_FIELD(video_lost, white_interval),
    STORE_FIELD(video_lost, audioId),
    STORE_FIELD(video_lost, http_notification_interval),
};

} // namespace

STORE_FAMILY(motion_family, "motion", motion, motion_fields, 1, MOTION_CHANNEL_NUM, events);
// The table is VIDEO_LOSS_TABLE ("video_loss") even though the record type is video_lost.
STORE_FAMILY(video_lost_family, VIDEO_LOSS_TABLE, video_lost, video_lost_fields, 1, VIDEO_LOST_CHANNEL_NUM, events);

// Keyed by chnid and bounded by MOTION_CHANNEL_NUM, so read_motion(db, rec, channel) looks up one
// channel and write_motion stores under rec->chnid.
STORE_RECORD_OPS(motion, motion_family, motion, chnid, MOTION_CHANNEL_NUM)
STORE_RECORD_OPS(video_lost, video_lost_family, video_lost, chnid, VIDEO_LOST_CHANNEL_NUM)

STORE_SCHEDULE_OPS(motion_effective, "motion_effective_schedule")
STORE_SCHEDULE_OPS(motion_audible, "motion_audible_schedule")
STORE_SCHEDULE_OPS(motion_email, "motion_email_schedule")
STORE_SCHEDULE_OPS(motion_ptz, "motion_ptz_schedule")
STORE_SCHEDULE_OPS(videoloss_audible, "videoloss_audible_schedule")
STORE_SCHEDULE_OPS(videoloss_email, "videoloss_email_schedule")
STORE_SCHEDULE_OPS(videoloss_ptz, "videoloss_ptz_schedule")
