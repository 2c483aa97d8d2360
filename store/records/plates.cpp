/*
 * Stores the licence-plate event record of each (channel, mode) pair and reads and writes its four
 * week schedules, one table per mode and schedule kind. Rows pair the shared smart_event record
 * with the mode, so read_anpr_event and write_anpr_event wrap the caller's record in an
 * anpr_event_row and hand it to the generic row store. Schedule calls first check the pair with
 * in_range, then build the table name from kModeNames and kScheduleSuffix. The white-LED and
 * HTTP-notification names are only looked up here, from fixed tables, for callers that keep those
 * actions elsewhere.
 */
#include "store/records/plates.h"

#include <cstdio>
#include <cstring>

namespace {

// The stored row: the record with its mode beside the channel as the key.
struct anpr_event_row {
    // The caller's record is copied in whole, and its chnid is the column that pairs with mode in
    // the key.
    anpr_event ev;
    int32_t mode;
};

// Each column is named after its record member, and triChnAlarms is split into two named columns;
// chnid and mode come first, matching the key that read_anpr_event fills.
constexpr StoreField anpr_event_fields[] = {
    STORE_FIELD_AS(anpr_event_row, ev.chnid, "chnid"),
    STORE_FIELD(anpr_event_row, mode),
    STORE_FIELD_AS(anpr_event_row, ev.enable, "enable"),
    STORE_FIELD_AS(anpr_event_row, ev.chn_mask, "chn_mask"),
    STORE_FIELD_AS(anpr_event_row, ev.triChannels, "triChannels"),
    STORE_FIELD_AS(anpr_event_row, ev.triAlarms, "triAlarms"),
    STORE_FIELD_AS(anpr_event_row, ev.interval, "interval"),
    STORE_FIELD_AS(anpr_event_row, ev.email_interval, "email_interval"),
    STORE_FIELD_AS(anpr_event_row, ev.triChnAlarms[0], "triChnAlarms0"),
    STORE_FIELD_AS(anpr_event_row, ev.triChnAlarms[1], "triChnAlarms1"),
    STORE_FIELD_AS(anpr_event_row, ev.ptz_interval, "ptz_interval"),
    STORE_FIELD_AS(anpr_event_row, ev.alarmout_interval, "alarmout_interval"),
    STORE_FIELD_AS(anpr_event_row, ev.white_interval, "white_interval"),
    STORE_FIELD_AS(anpr_event_row, ev.email_pic_enable, "email_pic_enable"),
    STORE_FIELD_AS(anpr_event_row, ev.tri_channels_pic, "tri_channels_pic"),
    STORE_FIELD_AS(anpr_event_row, ev.audioId, "audioId"),
    STORE_FIELD_AS(anpr_event_row, ev.http_notification_interval, "http_notification_interval"),
};

bool in_range(int channel, int mode) { return channel >= 0 && channel < ANPR_CHANNEL_NUM && anpr_mode_valid(mode); }

// Schedule tables per mode, indexed by mode + 1.
const char *const kModeNames[] = {"anpr_general", "anpr_black", "anpr_white", "anpr_visitor"};

enum ScheduleKind { EFFECTIVE, AUDIBLE, MAIL, PTZ };
const char *const kScheduleSuffix[] = {"effective", "audible", "mail", "ptz"};

// mode must already have passed in_range, since mode + 1 indexes kModeNames unchecked; for
// example, mode 1 with MAIL gives "anpr_white_mail_schedule", and the longest name,
// "anpr_visitor_effective_schedule", is 31 characters, well inside the 64-byte buffer.
void schedule_table(char (&out)[64], int mode, ScheduleKind which)
{
    snprintf(out, sizeof out, "%s_%s_schedule", kModeNames[mode + 1], kScheduleSuffix[which]);
}

// An out-of-range pair reads as no schedule: out is zeroed and 1 returned, the same code as a
// missing row.
int read_sched(const char *db, week_schedule *out, int channel, int mode, ScheduleKind which)
{
    if (!in_range(channel, mode)) {
        if (out)
            memset(out, 0, sizeof *out);
        return 1;
    }
    char table[64];
    schedule_table(table, mode, which);
    return read_schedule(db, table, channel, out);
}

// Unlike the read side, an out-of-range pair is an error, -1, and nothing is written.
int write_sched(const char *db, const week_schedule *in, int channel, int mode, ScheduleKind which)
{
    if (!in_range(channel, mode))
        return -1;
    char table[64];
    schedule_table(table, mode, which);
    return write_schedule(db, table, channel, in);
}

// The white-LED names keep the spelling "vistor" and the HTTP names
// "visitor": stores and the daemon know them so.
const char *const kWhiteNames[2][3] = {
    {"lpr_black_whiteled_esche", "lpr_white_whiteled_esche", "lpr_vistor_whiteled_esche"},
    {"lpr_black_white_led_params", "lpr_white_white_led_params", "lpr_vistor_white_led_params"},
};
const char *const kHttpNames[2][3] = {
    {"lpr_black_mode_http_notification_sche", "lpr_white_mode_http_notification_sche",
     "lpr_visitor_mode_http_notification_sche"},
    {"lpr_black_mode_http_notification_params", "lpr_white_mode_http_notification_params",
     "lpr_visitor_mode_http_notification_params"},
};

// Mode 0 picks column 0 (black list) and 1 picks column 1 (white list); every other value,
// including -1 general and out-of-range modes such as 7, falls to column 2, the visitor names,
// never to nullptr.
int name_row(int mode) { return mode == 0 ? 0 : mode == 1 ? 1 : 2; }

} // namespace

// ANPR_CHANNEL_NUM * 4 covers the four modes -1..2 of each of the 64 channels: 256 rows.
STORE_FAMILY(anpr_event_family, "anpr_event", anpr_event_row, anpr_event_fields, 2, ANPR_CHANNEL_NUM * 4, events);

int read_anpr_event(const char *db, anpr_event *rec, int channel, int mode)
{
    if (!rec)
        return -1;
    // Clearing rec and stamping chnid before the range check means even a 1 return leaves a zeroed
    // record that names the requested channel.
    memset(rec, 0, sizeof *rec);
    rec->chnid = channel;
    if (!in_range(channel, mode))
        return 1;
    // key carries only channel and mode; the rest stays zero from the value-initialisation.
    anpr_event_row key{}, row{};
    key.ev.chnid = channel;
    key.mode = mode;
    int rc = store_read_row(db, &anpr_event_family, &key, &row);
    if (rc == 0)
        *rec = row.ev;
    // Stamped again because a successful copy from row.ev brings in the stored chnid.
    rec->chnid = channel;
    return rc;
}

int write_anpr_event(const char *db, const anpr_event *rec, int mode)
{
    if (!rec || !in_range(rec->chnid, mode))
        return -1;
    // row{} zeroes the whole row before the record and mode are placed; the key is rec->chnid
    // together with mode, since anpr_event has no mode member.
    anpr_event_row row{};
    row.ev = *rec;
    row.mode = mode;
    return store_write_row(db, &anpr_event_family, &row);
}

int read_anpr_effective_schedule(const char *db, week_schedule *out, int channel, int mode)
{
    return read_sched(db, out, channel, mode, EFFECTIVE);
}
int read_anpr_audible_schedule(const char *db, week_schedule *out, int channel, int mode)
{
    return read_sched(db, out, channel, mode, AUDIBLE);
}
int read_anpr_mail_schedule(const char *db, week_schedule *out, int channel, int mode)
{
    return read_sched(db, out, channel, mode, MAIL);
}
int read_anpr_ptz_schedule(const char *db, week_schedule *out, int channel, int mode)
{
    return read_sched(db, out, channel, mode, PTZ);
}
int write_anpr_effective_schedule(const char *db, const week_schedule *in, int channel, int mode)
{
    return write_sched(db, in, channel, mode, EFFECTIVE);
}
int write_anpr_audible_schedule(const char *db, const week_schedule *in, int channel, int mode)
{
    return write_sched(db, in, channel, mode, AUDIBLE);
}
int write_anpr_mail_schedule(const char *db, const week_schedule *in, int channel, int mode)
{
    return write_sched(db, in, channel, mode, MAIL);
}
int write_anpr_ptz_schedule(const char *db, const week_schedule *in, int channel, int mode)
{
    return write_sched(db, in, channel, mode, PTZ);
}

// which selects the row of kWhiteNames and name_row maps mode without a range check; for example,
// (1, 0) gives "lpr_black_white_led_params".
const char *get_anpr_white_table_name(int which, int mode)
{
    return which == 0 || which == 1 ? kWhiteNames[which][name_row(mode)] : nullptr;
}

const char *get_anpr_http_table_name(int which, int mode)
{
    return which == 0 || which == 1 ? kHttpNames[which][name_row(mode)] : nullptr;
}
