// Service ports and the push-message settings of the port page, the access
// flag and the PoE port count. Ports of the cameras on the recorder's PoE
// ports and ports a local service holds are refused for the services.

#include "modules/network/network.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/network/wire.h"
#include "platform/net_query.h"
#include "store/records/network.h"

#include <cstdio>
#include <cstring>

namespace network {

using namespace webjson;

namespace {

// POE_PORT_BASE lies just below the reserved range. The two defaults apply when max_cameras or
// pushmsg_alarmin_type is not set in the store.
enum {
    POE_PORT_BASE = 23000,
    DEFAULT_MAX_CAMERAS = 32,
    DEFAULT_ALARMIN_PUSH = 0xFFFF,
};

// Bounds a count to 0..PUSH_MSG_CHANNELS so it can size loops over events[]; for example, -3 gives
// 0.
int clamp_channels(int n) { return n < 0 ? 0 : n > PUSH_MSG_CHANNELS ? PUSH_MSG_CHANNELS : n; }

// enableSsh must be 0 or 1, and the listed ports and enableMsg must not be negative. Any failure
// answers the empty Answer before the store is read.
constexpr MemberRule kPortRules[] = {
    int_rule("enableSsh", 0, 1), not_negative("sshPort"),     not_negative("httpPort"),
    not_negative("rtspPort"),    not_negative("servicePort"), not_negative("enableMsg"),
};

// A port left as stored is not checked again; only a changed port must pass port_usable.
bool unchanged_or_usable(int32_t now, int32_t stored) { return now == stored || port_usable(now); }

// The service ports as the page reads them; the service port itself is not
// the page's to change.
constexpr WireField kPorts[] = {
    WIRE_MEMBER(port_info, enableSsh, "enableSsh", "enableSsh"),
    WIRE_MEMBER(port_info, sshPort, "sshPort", "sshPort"),
    WIRE_MEMBER(port_info, httpPort, "httpPort", "httpPort"),
    WIRE_MEMBER(port_info, httpsPort, "httpsPort", "httpsPort"),
    WIRE_MEMBER(port_info, rtspPort, "rtspPort", "rtspPort"),
    WIRE_MEMBER(port_info, servicePort, "servicePort", nullptr),
};
constexpr WireTable kPortsTable = WIRE_TABLE(kPorts, sizeof(port_info));
static_assert(wire_fields_fit(kPortsTable));

} // namespace

// Only a count of 4, 8 or 16 reserves ports. With 8, ports 23001 to 23008 are refused while 23000
// stays free. Any other count, 0 included, reserves none.
bool is_poe_reserved_port(int port)
{
    int poe = get_param_int(QXDB_PATH, "max_poe_num", 0);
    if (poe != 4 && poe != 8 && poe != 16)
        return false;
    return port > POE_PORT_BASE && port <= POE_PORT_BASE + poe;
}

bool port_usable(int port) { return !is_poe_reserved_port(port) && !is_port_use(port); }

Answer on_get_port_info(const char *)
{
    port_info rec;
    read_port(QXDB_PATH, &rec);
    push_msg_event events[PUSH_MSG_CHANNELS];
    int count = 0;
    read_push_msg_events(QXDB_PATH, events, &count);
    // The clamp keeps the loop below from reading past events[], whatever count the store reports.
    count = clamp_channels(count);
    char pos[PUSH_MSG_POS_LEN + 1];
    read_push_msg_nvr_event(QXDB_PATH, pos);

    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    fields_to_json(o, &rec, sizeof rec, kPortsTable);
    add_int(o, "enable_access", get_param_int(QXDB_PATH, "ch_access", 0));
    json_object *types = json_object_new_array();
    const int channels = clamp_channels(get_param_int(QXDB_PATH, "max_cameras", DEFAULT_MAX_CAMERAS));
    // Each channel up to max_cameras gets the pushType of the last stored event with its chn, or 0
    // when it has none.
    for (int chn = 0; chn < channels; ++chn) {
        int32_t type = 0;
        for (int k = 0; k < count; ++k)
            if (events[k].chn == chn)
                type = events[k].pushType;
        json_object_array_add(types, json_object_new_int(type));
    }
    add_member(o, "PushTypeArr", types);
    add_int(o, "PushNvrAlarmInType", get_param_int(QXDB_PATH, "pushmsg_alarmin_type", DEFAULT_ALARMIN_PUSH));
    int msg = get_param_int(QXDB_PATH, "enable_push_msg", 0);
    // A stored value other than 0 or 1 is shown as 0.
    add_int(o, "enableMsg", msg == 0 || msg == 1 ? msg : 0);
    add_int(o, "push_stream", get_param_int(QXDB_PATH, "video_push_stream", 0));
    add_text(o, "pushNvrPos", pos);
    return Answer::json(o);
}

Answer on_set_port_info(const char *param)
{
    // The request keys differ from the answer keys: the page sends enableAccess,
    // PushTypeNvrAlarmIn and pushTypeArr, but reads enable_access, PushNvrAlarmInType and
    // PushTypeArr.
    JsonPtr body = parse_object(param);
    if (!members_ok(body.get(), kPortRules))
        return {};
    json_object *o = body.get();

    port_info stored;
    read_port(QXDB_PATH, &stored);
    // Starting from the stored record keeps servicePort, which has no request key, as it is
    // stored.
    port_info rec = stored;
    fields_from_json(o, &rec, kPortsTable);
    const int32_t access = get_int(o, "enableAccess");
    const int32_t need_reboot = get_int(o, "needReboot");
    const int channels = clamp_channels(get_int(o, "channel_num"));

    // Only the ssh, http and https ports are checked; one unusable port refuses all of them.
    const bool ports_usable = unchanged_or_usable(rec.sshPort, stored.sshPort) &&
                              unchanged_or_usable(rec.httpPort, stored.httpPort) &&
                              unchanged_or_usable(rec.httpsPort, stored.httpsPort);
    int32_t msg = get_int(o, "enableMsg");
    if (msg != 0 && msg != 1)
        msg = 0;
    PushMsgEnable msg_text;
    memset(&msg_text, 0, sizeof msg_text);
    // enableMsg is stored and sent as its decimal text, "0" or "1".
    snprintf(msg_text.text, sizeof msg_text.text, "%d", msg);
    // The push settings are kept even when the ports are refused; one
    // transaction all the same, so a power cut keeps all of a request or
    // nothing of it.
    {
        StoreTransaction tx(QXDB_PATH);
        set_param_int(QXDB_PATH, "push_type", get_int(o, "pushType"));
        set_param_int(QXDB_PATH, "pushmsg_alarmin_type", get_int(o, "PushTypeNvrAlarmIn"));
        json_object *types = array_member(o, "pushTypeArr");
        for (int chn = 0; chn < channels; ++chn) {
            push_msg_event ev{chn, element_int(types, static_cast<size_t>(chn))};
            write_push_msg_event(QXDB_PATH, &ev);
        }
        // The ports, enable_push_msg, the recorder position and the stream are written only when
        // the ports pass. The push types are always written.
        if (ports_usable) {
            write_port(QXDB_PATH, &rec);
            add_param_value(QXDB_PATH, "enable_push_msg", msg_text.text);
            char pos[PUSH_MSG_POS_LEN + 1];
            copy_member_text(pos, o, "pushNvrPos", NULL_TEXT);
            write_push_msg_nvr_event(QXDB_PATH, pos);
            set_param_int(QXDB_PATH, "video_push_stream", get_int(o, "pushVideoStream"));
        }
        if (!change_stored(tx))
            return {};
    }
    // ch_access is not written here, so this compares the request with the stored flag and sends
    // 3618 only when they differ.
    if (access != get_param_int(QXDB_PATH, "ch_access", 0))
        ipc_notice(3618, access);
    // Refused ports still leave the push types stored and the access notice sent, and the answer
    // is POE_Port_Error.
    if (!ports_usable) {
        cgi_stop_ipc();
        return Answer::text("POE_Port_Error");
    }

    ipc_notice(3617, msg_text);
    cgi_log_operation(LOG_SUB_SETTINGS, LOG_PARAM_PORTS, 0, on_network_ipc_callback);
    // The daemon moves the services to their new ports, or restarts the
    // device: either cuts the browser's connection, so "OK" goes out first.
    return Answer::text("OK").then([need_reboot] {
        // need_reboot is captured by value because the lambda runs after "OK" has gone out. When
        // it is set, a restart log record and notice 1703 follow the settings notice.
        cgi_send_settings_changed("more", on_network_ipc_callback);
        if (need_reboot != 0) {
            cgi_log_operation(LOG_SUB_RESTART, LOG_PARAM_NONE, 0, on_network_ipc_callback);
            ipc_notice(1703);
        }
        cgi_stop_ipc();
    });
}

Answer on_get_access_info(const char *)
{
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "access", get_param_int(QXDB_PATH, "ch_access", 0));
    return Answer::json(out.get());
}

Answer on_get_poe_max(const char *)
{
    JsonPtr out(json_object_new_object());
    // The value is 0 when unset, the same value is_poe_reserved_port reads, and it reserves no
    // port.
    add_int(out.get(), "max_poe_num", get_param_int(QXDB_PATH, "max_poe_num", 0));
    return Answer::json(out.get());
}

} // namespace network
