// POS terminals: the settings of the 8 devices and the action set each one
// raises. The daemon runs the connections; it is told which device changed.

#include "modules/cameras/cameras.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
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
// takes the same keys but the id (the request's own) and the name (cut to
// what devices show).
#define POS_FIELD(member) WIRE_MEMBER(pos_setting, member, #member, #member)
// The last argument is the request key: the id and the name have none, so fields_from_json never
// fills them, while every POS_FIELD member is read and written under its own member name.
constexpr WireField kDeviceFields[] = {
    WIRE_MEMBER(pos_setting, id, "id", nullptr),
    POS_FIELD(enable),
    WIRE_MEMBER(pos_setting, name, "name", nullptr),
    POS_FIELD(protocol),
    POS_FIELD(connectionMode),
    POS_FIELD(ip),
    POS_FIELD(liveviewDisplay),
    POS_FIELD(displayChannel),
    POS_FIELD(startX),
    POS_FIELD(startY),
    POS_FIELD(areaWidth),
    POS_FIELD(areaHeight),
    POS_FIELD(characterEncodeing),
    POS_FIELD(fontSize),
    POS_FIELD(fontColor),
    POS_FIELD(overlayMode),
    POS_FIELD(displayTime),
    POS_FIELD(timeout),
    POS_FIELD(privacy1),
    POS_FIELD(privacy2),
    POS_FIELD(privacy3),
    POS_FIELD(port),
    POS_FIELD(nvrPort),
    POS_FIELD(clearTime),
};
#undef POS_FIELD
// One table serves both directions: device_json writes each listed member of a pos_setting, and
// device_from_json fills the members that have a request key.
constexpr WireTable kDeviceTable = WIRE_TABLE(kDeviceFields, sizeof(pos_setting));

// The name field holds 36 bytes, but devices show at most 32 characters.
enum { POS_NAME_MAX = 32 };

json_object *device_json(const pos_setting &rec)
{
    json_object *o = json_object_new_object();
    fields_to_json(o, &rec, sizeof rec, kDeviceTable);
    return o;
}

// The table fills every member except the id and the name; the name is then taken separately so
// that it is cut to what devices show.
void device_from_json(json_object *in, pos_setting &rec)
{
    fields_from_json(in, &rec, kDeviceTable);
    // At most 32 characters plus the terminator are copied, so the first 33 of the 36 bytes are
    // written.
    copy_member_text(rec.name, POS_NAME_MAX + 1, in, "name", "");
    // Zeroes the bytes after those 33 (36 - 33 = 3 here), so no tail of a longer stored name
    // survives behind the new one.
    memset(rec.name + POS_NAME_MAX + 1, 0, sizeof rec.name - POS_NAME_MAX - 1);
}

// Reads the stored week schedule of one kind for device id and turns it into its JSON form for the
// action dialog.
json_object *schedule_json(int kind, int id)
{
    week_schedule s;
    read_pos_schedule(QXDB_PATH, kind, &s, id);
    return get_schedule_json_object(&s);
}

// The white-LED schedule is one of the device's schedule kinds.
const actions::ActionTables kPosTables = {nullptr, POS_WHITELED_PARAMS, POS_HTTP_SCHEDULE, POS_HTTP_PARAMS,
                                          PTZ_EVENT_POS};

// Builds the action dialog of one device: each schedule is added just before the actions that
// belong to it, so the key order of the answer follows the order of these calls.
json_object *action_json(int id)
{
    pos_event ev;
    read_pos_event(QXDB_PATH, &ev, id);
    using namespace actions;
    // Pairs the stored event's action fields with the POS tables and the device id, so each
    // actions_to_json call reads the same source.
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

// Adapts write_pos_schedule, which also takes the store path, to the callback form that
// store_source_action expects.
int write_schedule_of(int kind, const week_schedule *schedule, int id)
{
    return write_pos_schedule(QXDB_PATH, kind, schedule, id);
}

// The request's object and its device id 0..7; false, and the request
// answers the JSON error, for anything else.
bool device_request(const char *param, JsonPtr &body, int32_t &id)
{
    body = parse_object(param);
    // Without a body the id is -1, so the range check below fails and the caller answers the JSON
    // error.
    id = body ? get_int(body.get(), "id") : -1;
    return body && id >= 0 && id < POS_DEVICE_NUM;
}

} // namespace

// Stores one action dialog: the schedules it carries first, then the action tables, the PTZ
// parameters and the dialog members into rec. The caller must read rec before the call and write
// it afterwards, as on_cgi_set_pos_info does.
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
    // Runs after all schedules are written, whatever get_schedule_by_json returned for each key.
    actions::store_action_tables(action, source, tables);
    set_ptz_params_by_json(source, tables.ptz_event, array_member(action, "ptzParams"));
    actions::actions_from_json(action, source, actions::action_fields(rec), actions::kDialogMembers);
}

// ---- /2073 ----

Answer on_cgi_get_pos_info(const char *param)
{
    JsonPtr body;
    int32_t id = 0;
    // The id is checked even for a read: it selects the device whose action set is answered, while
    // the "pos" list holds every stored device.
    if (!device_request(param, body, id))
        return Answer::error(CGI_JSON);
    pos_setting devices[POS_DEVICE_NUM];
    int count = 0;
    read_pos_settings(QXDB_PATH, devices, &count);
    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    // The count from the store is also held to the 8 entries that devices has room for.
    for (int i = 0; i < count && i < POS_DEVICE_NUM; ++i)
        json_object_array_add(list, device_json(devices[i]));
    add_member(out.get(), "pos", list);
    add_member(out.get(), "action", action_json(id));
    return Answer::json(out.get());
}

// ---- /2074 ----

Answer on_cgi_set_pos_info(const char *param)
{
    JsonPtr body;
    int32_t id = 0;
    if (!device_request(param, body, id))
        return Answer::error(CGI_JSON);
    {
        // Reading and writing the device and its event all happen inside this transaction; the
        // block closes it before the daemon is told of the change.
        StoreTransaction tx(QXDB_PATH);
        pos_setting device;
        // Reading the stored device first keeps its id, and any member the request does not fill
        // keeps its stored value.
        read_pos_setting(QXDB_PATH, &device, id);
        device_from_json(body.get(), device);
        json_object *action = member(body.get(), "action");
        if (action) {
            pos_event ev;
            // The stored event is read first, so store_source_action changes only what the dialog
            // carries before it is written back.
            read_pos_event(QXDB_PATH, &ev, id);
            store_source_action(action, id, ev, kPosTables, write_schedule_of);
            write_pos_event(QXDB_PATH, &ev);
        }
        write_pos_setting(QXDB_PATH, &device);
        // If the change cannot be stored, the error is answered and exchange 1421 is never sent.
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    // The payload is just the device id, which tells the daemon which device to reconnect.
    return exchange(1421, &id, sizeof id, CGI_JSON).answer;
}

int on_cgi_set_pos_info_cb(int count, const void *payload, uint32_t length)
{
    // The daemon's reply carries only a status, answered as "res".
    return reply_res(count, payload, length);
}

} // namespace cameras
