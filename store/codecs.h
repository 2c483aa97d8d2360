#pragma once
// Conversions between the browser's JSON and the store's records that many
// handlers share: week schedules, copy masks, camera alarm-output pairs,
// white-LED, HTTP-notification and PTZ actions, plus whole-file helpers.
// Returned JSON objects belong to the caller.

#include "store/records/events.h"
#include "store/store.h"

#include <json-c/json.h>

#include <cstdint>

// Alarm-output pair entry (two per event, key "triChnAlarms").
struct event_chn_alarmout {
    int32_t chn;
    int32_t pos;
    char text[65];
    char reserved[3];
};
static_assert(sizeof(event_chn_alarmout) == 76);

// Week schedules: plain, extended and camera forms.
json_object *get_schedule_json_object(const week_schedule *schedule);
int get_schedule_by_json(json_object *object, const char *key, week_schedule *out);
json_object *get_schedule_json_object_ex(const week_schedule *schedule);
int get_schedule_by_json_ex(json_object *object, const char *key, week_schedule *out);
json_object *get_schedule_json_object_ipc(const week_schedule *schedule);
int get_schedule_by_json_ipc(json_object *object, const char *key, week_schedule *out);

uint64_t get_copy_flag_by_json(json_object *object, const char *chn_key, const char *cnt_key);

json_object *get_event_chn_alarmout_object(const char *first, const char *second);
int get_event_chn_alarmout_by_object(int channel, json_object *object, const char *key, event_chn_alarmout entries[2]);

json_object *get_white_params_json_object(int channel, const char *table);
int get_white_params_by_json(int channel, whiteled_params *record, json_object *object, const char *key);
json_object *get_pcnt_white_params_json_object(int channel);
// Fills entries 0, 1, ... ; the number filled goes to *filled when given.
int get_pcnt_white_params_by_json(int channel, whiteled_param entries[WHITELED_ENTRY_NUM], json_object *object,
                                  const char *key, int *filled = nullptr);

json_object *get_http_params_json_object(int channel, const char *table);
int get_http_params_by_json(int channel, http_notification_params *record, json_object *object, const char *key);

json_object *get_ptz_params_json_object(int event_type, int channel);
int get_ptz_params_by_json(int channel, int event_type, json_object *array, ptz_action_param entries[PTZ_PARAMS_NUM]);
int set_ptz_params_by_json(int channel, int event_type, json_object *array);

uint32_t get_audio_file_id_mask();

// Whole file (device path) into a new terminated buffer (free() it); nullptr
// and *length 0 when it cannot be read.
char *qx_get_file_data(const char *path, int *length);
// Writes the bytes to the file (device path), created or truncated: 0 or -1.
int qx_wirte_file_data(const char *path, const char *bytes, int length);
