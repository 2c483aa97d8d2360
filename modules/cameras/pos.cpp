// POS terminals: the settings of the 8 devices and the action set each one
// raises. The daemon runs the connections; it is told which device changed.

#include "modules/cameras/cameras.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/common/event_actions.h"
#include "store/codecs.h"
#include "store/records/pos.h"

#include <cstring>

namespace cameras {

using namespace webjson;

namespace {

// Device keys in answer order ("nvrPort" before "clearTime"); the request
// takes the same keys.
struct IntField {
    const char *key;
    size_t offset;
};
#define POS_INT(key)                                                                                                   \
    IntField { #key, offsetof(pos_setting, key) }
const IntField kHeadInts[] = {POS_INT(protocol), POS_INT(connectionMode)};
const IntField kMiddleInts[] = {
    POS_INT(liveviewDisplay),
    POS_INT(displayChannel),
    POS_INT(startX),
    POS_INT(startY),
    POS_INT(areaWidth),
    POS_INT(areaHeight),
    POS_INT(characterEncodeing),
    POS_INT(fontSize),
    POS_INT(fontColor),
    POS_INT(overlayMode),
    POS_INT(displayTime),
    POS_INT(timeout),
};
const IntField kTailInts[] = {POS_INT(port), POS_INT(nvrPort), POS_INT(clearTime)};
#undef POS_INT

// The name field holds 36 bytes, but devices show at most 32 characters.
enum { POS_NAME_MAX = 32 };

int32_t int_at(const pos_setting &rec, const IntField &f)
{
    int32_t value;
    memcpy(&value, reinterpret_cast<const char *>(&rec) + f.offset, sizeof value);
    return value;
}

void set_int_at(pos_setting &rec, const IntField &f, int32_t value)
{
    memcpy(reinterpret_cast<char *>(&rec) + f.offset, &value, sizeof value);
}

template <size_t N>
void add_ints(json_object *out, const pos_setting &rec, const IntField (&fields)[N])
{
    for (const IntField &f : fields)
        add_int(out, f.key, int_at(rec, f));
}

template <size_t N>
void set_ints(json_object *in, pos_setting &rec, const IntField (&fields)[N])
{
    for (const IntField &f : fields)
        set_int_at(rec, f, get_int(in, f.key));
}

json_object *device_json(const pos_setting &rec)
{
    json_object *o = json_object_new_object();
    add_int(o, "id", rec.id);
    add_int(o, "enable", rec.enable);
    add_text_field(o, "name", rec.name);
    add_ints(o, rec, kHeadInts);
    add_text_field(o, "ip", rec.ip);
    add_ints(o, rec, kMiddleInts);
    add_text_field(o, "privacy1", rec.privacy1);
    add_text_field(o, "privacy2", rec.privacy2);
    add_text_field(o, "privacy3", rec.privacy3);
    add_ints(o, rec, kTailInts);
    return o;
}

void device_from_json(json_object *in, pos_setting &rec)
{
    rec.enable = get_int(in, "enable");
    copy_member_text(rec.name, POS_NAME_MAX + 1, in, "name", "");
    memset(rec.name + POS_NAME_MAX + 1, 0, sizeof rec.name - POS_NAME_MAX - 1);
    set_ints(in, rec, kHeadInts);
    copy_member_text(rec.ip, in, "ip", "");
    set_ints(in, rec, kMiddleInts);
    copy_member_text(rec.privacy1, in, "privacy1", "");
    copy_member_text(rec.privacy2, in, "privacy2", "");
    copy_member_text(rec.privacy3, in, "privacy3", "");
    set_ints(in, rec, kTailInts);
}

json_object *schedule_json(int kind, int id)
{
    week_schedule s;
    read_pos_schedule(QXDB_PATH, kind, &s, id);
    return get_schedule_json_object(&s);
}

// The white-LED schedule is one of the device's schedule kinds.
const actions::ActionTables kPosTables = {nullptr, POS_WHITELED_PARAMS, POS_HTTP_SCHEDULE, POS_HTTP_PARAMS,
                                          PTZ_EVENT_POS};

json_object *action_json(int id)
{
    pos_event ev;
    read_pos_event(QXDB_PATH, &ev, id);
    using namespace actions;
    const ActionSource set{action_fields(ev), kPosTables, id};
    json_object *a = json_object_new_object();
    add_member(a, "effective", schedule_json(POS_SCHEDULE_EFFECTIVE, id));
    add_member(a, "audible", schedule_json(POS_SCHEDULE_AUDIBLE, id));
    actions_to_json(a, set, {Interval, AudioId});
    add_member(a, "email", schedule_json(POS_SCHEDULE_EMAIL, id));
    actions_to_json(a, set, {EmailInterval, EmailPic, PicChannels});
    add_member(a, "ptz", schedule_json(POS_SCHEDULE_PTZ, id));
    actions_to_json(a, set, {PtzInterval, PtzParams});
    add_member(a, "white", schedule_json(POS_SCHEDULE_WHITE, id));
    actions_to_json(a, set,
                    {WhiteInfo, WhiteInterval, HttpSche, HttpParams, HttpInterval, AlarmoutInterval, TriAlarms,
                     TriChannels, TriChnAlarms});
    return a;
}

int write_schedule_of(int kind, const week_schedule *schedule, int id)
{
    return write_pos_schedule(QXDB_PATH, kind, schedule, id);
}

// The request's object and its device id 0..7, or the JSON error.
bool device_request(const char *param, JsonPtr &body, int32_t &id)
{
    body = parse_object(param);
    id = body ? get_int(body.get(), "id") : -1;
    if (!body || id < 0 || id >= POS_DEVICE_NUM) {
        cgi_error_to_webserver(CGI_JSON);
        return false;
    }
    return true;
}

} // namespace

void store_source_action(json_object *action, int source, pos_event &rec, const actions::ActionTables &tables,
                         int (*write_schedule)(int kind, const week_schedule *schedule, int source))
{
    static const struct {
        const char *key;
        int kind;
    } kSchedules[] = {
        {"effective", POS_SCHEDULE_EFFECTIVE}, {"audible", POS_SCHEDULE_AUDIBLE},
        {"email", POS_SCHEDULE_EMAIL},         {"ptz", POS_SCHEDULE_PTZ},
        {"white", POS_SCHEDULE_WHITE},
    };
    week_schedule schedule;
    // A schedule the dialog does not carry keeps the stored one.
    for (const auto &s : kSchedules)
        if (get_schedule_by_json(action, s.key, &schedule) == 0)
            write_schedule(s.kind, &schedule, source);
    actions::store_action_tables(action, source, tables);
    set_ptz_params_by_json(source, tables.ptz_event, array_member(action, "ptzParams"));
    actions::actions_from_json(action, source, actions::action_fields(rec), actions::kDialogMembers);
}

// ---- /2073 ----

int on_cgi_get_pos_info(const char *param)
{
    JsonPtr body;
    int32_t id = 0;
    if (!device_request(param, body, id))
        return -1;
    pos_setting devices[POS_DEVICE_NUM];
    int count = 0;
    read_pos_settings(QXDB_PATH, devices, &count);
    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    for (int i = 0; i < count && i < POS_DEVICE_NUM; ++i)
        json_object_array_add(list, device_json(devices[i]));
    add_member(out.get(), "pos", list);
    add_member(out.get(), "action", action_json(id));
    return cgi_answer_json(out.get());
}

// ---- /2074 ----

int on_cgi_set_pos_info(const char *param)
{
    JsonPtr body;
    int32_t id = 0;
    if (!device_request(param, body, id))
        return -1;
    {
        StoreTransaction tx(QXDB_PATH);
        pos_setting device;
        read_pos_setting(QXDB_PATH, &device, id);
        device_from_json(body.get(), device);
        json_object *action = member(body.get(), "action");
        if (action) {
            pos_event ev;
            read_pos_event(QXDB_PATH, &ev, id);
            store_source_action(action, id, ev, kPosTables, write_schedule_of);
            write_pos_event(QXDB_PATH, &ev);
        }
        write_pos_setting(QXDB_PATH, &device);
        if (!change_stored(tx))
            return cgi_error_to_webserver(CGI_JSON);
    }
    exchange(1421, &id, sizeof id, CGI_JSON);
    return 0;
}

int on_cgi_set_pos_info_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "res", ipc_read_i32(payload, length, 0));
    return ipc_reply_json(out.get());
}

} // namespace cameras
