#pragma once
// Module 2, alarms: the recorder's and the cameras' alarm inputs and
// outputs. Handlers, reply handlers and what their source files share.

#include "daemon/ipc.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/common/event_actions.h"
#include "modules/alarms/wire.h"
#include "platform/qxsocket.h"
#include "store/codecs.h"
#include "store/records/alarms.h"
#include "store/store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace alarms {

// The module's one reply callback (its reply table is in module.cpp).
void on_alarm_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);

// Recorder alarm outputs and camera alarm outputs (outputs.cpp).
Answer on_get_alarm_outs(const char *param);                                  // /6020
Answer on_get_alarm_out(const char *param);                                   // /6021
Answer on_set_alarm_out(const char *param);                                   // /6022
Answer on_switch_alarm_out(const char *param);                                // /6023
Answer on_get_all_alarmout_names(const char *param);                          // /6032
Answer on_get_camera_alarm_output(const char *param);                         // /6028
Answer on_set_camera_alarm_output(const char *param);                         // /6029
Answer on_switch_camera_alarm_out(const char *param);                         // /6033
int on_get_ipc_alarm_out_cb(int count, const void *payload, uint32_t length); // 8296

// Recorder alarm inputs (inputs.cpp).
Answer on_get_alarm_ins(const char *param);         // /6060
Answer on_get_alarm_in(const char *param);          // /6061
Answer on_set_alarm_in(const char *param);          // /6062
Answer on_set_alarm_in_name(const char *param);     // /6063
Answer on_set_alarm_in_basic(const char *param);    // /6064
Answer on_get_nvr_alarm_input(const char *param);   // /6026
Answer on_set_nvr_alarm_input(const char *param);   // /6027
Answer on_get_all_alarmin_names(const char *param); // /6034

// Camera alarm inputs (camera_inputs.cpp).
Answer on_get_camera_alarm_input(const char *param);                         // /6024
Answer on_set_camera_alarm_input(const char *param);                         // /6025
int on_get_ipc_alarm_in_cb(int count, const void *payload, uint32_t length); // 8298

// ---- shared by the handlers ----

// An input's dialog: an interval stored marks its switch as set from the
// page (a camera input has no e-mail switch, and keeps none).
inline constexpr uint32_t kInputActionImplies = actions::kIntervalSetsEnable | actions::kEmailIntervalSetsEmailEnable;

// The camera channel a camera input or output request names, and what a
// change of them carries.
inline constexpr webjson::MemberRule kCameraChannel = webjson::int_rule("chnid", 0, ALARM_CHANNEL_NUM - 1);
inline constexpr webjson::MemberRule kCameraChannelRules[] = {kCameraChannel};
inline constexpr webjson::MemberRule kCameraAlarmSetRules[] = {kCameraChannel, webjson::present("alarmCnt")};

// "/6032" and "/6034": the names of the recorder's inputs or outputs, then
// a row of each camera channel's names.
template <class Rec, class Name, size_t K>
Answer alarm_names(const Rec *recs, int count, const Name (&names)[K][ALARM_CHANNEL_NUM])
{
    using namespace webjson;
    JsonPtr answer(json_object_new_object());
    json_object *nvr = json_object_new_array();
    for (int i = 0; i < count; ++i)
        json_object_array_add(nvr, text_field(recs[i].name, sizeof recs[i].name));
    add_member(answer.get(), "nvr", nvr);
    json_object *camera = json_object_new_array();
    for (int c = 0; c < ALARM_CHANNEL_NUM; ++c) {
        json_object *row = json_object_new_array();
        for (size_t k = 0; k < K; ++k)
            json_object_array_add(row, text_field(names[k][c].name, sizeof names[k][c].name));
        json_object_array_add(camera, row);
    }
    add_member(answer.get(), "camera", camera);
    return Answer::json(answer.get());
}

// "/6025" and "/6029": a camera's alarm inputs or outputs changed. The
// first "alarmCnt" entries of "dialog" and "alarm" (no more than the
// camera has) are stored by the caller's functions in one transaction:
// store_dialog(entry, chnid, copy mask) for each dialog entry,
// store_alarm(entry, k, chnid, copy mask, set) for each alarm entry the
// browser sent. The settings then go to the daemon with code set_code,
// and the channels changed (the copy mask and the request's own) with
// channels_code.
template <class Set, class StoreDialog, class StoreAlarm>
Answer set_camera_alarms(const char *param, int set_code, int channels_code, StoreDialog store_dialog,
                         StoreAlarm store_alarm)
{
    using namespace webjson;
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!members_ok(o, kCameraAlarmSetRules))
        return Answer::error(CGI_JSON);
    const int32_t chnid = get_int(o, "chnid");
    const int32_t alarm_count = get_int(o, "alarmCnt");
    constexpr int32_t kSlots = std::extent_v<decltype(Set::alarm)>;
    const size_t used = static_cast<size_t>(std::clamp(alarm_count, 0, kSlots));
    uint64_t mask = get_copy_flag_by_json(o, "copyChn", "copyCnt");
    Set set;
    memset(&set, 0, sizeof set);
    set.alarmCnt = alarm_count;
    {
        StoreTransaction tx(QXDB_PATH);
        json_object *dialog = array_member(o, "dialog");
        for (size_t i = 0; i < used && i < array_length(dialog); ++i)
            store_dialog(element(dialog, i), chnid, mask);
        json_object *alarm = array_member(o, "alarm");
        for (size_t k = 0; k < used && k < array_length(alarm); ++k) {
            json_object *a = element(alarm, k);
            if (!a)
                continue; // only the entries the browser sent
            store_alarm(a, static_cast<int32_t>(k), chnid, mask, set);
        }
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    mask |= 1ull << chnid;
    set.mask = {static_cast<uint32_t>(mask), static_cast<uint32_t>(mask >> 32)};
    ipc_notice(set_code, set);
    ipc_notice(channels_code, ipc_channel_mask(mask));
    cgi_stop_ipc();
    return Answer::text("OK");
}

} // namespace alarms
