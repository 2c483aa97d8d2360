#pragma once
// The recorder-side action set of a POS device or of a camera's face
// detection: the "action" object of their requests, between JSON and the
// event record, schedules and action tables of the store.

#include "store/records/pos.h"
#include "store/store.h"

#include <json-c/json.h>

namespace cameras {

// Where one event source keeps its actions.
struct EventActionStore {
    int ptz_event;             // PTZ event type
    const char *white_params;  // white-LED action table
    const char *http_params;   // HTTP-notification action table
    const char *http_schedule; // HTTP-notification schedule table
    // Writes the schedule of a kind (POS_SCHEDULE_EFFECTIVE .. POS_SCHEDULE_WHITE).
    int (*write_schedule)(int kind, const week_schedule *schedule, int source);
};

// Stores every member of action that is present: schedules and action
// tables at once, the record's members into rec (written by the caller).
// Runs inside the caller's store transaction.
void store_event_action(json_object *action, int source, pos_event &rec, const EventActionStore &where);

} // namespace cameras
