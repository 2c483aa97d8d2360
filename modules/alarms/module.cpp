// Module 2: the request table and the reply dispatcher of the alarm module.

#include "modules/alarms/alarms.h"

#include "frontend/dispatchreq.h"

namespace alarms {
namespace {

// Maps each request path to its handler; WEBREQ_MODULE registers the table as module 2.
const WebReqRow kAlarmRequests[] = {
    {"/6020", on_get_alarm_outs},
    {"/6021", on_get_alarm_out},
    {"/6022", on_set_alarm_out},
    {"/6060", on_get_alarm_ins},
    {"/6061", on_get_alarm_in},
    {"/6062", on_set_alarm_in},
    {"/6063", on_set_alarm_in_name},
    {"/6064", on_set_alarm_in_basic},
    {"/6023", on_switch_alarm_out},
    {"/6032", on_get_all_alarmout_names},
    {"/6024", on_get_camera_alarm_input},
    {"/6025", on_set_camera_alarm_input},
    {"/6026", on_get_nvr_alarm_input},
    {"/6027", on_set_nvr_alarm_input},
    {"/6028", on_get_camera_alarm_output},
    {"/6029", on_set_camera_alarm_output},
    {"/6033", on_switch_camera_alarm_out},
    {"/6034", on_get_all_alarmin_names},
};

// Each row pairs a reply message id and its record size with the handler ipc_dispatch_reply calls
// for it.
const IpcReplyRow kReplies[] = {
    {8296, sizeof(CameraAlarmOutReply), on_get_ipc_alarm_out_cb},
    {8298, sizeof(CameraAlarmInReply), on_get_ipc_alarm_in_cb},
};

} // namespace

// The one callback the alarm handlers pass to ipc_exchange and the logging calls; every reply is
// routed through kReplies.
void on_alarm_ipc_callback(void *, const QxMsgHeader *header, const void *payload)
{
    ipc_dispatch_reply(kReplies, header, payload);
}

// Registers the same reply table under "alarms" with this callback.
IPC_REPLY_TABLE("alarms", on_alarm_ipc_callback, kReplies);

} // namespace alarms

WEBREQ_MODULE(2, alarms::kAlarmRequests)
