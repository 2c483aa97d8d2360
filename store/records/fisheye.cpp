/*
 * Stores regional people-counting events as smart events under a channel and a region, wrapping
 * each record in a row that adds the region. Reads clear the caller's record and fill it from the
 * row, while writes and copies build a row from the record. Copies rewrite chnid for each channel
 * of a mask. Schedules go through a fixed region-by-kind table of names to the shared schedule
 * store, and two lookups give each region's white-LED and HTTP parameter table names.
 */
#include "store/records/fisheye.h"

#include <cstring>

namespace {

// The region sits beside the smart event, so one row holds both parts of its key: chnid inside ev,
// and region.
struct regional_row {
    int32_t region;
    smart_event ev;
};

// Columns keep the plain smart_event member names, though their offsets lie inside ev.
#define REGIONAL_FIELD(member) STORE_FIELD_AS(regional_row, ev.member, #member)
// chnid and region lead the list, and the reads and writes below set both before each store call.
constexpr StoreField regional_fields[] = {
    REGIONAL_FIELD(chnid),
    STORE_FIELD(regional_row, region),
    REGIONAL_FIELD(enable),
    REGIONAL_FIELD(chn_mask),
    REGIONAL_FIELD(triChannels),
    REGIONAL_FIELD(triAlarms),
    REGIONAL_FIELD(interval),
    REGIONAL_FIELD(email_interval),
    STORE_FIELD_AS(regional_row, ev.triChnAlarms[0], "triChnAlarms0"),
    STORE_FIELD_AS(regional_row, ev.triChnAlarms[1], "triChnAlarms1"),
    REGIONAL_FIELD(ptz_interval),
    REGIONAL_FIELD(alarmout_interval),
    REGIONAL_FIELD(white_interval),
    REGIONAL_FIELD(email_pic_enable),
    REGIONAL_FIELD(tri_channels_pic),
    REGIONAL_FIELD(audioId),
    REGIONAL_FIELD(http_notification_interval),
};

bool in_range(int channel, int region)
{
    return channel >= 0 && channel < SMART_EVENT_CHANNEL_NUM && region >= 0 && region < REGIONAL_PCNT_REGION_NUM;
}

// Schedule tables per (region, kind).
const char *schedule_table(int kind, int region)
{
    // Kinds 0 and 5 have no table, so they yield nullptr just as an out-of-range kind does. For
    // example, kind 4 in region 2 gives regional_pcnt2_whiteled_esche.
    static const char *const kTables[REGIONAL_PCNT_REGION_NUM][7] = {
        {nullptr, "regional_pcnt_audible_schedule", "regional_pcnt_email_schedule", "regional_pcnt_ptz_schedule",
         "regional_pcnt_whiteled_esche", nullptr, "regional_pcnt_http_notification_sche"},
        {nullptr, "regional_pcnt1_audible_schedule", "regional_pcnt1_email_schedule", "regional_pcnt1_ptz_schedule",
         "regional_pcnt1_whiteled_esche", nullptr, "regional_pcnt1_http_notification_sche"},
        {nullptr, "regional_pcnt2_audible_schedule", "regional_pcnt2_email_schedule", "regional_pcnt2_ptz_schedule",
         "regional_pcnt2_whiteled_esche", nullptr, "regional_pcnt2_http_notification_sche"},
        {nullptr, "regional_pcnt3_audible_schedule", "regional_pcnt3_email_schedule", "regional_pcnt3_ptz_schedule",
         "regional_pcnt3_whiteled_esche", nullptr, "regional_pcnt3_http_notification_sche"},
    };
    if (region < 0 || region >= REGIONAL_PCNT_REGION_NUM || kind < 0 || kind >= 7)
        return nullptr;
    return kTables[region][kind];
}

} // namespace

STORE_FAMILY(regional_pcnt_event_family, "regional_pcnt_event", regional_row, regional_fields, 2,
             SMART_EVENT_CHANNEL_NUM *REGIONAL_PCNT_REGION_NUM, events);

int read_regional_pcnt_event(const char *db, smart_event *rec, int channel, int region)
{
    if (!rec)
        return -1;
    memset(rec, 0, sizeof *rec);
    rec->chnid = channel;
    // Out of range: returns 1 with the cleared record, and nothing is read.
    if (!in_range(channel, region))
        return 1;
    regional_row row{};
    row.ev.chnid = channel;
    row.region = region;
    // row.ev is copied back whatever rc is. With no row it is still the zeroed record, and chnid
    // is then set to channel again.
    int rc = store_read_row(db, &regional_pcnt_event_family, &row, &row);
    *rec = row.ev;
    rec->chnid = channel;
    return rc;
}

int write_regional_pcnt_event(const char *db, const smart_event *rec, int region)
{
    // -1 for a channel or region out of range, before any write.
    if (!rec || !in_range(rec->chnid, region))
        return -1;
    regional_row row{};
    row.ev = *rec;
    row.region = region;
    return store_write_row(db, &regional_pcnt_event_family, &row);
}

int copy_regional_pcnt_event(const char *db, const smart_event *rec, int region, uint64_t mask)
{
    // Only region is checked, since chnid is rewritten for each channel of mask.
    if (!rec || region < 0 || region >= REGIONAL_PCNT_REGION_NUM)
        return -1;
    regional_row row{};
    row.ev = *rec;
    row.region = region;
    return store_copy_record(db, &regional_pcnt_event_family, &row, "chnid", mask);
}

int read_regional_pcnt_schedule(const char *db, int kind, week_schedule *out, int channel, int region)
{
    const char *table = schedule_table(kind, region);
    // An unknown kind or region also clears out, so callers see an empty schedule along with the
    // -1.
    if (!table) {
        if (out)
            memset(out, 0, sizeof *out);
        return -1;
    }
    return read_schedule(db, table, channel, out);
}

int write_regional_pcnt_schedule(const char *db, int kind, const week_schedule *in, int channel, int region)
{
    const char *table = schedule_table(kind, region);
    // Kinds without a table return -1 without writing.
    return table ? write_schedule(db, table, channel, in) : -1;
}

int copy_regional_pcnt_schedule(const char *db, int kind, const week_schedule *in, uint64_t mask, int region)
{
    const char *table = schedule_table(kind, region);
    return table ? copy_schedules(db, table, in, mask) : -1;
}

const char *regional_pcnt_whiteled_params_name(int region)
{
    static const char *const kNames[] = {"regional_pcnt_whiteled_params", "regional_pcnt1_whiteled_params",
                                         "regional_pcnt2_whiteled_params", "regional_pcnt3_whiteled_params"};
    // Indexed by region, in the same order as the schedule table's rows.
    return region >= 0 && region < REGIONAL_PCNT_REGION_NUM ? kNames[region] : nullptr;
}

const char *regional_pcnt_http_params_name(int region)
{
    static const char *const kNames[] = {"regional_pcnt_http_notification_params",
                                         "regional_pcnt1_http_notification_params",
                                         "regional_pcnt2_http_notification_params",
                                         "regional_pcnt3_http_notification_params"};
    return region >= 0 && region < REGIONAL_PCNT_REGION_NUM ? kNames[region] : nullptr;
}
