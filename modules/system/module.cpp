// Module 10 (system): its request table and its dispatcher of daemon replies.

#include "modules/system/system.h"

#include "frontend/dispatchreq.h"
#include "modules/system/info_wire.h"
#include "modules/system/maint_wire.h"

// In the order of the module table; later topics add their rows in place.
static const WebReqRow system_requests[] = {
    {"/1000", on_user_login},
    {"/1001", on_change_language},
    {"/1002", on_get_log_info},
    {"/1003", on_download_logfile},
    {"/1004", on_restart_device},
    {"/1005", on_get_restart_state},
    {"/1006", on_restore_device},
    {"/1007", on_export_config},
    {"/1008", on_import_config},
    {"/1009", on_get_system_info},
    {"/1010", on_upgrade_system, WEBREQ_UPLOAD_UNREAD},
    {"/1011", on_clean_upgrade_files},
    {"/1012", on_set_system_info},
    {"/1013", on_download_config},
    {"/1014", on_user_logout},
    {"/1015", on_get_log_types},
    {"/1016", on_get_auto_maintenance},
    {"/1017", on_set_auto_maintenance},
    {"/1018", on_user_login_from_mail},
    {"/1019", on_upload_ignored, WEBREQ_UPLOAD_PART},
    {"/1020", on_get_system_info},
    {"/1021", on_get_log_details},
    {"/1022", on_check_download_log},
    {"/1023", on_clear_qxfs_dbup},
    {"/1024", on_cgi_clear_permission_update},
    {"/1030", on_get_upnp},
    {"/1031", on_set_upnp},
    {"/1032", on_get_auto_reboot},
    {"/1033", on_set_auto_reboot},
    {"/1034", on_cgi_upgrade_system_init},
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
    {"/6082", on_upgrade_camera, WEBREQ_UPLOAD_PRESTORED},
    {"/6083", on_start_upgrade_camera},
    {"/6084", on_stop_upgrade_camera},
    {"/6085", on_get_online_upgrade},
    {"/6086", on_del_online_upgrade},
    {"/6087", on_check_nvr_online_upgrade},
    {"/6088", on_nvr_online_upgrade},
    {"/6089", on_check_ipc_online_upgrade},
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
    {"/oem", on_upload_oem, WEBREQ_UPLOAD_PART},
    {"/dw.cgi", on_download_refused},
    {"/ipc", on_set_ipc_addresses},
};
// Ties system_requests to module 10. Several paths share a handler: /1009 and /1020 both reach
// on_get_system_info. Four rows carry an upload flag: /1010, /1019, /6082 and /oem.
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
    // maintenance and device log
    {SYS_UPGRADE_CODE + 5000, sizeof(maint::UpgradeOrder), on_upgrade_status_cb},
    {SYS_ONLINE_CHECK_CODE + 5000, sizeof(maint::UpgradeInfo), on_check_nvr_online_upgrade_cb},
    {SYS_ONLINE_DOWNLOAD_CODE + 5000, 4, on_get_online_upgrade_cb},
    {SYS_ONLINE_DELETE_CODE + 5000, 4, on_del_online_upgrade_cb},
    {SYS_CAMERA_UPGRADE_CODE + 5000, sizeof(maint::CameraUpgradeResult), on_start_upgrade_camera_cb},
    {SYS_CAMERA_ONLINE_CHECK_CODE + 5000, maint::CAMERA_CHANNELS * sizeof(maint::UpgradeInfo),
     on_check_ipc_online_upgrade_cb},
    {SYS_LOG_DETAIL_CODE + 5000, 1, on_get_log_details_cb},
    {SYS_LOG_EXPORT_CODE + 5000, sizeof(maint::LogExportReply), on_download_logfile_cb},
    {SYS_LOG_SEARCH_CODE + 5000, sizeof(maint::LogSearchReply), on_get_log_info_cb},
};

// The module's handlers pass this function to ipc_exchange, cgi_log_operation and
// cgi_send_log_info, so every daemon reply for a system request comes back through it. The context
// argument is not used.
void on_system_ipc_callback(void *context, const QxMsgHeader *header, const void *payload)
{
    (void)context;
    // Each row of system_replies is keyed by the request's code plus 5000. For example, the
    // diagnostics request 3528 is answered by 8528. The second number in a row is the record size:
    // a whole struct, 4 for a bare status, DIAG_REPLY_HEAD for the diagnostics head, and 1 for log
    // details. The four audio replies all go to on_audio_status_cb.
    ipc_dispatch_reply(system_replies, header, payload);
}

// Registers the callback and its reply table together under the name "system".
IPC_REPLY_TABLE("system", on_system_ipc_callback, system_replies);
