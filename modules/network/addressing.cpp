// Addressing of the two Ethernet ports (separate, or bonded into bond0), the
// default-route port, the configured MAC and the address-conflict checks.
// The daemon reconfigures the interfaces; here only the settings are kept
// and the live IPv6 addresses and MACs are read.

#include "modules/network/network.h"

#include "frontend/web_utils.h"
#include "json/fields.h"
#include "json/kit.h"
#include "modules/change.h"
#include "modules/network/wire.h"
#include "platform/net.h"
#include "platform/net_query.h"
#include "store/records/network.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace network {

using namespace webjson;

namespace {

// 2 is the IPv6 type whose gateway take_ipv6 never takes from a request; add_ipv6 answers what the
// interface has now for it, as for any type other than 0 or a complete type 1.
enum {
    IP6_LIVE = 2,
};

// Accepts every mode from NETWORK_MODE_SEPARATE to NETWORK_MODE_BOND_PRIMARY inclusive;
// on_get_network_info checks both the requested view and the stored mode with it.
bool valid_mode(int32_t mode) { return mode >= NETWORK_MODE_SEPARATE && mode <= NETWORK_MODE_BOND_PRIMARY; }

// One port's settings under the names the page gives that port. Its IPv4
// address part is answered before its IPv6 settings and MAC, its name
// servers and MTU after them.
#define IPV4(m, key) WIRE_MEMBER(net_ipv4, m, key, key)
// Both ports fill the same net_ipv4 fields, only under different keys, so picking kPort1 or kPort2
// picks the whole name set.
constexpr WireField kPort1Addr[] = {
    IPV4(enable, "enableNetwork1"), IPV4(networkType, "networkType"), IPV4(ipAddr, "ipAddr"),
    IPV4(netmask, "netmask"),       IPV4(gateway, "gateway"),
};
constexpr WireField kPort1Dns[] = {IPV4(dns1, "DNS1"), IPV4(dns2, "DNS2"), IPV4(mtu, "mtu")};
constexpr WireField kPort2Addr[] = {
    IPV4(enable, "enableNetwork2"), IPV4(networkType, "networkType2"), IPV4(ipAddr, "ipAddr2"),
    IPV4(netmask, "netmask2"),      IPV4(gateway, "gateway2"),
};
constexpr WireField kPort2Dns[] = {IPV4(dns1, "DNS12"), IPV4(dns2, "DNS22"), IPV4(mtu, "mtu2")};
#undef IPV4

// One port's names: two field tables around the IPv6 and MAC keys, so answers can put the IPv6
// members and MAC between the address part and the DNS/MTU part.
struct PortKeys {
    WireTable addr, dns;
    const char *ip6type, *ip6addr, *ip6mask, *ip6gw, *mac;
};
constexpr PortKeys kPort1{
    WIRE_TABLE(kPort1Addr, sizeof(net_ipv4)),
    WIRE_TABLE(kPort1Dns, sizeof(net_ipv4)),
    "ip6networkType",
    "ip6Addr",
    "ip6netmask",
    "ip6gateway",
    "macAddr",
};
constexpr PortKeys kPort2{
    WIRE_TABLE(kPort2Addr, sizeof(net_ipv4)),
    WIRE_TABLE(kPort2Dns, sizeof(net_ipv4)),
    "ip6networkType2",
    "ip6Addr2",
    "ip6netmask2",
    "ip6gateway2",
    "macAddr2",
};
// The build fails when wire_fields_fit rejects any of the four tables against the net_ipv4 size
// given to WIRE_TABLE.
static_assert(wire_fields_fit(kPort1.addr) && wire_fields_fit(kPort1.dns) && wire_fields_fit(kPort2.addr) &&
              wire_fields_fit(kPort2.dns));

// The IPv6 members of one interface: the stored ones for type 0, and for
// type 1 when address and mask are both stored; otherwise what the
// interface has now.
void add_ipv6(json_object *o, const net_ipv6 &stored, int32_t type, const char *ifname, const PortKeys &k)
{
    // Type 0 always answers the stored text; type 1 only when address and mask are both non-empty.
    // Type 1 with an empty mask, or type 2, falls through to the live values.
    if (type == 0 || (type == 1 && stored.addr[0] && stored.netmask[0])) {
        add_text_field(o, k.ip6addr, stored.addr);
        add_text_field(o, k.ip6mask, stored.netmask);
        add_text_field(o, k.ip6gw, stored.gateway);
        return;
    }
    char addr[64], mask[16], gw[64];
    // The first argument is 1 only for type 1, so a live type 2 queries like type 0; when the call
    // fails, neither address nor mask is answered.
    if (net_get_ipv6_ifaddr(type == 1 ? 1 : 0, ifname, addr, sizeof addr, mask, sizeof mask) == 0) {
        add_text(o, k.ip6addr, addr);
        add_text(o, k.ip6mask, mask);
    }
    // Two gateway queries are tried in turn and the first success is answered; when both fail, the
    // gateway member is left out.
    if (net_get_ipv6_gateway2(0, ifname, gw, sizeof gw) == 0 || net_get_ipv6_gateway2(1, ifname, gw, sizeof gw) == 0)
        add_text(o, k.ip6gw, gw);
}

// A bond is answered entirely under port 1's keys, with eth0's MAC and bond0's live IPv6; the
// second port's keys never appear.
void answer_bonded(json_object *o, const network_info &rec, const char *mac0)
{
    add_int(o, "mode", rec.mode);
    add_text_field(o, "hostName", rec.hostName);
    add_int(o, "primaryNet", rec.primaryNet);
    fields_to_json(o, &rec.bond, sizeof rec.bond, kPort1.addr);
    add_text(o, kPort1.mac, mac0);
    fields_to_json(o, &rec.bond, sizeof rec.bond, kPort1.dns);
    add_int(o, kPort1.ip6type, rec.ip6bondType);
    add_ipv6(o, rec.ip6bond, rec.ip6bondType, "bond0", kPort1);
}

void answer_port(json_object *o, const net_ipv4 &v4, const net_ipv6 &v6, int32_t ip6type, const char *ifname,
                 const char *mac, const PortKeys &k)
{
    fields_to_json(o, &v4, sizeof v4, k.addr);
    add_int(o, k.ip6type, ip6type);
    add_ipv6(o, v6, ip6type, ifname, k);
    add_text(o, k.mac, mac);
    fields_to_json(o, &v4, sizeof v4, k.dns);
}

void answer_separate(json_object *o, const network_info &rec, const char *mac0, const char *mac1)
{
    add_int(o, "mode", rec.mode);
    add_text_field(o, "hostName", rec.hostName);
    // The record's port1 pairs with eth0 and mac0, port2 with eth1 and mac1.
    answer_port(o, rec.port1, rec.ip6port1, rec.ip6networkType, "eth0", mac0, kPort1);
    answer_port(o, rec.port2, rec.ip6port2, rec.ip6networkType2, "eth1", mac1, kPort2);
}

// Members present in the request replace the stored values; absent ones
// (missing or null) keep them.
void take_int(json_object *o, const char *key, int32_t &field)
{
    // A key that is missing or null leaves the field untouched, so a partial request changes only
    // what it names.
    if (has(o, key))
        field = get_int(o, key);
}
template <size_t N>
void take_text(json_object *o, const char *key, char (&field)[N])
{
    if (has(o, key))
        copy_member_text(field, o, key, "");
}

void take_ipv4(json_object *o, net_ipv4 &b, const PortKeys &k)
{
    // Only members present in the request are written, for both halves of the port's table.
    present_fields_from_json(o, &b, k.addr);
    present_fields_from_json(o, &b, k.dns);
}

// The gateway of an interface whose IPv6 settings are live is never taken
// from a request.
void take_ipv6(json_object *o, net_ipv6 &b, int32_t &type, const PortKeys &k)
{
    // The type is taken first, so a request that switches to type 2 in the same body also has its
    // gateway ignored: {"ip6networkType":2,"ip6gateway":"x"} keeps the stored gateway.
    take_int(o, k.ip6type, type);
    take_text(o, k.ip6addr, b.addr);
    take_text(o, k.ip6mask, b.netmask);
    if (type != IP6_LIVE)
        take_text(o, k.ip6gw, b.gateway);
}

} // namespace

// param is the view to answer (a mode number); an invalid view falls back to the stored mode, and
// if that is invalid too only "defaultRoute" 0 is answered.
Answer on_get_network_info(const char *param)
{
    if (!param)
        return {};
    int view = atoi(param);
    network_info rec;
    read_network(QXDB_PATH, &rec);
    if (!valid_mode(view))
        view = read_network_mode(QXDB_PATH);

    JsonPtr out(json_object_new_object());
    json_object *o = out.get();
    if (valid_mode(view)) {
        char mac0[18], mac1[18];
        // 18 bytes hold a colon-separated MAC of 17 characters and its terminator.
        get_mac_addr(mac0, mac1);
        if (view == NETWORK_MODE_SEPARATE)
            answer_separate(o, rec, mac0, mac1);
        else
            answer_bonded(o, rec, mac0);
        // The stored default route is answered only for a valid view, in either mode.
        add_int(o, "defaultRoute", rec.defaultRoute);
    } else {
        add_int(o, "defaultRoute", 0);
    }
    return Answer::json(o);
}

Answer on_set_network_info(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    json_object *o = body.get();
    // Both are read before the transaction and used only after the settings have been stored.
    const int32_t conflict = get_int(o, "Conflict");
    const int32_t slave_clear = get_int(o, "slaveClear");
    {
        StoreTransaction tx(QXDB_PATH);
        network_info rec;
        read_network(QXDB_PATH, &rec);
        // The mode is taken first because it decides which part of the record the rest of the
        // request fills.
        take_int(o, "mode", rec.mode);
        // A mode the daemon does not know would store nothing yet report a
        // change: the request is refused as a failed check.
        if (!valid_mode(rec.mode))
            return {};
        // Separate mode takes both ports and the default route; bonded modes take the bond under
        // port 1's keys, and only BOND_PRIMARY takes "primaryNet".
        if (rec.mode == NETWORK_MODE_SEPARATE) {
            take_ipv4(o, rec.port1, kPort1);
            take_ipv4(o, rec.port2, kPort2);
            take_ipv6(o, rec.ip6port1, rec.ip6networkType, kPort1);
            take_ipv6(o, rec.ip6port2, rec.ip6networkType2, kPort2);
            take_int(o, "defaultRoute", rec.defaultRoute);
            write_network_muti(QXDB_PATH, &rec);
        } else {
            if (rec.mode == NETWORK_MODE_BOND_PRIMARY)
                take_int(o, "primaryNet", rec.primaryNet);
            take_ipv4(o, rec.bond, kPort1);
            take_ipv6(o, rec.ip6bond, rec.ip6bondType, kPort1);
            write_network_bond(QXDB_PATH, &rec);
        }
        // When change_stored fails, the request ends with an empty answer and the daemon receives
        // no notice and no log.
        if (!change_stored(tx))
            return {};
    }

    // Reached only after the transaction's scope has ended with a stored change; "slaveClear" goes
    // with notice 3023.
    ipc_notice(3023, slave_clear);
    cgi_send_settings_changed("network", on_network_ipc_callback);
    LogInfo log;
    cgi_fill_log_info(&log, LOG_SUB_SETTINGS, LOG_PARAM_NETWORK);
    cgi_send_log_info(&log, on_network_ipc_callback);
    // The log already filled for the settings change is reused, with only its main and sub type
    // changed, for a second conflict entry.
    if (conflict == 1) {
        log.main_type = LOG_MAIN_EXCEPTION;
        log.sub_type = LOG_SUB_IP_CONFLICT;
        cgi_send_log_info(&log, on_network_ipc_callback);
    }
    cgi_stop_ipc();
    return Answer::text("OK");
}

Answer on_get_network_mode(const char *)
{
    char text[16];
    // The stored mode as decimal text, valid or not.
    snprintf(text, sizeof text, "%d", read_network_mode(QXDB_PATH));
    return Answer::text(text);
}

Answer on_restart_network(const char *)
{
    // Notice 1712 carries 32 zero bytes.
    char zero[32] = {};
    ipc_notice(1712, zero);
    cgi_stop_ipc();
    return Answer::text("OK");
}

// A ':' follows each odd index when the next character is alphanumeric, so "001122AABBCC" becomes
// "00:11:22:AA:BB:CC" with no trailing colon; output is cut to size - 1 characters and a null in
// gives an empty string.
void mac_add_colons(const char *in, char *out, size_t size)
{
    if (!out || size == 0)
        return;
    size_t n = 0;
    for (size_t i = 0; in && in[i] && n + 1 < size; ++i) {
        out[n++] = in[i];
        if (i % 2 == 1 && isalnum(static_cast<unsigned char>(in[i + 1])) && n + 1 < size)
            out[n++] = ':';
    }
    out[n] = '\0';
}

Answer on_get_mac0(const char *)
{
    char conf[64];
    read_mac_conf(conf, sizeof conf);
    // Each pair of digits gains a ':' after it.
    std::string mac(strlen(conf) + strlen(conf) / 2 + 1, '\0');
    mac_add_colons(conf, mac.data(), mac.size());
    JsonPtr out(json_object_new_object());
    add_text(out.get(), "mac0", mac.c_str());
    return Answer::json(out.get());
}

// ---- address conflicts ----

Answer on_ip_conflict(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    // A missing "ip" is sent as NULL_TEXT.
    IpConflict req;
    copy_member_text(req.ip, body.get(), "ip", NULL_TEXT);
    return exchange(3005, &req, sizeof req, CGI_TEXT).answer;
}

Answer on_ip_conflict_by_dev(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return {};
    IpConflictByDev req;
    copy_member_text(req.dev, body.get(), "dev", NULL_TEXT);
    copy_member_text(req.ip, body.get(), "ip", NULL_TEXT);
    return exchange(3006, &req, sizeof req, CGI_TEXT).answer;
}

int on_ip_conflict_cb(int count, const void *payload, uint32_t length)
{
    // The daemon's reply is answered as one of the two texts, "0" or "-1".
    return answer_result_text(count, payload, length, "0", "-1");
}

// ---- default route ----

Answer on_cgi_set_default_route(const char *param)
{
    JsonPtr body = parse_object(param);
    if (!body)
        return Answer::error(CGI_JSON);
    int32_t port = get_int(body.get(), "defaultRoute");
    {
        StoreTransaction tx(QXDB_PATH);
        network_info rec;
        // A record that cannot be read is not written, so nothing changes and the daemon is not
        // told.
        if (read_network(QXDB_PATH, &rec) != 0)
            return Answer::error(CGI_JSON);
        rec.defaultRoute = port;
        write_network(QXDB_PATH, &rec);
        if (!change_stored(tx))
            return Answer::error(CGI_JSON);
    }
    // The daemon hears of the new port only after the store has changed;
    // on_cgi_set_default_route_cb answers its reply.
    return exchange(1724, &port, sizeof port, CGI_JSON).answer;
}

int on_cgi_set_default_route_cb(int count, const void *payload, uint32_t length)
{
    // The reply's first integer is answered under "res".
    return ipc_reply_first_int(count, payload, length, "res", CGI_JSON);
}

} // namespace network
