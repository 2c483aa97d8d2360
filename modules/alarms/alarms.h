#pragma once
// Module 2, alarms: the recorder's and the cameras' alarm inputs and
// outputs. Handlers, reply handlers and what their source files share.

#include "daemon/ipc.h"
#include "json/kit.h"
#include "modules/common/event_actions.h"
#include "modules/alarms/wire.h"
#include "platform/qxsocket.h"
#include "store/codecs.h"
#include "store/records/alarms.h"

#include <cstdint>
#include <cstring>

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

} // namespace alarms
