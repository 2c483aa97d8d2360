// The action set shared by POS devices and face detection.

#include "modules/cameras/event_actions.h"

#include "json/kit.h"
#include "store/codecs.h"
#include "store/records/events.h"

#include <cstddef>
#include <cstring>
#include <memory>

namespace cameras {

using namespace webjson;

namespace {

// Names a 32-bit member of pos_event by its JSON key and its byte offset, so store_event_action
// can copy an int into it generically.
struct IntMember {
    const char *key;
    size_t offset;
};
#define EVENT_INT(key)                                                                                                 \
    IntMember { #key, offsetof(pos_event, key) }
// Every member listed here must be a 32-bit integer, since store_event_action copies four bytes at
// each offset.
const IntMember kEventInts[] = {
    EVENT_INT(interval),          EVENT_INT(audioId),      EVENT_INT(email_interval),
    EVENT_INT(email_pic_enable),  EVENT_INT(ptz_interval), EVENT_INT(white_interval),
    EVENT_INT(alarmout_interval), EVENT_INT(triAlarms),    EVENT_INT(http_notification_interval),
};
#undef EVENT_INT

// Pairs each dialog key with the schedule kind that where.write_schedule stores it under.
const struct {
    const char *key;
    int kind;
} kSchedules[] = {
    {"effective", POS_SCHEDULE_EFFECTIVE}, {"audible", POS_SCHEDULE_AUDIBLE},
    {"email", POS_SCHEDULE_EMAIL},         {"ptz", POS_SCHEDULE_PTZ},
    {"white", POS_SCHEDULE_WHITE},
};

// Bit n for character n '1', n 0..31: the record's mask is 32 bits wide.
uint32_t trigger_mask(const char (&text)[65])
{
    // For example, "1010" gives bits 0 and 2, a mask of 5. Characters past position 31 are not
    // looked at.
    uint32_t mask = 0;
    for (int n = 0; n < 32 && text[n] != '\0'; ++n)
        if (text[n] == '1')
            mask |= uint32_t{1} << n;
    return mask;
}

void store_alarm_outputs(json_object *action, int source, pos_event &rec)
{
    // A dialog without "triChnAlarms" leaves both stored alarm-output texts untouched.
    if (!has(action, "triChnAlarms"))
        return;
    // Positions the array leaves out keep their stored text.
    event_chn_alarmout entries[2];
    memset(entries, 0, sizeof entries);
    for (int i = 0; i < 2; ++i) {
        entries[i].chn = source;
        entries[i].pos = i;
        memcpy(entries[i].text, rec.triChnAlarms[i], sizeof rec.triChnAlarms[i]);
        // Each copy is terminated in the entry's own buffer, so a full stored text cannot run past
        // it.
        entries[i].text[sizeof entries[i].text - 1] = '\0';
    }
    // On a parse failure the record keeps both of its old texts.
    if (get_event_chn_alarmout_by_object(source, action, "triChnAlarms", entries) != 0)
        return;
    for (int i = 0; i < 2; ++i)
        copy_text(rec.triChnAlarms[i], entries[i].text);
}

} // namespace

void store_event_action(json_object *action, int source, pos_event &rec, const EventActionStore &where)
{
    // The same stack schedule is reused for every key. Each write happens only after that key
    // parsed into it.
    week_schedule schedule;
    // A schedule the dialog does not carry keeps the stored one.
    for (const auto &s : kSchedules)
        if (get_schedule_by_json(action, s.key, &schedule) == 0)
            where.write_schedule(s.kind, &schedule, source);
    if (get_schedule_by_json(action, "httpSche", &schedule) == 0)
        write_http_notification_schedule(QXDB_PATH, &schedule, where.http_schedule, source);

    if (has(action, "whiteInfo")) {
        auto white = std::make_unique<whiteled_params>();
        // Only the source's own block of the parsed white-LED parameters is written.
        if (get_white_params_by_json(source, white.get(), action, "whiteInfo") == 0)
            write_whiteled_params_all(QXDB_PATH, &white->block[source], where.white_params, source);
    }
    http_notification_params http;
    if (get_http_params_by_json(source, &http, action, "httpParams") == 0)
        write_http_notification_params(QXDB_PATH, &http, where.http_params, source);
    set_ptz_params_by_json(source, where.ptz_event, array_member(action, "ptzParams"));

    store_alarm_outputs(action, source, rec);
    // Only ints the dialog carries are copied into the record. Absent keys keep the stored value.
    for (const IntMember &m : kEventInts)
        if (has(action, m.key)) {
            int32_t value = get_int(action, m.key);
            memcpy(reinterpret_cast<char *>(&rec) + m.offset, &value, sizeof value);
        }
    if (has(action, "tri_channels_pic"))
        copy_member_text(rec.tri_channels_pic, action, "tri_channels_pic", "");
    if (has(action, "triChannels")) {
        copy_member_text(rec.triChannels, action, "triChannels", "");
        // chn_mask is rebuilt from the new triChannels text, so the two always change together.
        rec.chn_mask = trigger_mask(rec.triChannels);
    }
}

} // namespace cameras
