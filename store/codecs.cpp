/*
 * Converts between json-c objects from the browser and the store's fixed-size records, and reads
 * store tables on behalf of handlers so they get JSON back. Writers build fresh arrays and objects
 * that the caller owns. Readers look members up by key and fill records the caller supplies; the
 * schedule, HTTP, PTZ and per-channel white-LED readers clear their target first, so absent values
 * read as zero or empty text. PTZ and white-LED lists read from the store are capped to their
 * entry counts before conversion. Two helpers read and write whole files through the device path.
 */
#include "store/codecs.h"

#include "json/kit.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace webjson;

namespace {

// A time position copied the way a "%s" conversion would: an absent or null
// position becomes "(null)".
void copy_time(char *dst, size_t size, json_object *array, size_t pos)
{
    copy_text(dst, size, element_text(array, pos, NULL_TEXT));
}

// Always writes 8 days of 12 slot objects, whatever the caller's form. with_type adds each slot's
// actionType. ipc blanks the times of days whose day_set is 0, so a camera day that was never set
// gives {"startTime":"","endTime":""} twelve times.
json_object *schedule_to_json(const week_schedule *s, bool with_type, bool ipc)
{
    json_object *week = json_object_new_array();
    for (int d = 0; d < 8; ++d) {
        json_object *day = json_object_new_array();
        const schedule_day &sd = s->day[d];
        for (int k = 0; k < 12; ++k) {
            json_object *slot = json_object_new_object();
            bool blank = ipc && sd.day_set == 0;
            add_member(slot, "startTime", blank ? json_object_new_string("") : text_field(sd.slot[k].start_time, 32));
            add_member(slot, "endTime", blank ? json_object_new_string("") : text_field(sd.slot[k].end_time, 32));
            if (with_type)
                add_int(slot, "actionType", sd.slot[k].action_type);
            json_object_array_add(day, slot);
        }
        json_object_array_add(week, day);
    }
    return week;
}

// days/slots: how many of each are read; with_type: the slot carries an
// action type at position 2.
int schedule_from_json(json_object *object, const char *key, week_schedule *out, int days, int slots, bool with_type)
{
    if (!object || !key || !out)
        return -1;
    json_object *week = member(object, key);
    if (!week)
        return -1;
    // Cleared first, so days and slots the JSON lacks, and every day past days or slot past slots,
    // stay as empty text with action type 0.
    memset(out, 0, sizeof *out);
    for (int d = 0; d < days; ++d) {
        json_object *day = element(week, (size_t)d);
        // A day that is not an array leaves its slots cleared instead of failing the whole
        // schedule.
        if (!day || !json_object_is_type(day, json_type_array))
            continue;
        for (int k = 0; k < slots; ++k) {
            json_object *slot = element(day, (size_t)k);
            // Only slot arrays carry times; anything else is an absent slot.
            if (!slot || !json_object_is_type(slot, json_type_array))
                continue;
            schedule_slot &s = out->day[d].slot[k];
            copy_time(s.start_time, sizeof s.start_time, slot, 0);
            copy_time(s.end_time, sizeof s.end_time, slot, 1);
            if (with_type)
                s.action_type = element_int(slot, 2);
        }
    }
    return 0;
}

// White-LED elements come as objects {"chnid","mode","time"} or as arrays
// [chnid, mode, time]; the browser's text tells which.
bool white_object_form(json_object *array)
{
    // The whole array is printed and searched. One element anywhere with a "chnid" key, or a
    // string containing that text, switches every element to object form.
    const char *text = json_object_to_json_string_ext(array, JSON_C_TO_STRING_PLAIN);
    return text && strstr(text, "chnid") != nullptr;
}

// The braced result fills whiteled_param in member order: the given channel first, then chnid,
// mode and time taken from the element.
whiteled_param white_entry(int channel, json_object *e, bool object_form)
{
    if (object_form)
        return {channel, get_int(e, "chnid"), get_int(e, "mode"), get_int(e, "time")};
    return {channel, element_int(e, 0), element_int(e, 1), element_int(e, 2)};
}

// Fills entries from the array until max or the first missing element:
// the number filled.
int white_from_json(int channel, json_object *array, whiteled_param *entries, int max)
{
    bool object_form = white_object_form(array);
    int n = 0;
    // Entries past the returned count are left as the caller had them.
    for (; n < max; ++n) {
        json_object *e = element(array, (size_t)n);
        if (!e)
            break;
        entries[n] = white_entry(channel, e, object_form);
    }
    return n;
}

json_object *white_to_json(const whiteled_param *entries, int count)
{
    json_object *a = json_object_new_array();
    // Caps count so that a stored count larger than the entry array is never walked past. A count
    // of 0 or less gives [].
    if (count > WHITELED_ENTRY_NUM)
        count = WHITELED_ENTRY_NUM;
    for (int i = 0; i < count; ++i) {
        json_object *o = json_object_new_object();
        add_int(o, "chnid", entries[i].chnid);
        add_int(o, "mode", entries[i].mode);
        add_int(o, "time", entries[i].time);
        json_object_array_add(a, o);
    }
    return a;
}

} // namespace

// ---------------------------------------------------------------------------
// Week schedules

json_object *get_schedule_json_object(const week_schedule *schedule)
{
    // The plain form gives all 8 days with action types and no blanking.
    return schedule ? schedule_to_json(schedule, true, false) : nullptr;
}

int get_schedule_by_json(json_object *object, const char *key, week_schedule *out)
{
    return schedule_from_json(object, key, out, 8, 12, true);
}

// The extended forms are the plain ones under another name.
json_object *get_schedule_json_object_ex(const week_schedule *schedule) { return get_schedule_json_object(schedule); }

int get_schedule_by_json_ex(json_object *object, const char *key, week_schedule *out)
{
    return get_schedule_by_json(object, key, out);
}

json_object *get_schedule_json_object_ipc(const week_schedule *schedule)
{
    // The camera form has no action type, and days that are not set come out with empty times.
    return schedule ? schedule_to_json(schedule, false, true) : nullptr;
}

int get_schedule_by_json_ipc(json_object *object, const char *key, week_schedule *out)
{
    // Camera JSON carries 7 days of 10 slots without types. Each of those days is then marked set,
    // while the eighth day and the last two slots of every day stay cleared.
    if (schedule_from_json(object, key, out, 7, 10, false) != 0)
        return -1;
    for (int d = 0; d < 7; ++d)
        out->day[d].day_set = 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Copy mask and alarm-output pair

uint64_t get_copy_flag_by_json(json_object *object, const char *chn_key, const char *cnt_key)
{
    if (!object || !chn_key || !cnt_key)
        return 0;
    json_object *cnt = member(object, cnt_key);
    json_object *chn = member(object, chn_key);
    if (!cnt || !chn)
        return 0;
    // Example: cnt 2 and chn [0,3,5] give bits 0 and 3, a mask of 0x9. A count of 0 or less adds
    // no bits, and neither do channel numbers outside 0..63.
    int n = json_object_get_int(cnt);
    // Positions past the array's end add nothing: stop there.
    size_t len = array_length(chn);
    uint64_t mask = 0;
    // The n > 0 test keeps a negative count from turning into a huge size_t bound.
    for (size_t i = 0; n > 0 && i < (size_t)n && i < len; ++i) {
        json_object *e = element(chn, i);
        if (!e)
            continue;
        int c = json_object_get_int(e);
        if (c >= 0 && c < 64)
            mask |= (uint64_t)1 << c;
    }
    return mask;
}

json_object *get_event_chn_alarmout_object(const char *first, const char *second)
{
    // Always holds two strings; a null side becomes "".
    json_object *a = json_object_new_array();
    json_object_array_add(a, json_object_new_string(first ? first : ""));
    json_object_array_add(a, json_object_new_string(second ? second : ""));
    return a;
}

int get_event_chn_alarmout_by_object(int channel, json_object *object, const char *key, event_chn_alarmout entries[2])
{
    json_object *array = member(object, key);
    if (!array || !entries)
        return -1;
    // Only positions present in the array are cleared and filled. A missing position keeps
    // whatever the caller's entry held.
    for (int i = 0; i < 2; ++i) {
        json_object *e = element(array, (size_t)i);
        if (!e)
            continue;
        memset(&entries[i], 0, sizeof entries[i]);
        entries[i].chn = channel;
        entries[i].pos = i;
        copy_text(entries[i].text, element_text(array, (size_t)i, ""));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// White-LED actions

json_object *get_white_params_json_object(int channel, const char *table)
{
    whiteled_key key{};
    key.chn = channel;
    copy_text(key.table, table);
    whiteled_block block{};
    int count = 0;
    // A missing table or a failed read gives an empty array, never nullptr.
    if (!table || read_whiteled_params(QXDB_PATH, &block, &key, &count) != 0)
        count = 0;
    return white_to_json(block.entry, count);
}

int get_white_params_by_json(int channel, whiteled_params *record, json_object *object, const char *key)
{
    // The channel picks the block: outside 0..63 it would write past the record.
    if (!record || !has(object, key) || channel < 0 || channel >= WHITELED_BLOCK_NUM)
        return -1;
    // The whole record is cleared, so every other channel's block goes back as zeros alongside
    // this one.
    memset(record, 0, sizeof *record);
    whiteled_block &b = record->block[channel];
    // Set before parsing so that an empty list still records the channel in entry 0. A parsed
    // first element replaces the whole entry.
    b.entry[0].chn_id = channel;
    b.count = white_from_json(channel, member(object, key), b.entry, WHITELED_ENTRY_NUM);
    return 0;
}

json_object *get_pcnt_white_params_json_object(int channel)
{
    whiteled_param entries[WHITELED_ENTRY_NUM] = {};
    int count = 0;
    if (read_peoplecnt_wled_params(QXDB_PATH, entries, channel, &count) != 0)
        count = 0;
    return white_to_json(entries, count);
}

int get_pcnt_white_params_by_json(int channel, whiteled_param entries[WHITELED_ENTRY_NUM], json_object *object,
                                  const char *key, int *filled)
{
    // Cleared first so that a refused call reports 0 filled.
    if (filled)
        *filled = 0;
    if (!entries || !has(object, key))
        return -1;
    // Entries are not cleared here, so those past n keep the caller's values.
    int n = white_from_json(channel, member(object, key), entries, WHITELED_ENTRY_NUM);
    if (filled)
        *filled = n;
    return 0;
}

// ---------------------------------------------------------------------------
// HTTP notification

json_object *get_http_params_json_object(int channel, const char *table)
{
    http_notification_params rec;
    // Zeroed so that a missing table, or a failed read whose result is not checked, still gives
    // empty strings with the requested chnId.
    memset(&rec, 0, sizeof rec);
    if (table)
        read_http_notification_params(QXDB_PATH, &rec, table, channel);
    json_object *o = json_object_new_object();
    add_int(o, "chnId", channel);
    add_text_field(o, "url", rec.url);
    add_text_field(o, "username", rec.username);
    add_text_field(o, "password", rec.password);
    return o;
}

int get_http_params_by_json(int channel, http_notification_params *record, json_object *object, const char *key)
{
    json_object *m = member(object, key);
    if (!record || !m)
        return -1;
    memset(record, 0, sizeof *record);
    record->chnId = channel;
    // Members absent from the object become empty text.
    copy_member_text(record->url, m, "url", "");
    copy_member_text(record->username, m, "username", "");
    copy_member_text(record->password, m, "password", "");
    return 0;
}

// ---------------------------------------------------------------------------
// PTZ actions

json_object *get_ptz_params_json_object(int event_type, int channel)
{
    ptz_action_param entries[PTZ_PARAMS_NUM] = {};
    int count = 0;
    // People-count events use their own reader and their own entry cap. Any read failure gives an
    // empty array.
    int rc = event_type == PTZ_EVENT_PEOPLECNT ? read_peoplecnt_ptz_params(QXDB_PATH, entries, channel, &count)
                                               : read_ptz_params(QXDB_PATH, entries, event_type, channel, &count);
    int max = event_type == PTZ_EVENT_PEOPLECNT ? PEOPLECNT_PTZ_PARAMS_NUM : PTZ_PARAMS_NUM;
    if (rc != 0)
        count = 0;
    if (count > max)
        count = max;
    json_object *a = json_object_new_array();
    for (int i = 0; i < count; ++i) {
        const ptz_action_param &e = entries[i];
        // Entries with a PTZ channel of 0 or less count as unset and are left out. This also drops
        // the zeroed tail that get_ptz_params_by_json writes.
        if (e.acto_ptz_channel <= 0)
            continue;
        json_object *o = json_object_new_object();
        add_int(o, "acto_ptz_channel", e.acto_ptz_channel);
        add_int(o, "acto_ptz_type", e.acto_ptz_type);
        add_int(o, "acto_ptz_preset", e.acto_ptz_preset);
        add_int(o, "acto_ptz_patrol", e.acto_ptz_patrol);
        json_object_array_add(a, o);
    }
    return a;
}

int get_ptz_params_by_json(int channel, int event_type, json_object *array, ptz_action_param entries[PTZ_PARAMS_NUM])
{
    (void)event_type;
    // PTZ actions belong to the first 16 event sources only.
    if (channel < 0 || channel >= 16 || !array || !entries)
        return -1;
    if (!json_object_is_type(array, json_type_array))
        return -1;
    // All PTZ_PARAMS_NUM entries are cleared, so positions the array does not reach stay zero.
    // Elements beyond PTZ_PARAMS_NUM are ignored.
    memset(entries, 0, sizeof(ptz_action_param) * PTZ_PARAMS_NUM);
    size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n && i < PTZ_PARAMS_NUM; ++i) {
        json_object *e = json_object_array_get_idx(array, i);
        // Members follow the struct's order: the event channel, the PTZ channel, a third member
        // always written as 0, then type, preset, patrol and pattern.
        entries[i] = {channel,
                      get_int(e, "acto_ptz_channel"),
                      0,
                      get_int(e, "acto_ptz_type"),
                      get_int(e, "acto_ptz_preset"),
                      get_int(e, "acto_ptz_patrol"),
                      get_int(e, "acto_ptz_pattern")};
    }
    return 0;
}

int set_ptz_params_by_json(int channel, int event_type, json_object *array)
{
    ptz_action_param entries[PTZ_PARAMS_NUM];
    // Returns 1 when the entries were written and 0 on a refused array or a failed write. This is
    // the reverse of the 0/-1 convention used elsewhere here.
    if (get_ptz_params_by_json(channel, event_type, array, entries) != 0)
        return 0;
    int rc = event_type == PTZ_EVENT_PEOPLECNT ? write_peoplecnt_ptz_params_ex(QXDB_PATH, entries, channel)
                                               : write_ptz_params_all(QXDB_PATH, entries, event_type, channel);
    return rc == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------

uint32_t get_audio_file_id_mask()
{
    alarm_audio_file files[ALARM_AUDIO_FILE_NUM];
    if (read_alarm_audio_file(QXDB_PATH, files) != 0)
        return 0;
    uint32_t mask = 0;
    // Bit i is set for each audio file slot whose enable is exactly 1. A failed read gives 0.
    for (int i = 0; i < ALARM_AUDIO_FILE_NUM; ++i)
        if (files[i].enable == 1)
            mask |= 1u << i;
    return mask;
}

// ---------------------------------------------------------------------------
// Whole files

char *qx_get_file_data(const char *path, int *length)
{
    if (length)
        *length = 0;
    if (!path)
        return nullptr;
    int fd = open(dev_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Read to the end rather than trusting the size: /proc files say 0.
    size_t cap = 4096, len = 0;
    // One byte beyond cap is always allocated, so the terminator written after the last read fits
    // even when the buffer is full.
    char *buf = (char *)malloc(cap + 1);
    while (buf) {
        if (len == cap) {
            if (cap > (size_t)0x3fffffff) { // the length must fit an int
                free(buf);
                buf = nullptr;
                break;
            }
            // The capacity doubles: 4096, 8192, 16384 and so on, each with its extra terminator
            // byte.
            char *bigger = (char *)realloc(buf, cap * 2 + 1);
            if (!bigger) {
                free(buf);
                buf = nullptr;
                break;
            }
            buf = bigger;
            cap *= 2;
        }
        ssize_t n = read(fd, buf + len, cap - len);
        // A read cut short by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            free(buf);
            buf = nullptr;
            break;
        }
        // A zero-byte read marks the end of the file. An empty file therefore returns a buffer
        // holding only the terminator.
        if (n == 0)
            break;
        len += (size_t)n;
    }
    close(fd);
    if (!buf)
        return nullptr;
    buf[len] = '\0';
    if (length)
        *length = (int)len;
    return buf;
}

int qx_wirte_file_data(const char *path, const char *bytes, int length)
{
    // A null bytes pointer is allowed only with length 0, which creates or empties the file.
    if (!path || length < 0 || (!bytes && length > 0))
        return -1;
    int fd = open(dev_path(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < (size_t)length) {
        ssize_t n = write(fd, bytes + done, (size_t)length - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that makes no progress ends the loop instead of spinning.
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    int rc = close(fd);
    // Success needs every byte written and a clean close. On failure the file may be left
    // truncated or partly written.
    return done == (size_t)length && rc == 0 ? 0 : -1;
}
