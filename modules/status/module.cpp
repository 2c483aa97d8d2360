// Module 7: the request table and the status pages' reply callbacks, one
// small reply table per waited request.

#include "modules/status/status.h"

#include "frontend/dispatchreq.h"
#include "modules/status/wire.h"

namespace status {
namespace {

// Maps each path the front end sends to its handler; the table is handed over as module 7 at the
// end of the file. All twelve paths from /8000 to /8011 appear, and only /8004 never answers.
const WebReqRow kStatusRequests[] = {
    {"/8000", on_get_netif_status},    {"/8001", on_get_net_traffic},      {"/8002", on_get_channel_status},
    {"/8003", on_get_alarm_status},    {"/8004", on_get_status_none},      {"/8005", on_cgi_start_capture},
    {"/8006", on_cgi_stop_capture},    {"/8007", on_cgi_download_capture}, {"/8008", on_get_disk_status},
    {"/8009", on_get_channel_feature}, {"/8010", on_get_disk_groups},      {"/8011", on_cgi_get_online_user_status},
};

// Each row pairs a reply code with the size of one wire.h record and the callback that builds the
// page. Each reply code is its request code plus 5000: the netif page sends 3301 and 8301 answers
// it, and 1719 is answered by 6719.
const IpcReplyRow kNetifReplies[] = {{8301, sizeof(NetIf), on_get_netif_status_cb}};
const IpcReplyRow kTrafficReplies[] = {{8302, sizeof(NetTraffic), on_get_net_traffic_cb}};
const IpcReplyRow kChannelReplies[] = {{8300, sizeof(ChannelState), on_get_channel_status_cb}};
const IpcReplyRow kAlarmReplies[] = {{8305, sizeof(AlarmState), on_get_alarm_status_cb}};
const IpcReplyRow kDiskReplies[] = {{8306, sizeof(DiskUsage), on_get_disk_status_cb}};
const IpcReplyRow kFeatureReplies[] = {{8263, sizeof(FeatureFlags), on_get_channel_feature_cb}};
const IpcReplyRow kOnlineUserReplies[] = {{6719, sizeof(OnlineUser), on_cgi_get_online_user_status_cb}};

// The row count comes from the array's size, so this works only on a true array, never on a
// pointer to one.
#define STATUS_TABLE(rows, callback)                                                                                   \
    IpcReplyTable { "status", callback, rows, sizeof(rows) / sizeof((rows)[0]) }

// One table per waited request, each naming the callback that the matching page passes to
// status_exchange.
const IpcReplyTable kTables[] = {
    STATUS_TABLE(kNetifReplies, on_netif_ipc_callback),
    STATUS_TABLE(kTrafficReplies, on_traffic_ipc_callback),
    STATUS_TABLE(kChannelReplies, on_channel_ipc_callback),
    STATUS_TABLE(kAlarmReplies, on_alarm_ipc_callback),
    STATUS_TABLE(kDiskReplies, on_disk_ipc_callback),
    STATUS_TABLE(kFeatureReplies, on_feature_ipc_callback),
    STATUS_TABLE(kOnlineUserReplies, on_online_user_ipc_callback),
};

#undef STATUS_TABLE

IPC_REPLY_TABLES(kTables);

} // namespace

// Each callback dispatches only through its own single-row table, so a reply is matched against
// the request that is waiting for it. The context argument is ignored.
void on_netif_ipc_callback(void *, const QxMsgHeader *h, const void *p) { ipc_dispatch_reply(kNetifReplies, h, p); }
void on_traffic_ipc_callback(void *, const QxMsgHeader *h, const void *p) { ipc_dispatch_reply(kTrafficReplies, h, p); }
void on_channel_ipc_callback(void *, const QxMsgHeader *h, const void *p) { ipc_dispatch_reply(kChannelReplies, h, p); }
void on_alarm_ipc_callback(void *, const QxMsgHeader *h, const void *p) { ipc_dispatch_reply(kAlarmReplies, h, p); }
void on_disk_ipc_callback(void *, const QxMsgHeader *h, const void *p) { ipc_dispatch_reply(kDiskReplies, h, p); }
void on_feature_ipc_callback(void *, const QxMsgHeader *h, const void *p) { ipc_dispatch_reply(kFeatureReplies, h, p); }
void on_online_user_ipc_callback(void *, const QxMsgHeader *h, const void *p)
{
    ipc_dispatch_reply(kOnlineUserReplies, h, p);
}

// Bounds a store value before it sizes loops over 64-entry arrays. For example, max_cameras 100
// gives 64 and -3 gives 0.
int clamp_channels(int n) { return n < 0 ? 0 : n > STATUS_CHANNELS ? STATUS_CHANNELS : n; }

} // namespace status

WEBREQ_MODULE(7, status::kStatusRequests)
