// Module 3: the request table and the reply dispatcher of the camera module.

#include "modules/cameras/cameras.h"

#include "daemon/ipc.h"
#include "frontend/dispatchreq.h"
#include "frontend/web_utils.h"
#include "modules/cameras/wire.h"
#include "modules/cameras/wire_streams.h"
#include "modules/cameras/wire_devices.h"

namespace cameras {
namespace {

// Each row maps a request path to its handler, and /2001 and /2007 share on_get_cameras. Handlers
// that call exchange answer later from the callback their reply code reaches in kReplies. Only
// /2079 carries WEBREQ_UPLOAD_PRESTORED, the request whose handler runs once the uploaded image is
// in place.
const WebReqRow kCameraRequests[] = {
    {"/2000", on_get_camera},
    {"/2001", on_get_cameras},
    {"/2003", on_set_camera},
    {"/2004", on_add_camera},
    {"/2005", on_delete_camera},
    {"/2006", on_search_ipc},
    {"/2007", on_get_cameras},
    {"/2008", on_get_ipc_protocols},
    {"/2009", on_get_ipc_stream_info},
    {"/2010", on_set_ipc_stream_info},
    {"/2011", on_set_ipc_network},
    {"/2012", on_get_channel_names},
    {"/2013", on_get_month_record_days},
    {"/2014", on_test_ipc_connection},
    {"/2015", on_test_ipc_web_port},
    {"/2016", on_get_poe_password},
    {"/2017", on_set_camera_login},
    {"/2018", on_get_max_poe_num},
    {"/2019", on_get_ipc_image_enhancement},
    {"/2020", on_set_ipc_image_enhancement},
    {"/2021", on_get_ipc_image_display},
    {"/2022", on_set_ipc_image_display},
    {"/2023", on_get_ipc_common_param},
    {"/2024", on_set_ipc_common_param},
    {"/2025", on_get_ipc_model_type},
    {"/2026", on_web_sendto_qt_cmd},
    {"/2027", on_web_get_chip_code},
    {"/2028", on_web_get_motion_status},
    {"/2029", on_get_channels_model},
    {"/2030", on_set_ipc_stream_info_batch},
    {"/2031", on_set_camera_transport},
    {"/2032", on_set_ipc_network_batch},
    {"/2033", on_get_ipc_network_batch_result},
    {"/2034", on_get_ipv6_support},
    {"/2035", on_get_chn_event_schedules},
    {"/2036", on_set_chn_event_schedules},
    {"/2037", on_get_ipc_image_mode},
    {"/2038", on_set_ipc_image_mode},
    {"/2039", on_get_ipc_roi},
    {"/2040", on_set_ipc_roi},
    {"/2041", on_get_ipc_action_schedule},
    {"/2042", on_set_ipc_action_schedule},
    {"/2043", on_get_ipc_exposure_schedule},
    {"/2044", on_set_ipc_exposure_schedule},
    {"/2045", on_get_ipc_second_schedule},
    {"/2046", on_set_ipc_second_schedule},
    {"/2047", on_set_ipc_image_mode_batch},
    {"/2048", on_set_ipc_exposure_presets},
    {"/2049", on_get_ipc_exposure_presets},
    {"/2050", on_delete_ipc_roi_area},
    {"/2051", on_get_ipc_camera_motion},
    {"/2052", on_set_ipc_camera_motion},
    {"/2053", on_get_ipc_text_query},
    {"/2054", on_cgi_get_auto_tracking_status},
    {"/2055", on_cgi_set_auto_tracking_status},
    {"/2056", on_cgi_get_ptz_support},
    {"/2057", on_cgi_get_ipc_type},
    {"/2058", on_cgi_get_watermark},
    {"/2059", on_cgi_set_watermark},
    {"/2060", on_cgi_get_ipc_event_stream},
    {"/2061", on_cgi_set_ipc_event_stream},
    {"/2062", on_cgi_get_ipc_lpr_night_mode},
    {"/2063", on_cgi_get_ipc_audio_info},
    {"/2064", on_cgi_set_ipc_audio_info},
    {"/2065", on_cgi_get_ipc_system_info},
    {"/2066", on_cgi_get_peoplecnt_settings},
    {"/2067", on_cgi_set_peoplecnt_settings},
    {"/2068", on_cgi_get_ipc_custom_param},
    {"/2069", on_cgi_get_peoplecnt_action},
    {"/2070", on_cgi_set_peoplecnt_action},
    {"/2071", on_cgi_set_peoplecnt_db_reset},
    {"/2072", on_cgi_set_peoplecnt_liveview_reset},
    {"/2073", on_cgi_get_pos_info},
    {"/2074", on_cgi_set_pos_info},
    {"/2075", on_cgi_get_report_auto_backup},
    {"/2076", on_cgi_set_report_auto_backup},
    {"/2077", on_cgi_set_face_config},
    {"/2078", on_cgi_prepare_ipc_upgrade},
    {"/2079", on_cgi_get_ipc_upgrade_status, WEBREQ_UPLOAD_PRESTORED},
    {"/2080", on_cgi_start_ipc_upgrade},
    {"/2081", on_cgi_stop_ipc_upgrade},
    {"/2082", on_cgi_check_ipc_upgrade},
};

// Replies whose text runs to the payload's end count bytes (record size 1).
const IpcReplyRow kReplies[] = {
    {8201, sizeof(IpcListRecord), on_get_cameras_cb},
    {7503, 4, on_web_get_ipc_model_type_cb},
    {7505, sizeof(IpcIdentity), on_web_get_channels_model_cb},
    {8221, sizeof(ImageEnhanceReply), on_get_ipc_ipcimage_enhancement_cb},
    {8223, IMAGE_DISPLAY_RECORD, on_get_ipc_ipcimage_display_cb},
    {8224, 4, on_set_ipc_ipcimage_display_cb},
    {8225, sizeof(CommonParamReply), on_get_ipc_common_param_cb},
    {8226, 4, on_set_ipc_common_param_cb},
    {9002, 1, on_get_qt_cmd_result_cb},
    {9003, 1, on_get_qt_cmd_result_cb, 4002}, // the command's second reply code
    {9004, 1, on_get_get_chip_code_cb},
    {8307, 8, on_web_get_motion_status_cb},
    {6262, 4, on_cgi_get_ptz_support_cb},
    {7507, sizeof(IpcIdentity), on_cgi_get_ipc_type_cb},
    {6213, sizeof(WatermarkReply), on_cgi_get_watermark_cb},
    {6216, 4, on_cgi_set_watermark_cb},
    {6217, sizeof(EventStream), on_cgi_get_ipc_event_stream_cb},
    {6218, 4, on_cgi_set_ipc_event_stream_cb},
    {6219, sizeof(NightModeReply), on_cgi_get_ipc_lpr_night_mode_cb},
    {8371, sizeof(AudioInfoReply), on_cgi_get_ipc_audio_info_cb},
    {8372, 4, on_cgi_set_ipc_audio_info_cb},
    {8376, SYSTEM_INFO_RECORD, on_cgi_get_ipc_system_info_cb},
    {8377, sizeof(CustomParamReply), on_cgi_get_ipc_custom_param_cb},
    {8379, sizeof(IpcUpgradeStatus), on_cgi_start_ipc_upgrade_cb},
    {8385, 4, on_cgi_prepare_ipc_upgrade_cb},
    {8386, sizeof(IpcUpgradeStatus), on_cgi_get_ipc_upgrade_status_cb},
    {6421, 4, on_cgi_set_pos_info_cb},
    {8381, 4, on_cgi_set_face_config_cb},
    {8200, sizeof(DiscoveredCamera), on_search_ipc_cb},
    {8205, 4, on_set_ipc_network_cb},
    {8202, 4, on_test_ipc_connection_cb},
    {8227, 4, on_test_ipc_web_port_cb},
    {8230, sizeof(BatchResult), on_get_ipc_network_batch_result_cb},
    {8493, 132, on_get_month_record_days_cb},
    {8204, sizeof(StreamReply), on_get_ipc_stream_info_cb},
    {8203, 8, on_set_ipc_stream_info_cb},
    {8278, sizeof(ImageModeRecord), on_get_ipc_image_mode_cb},
    {8271, sizeof(RegionReply), on_get_ipc_roi_cb},
    {8273, sizeof(ActionScheduleReply), on_get_ipc_action_schedule_cb},
    {8275, sizeof(ExposureScheduleReply), on_get_ipc_exposure_schedule_cb},
    {8277, sizeof(ActionScheduleReply), on_get_ipc_second_schedule_cb},
    {8358, sizeof(CameraMotionReply), on_get_ipc_camera_motion_cb},
    {8366, 4, on_set_ipc_camera_motion_cb},
    {8360, 1, on_get_ipc_text_query_cb},
    {8294, sizeof(AutoTrackingReply), on_cgi_get_auto_tracking_status_cb},
    {8375, 4, on_cgi_set_auto_tracking_status_cb},
    {7290, 4, on_cgi_set_peoplecnt_settings_cb},
    {7293, 4, on_cgi_set_peoplecnt_action_cb},
    {7291, 4, on_cgi_set_peoplecnt_db_reset_cb},
    {7292, 4, on_cgi_set_peoplecnt_liveview_reset_cb},
    {6423, 1, on_cgi_set_report_auto_backup_cb}, // answered whatever it holds
};

} // namespace

// Every daemon reply of this module goes through kReplies, where a row gives the reply code, the
// record size, the callback and, for 9003, a second code. In the rows whose requests appear in
// these files, the reply code is the request code plus 5000: exchange 3278 returns as 8278 and
// 3381 as 8381. The notices 3279, 3281 to 3284, 3288, 3383 and 3390 have no row, so their handlers
// answer at once.
void on_camera_ipc_callback(void *, const QxMsgHeader *header, const void *payload)
{
    // The first parameter is not used; the header and payload are matched against kReplies as they
    // arrive.
    ipc_dispatch_reply(kReplies, header, payload);
}

// The dispatcher and the same kReplies table are passed together under the name "cameras", so one
// row added to kReplies serves both.
IPC_REPLY_TABLE("cameras", on_camera_ipc_callback, kReplies);

} // namespace cameras

// This sits outside the namespace, so the table is named with its cameras:: qualifier. The request
// table is registered as module 3.
WEBREQ_MODULE(3, cameras::kCameraRequests)
