/*
 * Stores the camera I/O and audio-volume alarm records as two families sharing one field list, and
 * edits an event's PTZ action list one entry at a time. Each PTZ edit opens a transaction, loads
 * the whole list of one (event type, channel) source, changes it in memory, rewrites it whole and
 * then commits; a failing step returns -1 before the commit is reached. The people-counting
 * wrappers pass their own event type and the smaller limit, and that limit also selects the writer
 * in store. The two older schedule writers forward to the audible schedule writers.
 */
#include "store/records/camera_alarms.h"

#include "store/records/motion.h"

#include <cstring>

namespace {

// Both families below use this list, so cameraio and volumedetect rows carry the same columns,
// with camId first.
constexpr StoreField camera_alarm_fields[] = {
    STORE_FIELD(camera_alarm, camId),      STORE_FIELD(camera_alarm, enable),      STORE_FIELD(camera_alarm, chn_mask),
    STORE_FIELD(camera_alarm, triActions), STORE_FIELD(camera_alarm, triChannels),
};

// The entries of one source in order: the whole list is rewritten, so the
// entries stay packed from index 0 and the list keeps its limit.
struct PtzList {
    ptz_action_param entry[PTZ_PARAMS_NUM];
    // Number of live entries at the front of entry: load sets it from the store, add_entry appends
    // at this index, and removals lower it.
    int count = 0;
};

int load(const char *db, PtzList &list, int event_type, int channel, int max)
{
    // Zeroed before the read, so slots the read does not fill hold no earlier data.
    memset(list.entry, 0, sizeof list.entry);
    return read_ptz_params(db, list.entry, event_type, channel, &list.count, max);
}

// Linear search by PTZ channel over the live entries only, -1 when none matches; the first match
// wins, though the edits here keep PTZ channels unique within a source.
int find(const PtzList &list, int ptz_channel)
{
    for (int i = 0; i < list.count; ++i)
        if (list.entry[i].acto_ptz_channel == ptz_channel)
            return i;
    return -1;
}

int store(const char *db, PtzList &list, int event_type, int channel, int max)
{
    // Entries past the list are cleared, so the store keeps exactly the list.
    for (int i = list.count; i < PTZ_PARAMS_NUM; ++i)
        memset(&list.entry[i], 0, sizeof list.entry[i]);
    // The limit picks the writer: the people-count limit goes to the people-count writer, which
    // takes no event type, and any other limit writes the list of event_type.
    if (max == PEOPLECNT_PTZ_PARAMS_NUM)
        return write_peoplecnt_ptz_params_ex(db, list.entry, channel);
    return write_ptz_params_all(db, list.entry, event_type, channel);
}

// Upsert by PTZ channel: an entry already holding entry->acto_ptz_channel is overwritten in place
// and count stays the same; otherwise the entry goes at index count, or -1 is returned when count
// has reached max. Example with max 16: count 16 and a new PTZ channel gives -1 with nothing
// stored.
int add_entry(const char *db, const ptz_action_param *entry, int event_type, int max)
{
    if (!entry)
        return -1;
    StoreTransaction tx(db);
    PtzList list;
    if (load(db, list, event_type, entry->chn_id, max) != 0)
        return -1;
    int i = find(list, entry->acto_ptz_channel);
    if (i < 0) {
        if (list.count >= max)
            return -1;
        i = list.count++;
    }
    list.entry[i] = *entry;
    if (store(db, list, event_type, entry->chn_id, max) != 0)
        return -1;
    return tx.commit();
}

int update_entry(const char *db, const ptz_action_param *entry, int event_type, int old_ptz_channel, int max)
{
    if (!entry)
        return -1;
    StoreTransaction tx(db);
    PtzList list;
    if (load(db, list, event_type, entry->chn_id, max) != 0)
        return -1;
    int i = find(list, old_ptz_channel);
    // No entry has the old PTZ channel: 1 is returned before anything is written or committed.
    if (i < 0)
        return 1;
    // The new PTZ channel may name another entry: that one gives way, so a
    // source never holds two entries for one PTZ channel.
    int other = find(list, entry->acto_ptz_channel);
    list.entry[i] = *entry;
    // Example: PTZ channels 2, 5, 7 with old 2 and new 7: slot 0 takes the new entry, slot 2 is
    // dropped by moving zero entries, and count falls to 2, leaving 7, 5. When other is below i,
    // the updated entry shifts down one slot with the rest.
    if (other >= 0 && other != i) {
        memmove(&list.entry[other], &list.entry[other + 1], sizeof list.entry[0] * (list.count - other - 1));
        --list.count;
    }
    if (store(db, list, event_type, entry->chn_id, max) != 0)
        return -1;
    return tx.commit();
}

int delete_entry(const char *db, int event_type, int channel, int ptz_channel, int max)
{
    StoreTransaction tx(db);
    PtzList list;
    if (load(db, list, event_type, channel, max) != 0)
        return -1;
    int i = find(list, ptz_channel);
    // A missing entry is no error: the commit still runs and its result is returned.
    if (i < 0)
        return tx.commit();
    // Closes the gap: the entries after i move down one slot, so with count 3 and i 1 one entry
    // moves and count becomes 2; store then zeroes the freed slot.
    memmove(&list.entry[i], &list.entry[i + 1], sizeof list.entry[0] * (list.count - i - 1));
    --list.count;
    if (store(db, list, event_type, channel, max) != 0)
        return -1;
    return tx.commit();
}

} // namespace

// The two families differ only in table name: same record type, fields and
// CAMERA_ALARM_CHANNEL_NUM bound.
STORE_FAMILY(cameraio_family, "cameraio", camera_alarm, camera_alarm_fields, 1, CAMERA_ALARM_CHANNEL_NUM, alarms);
STORE_FAMILY(volumedetect_family, "volumedetect", camera_alarm, camera_alarm_fields, 1, CAMERA_ALARM_CHANNEL_NUM,
             alarms);

STORE_RECORD_OPS(cameraio, cameraio_family, camera_alarm, camId, CAMERA_ALARM_CHANNEL_NUM)
STORE_RECORD_OPS(volumedetect, volumedetect_family, camera_alarm, camId, CAMERA_ALARM_CHANNEL_NUM)

int write_ptz_params(const char *db, const ptz_action_param *entry, int event_type)
{
    return add_entry(db, entry, event_type, PTZ_PARAMS_NUM);
}
int update_ptz_params(const char *db, const ptz_action_param *entry, int event_type, int old_ptz_channel)
{
    return update_entry(db, entry, event_type, old_ptz_channel, PTZ_PARAMS_NUM);
}
int delete_ptz_params(const char *db, int event_type, int channel, int ptz_channel)
{
    return delete_entry(db, event_type, channel, ptz_channel, PTZ_PARAMS_NUM);
}
int write_peoplecnt_ptz_params(const char *db, const ptz_action_param *entry)
{
    return add_entry(db, entry, PTZ_EVENT_PEOPLECNT, PEOPLECNT_PTZ_PARAMS_NUM);
}
int update_peoplecnt_ptz_params(const char *db, const ptz_action_param *entry, int old_ptz_channel)
{
    return update_entry(db, entry, PTZ_EVENT_PEOPLECNT, old_ptz_channel, PEOPLECNT_PTZ_PARAMS_NUM);
}
int delete_peoplecnt_ptz_params(const char *db, int channel, int ptz_channel)
{
    return delete_entry(db, PTZ_EVENT_PEOPLECNT, channel, ptz_channel, PEOPLECNT_PTZ_PARAMS_NUM);
}

// Forwards to the audible schedule writer, so this request and the action-set request share one
// stored schedule.
int write_motion_schedule(const char *db, const week_schedule *in, int channel)
{
    return write_motion_audible_schedule(db, in, channel);
}
int write_video_loss_schedule(const char *db, const week_schedule *in, int channel)
{
    return write_videoloss_audible_schedule(db, in, channel);
}
