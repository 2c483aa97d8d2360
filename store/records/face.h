#pragma once
// Face detection events of the camera channels: the recorder-side action
// set of each channel (the same record as a POS device's) and its week
// schedules. White-LED and HTTP-notification actions live in
// store/records/events.h under the names below, PTZ entries under
// PTZ_EVENT_FACE.

#include "store/records/pos.h"
#include "store/store.h"

#define FACE_CHANNEL_NUM 64
#define PTZ_EVENT_FACE 26

#define FACE_WHITELED_PARAMS "face_whiteled_params"
#define FACE_HTTP_PARAMS "face_http_notification_params"
#define FACE_HTTP_SCHEDULE "face_http_notification_sche"

typedef pos_event face_event;

// read_face_event(db, rec, channel), write_face_event(db, rec) (under
// rec->id, the channel), ...
STORE_RECORD_DECL(face_event, face_event);

STORE_SCHEDULE_DECL(face_effective);
STORE_SCHEDULE_DECL(face_audible);
STORE_SCHEDULE_DECL(face_mail);
STORE_SCHEDULE_DECL(face_ptz);
STORE_SCHEDULE_DECL(face_whiteled);

extern const StoreFamily face_event_family; // "face_event"
