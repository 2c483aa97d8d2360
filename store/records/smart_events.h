#pragma once
// Smart-analytics events: the recorder-side action set of every smart-event
// kind of every camera channel, its week schedules, and the names under
// which its white-LED and HTTP-notification actions are kept.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

#define SMART_EVENT_CHANNEL_NUM 64
#define SMART_EVENT_KIND_NUM 9 // region entrance .. object left/removed
#define SMART_EVENT_PEOPLE_COUNTING 7
// PTZ action entries of kind k are kept under event type k + 5.
#define SMART_EVENT_PTZ_TYPE_BASE 5

struct smart_event {
    int32_t chnid;
    int32_t enable;
    int32_t chn_mask; // bits of the first 32 characters of triChannels
    char triChannels[65];
    char reserved0[3];
    int32_t triAlarms;
    int32_t interval;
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
static_assert(sizeof(smart_event) == 12 + 68 + 12 + 132 + 16 + 68 + 8);

// 0 when the record of (channel, kind) exists; 1 when not (also for a
// channel or kind outside its range); -1 on failure. rec is cleared and its
// chnid set first.
int read_smart_event(const char *db, smart_event *rec, int channel, int kind);
// Stores rec under (rec->chnid, kind); -1 and nothing stored outside the ranges.
int write_smart_event(const char *db, const smart_event *rec, int kind);

// Schedules per (channel, kind): 0 found, 1 none (or out of range), -1 failure.
int read_smart_event_effective_schedule(const char *db, week_schedule *out, int channel, int kind);
int read_smart_event_audible_schedule(const char *db, week_schedule *out, int channel, int kind);
int read_smart_event_mail_schedule(const char *db, week_schedule *out, int channel, int kind);
int read_smart_event_ptz_schedule(const char *db, week_schedule *out, int channel, int kind);
int write_smart_event_effective_schedule(const char *db, const week_schedule *in, int channel, int kind);
int write_smart_event_audible_schedule(const char *db, const week_schedule *in, int channel, int kind);
int write_smart_event_mail_schedule(const char *db, const week_schedule *in, int channel, int kind);
int write_smart_event_ptz_schedule(const char *db, const week_schedule *in, int channel, int kind);

// White-LED names of a kind: which 0 the schedule key, 1 the parameters
// table. nullptr for a kind outside 0..8 or another which.
const char *get_vca_white_table_name(int which, int kind);
// HTTP-notification names of a kind: which 0 the schedule, 1 the parameters.
const char *get_vca_http_table_name(int which, int kind);

// Copies the whole action set of (channel, kind) (record, schedules,
// white-LED and HTTP actions, PTZ entries) to every channel of mask but
// channel itself, in one transaction: 0, or -1 (nothing copied).
int copy_smart_event_action(const char *db, int kind, int channel, uint64_t mask);

// The 64-bit mask of a channel string: bit n for character n '1' (n 0..63).
uint64_t get_channel_mask(const char *text);

extern const StoreFamily smart_event_family; // "smart_event"
