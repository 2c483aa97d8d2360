// Module 10 (system): its request table and its dispatcher of daemon replies.

#include "modules/system/system.h"

#include "frontend/dispatchreq.h"


// In the order of the module table; later topics add their rows in place.
static const WebReqRow system_requests[] = {
    {"/1000", on_user_login},
    {"/1001", on_change_language},
    {"/1014", on_user_logout},
    {"/1018", on_user_login_from_mail},
    {"/1024", on_cgi_clear_permission_update},
    {"/6070", on_get_user_list},
    {"/6071", on_add_new_user},
    {"/6072", on_set_user_info},
    {"/6073", on_del_user_info},
    {"/6074", on_get_oem_user_list},
    {"/6075", on_cgi_set_poe_password},
    {"/6076", on_cgi_send_user_notice},
    {"/6077", on_cgi_set_user_info},
};
WEBREQ_MODULE(10, system_requests)

static const IpcReplyRow system_replies[] = {
    {SYS_POE_PASSWORD_CODE + 5000, 4, on_set_poe_password_cb},
    {SYS_MAIL_LOGIN_CODE + 5000, 4, on_user_login_from_mail_cb},
};

void on_system_ipc_callback(void *context, const QxMsgHeader *header, const void *payload)
{
    (void)context;
    ipc_dispatch_reply(system_replies, header, payload);
}

IPC_REPLY_TABLE("system", on_system_ipc_callback, system_replies);
