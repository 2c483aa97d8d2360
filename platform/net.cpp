// Interface queries: hardware addresses and the IPv4 settings of one
// interface, asked of the kernel on a throw-away socket.

#include "platform/net.h"

#include "platform/paths.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Uppercase hex with colons is 17 characters, plus the terminator, which fills the 18 bytes.
static void put_mac(char out[18], const unsigned char *mac)
{
    snprintf(out, 18, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

static bool query_hwaddr(int sock, const char *ifname, unsigned char mac[6])
{
    struct ifreq ifr {};
    // "%.15s" keeps at most 15 characters, so the 16-byte ifr_name stays terminated.
    snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%.15s", ifname);
    if (ioctl(sock, SIOCGIFHWADDR, &ifr) != 0)
        return false;
    // The first 6 bytes of sa_data hold the Ethernet address.
    memcpy(mac, ifr.ifr_hwaddr.sa_data, 6);
    return true;
}

int get_mac_addr(char first[18], char second[18])
{
    // Locally administered unicast addresses, told apart by the last digit.
    static const unsigned char fallback0[6] = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x01};
    static const unsigned char fallback1[6] = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x02};
    // One socket serves both queries. If it cannot be opened, both outputs get their fallback and
    // the result is still 0.
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unsigned char mac[6];
    if (first)
        put_mac(first, sock >= 0 && query_hwaddr(sock, "eth0", mac) ? mac : fallback0);
    if (second)
        put_mac(second, sock >= 0 && query_hwaddr(sock, "eth1", mac) ? mac : fallback1);
    if (sock >= 0)
        close(sock);
    return 0;
}

static void put_inet(char out[24], const struct sockaddr *sa)
{
    const struct sockaddr_in *in = reinterpret_cast<const struct sockaddr_in *>(sa);
    inet_ntop(AF_INET, &in->sin_addr, out, 24);
}

int if_get_netconf(const char *ifname, IfNetConf *result)
{
    if (!ifname || !result)
        return -1;
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return -1;
    struct ifreq ifr {};
    // Each ioctl overwrites the request's union, so the request is cleared and the name written
    // again before every query.
    auto reset = [&] {
        memset(&ifr, 0, sizeof ifr);
        snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%.15s", ifname);
    };
    reset();
    if (ioctl(sock, SIOCGIFMTU, &ifr) == 0)
        result->mtu = ifr.ifr_mtu;
    reset();
    // Bit 1 of the flags is IFF_UP.
    if (ioctl(sock, SIOCGIFFLAGS, &ifr) == 0)
        result->up = ifr.ifr_flags & 1;
    reset();
    if (ioctl(sock, SIOCGIFADDR, &ifr) == 0)
        put_inet(result->addr, &ifr.ifr_addr);
    reset();
    if (ioctl(sock, SIOCGIFHWADDR, &ifr) == 0) {
        const unsigned char *m = reinterpret_cast<const unsigned char *>(ifr.ifr_hwaddr.sa_data);
        // Lowercase here, unlike get_mac_addr's uppercase.
        snprintf(result->hwaddr, sizeof result->hwaddr, "%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x", m[0], m[1], m[2], m[3],
                 m[4], m[5]);
    }
    reset();
    if (ioctl(sock, SIOCGIFNETMASK, &ifr) == 0)
        put_inet(result->netmask, &ifr.ifr_netmask);
    reset();
    if (ioctl(sock, SIOCGIFBRDADDR, &ifr) == 0)
        put_inet(result->broadcast, &ifr.ifr_broadaddr);
    close(sock);

    FILE *f = fopen(dev_path("/proc/net/route").c_str(), "r");
    // Without the route file the gateway is left as it was, and the interface fields already
    // filled still give 0.
    if (!f)
        return 0;
    char line[512];
    // The first line holds column titles and is skipped.
    if (fgets(line, sizeof line, f)) {
        while (fgets(line, sizeof line, f)) {
            char name[64];
            unsigned long dest = 0, gw = 0;
            if (sscanf(line, "%63s %lX %lX", name, &dest, &gw) != 3)
                continue;
            // A destination of 0 is the default route, and the first such line for ifname wins.
            // The low byte of the gateway is the first octet: 0101A8C0 gives 192.168.1.1.
            if (dest == 0 && strcmp(name, ifname) == 0) {
                snprintf(result->gateway, sizeof result->gateway, "%d.%d.%d.%d", static_cast<int>(gw & 0xFF),
                         static_cast<int>((gw >> 8) & 0xFF), static_cast<int>((gw >> 16) & 0xFF),
                         static_cast<int>((gw >> 24) & 0xFF));
                break;
            }
        }
    }
    fclose(f);
    return 0;
}
