#pragma once
// Licence-plate recognition events: the recorder-side action set of each
// list mode of every camera channel, its week schedules, and the names under
// which its white-LED and HTTP-notification actions are kept. The plate
// lists themselves live in a database of their own (modules/video).

#include "store/records/smart_events.h"
#include "store/store.h"

#include <cstdint>

#define ANPR_CHANNEL_NUM 64
// Modes: -1 general (only an effective schedule), 0 black list, 1 white
// list, 2 visitor.
#define ANPR_MODE_GENERAL -1
#define ANPR_MODE_MAX 2
// PTZ action entries of mode m are kept under event type m + 15.
#define ANPR_PTZ_TYPE_BASE 15

// The record holds what a smart event's does.
using anpr_event = smart_event;

inline bool anpr_mode_valid(int64_t mode) { return mode >= ANPR_MODE_GENERAL && mode <= ANPR_MODE_MAX; }

// 0 when the record of (channel, mode) exists; 1 when not (also outside the
// ranges); -1 on failure. rec is cleared and its chnid set first.
int read_anpr_event(const char *db, anpr_event *rec, int channel, int mode);
// Stores rec under (rec->chnid, mode); -1 and nothing stored outside the ranges.
int write_anpr_event(const char *db, const anpr_event *rec, int mode);

// Schedules per (channel, mode): 0 found, 1 none (or out of range), -1 failure.
int read_anpr_effective_schedule(const char *db, week_schedule *out, int channel, int mode);
int read_anpr_audible_schedule(const char *db, week_schedule *out, int channel, int mode);
int read_anpr_mail_schedule(const char *db, week_schedule *out, int channel, int mode);
int read_anpr_ptz_schedule(const char *db, week_schedule *out, int channel, int mode);
int write_anpr_effective_schedule(const char *db, const week_schedule *in, int channel, int mode);
int write_anpr_audible_schedule(const char *db, const week_schedule *in, int channel, int mode);
int write_anpr_mail_schedule(const char *db, const week_schedule *in, int channel, int mode);
int write_anpr_ptz_schedule(const char *db, const week_schedule *in, int channel, int mode);

// White-LED names of a mode: which 0 the schedule key, 1 the parameters
// table; HTTP-notification names: which 0 the schedule, 1 the parameters.
// Modes other than 0 and 1 share the visitor names. nullptr for another which.
const char *get_anpr_white_table_name(int which, int mode);
const char *get_anpr_http_table_name(int which, int mode);

extern const StoreFamily anpr_event_family; // "anpr_event"
