#pragma once
// Module 7, status: the information pages relayed from the core daemon's
// binary replies, the disk-group page from the store, and the packet
// capture. Each waited request passes a reply callback of its own.

#include "daemon/ipc.h"
#include "frontend/web_utils.h"
#include "platform/qxsocket.h"
#include "store/records/cameras.h"

#include <cstdint>

namespace status {

// The reply callbacks, one per waited request (module.cpp).
void on_netif_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);
void on_traffic_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);
void on_channel_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);
void on_disk_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);
void on_feature_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);
void on_online_user_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);
void on_alarm_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);

// Every status request is sent without payload and answers the JSON error
// when no reply came.
inline IpcOutcome status_exchange(qx_sock_callback callback, int code)
{
    return ipc_exchange(callback, code, nullptr, 0, CGI_JSON);
}

// 0..64: store parameters and counts that bound the 64-channel arrays.
int clamp_channels(int n);

// A channel's "id" and "name" (its OSD name) added to o; its camera record
// into cam (pages.cpp).
void add_channel_heading(json_object *o, int chn, camera *cam);

// ---- pages (pages.cpp) ----
Answer on_get_netif_status(const char *param);           // /8000
Answer on_get_net_traffic(const char *param);            // /8001
Answer on_get_channel_status(const char *param);         // /8002
Answer on_get_status_none(const char *param);            // /8004
Answer on_get_disk_status(const char *param);            // /8008
Answer on_get_channel_feature(const char *param);        // /8009
Answer on_cgi_get_online_user_status(const char *param); // /8011

int on_get_netif_status_cb(int count, const void *payload, uint32_t length);
int on_get_net_traffic_cb(int count, const void *payload, uint32_t length);
int on_get_channel_status_cb(int count, const void *payload, uint32_t length);
int on_get_disk_status_cb(int count, const void *payload, uint32_t length);
int on_get_channel_feature_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_online_user_status_cb(int count, const void *payload, uint32_t length);

// ---- alarm state and disk groups (alarms.cpp) ----
Answer on_get_alarm_status(const char *param); // /8003
Answer on_get_disk_groups(const char *param);  // /8010

int on_get_alarm_status_cb(int count, const void *payload, uint32_t length);

// ---- packet capture (capture.cpp) ----
Answer on_cgi_start_capture(const char *param);    // /8005
Answer on_cgi_stop_capture(const char *param);     // /8006
Answer on_cgi_download_capture(const char *param); // /8007

} // namespace status
