#include "store/codecs.h"

#include "platform/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Member of an object, or nullptr (also when object is not a JSON object).
json_object *member(json_object *object, const char *key)
{
    json_object *v = nullptr;
    if (!object || !key || !json_object_is_type(object, json_type_object)) return nullptr;
    return json_object_object_get_ex(object, key, &v) ? v : nullptr;
}

bool has_member(json_object *object, const char *key)
{
    return object && key && json_object_is_type(object, json_type_object) &&
           json_object_object_get_ex(object, key, nullptr);
}

// Element i of an array, or nullptr when it is not an array or too short.
json_object *element(json_object *array, size_t i)
{
    if (!array || !json_object_is_type(array, json_type_array) || i >= json_object_array_length(array))
        return nullptr;
    return json_object_array_get_idx(array, i);
}

size_t array_length(json_object *array)
{
    return array && json_object_is_type(array, json_type_array) ? json_object_array_length(array) : 0;
}

json_object *text_object(const char *field, size_t size)
{
    return json_object_new_string_len(field, (int)strnlen(field, size));
}

// A time position copied the way a "%s" conversion would: an absent or null
// position becomes "(null)".
void copy_time(char *dst, size_t size, json_object *array, size_t pos)
{
    json_object *v = element(array, pos);
    const char *t = v ? json_object_get_string(v) : nullptr;
    snprintf(dst, size, "%s", t ? t : "(null)");
}

int int_member(json_object *object, const char *key)
{
    json_object *v = member(object, key);
    return v ? json_object_get_int(v) : 0;
}

int int_element(json_object *array, size_t pos)
{
    json_object *v = element(array, pos);
    return v ? json_object_get_int(v) : 0;
}

void copy_member_text(char *dst, size_t size, json_object *object, const char *key)
{
    json_object *v = member(object, key);
    const char *t = v ? json_object_get_string(v) : nullptr;
    // Copied as data, never as a format: URLs carry '%' escapes.
    snprintf(dst, size, "%s", t ? t : "");
}

json_object *schedule_to_json(const week_schedule *s, bool with_type, bool ipc)
{
    json_object *week = json_object_new_array();
    for (int d = 0; d < 8; ++d) {
        json_object *day = json_object_new_array();
        const schedule_day &sd = s->day[d];
        for (int k = 0; k < 12; ++k) {
            json_object *slot = json_object_new_object();
            bool blank = ipc && sd.day_set == 0;
            json_object_object_add(slot, "startTime",
                                   blank ? json_object_new_string("") : text_object(sd.slot[k].start_time, 32));
            json_object_object_add(slot, "endTime",
                                   blank ? json_object_new_string("") : text_object(sd.slot[k].end_time, 32));
            if (with_type) json_object_object_add(slot, "actionType", json_object_new_int(sd.slot[k].action_type));
            json_object_array_add(day, slot);
        }
        json_object_array_add(week, day);
    }
    return week;
}

// days/slots: how many of each are read; with_type: the slot carries an
// action type at position 2.
int schedule_from_json(json_object *object, const char *key, week_schedule *out, int days, int slots,
                       bool with_type)
{
    if (!object || !key || !out) return -1;
    json_object *week = member(object, key);
    if (!has_member(object, key)) return -1;
    memset(out, 0, sizeof *out);
    for (int d = 0; d < days; ++d) {
        json_object *day = element(week, (size_t)d);
        if (!day || !json_object_is_type(day, json_type_array)) continue;
        for (int k = 0; k < slots; ++k) {
            json_object *slot = element(day, (size_t)k);
            // Only slot arrays carry times; anything else is an absent slot.
            if (!slot || !json_object_is_type(slot, json_type_array)) continue;
            schedule_slot &s = out->day[d].slot[k];
            copy_time(s.start_time, sizeof s.start_time, slot, 0);
            copy_time(s.end_time, sizeof s.end_time, slot, 1);
            if (with_type) s.action_type = int_element(slot, 2);
        }
    }
    return 0;
}

// White-LED elements come as objects {"chnid","mode","time"} or as arrays
// [chnid, mode, time]; the browser's text tells which.
bool white_object_form(json_object *array)
{
    const char *text = json_object_to_json_string_ext(array, JSON_C_TO_STRING_PLAIN);
    return text && strstr(text, "chnid") != nullptr;
}

whiteled_param white_entry(int channel, json_object *e, bool object_form)
{
    if (object_form) return {channel, int_member(e, "chnid"), int_member(e, "mode"), int_member(e, "time")};
    return {channel, int_element(e, 0), int_element(e, 1), int_element(e, 2)};
}

// Fills entries from the array until max or the first missing element:
// the number filled.
int white_from_json(int channel, json_object *array, whiteled_param *entries, int max)
{
    bool object_form = white_object_form(array);
    int n = 0;
    for (; n < max; ++n) {
        json_object *e = element(array, (size_t)n);
        if (!e) break;
        entries[n] = white_entry(channel, e, object_form);
    }
    return n;
}

json_object *white_to_json(const whiteled_param *entries, int count)
{
    json_object *a = json_object_new_array();
    if (count > WHITELED_ENTRY_NUM) count = WHITELED_ENTRY_NUM;
    for (int i = 0; i < count; ++i) {
        json_object *o = json_object_new_object();
        json_object_object_add(o, "chnid", json_object_new_int(entries[i].chnid));
        json_object_object_add(o, "mode", json_object_new_int(entries[i].mode));
        json_object_object_add(o, "time", json_object_new_int(entries[i].time));
        json_object_array_add(a, o);
    }
    return a;
}

} // namespace

// ---------------------------------------------------------------------------
// Week schedules

json_object *get_schedule_json_object(const week_schedule *schedule)
{
    return schedule ? schedule_to_json(schedule, true, false) : nullptr;
}

int get_schedule_by_json(json_object *object, const char *key, week_schedule *out)
{
    return schedule_from_json(object, key, out, 8, 12, true);
}

json_object *get_schedule_json_object_ex(const week_schedule *schedule)
{
    return get_schedule_json_object(schedule);
}

int get_schedule_by_json_ex(json_object *object, const char *key, week_schedule *out)
{
    return get_schedule_by_json(object, key, out);
}

json_object *get_schedule_json_object_ipc(const week_schedule *schedule)
{
    return schedule ? schedule_to_json(schedule, false, true) : nullptr;
}

int get_schedule_by_json_ipc(json_object *object, const char *key, week_schedule *out)
{
    if (schedule_from_json(object, key, out, 7, 10, false) != 0) return -1;
    for (int d = 0; d < 7; ++d) out->day[d].day_set = 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Copy mask and alarm-output pair

uint64_t get_copy_flag_by_json(json_object *object, const char *chn_key, const char *cnt_key)
{
    if (!object || !chn_key || !cnt_key) return 0;
    json_object *cnt = member(object, cnt_key);
    json_object *chn = member(object, chn_key);
    if (!cnt || !has_member(object, chn_key)) return 0;
    int n = json_object_get_int(cnt);
    // Positions past the array's end add nothing: stop there.
    size_t len = array_length(chn);
    uint64_t mask = 0;
    for (size_t i = 0; n > 0 && i < (size_t)n && i < len; ++i) {
        json_object *e = element(chn, i);
        if (!e) continue;
        int c = json_object_get_int(e);
        if (c >= 0 && c < 64) mask |= (uint64_t)1 << c;
    }
    return mask;
}

json_object *get_event_chn_alarmout_object(const char *first, const char *second)
{
    json_object *a = json_object_new_array();
    json_object_array_add(a, json_object_new_string(first ? first : ""));
    json_object_array_add(a, json_object_new_string(second ? second : ""));
    return a;
}

int get_event_chn_alarmout_by_object(int channel, json_object *object, const char *key,
                                     event_chn_alarmout entries[2])
{
    if (!object || !key || !entries || !has_member(object, key)) return -1;
    json_object *array = member(object, key);
    for (int i = 0; i < 2; ++i) {
        json_object *e = element(array, (size_t)i);
        if (!e) continue;
        const char *t = json_object_get_string(e);
        memset(&entries[i], 0, sizeof entries[i]);
        entries[i].chn = channel;
        entries[i].pos = i;
        snprintf(entries[i].text, sizeof entries[i].text, "%s", t ? t : "");
    }
    return 0;
}

// ---------------------------------------------------------------------------
// White-LED actions

json_object *get_white_params_json_object(int channel, const char *table)
{
    whiteled_key key{};
    key.chn = channel;
    snprintf(key.table, sizeof key.table, "%s", table ? table : "");
    whiteled_block block{};
    int count = 0;
    if (!table || read_whiteled_params(QXDB_PATH, &block, &key, &count) != 0) count = 0;
    return white_to_json(block.entry, count);
}

int get_white_params_by_json(int channel, whiteled_params *record, json_object *object, const char *key)
{
    // The channel picks the block: outside 0..63 it would write past the record.
    if (!record || !object || !key || !has_member(object, key) || channel < 0 || channel >= WHITELED_BLOCK_NUM)
        return -1;
    memset(record, 0, sizeof *record);
    whiteled_block &b = record->block[channel];
    b.entry[0].chn_id = channel;
    b.count = white_from_json(channel, member(object, key), b.entry, WHITELED_ENTRY_NUM);
    return 0;
}

json_object *get_pcnt_white_params_json_object(int channel)
{
    whiteled_param entries[WHITELED_ENTRY_NUM] = {};
    int count = 0;
    if (read_peoplecnt_wled_params(QXDB_PATH, entries, channel, &count) != 0) count = 0;
    return white_to_json(entries, count);
}

int get_pcnt_white_params_by_json(int channel, whiteled_param entries[WHITELED_ENTRY_NUM], json_object *object,
                                  const char *key, int *filled)
{
    if (filled) *filled = 0;
    if (!entries || !object || !key || !has_member(object, key)) return -1;
    int n = white_from_json(channel, member(object, key), entries, WHITELED_ENTRY_NUM);
    if (filled) *filled = n;
    return 0;
}

// ---------------------------------------------------------------------------
// HTTP notification

json_object *get_http_params_json_object(int channel, const char *table)
{
    http_notification_params rec;
    memset(&rec, 0, sizeof rec);
    if (table) read_http_notification_params(QXDB_PATH, &rec, table, channel);
    json_object *o = json_object_new_object();
    json_object_object_add(o, "chnId", json_object_new_int(channel));
    json_object_object_add(o, "url", text_object(rec.url, sizeof rec.url));
    json_object_object_add(o, "username", text_object(rec.username, sizeof rec.username));
    json_object_object_add(o, "password", text_object(rec.password, sizeof rec.password));
    return o;
}

int get_http_params_by_json(int channel, http_notification_params *record, json_object *object, const char *key)
{
    if (!record || !object || !key || !has_member(object, key)) return -1;
    json_object *m = member(object, key);
    memset(record, 0, sizeof *record);
    record->chnId = channel;
    copy_member_text(record->url, sizeof record->url, m, "url");
    copy_member_text(record->username, sizeof record->username, m, "username");
    copy_member_text(record->password, sizeof record->password, m, "password");
    return 0;
}

// ---------------------------------------------------------------------------
// PTZ actions

json_object *get_ptz_params_json_object(int event_type, int channel)
{
    ptz_action_param entries[PTZ_PARAMS_NUM] = {};
    int count = 0;
    int rc = event_type == PTZ_EVENT_PEOPLECNT
                 ? read_peoplecnt_ptz_params(QXDB_PATH, entries, channel, &count)
                 : read_ptz_params(QXDB_PATH, entries, event_type, channel, &count);
    int max = event_type == PTZ_EVENT_PEOPLECNT ? PEOPLECNT_PTZ_PARAMS_NUM : PTZ_PARAMS_NUM;
    if (rc != 0) count = 0;
    if (count > max) count = max;
    json_object *a = json_object_new_array();
    for (int i = 0; i < count; ++i) {
        const ptz_action_param &e = entries[i];
        if (e.acto_ptz_channel <= 0) continue;
        json_object *o = json_object_new_object();
        json_object_object_add(o, "acto_ptz_channel", json_object_new_int(e.acto_ptz_channel));
        json_object_object_add(o, "acto_ptz_type", json_object_new_int(e.acto_ptz_type));
        json_object_object_add(o, "acto_ptz_preset", json_object_new_int(e.acto_ptz_preset));
        json_object_object_add(o, "acto_ptz_patrol", json_object_new_int(e.acto_ptz_patrol));
        json_object_array_add(a, o);
    }
    return a;
}

int get_ptz_params_by_json(int channel, int event_type, json_object *array, ptz_action_param entries[PTZ_PARAMS_NUM])
{
    (void)event_type;
    // PTZ actions belong to the first 16 event sources only.
    if (channel < 0 || channel >= 16 || !array || !entries) return -1;
    if (!json_object_is_type(array, json_type_array)) return -1;
    memset(entries, 0, sizeof(ptz_action_param) * PTZ_PARAMS_NUM);
    size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n && i < PTZ_PARAMS_NUM; ++i) {
        json_object *e = json_object_array_get_idx(array, i);
        entries[i] = {channel,
                      int_member(e, "acto_ptz_channel"),
                      0,
                      int_member(e, "acto_ptz_type"),
                      int_member(e, "acto_ptz_preset"),
                      int_member(e, "acto_ptz_patrol"),
                      int_member(e, "acto_ptz_pattern")};
    }
    return 0;
}

int set_ptz_params_by_json(int channel, int event_type, json_object *array)
{
    ptz_action_param entries[PTZ_PARAMS_NUM];
    if (get_ptz_params_by_json(channel, event_type, array, entries) != 0) return 0;
    int rc = event_type == PTZ_EVENT_PEOPLECNT ? write_peoplecnt_ptz_params_ex(QXDB_PATH, entries, channel)
                                               : write_ptz_params_all(QXDB_PATH, entries, event_type, channel);
    return rc == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------

uint32_t get_audio_file_id_mask()
{
    alarm_audio_file files[ALARM_AUDIO_FILE_NUM];
    if (read_alarm_audio_file(QXDB_PATH, files) != 0) return 0;
    uint32_t mask = 0;
    for (int i = 0; i < ALARM_AUDIO_FILE_NUM; ++i)
        if (files[i].enable == 1) mask |= 1u << i;
    return mask;
}

// ---------------------------------------------------------------------------
// JSON getters

json_object *get_request_tokener_json_object(const char *text)
{
    return text ? json_tokener_parse(text) : nullptr;
}

int on_cgi_get_value_by_json(const char *text, const char *key, int *out)
{
    if (!text || !key || !out) return -1;
    json_object *o = json_tokener_parse(text);
    if (!o) return -1;
    int rc = on_cgi_get_int_from_json(o, key, out);
    json_object_put(o);
    return rc;
}

int on_cgi_get_int_from_json(json_object *object, const char *key, int *out)
{
    if (!out || !has_member(object, key)) return -1;
    *out = json_object_get_int(member(object, key));
    return 0;
}

int on_cgi_get_string_from_json(json_object *object, const char *key, char *buffer, int size)
{
    if (!buffer || size <= 0 || !has_member(object, key)) return -1;
    const char *t = json_object_get_string(member(object, key));
    snprintf(buffer, (size_t)size, "%s", t ? t : "");
    return 0;
}

// ---------------------------------------------------------------------------
// Whole files

char *qx_get_file_data(const char *path, int *length)
{
    if (length) *length = 0;
    if (!path) return nullptr;
    int fd = open(dev_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Read to the end rather than trusting the size: /proc files say 0.
    size_t cap = 4096, len = 0;
    char *buf = (char *)malloc(cap + 1);
    while (buf) {
        if (len == cap) {
            if (cap > (size_t)0x3fffffff) { // the length must fit an int
                free(buf);
                buf = nullptr;
                break;
            }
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
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            free(buf);
            buf = nullptr;
            break;
        }
        if (n == 0) break;
        len += (size_t)n;
    }
    close(fd);
    if (!buf) return nullptr;
    buf[len] = '\0';
    if (length) *length = (int)len;
    return buf;
}

int qx_wirte_file_data(const char *path, const char *bytes, int length)
{
    if (!path || length < 0 || (!bytes && length > 0)) return -1;
    int fd = open(dev_path(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < (size_t)length) {
        ssize_t n = write(fd, bytes + done, (size_t)length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += (size_t)n;
    }
    int rc = close(fd);
    return done == (size_t)length && rc == 0 ? 0 : -1;
}
