#pragma once
// Module 3, cameras: request handlers and reply handlers shared between the
// module's source files.

#include "daemon/ipc.h"
#include "json/kit.h"
#include "modules/common/event_actions.h"
#include "platform/qxsocket.h"
#include "store/records/pos.h"

#include <json-c/json.h>

#include <cstdint>

namespace cameras {

// The module's one reply callback (its reply table is in module.cpp).
void on_camera_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);

// One waited exchange through the module's callback; the error of kind
// (CGI_TEXT or CGI_JSON) is answered when no reply was. context reaches the
// reply handler (ipc_exchange_context).
inline IpcOutcome exchange(int code, const void *payload, int length, int kind, void *context = nullptr)
{
    return ipc_exchange(on_camera_ipc_callback, code, payload, length, kind, context);
}

// {"res": the reply's first int32}, or the JSON error for a reply without
// one: what most set requests of the newer pages answer.
int reply_res(int count, const void *payload, uint32_t length);

// Reply handlers (IpcReplyHandler): count is the number of whole records,
// length the payload's bytes (for the replies whose text runs to the
// payload's end); they return the done flag.

// Channels.
Answer on_get_camera(const char *param);           // /2000
Answer on_get_cameras(const char *param);          // /2001, /2007
Answer on_set_camera(const char *param);           // /2003
Answer on_add_camera(const char *param);           // /2004
Answer on_delete_camera(const char *param);        // /2005
Answer on_get_ipc_protocols(const char *param);    // /2008
Answer on_get_channel_names(const char *param);    // /2012
Answer on_get_poe_password(const char *param);     // /2016
Answer on_set_camera_login(const char *param);     // /2017
Answer on_get_max_poe_num(const char *param);      // /2018
Answer on_get_ipc_model_type(const char *param);   // /2025
Answer on_get_channels_model(const char *param);   // /2029
Answer on_set_camera_transport(const char *param); // /2031

int on_get_cameras_cb(int count, const void *payload, uint32_t length);
int on_web_get_ipc_model_type_cb(int count, const void *payload, uint32_t length);
int on_web_get_channels_model_cb(int count, const void *payload, uint32_t length);

// Month day flags of a channel's recordings (month.cpp).
Answer on_get_month_record_days(const char *param); // /2013
int on_get_month_record_days_cb(int count, const void *payload, uint32_t length);

// Parameter relay.
Answer on_get_ipc_image_enhancement(const char *param);  // /2019
Answer on_set_ipc_image_enhancement(const char *param);  // /2020
Answer on_get_ipc_image_display(const char *param);      // /2021
Answer on_set_ipc_image_display(const char *param);      // /2022
Answer on_get_ipc_common_param(const char *param);       // /2023
Answer on_set_ipc_common_param(const char *param);       // /2024
Answer on_web_sendto_qt_cmd(const char *param);          // /2026
Answer on_web_get_chip_code(const char *param);          // /2027
Answer on_web_get_motion_status(const char *param);      // /2028
Answer on_cgi_get_ptz_support(const char *param);        // /2056
Answer on_cgi_get_ipc_type(const char *param);           // /2057
Answer on_cgi_get_watermark(const char *param);          // /2058
Answer on_cgi_set_watermark(const char *param);          // /2059
Answer on_cgi_get_ipc_event_stream(const char *param);   // /2060
Answer on_cgi_set_ipc_event_stream(const char *param);   // /2061
Answer on_cgi_get_ipc_lpr_night_mode(const char *param); // /2062
Answer on_cgi_get_ipc_audio_info(const char *param);     // /2063
Answer on_cgi_set_ipc_audio_info(const char *param);     // /2064
Answer on_cgi_get_ipc_system_info(const char *param);    // /2065
Answer on_cgi_get_ipc_custom_param(const char *param);   // /2068

int on_get_ipc_ipcimage_enhancement_cb(int count, const void *payload, uint32_t length);
int on_get_ipc_ipcimage_display_cb(int count, const void *payload, uint32_t length);
int on_set_ipc_ipcimage_display_cb(int count, const void *payload, uint32_t length);
int on_get_ipc_common_param_cb(int count, const void *payload, uint32_t length);
int on_set_ipc_common_param_cb(int count, const void *payload, uint32_t length);
int on_get_qt_cmd_result_cb(int count, const void *payload, uint32_t length);
int on_get_get_chip_code_cb(int count, const void *payload, uint32_t length);
int on_web_get_motion_status_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_ptz_support_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_ipc_type_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_watermark_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_watermark_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_ipc_event_stream_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_ipc_event_stream_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_ipc_lpr_night_mode_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_ipc_audio_info_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_ipc_audio_info_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_ipc_system_info_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_ipc_custom_param_cb(int count, const void *payload, uint32_t length);

// Stream settings (streams.cpp).
Answer on_get_ipc_stream_info(const char *param);       // /2009
Answer on_set_ipc_stream_info(const char *param);       // /2010
Answer on_set_ipc_stream_info_batch(const char *param); // /2030

int on_get_ipc_stream_info_cb(int count, const void *payload, uint32_t length);
int on_set_ipc_stream_info_cb(int count, const void *payload, uint32_t length);

// Image modes, regions, camera schedules and motion, exposure presets
// (image.cpp).
Answer on_get_ipc_image_mode(const char *param);        // /2037
Answer on_set_ipc_image_mode(const char *param);        // /2038
Answer on_get_ipc_roi(const char *param);               // /2039
Answer on_set_ipc_roi(const char *param);               // /2040
Answer on_get_ipc_action_schedule(const char *param);   // /2041
Answer on_set_ipc_action_schedule(const char *param);   // /2042
Answer on_get_ipc_exposure_schedule(const char *param); // /2043
Answer on_set_ipc_exposure_schedule(const char *param); // /2044
Answer on_get_ipc_second_schedule(const char *param);   // /2045
Answer on_set_ipc_second_schedule(const char *param);   // /2046
Answer on_set_ipc_image_mode_batch(const char *param);  // /2047
Answer on_set_ipc_exposure_presets(const char *param);  // /2048
Answer on_get_ipc_exposure_presets(const char *param);  // /2049
Answer on_delete_ipc_roi_area(const char *param);       // /2050
Answer on_get_ipc_camera_motion(const char *param);     // /2051
Answer on_set_ipc_camera_motion(const char *param);     // /2052
Answer on_get_ipc_text_query(const char *param);        // /2053

int on_get_ipc_image_mode_cb(int count, const void *payload, uint32_t length);
int on_get_ipc_roi_cb(int count, const void *payload, uint32_t length);
int on_get_ipc_action_schedule_cb(int count, const void *payload, uint32_t length);
int on_get_ipc_exposure_schedule_cb(int count, const void *payload, uint32_t length);
int on_get_ipc_second_schedule_cb(int count, const void *payload, uint32_t length);
int on_get_ipc_camera_motion_cb(int count, const void *payload, uint32_t length);
int on_set_ipc_camera_motion_cb(int count, const void *payload, uint32_t length);
int on_get_ipc_text_query_cb(int count, const void *payload, uint32_t length);

// People counting, auto tracking and event schedules (counting.cpp).
Answer on_get_chn_event_schedules(const char *param);          // /2035
Answer on_set_chn_event_schedules(const char *param);          // /2036
Answer on_cgi_get_auto_tracking_status(const char *param);     // /2054
Answer on_cgi_set_auto_tracking_status(const char *param);     // /2055
Answer on_cgi_get_peoplecnt_settings(const char *param);       // /2066
Answer on_cgi_set_peoplecnt_settings(const char *param);       // /2067
Answer on_cgi_get_peoplecnt_action(const char *param);         // /2069
Answer on_cgi_set_peoplecnt_action(const char *param);         // /2070
Answer on_cgi_set_peoplecnt_db_reset(const char *param);       // /2071
Answer on_cgi_set_peoplecnt_liveview_reset(const char *param); // /2072
Answer on_cgi_get_report_auto_backup(const char *param);       // /2075
Answer on_cgi_set_report_auto_backup(const char *param);       // /2076

int on_cgi_get_auto_tracking_status_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_auto_tracking_status_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_peoplecnt_settings_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_peoplecnt_action_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_peoplecnt_db_reset_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_peoplecnt_liveview_reset_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_report_auto_backup_cb(int count, const void *payload, uint32_t length);
// Camera firmware upgrade (firmware.cpp).
Answer on_cgi_prepare_ipc_upgrade(const char *param);    // /2078
Answer on_cgi_get_ipc_upgrade_status(const char *param); // /2079
Answer on_cgi_start_ipc_upgrade(const char *param);      // /2080
Answer on_cgi_stop_ipc_upgrade(const char *param);       // /2081
Answer on_cgi_check_ipc_upgrade(const char *param);      // /2082

int on_cgi_prepare_ipc_upgrade_cb(int count, const void *payload, uint32_t length);
int on_cgi_get_ipc_upgrade_status_cb(int count, const void *payload, uint32_t length);
int on_cgi_start_ipc_upgrade_cb(int count, const void *payload, uint32_t length);

// POS devices (pos.cpp) and face detection (face.cpp).
Answer on_cgi_get_pos_info(const char *param);    // /2073
Answer on_cgi_set_pos_info(const char *param);    // /2074
Answer on_cgi_set_face_config(const char *param); // /2077

int on_cgi_set_pos_info_cb(int count, const void *payload, uint32_t length);
int on_cgi_set_face_config_cb(int count, const void *payload, uint32_t length);

// The "action" object of a POS device or a face channel (the same record):
// the schedules through write_schedule (POS_SCHEDULE_* kinds), the actions
// kept in tables and the record's members, rec written by the caller.
// Runs inside the caller's store transaction.
void store_source_action(json_object *action, int source, pos_event &rec, const actions::ActionTables &tables,
                         int (*write_schedule)(int kind, const week_schedule *schedule, int source));

// Camera discovery and network set-up (discovery.cpp).
Answer on_search_ipc(const char *param);                   // /2006
Answer on_set_ipc_network(const char *param);              // /2011
Answer on_test_ipc_connection(const char *param);          // /2014
Answer on_test_ipc_web_port(const char *param);            // /2015
Answer on_set_ipc_network_batch(const char *param);        // /2032
Answer on_get_ipc_network_batch_result(const char *param); // /2033
Answer on_get_ipv6_support(const char *param);             // /2034

int on_search_ipc_cb(int count, const void *payload, uint32_t length);
int on_set_ipc_network_cb(int count, const void *payload, uint32_t length);
int on_test_ipc_connection_cb(int count, const void *payload, uint32_t length);
int on_test_ipc_web_port_cb(int count, const void *payload, uint32_t length);
int on_get_ipc_network_batch_result_cb(int count, const void *payload, uint32_t length);

enum { CHANNEL_COUNT = 64 };

inline bool valid_channel(int32_t channel) { return channel >= 0 && channel < CHANNEL_COUNT; }

// The body of a request that names one of limit entries (a channel, a
// group) by its member key, absent read as 0. Otherwise false with the
// request's refusal: not JSON, the error of not_json_kind (-1: no answer);
// out of range, the error of range_kind.
bool indexed_body(const char *param, const char *key, int32_t limit, int not_json_kind, int range_kind,
                  webjson::JsonPtr &body, int32_t &index, Answer &refusal);
// A getter whose payload is the index its member key names: the JSON error
// for a body that is not JSON, an index out of range or a missing reply.
Answer index_query(const char *param, const char *key, int32_t limit, int code);
inline Answer channel_query(const char *param, int code) { return index_query(param, "chnid", CHANNEL_COUNT, code); }
// Older getters: {"id"} without a range check (the daemon owns the range),
// silent on a body that is not JSON, the text error for a missing reply.
Answer older_id_query(const char *param, int code);

} // namespace cameras
