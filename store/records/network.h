#pragma once
// Network, ports, time and the network services: the single records of the
// clock, the interfaces, the service ports, PPPoE, DDNS, e-mail, SNMP,
// multicast and the P2P cloud binding; the SSL parameters of the installed
// certificate and of the certificate request; the push-message settings.
//
// The multicast and P2P info records are also daemon payloads (1729, 3700,
// 3701), so their layout is pinned.

#include "store/store.h"

#include <cstddef>
#include <cstdint>

// ---- clock ----

struct time_info {
    int32_t id; // always 0: one record
    int32_t ntpEnable;
    int32_t dstEnable;
    char timeZone[32];
    char timeZoneName[32];
    char ntpServer[64];
    int32_t syncEnable;
    int32_t syncInterval;
    int32_t syncPc;
};

// 0 found, 1 none (out cleared), -1 failure.
int read_time(const char *db, time_info *out);
int write_time(const char *db, const time_info *rec);

// ---- interfaces ----

enum { NETWORK_MODE_SEPARATE = 0, NETWORK_MODE_BOND = 1, NETWORK_MODE_BOND_PRIMARY = 2 };

// The IPv4 settings of one interface (bond0, eth0 or eth1).
struct net_ipv4 {
    int32_t enable;
    int32_t networkType;
    char ipAddr[16];
    char netmask[16];
    char gateway[16];
    char dns1[16];
    char dns2[16];
    int32_t mtu;
};

struct net_ipv6 {
    char addr[64];
    char netmask[16];
    char gateway[64];
};

struct network_info {
    int32_t id;   // always 0: one record
    int32_t mode; // NETWORK_MODE_*
    char hostName[132];
    int32_t primaryNet; // mode 2
    net_ipv4 bond;
    net_ipv4 port1;
    net_ipv4 port2;
    uint8_t reserved[36];
    net_ipv6 ip6port1;
    net_ipv6 ip6port2;
    int32_t ip6networkType;  // port 1: 0 stored, 1 stored when complete, 2 live
    int32_t ip6networkType2; // port 2
    net_ipv6 ip6bond;
    int32_t ip6bondType;
    int32_t defaultRoute;
};

// The whole record: 0 found, 1 none (out cleared), -1 failure.
int read_network(const char *db, network_info *out);
int write_network(const char *db, const network_info *rec);
// The stored mode, or -1 when the store holds no network record.
int read_network_mode(const char *db);
// The views of the separate ports and of the bonded interface are parts of
// the one record; callers read and write it whole inside one transaction,
// so the other view and the host name survive.
inline int read_network_muti(const char *db, network_info *out) { return read_network(db, out); }
inline int write_network_muti(const char *db, const network_info *rec) { return write_network(db, rec); }
inline int read_network_bond(const char *db, network_info *out) { return read_network(db, out); }
inline int write_network_bond(const char *db, const network_info *rec) { return write_network(db, rec); }

// ---- service ports ----

struct port_info {
    int32_t id; // always 0
    int32_t enableSsh;
    int32_t sshPort;
    int32_t httpPort;
    int32_t rtspPort;
    int32_t servicePort;
    char hostName[256];
    int32_t enableHostName;
    int32_t httpsPort;
    int32_t reserved;
};

int read_port(const char *db, port_info *out);
int write_port(const char *db, const port_info *rec);

// ---- push messages ----

enum { PUSH_MSG_CHANNELS = 64, PUSH_MSG_POS_LEN = 64 };

struct push_msg_event {
    int32_t chn; // 0-based
    int32_t pushType;
};

// Every stored push-event record in channel order, at most 64.
int read_push_msg_events(const char *db, push_msg_event *out, int *count);
// Stores the record of rec->chn (0..63; others refused with -1).
int write_push_msg_event(const char *db, const push_msg_event *rec);
// The push position text (out holds PUSH_MSG_POS_LEN + 1 bytes; "" when none).
int read_push_msg_nvr_event(const char *db, char *out);
int write_push_msg_nvr_event(const char *db, const char *text);

// ---- PPPoE, DDNS, e-mail, SNMP ----

struct pppoe_info {
    int32_t id; // always 0
    int32_t enable;
    int32_t autoConnect;
    char userName[64];
    char password[64];
};
int read_pppoe(const char *db, pppoe_info *out);
int write_pppoe(const char *db, const pppoe_info *rec);

struct ddns_info {
    int32_t id; // always 0
    int32_t enable;
    char domain[64];
    char userName[32];
    char password[32];
    char hostName[128];
    char freeDNSHash[128];
    int32_t updateFreq;
    int32_t httpPort;
    int32_t rtspPort;
    char ddnsurl[128];
};
int read_ddns(const char *db, ddns_info *out);
int write_ddns(const char *db, const ddns_info *rec);

enum { EMAIL_RECEIVERS = 3 };

struct email_receiver {
    int32_t reserved;
    char receiverAddr[65];
    char receiverName[65];
    char pad[2];
};

struct email_info {
    int32_t id; // always 0
    int32_t enable;
    char userName[65];
    char password[65];
    char smtpServer[65];
    char pad0[1];
    int32_t smtpPort;
    char senderAddr[65];
    char senderName[65];
    char pad1[2];
    int32_t enableTls; // 0..2
    int32_t enableAttach;
    int32_t captureInterval;
    email_receiver receivers[EMAIL_RECEIVERS];
};
int read_email(const char *db, email_info *out);
int write_email(const char *db, const email_info *rec);

struct snmp_info {
    int32_t id; // always 0
    int32_t v1_enable;
    int32_t v2c_enable;
    char write_community[64];
    char read_community[64];
    int32_t v3_enable;
    char read_security_name[64];
    int32_t read_level_security;
    int32_t read_auth_algorithm;
    char read_auth_password[64];
    int32_t read_pri_algorithm;
    char read_pri_password[64];
    char write_security_name[64];
    int32_t write_level_security;
    int32_t write_auth_algorithm;
    char write_auth_password[64];
    int32_t write_pri_algorithm;
    char write_pri_password[64];
    int32_t port;
};
int read_snmp(const char *db, snmp_info *out);
int write_snmp(const char *db, const snmp_info *rec);

// ---- multicast (also the 1729 payload) ----

struct multicast_info {
    int32_t enable;
    char ip[68]; // at most 64 characters
};
static_assert(sizeof(multicast_info) == 72);
static_assert(offsetof(multicast_info, ip) == 4);

int read_multicast(const char *db, multicast_info *out);
int write_multicast(const char *db, const multicast_info *rec);

// ---- P2P cloud binding (also the 3700 and 3701 payloads) ----

struct p2p_info {
    int32_t enable;
    uint8_t reserved[32];
    char textA[128];
    char textB[128];
    char textC[128];
    char textD[64];
    int32_t region;
};
static_assert(sizeof(p2p_info) == 488);
static_assert(offsetof(p2p_info, textA) == 36);
static_assert(offsetof(p2p_info, textB) == 164);
static_assert(offsetof(p2p_info, textC) == 292);
static_assert(offsetof(p2p_info, textD) == 420);
static_assert(offsetof(p2p_info, region) == 484);

int read_p2p_info(const char *db, p2p_info *out);
int write_p2p_info(const char *db, const p2p_info *rec);

// ---- HTTPS certificates ----

enum { SSL_PARAMS_CERT = 0, SSL_PARAMS_REQUEST = 2 };

struct ssl_params {
    int32_t type; // SSL_PARAMS_*: the key
    char country[3];
    char common_name[64];
    char province[64];
    char region[64];
    char organization[64];
    char company[64];
    char email[64];
    char dates[128];
    char pad[1];
};

// The record of type: 0 found, 1 none (out cleared, type set), -1 failure.
int read_ssl_params(const char *db, ssl_params *out, int type);
int write_ssl_params(const char *db, const ssl_params *rec);
