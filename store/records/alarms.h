#pragma once
// Alarm inputs and outputs: the recorder's own 16 inputs and 4 outputs, and
// the up to 4 inputs and 2 outputs each of the 64 camera channels brings,
// with their names, action sets and week schedules.
//
// Reads clear the output and set its key first, so an id without a row (or
// outside its range) reads as a record of zeros under that id; writes refuse
// keys outside their range, so no cleared record ever lands on row 0.
// Besides these families an alarm input's action set uses the shared event
// action rows of store/records/events.h, under the table names below.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

#define ALARM_IN_NUM 16
#define ALARM_OUT_NUM 4
#define ALARM_CHANNEL_NUM 64
#define ALARM_CHN_IN_NUM 4
#define ALARM_CHN_OUT_NUM 2
// One character per channel, '1' selected; at most 64 plus the terminator.
#define ALARM_CHANNEL_TEXT 65

// ---------------------------------------------------------------------------
// Recorder alarm outputs (ids 0..3)

struct alarm_out {
    int32_t id;
    char name[256];
    int32_t type;
    int32_t enable;
    int32_t durationTime; // how long the output stays active once fired
};
static_assert(sizeof(alarm_out) == 272);
static_assert(offsetof(alarm_out, type) == 260);

// 0 found, 1 no row or id outside 0..3 (out cleared and keyed), -1 failure.
int read_alarm_out(const char *db, alarm_out *out, int id);
// Every output in id order, at most 4.
int read_alarm_outs(const char *db, alarm_out out[ALARM_OUT_NUM], int *count);
// -1 for an id outside 0..3.
int write_alarm_out(const char *db, const alarm_out *rec);
// Writes the records among the first count whose id has its bit in mask.
int write_alarm_outs(const char *db, const alarm_out *recs, int count, uint64_t mask);

// Effective schedule of each output, keyed by its id.
STORE_SCHEDULE_DECL(alarm_out);

// ---------------------------------------------------------------------------
// Recorder alarm inputs (ids 0..15)

struct alarm_in {
    int32_t id;
    int32_t enable; // audible action; 2 once an interval was stored
    char name[256];
    int32_t type;
    int32_t chn_mask; // bit i for character i of triChannels, i 0..31 only
    int32_t triAlarms;
    int32_t interval;
    char triChannels[ALARM_CHANNEL_TEXT];
    char reserved0[3];
    int32_t email_enable; // 2 once an email_interval was stored
    int32_t email_interval;
    char triSnapshot[ALARM_CHANNEL_TEXT];
    char triChnAlarms[2][ALARM_CHANNEL_TEXT]; // camera outputs 0 and 1
    char reserved1[1];
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t http_notification_interval;
    int32_t email_pic_enable;
    char tri_channels_pic[ALARM_CHANNEL_TEXT];
    char reserved2[3];
    int32_t audioId;
};
static_assert(sizeof(alarm_in) == 644);
static_assert(offsetof(alarm_in, triChannels) == 280);
static_assert(offsetof(alarm_in, email_enable) == 348);
static_assert(offsetof(alarm_in, triChnAlarms) == 421);
static_assert(offsetof(alarm_in, ptz_interval) == 552);
static_assert(offsetof(alarm_in, tri_channels_pic) == 572);

int read_alarm_in(const char *db, alarm_in *out, int id);
// Every input in id order, at most 16.
int read_alarm_ins(const char *db, alarm_in out[ALARM_IN_NUM], int *count);
int write_alarm_in(const char *db, const alarm_in *rec);
int write_alarm_ins(const char *db, const alarm_in *recs, int count, uint64_t mask);

// Legacy schedule ("/6061", "/6062") and the four action schedules.
STORE_SCHEDULE_DECL(alarm_in);
STORE_SCHEDULE_DECL(alarmin_effective);
STORE_SCHEDULE_DECL(alarmin_audible);
STORE_SCHEDULE_DECL(alarmin_email);
STORE_SCHEDULE_DECL(alarmin_ptz);

// Event action rows of the recorder inputs (channel = input id); PTZ actions
// are kept under event type 0.
#define ALARMIN_WHITELED_SCHEDULE "alarmin_whiteled_esche"
#define ALARMIN_WHITELED_PARAMS "alarm_in_white_led_params"
#define ALARMIN_HTTP_SCHEDULE "alarmin_http_notification_sche"
#define ALARMIN_HTTP_PARAMS "alarmin_http_notification_params"
#define ALARMIN_PTZ_EVENT 0

// ---------------------------------------------------------------------------
// Camera alarm inputs, keyed by (channel 0..63, alarm index 0..3)

struct alarm_chnIn_event {
    int32_t chnid;
    int32_t alarmid;
    int32_t enable; // 2 once an interval was stored
    int32_t chn_mask;
    char triChannels[ALARM_CHANNEL_TEXT];
    char reserved0[3];
    int32_t triAlarms;
    int32_t interval;
    int32_t email_interval;
    char triChnAlarms[2][ALARM_CHANNEL_TEXT];
    char reserved1[2];
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t email_pic_enable;
    char tri_channels_pic[ALARM_CHANNEL_TEXT];
    char reserved2[3];
    int32_t audioId;
    int32_t http_notification_interval;
};
static_assert(sizeof(alarm_chnIn_event) == 320);
static_assert(offsetof(alarm_chnIn_event, triAlarms) == 84);
static_assert(offsetof(alarm_chnIn_event, triChnAlarms) == 96);
static_assert(offsetof(alarm_chnIn_event, ptz_interval) == 228);
static_assert(offsetof(alarm_chnIn_event, tri_channels_pic) == 244);

// 0 found, 1 no row or key out of range (out cleared and keyed), -1 failure.
int read_alarm_chnIn_event(const char *db, alarm_chnIn_event *out, int chnid, int alarmid);
int write_alarm_chnIn_event(const char *db, const alarm_chnIn_event *rec);
// Stores rec under its alarm index for every channel of mask.
int copy_alarm_chnIn_events(const char *db, const alarm_chnIn_event *rec, uint64_t mask);

// The four schedules of a camera input; mask copies keep the alarm index.
#define ALARM_CHN_SCHEDULE_DECL(X)                                                                                     \
    int read_##X##_schedule(const char *db, week_schedule *out, int chnid, int alarmid);                               \
    int write_##X##_schedule(const char *db, const week_schedule *in, int chnid, int alarmid);                         \
    int copy_##X##_schedules(const char *db, const week_schedule *in, int alarmid, uint64_t mask)
ALARM_CHN_SCHEDULE_DECL(alarm_chnIn_effective);
ALARM_CHN_SCHEDULE_DECL(alarm_chnIn_audible);
ALARM_CHN_SCHEDULE_DECL(alarm_chnIn_mail);
ALARM_CHN_SCHEDULE_DECL(alarm_chnIn_ptz);
ALARM_CHN_SCHEDULE_DECL(alarm_chnOut_effective);

// Table names of a camera input's event action rows (channel = chnid):
// snprintf with the alarm index.
#define ALARM_CHNIN_WHITELED_SCHEDULE "alarm_chnIn%d_whiteled_esche"
#define ALARM_CHNIN_WHITELED_PARAMS "alarm_chnIn%d_white_led_params"
#define ALARM_CHNIN_HTTP_SCHEDULE "alarm_chnIn%d_http_notification_sche"
#define ALARM_CHNIN_HTTP_PARAMS "alarm_chnIn%d_http_notification_params"

// The PTZ event type of camera alarm index 0..3: 30..33, clear of the
// event types other events use (0..2, 5..17, 20..26). -1 for other indexes.
int converse_chn_alarmid_to_event_in(int alarmid);

struct alarm_chnIn_event_name {
    int32_t chnid;
    int32_t alarmid;
    char name[64];
};
static_assert(sizeof(alarm_chnIn_event_name) == 72);

int read_alarm_chnIn_event_name(const char *db, alarm_chnIn_event_name *out, int chnid, int alarmid);
// out[i] is channel i's name record of the alarm index (cleared and keyed
// when not stored), i below min(max, 64).
int read_alarm_chnIn_event_names(const char *db, alarm_chnIn_event_name *out, int max, int alarmid);
int write_alarm_chnIn_event_name(const char *db, const alarm_chnIn_event_name *rec);

// ---------------------------------------------------------------------------
// Camera alarm outputs, keyed by (channel 0..63, alarm index 0..1)

struct alarm_chnOut_event_name {
    int32_t chnid;
    int32_t alarmid;
    int32_t delayTime;
    char name[64];
};
static_assert(sizeof(alarm_chnOut_event_name) == 76);

int read_alarm_chnOut_event_name(const char *db, alarm_chnOut_event_name *out, int chnid, int alarmid);
// As read_alarm_chnIn_event_names.
int read_alarm_chnOut_event_names(const char *db, alarm_chnOut_event_name *out, int max, int alarmid);
int write_alarm_chnOut_event_name(const char *db, const alarm_chnOut_event_name *rec);
// Writes the records among the first count whose channel has its bit in mask.
int write_alarm_chnOut_event_names(const char *db, const alarm_chnOut_event_name *recs, int count, uint64_t mask);

extern const StoreFamily alarm_out_family;               // "alarm_out"
extern const StoreFamily alarm_in_family;                // "alarm_in"
extern const StoreFamily alarm_chnIn_event_family;       // "alarm_chnIn_event"
extern const StoreFamily alarm_chnIn_event_name_family;  // "alarm_chnIn_event_name"
extern const StoreFamily alarm_chnOut_event_name_family; // "alarm_chnOut_event_name"
