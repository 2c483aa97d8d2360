// Module 6: the request table and the reply dispatcher of the recording
// module.

#include "modules/records/records.h"

#include "frontend/dispatchreq.h"
#include "modules/records/wire.h"

namespace records {
namespace {

const WebReqRow kRecordRequests[] = {
    {"/6030", on_get_holiday_info},   {"/6031", on_set_holiday_info},   {"/6040", on_get_record_info},
    {"/6041", on_set_record_info},    {"/6042", on_get_record_modes},   {"/6043", on_set_record_modes},
    {"/6044", on_get_record_options}, {"/6045", on_set_record_options}, {"/6046", on_get_anr_support},
    {"/6047", on_get_stream_lists},
};

// Each row pairs a reply code with the size of its record and its handler. Each code is its
// request's code plus 5000: 2285, 2286 and 3218 become 7285, 7286 and 8218.
const IpcReplyRow kReplies[] = {
    {7285, sizeof(AnrSetReply), on_set_anr_cb},
    {7286, sizeof(AnrSupportReply), on_get_anr_support_cb},
    {8218, sizeof(StreamListReply), on_get_stream_lists_cb},
};

} // namespace

// The module's exchanges and operation logs pass this callback, which hands the header and payload
// to ipc_dispatch_reply together with kReplies.
void on_record_ipc_callback(void *, const QxMsgHeader *header, const void *payload)
{
    ipc_dispatch_reply(kReplies, header, payload);
}

IPC_REPLY_TABLE("records", on_record_ipc_callback, kReplies);

} // namespace records

// Registers the recording paths as module 6.
WEBREQ_MODULE(6, records::kRecordRequests)
