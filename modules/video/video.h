#pragma once
// Module 11, events and analytics: request handlers, reply handlers and the
// helpers the module's source files share.

#include "daemon/ipc.h"
#include "platform/qxsocket.h"
#include "store/store.h"

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>

namespace video {

// The module's one reply callback (its reply table is in module.cpp).
void on_video_ipc_callback(void *context, const QxMsgHeader *header, const void *payload);

inline constexpr int kChannels = 64;
inline bool valid_channel(int64_t channel) { return channel >= 0 && channel < kChannels; }

// ---- shared helpers (common.cpp) ----

// The module's waited exchange: sends, waits, and gives what the reply
// handler answered, or the error of kind when none answered. context
// reaches the reply handler (ipc_exchange_context).
IpcOutcome exchange(int code, const void *payload, int length, int kind, void *context = nullptr);
// A request whose parameter is {"id": n}: n goes out as the 4-byte payload of
// code, and the reply handler answers. Unparsable text gets no answer.
Answer relay_id(const char *param, int code, int kind);
// The operation-log record of a settings change with a channel mask (3509),
// and of one channel (3485).
void log_mask(LogParamType param_type, uint64_t mask);
void log_channel(LogParamType param_type, int32_t channel);

// Schedule forms of the shared codecs.
enum class ScheduleForm { Plain, Extended, Camera };
// Converts member key of obj; 0 with the schedule, -1 (nothing to store)
// when it is absent.
int schedule_from(json_object *obj, const char *key, ScheduleForm form, week_schedule *out);
json_object *schedule_json(const week_schedule *s, ScheduleForm form);

// The first cnt entries of the array key that exist and are channels 0..63
// (limit: ids 0..limit-1), as a mask.
uint64_t listed_mask(json_object *obj, const char *cnt_key, const char *array_key, int limit = kChannels);

// "/6165", "/6167": the source's PTZ entries of event to every listed
// id (ids 0..limit-1, the source itself left alone) and the request's
// "schedule" through copy_schedules, in one change; then notice with the
// ids' mask. An unknown source gets the text error: it has no entries, and
// copying them would wipe every listed id's.
struct PtzSpread {
    int event;
    int limit;
    int (*copy_schedules)(const char *, const week_schedule *, uint64_t);
    int notice;
};
Answer spread_ptz_settings(const char *param, const PtzSpread &how);

// "a;b;c;d" into at most four numbers (the rest 0); further fields ignored.
void split_position(const char *text, int32_t out[4]);

// Coordinates between the 460 x 260 canvas and the camera's picture, in 64
// bits, clamped to the int32 range; raise lifts results below 1 to 1.
inline constexpr int kCanvasWidth = 460;
inline constexpr int kCanvasHeight = 260;
struct CanvasPoint {
    int32_t x;
    int32_t y;
};
// A camera point (x, y) of a width x height picture on the canvas. A
// picture without a width or without a height places nothing: the point is
// (0, 0) on both axes, then raised.
CanvasPoint to_canvas(int64_t x, int64_t y, int64_t width, int64_t height, bool raise);
int32_t to_camera(int64_t value, int64_t camera_size, int64_t canvas_size, bool raise);

// "OK" / "FAILED" from a set reply's status word, the error of kind for a
// reply without one.
int answer_set_status(int count, const void *payload, int kind);

// ---- motion and video-loss action sets (motion.cpp) ----
Answer on_get_movedetect_info(const char *param);        // /6010
Answer on_get_videoloss_info(const char *param);         // /6094
Answer on_set_videoloss_info(const char *param);         // /6095
Answer on_set_motion_copy(const char *param);            // /6112
Answer on_set_move_action(const char *param);            // /6117
Answer on_set_move_others(const char *param);            // /6119
Answer on_set_videolost_audible_sche(const char *param); // /6121
Answer on_set_videolost_email_sche(const char *param);   // /6122
Answer on_set_videolost_others(const char *param);       // /6123
Answer on_set_videoloss_ptz_sche(const char *param);     // /6165

// ---- single schedules (schedules.cpp) ----
Answer on_set_move_email_sche(const char *param);      // /6118
Answer on_get_move_email_sche(const char *param);      // /6120
Answer on_get_videolost_email_sche(const char *param); // /6124
Answer on_set_move_effective_sche(const char *param);  // /6152
Answer on_get_move_effective_sche(const char *param);  // /6153
Answer on_get_move_ptz_sche(const char *param);        // /6158
Answer on_set_move_ptz_sche(const char *param);        // /6159
Answer on_get_videoloss_ptz_sche(const char *param);   // /6166

// ---- the recorder's alarm inputs as events (alarm_inputs.cpp) ----
Answer on_set_alarmin_audible_sche(const char *param);   // /6125
Answer on_set_alarmin_email_sche(const char *param);     // /6126
Answer on_set_alarm_others(const char *param);           // /6127
Answer on_get_alarmin_email_sche(const char *param);     // /6128
Answer on_get_alarmin_audible_sche(const char *param);   // /6129
Answer on_set_alarmin_ptz_sche(const char *param);       // /6167
Answer on_get_alarmin_ptz_sche(const char *param);       // /6168
Answer on_get_alarmin_effective_sche(const char *param); // /6169
Answer on_set_alarmin_effective_sche(const char *param); // /6170

// ---- smart-event action sets (smart_actions.cpp) ----
// Stores the dialog's action set of (dialog chnid, kind), copies it to the
// channels of copy_mask and sends 1412; nothing for a kind outside 0..8, no
// dialog or a dialog channel outside 0..63. false when the store did not
// keep the dialog: nothing was sent, and the caller answers its error.
[[nodiscard]] bool save_smart_event_action(json_object *dialog, int kind, uint64_t copy_mask);
Answer on_get_smart_event_schedule(const char *param); // /6148
Answer on_set_smart_event_schedule(const char *param); // /6149
Answer on_set_vca_allrtm_others(const char *param);    // /6150
Answer on_get_vca_common_para(const char *param);      // /6151

// ---- analysis settings relayed to the cameras (analytics.cpp) ----
Answer on_get_vca_region(const char *param);         // /6132
Answer on_set_vca_region(const char *param);         // /6133
Answer on_get_vca_motion(const char *param);         // /6134
Answer on_set_vca_motion(const char *param);         // /6135
Answer on_get_vca_tamper(const char *param);         // /6136
Answer on_set_vca_tamper(const char *param);         // /6137
Answer on_get_vca_line(const char *param);           // /6138
Answer on_set_vca_line(const char *param);           // /6139
Answer on_get_vca_loitering(const char *param);      // /6140
Answer on_set_vca_loitering(const char *param);      // /6141
Answer on_get_vca_human(const char *param);          // /6142
Answer on_set_vca_human(const char *param);          // /6143
Answer on_get_vca_people(const char *param);         // /6144
Answer on_set_vca_people(const char *param);         // /6145
Answer on_get_vca_settings(const char *param);       // /6146
Answer on_set_vca_settings(const char *param);       // /6147
Answer on_vca_clear_people_count(const char *param); // /6154
Answer on_get_vca_support(const char *param);        // /6157
Answer on_set_vca_leftremove(const char *param);     // /6171
Answer on_get_vca_leftremove(const char *param);     // /6172
Answer on_get_ipc_vca_line2(const char *param);      // /6192
Answer on_set_ipc_vca_line2(const char *param);      // /6193
Answer on_get_ipc_vca_settings2(const char *param);  // /6194
Answer on_set_ipc_vca_settings2(const char *param);  // /6195

// Reply handlers.
int on_get_vca_region_cb(int count, const void *payload, uint32_t length);        // 8237, 8238
int on_get_vca_motion_cb(int count, const void *payload, uint32_t length);        // 8239
int on_get_vca_tamper_cb(int count, const void *payload, uint32_t length);        // 8240
int on_get_vca_line_cb(int count, const void *payload, uint32_t length);          // 8241
int on_get_vca_loitering_cb(int count, const void *payload, uint32_t length);     // 8242
int on_get_vca_human_cb(int count, const void *payload, uint32_t length);         // 8243
int on_get_vca_people_cb(int count, const void *payload, uint32_t length);        // 8253
int on_get_vca_support_cb(int count, const void *payload, uint32_t length);       // 8257
int on_get_vca_settings_cb(int count, const void *payload, uint32_t length);      // 8259
int on_get_vca_leftremove_cb(int count, const void *payload, uint32_t length);    // 8268
int on_get_ipc_vca_line2_cb(int count, const void *payload, uint32_t length);     // 6209
int on_get_ipc_vca_settings2_cb(int count, const void *payload, uint32_t length); // 6211
// Set replies: text answers (8244..8250, 8254, 6210) and JSON-error ones
// (8260, 8261, 8269, 6212).
int on_set_vca_text_cb(int count, const void *payload, uint32_t length);
int on_set_vca_json_cb(int count, const void *payload, uint32_t length);

// A parameter text that is a channel as a decimal number: text that is no
// number reads as 0, as these requests always took it; clamped to the int
// range (camera_alarms.cpp).
int param_number(const char *param);

// ---- snapshots and exceptions (snapshots.cpp) ----
Answer on_get_snapshot_schedule(const char *param);       // /6174
Answer on_set_snapshot_schedule(const char *param);       // /6175
Answer on_get_snapshot_setting_params(const char *param); // /6176
Answer on_set_snapshot_setting_params(const char *param); // /6177
Answer on_set_snapshot_batch_setting(const char *param);  // /6178
Answer on_set_exception(const char *param);               // /6998
Answer on_get_exception(const char *param);               // /6999

// ---- PTZ action entries, camera-side alarms, older motion and video-loss
// requests (camera_alarms.cpp) ----
Answer OnGetMotionSchedule(const char *param);                                     // /6011
Answer on_set_movedetect_info(const char *param);                                  // /6012
Answer OnSetMotionSchedule(const char *param);                                     // /6013
Answer on_get_videolost_info(const char *param);                                   // /6014
Answer on_get_videolost_schedule(const char *param);                               // /6015
Answer on_set_videolost_info(const char *param);                                   // /6016
Answer on_set_videolost_schedule(const char *param);                               // /6017
Answer on_get_cameraio_alarm(const char *param);                                   // /6090
Answer on_set_cameraio_alarm(const char *param);                                   // /6091
Answer on_get_volumedetect_alarm(const char *param);                               // /6092
Answer on_set_volumedetect_alarm(const char *param);                               // /6093
Answer on_get_motion_map(const char *param);                                       // /6098
Answer on_set_motion_info_schedule(const char *param);                             // /6113
Answer on_set_motion_basics(const char *param);                                    // /6114
Answer on_set_ptz_params(const char *param);                                       // /6160
Answer on_get_ptz_params(const char *param);                                       // /6161
Answer on_delete_ptz_params(const char *param);                                    // /6162
Answer on_update_ptz_params(const char *param);                                    // /6163
Answer on_delete_ptz_params_batch(const char *param);                              // /6164
int on_get_motion_map_cb(int count, const void *payload, uint32_t length);         // 8206
int on_get_cameraio_alarm_cb(int count, const void *payload, uint32_t length);     // 8213
int on_get_volumedetect_alarm_cb(int count, const void *payload, uint32_t length); // 8215

// ---- fisheye and regional people counting (fisheye.cpp) ----
Answer on_cgi_get_fisheye_mode(const char *param);                                    // /6130
Answer on_cgi_set_fisheye_mode(const char *param);                                    // /6131
Answer on_cgi_check_fisheye_info(const char *param);                                  // /6196
Answer on_cgi_set_fisheye_info(const char *param);                                    // /6197
Answer on_cgi_get_ipc_regional_info(const char *param);                               // /6096
Answer on_cgi_set_ipc_regional_info(const char *param);                               // /6097
int on_cgi_get_fisheye_mode_cb(int count, const void *payload, uint32_t length);      // 8232
int on_cgi_check_fisheye_info_cb(int count, const void *payload, uint32_t length);    // 8373
int on_cgi_get_ipc_regional_info_cb(int count, const void *payload, uint32_t length); // 6220
// {"res"} from a set reply's first word (8374, 6221); the JSON error
// without one.
int on_set_res_json_cb(int count, const void *payload, uint32_t length);

// ---- licence-plate recognition (plates.cpp) ----
Answer on_get_anpr_mode_params(const char *param);                                 // /6179
Answer on_set_anpr_mode_params(const char *param);                                 // /6180
Answer on_get_anpr_settings(const char *param);                                    // /6181
Answer on_set_anpr_settings(const char *param);                                    // /6182
Answer on_set_anpr_del_lpr_plate(const char *param);                               // /6183
Answer on_set_anpr_add_lpr_plate(const char *param);                               // /6184
Answer on_set_anpr_update_lpr_plate(const char *param);                            // /6185
Answer on_get_anpr_support_anpr(const char *param);                                // /6186
Answer on_get_ipc_anpr_state(const char *param);                                   // /6189
Answer on_get_ipc_anpr_wildcards(const char *param);                               // /6190
Answer on_set_ipc_anpr_wildcards(const char *param);                               // /6191
int on_get_anpr_settings_cb(int count, const void *payload, uint32_t length);      // 8289
int on_get_anpr_support_anpr_cb(int count, const void *payload, uint32_t length);  // 8293
int on_get_ipc_anpr_state_cb(int count, const void *payload, uint32_t length);     // 6215
int on_get_ipc_anpr_wildcards_cb(int count, const void *payload, uint32_t length); // 6207

// ---- OSD and privacy masks (osd.cpp) ----
Answer on_get_osd_info(const char *param);                                       // /6000
Answer on_set_osd_info(const char *param);                                       // /6001
Answer OnSetOSDName(const char *param);                                          // /6002
Answer on_get_privacy_masks(const char *param);                                  // /6018
Answer on_set_privacy_mask(const char *param);                                   // /6019
Answer on_get_privacy_mask_ovf(const char *param);                               // /6115
Answer on_get_ipc_model_type(const char *param);                                 // /6116
Answer on_delete_privacy_mask(const char *param);                                // /6173
Answer on_cgi_set_privacy_edit(const char *param);                               // /6198
Answer on_set_osdconfig(const char *param);                                      // /6996
Answer on_get_osdconfig(const char *param);                                      // /6997
int on_get_privacy_mask_ovf_cb(int count, const void *payload, uint32_t length); // 7502
int on_get_ipc_model_type_cb(int count, const void *payload, uint32_t length);   // 7503
int on_cgi_set_privacy_edit_cb(int count, const void *payload, uint32_t length); // 8353
int on_set_osdconfig_cb(int count, const void *payload, uint32_t length);        // 8210
int on_get_osdconfig_cb(int count, const void *payload, uint32_t length);        // 8211

} // namespace video
