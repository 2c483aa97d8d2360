#pragma once
// Storing and answering the action members every event kind shares:
// white-LED and HTTP-notification actions with their schedules, the pair of
// camera alarm-output texts, and the channel strings.

#include "store/store.h"

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>

namespace video {

// Where one event kind keeps its white-LED and HTTP actions.
struct ActionNames {
    const char *white_schedule;
    const char *white_params;
    const char *http_schedule; // null: the request carries no HTTP members
    const char *http_params;
};

// Stores "white", "whiteInfo" and, when names has them, "httpSche" and
// "httpParams" of obj for channel; absent members store nothing.
void store_light_and_http(json_object *obj, int channel, const ActionNames &names);

// "triChnAlarms" into the two 65-byte texts (positions absent from the
// array keep their text); true when the member was present.
bool set_tri_chn_alarms(json_object *obj, int channel, char (&texts)[2][65]);
// A present text member cut into its field; true when present.
bool set_present_text(json_object *obj, const char *key, char *field, size_t size);
// A present "triChannels" into its field and the 32-bit mask beside it.
bool set_tri_channels(json_object *obj, char (&field)[65], int32_t *mask);

// The answer members of a channel's white-LED and HTTP settings.
json_object *white_schedule_json(int channel, const char *table);
json_object *http_schedule_json(int channel, const char *table);

} // namespace video
