// Module 99 (template): the request table and the reply dispatcher.

#include "modules/example/example.h"

#include "frontend/dispatchreq.h"
#include "modules/example/wire.h"

namespace example {
namespace {

// Request paths /9990 to /9992 map to this module's handlers; /9992 sends exchange code 9992.
const WebReqRow kRequests[] = {
    {"/9990", on_get_example_holidays},
    {"/9991", on_set_example_holiday},
    {"/9992", on_get_example_state},
};

// Reply code 14992 is listed with sizeof(ExampleStateReply), the 40 bytes wire.h asserts, beside
// the handler that answers it.
const IpcReplyRow kReplies[] = {
    {14992, sizeof(ExampleStateReply), on_get_example_state_cb},
};

} // namespace

void on_example_ipc_callback(void *, const QxMsgHeader *header, const void *payload)
{
    // Every reply of this module's exchanges goes through kReplies.
    ipc_dispatch_reply(kReplies, header, payload);
}

IPC_REPLY_TABLE("example", on_example_ipc_callback, kReplies);

} // namespace example

WEBREQ_MODULE(99, example::kRequests)
