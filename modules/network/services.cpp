// The optional network services: PPPoE, dynamic DNS, e-mail with its test
// mail, SNMP and the multicast address of the live streams. Settings are
// kept in the store; the daemon runs the services after each notice.

#include "modules/network/network.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/network/wire.h"
#include "platform/net.h"
#include "platform/net_query.h"
#include "store/records/network.h"

#include <cstring>

namespace network {

using namespace webjson;

namespace {

enum {
    MULTICAST_IP_LEN = 64,
};

// A stored change: the settings group's notice, its log record and "OK".
int answer_changed(const char *group, int32_t log_param)
{
    cgi_send_settings_changed(group, on_network_ipc_callback);
    if (log_param)
        cgi_log_operation(LOG_SUB_SETTINGS, log_param, 0, on_network_ipc_callback);
    cgi_stop_ipc();
    cgi_writeback_webserver(CGI_TEXT, "OK");
    return 0;
}

int answer_first_int(int count, const void *payload, uint32_t length, const char *key)
{
    if (count < 1)
        return ipc_reply_error(CGI_JSON);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), key, ipc_read_i32(payload, length, 0));
    return ipc_reply_json(out.get());
}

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

} // namespace

// ---- PPPoE ----

int on_get_pppoe_info(const char *)
{
    pppoe_info rec;
    read_pppoe(QXDB_PATH, &rec);
    char addr[32];
    if (net_get_ifaddr("ppp0", addr, sizeof addr) != 0)
        copy_text(addr, "0.0.0.0");
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_int(o, "enable", rec.enable);
    add_int(o, "autoConnect", rec.autoConnect);
    add_text_field(o, "userName", rec.userName);
    add_text_field(o, "password", rec.password);
    add_text(o, "pppoeipaddr", addr);
    cgi_answer_json(o);
    return 0;
}

int on_set_pppoe_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !int_in(body.get(), "enable", 0, 1))
        return -1;
    json_object *o = body.get();
    pppoe_info rec;
    memset(&rec, 0, sizeof rec);
    rec.enable = get_int(o, "enable");
    rec.autoConnect = get_int(o, "autoConnect");
    copy_member_text(rec.userName, o, "userName", NULL_TEXT);
    copy_member_text(rec.password, o, "password", NULL_TEXT);
    if (write_pppoe(QXDB_PATH, &rec) != 0)
        return -1;
    return answer_changed("pppoe", LOG_PARAM_PPPOE);
}

// ---- DDNS ----

int on_get_ddns_info(const char *)
{
    ddns_info rec;
    read_ddns(QXDB_PATH, &rec);
    char mac0[18];
    get_mac_addr(mac0, nullptr);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_int(o, "enable", rec.enable);
    add_text_field(o, "domain", rec.domain);
    add_text_field(o, "userName", rec.userName);
    add_text_field(o, "password", rec.password);
    add_text_field(o, "hostName", rec.hostName);
    add_text_field(o, "ddnsurl", rec.ddnsurl);
    add_text_field(o, "freeDNSHash", rec.freeDNSHash);
    add_int(o, "updateFreq", rec.updateFreq);
    add_int(o, "http_port", rec.httpPort);
    add_int(o, "rtsp_port", rec.rtspPort);
    add_text(o, "mac", mac0);
    cgi_answer_json(o);
    return 0;
}

int on_set_ddns_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body || !int_in(body.get(), "enable", 0, 1) || !int_not_negative(body.get(), "updateFreq"))
        return -1;
    json_object *o = body.get();
    ddns_info rec;
    memset(&rec, 0, sizeof rec);
    rec.enable = get_int(o, "enable");
    copy_member_text(rec.domain, o, "domain", NULL_TEXT);
    copy_member_text(rec.userName, o, "userName", NULL_TEXT);
    copy_member_text(rec.password, o, "password", NULL_TEXT);
    copy_member_text(rec.hostName, o, "hostName", NULL_TEXT);
    copy_member_text(rec.ddnsurl, o, "ddnsurl", NULL_TEXT);
    copy_member_text(rec.freeDNSHash, o, "freeDNSHash", NULL_TEXT);
    rec.httpPort = get_int(o, "http");
    rec.rtspPort = get_int(o, "rtsp");
    rec.updateFreq = get_int(o, "updateFreq");
    if (write_ddns(QXDB_PATH, &rec) != 0)
        return -1;
    return answer_changed("ddns", LOG_PARAM_DDNS);
}

int on_get_ddns_status(const char *)
{
    exchange(3309, nullptr, 0, CGI_JSON);
    return 0;
}

int on_get_ddns_status_cb(int count, const void *payload, uint32_t length)
{
    return answer_first_int(count, payload, length, "status");
}

// ---- e-mail ----

int on_get_email_info(const char *)
{
    email_info rec;
    read_email(QXDB_PATH, &rec);
    port_info port;
    read_port(QXDB_PATH, &port);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    add_int(o, "enable", rec.enable);
    add_text_field(o, "userName", rec.userName);
    add_text_field(o, "password", rec.password);
    add_text_field(o, "smtpServer", rec.smtpServer);
    add_int(o, "smtpPort", rec.smtpPort);
    add_text_field(o, "senderAddr", rec.senderAddr);
    add_text_field(o, "senderName", rec.senderName);
    add_int(o, "enableTls", rec.enableTls);
    add_int(o, "enableAttach", rec.enableAttach);
    add_int(o, "captureInterval", rec.captureInterval);
    add_int(o, "enableHostName", port.enableHostName);
    add_text_field(o, "hostName", port.hostName);
    json_object *receivers = json_object_new_array();
    for (const email_receiver &r : rec.receivers) {
        json_object *item = json_object_new_object();
        add_text_field(item, "receiverAddr", r.receiverAddr);
        add_text_field(item, "receiverName", r.receiverName);
        json_object_array_add(receivers, item);
    }
    add_member(o, "receivers", receivers);
    cgi_answer_json(o);
    return 0;
}

int on_set_email_info(const char *param)
{
    JsonPtr body = parse_object(param);
    json_object *o = body.get();
    if (!o || !int_not_negative(o, "smtpPort") || !int_in(o, "enableTls", 0, 2) || !int_in(o, "enableAttach", 0, 1) ||
        !int_not_negative(o, "captureInterval"))
        return -1;
    {
        StoreTransaction tx(QXDB_PATH);
        email_info rec;
        read_email(QXDB_PATH, &rec);
        rec.enable = get_int(o, "enable");
        copy_member_text(rec.userName, o, "userName", NULL_TEXT);
        copy_member_text(rec.password, o, "password", NULL_TEXT);
        copy_member_text(rec.smtpServer, o, "smtpServer", NULL_TEXT);
        rec.smtpPort = get_int(o, "smtpPort");
        rec.enableTls = get_int(o, "enableTls");
        rec.enableAttach = get_int(o, "enableAttach");
        rec.captureInterval = get_int(o, "captureInterval");
        copy_member_text(rec.senderName, o, "senderName", NULL_TEXT);
        copy_member_text(rec.senderAddr, o, "senderAddr", NULL_TEXT);
        // A receiver the array does not hold is stored as "(null)".
        json_object *list = array_member(o, "receivers");
        for (size_t i = 0; i < EMAIL_RECEIVERS; ++i) {
            json_object *item = element(list, i);
            copy_member_text(rec.receivers[i].receiverName, item, "receiverName", NULL_TEXT);
            copy_member_text(rec.receivers[i].receiverAddr, item, "receiverAddr", NULL_TEXT);
        }
        write_email(QXDB_PATH, &rec);

        port_info port;
        read_port(QXDB_PATH, &port);
        port.enableHostName = get_int(o, "enableHostName");
        copy_member_text(port.hostName, o, "hostName", NULL_TEXT);
        write_port(QXDB_PATH, &port);
        if (!change_stored(tx))
            return -1;
    }
    return answer_changed("mail", LOG_PARAM_EMAIL);
}

int on_test_email(const char *)
{
    TestMail mail;
    copy_text(mail.text, "testmail");
    exchange(3409, &mail, sizeof mail, CGI_TEXT);
    return 0;
}

int on_test_email_cb(int count, const void *payload, uint32_t length)
{
    if (count < 1)
        return ipc_reply_error(CGI_TEXT);
    return ipc_reply_text(ipc_read_i32(payload, length, 0) != 0 ? "ERROR" : "OK");
}

// ---- multicast ----

int on_cgi_get_multicast(const char *)
{
    multicast_info rec;
    read_multicast(QXDB_PATH, &rec);
    JsonPtr out(json_object_new_object());
    add_int(out.get(), "enable", rec.enable);
    add_text_field(out.get(), "ip", rec.ip);
    cgi_answer_json(out.get());
    return 0;
}

int on_cgi_set_multicast(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body) {
        cgi_error_to_webserver(CGI_JSON);
        return -1;
    }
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
            return cgi_error_to_webserver(CGI_JSON);
    }
    exchange(1729, &rec, sizeof rec, CGI_JSON);
    return 0;
}

int on_cgi_set_multicast_cb(int count, const void *payload, uint32_t length)
{
    return answer_first_int(count, payload, length, "res");
}

// ---- SNMP ----

int on_get_snmp_info(const char *)
{
    snmp_info rec;
    read_snmp(QXDB_PATH, &rec);
    port_info port;
    read_port(QXDB_PATH, &port);
    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    fields_to_json(o, &rec, sizeof rec, kSnmpTable);
    add_int(o, "sshPort", port.sshPort);
    add_int(o, "httpPort", port.httpPort);
    add_int(o, "rtspPort", port.rtspPort);
    add_int(o, "httpsPort", port.httpsPort);
    cgi_answer_json(o);
    return 0;
}

int on_set_snmp_info(const char *param)
{
    // Every field is overwritten from the request: a text that is not a
    // JSON object would wipe the settings, so it is refused.
    JsonPtr body = parse_object(param);
    if (!body)
        return -1;
    json_object *o = body.get();
    {
        StoreTransaction tx(QXDB_PATH);
        snmp_info rec;
        read_snmp(QXDB_PATH, &rec);
        const int32_t port = get_int(o, "port");
        if (port != rec.port && !port_usable(port)) {
            cgi_writeback_webserver(CGI_TEXT, "POE_Port_Error");
            return 0;
        }
        fields_from_json(o, &rec, kSnmpTable);
        write_snmp(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return -1;
    }
    // This page has never sent a log record.
    return answer_changed("snmp", 0);
}

} // namespace network
