/*
 * Binds the face event record, laid out as a POS event, to the store field by field. It then
 * generates the record's per-channel read and write calls and five week-schedule accessors, each
 * over its own table.
 */
#include "store/records/face.h"

namespace {

// id is listed first. The two words of triChnAlarms go to separate columns, triChnAlarms0 and
// triChnAlarms1.
constexpr StoreField face_event_fields[] = {
    STORE_FIELD(face_event, id),
    STORE_FIELD(face_event, enable),
    STORE_FIELD(face_event, chn_mask),
    STORE_FIELD(face_event, triChannels),
    STORE_FIELD(face_event, triAlarms),
    STORE_FIELD(face_event, interval),
    STORE_FIELD(face_event, email_interval),
    STORE_FIELD_AS(face_event, triChnAlarms[0], "triChnAlarms0"),
    STORE_FIELD_AS(face_event, triChnAlarms[1], "triChnAlarms1"),
    STORE_FIELD(face_event, ptz_interval),
    STORE_FIELD(face_event, alarmout_interval),
    STORE_FIELD(face_event, white_interval),
    STORE_FIELD(face_event, email_pic_enable),
    STORE_FIELD(face_event, tri_channels_pic),
    STORE_FIELD(face_event, audioId),
    STORE_FIELD(face_event, http_notification_interval),
};

} // namespace

STORE_FAMILY(face_event_family, "face_event", face_event, face_event_fields, 1, FACE_CHANNEL_NUM, events);
STORE_RECORD_OPS(face_event, face_event_family, face_event, id, FACE_CHANNEL_NUM)

STORE_SCHEDULE_OPS(face_effective, "face_effective_schedule")
STORE_SCHEDULE_OPS(face_audible, "face_audible_schedule")
STORE_SCHEDULE_OPS(face_mail, "face_mail_schedule")
STORE_SCHEDULE_OPS(face_ptz, "face_ptz_schedule")
STORE_SCHEDULE_OPS(face_whiteled, "face_whiteled_schedule")
