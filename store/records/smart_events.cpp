/*
 * Stores the smart-event action record of each (channel, kind) pair and its four week schedules,
 * and copies a channel's whole action set to other channels. As with the plate records, a
 * smart_event_row pairs the caller's record with the kind, and schedule table names are built from
 * kKindNames and kScheduleSuffix after in_range checks the pair. copy_smart_event_action does its
 * whole copy in one transaction: the event row, the four schedules, the white-LED and HTTP
 * schedules and parameters, and the kind's PTZ entries. get_channel_mask turns a '0'/'1' string
 * into the 64-bit mask that the copy takes.
 */
#include "store/records/smart_events.h"

#include "store/records/events.h"

#include <cstdio>
#include <cstring>

namespace {

// The stored row: the record with its kind beside the channel as the key.
struct smart_event_row {
    smart_event ev;
    int32_t kind;
};

// chnid and kind come first, matching the key that read_smart_event fills, and triChnAlarms is
// split into two named columns.
constexpr StoreField smart_event_fields[] = {
    STORE_FIELD_AS(smart_event_row, ev.chnid, "chnid"),
    STORE_FIELD(smart_event_row, kind),
    STORE_FIELD_AS(smart_event_row, ev.enable, "enable"),
    STORE_FIELD_AS(smart_event_row, ev.chn_mask, "chn_mask"),
    STORE_FIELD_AS(smart_event_row, ev.triChannels, "triChannels"),
    STORE_FIELD_AS(smart_event_row, ev.triAlarms, "triAlarms"),
    STORE_FIELD_AS(smart_event_row, ev.interval, "interval"),
    STORE_FIELD_AS(smart_event_row, ev.email_interval, "email_interval"),
    STORE_FIELD_AS(smart_event_row, ev.triChnAlarms[0], "triChnAlarms0"),
    STORE_FIELD_AS(smart_event_row, ev.triChnAlarms[1], "triChnAlarms1"),
    STORE_FIELD_AS(smart_event_row, ev.ptz_interval, "ptz_interval"),
    STORE_FIELD_AS(smart_event_row, ev.alarmout_interval, "alarmout_interval"),
    STORE_FIELD_AS(smart_event_row, ev.white_interval, "white_interval"),
    STORE_FIELD_AS(smart_event_row, ev.email_pic_enable, "email_pic_enable"),
    STORE_FIELD_AS(smart_event_row, ev.tri_channels_pic, "tri_channels_pic"),
    STORE_FIELD_AS(smart_event_row, ev.audioId, "audioId"),
    STORE_FIELD_AS(smart_event_row, ev.http_notification_interval, "http_notification_interval"),
};

// Both bounds are exclusive: channels 0 to SMART_EVENT_CHANNEL_NUM - 1 and kinds 0 to
// SMART_EVENT_KIND_NUM - 1, the index range of kKindNames.
bool in_range(int channel, int kind)
{
    return channel >= 0 && channel < SMART_EVENT_CHANNEL_NUM && kind >= 0 && kind < SMART_EVENT_KIND_NUM;
}

// Names of each kind in the store's own tables.
const char *const kKindNames[SMART_EVENT_KIND_NUM] = {
    "vca_region_entrance", "vca_region_exit", "vca_advanced_motion", "vca_tamper",      "vca_line_crossing",
    "vca_loitering",       "vca_human",       "vca_people_counting", "vca_object_left",
};

// Row 0 holds the white-LED schedule names and row 1 the parameter tables, both indexed by kind;
// copy_smart_event_action uses both rows.
const char *const kWhiteNames[2][SMART_EVENT_KIND_NUM] = {
    {"vca_region_entrance_whiteled_esche", "vca_region_exit_whiteled_esche", "vca_advanced_motion_whiteled_esche",
     "vca_tamper_whiteled_esche", "vca_line_crossing_whiteled_esche", "vca_loitering_whiteled_esche",
     "vca_human_whiteled_esche", "vca_people_counting_whiteled_esche", "vca_object_left_whiteled_esche"},
    {"vca_region_entrance_white_led_params", "vca_region_exit_white_led_params", "vca_advanced_motion_white_led_params",
     "vca_tamper_white_led_params", "vca_line_crossing_white_led_params", "vca_loitering_white_led_params",
     "vca_human_white_led_params", "vca_people_counting_white_led_params", "vca_object_left_white_led_params"},
};

const char *const kHttpNames[2][SMART_EVENT_KIND_NUM] = {
    {"vca_region_entrance_http_notification_sche", "vca_region_exit_http_notification_sche",
     "vca_advanced_motion_http_notification_sche", "vca_tamper_http_notification_sche",
     "vca_line_crossing_http_notification_sche", "vca_loitering_http_notification_sche",
     "vca_human_http_notification_sche", "vca_people_counting_http_notification_sche",
     "vca_object_left_http_notification_sche"},
    {"vca_region_entrance_http_notification_params", "vca_region_exit_http_notification_params",
     "vca_advanced_motion_http_notification_params", "vca_tamper_http_notification_params",
     "vca_line_crossing_http_notification_params", "vca_loitering_http_notification_params",
     "vca_human_http_notification_params", "vca_people_counting_http_notification_params",
     "vca_object_left_http_notification_params"},
};

// SCHEDULE_KINDS counts the four schedule kinds and sizes kScheduleSuffix, so the copy loop visits
// each schedule table once.
enum ScheduleKind { EFFECTIVE, AUDIBLE, MAIL, PTZ, SCHEDULE_KINDS };
const char *const kScheduleSuffix[SCHEDULE_KINDS] = {"effective", "audible", "mail", "ptz"};

// "vca_line_crossing_mail_schedule": one schedule table per kind and action.
void schedule_table(char (&out)[64], int kind, ScheduleKind which)
{
    // kind must already have passed in_range; the longest result,
    // "vca_people_counting_effective_schedule", is 38 characters, inside the 64-byte buffer.
    snprintf(out, sizeof out, "%s_%s_schedule", kKindNames[kind], kScheduleSuffix[which]);
}

int read_sched(const char *db, week_schedule *out, int channel, int kind, ScheduleKind which)
{
    // An out-of-range pair reads as no schedule, out zeroed with a return of 1, whereas
    // write_sched returns -1.
    if (!in_range(channel, kind)) {
        if (out)
            memset(out, 0, sizeof *out);
        return 1;
    }
    char table[64];
    schedule_table(table, kind, which);
    return read_schedule(db, table, channel, out);
}

int write_sched(const char *db, const week_schedule *in, int channel, int kind, ScheduleKind which)
{
    if (!in_range(channel, kind))
        return -1;
    char table[64];
    schedule_table(table, kind, which);
    return write_schedule(db, table, channel, in);
}

} // namespace

STORE_FAMILY(smart_event_family, "smart_event", smart_event_row, smart_event_fields, 2,
             SMART_EVENT_CHANNEL_NUM *SMART_EVENT_KIND_NUM, events);

int read_smart_event(const char *db, smart_event *rec, int channel, int kind)
{
    if (!rec)
        return -1;
    memset(rec, 0, sizeof *rec);
    // Set before the range check so that a 1 return still names the requested channel.
    rec->chnid = channel;
    if (!in_range(channel, kind))
        return 1;
    smart_event_row key{}, row{};
    key.ev.chnid = channel;
    key.kind = kind;
    int rc = store_read_row(db, &smart_event_family, &key, &row);
    if (rc == 0)
        *rec = row.ev;
    // Re-stamped because a successful copy from row.ev brings in the stored chnid.
    rec->chnid = channel;
    return rc;
}

int write_smart_event(const char *db, const smart_event *rec, int kind)
{
    // The row is keyed by rec->chnid together with kind, because kind is passed separately from
    // the record.
    if (!rec || !in_range(rec->chnid, kind))
        return -1;
    smart_event_row row{};
    row.ev = *rec;
    row.kind = kind;
    return store_write_row(db, &smart_event_family, &row);
}

int read_smart_event_effective_schedule(const char *db, week_schedule *out, int channel, int kind)
{
    return read_sched(db, out, channel, kind, EFFECTIVE);
}
int read_smart_event_audible_schedule(const char *db, week_schedule *out, int channel, int kind)
{
    return read_sched(db, out, channel, kind, AUDIBLE);
}
int read_smart_event_mail_schedule(const char *db, week_schedule *out, int channel, int kind)
{
    return read_sched(db, out, channel, kind, MAIL);
}
int read_smart_event_ptz_schedule(const char *db, week_schedule *out, int channel, int kind)
{
    return read_sched(db, out, channel, kind, PTZ);
}
int write_smart_event_effective_schedule(const char *db, const week_schedule *in, int channel, int kind)
{
    return write_sched(db, in, channel, kind, EFFECTIVE);
}
int write_smart_event_audible_schedule(const char *db, const week_schedule *in, int channel, int kind)
{
    return write_sched(db, in, channel, kind, AUDIBLE);
}
int write_smart_event_mail_schedule(const char *db, const week_schedule *in, int channel, int kind)
{
    return write_sched(db, in, channel, kind, MAIL);
}
int write_smart_event_ptz_schedule(const char *db, const week_schedule *in, int channel, int kind)
{
    return write_sched(db, in, channel, kind, PTZ);
}

const char *get_vca_white_table_name(int which, int kind)
{
    // Unlike the plate names, kind is range-checked here, and an unknown kind gives nullptr.
    if (which < 0 || which > 1 || kind < 0 || kind >= SMART_EVENT_KIND_NUM)
        return nullptr;
    return kWhiteNames[which][kind];
}

const char *get_vca_http_table_name(int which, int kind)
{
    if (which < 0 || which > 1 || kind < 0 || kind >= SMART_EVENT_KIND_NUM)
        return nullptr;
    return kHttpNames[which][kind];
}

int copy_smart_event_action(const char *db, int kind, int channel, uint64_t mask)
{
    if (!in_range(channel, kind))
        return -1;
    // The source channel is removed so it is never copied onto itself; for example, channel 3 with
    // mask 0xF leaves 0x7. An empty mask then returns 0 without opening a transaction.
    mask &= ~(1ull << channel);
    if (!mask)
        return 0;
    // Every step below returns -1 before commit when it fails, so a partial copy is never
    // committed.
    StoreTransaction tx(db);
    if (tx.status() != 0)
        return -1;
    smart_event_row key{};
    key.ev.chnid = channel;
    key.kind = kind;
    // Copies the event row found by key to the channels in mask, varying the "chnid" column.
    if (store_copy_rows(db, &smart_event_family, &key, 2, "chnid", mask) != 0)
        return -1;
    for (int s = 0; s < SCHEDULE_KINDS; ++s) {
        week_schedule sched;
        char table[64];
        schedule_table(table, kind, static_cast<ScheduleKind>(s));
        // A schedule never stored stays unstored on the targets as well.
        int rc = read_schedule(db, table, channel, &sched);
        // Only a failed read or a failed copy aborts; a return of 1 moves on to the next table.
        if (rc < 0 || (rc == 0 && copy_schedules(db, table, &sched, mask) != 0))
            return -1;
    }
    week_schedule sched;
    // The white-LED effective and HTTP schedules follow the same rule, under the kind's row-0
    // names.
    int rc = read_whiteled_effective_schedule(db, &sched, kWhiteNames[0][kind], channel);
    if (rc < 0 || (rc == 0 && copy_whiteled_effective_schedules(db, &sched, kWhiteNames[0][kind], mask) != 0))
        return -1;
    rc = read_http_notification_schedule(db, &sched, kHttpNames[0][kind], channel);
    if (rc < 0 || (rc == 0 && copy_http_notification_schedules(db, &sched, kHttpNames[0][kind], mask) != 0))
        return -1;
    // Parameters are copied without a prior read, and the PTZ entries sit under event type kind +
    // SMART_EVENT_PTZ_TYPE_BASE.
    if (copy_whiteled_params(db, kWhiteNames[1][kind], channel, mask) != 0 ||
        copy_http_notification_params(db, kHttpNames[1][kind], channel, mask) != 0 ||
        copy_ptz_params_all(db, kind + SMART_EVENT_PTZ_TYPE_BASE, channel, mask) != 0)
        return -1;
    return tx.commit();
}

uint64_t get_channel_mask(const char *text)
{
    uint64_t mask = 0;
    // Reads at most 64 characters and stops at the terminator; character i sets bit i only when it
    // is '1', so "0110" gives 0x6 and a null text gives 0.
    for (int i = 0; text && i < 64 && text[i]; ++i)
        if (text[i] == '1')
            mask |= 1ull << i;
    return mask;
}
