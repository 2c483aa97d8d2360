#pragma once
// People counting: the 9 counting groups, the event actions of each group
// with their week schedules, and the automatic backup of counting reports.
// The white-LED and PTZ actions of the groups are in store/records/events.h.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

#define PEOPLECNT_GROUP_NUM 9
#define PEOPLECNT_REPORT_NUM 4
// HTTP-notification names of the groups (store/records/events.h calls).
#define PEOPLECNT_HTTP_SCHEDULE "people_cnt_http_notification_sche"
#define PEOPLECNT_HTTP_PARAMS "people_cnt_http_notification_params"

struct peoplecnt_settings {
    int32_t groupid; // 0..8: the key
    int32_t enable;
    int32_t stays;
    int32_t liveview_auto_reset;
    int32_t auto_day;
    int32_t liveview_font_size;
    char name[64];
    char auto_day_time[64];
    char tri_channels[65];
    char liveview_green_tips[128];
    char liveview_red_tips[128];
    char reserved[3];
};
static_assert(sizeof(peoplecnt_settings) == 24 + 64 + 64 + 65 + 128 + 128 + 3);

// read_peoplecnt_setting(db, rec, group), write_peoplecnt_setting(db, rec),
// read_peoplecnt_settings(db, list, &count), write_peoplecnt_settings(db,
// list, 9), copy_peoplecnt_settings.
STORE_RECORD_DECL(peoplecnt_setting, peoplecnt_settings);

struct peoplecnt_event {
    int32_t groupid; // 0..8: the key
    int32_t triAlarms;
    char triChnAlarms[2][65];
    char reserved0[2];
    int32_t interval;
    int32_t email_interval;
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t email_pic_enable;
    char tri_channels_pic[65];
    char reserved1[3];
    int32_t audioId;
    int32_t http_notification_interval;
};
static_assert(sizeof(peoplecnt_event) == 8 + 132 + 24 + 68 + 8);

STORE_RECORD_DECL(peoplecnt_event, peoplecnt_event);

STORE_SCHEDULE_DECL(peoplecnt_audible);
STORE_SCHEDULE_DECL(peoplecnt_email);
STORE_SCHEDULE_DECL(peoplecnt_ptz);
STORE_SCHEDULE_DECL(peoplecnt_wled);

// One entry of the report backup; the record holds 4, one row each.
struct peoplecnt_report {
    int32_t idx; // 0..3: the key
    int32_t reportType;
    int32_t enable;
    char triChannels[65];
    char triGroups[17];
    char reserved0[2];
    int32_t stayLengthType;
    int32_t stayLengthValue;
    int32_t backupDay;
    char backupTime[32];
    int32_t fileFormat;
    int32_t timeRange;
    int32_t backupTo;
    int32_t lineMask;
};
static_assert(sizeof(peoplecnt_report) == 12 + 84 + 12 + 32 + 16);

struct peoplecnt_auto_backup {
    peoplecnt_report report[PEOPLECNT_REPORT_NUM];
};

STORE_RECORD_DECL(peoplecnt_report, peoplecnt_report);

// The 4 entries (entry i cleared and keyed i when not stored): 0 or -1.
int read_peoplecnt_auto_backup(const char *db, peoplecnt_auto_backup *record);
// All 4 entries in one transaction (keys set from their position).
int write_peoplecnt_auto_backup(const char *db, const peoplecnt_auto_backup *record);

extern const StoreFamily peoplecnt_settings_family; // "peoplecnt_settings"
extern const StoreFamily peoplecnt_event_family;    // "peoplecnt_event"
extern const StoreFamily peoplecnt_report_family;   // "peoplecnt_report"
