// Camera channels: listing, reading, adding, editing and deleting cameras,
// their log-in and transport, channel names, protocols, models and PoE
// defaults.

#include "modules/cameras/cameras.h"

#include "daemon/ipc.h"
#include "json/kit.h"
#include "modules/change.h"
#include "frontend/web_utils.h"
#include "modules/cameras/wire.h"
#include "modules/cameras/wire_fields.h"
#include "store/records/cameras.h"
#include "store/records/osd.h"
#include "store/store.h"

#include <cstdio>
#include <cstring>

namespace cameras {

using namespace webjson;
namespace {

// camProtocol values the handlers test. 1 is the only protocol whose RTSP ports, paths and URLs
// are stored, and 7 is the only one exempt from the address check. MAX_PROTOCOL is the upper bound
// of the add/edit rule. DEFAULT_MAX_CAMERAS is the fallback passed to get_param_int for
// "max_cameras".
enum {
    PROTOCOL_RTSP = 1,
    PROTOCOL_NO_ADDRESS = 7, // needs neither address nor port
    MAX_PROTOCOL = 7,
    DEFAULT_MAX_CAMERAS = 32,
};

// Channel requests of the older pages only know the first 16 channels.
constexpr int32_t LEGACY_CHANNEL_COUNT = 16;

// Sends notice 1206 with the channel and a PoE flag. Deleting always passes 0; adding passes 1
// only when the request's "otherPoe" is exactly 1, so 2 or an absent member both give 0.
void poe_notice(int32_t channel, int32_t poe)
{
    PoeNotice n{channel, poe};
    ipc_notice(1206, n);
}

// Only 0 and 1 have names of their own; every other value, including 7 or an out-of-range number,
// is logged as "QXSF".
const char *protocol_log_name(int32_t protocol)
{
    if (protocol == 0)
        return "ONVIF";
    if (protocol == PROTOCOL_RTSP)
        return "RTSP";
    return "QXSF";
}

// The operation log of an added or changed camera, with its details.
void send_camera_log(LogSubType sub_type, LogParamType param_type, const camera &rec)
{
    // Both the log and its detail carry the channel 1-based, so channel 0 is logged as 1.
    LogInfo log;
    cgi_fill_log_info(&log, sub_type, param_type, rec.id + 1);
    CameraLogDetail detail;
    // Zeroing first means text buffers past their terminators, and members not set below, are zero
    // when the detail is packed by its byte size.
    memset(&detail, 0, sizeof detail);
    detail.param_type = param_type;
    copy_text(detail.ipaddr, rec.ipAddr);
    detail.manage_port = rec.managePort;
    detail.channel = rec.id + 1;
    copy_text(detail.protocol, protocol_log_name(rec.camProtocol));
    // Any non-zero transmitProtocol is logged as "TCP", including 2, which the add/edit rule
    // accepts.
    copy_text(detail.transport, rec.transmitProtocol != 0 ? "TCP" : "UDP");
    // Only the low byte fits the detail: a syncTime of 0x101 is logged as 1.
    detail.sync_time = static_cast<uint8_t>(rec.syncTime & 0xff);
    qxfs_log_pack_detail(&log, LOG_DETAIL_CAMERA, &detail, sizeof detail);
    cgi_send_log_info(&log, on_camera_ipc_callback);
}

// Tells the daemon that the camera of channel changed and logs it; every
// change closes the link to the daemon once its notices are out.
Answer answer_camera_changed(int32_t channel, const camera &rec)
{
    // The daemon hears about the change before the log is sent, and cgi_stop_ipc comes last so
    // both go out over the open link.
    ipc_notice(1203, ChannelNotice{channel});
    send_camera_log(LOG_SUB_SETTINGS, LOG_PARAM_CAMERA_EDIT, rec);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// Changes the stored camera of channel in one transaction and tells the
// daemon and the log.
template <typename Change>
Answer change_camera(int32_t channel, Change change)
{
    // rec lives outside the transaction block so the values as written can be logged after the
    // block ends.
    camera rec;
    {
        // The read, the caller's change and the write all happen inside one transaction. The
        // daemon is only told after change_stored confirms the write; on failure the default
        // Answer is returned and no notice or log is sent.
        StoreTransaction tx(QXDB_PATH);
        read_camera(QXDB_PATH, &rec, channel);
        change(rec);
        write_camera(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    // rec holds the values just written, so the log shows the new settings, not the old ones.
    return answer_camera_changed(channel, rec);
}

// The stored camera as "/2000" answers it: its address, then (after the
// protocol, which is the model's) the rest.
constexpr WireField kCameraAddressFields[] = {
    WIRE_MEMBER(camera, ipAddr, "ipAddr", nullptr),
    WIRE_MEMBER(camera, managePort, "managePort", nullptr),
};
constexpr WireTable kCameraAddressTable = WIRE_TABLE(kCameraAddressFields, sizeof(camera));
// The details are a separate table so on_get_camera can put "protocol", taken from the model
// record, between the address and these members. camProtocol is answered here under the key
// "model".
constexpr WireField kCameraDetailFields[] = {
    WIRE_MEMBER(camera, camProtocol, "model", nullptr),
    WIRE_MEMBER(camera, userName, "userName", nullptr),
    WIRE_MEMBER(camera, password, "password", nullptr),
    WIRE_MEMBER(camera, transmitProtocol, "transmitProtocol", nullptr),
    WIRE_MEMBER(camera, mainRtspPort, "mainRtspPort", nullptr),
    WIRE_MEMBER(camera, mainSourcePath, "mainSourcePath", nullptr),
    WIRE_MEMBER(camera, subRtspEnable, "subRtspEnable", nullptr),
    WIRE_MEMBER(camera, subRtspPort, "subRtspPort", nullptr),
    WIRE_MEMBER(camera, subSourcePath, "subSourcePath", nullptr),
    WIRE_MEMBER(camera, syncTime, "syncTime", nullptr),
    WIRE_MEMBER(camera, mainRtspUrl, "mainRtspUrl", nullptr),
    WIRE_MEMBER(camera, subRtspUrl, "subRtspUrl", nullptr),
    WIRE_MEMBER(camera, physicalport, "physicalport", nullptr),
    WIRE_MEMBER(camera, poechannel, "poechannel", nullptr),
    WIRE_MEMBER(camera, mac_addr, "mac_addr", nullptr),
    WIRE_MEMBER(camera, minorid, "minorid", nullptr),
    WIRE_MEMBER(camera, ddns, "ddns", nullptr),
};
constexpr WireTable kCameraDetailTable = WIRE_TABLE(kCameraDetailFields, sizeof(camera));

// A camera of the daemon's list after its id, state and name.
constexpr WireField kListedCameraFields[] = {
    WIRE_MEMBER(IpcListRecord, ipAddr, "ipAddr", nullptr),
    WIRE_MEMBER(IpcListRecord, managePort, "managePort", nullptr),
    WIRE_MEMBER(IpcListRecord, camProtocol, "camProtocol", nullptr),
    WIRE_MEMBER(IpcListRecord, vendor, "vendor", nullptr),
    WIRE_MEMBER(IpcListRecord, sn, "sn", nullptr),
    WIRE_MEMBER(IpcListRecord, snReal, "snReal", nullptr),
    WIRE_MEMBER(IpcListRecord, mac, "mac", nullptr),
    WIRE_MEMBER(IpcListRecord, model, "model", nullptr),
    WIRE_MEMBER(IpcListRecord, fwVersion, "fwVersion", nullptr),
    WIRE_MEMBER(IpcListRecord, state, "state", nullptr),
    WIRE_MEMBER(IpcListRecord, mainRtspPort, "mainRtspPort", nullptr),
    WIRE_MEMBER(IpcListRecord, physicalport, "physicalport", nullptr),
    WIRE_MEMBER(IpcListRecord, poechannel, "poechannel", nullptr),
    WIRE_MEMBER(IpcListRecord, alarmin, "alarmin", nullptr),
    WIRE_MEMBER(IpcListRecord, alarmout, "alarmout", nullptr),
    WIRE_MEMBER(IpcListRecord, whiteLed, "whiteLed", nullptr),
    WIRE_MEMBER(IpcListRecord, ledAlarm, "ledAlarm", nullptr),
    WIRE_MEMBER(IpcListRecord, ledManual, "ledManual", nullptr),
    WIRE_MEMBER(IpcListRecord, minorid, "minorid", nullptr),
    WIRE_MEMBER(IpcListRecord, subState, "subState", nullptr),
    WIRE_MEMBER(IpcListRecord, connectState, "connectState", nullptr),
    WIRE_MEMBER(IpcListRecord, ddns, "ddns", nullptr),
};
constexpr WireTable kListedCameraTable = WIRE_TABLE(kListedCameraFields, sizeof(IpcListRecord));

// Members of one entry of the /2008 "protocols" list. Each entry also gets a "models" array built
// with kModelTable.
constexpr WireField kProtocolFields[] = {
    WIRE_MEMBER(ipc_protocol, id, "id", nullptr),
    WIRE_MEMBER(ipc_protocol, name, "name", nullptr),
    WIRE_MEMBER(ipc_protocol, protocolFunction, "protocolFunction", nullptr),
    WIRE_MEMBER(ipc_protocol, enable, "enable", nullptr),
    WIRE_MEMBER(ipc_protocol, display_model, "display_model", nullptr),
};
constexpr WireTable kProtocolTable = WIRE_TABLE(kProtocolFields, sizeof(ipc_protocol));
constexpr WireField kModelFields[] = {
    WIRE_MEMBER(ipc_model, id, "id", nullptr),
    WIRE_MEMBER(ipc_model, name, "name", nullptr),
    WIRE_MEMBER(ipc_model, alarm_type, "alarm_type", nullptr),
    WIRE_MEMBER(ipc_model, default_model, "default_model", nullptr),
};
constexpr WireTable kModelTable = WIRE_TABLE(kModelFields, sizeof(ipc_model));

// The stored name of camera id, or "" (names are read terminated by the store).
const char *camera_name(const osd *names, int named, int32_t id)
{
    // If several name records share the id, the last one wins. With no match the empty literal is
    // returned, which outlives the call. A matched name points into the caller's array.
    const char *name = "";
    for (int k = 0; k < named; ++k)
        if (names[k].camId == id)
            name = names[k].camName;
    return name;
}

// Camera JSON of add and edit. Ids are channels 0-63: the record has no
// room for more. The address and port are asked only of protocols that
// reach the camera by address.
constexpr MemberRule kCameraMembers[] = {
    int_rule("id", 0, CHANNEL_COUNT - 1),
    present("name"),
    int_rule("enable", 0, 1),
    int_rule("camProtocol", 0, MAX_PROTOCOL),
};
// Checked only for protocols other than 7, after a non-empty "ipAddr" has been found.
constexpr MemberRule kCameraAddressed[] = {not_negative("managePort")};
// Checked for every protocol, after the address check.
constexpr MemberRule kCameraTransport[] = {int_rule("transmitProtocol", 0, 2)};

enum class CameraChange { Add, Edit };

// Shared by add and edit: stores the name and the camera, then tells the
// daemon and logs.
Answer store_camera(const char *param, CameraChange change)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!members_ok(o, kCameraMembers))
        return {};
    // For camProtocol 7 neither "ipAddr" nor "managePort" is required. Both are still copied below
    // if the request has them.
    if (get_int(o, "camProtocol") != PROTOCOL_NO_ADDRESS) {
        // Any scalar text counts as an address here, as it always has.
        const char *addr = get_text(o, "ipAddr", nullptr);
        if (addr == nullptr || *addr == '\0' || !members_ok(o, kCameraAddressed))
            return {};
    }
    if (!members_ok(o, kCameraTransport))
        return {};
    // kCameraMembers has already limited "id" to 0-63, so the record reads below stay within the
    // store's channels.
    const int32_t channel = get_int(o, "id");
    const bool add = change == CameraChange::Add;

    camera rec;
    {
        StoreTransaction tx(QXDB_PATH);
        osd name;
        // The name lives in the osd record, not the camera record, and is written in the same
        // transaction just before the camera.
        read_osd(QXDB_PATH, &name, channel);
        copy_member_text(name.camName, o, "name", NULL_TEXT);
        write_osd(QXDB_PATH, &name);

        // Starting from the stored record keeps what this request does not set: the RTSP members
        // for other protocols, and on an edit the MAC, PoE channel and physical port.
        read_camera(QXDB_PATH, &rec, channel);
        // Optional members such as "minorid", "enableSubStream" and "syncTime" are read with
        // get_int, which reads an absent member as 0.
        rec.minorid = get_int(o, "minorid");
        rec.enable = get_int(o, "enable");
        copy_member_text(rec.ipAddr, o, "ipAddr", NULL_TEXT);
        rec.managePort = get_int(o, "managePort");
        rec.camProtocol = get_int(o, "camProtocol");
        // An edit with a non-zero "type" keeps the stored log-in.
        if (add || get_int(o, "type") == 0) {
            copy_member_text(rec.userName, o, "userName", NULL_TEXT);
            copy_member_text(rec.password, o, "password", NULL_TEXT);
        }
        rec.transmitProtocol = get_int(o, "transmitProtocol");
        // This takes "enableSubStream", while /2000 answers the same member as "subRtspEnable".
        rec.subRtspEnable = get_int(o, "enableSubStream");
        rec.syncTime = get_int(o, "syncTime");
        if (rec.camProtocol == PROTOCOL_RTSP) {
            rec.mainRtspPort = get_int(o, "mainRtspPort");
            copy_member_text(rec.mainSourcePath, o, "mainSourcePath", NULL_TEXT);
            rec.subRtspPort = get_int(o, "subRtspPort");
            copy_member_text(rec.subSourcePath, o, "subSourcePath", NULL_TEXT);
            // The URLs are read from lower-case keys, unlike the "mainRtspUrl" and "subRtspUrl"
            // that /2000 answers.
            copy_member_text(rec.mainRtspUrl, o, "mainrtspurl", NULL_TEXT);
            copy_member_text(rec.subRtspUrl, o, "subrtspurl", NULL_TEXT);
        }
        if (add) {
            copy_member_text(rec.mac_addr, o, "mac_addr", NULL_TEXT);
            // The literal text "(null)" is cleared so the record holds an empty MAC instead.
            if (strcmp(rec.mac_addr, "(null)") == 0)
                rec.mac_addr[0] = '\0';
            rec.poechannel = get_int(o, "poechannel");
            rec.physicalport = get_int(o, "physicalport");
        }
        copy_member_text(rec.ddns, o, "ddns", NULL_TEXT);
        write_camera(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }

    // An edit sends notice 1203 and the edit log through answer_camera_changed. An add sends
    // notice 1201, the PoE notice and the add log, then closes the link.
    if (!add)
        return answer_camera_changed(channel, rec);
    ipc_notice(1201, ChannelNotice{channel});
    poe_notice(channel, get_int(o, "otherPoe") == 1 ? 1 : 0);
    send_camera_log(LOG_SUB_CAMERA_ADD, LOG_PARAM_CAMERA_ADD, rec);
    cgi_stop_ipc();
    return Answer::text("OK");
}

int max_cameras()
{
    int n = get_param_int(QXDB_PATH, "max_cameras", DEFAULT_MAX_CAMERAS);
    // Clamps the stored parameter to 0..64: 100 gives 64 and -5 gives 0.
    return n < 0 ? 0 : (n > CHANNEL_COUNT ? CHANNEL_COUNT : n);
}

// The "chnid" of "/2000" and "/2005": false (the request answers the JSON
// error) unless one of the first 16.
bool legacy_channel(const char *param, int32_t &channel)
{
    JsonPtr body = parse_object(param);
    // For example, "chnid" 16 fails the rule and the caller answers the JSON error.
    constexpr MemberRule kRules[] = {int_rule("chnid", 0, LEGACY_CHANNEL_COUNT - 1)};
    if (!members_ok(body.get(), kRules))
        return false;
    channel = get_int(body.get(), "chnid");
    return true;
}

} // namespace

bool indexed_body(const char *param, const char *key, int32_t limit, int not_json_kind, int range_kind, JsonPtr &body,
                  int32_t &index, Answer &refusal)
{
    // On success body keeps the parsed object so the caller can read more members from it; refusal
    // is only written on failure.
    body = parse_object(param);
    if (!body) {
        refusal = Answer::error(not_json_kind);
        return false;
    }
    // The index is read before the range check, and an absent key reads as 0. Example: limit 64
    // with "chnid" 70 gives the error of range_kind.
    index = get_int(body.get(), key);
    if (!index_in(index, limit)) {
        refusal = Answer::error(range_kind);
        return false;
    }
    return true;
}

Answer older_id_query(const char *param, int code)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    int32_t id = get_int(body.get(), "id");
    // The id goes to the daemon as a bare 4-byte payload, unchecked. Only the answer part of the
    // outcome is returned.
    return exchange(code, &id, sizeof id, CGI_TEXT).answer;
}

Answer index_query(const char *param, const char *key, int32_t limit, int code)
{
    JsonPtr body;
    int32_t index = 0;
    Answer refusal;
    // Both refusals use CGI_JSON, so a body that is not JSON and an out-of-range index are
    // answered alike.
    if (!indexed_body(param, key, limit, CGI_JSON, CGI_JSON, body, index, refusal))
        return refusal;
    return exchange(code, &index, sizeof index, CGI_JSON).answer;
}

Answer on_add_camera(const char *param) { return store_camera(param, CameraChange::Add); }

Answer on_set_camera(const char *param) { return store_camera(param, CameraChange::Edit); }

Answer on_delete_camera(const char *param)
{
    int32_t channel = 0;
    if (!legacy_channel(param, channel))
        return Answer::error(CGI_JSON);
    {
        StoreTransaction tx(QXDB_PATH);
        privacy_mask mask;
        read_privacy_mask(QXDB_PATH, &mask, channel);
        // Areas are cleared only when the stored mask's id matches the channel, but the mask is
        // written back in either case.
        if (mask.id == channel) {
            for (privacy_mask_area &a : mask.area) {
                a.enable = 0;
                a.start_x = 0;
                a.start_y = 0;
                a.area_width = 0;
                a.area_height = 0;
            }
        }
        write_privacy_mask(QXDB_PATH, &mask);

        camera rec;
        read_camera(QXDB_PATH, &rec, channel);
        // record_stream is the one member carried over: the rest of the record is zeroed, then
        // marked deleted and disabled under the same id.
        const int32_t record_stream = rec.record_stream;
        memset(&rec, 0, sizeof rec);
        rec.id = channel;
        rec.deleted = 1;
        rec.enable = 0;
        rec.record_stream = record_stream;
        write_camera(QXDB_PATH, &rec);

        osd name;
        read_osd(QXDB_PATH, &name, channel);
        // The name goes back to a 1-based default: channel 4 becomes "CAM5".
        snprintf(name.camName, sizeof name.camName, "CAM%d", channel + 1);
        write_osd(QXDB_PATH, &name);
        // If the store refuses the change, the JSON error is answered and no notice, PoE change or
        // log is sent.
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    ipc_notice(1202, ChannelNotice{channel});
    poe_notice(channel, 0);
    cgi_log_operation(LOG_SUB_CAMERA_DELETE, LOG_PARAM_CAMERA_DELETE, channel + 1, on_camera_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_set_camera_login(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    const char *user = get_text(o, "userName", nullptr);
    const char *password = get_text(o, "password", nullptr);
    // Both texts must be present and non-empty, and "id" must lie in 0-63; otherwise the default
    // Answer is returned.
    if (!int_in(o, "id", 0, CHANNEL_COUNT - 1) || user == nullptr || *user == '\0' || password == nullptr ||
        *password == '\0')
        return {};
    // The lambda copies from the texts of body, which stays alive until change_camera returns.
    return change_camera(get_int(o, "id"), [&](camera &rec) {
        copy_text(rec.userName, user);
        copy_text(rec.password, password);
    });
}

Answer on_set_camera_transport(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    // Only the channel is checked. "transmitProtocol" and "syncTime" are stored as get_int reads
    // them, with an absent member stored as 0.
    const int32_t channel = get_int(o, "id");
    // The record exists for channels 0-63 only.
    if (!valid_channel(channel))
        return {};
    return change_camera(channel, [&](camera &rec) {
        rec.transmitProtocol = get_int(o, "transmitProtocol");
        rec.syncTime = get_int(o, "syncTime");
    });
}

Answer on_get_camera(const char *param)
{
    int32_t channel = 0;
    if (!legacy_channel(param, channel))
        return Answer::error(CGI_JSON);
    osd name;
    read_osd(QXDB_PATH, &name, channel);
    camera rec;
    read_camera(QXDB_PATH, &rec, channel);
    ipc_model model;
    // The model record is looked up by the camera's camProtocol, and its protocol member becomes
    // the answer's "protocol".
    read_ipc_model(QXDB_PATH, &model, rec.camProtocol);

    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_int(o, "id", rec.id);
    add_text_field(o, "name", name.camName);
    // Key order of the answer: id, name, the address members, protocol, then the details.
    fields_to_json(o, &rec, sizeof rec, kCameraAddressTable);
    add_int(o, "protocol", model.protocol);
    fields_to_json(o, &rec, sizeof rec, kCameraDetailTable);
    return Answer::json(o);
}

// ---- camera list: /2001, /2007 ----

Answer on_get_cameras(const char *) { return exchange(3201, nullptr, 0, CGI_JSON).answer; }

// Reply handler of code 3201: each of the count records becomes one "IPC" entry, named from the
// store by its own id.
int on_get_cameras_cb(int count, const void *payload, uint32_t length)
{
    osd names[OSD_CHANNEL_NUM];
    int named = 0;
    read_osds(QXDB_PATH, names, &named);

    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    for (int i = 0; i < count; ++i) {
        IpcListRecord r;
        ipc_get_record(payload, length, i, &r);
        json_object *cam = json_object_new_object();
        add_int(cam, "id", r.id);
        // Every listed camera is answered as enabled, whatever its state.
        add_int(cam, "enable", 1);
        add_text(cam, "name", camera_name(names, named, r.id));
        fields_to_json(cam, &r, sizeof r, kListedCameraTable);
        json_object_array_add(list, cam);
    }
    json_object_object_add(out.get(), "IPC", list);
    // This is the raw parameter, not clamped to 0..64 as max_cameras() does for /2012.
    add_int(out.get(), "maxIPCNums", get_param_int(QXDB_PATH, "max_cameras", DEFAULT_MAX_CAMERAS));
    return ipc_reply_json(out.get());
}

// ---- /2008: protocols and their models ----

Answer on_get_ipc_protocols(const char *)
{
    ipc_protocol *protocols = nullptr;
    int count = 0;
    read_ipc_protocols(QXDB_PATH, &protocols, &count);
    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    for (int i = 0; i < count; ++i) {
        ipc_protocol &p = protocols[i];
        // Protocol 2 lists no models on the page any more.
        if (p.id == 2 && p.display_model == 1) {
            p.display_model = 0;
            write_ipc_protocol(QXDB_PATH, &p);
        }
        json_object *entry = json_object_new_object();
        fields_to_json(entry, &p, sizeof p, kProtocolTable);
        json_object *models = json_object_new_array();
        ipc_model *list_of = nullptr;
        int n = 0;
        read_ipc_models_by_protocol(QXDB_PATH, &list_of, p.id, &n);
        for (int k = 0; k < n; ++k) {
            json_object *m = json_object_new_object();
            fields_to_json(m, &list_of[k], sizeof list_of[k], kModelTable);
            json_object_array_add(models, m);
        }
        // Each protocol's model list is freed as soon as its JSON entries are built, and the
        // protocol array is freed after the loop.
        ipc_destroy(list_of);
        json_object_object_add(entry, "models", models);
        json_object_array_add(list, entry);
    }
    release_ipc_protocol(protocols);
    json_object_object_add(out.get(), "protocols", list);
    return Answer::json(out.get());
}

// ---- /2012: channel names ----

Answer on_get_channel_names(const char *)
{
    osd names[OSD_CHANNEL_NUM];
    int named = 0;
    read_osds(QXDB_PATH, names, &named);
    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    // The list always has max_cameras() entries, however many names are stored. Channels without a
    // stored name get "".
    const int channels = max_cameras();
    for (int ch = 0; ch < channels; ++ch) {
        json_object *entry = json_object_new_object();
        add_int(entry, "id", ch);
        add_text(entry, "name", camera_name(names, named, ch));
        json_object_array_add(list, entry);
    }
    json_object_object_add(out.get(), "IPC", list);
    return Answer::json(out.get());
}

// ---- PoE defaults: /2016, /2018 ----

Answer on_get_poe_password(const char *)
{
    char password[64];
    // The literal is used only when the store has no "poepsd" parameter.
    get_param_value(QXDB_PATH, "poepsd", password, sizeof password, "qv5807");
    return Answer::text(password);
}

Answer on_get_max_poe_num(const char *)
{
    char text[16];
    // Any int fits in the 16-byte buffer, sign included.
    snprintf(text, sizeof text, "%d", get_param_int(QXDB_PATH, "max_poe_num", 0));
    return Answer::text(text);
}

// ---- /2025: model type ----

Answer on_get_ipc_model_type(const char *param) { return older_id_query(param, 2503); }

int on_web_get_ipc_model_type_cb(int count, const void *payload, uint32_t length)
{
    // Answers the reply's first int32 under "type", with text errors.
    return ipc_reply_first_int(count, payload, length, "type", CGI_TEXT);
}

// ---- /2029: models of all channels ----

Answer on_get_channels_model(const char *) { return exchange(2505, nullptr, 0, CGI_JSON).answer; }

int on_web_get_channels_model_cb(int count, const void *payload, uint32_t length)
{
    // A reply with no record is answered with the JSON error.
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    // One record per channel; a shorter reply is answered as far as it goes.
    if (count > CHANNEL_COUNT)
        count = CHANNEL_COUNT;
    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    for (int i = 0; i < count; ++i) {
        IpcIdentity r;
        ipc_get_record(payload, length, i, &r);
        json_object *entry = json_object_new_object();
        fields_to_json(entry, &r, sizeof r, kIpcIdentityTable);
        json_object_array_add(list, entry);
    }
    json_object_object_add(out.get(), "IPC", list);
    return ipc_reply_json(out.get());
}

} // namespace cameras
