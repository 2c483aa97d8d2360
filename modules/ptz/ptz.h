#pragma once
// Module 5, PTZ: live commands, presets, tours and patterns relayed to the
// cameras through the core daemon; the RS-485 port settings, speeds and
// tours kept in the store.

#include "daemon/ipc.h"
#include "platform/qxsocket.h"

#include <cstdint>

namespace ptz {

// The module's one reply callback (its reply table is in module.cpp).
void on_ptz_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);

inline IpcOutcome exchange(int code, const void *payload, int length, int kind)
{
    return ipc_exchange(on_ptz_ipc_callback, code, payload, length, kind);
}
// Operation log of module 5 (sub type LOG_SUB_PTZ); channel counted from 1.
void ptz_log(LogParamType param_type, int32_t channel);

// A one-way notice to the daemon, then the operation log of channel chn
// (counted from 0 here); the request answers "OK".
template <class Payload>
Answer notice_logged(int code, const Payload &payload, LogParamType param_type, int32_t chn)
{
    ipc_notice(code, payload);
    cgi_stop_ipc();
    ptz_log(param_type, chn + 1);
    return Answer::text("OK");
}

// ---- commands, presets, tours, patterns (control.cpp) ----
Answer on_send_ptz_cmd(const char *param);        // /5000
Answer on_preset_op(const char *param);           // /5001
Answer on_set_ptz_tour_run(const char *param);    // /5002
Answer on_set_ptz_tour_stop(const char *param);   // /5003
Answer on_set_ptz_pattern(const char *param);     // /5004
Answer on_get_ptz_info(const char *param);        // /5005
Answer on_set_ptz_preset_call(const char *param); // /5006
Answer on_set_ptz_zomm(const char *param);        // /5007
Answer on_set_ipc_speed(const char *param);       // /5008
Answer on_cgi_set_ptz_control(const char *param); // /5009
Answer on_cgi_get_led_status(const char *param);  // /5010
Answer on_cgi_get_ptz_basic(const char *param);   // /5011
Answer on_cgi_set_ptz_basic(const char *param);   // /5012

int on_ptz_reply_info(int count, const void *payload, uint32_t length);
int on_cgi_get_ptz_basic_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_ptz_basic_cb(int count, const void *payload, uint32_t length);
int on_set_ipc_common_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_ptz_control_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_led_status_cb(int count, const void *payload, uint32_t length);

// ---- serial ports, speeds, stored tours (settings.cpp) ----
Answer on_get_ptzport_info(const char *param);      // /6050
Answer on_set_ptzport_info(const char *param);      // /6051
Answer on_get_ptzsupport_info(const char *param);   // /6052
Answer on_get_ptz_speed(const char *param);         // /6053
Answer on_set_ptz_speed(const char *param);         // /6054
Answer on_set_ptz_tour_set(const char *param);      // /6055
Answer on_set_fish_ptz_tour_set(const char *param); // /6056
Answer on_set_ptz_tour_clear(const char *param);    // /6057

int on_ip_ptzsupport_cb(int count, const void *payload, uint32_t length);

} // namespace ptz
