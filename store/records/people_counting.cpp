/*
 * Registers the 9 counting-group settings, the 9 group event-action records and the 4
 * report-backup entries as store families in the events group. It expands their keyed operations
 * and four week schedules. The auto-backup reader and writer treat the 4 report rows as one
 * record: reading loops entry by entry, and writing rekeys a copy and stores all rows in a single
 * call.
 */
#include "store/records/people_counting.h"

#include <cstring>

namespace {

constexpr StoreField peoplecnt_settings_fields[] = {
    STORE_FIELD(peoplecnt_settings, groupid),
    STORE_FIELD(peoplecnt_settings, enable),
    STORE_FIELD(peoplecnt_settings, stays),
    STORE_FIELD(peoplecnt_settings, liveview_auto_reset),
    STORE_FIELD(peoplecnt_settings, auto_day),
    STORE_FIELD(peoplecnt_settings, liveview_font_size),
    STORE_FIELD(peoplecnt_settings, name),
    STORE_FIELD(peoplecnt_settings, auto_day_time),
    STORE_FIELD(peoplecnt_settings, tri_channels),
    STORE_FIELD(peoplecnt_settings, liveview_green_tips),
    STORE_FIELD(peoplecnt_settings, liveview_red_tips),
};

// The two triChnAlarms rows become the columns "triChnAlarms0" and "triChnAlarms1"; the reserved
// members are not stored.
constexpr StoreField peoplecnt_event_fields[] = {
    STORE_FIELD(peoplecnt_event, groupid),
    STORE_FIELD(peoplecnt_event, triAlarms),
    STORE_FIELD_AS(peoplecnt_event, triChnAlarms[0], "triChnAlarms0"),
    STORE_FIELD_AS(peoplecnt_event, triChnAlarms[1], "triChnAlarms1"),
    STORE_FIELD(peoplecnt_event, interval),
    STORE_FIELD(peoplecnt_event, email_interval),
    STORE_FIELD(peoplecnt_event, ptz_interval),
    STORE_FIELD(peoplecnt_event, alarmout_interval),
    STORE_FIELD(peoplecnt_event, white_interval),
    STORE_FIELD(peoplecnt_event, email_pic_enable),
    STORE_FIELD(peoplecnt_event, tri_channels_pic),
    STORE_FIELD(peoplecnt_event, audioId),
    STORE_FIELD(peoplecnt_event, http_notification_interval),
};

// idx is the key, 0..3; reserved0 is not listed.
constexpr StoreField peoplecnt_report_fields[] = {
    STORE_FIELD(peoplecnt_report, idx),
    STORE_FIELD(peoplecnt_report, reportType),
    STORE_FIELD(peoplecnt_report, enable),
    STORE_FIELD(peoplecnt_report, triChannels),
    STORE_FIELD(peoplecnt_report, triGroups),
    STORE_FIELD(peoplecnt_report, stayLengthType),
    STORE_FIELD(peoplecnt_report, stayLengthValue),
    STORE_FIELD(peoplecnt_report, backupDay),
    STORE_FIELD(peoplecnt_report, backupTime),
    STORE_FIELD(peoplecnt_report, fileFormat),
    STORE_FIELD(peoplecnt_report, timeRange),
    STORE_FIELD(peoplecnt_report, backupTo),
    STORE_FIELD(peoplecnt_report, lineMask),
};

} // namespace

STORE_FAMILY(peoplecnt_settings_family, "peoplecnt_settings", peoplecnt_settings, peoplecnt_settings_fields, 1,
             PEOPLECNT_GROUP_NUM, events);
STORE_FAMILY(peoplecnt_event_family, "peoplecnt_event", peoplecnt_event, peoplecnt_event_fields, 1, PEOPLECNT_GROUP_NUM,
             events);
STORE_FAMILY(peoplecnt_report_family, "peoplecnt_report", peoplecnt_report, peoplecnt_report_fields, 1,
             PEOPLECNT_REPORT_NUM, events);

// The operations use the singular name peoplecnt_setting over the type peoplecnt_settings, keyed
// by groupid within 0..8.
STORE_RECORD_OPS(peoplecnt_setting, peoplecnt_settings_family, peoplecnt_settings, groupid, PEOPLECNT_GROUP_NUM)
STORE_RECORD_OPS(peoplecnt_event, peoplecnt_event_family, peoplecnt_event, groupid, PEOPLECNT_GROUP_NUM)
STORE_RECORD_OPS(peoplecnt_report, peoplecnt_report_family, peoplecnt_report, idx, PEOPLECNT_REPORT_NUM)

STORE_SCHEDULE_OPS(peoplecnt_audible, "peoplecnt_audible_schedule")
STORE_SCHEDULE_OPS(peoplecnt_email, "peoplecnt_email_schedule")
STORE_SCHEDULE_OPS(peoplecnt_ptz, "peoplecnt_ptz_schedule")
STORE_SCHEDULE_OPS(peoplecnt_wled, "peoplecnt_wled_schedule")

int read_peoplecnt_auto_backup(const char *db, peoplecnt_auto_backup *record)
{
    if (!record)
        return -1;
    // Stays 0 unless some entry read fails; a missing entry does not count as a failure.
    int rc = 0;
    for (int i = 0; i < PEOPLECNT_REPORT_NUM; ++i)
        if (read_peoplecnt_report(db, &record->report[i], i) < 0)
            rc = -1;
    return rc;
}

int write_peoplecnt_auto_backup(const char *db, const peoplecnt_auto_backup *record)
{
    if (!record)
        return -1;
    peoplecnt_auto_backup keyed;
    // A copy lets the keys be rewritten without touching the caller's const record.
    memcpy(&keyed, record, sizeof keyed);
    for (int i = 0; i < PEOPLECNT_REPORT_NUM; ++i)
        keyed.report[i].idx = i;
    // One call writes all 4 rows.
    return write_peoplecnt_reports(db, keyed.report, PEOPLECNT_REPORT_NUM);
}
