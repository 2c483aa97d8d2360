#pragma once
// Event action records shared by every event kind: white-LED actions,
// HTTP notifications, PTZ action entries and the alarm audio files. Each
// kind of event keeps its own rows apart by a table name (white-LED, HTTP)
// or an event type (PTZ).

#include "store/store.h"

#include <cstdint>

#define WHITELED_ENTRY_NUM 16
#define WHITELED_BLOCK_NUM 64
#define PTZ_PARAMS_NUM 64
#define PEOPLECNT_PTZ_PARAMS_NUM 16
#define PTZ_EVENT_PEOPLECNT 20
#define ALARM_AUDIO_FILE_NUM 10

// White-LED action entry.
struct whiteled_param {
    int32_t chn_id; // source channel
    int32_t chnid;  // target channel
    int32_t mode;
    int32_t time;
};
static_assert(sizeof(whiteled_param) == 16);

// One source channel's entries. count says how many of them are in use, so
// that a target channel 0 entry is kept apart from an empty one.
struct whiteled_block {
    whiteled_param entry[WHITELED_ENTRY_NUM];
    int32_t count;
    int32_t reserved;
};
static_assert(sizeof(whiteled_block) == 16 * 16 + 8);

// The white-LED action record: a block per camera channel.
struct whiteled_params {
    whiteled_block block[WHITELED_BLOCK_NUM];
};

struct whiteled_key {
    int32_t chn;
    char table[64];
};

// 0 (count set, 0 when nothing is stored), -1 failure. out->count is set too.
int read_whiteled_params(const char *db, whiteled_block *out, const whiteled_key *key, int *count);
// Replaces the channel's entries under table by the first block->count
// (at most 16) entries of block.
int write_whiteled_params_all(const char *db, const whiteled_block *block, const char *table, int channel);
// Copies channel's entries under table to every channel of mask (the source
// channel field of each copy becomes the target channel).
int copy_whiteled_params(const char *db, const char *table, int channel, uint64_t mask);

// People-counting white-LED entries of one group (table
// "peoplecnt_whiteled_params").
int read_peoplecnt_wled_params(const char *db, whiteled_param out[WHITELED_ENTRY_NUM], int channel, int *count);
int write_peoplecnt_wled_params(const char *db, const whiteled_param *entries, int count, int channel);

// HTTP-notification action record.
struct http_notification_params {
    int32_t chnId;
    char url[513];
    char username[97];
    char password[65];
    char reserved[1];
};
static_assert(sizeof(http_notification_params) == 680);

// 0 found, 1 none, -1 failure; out is cleared and chnId set first.
int read_http_notification_params(const char *db, http_notification_params *out, const char *table, int channel);
int write_http_notification_params(const char *db, const http_notification_params *in, const char *table, int channel);
int copy_http_notification_params(const char *db, const char *table, int channel, uint64_t mask);
// Entries 0..n-1 of a list-like table (exception kinds): each out[i] is
// cleared, chnId set to i, then filled from the stored row if any.
int read_http_notification_params_init(const char *db, const char *table, http_notification_params *out, int n);
int write_http_notification_params_batch(const char *db, const http_notification_params *in, const char *table, int n);

// HTTP-notification and white-LED effective schedules are named by the
// event kind's table name.
int read_http_notification_schedule(const char *db, week_schedule *out, const char *table, int channel);
int write_http_notification_schedule(const char *db, const week_schedule *in, const char *table, int channel);
int copy_http_notification_schedules(const char *db, const week_schedule *in, const char *table, uint64_t mask);
int read_whiteled_effective_schedule(const char *db, week_schedule *out, const char *table, int channel);
int write_whiteled_effective_schedule(const char *db, const week_schedule *in, const char *table, int channel);
int copy_whiteled_effective_schedules(const char *db, const week_schedule *in, const char *table, uint64_t mask);

// PTZ action entry. In use when acto_ptz_channel > 0.
struct ptz_action_param {
    int32_t chn_id;
    int32_t acto_ptz_channel;
    int32_t reserved;
    int32_t acto_ptz_type;
    int32_t acto_ptz_preset;
    int32_t acto_ptz_patrol;
    int32_t acto_ptz_pattern;
};
static_assert(sizeof(ptz_action_param) == 28);

// Entries of (event type, source channel) in order, at most max.
int read_ptz_params(const char *db, ptz_action_param *out, int event_type, int channel, int *count,
                    int max = PTZ_PARAMS_NUM);
// Replaces the entries of (event type, channel) by entries[0..63]; trailing
// all-zero entries are not kept.
int write_ptz_params_all(const char *db, const ptz_action_param *entries, int event_type, int channel);
// Copies channel's entries of the event type to every channel of mask (the
// source channel field of each copy becomes the target channel).
int copy_ptz_params_all(const char *db, int event_type, int channel, uint64_t mask);
int read_peoplecnt_ptz_params(const char *db, ptz_action_param *out, int channel, int *count);
// Stores entries[0..15] of the group (people counting keeps at most 16).
int write_peoplecnt_ptz_params_ex(const char *db, const ptz_action_param *entries, int channel);

// Alarm audio file entry as the store keeps it: the presence flag comes
// first (the daemon's entry puts the id first).
struct alarm_audio_file {
    int32_t enable; // 1 present
    int32_t id;     // 0..9
    char name[128];
};
static_assert(sizeof(alarm_audio_file) == 136);

// The 10 entries, entry i for id i (cleared when not stored); 0 or -1.
int read_alarm_audio_file(const char *db, alarm_audio_file out[ALARM_AUDIO_FILE_NUM]);
int write_alarm_audio_file(const char *db, const alarm_audio_file *entry);

// Families (for dumps and defaults).
extern const StoreFamily whiteled_params_family;          // "whiteled_params"
extern const StoreFamily http_notification_params_family; // "http_notification_params"
extern const StoreFamily ptz_params_family;               // "ptz_params"
extern const StoreFamily alarm_audio_file_family;         // "alarm_audio_file"
