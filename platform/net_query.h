#pragma once
// Network helpers of the platform beyond the MAC and IPv4 queries of
// platform/net.h: the addresses an interface holds, its IPv6 gateway,
// whether a local service listens on a port, and the configured MAC.
// They ask the kernel about the real interfaces; files are read through
// the device root.

// The IPv4 address of ifname as dotted text: 0, or -1 (text emptied) when
// the interface has none or cannot be asked.
int net_get_ifaddr(const char *ifname, char *text, int size);

// An IPv6 address of ifname and its prefix length as decimal text: 0 when
// the interface has one, -1 (outputs emptied) when not. A global address is
// preferred; flag 1 (address type 1, "stored when complete, else live")
// accepts a link-local one only when there is no other, as flag 0 does.
int net_get_ipv6_ifaddr(int flag, const char *ifname, char *addr, int addr_size, char *mask, int mask_size);

// The IPv6 gateway of ifname from "/proc/net/ipv6_route": kind 0 the next
// hop of its default route, kind 1 the next hop of any route through it.
// 0 when found, -1 (text emptied) when not.
int net_get_ipv6_gateway2(int kind, const char *ifname, char *text, int size);

// 1 when an interface other than loopback holds an IPv6 address, else 0.
int net_is_haveipv6();

// Non-zero when a local service already holds the TCP port (asked of the
// kernel by trying to take it); 0 when it is free or no port (0 or outside
// 1..65535).
int is_port_use(int port);

// The configured MAC of port 1 as hex digits: the first line of
// "/mnt/nand/mac.conf" without blanks, or, without that file, eth0's
// hardware address without separators. 0, or -1 on bad arguments.
int read_mac_conf(char *text, int size);
