#pragma once
// Module 4, network: clock, addressing, ports and push messages; the network
// services; HTTPS certificates. Handlers and reply handlers shared between
// the module's source files.

#include "daemon/ipc.h"
#include "platform/qxsocket.h"

#include <cstdint>

namespace network {

// The module's one reply callback (its reply table is in module.cpp).
void on_network_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);

// One waited exchange through the module's callback; the error of kind
// (CGI_TEXT, CGI_JSON, or -1 for none) is its answer when no reply handler
// answered.
inline IpcOutcome exchange(int code, const void *payload, int length, int kind)
{
    return ipc_exchange(on_network_ipc_callback, code, payload, length, kind);
}

// A reply whose first int32 is the daemon's result: ok for 0, failed
// otherwise; the text error when the reply holds nothing.
int answer_result_text(int count, const void *payload, uint32_t length, const char *ok, const char *failed);

// True when port belongs to the cameras of the recorder's PoE ports.
bool is_poe_reserved_port(int port);
// A service may move to port: not a reserved PoE port and not in use.
bool port_usable(int port);

// ---- clock, addressing, ports (time.cpp, addressing.cpp, ports.cpp) ----
Answer on_get_time_info(const char *param);         // /7000
Answer on_set_time_info(const char *param);         // /7001
Answer on_get_network_info(const char *param);      // /7040
Answer on_set_network_info(const char *param);      // /7041
Answer on_get_network_mode(const char *param);      // /7042
Answer on_restart_network(const char *param);       // /7043
Answer on_get_mac0(const char *param);              // /7044
Answer on_get_port_info(const char *param);         // /7050
Answer on_set_port_info(const char *param);         // /7051
Answer on_ip_conflict(const char *param);           // /7070
Answer on_ip_conflict_by_dev(const char *param);    // /7071
Answer on_get_access_info(const char *param);       // /7092
Answer on_get_poe_max(const char *param);           // /7093
Answer on_cgi_set_default_route(const char *param); // /7096

int on_set_systime_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_default_route_cb(int count, const void *payload, uint32_t length);
int on_ip_conflict_cb(int count, const void *payload, uint32_t length);

// The colon form of a configured MAC text ("/7044"); out holds at least
// strlen(in) + strlen(in) / 2 + 1 bytes.
void mac_add_colons(const char *in, char *out, size_t size);

// ---- network services (services.cpp, p2p.cpp) ----
Answer on_get_pppoe_info(const char *param);        // /7010
Answer on_set_pppoe_info(const char *param);        // /7011
Answer on_get_ddns_info(const char *param);         // /7020
Answer on_set_ddns_info(const char *param);         // /7021
Answer on_get_email_info(const char *param);        // /7030
Answer on_set_email_info(const char *param);        // /7031
Answer on_test_email(const char *param);            // /7032
Answer on_cgi_get_multicast(const char *param);     // /7033
Answer on_cgi_set_multicast(const char *param);     // /7034
Answer on_get_p2p_info(const char *param);          // /7060
Answer on_set_p2p_info(const char *param);          // /7061
Answer on_test_p2p(const char *param);              // /7062
Answer on_get_snmp_info(const char *param);         // /7090
Answer on_set_snmp_info(const char *param);         // /7091
Answer on_get_ddns_status(const char *param);       // /7094
Answer on_cgi_p2p_unbind_device(const char *param); // /7095

int on_test_email_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_multicast_cb(int count, const void *payload, uint32_t length);
int on_get_ddns_status_cb(int count, const void *payload, uint32_t length);
int on_p2p_status_info_cb(int count, const void *payload, uint32_t length);
int on_enable_p2p_cb(int count, const void *payload, uint32_t length);
int on_disable_p2p_cb(int count, const void *payload, uint32_t length);
int on_cgi_p2p_unbind_device_cb(int count, const void *payload, uint32_t length);

// ---- HTTPS certificates (certs.cpp) ----
Answer on_create_https_cert(const char *param); // /7080
Answer on_get_cert_info(const char *param);     // /7081
Answer on_download_cert_req(const char *param); // /7082
Answer on_delete_cert_req(const char *param);   // /7083
Answer on_install_cert(const char *param);      // /7084
Answer on_delete_cert(const char *param);       // /7085
Answer on_set_https_enable(const char *param);  // /7086
Answer on_get_https_enable(const char *param);  // /7087
Answer on_get_cert_req_info(const char *param); // /7089

int on_resp_create_cert(int count, const void *payload, uint32_t length);
int on_resp_install_cert(int count, const void *payload, uint32_t length);

} // namespace network
