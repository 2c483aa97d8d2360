#pragma once
// Network helpers of the platform: what the handlers ask about the device's
// own interfaces.

#include <cstdint>

// The hardware addresses of "eth0" and "eth1" as "%02X:..:%02X"; an
// interface that cannot be asked gets a fixed fallback address. Either
// output may be null. Result 0.
int get_mac_addr(char first[18], char second[18]);

struct IfNetConf {
    char addr[24];
    char hwaddr[24];
    char gateway[24];
    char netmask[24];
    char broadcast[24];
    int32_t up;
    int32_t mtu;
};

// Fills the fields the kernel answers for ifname (a failed query leaves its
// field as it was) and the default gateway from "/proc/net/route". Result 0,
// or -1 for a missing argument or when no socket can be opened.
int if_get_netconf(const char *ifname, IfNetConf *result);
