/*
 * Moves an event's action members between JSON requests, answers and store records, where an
 * ActionFields gives each member's field pointer and width and a carried bitmask of the members
 * the record has. actions_from_json fills fields from the keys present, and actions_to_json
 * answers members in an order the caller gives. copy_action_fields copies members between two
 * records whose field widths may differ. The white-light, HTTP-notification and PTZ settings live
 * in per-channel tables outside the record: store_action_tables writes them from a request and
 * copy_action_tables copies one channel's rows to a channel mask.
 */
#include "modules/common/event_actions.h"

#include "daemon/ipc.h"
#include "json/kit.h"
#include "store/codecs.h"
#include "store/records/events.h"

#include <cstring>
#include <memory>

namespace actions {

using namespace webjson;

// One entry per EVENT_ACTION_MEMBERS item, in list order; actions_to_json finds an entry by the
// position of a member's bit, so index i here, field[i] and width[i] must all describe the member
// whose bit is 1 << i.
const MemberDef kMembers[kMemberCount] = {
#define EVENT_ACTION_DEF(name, key, field, kind) {name, key, Kind::kind},
    EVENT_ACTION_MEMBERS(EVENT_ACTION_DEF)
#undef EVENT_ACTION_DEF
};

namespace {

// The pair is two texts of equal width side by side.
size_t pair_text_width(const ActionFields &rec) { return rec.width[TriChnAlarmsIndex] / 2; }

// Both entries are filled from the stored texts before the parse, so the parse starts from the
// current values. The texts are written back only when the parse succeeds; on failure the field is
// left untouched.
bool pair_from_json(json_object *in, int channel, const ActionFields &rec)
{
    char *texts = static_cast<char *>(rec.field[TriChnAlarmsIndex]);
    const size_t width = pair_text_width(rec);
    event_chn_alarmout entries[2];
    memset(entries, 0, sizeof entries);
    for (int i = 0; i < 2; ++i) {
        entries[i].chn = channel;
        entries[i].pos = i;
        // The stored text need not be terminated within its field.
        ipc_read_text(texts + i * width, static_cast<uint32_t>(width), 0, width, entries[i].text,
                      sizeof entries[i].text);
    }
    if (get_event_chn_alarmout_by_object(channel, in, kMembers[TriChnAlarmsIndex].key, entries) != 0)
        return false;
    for (int i = 0; i < 2; ++i)
        copy_text(texts + i * width, width, entries[i].text);
    return true;
}

// Each half is read with its own width as its bound, e.g. a 64-byte field gives two 32-byte texts
// at offsets 0 and 32.
json_object *pair_json(const ActionFields &rec)
{
    const char *texts = static_cast<const char *>(rec.field[TriChnAlarmsIndex]);
    const size_t width = pair_text_width(rec);
    char first[sizeof event_chn_alarmout::text], second[sizeof event_chn_alarmout::text];
    ipc_read_text(texts, static_cast<uint32_t>(width), 0, width, first, sizeof first);
    ipc_read_text(texts + width, static_cast<uint32_t>(width), 0, width, second, sizeof second);
    return get_event_chn_alarmout_object(first, second);
}

// Goes through memcpy so the field pointer needs no int32 alignment.
void set_int(void *field, int32_t value) { memcpy(field, &value, sizeof value); }

int32_t int_of(const void *field)
{
    int32_t value;
    memcpy(&value, field, sizeof value);
    return value;
}

} // namespace

// Bit i is set when character i is '1'. The scan stops at a NUL, at width, or after 32 characters,
// and a null text gives 0. Example: "1010" sets bits 0 and 2, which gives 5.
uint32_t channel_text_mask(const char *text, size_t width)
{
    uint32_t mask = 0;
    for (size_t i = 0; text && i < 32 && i < width && text[i] != '\0'; ++i)
        if (text[i] == '1')
            mask |= 1u << i;
    return mask;
}

// A member is read only when the caller selects it in members, the record carries it, and its key
// is in the request. Returns true when at least one member was read.
bool actions_from_json(json_object *in, int channel, const ActionFields &rec, uint32_t members, uint32_t implies)
{
    uint32_t present = 0;
    for (size_t i = 0; i < kMemberCount; ++i) {
        const MemberDef &m = kMembers[i];
        void *field = rec.field[i];
        // Members not in the request keep their stored values, so a partial request changes only
        // what it names.
        if (!(members & rec.carried & m.bit) || !has(in, m.key))
            continue;
        switch (m.kind) {
        case Kind::Int:
            set_int(field, get_int(in, m.key));
            break;
        case Kind::Text:
            copy_member_text(static_cast<char *>(field), rec.width[i], in, m.key, "");
            break;
        case Kind::Channels:
            copy_member_text(static_cast<char *>(field), rec.width[i], in, m.key, "");
            // The record's separate channel mask follows the text, so the two cannot disagree
            // after a set.
            if (rec.chn_mask)
                set_int(rec.chn_mask,
                        static_cast<int32_t>(channel_text_mask(static_cast<char *>(field), rec.width[i])));
            break;
        case Kind::OutPair:
            // A pair that is no array leaves the texts and counts as absent.
            if (!pair_from_json(in, channel, rec))
                continue;
            break;
        }
        present |= m.bit;
    }
    // When the caller asks for it, giving an interval writes 2 into the enable field, and likewise
    // the email interval into the email enable field. This happens only if the record has that
    // field.
    if ((implies & kIntervalSetsEnable) && (present & Interval) && rec.field[EnableIndex])
        set_int(rec.field[EnableIndex], 2);
    if ((implies & kEmailIntervalSetsEmailEnable) && (present & EmailInterval) && rec.field[EmailEnableIndex])
        set_int(rec.field[EmailEnableIndex], 2);
    return present != 0;
}

// Copies each member that the caller selects and both records carry.
void copy_action_fields(const ActionFields &from, const ActionFields &to, uint32_t members)
{
    for (size_t i = 0; i < kMemberCount; ++i) {
        if (!(members & from.carried & to.carried & kMembers[i].bit))
            continue;
        // Equal widths copy raw bytes. An integer of a different width is converted through int32.
        // A text of a different width is not copied at all.
        if (from.width[i] == to.width[i])
            memcpy(to.field[i], from.field[i], to.width[i]);
        else if (kMembers[i].kind == Kind::Int)
            set_int(to.field[i], int_of(from.field[i]));
        // The 4-byte channel mask goes with the channel text whenever both records have a mask.
        if (kMembers[i].kind == Kind::Channels && from.chn_mask && to.chn_mask)
            memcpy(to.chn_mask, from.chn_mask, 4);
    }
}

namespace {

// The members the source's tables keep; false for a record member. A member
// listed is answered even where the source names no table (an empty
// schedule or list): the answer's shape does not depend on the store.
bool table_to_json(json_object *out, const ActionSource &src, Member bit)
{
    const ActionTables &t = src.tables;
    switch (bit) {
    case AudioIdMask:
        add_int64(out, "audioIdMask", get_audio_file_id_mask());
        return true;
    case White:
        add_member(out, "white", white_schedule_json(src.channel, t.white_schedule));
        return true;
    case WhiteInfo:
        add_member(out, "whiteInfo", get_white_params_json_object(src.channel, t.white_params));
        return true;
    case HttpSche:
        add_member(out, "httpSche", http_schedule_json(src.channel, t.http_schedule));
        return true;
    case HttpParams:
        add_member(out, "httpParams", get_http_params_json_object(src.channel, t.http_params));
        return true;
    case PtzParams:
        add_member(out, "ptzParams", get_ptz_params_json_object(t.ptz_event, src.channel));
        return true;
    default:
        return false;
    }
}

} // namespace

// Table members are answered first by table_to_json. Any other member is found by the index of its
// lowest set bit, and it is skipped when that index is past the table or the record has no field
// for it.
void actions_to_json(json_object *out, const ActionSource &src, std::initializer_list<Member> order)
{
    const ActionFields &rec = src.fields;
    for (Member bit : order) {
        if (table_to_json(out, src, bit))
            continue;
        const size_t i = static_cast<size_t>(__builtin_ctz(bit));
        if (i >= kMemberCount || !rec.field[i])
            continue;
        const MemberDef &m = kMembers[i];
        switch (m.kind) {
        case Kind::Int:
            add_int(out, m.key, int_of(rec.field[i]));
            break;
        case Kind::Text:
        case Kind::Channels:
            add_text_field(out, m.key, rec.field[i], rec.width[i]);
            break;
        case Kind::OutPair:
            add_member(out, m.key, pair_json(rec));
            break;
        }
    }
}

// Each table is written only when the caller names it and its member parses with result 0.
void store_action_tables(json_object *in, int channel, const ActionTables &tables)
{
    week_schedule s;
    if (tables.white_schedule && get_schedule_by_json(in, "white", &s) == 0)
        write_whiteled_effective_schedule(QXDB_PATH, &s, tables.white_schedule, channel);
    if (tables.white_params && has(in, "whiteInfo")) {
        // Every channel's block: too large for the stack.
        auto white = std::make_unique<whiteled_params>();
        // The parse fills the whole-channel block, but only this channel's block is passed to the
        // write.
        if (get_white_params_by_json(channel, white.get(), in, "whiteInfo") == 0)
            write_whiteled_params_all(QXDB_PATH, &white->block[channel], tables.white_params, channel);
    }
    if (tables.http_schedule && get_schedule_by_json(in, "httpSche", &s) == 0)
        write_http_notification_schedule(QXDB_PATH, &s, tables.http_schedule, channel);
    if (tables.http_params) {
        http_notification_params http;
        if (get_http_params_by_json(channel, &http, in, "httpParams") == 0)
            write_http_notification_params(QXDB_PATH, &http, tables.http_params, channel);
    }
}

// Copies this channel's rows to every channel in mask. With any Absent other than AsEmpty, a
// schedule whose read fails is not copied. The parameter tables and the PTZ table are copied
// without a prior read, and a negative ptz_event means no PTZ table.
void copy_action_tables(int channel, uint64_t mask, const ActionTables &tables, Absent absent)
{
    week_schedule s;
    // A read clears s first, so an absent row copies as an empty schedule.
    if (tables.white_schedule &&
        (read_whiteled_effective_schedule(QXDB_PATH, &s, tables.white_schedule, channel) == 0 ||
         absent == Absent::AsEmpty))
        copy_whiteled_effective_schedules(QXDB_PATH, &s, tables.white_schedule, mask);
    if (tables.http_schedule && (read_http_notification_schedule(QXDB_PATH, &s, tables.http_schedule, channel) == 0 ||
                                 absent == Absent::AsEmpty))
        copy_http_notification_schedules(QXDB_PATH, &s, tables.http_schedule, mask);
    if (tables.white_params)
        copy_whiteled_params(QXDB_PATH, tables.white_params, channel, mask);
    if (tables.http_params)
        copy_http_notification_params(QXDB_PATH, tables.http_params, channel, mask);
    if (tables.ptz_event >= 0)
        copy_ptz_params_all(QXDB_PATH, tables.ptz_event, channel, mask);
}

// Needs the ptzParams member together with both ptzChnId and ptzType. Returns true only when the
// setter returns 1.
bool store_ptz_actions(json_object *dialog)
{
    json_object *array = member(dialog, "ptzParams");
    if (!array || !has(dialog, "ptzChnId") || !has(dialog, "ptzType"))
        return false;
    return set_ptz_params_by_json(get_int(dialog, "ptzChnId"), get_int(dialog, "ptzType"), array) == 1;
}

// The read's result is not checked: the answer is built from whatever the read leaves in s.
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

} // namespace actions
