// Module 5: the request table and the reply dispatcher of the PTZ module.

#include "modules/ptz/ptz.h"

#include "frontend/dispatchreq.h"
#include "modules/ptz/wire.h"

namespace ptz {
namespace {

// Request paths of module 5 with their handlers: /5000 to /5012 for live control, /6050 to /6057
// for stored ports, speeds and tours. WEBREQ_MODULE registers the table at the end of the file.
const WebReqRow kPtzRequests[] = {
    {"/5000", on_send_ptz_cmd},        {"/5001", on_preset_op},
    {"/5002", on_set_ptz_tour_run},    {"/5003", on_set_ptz_tour_stop},
    {"/5004", on_set_ptz_pattern},     {"/5005", on_get_ptz_info},
    {"/5006", on_set_ptz_preset_call}, {"/5007", on_set_ptz_zomm},
    {"/5008", on_set_ipc_speed},       {"/5009", on_cgi_set_ptz_control},
    {"/5010", on_cgi_get_led_status},  {"/5011", on_cgi_get_ptz_basic},
    {"/5012", on_cgi_set_ptz_basic},   {"/6050", on_get_ptzport_info},
    {"/6051", on_set_ptzport_info},    {"/6052", on_get_ptzsupport_info},
    {"/6053", on_get_ptz_speed},       {"/6054", on_set_ptz_speed},
    {"/6055", on_set_ptz_tour_set},    {"/6056", on_set_fish_ptz_tour_set},
    {"/6057", on_set_ptz_tour_clear},
};

// Daemon replies by code, each with its record size and handler. 6265 and 6268 both go to
// on_ptz_reply_info, since both carry a PtzState.
const IpcReplyRow kReplies[] = {
    {6262, 4, on_ip_ptzsupport_cb},
    {6265, sizeof(PtzState), on_ptz_reply_info},
    {6268, sizeof(PtzState), on_ptz_reply_info},
    {6270, sizeof(PtzBasic), on_cgi_get_ptz_basic_cb},
    {6271, 4, on_cgi_set_ptz_basic_cb},
    {8226, 4, on_set_ipc_common_cb},
    {8361, 4, on_cgi_set_ptz_control_cb},
    {8363, sizeof(LedStatus), on_cgi_get_led_status_cb},
};

} // namespace

// The one callback that this module's exchanges and operation logs pass; it routes each reply
// through kReplies.
void on_ptz_ipc_callback(void *, const QxMsgHeader *header, const void *payload)
{
    ipc_dispatch_reply(kReplies, header, payload);
}

IPC_REPLY_TABLE("ptz", on_ptz_ipc_callback, kReplies);

// Logs the operation first, then ends the module's IPC session; the channel is counted from 1.
void ptz_log(LogParamType param_type, int32_t channel)
{
    cgi_log_operation(LOG_SUB_PTZ, param_type, channel, on_ptz_ipc_callback);
    cgi_stop_ipc();
}

} // namespace ptz

WEBREQ_MODULE(5, ptz::kPtzRequests)
