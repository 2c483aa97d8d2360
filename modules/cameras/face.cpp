// Face detection: the camera's own settings go to the daemon, which passes
// them on; the recorder-side action set of the event is stored here.

#include "modules/cameras/cameras.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/common/event_actions.h"
#include "modules/cameras/wire_devices.h"
#include "store/records/face.h"

#include <cstring>
#include <memory>

namespace cameras {

using namespace webjson;

namespace {

// Face detection runs on the first 16 channels only.
enum { FACE_CONFIG_CHANNELS = 16 };

// Has the shape of the write_schedule callback in EventActionStore. Each kind from
// POS_SCHEDULE_EFFECTIVE to POS_SCHEDULE_WHITE goes to the face store writer of that family for
// the channel, and any other kind returns -1 without writing.
int write_face_schedule(int kind, const week_schedule *schedule, int channel)
{
    switch (kind) {
    case POS_SCHEDULE_EFFECTIVE:
        return write_face_effective_schedule(QXDB_PATH, schedule, channel);
    case POS_SCHEDULE_AUDIBLE:
        return write_face_audible_schedule(QXDB_PATH, schedule, channel);
    case POS_SCHEDULE_EMAIL:
        return write_face_mail_schedule(QXDB_PATH, schedule, channel);
    case POS_SCHEDULE_PTZ:
        return write_face_ptz_schedule(QXDB_PATH, schedule, channel);
    case POS_SCHEDULE_WHITE:
        return write_face_whiteled_schedule(QXDB_PATH, schedule, channel);
    default:
        return -1;
    }
}

// The white-LED schedule is one of the channel's schedule families.
const actions::ActionTables kFaceTables = {nullptr, FACE_WHITELED_PARAMS, FACE_HTTP_SCHEDULE, FACE_HTTP_PARAMS,
                                           PTZ_EVENT_FACE};

// An element of "captureModeArray" is {"captureQuality": q, "snapshot": s};
// the pair form [q, s] is taken too.
void capture_mode(json_object *entry, int32_t &quality, int32_t &snapshot)
{
    // A JSON array is read by position, with element 0 as the quality and element 1 as the
    // snapshot. Anything else is read by member name.
    if (json_object_is_type(entry, json_type_array)) {
        quality = element_int(entry, 0);
        snapshot = element_int(entry, 1);
    } else {
        quality = get_int(entry, "captureQuality");
        snapshot = get_int(entry, "snapshot");
    }
}

// The scalar members come from kFaceConfigTable, and the two arrays are then read element by
// element. Each array is capped at its record size, so extra elements are ignored and a null
// element leaves that slot as the caller zeroed it.
void fill_config(json_object *body, FaceConfig &rec)
{
    fields_from_json(body, &rec, kFaceConfigTable);
    json_object *modes = array_member(body, "captureModeArray");
    for (size_t i = 0; i < array_length(modes) && i < FACE_CAPTURE_MODES; ++i)
        if (json_object *entry = element(modes, i))
            capture_mode(entry, rec.captureQuality[i], rec.snapshot[i]);
    json_object *shield = array_member(body, "shield");
    for (size_t i = 0; i < array_length(shield) && i < FACE_SHIELD_AREAS; ++i)
        if (json_object *entry = element(shield, i))
            fields_from_json(entry, &rec.shield[i], kFaceShieldTable);
}

} // namespace

// ---- /2077 ----

Answer on_cgi_set_face_config(const char *param)
{
    JsonPtr body = parse_object(param);
    // A missing body gives -1, so one range check refuses both a body that is not JSON and a chnId
    // outside 0..15; for example, chnId 16 is refused.
    const int32_t channel = body ? get_int(body.get(), "chnId") : -1;
    if (!body || channel < 0 || channel >= FACE_CONFIG_CHANNELS)
        return Answer::error(CGI_JSON);
    auto rec = std::make_unique<FaceConfig>();
    // Every member the body does not supply goes to the daemon as 0.
    memset(rec.get(), 0, sizeof *rec);
    fill_config(body.get(), *rec);

    if (json_object *action = member(body.get(), "action")) {
        {
            StoreTransaction tx(QXDB_PATH);
            face_event ev;
            // The stored event record is read first, so members the action leaves out keep their
            // stored values when the whole record is written back.
            read_face_event(QXDB_PATH, &ev, channel);
            store_source_action(action, channel, ev, kFaceTables, write_face_schedule);
            write_face_event(QXDB_PATH, &ev);
            // If the store change fails, the request ends here and neither the notice nor the
            // settings exchange is sent.
            if (!change_stored(tx))
                return Answer::error(CGI_JSON);
        }
        // The inner block has already ended tx's lifetime, so notice 3383 for the channel is sent
        // only after the store work.
        ipc_notice(3383, channel);
    }
    // The reply to exchange 3381 comes back as code 8381 in kReplies, which hands it to
    // on_cgi_set_face_config_cb.
    return exchange(3381, rec.get(), sizeof *rec, CGI_JSON).answer;
}

int on_cgi_set_face_config_cb(int count, const void *payload, uint32_t length)
{
    return ipc_reply_first_int(count, payload, length, "status", CGI_JSON);
}

} // namespace cameras
