#pragma once
// Regional people counting: per camera channel and region (0..3) an event
// with an action set like the smart events', its schedules by action, and
// the names under which its white-LED and HTTP actions are kept.

#include "store/records/smart_events.h"
#include "store/store.h"

#include <cstdint>

#define REGIONAL_PCNT_REGION_NUM 4
// PTZ action entries of region r are kept under event type r + 22.
#define REGIONAL_PCNT_PTZ_TYPE_BASE 22

// Schedule kinds of a region's actions.
enum {
    REGIONAL_SCHEDULE_AUDIBLE = 1,
    REGIONAL_SCHEDULE_EMAIL = 2,
    REGIONAL_SCHEDULE_PTZ = 3,
    REGIONAL_SCHEDULE_WHITELED = 4,
    REGIONAL_SCHEDULE_HTTP = 6,
};

// The record has the smart event's fields (its chnid the channel). 0 found,
// 1 none (also for a channel or region outside its range), -1 failure; rec
// is cleared and its chnid set first.
int read_regional_pcnt_event(const char *db, smart_event *rec, int channel, int region);
// Stores rec under (rec->chnid, region); -1 and nothing stored outside the
// ranges.
int write_regional_pcnt_event(const char *db, const smart_event *rec, int region);
// Stores rec under every channel of mask, in one transaction.
int copy_regional_pcnt_event(const char *db, const smart_event *rec, int region, uint64_t mask);

// Schedules by kind (above): 0 found, 1 none, -1 failure (also for a kind or
// region outside its range).
int read_regional_pcnt_schedule(const char *db, int kind, week_schedule *out, int channel, int region);
int write_regional_pcnt_schedule(const char *db, int kind, const week_schedule *in, int channel, int region);
int copy_regional_pcnt_schedule(const char *db, int kind, const week_schedule *in, uint64_t mask, int region);

// White-LED and HTTP-notification parameter tables of a region; nullptr
// outside 0..3.
const char *regional_pcnt_whiteled_params_name(int region);
const char *regional_pcnt_http_params_name(int region);

extern const StoreFamily regional_pcnt_event_family; // "regional_pcnt_event"
