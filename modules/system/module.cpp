// Module 10 (system): its request table and its dispatcher of daemon replies.

#include "modules/system/system.h"

#include "frontend/dispatchreq.h"
#include "modules/system/info_wire.h"

// In the order of the module table; later topics add their rows in place.
static const WebReqRow system_requests[] = {
    {"/1000", on_user_login},
    {"/1001", on_change_language},
    {"/1009", on_get_system_info},
    {"/1012", on_set_system_info},
    {"/1014", on_user_logout},
    {"/1016", on_get_auto_maintenance},
    {"/1017", on_set_auto_maintenance},
    {"/1018", on_user_login_from_mail},
    {"/1020", on_get_system_info},
    {"/1023", on_clear_qxfs_dbup},
    {"/1024", on_cgi_clear_permission_update},
    {"/1030", on_get_upnp},
    {"/1031", on_set_upnp},
    {"/1032", on_get_auto_reboot},
    {"/1033", on_set_auto_reboot},
    {"/6070", on_get_user_list},
    {"/6071", on_add_new_user},
    {"/6072", on_set_user_info},
    {"/6073", on_del_user_info},
    {"/6074", on_get_oem_user_list},
    {"/6075", on_cgi_set_poe_password},
    {"/6076", on_cgi_send_user_notice},
    {"/6077", on_cgi_set_user_info},
    {"/6080", on_get_general_settings},
    {"/6081", on_set_general_settings},
    {"/6300", on_get_access_filter},
    {"/6301", on_set_access_filter},
    {"/6310", on_export_diagnostic},
    {"/6311", on_download_diagnostic},
    {"/6320", on_get_audio_file_list},
    {"/6321", on_check_audio_file},
    {"/6322", on_add_audio_file},
    {"/6323", on_delete_audio_files},
    {"/6324", on_rename_audio_file},
    {"/6325", on_play_audio_file},
    {"/json", on_get_language_section},
    {"/vb.htm", on_http_option},
    {"/dw.cgi", on_download_refused},
    {"/ipc", on_set_ipc_addresses},
};
WEBREQ_MODULE(10, system_requests)

static const IpcReplyRow system_replies[] = {
    {SYS_POE_PASSWORD_CODE + 5000, 4, on_set_poe_password_cb},
    {SYS_MAIL_LOGIN_CODE + 5000, 4, on_user_login_from_mail_cb},
    {SYS_INFO_CODE + 5000, sizeof(SysInfoReply), on_get_system_info_cb},
    {SYS_DIAGNOSTIC_CODE + 5000, DIAG_REPLY_HEAD, on_export_diagnostic_cb},
    {SYS_AUDIO_LIST_CODE + 5000, sizeof(AudioFileEntry), on_get_audio_file_list_cb},
    {SYS_AUDIO_ADD_CODE + 5000, 4, on_audio_status_cb},
    {SYS_AUDIO_DELETE_CODE + 5000, 4, on_audio_status_cb},
    {SYS_AUDIO_RENAME_CODE + 5000, 4, on_audio_status_cb},
    {SYS_AUDIO_PLAY_CODE + 5000, 4, on_audio_status_cb},
};

void on_system_ipc_callback(void *context, const QxMsgHeader *header, const void *payload)
{
    (void)context;
    ipc_dispatch_reply(system_replies, header, payload);
}

IPC_REPLY_TABLE("system", on_system_ipc_callback, system_replies);
