#pragma once
// The action set every alarm, motion, analytics, plate, POS and face event
// carries: what it triggers (alarm outputs, recorded and pictured channels,
// the camera outputs, an audio file) and how often (the intervals), plus the
// white-LED, HTTP-notification and PTZ actions kept in tables of their own.
//
// The records that carry it are stored families with layouts of their own,
// so the set is not one struct inside them: it is one table of members,
// and action_fields() finds the fields a record has by their names. A record
// without a field (no e-mail switch on a camera input, no snapshot channels
// on most events) simply does not carry that member.

#include "store/store.h"

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace actions {

// How a member is read from a request and written to an answer.
enum class Kind : uint8_t {
    Int,      // int32 field
    Text,     // char field, cut to its width and terminated
    Channels, // "triChannels": a text whose first 32 characters set chn_mask
    OutPair,  // "triChnAlarms": the two camera alarm-output texts
};

// Every member: its bit, its key, the record field it lives in, its kind.
// Records name their fields alike, which is what lets one table serve them.
#define EVENT_ACTION_MEMBERS(X)                                                                                        \
    X(Enable, "enable", enable, Int)                                                                                   \
    X(TriAlarms, "triAlarms", triAlarms, Int)                                                                          \
    X(Interval, "interval", interval, Int)                                                                             \
    X(AudioId, "audioId", audioId, Int)                                                                                \
    X(EmailEnable, "email_enable", email_enable, Int)                                                                  \
    X(EmailInterval, "email_interval", email_interval, Int)                                                            \
    X(EmailPic, "email_pic_enable", email_pic_enable, Int)                                                             \
    X(PicChannels, "tri_channels_pic", tri_channels_pic, Text)                                                         \
    X(PtzInterval, "ptz_interval", ptz_interval, Int)                                                                  \
    X(AlarmoutInterval, "alarmout_interval", alarmout_interval, Int)                                                   \
    X(WhiteInterval, "white_interval", white_interval, Int)                                                            \
    X(HttpInterval, "http_notification_interval", http_notification_interval, Int)                                     \
    X(TriChannels, "triChannels", triChannels, Channels)                                                               \
    X(TriSnapshot, "triSnapshot", triSnapshot, Text)                                                                   \
    X(TriChnAlarms, "triChnAlarms", triChnAlarms, OutPair)

enum Index : uint8_t {
#define EVENT_ACTION_INDEX(name, key, field, kind) name##Index,
    EVENT_ACTION_MEMBERS(EVENT_ACTION_INDEX)
#undef EVENT_ACTION_INDEX
        kMemberCount
};

// Member bits: which members a request takes or an answer gives.
enum Member : uint32_t {
#define EVENT_ACTION_BIT(name, key, field, kind) name = 1u << name##Index,
    EVENT_ACTION_MEMBERS(EVENT_ACTION_BIT)
#undef EVENT_ACTION_BIT
    // Answers only, kept by no record: "audioIdMask", the audio files
    // present, which the page shows beside "audioId"; and the actions of the
    // source's tables (ActionTables), answered from the store.
    AudioIdMask = 1u << 31,
    White = 1u << 30,      // "white": the white-LED schedule
    WhiteInfo = 1u << 29,  // "whiteInfo": the white-LED actions
    HttpSche = 1u << 28,   // "httpSche": the HTTP-notification schedule
    HttpParams = 1u << 27, // "httpParams": the HTTP-notification actions
    PtzParams = 1u << 26,  // "ptzParams": the PTZ actions
};

// What every event's dialog replaces: the switches ("enable",
// "email_enable") are the request's own business and left out.
inline constexpr uint32_t kDialogMembers = TriAlarms | Interval | AudioId | EmailInterval | EmailPic | PicChannels |
                                           PtzInterval | AlarmoutInterval | WhiteInterval | HttpInterval | TriChannels |
                                           TriSnapshot | TriChnAlarms;

// Members that imply another: the daemon reads 2 in a switch as "set from
// the web page".
enum Implies : uint32_t {
    kIntervalSetsEnable = 1u << 0,           // "interval" present: enable = 2
    kEmailIntervalSetsEmailEnable = 1u << 1, // "email_interval" present: email_enable = 2
};

struct MemberDef {
    Member bit;
    const char *key;
    Kind kind;
};
extern const MemberDef kMembers[kMemberCount];

// The fields of one record, found by name: field[i] is null where the record
// has no field for member i.
struct ActionFields {
    void *field[kMemberCount] = {};
    size_t width[kMemberCount] = {};
    void *chn_mask = nullptr; // 32 bits beside "triChannels"
    uint32_t carried = 0;     // bits of the members the record has
};

// A const record is bound as well, for answers; nothing writes through it
// but actions_from_json and copy_action_fields, which take records to fill.
template <typename R>
ActionFields action_fields(R &rec)
{
    ActionFields f;
#define EVENT_ACTION_BIND(name, key, member, kind)                                                                     \
    if constexpr (requires { rec.member; }) {                                                                          \
        f.field[name##Index] = const_cast<void *>(static_cast<const void *>(&rec.member));                             \
        f.width[name##Index] = sizeof rec.member;                                                                      \
        f.carried |= name;                                                                                             \
    }
    EVENT_ACTION_MEMBERS(EVENT_ACTION_BIND)
#undef EVENT_ACTION_BIND
    if constexpr (requires { rec.chn_mask; }) {
        static_assert(sizeof rec.chn_mask == 4);
        f.chn_mask = const_cast<void *>(static_cast<const void *>(&rec.chn_mask));
    }
    return f;
}

// Replaces the fields of the members (of those asked for and carried) that
// the request object has; a "triChnAlarms" array keeps the text of a
// position it leaves out. channel is the record's channel. True when any
// member was present.
bool actions_from_json(json_object *in, int channel, const ActionFields &rec, uint32_t members, uint32_t implies = 0);

// Copies the members asked for from one record to another (both of the
// same layout or not): what both carry. "triChannels" copies its mask too.
void copy_action_fields(const ActionFields &from, const ActionFields &to, uint32_t members);

// Characters 0..31 of a channel text as a 32-bit mask: bit i for a '1'.
uint32_t channel_text_mask(const char *text, size_t width);

// ---- the actions kept in tables of their own ----

// Where one event source keeps its white-LED, HTTP and PTZ actions; a null
// name is a table the source has not (or keeps in a schedule family of its
// own), a negative PTZ event type PTZ actions copied elsewhere.
struct ActionTables {
    const char *white_schedule;
    const char *white_params;
    const char *http_schedule;
    const char *http_params;
    int ptz_event = -1;
};

// Stores "white", "whiteInfo", "httpSche" and "httpParams" of in for
// channel, each where tables names a table; absent members store nothing.
// Runs inside the caller's store transaction.
void store_action_tables(json_object *in, int channel, const ActionTables &tables);

// What a copy does with a schedule the source channel has no row of.
enum class Absent {
    Skip,    // the targets keep theirs
    AsEmpty, // the targets get an empty one
};
// Copies channel's rows of every named table to the channels of mask.
// Runs inside the caller's store transaction.
void copy_action_tables(int channel, uint64_t mask, const ActionTables &tables, Absent absent);

// One event source's action set as an answer reads it: the record's
// fields, the source's tables and the channel its rows are kept under.
struct ActionSource {
    ActionFields fields;
    ActionTables tables;
    int channel;
};

// Adds the members listed, in that order, to out (answers interleave the
// set with members of their own, hence a list rather than a mask). A record
// member the record does not carry is left out; a table member is answered
// empty where the source names no table.
void actions_to_json(json_object *out, const ActionSource &src, std::initializer_list<Member> order);

// "ptzParams" stored where the dialog's "ptzChnId" and "ptzType" say: true
// when PTZ actions were stored. Without either there is no place to store
// them (read as 0 they would replace the first alarm input's actions).
bool store_ptz_actions(json_object *dialog);

// The answer members of a channel's white-LED and HTTP schedules.
json_object *white_schedule_json(int channel, const char *table);
json_object *http_schedule_json(int channel, const char *table);

} // namespace actions
