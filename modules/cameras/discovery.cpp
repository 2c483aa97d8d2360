// Finding cameras on the network before they are added, testing whether one
// answers with given credentials, and changing a found camera's network
// settings. The daemon does the work; nothing is stored here.

#include "modules/cameras/cameras.h"

#include "frontend/web_utils.h"
#include "json/kit.h"
#include "modules/cameras/wire_devices.h"
#include "platform/net_query.h"

#include <cstring>
#include <memory>
#include <string>

namespace cameras {

using namespace webjson;

namespace {

// Protocols are numbered 0 to 7. WEB_PORT_MIN is the lowest port a web-port test is sent with.
enum { PROTOCOL_COUNT = 8, WEB_PORT_MIN = 80, PORT_MAX = 65535 };

bool valid_protocol(int32_t protocol) { return protocol >= 0 && protocol < PROTOCOL_COUNT; }

// Cuts a text already in its field to max characters, clearing the rest.
template <size_t N>
void cut_text(char (&field)[N], size_t max)
{
    static_assert(N > 0);
    // A max at or past N changes nothing. For example, with N 33 and max 16, bytes 16 to 32 are
    // zeroed and 16 characters remain.
    if (max < N)
        memset(field + max, 0, N - max);
}

// A name with bytes outside ASCII up to its terminator is not shown.
bool ascii_text(const char *field, size_t width)
{
    // The scan stops at the terminator or after width bytes, whichever comes first, so an
    // unterminated field is read no further than its width.
    for (size_t i = 0; i < width && field[i] != '\0'; ++i)
        if (static_cast<unsigned char>(field[i]) > 127)
            return false;
    return true;
}

// Both connection tests end unanswered unless these hold.
constexpr MemberRule kConnectionMembers[] = {
    nonempty_text("ipAddr"),
    not_negative("managePort"),
    int_rule("camProtocol", 0, PROTOCOL_COUNT - 1),
};

// The payload of either connection test; false when the request is refused.
template <typename Test>
bool connection_test(const char *param, const WireTable &table, Test &req)
{
    // An unparsable body or a failed member rule ends the request with no payload built.
    JsonPtr body = parse_object(param);
    if (!members_ok(body.get(), kConnectionMembers))
        return false;
    // The payload is zeroed first, so members the body leaves out are sent as zero.
    memset(&req, 0, sizeof req);
    fields_from_json(body.get(), &req, table);
    cut_text(req.password, CAMERA_PASSWORD_MAX);
    return true;
}

int answer_connection(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    // The first 32-bit value of the reply decides the text. Codes 0 and 4 both answer "OK", and
    // any code not listed gets the unknown-error text.
    switch (ipc_read_i32(payload, length, 0)) {
    case 0:
    case 4:
        ipc_reply_text("OK");
        return 2;
    case 1:
        return ipc_reply_text("NETWORKERROR");
    case 2:
        return ipc_reply_text("USERERROR");
    case 5:
        return ipc_reply_text("BANDWIDTHERROR");
    default:
        return ipc_reply_text("UNKOWNERROR");
    }
}

// Both the single and the batch network change cut the password and the interface name to the
// recorder's limits before sending.
void cut_change(NetworkChange &change)
{
    cut_text(change.password, CAMERA_PASSWORD_MAX);
    cut_text(change.netif, RECORDER_NIC_MAX);
}

} // namespace

// ---- /2006: search ----

Answer on_search_ipc(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    // Only the protocol is sent, and it must lie in 0 to 7. Otherwise an empty answer is returned.
    int32_t protocol = get_int(body.get(), "protocol");
    if (!valid_protocol(protocol))
        return {};
    // "nic" (at most 9 characters) names the recorder's interface, but the
    // daemon searches on all of them.
    return exchange(3200, &protocol, sizeof protocol, CGI_JSON).answer;
}

int on_search_ipc_cb(int count, const void *payload, uint32_t)
{
    JsonPtr out(json_object_new_object());
    // "resultString" is "NO" when the daemon found no camera, and the "IPC" list is then empty.
    add_text(out.get(), "resultString", count > 0 ? "OK" : "NO");
    json_object *list = json_object_new_array();
    for (int i = 0; i < count; ++i) {
        // The payload holds count DiscoveredCamera records back to back. Record i starts i times
        // the record size into it.
        const unsigned char *at =
            static_cast<const unsigned char *>(payload) + static_cast<size_t>(i) * sizeof(DiscoveredCamera);
        json_object *cam = json_object_new_object();
        fields_to_json(cam, at, sizeof(DiscoveredCamera), kDiscoveredTable);
        // A name with a byte above 127 is answered as an empty text instead.
        if (!ascii_text(reinterpret_cast<const char *>(at) + offsetof(DiscoveredCamera, name),
                        sizeof(DiscoveredCamera::name)))
            add_text(cam, "name", "");
        json_object_array_add(list, cam);
    }
    add_member(out.get(), "IPC", list);
    return ipc_reply_json(out.get());
}

// ---- /2011: a found camera's network settings ----

Answer on_set_ipc_network(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    constexpr MemberRule kRules[] = {
        present("macAddr"), present("oldIpcAddr"), present("newIpcAddr"), present("netmask"),
        present("gateway"), present("primaryDNS"), present("username"),   present("password"),
    };
    if (!members_ok(o, kRules))
        return {};
    // The port is read at 64 bits: a value past int32 must not wrap into range.
    const int64_t port = get_int64(o, "port");
    // The port must lie in 0 to 65535.
    if (port < 0 || port > PORT_MAX || !int_or_zero_in(o, "protocol", 0, PROTOCOL_COUNT - 1))
        return {};
    NetworkChange change;
    // The record is zeroed so fields the table does not fill are sent as zero. The password and
    // interface name are then cut.
    memset(&change, 0, sizeof change);
    fields_from_json(o, &change, kNetworkChangeTable);
    cut_change(change);
    return exchange(3205, &change, sizeof change, CGI_JSON).answer;
}

int on_set_ipc_network_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    static const char *const kResults[] = {"OK", "NETWORK_ERR", "INVALID_USER", "UNKNOWN_ERR", "PROTO_NOT_SUPPORT"};
    const int32_t result = ipc_read_i32(payload, length, 0);
    // The result indexes kResults. For example, 2 gives "INVALID_USER", and a negative value or
    // one of 5 or more gives "ERROR".
    const bool known = result >= 0 && result < static_cast<int32_t>(sizeof kResults / sizeof kResults[0]);
    JsonPtr out(json_object_new_object());
    add_text(out.get(), "resultString", known ? kResults[result] : "ERROR");
    return ipc_reply_json(out.get());
}

// ---- /2014, /2015: can the camera be reached? ----

Answer on_test_ipc_connection(const char *param)
{
    ConnectionTest req;
    if (!connection_test(param, kConnectionTestTable, req))
        return {};
    return exchange(3202, &req, sizeof req, CGI_TEXT).answer;
}

int on_test_ipc_connection_cb(int count, const void *payload, uint32_t length)
{
    return answer_connection(count, payload, length);
}

Answer on_test_ipc_web_port(const char *param)
{
    WebPortTest req;
    if (!connection_test(param, kWebPortTestTable, req))
        return {};
    // A management port below 80 is raised to 80. For example, 0 is sent as 80. Negative ports
    // were already refused by the member rules.
    if (req.managePort < WEB_PORT_MIN)
        req.managePort = WEB_PORT_MIN;
    return exchange(3227, &req, sizeof req, CGI_TEXT).answer;
}

int on_test_ipc_web_port_cb(int count, const void *payload, uint32_t length)
{
    return answer_connection(count, payload, length);
}

// ---- /2032, /2033: network changes of several cameras ----

Answer on_set_ipc_network_batch(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *list = array_member(body.get(), "oIPCAddr");
    const int32_t cnt = get_int(body.get(), "cnt");
    // The outcome is fetched with /2033: each entry is only handed over.
    for (size_t i = 0; cnt > 0 && i < array_length(list) && i < static_cast<size_t>(cnt); ++i) {
        json_object *entry = element(list, i);
        if (!json_object_is_type(entry, json_type_object))
            continue;
        BatchNetworkChange change;
        memset(&change, 0, sizeof change);
        fields_from_json(entry, &change, kBatchChangeTable);
        cut_change(change.change);
        // Each change goes out as its own notice, with no reply awaited.
        ipc_notice(3229, change);
    }
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_get_ipc_network_batch_result(const char *) { return exchange(3230, nullptr, 0, CGI_JSON).answer; }

int on_get_ipc_network_batch_result_cb(int count, const void *payload, uint32_t)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    auto rec = std::make_unique<BatchResult>();
    memcpy(rec.get(), payload, sizeof *rec);
    // The record's count is clamped to 0 to BATCH_RESULT_ENTRIES, so a negative or oversized count
    // never reads past the entries array.
    const int entries = rec->count < 0 ? 0 : (rec->count > BATCH_RESULT_ENTRIES ? BATCH_RESULT_ENTRIES : rec->count);
    JsonPtr out(json_object_new_object());
    json_object *list = json_object_new_array();
    for (int i = 0; i < entries; ++i) {
        json_object *e = json_object_new_object();
        add_text_field(e, "mac", rec->entry[i].mac);
        add_int(e, "result", rec->entry[i].result);
        json_object_array_add(list, e);
    }
    add_member(out.get(), "IPC", list);
    return ipc_reply_json(out.get());
}

// ---- /2034 ----

Answer on_get_ipv6_support(const char *) { return Answer::text(std::to_string(net_is_haveipv6()).c_str()); }

} // namespace cameras
