// The action members every event kind shares, between JSON and the store.

#include "modules/video/actions.h"

#include "json/kit.h"
#include "modules/video/video.h"
#include "store/codecs.h"
#include "store/records/events.h"

#include <cstring>
#include <memory>

namespace video {

using namespace webjson;

// Each member is parsed and written on its own, so a member that is absent or fails to parse skips
// only its own write and the others still reach the store.
void store_light_and_http(json_object *obj, int channel, const ActionNames &names)
{
    week_schedule s;
    if (schedule_from(obj, "white", ScheduleForm::Plain, &s) == 0)
        write_whiteled_effective_schedule(QXDB_PATH, &s, names.white_schedule, channel);
    if (has(obj, "whiteInfo")) {
        // Only the channel's entry, rec->block[channel], is written, although the parser fills a
        // whole params record held on the heap.
        auto rec = std::make_unique<whiteled_params>();
        if (get_white_params_by_json(channel, rec.get(), obj, "whiteInfo") == 0)
            write_whiteled_params_all(QXDB_PATH, &rec->block[channel], names.white_params, channel);
    }
    // An event kind whose names carry no HTTP schedule table stops here, so its http_params name
    // is never read.
    if (!names.http_schedule)
        return;
    // The same week_schedule s that held the white-LED schedule is filled again for the HTTP
    // schedule.
    if (schedule_from(obj, "httpSche", ScheduleForm::Plain, &s) == 0)
        write_http_notification_schedule(QXDB_PATH, &s, names.http_schedule, channel);
    http_notification_params http;
    if (get_http_params_by_json(channel, &http, obj, "httpParams") == 0)
        write_http_notification_params(QXDB_PATH, &http, names.http_params, channel);
}

bool set_tri_chn_alarms(json_object *obj, int channel, char (&texts)[2][65])
{
    if (!has(obj, "triChnAlarms"))
        return false;
    // Both entries start from the current texts, so a position the request leaves out is copied
    // back unchanged at the end.
    event_chn_alarmout entries[2];
    memset(entries, 0, sizeof entries);
    for (int i = 0; i < 2; ++i) {
        entries[i].chn = channel;
        entries[i].pos = i;
        memcpy(entries[i].text, texts[i], sizeof texts[i]);
        // The last byte is forced to a terminator in case the copied text filled the whole field.
        entries[i].text[sizeof entries[i].text - 1] = '\0';
    }
    // On a parse failure the texts stay untouched and false is returned, just as for an absent
    // member.
    if (get_event_chn_alarmout_by_object(channel, obj, "triChnAlarms", entries) != 0)
        return false;
    for (int i = 0; i < 2; ++i)
        copy_text(texts[i], entries[i].text);
    return true;
}

bool set_present_text(json_object *obj, const char *key, char *field, size_t size)
{
    if (!has(obj, key))
        return false;
    copy_member_text(field, size, obj, key, "");
    return true;
}

bool set_tri_channels(json_object *obj, char (&field)[65], int32_t *mask)
{
    // The mask is computed only when the text was present, from the text as cut into the field.
    if (!set_present_text(obj, "triChannels", field, sizeof field))
        return false;
    *mask = text_mask32(field, sizeof field);
    return true;
}

json_object *white_schedule_json(int channel, const char *table)
{
    week_schedule s;
    read_whiteled_effective_schedule(QXDB_PATH, &s, table, channel);
    return get_schedule_json_object(&s);
}

json_object *http_schedule_json(int channel, const char *table)
{
    week_schedule s;
    read_http_notification_schedule(QXDB_PATH, &s, table, channel);
    return get_schedule_json_object(&s);
}

} // namespace video
