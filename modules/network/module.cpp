// Module 4: the request table and the reply dispatcher of the network module.

#include "modules/network/network.h"

#include "daemon/ipc.h"
#include "frontend/dispatchreq.h"
#include "modules/network/wire.h"

namespace network {
namespace {

// Each row binds a request path to the handler that answers it; every path-tagged handler declared
// in network.h has exactly one row here, and no row binds /7088.
const WebReqRow kNetworkRequests[] = {
    {"/7000", on_get_time_info},     {"/7001", on_set_time_info},         {"/7010", on_get_pppoe_info},
    {"/7011", on_set_pppoe_info},    {"/7020", on_get_ddns_info},         {"/7021", on_set_ddns_info},
    {"/7030", on_get_email_info},    {"/7031", on_set_email_info},        {"/7032", on_test_email},
    {"/7033", on_cgi_get_multicast}, {"/7034", on_cgi_set_multicast},     {"/7040", on_get_network_info},
    {"/7041", on_set_network_info},  {"/7042", on_get_network_mode},      {"/7043", on_restart_network},
    {"/7044", on_get_mac0},          {"/7050", on_get_port_info},         {"/7051", on_set_port_info},
    {"/7060", on_get_p2p_info},      {"/7061", on_set_p2p_info},          {"/7062", on_test_p2p},
    {"/7070", on_ip_conflict},       {"/7071", on_ip_conflict_by_dev},    {"/7080", on_create_https_cert},
    {"/7081", on_get_cert_info},     {"/7082", on_download_cert_req},     {"/7083", on_delete_cert_req},
    {"/7084", on_install_cert},      {"/7085", on_delete_cert},           {"/7086", on_set_https_enable},
    {"/7087", on_get_https_enable},  {"/7089", on_get_cert_req_info},     {"/7090", on_get_snmp_info},
    {"/7091", on_set_snmp_info},     {"/7092", on_get_access_info},       {"/7093", on_get_poe_max},
    {"/7094", on_get_ddns_status},   {"/7095", on_cgi_p2p_unbind_device}, {"/7096", on_cgi_set_default_route},
};

// Each row names a daemon reply code, a size and the handler for that reply. Codes 8005 and 8006
// share on_ip_conflict_cb. The status row gives sizeof(P2pStatus) because its handler reads the
// whole record, and every other row gives 4.
const IpcReplyRow kReplies[] = {
    {6701, 4, on_set_systime_cb},
    {6724, 4, on_cgi_set_default_route_cb},
    {8005, 4, on_ip_conflict_cb},
    {8006, 4, on_ip_conflict_cb},
    {8316, 4, on_resp_create_cert},
    {8318, 4, on_resp_install_cert},
    {6729, 4, on_cgi_set_multicast_cb},
    {7302, 4, on_cgi_p2p_unbind_device_cb},
    {8309, 4, on_get_ddns_status_cb},
    {8409, 4, on_test_email_cb},
    {8700, 4, on_enable_p2p_cb},
    {8701, 4, on_disable_p2p_cb},
    {8702, sizeof(P2pStatus), on_p2p_status_info_cb},
};

} // namespace

// Every exchange of this module passes this callback (see exchange() in network.h), so each reply
// it waits for is routed through kReplies.
void on_network_ipc_callback(void *, const QxMsgHeader *header, const void *payload)
{
    ipc_dispatch_reply(kReplies, header, payload);
}

// Registers the callback and kReplies under the name "network".
IPC_REPLY_TABLE("network", on_network_ipc_callback, kReplies);

} // namespace network

// Binds the request table to module number 4.
WEBREQ_MODULE(4, network::kNetworkRequests)
