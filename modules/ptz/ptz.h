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

inline int exchange(int code, const void *payload, int length, int kind)
{
    return ipc_exchange(on_ptz_ipc_callback, code, payload, length, kind);
}
// Operation log of module 5 (sub type 206); channel counted from 1.
void ptz_log(int32_t param_type, int32_t channel);

enum { PTZ_LOG_NONE = 900, PTZ_LOG_SETTINGS = 904 };

// ---- commands, presets, tours, patterns (control.cpp) ----
int on_send_ptz_cmd(const char *param);        // /5000
int on_preset_op(const char *param);           // /5001
int on_set_ptz_tour_run(const char *param);    // /5002
int on_set_ptz_tour_stop(const char *param);   // /5003
int on_set_ptz_pattern(const char *param);     // /5004
int on_get_ptz_info(const char *param);        // /5005
int on_set_ptz_preset_call(const char *param); // /5006
int on_set_ptz_zomm(const char *param);        // /5007
int on_set_ipc_speed(const char *param);       // /5008
int on_cgi_set_ptz_control(const char *param); // /5009
int on_cgi_get_led_status(const char *param);  // /5010
int on_cgi_get_ptz_basic(const char *param);   // /5011
int on_cgi_set_ptz_basic(const char *param);   // /5012

int on_ptz_reply_info(int count, const void *payload, uint32_t length);
int on_cgi_get_ptz_basic_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_ptz_basic_cb(int count, const void *payload, uint32_t length);
int on_set_ipc_common_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_ptz_control_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_led_status_cb(int count, const void *payload, uint32_t length);

// ---- serial ports, speeds, stored tours (settings.cpp) ----
int on_get_ptzport_info(const char *param);      // /6050
int on_set_ptzport_info(const char *param);      // /6051
int on_get_ptzsupport_info(const char *param);   // /6052
int on_get_ptz_speed(const char *param);         // /6053
int on_set_ptz_speed(const char *param);         // /6054
int on_set_ptz_tour_set(const char *param);      // /6055
int on_set_fish_ptz_tour_set(const char *param); // /6056
int on_set_ptz_tour_clear(const char *param);    // /6057

int on_ip_ptzsupport_cb(int count, const void *payload, uint32_t length);

} // namespace ptz
