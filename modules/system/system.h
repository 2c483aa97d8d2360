/*
 * Declares the system module's request handlers, each tagged with its address, and the reply
 * callbacks that build answers to daemon messages. Requests go to the daemon through ipc_exchange
 * or ipc_notice with the codes in the enums below; on_system_ipc_callback receives every reply and
 * hands it to the matching *_cb function. Each callback gets the record count, the payload and its
 * length. Sections name the source file that defines their handlers.
 */
#pragma once
// Module 10 (system): the handlers of its topics and its one dispatcher of
// daemon replies.

#include "daemon/ipc.h"
#include "store/store.h"

#include <json-c/json.h>

// ---- log-in and sessions (login.cpp, language.cpp) ----
Answer on_user_login(const char *param);           // "/1000"
// Handlers take the request text (a JSON body or upload path) and return the Answer sent to the
// browser.
Answer on_user_logout(const char *param);          // "/1014"
Answer on_user_login_from_mail(const char *param); // "/1018"
Answer on_change_language(const char *param);      // "/1001"
// Builds the answer to SYS_MAIL_LOGIN_CODE.
int on_user_login_from_mail_cb(int count, const void *payload, uint32_t length);

// ---- user accounts (users.cpp) ----
Answer on_get_user_list(const char *param);               // "/6070"
Answer on_add_new_user(const char *param);                // "/6071"
Answer on_set_user_info(const char *param);               // "/6072"
Answer on_del_user_info(const char *param);               // "/6073"
Answer on_get_oem_user_list(const char *param);           // "/6074"
Answer on_cgi_set_poe_password(const char *param);        // "/6075"
Answer on_cgi_send_user_notice(const char *param);        // "/6076"
Answer on_cgi_set_user_info(const char *param);           // "/6077"
Answer on_cgi_clear_permission_update(const char *param); // "/1024"
// Builds the answer to SYS_POE_PASSWORD_CODE.
int on_set_poe_password_cb(int count, const void *payload, uint32_t length);

// The permission members shared by the user list and the log-in answer:
// "permission", the local flags and channel texts, then the remote ones, the
// overall remote value under remote_key (the log-in answer spells it
// "remotePermisson").
void add_user_permission_members(json_object *obj, const user_info *user, const char *remote_key);

// ---- system information and general settings (sysinfo.cpp) ----
Answer on_get_system_info(const char *param);      // "/1009", "/1020"
Answer on_set_system_info(const char *param);      // "/1012"
Answer on_get_auto_maintenance(const char *param); // "/1016"
Answer on_set_auto_maintenance(const char *param); // "/1017"
Answer on_clear_qxfs_dbup(const char *param);      // "/1023"
Answer on_get_upnp(const char *param);             // "/1030"
Answer on_set_upnp(const char *param);             // "/1031"
Answer on_get_auto_reboot(const char *param);      // "/1032"
Answer on_set_auto_reboot(const char *param);      // "/1033"
Answer on_get_general_settings(const char *param); // "/6080"
Answer on_set_general_settings(const char *param); // "/6081"
// Needs at least one reply record; otherwise it answers a JSON error.
int on_get_system_info_cb(int count, const void *payload, uint32_t length);

// ---- language sections, options, bulk addresses (compat.cpp) ----
Answer on_get_language_section(const char *param); // "/json"
Answer on_http_option(const char *param);          // "/vb.htm"
Answer on_download_refused(const char *param);     // "/dw.cgi"
Answer on_set_ipc_addresses(const char *param);    // "/ipc"

// ---- address filter and diagnostics (access.cpp) ----
Answer on_get_access_filter(const char *param);   // "/6300"
Answer on_set_access_filter(const char *param);   // "/6301"
Answer on_export_diagnostic(const char *param);   // "/6310"
Answer on_download_diagnostic(const char *param); // "/6311"
// Builds the answer to SYS_DIAGNOSTIC_CODE.
int on_export_diagnostic_cb(int count, const void *payload, uint32_t length);

// ---- alarm sound files (sounds.cpp) ----
Answer on_get_audio_file_list(const char *param); // "/6320"
Answer on_check_audio_file(const char *param);    // "/6321"
Answer on_add_audio_file(const char *param);      // "/6322"
Answer on_delete_audio_files(const char *param);  // "/6323"
Answer on_rename_audio_file(const char *param);   // "/6324"
Answer on_play_audio_file(const char *param);     // "/6325"
// Lists only entries whose enable is 1, at most AUDIO_FILE_NUM of them, with names decoded back
// from URL-safe Base64.
int on_get_audio_file_list_cb(int count, const void *payload, uint32_t length);
// Answers at once with an error when the reply holds no record, otherwise with the common JSON
// reply.
int on_audio_status_cb(int count, const void *payload, uint32_t length); // 9013 to 9016

// Daemon messages of the information, settings, diagnostics and sound
// requests.
enum {
    // Answered by on_get_system_info_cb.
    SYS_INFO_CODE = 3400,
    // Sent twice per change, for output 0 and then output 1, before one SYS_RESOLUTION_DONE_CODE.
    SYS_RESOLUTION_CODE = 1001,
    // Carries the HDMI audio flag, the audio output flag and the volume, and is sent on each
    // general settings save.
    SYS_AUDIO_CODE = 1002,
    SYS_RESOLUTION_DONE_CODE = 1015,
    // Sent only when the stored sub output flag differs from the request's.
    SYS_SUB_OUTPUT_CODE = 1023,
    // Sent after the browser's answer, both after a layout change and after an installed recorder
    // upgrade.
    SYS_RESTART_CODE = 1703,
    // Carries the 32-bit device id, from both "/1012" and "/6081".
    SYS_DEVICE_ID_CODE = 1705,
    SYS_AUTO_RESTART_CODE = 1718,
    SYS_ACCESS_FILTER_CODE = 1722,
    // Like SYS_AUTO_RESTART_CODE, sent only after the store kept the change, with no record
    // attached.
    SYS_RETENTION_CODE = 2102,
    SYS_DIAGNOSTIC_CODE = 3528,
    // Carries the whole upnp_info record; the daemon stores it.
    SYS_UPNP_CODE = 3720,
    SYS_SET_LANGUAGE_CODE = 4000,
    // The reply is built by on_get_audio_file_list_cb.
    SYS_AUDIO_LIST_CODE = 4012,
    // Add, delete and rename log an audio-file operation once the daemon reports the change done.
    SYS_AUDIO_ADD_CODE = 4013,
    SYS_AUDIO_DELETE_CODE = 4014,
    SYS_AUDIO_RENAME_CODE = 4015,
    // Carries one 32-bit id between 0 and AUDIO_FILE_NUM - 1.
    SYS_AUDIO_PLAY_CODE = 4016,
}; // ---- replies ----
// The one receiver of this module's daemon replies, passed to every ipc_exchange and log call
// here.
void on_system_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);

// Daemon messages of the user and log-in requests.
enum {
    SYS_USERS_CHANGED_CODE = 3505,
    SYS_POE_PASSWORD_CODE = 3265,
    SYS_USER_NOTICE_CODE = 3267,
    SYS_MAIL_LOGIN_CODE = 3504,
};

// ---- maintenance: restart, restore, configuration, upgrades, OEM package
// (maintenance.cpp, upgrade.cpp, oem.cpp) ----
Answer on_restart_device(const char *param);           // "/1004"
Answer on_get_restart_state(const char *param);        // "/1005"
Answer on_restore_device(const char *param);           // "/1006"
Answer on_export_config(const char *param);            // "/1007"
Answer on_import_config(const char *param);            // "/1008"
Answer on_upgrade_system(const char *param);           // "/1010"
Answer on_clean_upgrade_files(const char *param);      // "/1011"
Answer on_download_config(const char *param);          // "/1013"
Answer on_upload_ignored(const char *param);           // "/1019"
Answer on_cgi_upgrade_system_init(const char *param);  // "/1034"
Answer on_upgrade_camera(const char *param);           // "/6082"
Answer on_start_upgrade_camera(const char *param);     // "/6083"
Answer on_stop_upgrade_camera(const char *param);      // "/6084"
Answer on_get_online_upgrade(const char *param);       // "/6085"
Answer on_del_online_upgrade(const char *param);       // "/6086"
Answer on_check_nvr_online_upgrade(const char *param); // "/6087"
Answer on_nvr_online_upgrade(const char *param);       // "/6088"
Answer on_check_ipc_online_upgrade(const char *param); // "/6089"
Answer on_upload_oem(const char *param);               // "/oem"
// Returns 1 for a daemon status of 0 and INT_MIN for a reply without a record, the done values
// install_recorder_image reads.
int on_upgrade_status_cb(int count, const void *payload, uint32_t length);
int on_start_upgrade_camera_cb(int count, const void *payload, uint32_t length);
int on_get_online_upgrade_cb(int count, const void *payload, uint32_t length);
int on_del_online_upgrade_cb(int count, const void *payload, uint32_t length);
int on_check_nvr_online_upgrade_cb(int count, const void *payload, uint32_t length);
int on_check_ipc_online_upgrade_cb(int count, const void *payload, uint32_t length);

// ---- device log (devlog.cpp) ----
Answer on_get_log_info(const char *param);       // "/1002"
Answer on_download_logfile(const char *param);   // "/1003"
Answer on_get_log_types(const char *param);      // "/1015"
Answer on_get_log_details(const char *param);    // "/1021"
Answer on_check_download_log(const char *param); // "/1022"
int on_get_log_info_cb(int count, const void *payload, uint32_t length);
int on_download_logfile_cb(int count, const void *payload, uint32_t length);
int on_get_log_details_cb(int count, const void *payload, uint32_t length);
// Whether an entry's channel number names a disk rather than a camera.
int log_channo_is_disk(int main_type, const LogInfo *record, int64_t sub_type);

// Daemon messages of the maintenance and device-log requests.
enum {
    // Carries the reset flag; the request waits for the reply's status.
    SYS_UPGRADE_CODE = 1713,
    SYS_ONLINE_CHECK_CODE = 1715,
    SYS_ONLINE_DOWNLOAD_CODE = 1716,
    SYS_ONLINE_DELETE_CODE = 1717,
    // Sent before a recorder online install, an online download and "/1034".
    SYS_UPGRADE_PREPARE_CODE = 1721,
    SYS_RESTORE_CODE = 3311,
    SYS_RESTORED_CODE = 3410,
    SYS_CAMERA_UPGRADE_CODE = 3350,
    SYS_CAMERA_UPGRADE_STOP_CODE = 3351,
    // Carries the requested channel mask as two 32-bit halves, low half first.
    SYS_CAMERA_ONLINE_CHECK_CODE = 3365,
    SYS_LOG_DETAIL_CODE = 3488,
    SYS_LOG_EXPORT_CODE = 3494,
    SYS_LOG_SEARCH_CODE = 3495,
};
