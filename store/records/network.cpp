/*
 * Defines the column layout of every network and network-service record, registers each as a store
 * family, and wraps the store's row calls in typed read and write functions. Most records are one
 * row at key 0, handled through read_single and write_single. Push events are up to 64 rows keyed
 * by channel, and SSL parameters up to 4 rows keyed by type. The multicast and P2P payloads, whose
 * layouts are pinned, and the push position text are wrapped in row structs that prefix an id key.
 * The payload is copied in and out whole.
 */
#include "store/records/network.h"

#include <cstring>

namespace {

// Local shorthands, undefined again at the end of the field lists.
#define F(T, m) STORE_FIELD(T, m)
#define FA(T, m, column) STORE_FIELD_AS(T, m, column)

constexpr StoreField time_fields[] = {
    F(time_info, id),         F(time_info, ntpEnable),    F(time_info, dstEnable),
    F(time_info, timeZone),   F(time_info, timeZoneName), F(time_info, ntpServer),
    F(time_info, syncEnable), F(time_info, syncInterval), F(time_info, syncPc),
};

// Expands to the eight columns of one net_ipv4 member, named with the member's name as prefix;
// IPV4(port1) gives "port1_enable", "port1_type", "port1_ipAddr" and so on up to "port1_mtu".
#define IPV4(block)                                                                                                    \
    FA(network_info, block.enable, #block "_enable"), FA(network_info, block.networkType, #block "_type"),             \
        FA(network_info, block.ipAddr, #block "_ipAddr"), FA(network_info, block.netmask, #block "_netmask"),          \
        FA(network_info, block.gateway, #block "_gateway"), FA(network_info, block.dns1, #block "_dns1"),              \
        FA(network_info, block.dns2, #block "_dns2"), FA(network_info, block.mtu, #block "_mtu")
// Three columns of one net_ipv6 member, for example "ip6bond_addr", "ip6bond_netmask",
// "ip6bond_gateway".
#define IPV6(block)                                                                                                    \
    FA(network_info, block.addr, #block "_addr"), FA(network_info, block.netmask, #block "_netmask"),                  \
        FA(network_info, block.gateway, #block "_gateway")

// The 36-byte reserved array is listed, so it is stored as a column like the named settings.
constexpr StoreField network_fields[] = {
    F(network_info, id),
    F(network_info, mode),
    F(network_info, hostName),
    F(network_info, primaryNet),
    IPV4(bond),
    IPV4(port1),
    IPV4(port2),
    F(network_info, reserved),
    IPV6(ip6port1),
    IPV6(ip6port2),
    F(network_info, ip6networkType),
    F(network_info, ip6networkType2),
    IPV6(ip6bond),
    F(network_info, ip6bondType),
    F(network_info, defaultRoute),
};

constexpr StoreField port_fields[] = {
    F(port_info, id),        F(port_info, enableSsh),   F(port_info, sshPort),  F(port_info, httpPort),
    F(port_info, rtspPort),  F(port_info, servicePort), F(port_info, hostName), F(port_info, enableHostName),
    F(port_info, httpsPort), F(port_info, reserved),
};

// chn is the key column; write_push_msg_event accepts only 0..63.
constexpr StoreField push_event_fields[] = {
    F(push_msg_event, chn),
    F(push_msg_event, pushType),
};

// Wraps the bare position text in a keyed row so it can be stored as a one-row family; the extra
// byte holds the terminator.
struct push_pos_row {
    int32_t id; // always 0
    char text[PUSH_MSG_POS_LEN + 1];
};
constexpr StoreField push_pos_fields[] = {
    F(push_pos_row, id),
    F(push_pos_row, text),
};

constexpr StoreField pppoe_fields[] = {
    F(pppoe_info, id),       F(pppoe_info, enable),   F(pppoe_info, autoConnect),
    F(pppoe_info, userName), F(pppoe_info, password),
};

constexpr StoreField ddns_fields[] = {
    F(ddns_info, id),       F(ddns_info, enable),   F(ddns_info, domain),      F(ddns_info, userName),
    F(ddns_info, password), F(ddns_info, hostName), F(ddns_info, freeDNSHash), F(ddns_info, updateFreq),
    F(ddns_info, httpPort), F(ddns_info, rtspPort), F(ddns_info, ddnsurl),
};

// Two columns per receiver, "receiverAddr0" and "receiverName0" through index 2; each receiver's
// reserved and pad members are not stored.
#define RECEIVER(i)                                                                                                    \
    FA(email_info, receivers[i].receiverAddr, "receiverAddr" #i),                                                      \
        FA(email_info, receivers[i].receiverName, "receiverName" #i)

// pad0 and pad1 are not listed, so only the named settings and the three receivers are stored.
constexpr StoreField email_fields[] = {
    F(email_info, id),
    F(email_info, enable),
    F(email_info, userName),
    F(email_info, password),
    F(email_info, smtpServer),
    F(email_info, smtpPort),
    F(email_info, senderAddr),
    F(email_info, senderName),
    F(email_info, enableTls),
    F(email_info, enableAttach),
    F(email_info, captureInterval),
    RECEIVER(0),
    RECEIVER(1),
    RECEIVER(2),
};

constexpr StoreField snmp_fields[] = {
    F(snmp_info, id),
    F(snmp_info, v1_enable),
    F(snmp_info, v2c_enable),
    F(snmp_info, write_community),
    F(snmp_info, read_community),
    F(snmp_info, v3_enable),
    F(snmp_info, read_security_name),
    F(snmp_info, read_level_security),
    F(snmp_info, read_auth_algorithm),
    F(snmp_info, read_auth_password),
    F(snmp_info, read_pri_algorithm),
    F(snmp_info, read_pri_password),
    F(snmp_info, write_security_name),
    F(snmp_info, write_level_security),
    F(snmp_info, write_auth_algorithm),
    F(snmp_info, write_auth_password),
    F(snmp_info, write_pri_algorithm),
    F(snmp_info, write_pri_password),
    F(snmp_info, port),
};

// The payload records keep their wire layout; the row adds the key.
struct multicast_row {
    int32_t id; // always 0
    // The payload is kept as its own member so it can be copied whole to and from the caller's
    // multicast_info.
    multicast_info info;
};
// The payload columns are named "enable" and "ip", not after the nested member path.
constexpr StoreField multicast_fields[] = {
    F(multicast_row, id),
    FA(multicast_row, info.enable, "enable"),
    FA(multicast_row, info.ip, "ip"),
};

struct p2p_row {
    int32_t id; // always 0
    p2p_info info;
};
// The texts are the cloud's and are kept byte for byte, a full field
// without its terminator too.
#define P2P_BYTES(m) STORE_FIELD_BYTES(p2p_row, info.m, #m)
// The four texts and reserved are stored as raw bytes under their member names, so a 128-byte text
// with no terminator round-trips unchanged.
constexpr StoreField p2p_fields[] = {
    F(p2p_row, id),      FA(p2p_row, info.enable, "enable"),
    P2P_BYTES(reserved), P2P_BYTES(textA),
    P2P_BYTES(textB),    P2P_BYTES(textC),
    P2P_BYTES(textD),    FA(p2p_row, info.region, "region"),
};
#undef P2P_BYTES

// type is the key column; pad is not stored.
constexpr StoreField ssl_fields[] = {
    F(ssl_params, type),     F(ssl_params, country), F(ssl_params, common_name),
    F(ssl_params, province), F(ssl_params, region),  F(ssl_params, organization),
    F(ssl_params, company),  F(ssl_params, email),   F(ssl_params, dates),
};

#undef F
#undef FA

} // namespace

STORE_FAMILY(time_family, "time", time_info, time_fields, 1, 1, network);
STORE_FAMILY(network_family, "network", network_info, network_fields, 1, 1, network);
STORE_FAMILY(port_family, "port", port_info, port_fields, 1, 1, network);
// Up to PUSH_MSG_CHANNELS rows, unlike the single-row families around it.
STORE_FAMILY(push_msg_event_family, "push_msg_event", push_msg_event, push_event_fields, 1, PUSH_MSG_CHANNELS, network);
STORE_FAMILY(push_msg_nvr_event_family, "push_msg_nvr_event", push_pos_row, push_pos_fields, 1, 1, network);
STORE_FAMILY(pppoe_family, "pppoe", pppoe_info, pppoe_fields, 1, 1, network);
STORE_FAMILY(ddns_family, "ddns", ddns_info, ddns_fields, 1, 1, network);
STORE_FAMILY(email_family, "email", email_info, email_fields, 1, 1, network);
STORE_FAMILY(snmp_family, "snmp", snmp_info, snmp_fields, 1, 1, network);
STORE_FAMILY(multicast_family, "multicast", multicast_row, multicast_fields, 1, 1, network);
STORE_FAMILY(p2p_info_family, "p2p_info", p2p_row, p2p_fields, 1, 1, network);
// Up to 4 rows, one per type value.
STORE_FAMILY(ssl_params_family, "ssl_params", ssl_params, ssl_fields, 1, 4, network);

namespace {

// A record kept as the one row 0: cleared first, so no row reads as zero.
template <class T>
int read_single(const char *db, const StoreFamily &family, T *out)
{
    if (!out)
        return -1;
    // The clearing makes out->id 0, the one row's key, before out is handed to the store as both
    // key and destination. When the row is missing (return 1), out stays all zero.
    memset(out, 0, sizeof *out);
    return store_read_row(db, &family, out, out);
}

template <class T>
int write_single(const char *db, const StoreFamily &family, const T *rec)
{
    if (!rec)
        return -1;
    // Works on a copy so the key can be forced without touching the caller's const record.
    T row = *rec;
    row.id = 0; // whatever the caller left there, the one row is row 0
    return store_write_row(db, &family, &row);
}

} // namespace

int read_time(const char *db, time_info *out) { return read_single(db, time_family, out); }
int write_time(const char *db, const time_info *rec) { return write_single(db, time_family, rec); }

int read_network(const char *db, network_info *out) { return read_single(db, network_family, out); }
int write_network(const char *db, const network_info *rec) { return write_single(db, network_family, rec); }

// Returns -1 both on failure and when no record exists (read_network returns 1), so the result is
// a mode only on a found row.
int read_network_mode(const char *db)
{
    network_info rec;
    return read_network(db, &rec) == 0 ? rec.mode : -1;
}

int read_port(const char *db, port_info *out) { return read_single(db, port_family, out); }
int write_port(const char *db, const port_info *rec) { return write_single(db, port_family, rec); }

int read_push_msg_events(const char *db, push_msg_event *out, int *count)
{
    // *count is reset before the read, so a failed read still leaves a defined count.
    if (!out || !count)
        return -1;
    *count = 0;
    // The capacity of 64 matches the family's row limit, so every stored channel fits in out.
    return store_read_rows(db, &push_msg_event_family, nullptr, 0, out, PUSH_MSG_CHANNELS, count);
}

int write_push_msg_event(const char *db, const push_msg_event *rec)
{
    // Channels outside 0..63 are refused here, before any store call.
    if (!rec || rec->chn < 0 || rec->chn >= PUSH_MSG_CHANNELS)
        return -1;
    return store_write_row(db, &push_msg_event_family, rec);
}

int read_push_msg_nvr_event(const char *db, char *out)
{
    if (!out)
        return -1;
    push_pos_row row;
    // read_single clears row before reading, so the copy below is defined even when rc is 1 (no
    // row), and then yields "".
    int rc = read_single(db, push_msg_nvr_event_family, &row);
    memcpy(out, row.text, sizeof row.text);
    // Forces a terminator at index 64 so out is a string even if the stored text filled all 64
    // characters.
    out[PUSH_MSG_POS_LEN] = '\0';
    return rc;
}

int write_push_msg_nvr_event(const char *db, const char *text)
{
    // Zero-initialised, so a shorter text is zero-padded, and strncpy copying at most 64 bytes
    // leaves text[64] zero. A null text stores "".
    push_pos_row row{};
    if (text)
        strncpy(row.text, text, PUSH_MSG_POS_LEN);
    return write_single(db, push_msg_nvr_event_family, &row);
}

int read_pppoe(const char *db, pppoe_info *out) { return read_single(db, pppoe_family, out); }
int write_pppoe(const char *db, const pppoe_info *rec) { return write_single(db, pppoe_family, rec); }
int read_ddns(const char *db, ddns_info *out) { return read_single(db, ddns_family, out); }
int write_ddns(const char *db, const ddns_info *rec) { return write_single(db, ddns_family, rec); }
int read_email(const char *db, email_info *out) { return read_single(db, email_family, out); }
int write_email(const char *db, const email_info *rec) { return write_single(db, email_family, rec); }
int read_snmp(const char *db, snmp_info *out) { return read_single(db, snmp_family, out); }
int write_snmp(const char *db, const snmp_info *rec) { return write_single(db, snmp_family, rec); }

int read_multicast(const char *db, multicast_info *out)
{
    if (!out)
        return -1;
    multicast_row row;
    int rc = read_single(db, multicast_family, &row);
    *out = row.info;
    return rc;
}

int write_multicast(const char *db, const multicast_info *rec)
{
    if (!rec)
        return -1;
    // id 0 is set here and again by write_single.
    multicast_row row{0, *rec};
    return write_single(db, multicast_family, &row);
}

int read_p2p_info(const char *db, p2p_info *out)
{
    if (!out)
        return -1;
    p2p_row row;
    int rc = read_single(db, p2p_info_family, &row);
    *out = row.info;
    return rc;
}

int write_p2p_info(const char *db, const p2p_info *rec)
{
    if (!rec)
        return -1;
    p2p_row row{0, *rec};
    return write_single(db, p2p_info_family, &row);
}

int read_ssl_params(const char *db, ssl_params *out, int type)
{
    if (!out)
        return -1;
    memset(out, 0, sizeof *out);
    // type is set after the clearing because it is the key the row is read by. With no row, out
    // comes back cleared but keeps that type.
    out->type = type;
    return store_read_row(db, &ssl_params_family, out, out);
}

int write_ssl_params(const char *db, const ssl_params *rec)
{
    // Stored under rec->type as given; no range check on type is made here.
    return rec ? store_write_row(db, &ssl_params_family, rec) : -1;
}
