#pragma once
// Events the cameras detect themselves (camera I/O alarm, audio-volume
// alarm), the PTZ action entries of an event changed one at a time, and the
// single schedules the older motion and video-loss requests write.

#include "store/records/events.h"
#include "store/store.h"

#include <cstddef>
#include <cstdint>

#define CAMERA_ALARM_CHANNEL_NUM 64

// Camera I/O alarm and audio-volume alarm of one channel: the same fields.
struct camera_alarm {
    int32_t camId; // channel 0..63: the key
    int32_t enable;
    int32_t chn_mask; // bits of the first 32 characters of triChannels
    int32_t triActions;
    char triChannels[65];
    char reserved[3];
};
static_assert(sizeof(camera_alarm) == 16 + 68);

// read_cameraio, write_cameraio, ...; table "cameraio".
STORE_RECORD_DECL(cameraio, camera_alarm);
// read_volumedetect, write_volumedetect, ...; table "volumedetect".
STORE_RECORD_DECL(volumedetect, camera_alarm);

// One PTZ action entry of (event type, entry->chn_id). An entry is named by
// its source and PTZ channel; an entry whose PTZ channel is not above 0 is
// no entry.
// Adds the entry, or replaces the one with the same PTZ channel: 0; -1 when
// the source already holds its most entries (64) or on failure.
int write_ptz_params(const char *db, const ptz_action_param *entry, int event_type);
// Replaces the entry of (event type, entry->chn_id) whose PTZ channel is
// old_ptz_channel by entry: 0; 1 when there is none; -1 on failure.
int update_ptz_params(const char *db, const ptz_action_param *entry, int event_type, int old_ptz_channel);
// Deletes the entry (channel, ptz_channel) of the event type: 0 (also when
// there was none), -1 on failure.
int delete_ptz_params(const char *db, int event_type, int channel, int ptz_channel);
// The same for the people-counting entries (event type 20, at most 16).
int write_peoplecnt_ptz_params(const char *db, const ptz_action_param *entry);
int update_peoplecnt_ptz_params(const char *db, const ptz_action_param *entry, int old_ptz_channel);
int delete_peoplecnt_ptz_params(const char *db, int channel, int ptz_channel);

// The older requests' single schedules: the motion audible schedule and the
// video-loss audible schedule, which the action-set requests also show.
int write_motion_schedule(const char *db, const week_schedule *in, int channel);
int write_video_loss_schedule(const char *db, const week_schedule *in, int channel);

extern const StoreFamily cameraio_family;     // "cameraio"
extern const StoreFamily volumedetect_family; // "volumedetect"
