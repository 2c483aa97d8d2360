// The optional network services: PPPoE, dynamic DNS, e-mail with its test
// mail, SNMP and the multicast address of the live streams. Settings are
// kept in the store; the daemon runs the services after each notice.

#include "modules/network/network.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/common/stored_record.h"
#include "modules/network/wire.h"
#include "platform/net.h"
#include "platform/net_query.h"
#include "store/records/network.h"

#include <cstring>

namespace network {

using namespace webjson;

namespace {

// copy_member_text gets MULTICAST_IP_LEN + 1 bytes for rec.ip.
enum {
    MULTICAST_IP_LEN = 64,
};

// A stored change: the settings group's notice, its log record and "OK".
Answer answer_changed(const char *group, int32_t log_param)
{
    // Sends the group's notice, then a log record unless log_param is 0 (SNMP passes 0), then
    // cgi_stop_ipc, and only then answers "OK".
    cgi_send_settings_changed(group, on_network_ipc_callback);
    if (log_param)
        cgi_log_operation(LOG_SUB_SETTINGS, log_param, 0, on_network_ipc_callback);
    cgi_stop_ipc();
    return Answer::text("OK");
}

} // namespace

// A missing reply answers the text error. Otherwise a first int32 of 0 answers ok and any other
// value answers failed; for example, 5 on the test mail answers "ERROR".
int answer_result_text(int count, const void *payload, uint32_t length, const char *ok, const char *failed)
{
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    return ipc_reply_text(ipc_read_i32(payload, length, 0) != 0 ? failed : ok);
}

namespace {

// Wraps the daemon's first int32 in a one-key object: key "status" with value 1 gives
// {"status":1}. A missing reply answers the JSON error.
int answer_first_int(int count, const void *payload, uint32_t length, const char *key)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), key, ipc_read_i32(payload, length, 0));
    return ipc_reply_json(out.get());
}

// Both macros use the member name as the answer key and as the request key; SNMP_T marks the text
// members with WIRE_MEMBER_NULL.
#define SNMP_I(m) WIRE_MEMBER(snmp_info, m, #m, #m)
#define SNMP_T(m) WIRE_MEMBER_NULL(snmp_info, m, #m, #m)
constexpr WireField kSnmp[] = {
    SNMP_I(v1_enable),
    SNMP_I(v2c_enable),
    SNMP_T(write_community),
    SNMP_T(read_community),
    SNMP_I(v3_enable),
    SNMP_T(read_security_name),
    SNMP_I(read_level_security),
    SNMP_I(read_auth_algorithm),
    SNMP_T(read_auth_password),
    SNMP_I(read_pri_algorithm),
    SNMP_T(read_pri_password),
    SNMP_T(write_security_name),
    SNMP_I(write_level_security),
    SNMP_I(write_auth_algorithm),
    SNMP_T(write_auth_password),
    SNMP_I(write_pri_algorithm),
    SNMP_T(write_pri_password),
    SNMP_I(port),
};
#undef SNMP_I
#undef SNMP_T
constexpr WireTable kSnmpTable = WIRE_TABLE(kSnmp, sizeof(snmp_info));
static_assert(wire_fields_fit(kSnmpTable));

// The service ports the SNMP page shows beside its settings.
constexpr WireField kSnmpPorts[] = {
    WIRE_MEMBER(port_info, sshPort, "sshPort", nullptr),
    WIRE_MEMBER(port_info, httpPort, "httpPort", nullptr),
    WIRE_MEMBER(port_info, rtspPort, "rtspPort", nullptr),
    WIRE_MEMBER(port_info, httpsPort, "httpsPort", nullptr),
};
// With nullptr request keys, these ports are only shown beside the SNMP settings; on_set_snmp_info
// writes through kSnmpTable alone.
constexpr WireTable kSnmpPortsTable = WIRE_TABLE(kSnmpPorts, sizeof(port_info));
static_assert(wire_fields_fit(kSnmpPortsTable));

constexpr WireField kPppoe[] = {
    WIRE_MEMBER(pppoe_info, enable, "enable", "enable"),
    WIRE_MEMBER(pppoe_info, autoConnect, "autoConnect", "autoConnect"),
    WIRE_MEMBER_NULL(pppoe_info, userName, "userName", "userName"),
    WIRE_MEMBER_NULL(pppoe_info, password, "password", "password"),
};
constexpr WireTable kPppoeTable = WIRE_TABLE(kPppoe, sizeof(pppoe_info));
static_assert(wire_fields_fit(kPppoeTable));

// The ports are answered under other names than the page sends them in.
#define DDNS_T(m) WIRE_MEMBER_NULL(ddns_info, m, #m, #m)
constexpr WireField kDdns[] = {
    WIRE_MEMBER(ddns_info, enable, "enable", "enable"),
    DDNS_T(domain),
    DDNS_T(userName),
    DDNS_T(password),
    DDNS_T(hostName),
    DDNS_T(ddnsurl),
    DDNS_T(freeDNSHash),
    WIRE_MEMBER(ddns_info, updateFreq, "updateFreq", "updateFreq"),
    WIRE_MEMBER(ddns_info, httpPort, "http_port", "http"),
    WIRE_MEMBER(ddns_info, rtspPort, "rtsp_port", "rtsp"),
};
#undef DDNS_T
constexpr WireTable kDdnsTable = WIRE_TABLE(kDdns, sizeof(ddns_info));
static_assert(wire_fields_fit(kDdnsTable));

#define EMAIL_I(m) WIRE_MEMBER(email_info, m, #m, #m)
#define EMAIL_T(m) WIRE_MEMBER_NULL(email_info, m, #m, #m)
constexpr WireField kEmail[] = {
    EMAIL_I(enable),     EMAIL_T(userName),   EMAIL_T(password),  EMAIL_T(smtpServer),   EMAIL_I(smtpPort),
    EMAIL_T(senderAddr), EMAIL_T(senderName), EMAIL_I(enableTls), EMAIL_I(enableAttach), EMAIL_I(captureInterval),
};
#undef EMAIL_I
#undef EMAIL_T
constexpr WireTable kEmailTable = WIRE_TABLE(kEmail, sizeof(email_info));
static_assert(wire_fields_fit(kEmailTable));

// The host name the mails are sent as lies in the port record.
constexpr WireField kMailHost[] = {
    WIRE_MEMBER(port_info, enableHostName, "enableHostName", "enableHostName"),
    WIRE_MEMBER_NULL(port_info, hostName, "hostName", "hostName"),
};
// The mail page reads and writes enableHostName and hostName of the port record through this
// table, beside the e-mail record.
constexpr WireTable kMailHostTable = WIRE_TABLE(kMailHost, sizeof(port_info));
static_assert(wire_fields_fit(kMailHostTable));

constexpr WireField kReceiver[] = {
    WIRE_MEMBER_NULL(email_receiver, receiverAddr, "receiverAddr", "receiverAddr"),
    WIRE_MEMBER_NULL(email_receiver, receiverName, "receiverName", "receiverName"),
};
constexpr WireTable kReceiverTable = WIRE_TABLE(kReceiver, sizeof(email_receiver));
static_assert(wire_fields_fit(kReceiverTable));

constexpr WireField kMulticast[] = {
    WIRE_MEMBER(multicast_info, enable, "enable", nullptr),
    WIRE_MEMBER(multicast_info, ip, "ip", nullptr),
};
// Answer keys only: on_cgi_set_multicast reads enable and ip itself, so only the members present
// in the request change.
constexpr WireTable kMulticastTable = WIRE_TABLE(kMulticast, sizeof(multicast_info));
static_assert(wire_fields_fit(kMulticastTable));

} // namespace

// ---- PPPoE ----

Answer on_get_pppoe_info(const char *)
{
    pppoe_info rec;
    read_pppoe(QXDB_PATH, &rec);
    char addr[32];
    if (net_get_ifaddr("ppp0", addr, sizeof addr) != 0)
        copy_text(addr, "0.0.0.0");
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    fields_to_json(o, &rec, sizeof rec, kPppoeTable);
    add_text(o, "pppoeipaddr", addr);
    return Answer::json(o);
}

// PPPoE and DDNS are set from a zeroed record, so the request replaces the whole stored record;
// e-mail, multicast and SNMP start from the stored one instead. A body that is not an object, or
// an enable other than 0 or 1, answers the empty Answer.
Answer on_set_pppoe_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !int_in(body.get(), "enable", 0, 1))
        return {};
    pppoe_info rec;
    memset(&rec, 0, sizeof rec);
    fields_from_json(body.get(), &rec, kPppoeTable);
    // A failed write answers the empty Answer and sends no notice or log record.
    if (write_pppoe(QXDB_PATH, &rec) != 0)
        return {};
    return answer_changed("pppoe", LOG_PARAM_PPPOE);
}

// ---- DDNS ----

Answer on_get_ddns_info(const char *)
{
    // The DDNS record is answered with the MAC added under "mac"; its ports appear as http_port
    // and rtsp_port.
    ddns_info rec;
    read_ddns(QXDB_PATH, &rec);
    char mac0[18];
    get_mac_addr(mac0, nullptr);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    fields_to_json(o, &rec, sizeof rec, kDdnsTable);
    add_text(o, "mac", mac0);
    return Answer::json(o);
}

Answer on_set_ddns_info(const char *param)
{
    // members_ok checks only enable (0 or 1) and updateFreq (not negative); other members pass
    // unchecked.
    constexpr MemberRule kRules[] = {int_rule("enable", 0, 1), not_negative("updateFreq")};
    JsonPtr body = parse_object(param);
    if (!members_ok(body.get(), kRules))
        return {};
    ddns_info rec;
    memset(&rec, 0, sizeof rec);
    fields_from_json(body.get(), &rec, kDdnsTable);
    if (write_ddns(QXDB_PATH, &rec) != 0)
        return {};
    return answer_changed("ddns", LOG_PARAM_DDNS);
}

// The reply goes through on_get_ddns_status_cb, which answers {"status": n} with the daemon's
// first int32.
Answer on_get_ddns_status(const char *) { return exchange(3309, nullptr, 0, CGI_JSON).answer; }

int on_get_ddns_status_cb(int count, const void *payload, uint32_t length)
{
    return answer_first_int(count, payload, length, "status");
}

// ---- e-mail ----

Answer on_get_email_info(const char *)
{
    email_info rec;
    read_email(QXDB_PATH, &rec);
    port_info port;
    read_port(QXDB_PATH, &port);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    fields_to_json(o, &rec, sizeof rec, kEmailTable);
    fields_to_json(o, &port, sizeof port, kMailHostTable);
    json_object *receivers = json_object_new_array();
    // Every receiver slot becomes an item, empty ones included, so the array length comes from the
    // record, not from how many receivers are configured.
    for (const email_receiver &r : rec.receivers) {
        json_object *item = json_object_new_object();
        fields_to_json(item, &r, sizeof r, kReceiverTable);
        json_object_array_add(receivers, item);
    }
    add_member(o, "receivers", receivers);
    return Answer::json(o);
}

Answer on_set_email_info(const char *param)
{
    constexpr MemberRule kRules[] = {
        not_negative("smtpPort"),
        int_rule("enableTls", 0, 2),
        int_rule("enableAttach", 0, 1),
        not_negative("captureInterval"),
    };
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!members_ok(o, kRules))
        return {};
    {
        // The e-mail record and the port record's host name are written in one transaction. A
        // failed commit answers the empty Answer before any notice is sent.
        StoreTransaction tx(QXDB_PATH);
        email_info rec;
        read_email(QXDB_PATH, &rec);
        fields_from_json(o, &rec, kEmailTable);
        // A receiver the array does not hold is stored as "(null)".
        json_object *list = array_member(o, "receivers");
        for (size_t i = 0; i < EMAIL_RECEIVERS; ++i)
            fields_from_json(element(list, i), &rec.receivers[i], kReceiverTable);
        write_email(QXDB_PATH, &rec);

        port_info port;
        read_port(QXDB_PATH, &port);
        fields_from_json(o, &port, kMailHostTable);
        write_port(QXDB_PATH, &port);
        if (!change_stored(tx))
            return {};
    }
    return answer_changed("mail", LOG_PARAM_EMAIL);
}

// The test sends the fixed text "testmail" with 3409. on_test_email_cb answers OK or ERROR from
// the daemon's first int32.
Answer on_test_email(const char *)
{
    TestMail mail;
    copy_text(mail.text, "testmail");
    return exchange(3409, &mail, sizeof mail, CGI_TEXT).answer;
}

int on_test_email_cb(int count, const void *payload, uint32_t length)
{
    return answer_result_text(count, payload, length, "OK", "ERROR");
}

// ---- multicast ----

Answer on_cgi_get_multicast(const char *) { return answer_stored(read_multicast, kMulticastTable); }

// Only the enable and ip members present in the request change the stored record. After the
// commit, the whole record goes to the daemon, and its first int32 comes back as {"res": n}. A
// body that is not an object, or a failed commit, answers the JSON error.
Answer on_cgi_set_multicast(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    json_object *o = body.get();
    multicast_info rec;
    {
        StoreTransaction tx(QXDB_PATH);
        read_multicast(QXDB_PATH, &rec);
        if (has(o, "enable"))
            rec.enable = get_int(o, "enable");
        if (has(o, "ip"))
            copy_member_text(rec.ip, MULTICAST_IP_LEN + 1, o, "ip", "");
        write_multicast(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    return exchange(1729, &rec, sizeof rec, CGI_JSON).answer;
}

int on_cgi_set_multicast_cb(int count, const void *payload, uint32_t length)
{
    return answer_first_int(count, payload, length, "res");
}

// ---- SNMP ----

Answer on_get_snmp_info(const char *)
{
    // The SNMP settings are answered with the ssh, http, rtsp and https ports added from the port
    // record.
    snmp_info rec;
    read_snmp(QXDB_PATH, &rec);
    port_info port;
    read_port(QXDB_PATH, &port);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    fields_to_json(o, &rec, sizeof rec, kSnmpTable);
    fields_to_json(o, &port, sizeof port, kSnmpPortsTable);
    return Answer::json(o);
}

Answer on_set_snmp_info(const char *param)
{
    // Every field is overwritten from the request: a text that is not a
    // JSON object would wipe the settings, so it is refused.
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    {
        StoreTransaction tx(QXDB_PATH);
        snmp_info rec;
        read_snmp(QXDB_PATH, &rec);
        const int32_t port = get_int(o, "port");
        // A changed port must pass port_usable like the service ports. One that fails answers
        // POE_Port_Error before fields_from_json runs, so the stored settings stay as they were.
        if (port != rec.port && !port_usable(port))
            return Answer::text("POE_Port_Error");
        fields_from_json(o, &rec, kSnmpTable);
        write_snmp(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return {};
    }
    // This page has never sent a log record.
    return answer_changed("snmp", 0);
}

} // namespace network
