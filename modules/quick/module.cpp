// Module 1 (quick settings): its request table. Its replies are all ignored,
// so it has no reply table.

#include "modules/quick/quick.h"

#include "frontend/dispatchreq.h"

static const WebReqRow quick_requests[] = {
    {"/3300", on_set_ssh_enable},    {"/3301", on_set_auto_login},   {"/3302", on_set_record_mode_all},
    {"/3303", on_set_wizard_enable}, {"/3304", on_set_camera_quick},
};
WEBREQ_MODULE(1, quick_requests)

void on_aging_callback(void *context, const QxMsgHeader *header, const void *payload)
{
    (void)context;
    (void)header;
    (void)payload;
}
