// The alarm and analytics page ("/8003") and the disk-group page ("/8010").
// The alarm page joins the daemon's live state with the names the store
// keeps; the disk-group page comes from the store alone.

#include "modules/status/status.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/status/wire.h"
#include "modules/status/wire_fields.h"
#include "store/records/alarms.h"
#include "store/records/cameras.h"
#include "store/records/osd.h"
#include "store/records/storage.h"
#include "store/store.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace status {

using namespace webjson;

namespace {

enum { DEFAULT_MAX_CAMERAS = 32, DEFAULT_ALARM_INS = 16, DEFAULT_ALARM_OUTS = 4 };

int mask_bit(const Mask64 &m, int n) { return static_cast<int>(((n < 32 ? m.low : m.high) >> (n % 32)) & 1u); }

// Bit n of a 32-bit state word; ids past the word have no state.
int word_bit(uint32_t word, int n) { return n >= 0 && n < 32 ? static_cast<int>((word >> n) & 1u) : 0; }

struct MaskMember {
    const char *key;
    Mask64 AlarmState::*mask;
};

const MaskMember kMasks[] = {
    {"videolossOn", &AlarmState::videoloss},
    {"motionOn", &AlarmState::motion},
    {"entrance", &AlarmState::entrance},
    {"exiting", &AlarmState::exiting},
    {"advancedMotion", &AlarmState::advancedMotion},
    {"tampering", &AlarmState::tampering},
    {"lineCrossing", &AlarmState::lineCrossing},
    {"loitering", &AlarmState::loitering},
    {"humanDetection", &AlarmState::humanDetection},
    {"objectleftremove", &AlarmState::objectleftremove},
};

void add_indexed_int(json_object *o, const char *format, int k, int value)
{
    char key[32];
    snprintf(key, sizeof key, format, k);
    add_int(o, key, value);
}

void add_indexed_text(json_object *o, const char *format, int k, const char *field, size_t width)
{
    char key[32];
    snprintf(key, sizeof key, format, k);
    add_text_field(o, key, field, width);
}

// The names of every channel's camera alarm inputs and outputs, read once
// for the whole page.
struct CameraAlarmNames {
    alarm_chnIn_event_name in[CAMERA_ALARM_INS][ALARM_CHANNEL_NUM];
    alarm_chnOut_event_name out[CAMERA_ALARM_OUTS][ALARM_CHANNEL_NUM];
};

json_object *camera_json(const AlarmState &s, const CameraAlarmNames &names, int n)
{
    json_object *o = json_object_new_object();
    camera cam;
    add_channel_heading(o, n, &cam);
    add_text_field(o, "ipAddr", cam.ipAddr);
    for (const MaskMember &m : kMasks)
        add_int(o, m.key, mask_bit(s.*m.mask, n));
    add_int(o, "ioOn", 1);
    add_int(o, "in", s.people[n].in);
    add_int(o, "out", s.people[n].out);
    for (int k = 0; k < CAMERA_ALARM_INS; ++k) {
        add_indexed_text(o, "AlarmInName%d", k, names.in[k][n].name, sizeof names.in[k][n].name);
        add_indexed_int(o, "AlarmInType%d", k, mask_bit(s.cam_in_type[k], n));
        add_indexed_int(o, "AlarmInState%d", k, mask_bit(s.cam_in_state[k], n));
    }
    for (int k = 0; k < CAMERA_ALARM_OUTS; ++k) {
        add_indexed_text(o, "AlarmOutName%d", k, names.out[k][n].name, sizeof names.out[k][n].name);
        add_indexed_int(o, "AlarmOutDelay%d", k, names.out[k][n].delayTime);
        add_indexed_int(o, "AlarmOutType%d", k, mask_bit(s.cam_out_type[k], n));
        add_indexed_int(o, "AlarmOutState%d", k, mask_bit(s.cam_out_state[k], n));
    }
    return o;
}

// The recorder's inputs or outputs the device shows (its parameter
// param_key, no more than are stored), each with its bit of the live states.
template <class Rec, size_t N>
json_object *recorder_list_json(int (*read)(const char *, Rec *, int *), const char *param_key, int device_default,
                                const WireTable &table, uint32_t states)
{
    Rec recs[N];
    int count = 0;
    read(QXDB_PATH, recs, &count);
    const int shown = std::min({std::max(get_param_int(QXDB_PATH, param_key, device_default), 0), int{N}, count});
    json_object *list = json_object_new_array();
    for (int i = 0; i < shown; ++i) {
        json_object *e = json_object_new_object();
        fields_to_json(e, &recs[i], sizeof recs[i], table);
        add_int(e, "state", word_bit(states, recs[i].id));
        json_object_array_add(list, e);
    }
    return list;
}

} // namespace

Answer on_get_alarm_status(const char *) { return status_exchange(on_alarm_ipc_callback, 3305).answer; }

// Only the first record is read; "max_cameras" past 64 would read mask
// bits and people counts the record does not have.
int on_get_alarm_status_cb(int count, const void *payload, uint32_t length)
{
    auto state = std::make_unique<AlarmState>();
    if (count < 1 || !ipc_get_record(payload, length, 0, state.get()))
        return ipc_reply_error(CGI_JSON);
    const int channels = clamp_channels(get_param_int(QXDB_PATH, "max_cameras", DEFAULT_MAX_CAMERAS));
    auto names = std::make_unique<CameraAlarmNames>();
    for (int k = 0; k < CAMERA_ALARM_INS; ++k)
        read_alarm_chnIn_event_names(QXDB_PATH, names->in[k], ALARM_CHANNEL_NUM, k);
    for (int k = 0; k < CAMERA_ALARM_OUTS; ++k)
        read_alarm_chnOut_event_names(QXDB_PATH, names->out[k], ALARM_CHANNEL_NUM, k);

    JsonPtr answer(json_object_new_object());
    json_object *cameras = json_object_new_array();
    for (int n = 0; n < channels; ++n)
        json_object_array_add(cameras, camera_json(*state, *names, n));
    add_member(answer.get(), "cameras", cameras);
    add_member(answer.get(), "alarmIn",
               recorder_list_json<alarm_in, ALARM_IN_NUM>(read_alarm_ins, "alarm_in", DEFAULT_ALARM_INS, kAlarmInTable,
                                                          state->alarm_in));
    add_member(answer.get(), "alarmOut",
               recorder_list_json<alarm_out, ALARM_OUT_NUM>(read_alarm_outs, "alarm_out", DEFAULT_ALARM_OUTS,
                                                            kAlarmOutTable, state->alarm_out));
    return ipc_reply_json(answer.get());
}

// A disk shows its group only when it is present; the only presence the
// store records is a disk the web pages added (flag set), the same test the
// quota page applies, so both pages agree on each disk.
Answer on_get_disk_groups(const char *)
{
    disk_group groups[DISK_GROUP_NUM];
    int group_count = 0;
    read_groups(QXDB_PATH, groups, &group_count);
    disk disks[DISK_PORT_NUM];
    int disk_count = 0;
    read_disks(QXDB_PATH, disks, &disk_count);

    JsonPtr answer(json_object_new_object());
    json_object *channels = json_object_new_array();
    for (int i = 0; i < std::min(group_count, int{DISK_GROUP_NUM}); ++i)
        json_object_array_add(channels, text_field(groups[i].channel, sizeof groups[i].channel));
    add_member(answer.get(), "channel", channels);
    json_object *disk_list = json_object_new_array();
    for (int i = 0; i < DISK_PORT_NUM; ++i) {
        const bool present = i < disk_count && disks[i].flag != 0;
        json_object_array_add(disk_list, json_object_new_int(present ? disks[i].group + 1 : 0));
    }
    add_member(answer.get(), "disk", disk_list);
    add_int(answer.get(), "max_chan", get_param_int(QXDB_PATH, "max_cameras", DEFAULT_MAX_CAMERAS));
    add_int(answer.get(), "group_enable", get_param_int(QXDB_PATH, "group_mode", 0));
    return Answer::json(answer.get());
}

} // namespace status
