// POS terminals: the settings of the 8 devices and the action set each one
// raises. The daemon runs the connections; it is told which device changed.

#include "modules/cameras/cameras.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/cameras/event_actions.h"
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
constexpr WireTable kDeviceTable = WIRE_TABLE(kDeviceFields, sizeof(pos_setting));

// The name field holds 36 bytes, but devices show at most 32 characters.
enum { POS_NAME_MAX = 32 };

json_object *device_json(const pos_setting &rec)
{
    json_object *o = json_object_new_object();
    fields_to_json(o, &rec, sizeof rec, kDeviceTable);
    return o;
}

void device_from_json(json_object *in, pos_setting &rec)
{
    fields_from_json(in, &rec, kDeviceTable);
    copy_member_text(rec.name, POS_NAME_MAX + 1, in, "name", "");
    memset(rec.name + POS_NAME_MAX + 1, 0, sizeof rec.name - POS_NAME_MAX - 1);
}

json_object *schedule_json(int kind, int id)
{
    week_schedule s;
    read_pos_schedule(QXDB_PATH, kind, &s, id);
    return get_schedule_json_object(&s);
}

json_object *action_json(int id)
{
    pos_event ev;
    read_pos_event(QXDB_PATH, &ev, id);
    json_object *a = json_object_new_object();
    add_member(a, "effective", schedule_json(POS_SCHEDULE_EFFECTIVE, id));
    add_member(a, "audible", schedule_json(POS_SCHEDULE_AUDIBLE, id));
    add_int(a, "interval", ev.interval);
    add_int(a, "audioId", ev.audioId);
    add_member(a, "email", schedule_json(POS_SCHEDULE_EMAIL, id));
    add_int(a, "email_interval", ev.email_interval);
    add_int(a, "email_pic_enable", ev.email_pic_enable);
    add_text_field(a, "tri_channels_pic", ev.tri_channels_pic);
    add_member(a, "ptz", schedule_json(POS_SCHEDULE_PTZ, id));
    add_int(a, "ptz_interval", ev.ptz_interval);
    add_member(a, "ptzParams", get_ptz_params_json_object(PTZ_EVENT_POS, id));
    add_member(a, "white", schedule_json(POS_SCHEDULE_WHITE, id));
    add_member(a, "whiteInfo", get_white_params_json_object(id, POS_WHITELED_PARAMS));
    add_int(a, "white_interval", ev.white_interval);
    add_member(a, "httpSche", schedule_json(POS_SCHEDULE_HTTP, id));
    add_member(a, "httpParams", get_http_params_json_object(id, POS_HTTP_PARAMS));
    add_int(a, "http_notification_interval", ev.http_notification_interval);
    add_int(a, "alarmout_interval", ev.alarmout_interval);
    add_int(a, "triAlarms", ev.triAlarms);
    add_text_field(a, "triChannels", ev.triChannels);
    char t0[65], t1[65];
    ipc_field_text(ev.triChnAlarms[0], t0, sizeof t0);
    ipc_field_text(ev.triChnAlarms[1], t1, sizeof t1);
    add_member(a, "triChnAlarms", get_event_chn_alarmout_object(t0, t1));
    return a;
}

int write_schedule_of(int kind, const week_schedule *schedule, int id)
{
    return write_pos_schedule(QXDB_PATH, kind, schedule, id);
}

const EventActionStore kPosActions = {PTZ_EVENT_POS, POS_WHITELED_PARAMS, POS_HTTP_PARAMS, POS_HTTP_SCHEDULE,
                                      write_schedule_of};

// The request's object and its device id 0..7; false, and the request
// answers the JSON error, for anything else.
bool device_request(const char *param, JsonPtr &body, int32_t &id)
{
    body = parse_object(param);
    id = body ? get_int(body.get(), "id") : -1;
    return body && id >= 0 && id < POS_DEVICE_NUM;
}

} // namespace

// ---- /2073 ----

Answer on_cgi_get_pos_info(const char *param)
{
    JsonPtr body;
    int32_t id = 0;
    if (!device_request(param, body, id))
        return Answer::error(CGI_JSON);
    pos_setting devices[POS_DEVICE_NUM];
    int count = 0;
    read_pos_settings(QXDB_PATH, devices, &count);
    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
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
        StoreTransaction tx(QXDB_PATH);
        pos_setting device;
        read_pos_setting(QXDB_PATH, &device, id);
        device_from_json(body.get(), device);
        json_object *action = member(body.get(), "action");
        if (action) {
            pos_event ev;
            read_pos_event(QXDB_PATH, &ev, id);
            store_event_action(action, id, ev, kPosActions);
            write_pos_event(QXDB_PATH, &ev);
        }
        write_pos_setting(QXDB_PATH, &device);
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    return exchange(1421, &id, sizeof id, CGI_JSON).answer;
}

int on_cgi_set_pos_info_cb(int count, const void *payload, uint32_t length)
{
    return reply_res(count, payload, length);
}

} // namespace cameras
