// Module 11: the request table and the reply dispatcher of the event and
// analytics module.

#include "modules/video/video.h"

#include "daemon/ipc.h"
#include "frontend/dispatchreq.h"
#include "modules/video/wire.h"
#include "modules/video/wire_events.h"

namespace video {
namespace {

// Each row maps a request path to its handler. WEBREQ_MODULE below binds this table to module 11.
const WebReqRow kVideoRequests[] = {
    {"/6010", on_get_movedetect_info},
    {"/6011", OnGetMotionSchedule},
    {"/6012", on_set_movedetect_info},
    {"/6013", OnSetMotionSchedule},
    {"/6014", on_get_videolost_info},
    {"/6015", on_get_videolost_schedule},
    {"/6016", on_set_videolost_info},
    {"/6017", on_set_videolost_schedule},
    {"/6090", on_get_cameraio_alarm},
    {"/6091", on_set_cameraio_alarm},
    {"/6092", on_get_volumedetect_alarm},
    {"/6093", on_set_volumedetect_alarm},
    {"/6094", on_get_videoloss_info},
    {"/6095", on_set_videoloss_info},
    {"/6096", on_cgi_get_ipc_regional_info},
    {"/6097", on_cgi_set_ipc_regional_info},
    {"/6098", on_get_motion_map},
    {"/6112", on_set_motion_copy},
    {"/6113", on_set_motion_info_schedule},
    {"/6114", on_set_motion_basics},
    {"/6117", on_set_move_action},
    {"/6118", on_set_move_email_sche},
    {"/6119", on_set_move_others},
    {"/6120", on_get_move_email_sche},
    {"/6121", on_set_videolost_audible_sche},
    {"/6122", on_set_videolost_email_sche},
    {"/6123", on_set_videolost_others},
    {"/6124", on_get_videolost_email_sche},
    {"/6125", on_set_alarmin_audible_sche},
    {"/6126", on_set_alarmin_email_sche},
    {"/6127", on_set_alarm_others},
    {"/6128", on_get_alarmin_email_sche},
    {"/6129", on_get_alarmin_audible_sche},
    {"/6130", on_cgi_get_fisheye_mode},
    {"/6131", on_cgi_set_fisheye_mode},
    {"/6132", on_get_vca_region},
    {"/6133", on_set_vca_region},
    {"/6134", on_get_vca_motion},
    {"/6135", on_set_vca_motion},
    {"/6136", on_get_vca_tamper},
    {"/6137", on_set_vca_tamper},
    {"/6138", on_get_vca_line},
    {"/6139", on_set_vca_line},
    {"/6140", on_get_vca_loitering},
    {"/6141", on_set_vca_loitering},
    {"/6142", on_get_vca_human},
    {"/6143", on_set_vca_human},
    {"/6144", on_get_vca_people},
    {"/6145", on_set_vca_people},
    {"/6146", on_get_vca_settings},
    {"/6147", on_set_vca_settings},
    {"/6148", on_get_smart_event_schedule},
    {"/6149", on_set_smart_event_schedule},
    {"/6150", on_set_vca_allrtm_others},
    {"/6151", on_get_vca_common_para},
    {"/6152", on_set_move_effective_sche},
    {"/6153", on_get_move_effective_sche},
    {"/6154", on_vca_clear_people_count},
    {"/6157", on_get_vca_support},
    {"/6158", on_get_move_ptz_sche},
    {"/6159", on_set_move_ptz_sche},
    {"/6160", on_set_ptz_params},
    {"/6161", on_get_ptz_params},
    {"/6162", on_delete_ptz_params},
    {"/6163", on_update_ptz_params},
    {"/6164", on_delete_ptz_params_batch},
    {"/6165", on_set_videoloss_ptz_sche},
    {"/6166", on_get_videoloss_ptz_sche},
    {"/6167", on_set_alarmin_ptz_sche},
    {"/6168", on_get_alarmin_ptz_sche},
    {"/6169", on_get_alarmin_effective_sche},
    {"/6170", on_set_alarmin_effective_sche},
    {"/6171", on_set_vca_leftremove},
    {"/6172", on_get_vca_leftremove},
    {"/6174", on_get_snapshot_schedule},
    {"/6175", on_set_snapshot_schedule},
    {"/6176", on_get_snapshot_setting_params},
    {"/6177", on_set_snapshot_setting_params},
    {"/6178", on_set_snapshot_batch_setting},
    {"/6192", on_get_ipc_vca_line2},
    {"/6193", on_set_ipc_vca_line2},
    {"/6194", on_get_ipc_vca_settings2},
    {"/6195", on_set_ipc_vca_settings2},
    {"/6196", on_cgi_check_fisheye_info},
    {"/6197", on_cgi_set_fisheye_info},
    {"/6998", on_set_exception},
    {"/6999", on_get_exception},
};

// Each row gives a reply code, a payload size and the callback for that code. The 4-byte rows
// carry a single int32 result, which on_set_res_json_cb and answer_set_status-style callbacks copy
// out. The RegionalBlock row matches the sizeof *block that on_cgi_get_ipc_regional_info_cb
// copies. Some codes share a callback, such as 8237 and 8238.
const IpcReplyRow kReplies[] = {
    {8237, sizeof(AreaBlock), on_get_vca_region_cb},
    {8238, sizeof(AreaBlock), on_get_vca_region_cb},
    {8239, sizeof(AreaBlock), on_get_vca_motion_cb},
    {8240, sizeof(AreaBlock), on_get_vca_tamper_cb},
    {8241, sizeof(LineBlock), on_get_vca_line_cb},
    {8242, sizeof(AreaBlock), on_get_vca_loitering_cb},
    {8243, sizeof(AreaBlock), on_get_vca_human_cb},
    {8244, 4, on_set_vca_text_cb},
    {8245, 4, on_set_vca_text_cb},
    {8246, 4, on_set_vca_text_cb},
    {8247, 4, on_set_vca_text_cb},
    {8248, 4, on_set_vca_text_cb},
    {8249, 4, on_set_vca_text_cb},
    {8250, 4, on_set_vca_text_cb},
    {8253, sizeof(PeopleBlock), on_get_vca_people_cb},
    {8254, 4, on_set_vca_text_cb},
    {8257, sizeof(SupportReply), on_get_vca_support_cb},
    {8259, sizeof(SettingsBlock), on_get_vca_settings_cb},
    {8260, 4, on_set_vca_json_cb},
    {8261, 4, on_set_vca_json_cb},
    {8268, sizeof(LeftRemoveBlock), on_get_vca_leftremove_cb},
    {8269, 4, on_set_vca_json_cb},
    {6209, sizeof(Line2Block), on_get_ipc_vca_line2_cb},
    {6210, 4, on_set_vca_text_cb},
    {6211, sizeof(Settings2Block), on_get_ipc_vca_settings2_cb},
    {6212, 4, on_set_vca_json_cb},
    {8206, sizeof(MotionArea), on_get_motion_map_cb},
    {8213, sizeof(CameraIoReply), on_get_cameraio_alarm_cb},
    {8215, sizeof(VolumeReply), on_get_volumedetect_alarm_cb},
    {8232, sizeof(FisheyeMode), on_cgi_get_fisheye_mode_cb},
    {8231, 4, on_set_vca_json_cb},
    {8373, sizeof(FisheyeCheckReply), on_cgi_check_fisheye_info_cb},
    {8374, 4, on_set_res_json_cb},
    {6220, sizeof(RegionalBlock), on_cgi_get_ipc_regional_info_cb},
    {6221, 4, on_set_res_json_cb},
};

} // namespace

// The first argument is ignored. The header selects the kReplies row that handles payload.
void on_video_ipc_callback(void *, const QxMsgHeader *header, const void *payload)
{
    ipc_dispatch_reply(kReplies, header, payload);
}

// This registers kReplies together with on_video_ipc_callback under the name "video".
IPC_REPLY_TABLE("video", on_video_ipc_callback, kReplies);

} // namespace video

WEBREQ_MODULE(11, video::kVideoRequests)
