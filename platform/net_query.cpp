/*
 * Answers network questions from the kernel and the device root. getifaddrs lists supply the IPv4
 * and IPv6 addresses, "/proc/net/ipv6_route" the IPv6 gateway, a trial bind the port check, and a
 * file or eth0's hardware address the configured MAC. Each text output is emptied before the
 * lookup, so a failed query leaves empty text. Each getifaddrs list is freed before returning.
 */
#include "platform/net_query.h"

#include "platform/net.h"
#include "platform/paths.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Does nothing for a null buffer or a size of 0 or less; otherwise it truncates to size-1 bytes
// and terminates.
void put_text(char *out, int size, const char *text)
{
    if (out && size > 0)
        snprintf(out, static_cast<size_t>(size), "%s", text);
}

// Counts the set bits of the whole mask, so ffff:ffff:ffff:ffff:: gives 64.
int prefix_length(const struct sockaddr_in6 *mask)
{
    int bits = 0;
    for (unsigned char byte : mask->sin6_addr.s6_addr)
        for (int b = 7; b >= 0; --b)
            bits += (byte >> b) & 1;
    return bits;
}

// 32 hex digits of /proc/net/ipv6_route into an address.
bool parse_hex_addr(const char *hex, struct in6_addr *out)
{
    // Each pair of digits is one byte in address order, so "fe80" followed by 28 digits starts
    // with bytes 0xfe, 0x80.
    if (strlen(hex) != 32)
        return false;
    for (int i = 0; i < 16; ++i) {
        unsigned value;
        if (sscanf(hex + 2 * i, "%2x", &value) != 1)
            return false;
        out->s6_addr[i] = static_cast<unsigned char>(value);
    }
    return true;
}

} // namespace

int net_get_ifaddr(const char *ifname, char *text, int size)
{
    put_text(text, size, "");
    if (!ifname || !text || size <= 0)
        return -1;
    struct ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return -1;
    int rc = -1;
    for (struct ifaddrs *a = list; a; a = a->ifa_next) {
        // The first IPv4 entry listed under that name is the one returned.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || strcmp(a->ifa_name, ifname) != 0)
            continue;
        char buf[INET_ADDRSTRLEN];
        const auto *in = reinterpret_cast<const struct sockaddr_in *>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) {
            put_text(text, size, buf);
            rc = 0;
            break;
        }
    }
    freeifaddrs(list);
    return rc;
}

// The first parameter is not used.
int net_get_ipv6_ifaddr(int, const char *ifname, char *addr, int addr_size, char *mask, int mask_size)
{
    put_text(addr, addr_size, "");
    put_text(mask, mask_size, "");
    if (!ifname)
        return -1;
    struct ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return -1;
    const struct ifaddrs *global = nullptr, *link = nullptr;
    for (struct ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET6 || strcmp(a->ifa_name, ifname) != 0)
            continue;
        const auto *in6 = reinterpret_cast<const struct sockaddr_in6 *>(a->ifa_addr);
        // The scan runs to the end and keeps the first link-local and the first other address, so
        // a global address listed after a link-local one still wins.
        if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) {
            if (!link)
                link = a;
        } else if (!global) {
            global = a;
        }
    }
    const struct ifaddrs *pick = global ? global : link;
    int rc = -1;
    if (pick) {
        char buf[INET6_ADDRSTRLEN];
        const auto *in6 = reinterpret_cast<const struct sockaddr_in6 *>(pick->ifa_addr);
        if (inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf)) {
            put_text(addr, addr_size, buf);
            // An entry without a netmask reports 128.
            int bits = pick->ifa_netmask
                           ? prefix_length(reinterpret_cast<const struct sockaddr_in6 *>(pick->ifa_netmask))
                           : 128;
            snprintf(buf, sizeof buf, "%d", bits);
            put_text(mask, mask_size, buf);
            rc = 0;
        }
    }
    freeifaddrs(list);
    return rc;
}

int net_get_ipv6_gateway2(int kind, const char *ifname, char *text, int size)
{
    put_text(text, size, "");
    if (!ifname || !text || size <= 0)
        return -1;
    FILE *f = fopen(dev_path("/proc/net/ipv6_route").c_str(), "r");
    if (!f)
        return -1;
    int rc = -1;
    char line[512];
    while (rc != 0 && fgets(line, sizeof line, f)) {
        char dest[64], src[64], hop[64], dev[64];
        unsigned dest_len, src_len;
        // The line's fields are destination, its prefix length, source, its prefix length, next
        // hop, then metric, reference count, use and flags (skipped), then the device.
        if (sscanf(line, "%63s %x %63s %x %63s %*s %*s %*s %*s %63s", dest, &dest_len, src, &src_len, hop, dev) != 6)
            continue;
        if (strcmp(dev, ifname) != 0)
            continue;
        struct in6_addr d {
        }, h{};
        // A route whose next hop is all zeros has no gateway and is skipped.
        if (!parse_hex_addr(dest, &d) || !parse_hex_addr(hop, &h) || IN6_IS_ADDR_UNSPECIFIED(&h))
            continue;
        // Kind 0 accepts only ::/0. Any other kind takes the first route through ifname that has a
        // next hop.
        if (kind == 0 && !(dest_len == 0 && IN6_IS_ADDR_UNSPECIFIED(&d)))
            continue;
        char buf[INET6_ADDRSTRLEN];
        if (inet_ntop(AF_INET6, &h, buf, sizeof buf)) {
            put_text(text, size, buf);
            rc = 0;
        }
    }
    fclose(f);
    return rc;
}

int net_is_haveipv6()
{
    struct ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    int have = 0;
    // The scan stops at the first IPv6 entry whose interface is not flagged IFF_LOOPBACK.
    for (struct ifaddrs *a = list; a && !have; a = a->ifa_next)
        have = a->ifa_addr && a->ifa_addr->sa_family == AF_INET6 && !(a->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return have;
}

int is_port_use(int port)
{
    if (port <= 0 || port > 65535)
        return 0;
    // Taking the port on every address fails while any socket holds it
    // (a listener on one address included), which is what a new service
    // on that port would meet.
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return 0;
    struct sockaddr_in any {};
    any.sin_family = AF_INET;
    any.sin_port = htons(static_cast<uint16_t>(port));
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // Only EADDRINUSE counts as taken. Any other bind failure, such as EACCES for a port below
    // 1024 without privilege, gives 0.
    int in_use = bind(sock, reinterpret_cast<struct sockaddr *>(&any), sizeof any) != 0 && errno == EADDRINUSE;
    close(sock);
    return in_use;
}

int read_mac_conf(char *text, int size)
{
    if (!text || size <= 0)
        return -1;
    text[0] = '\0';
    FILE *f = fopen(dev_path("/mnt/nand/mac.conf").c_str(), "r");
    if (f) {
        char line[128] = "";
        if (fgets(line, sizeof line, f)) {
            int n = 0;
            // Blanks and the line break are dropped, and characters beyond size-1 are dropped.
            for (const char *p = line; *p && n < size - 1; ++p)
                if (!isspace(static_cast<unsigned char>(*p)))
                    text[n++] = *p;
            text[n] = '\0';
        }
        fclose(f);
        // An empty file still gives 0, with text empty.
        return 0;
    }
    char mac[18];
    // eth0's address or its fallback. With the colons removed it is 12 hex digits when size is at
    // least 13.
    get_mac_addr(mac, nullptr);
    int n = 0;
    for (const char *p = mac; *p && n < size - 1; ++p)
        if (*p != ':')
            text[n++] = *p;
    text[n] = '\0';
    return 0;
}
