// Interface queries against the kernel and a device root's routing table, and
// host names looked up in a device root.

#include "platform/net.h"
#include "platform/p2p.h"
#include "tests/support/proc_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Hexadecimal digits as '9', to compare addresses by their shape.
std::string shape(std::string text)
{
    for (char &c : text)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            c = '9';
    return text;
}

const char kRoute[] = "Iface\tDestination\tGateway \tFlags\n"
                      "eth0\t0000A8C0\t00000000\t0001\n"
                      "lo\t00000000\t0101A8C0\t0003\n"
                      "lo\t00000000\t0201A8C0\t0003\n";

} // namespace

TEST(Interfaces, NetconfAndMac)
{
    const nvrtest::DeviceRoot &dev = proc_root();
    dev.write_file("/proc/net/route", kRoute);
    IfNetConf conf{};
    EXPECT_EQ(if_get_netconf(nullptr, &conf), -1);
    EXPECT_EQ(if_get_netconf("lo", nullptr), -1);
    ASSERT_EQ(if_get_netconf("lo", &conf), 0);
    EXPECT_STREQ(conf.gateway, "192.168.1.1");
    EXPECT_STREQ(conf.addr, "127.0.0.1");
    EXPECT_STREQ(conf.netmask, "255.0.0.0");
    EXPECT_EQ(shape(conf.hwaddr), "99:99:99:99:99:99");
    EXPECT_EQ(conf.up, 1);
    EXPECT_GT(conf.mtu, 0);

    char a[18], b[18];
    EXPECT_EQ(get_mac_addr(a, b), 0);
    for (const char *m : {a, b})
        EXPECT_EQ(shape(m), "99:99:99:99:99:99") << m;
    EXPECT_EQ(get_mac_addr(nullptr, nullptr), 0);
}

TEST(Interfaces, FieldsNobodyAnswersStayAsTheyWere)
{
    const nvrtest::DeviceRoot &dev = proc_root();
    dev.write_file("/proc/net/route", kRoute);
    IfNetConf conf{};
    strcpy(conf.addr, "keep-addr");
    strcpy(conf.hwaddr, "keep-hw");
    strcpy(conf.gateway, "keep-gw");
    strcpy(conf.netmask, "keep-mask");
    strcpy(conf.broadcast, "keep-bc");
    conf.up = 7;
    conf.mtu = 9;
    ASSERT_EQ(if_get_netconf("nosuch0", &conf), 0);
    EXPECT_STREQ(conf.addr, "keep-addr");
    EXPECT_STREQ(conf.hwaddr, "keep-hw");
    EXPECT_STREQ(conf.gateway, "keep-gw");
    EXPECT_STREQ(conf.netmask, "keep-mask");
    EXPECT_STREQ(conf.broadcast, "keep-bc");
    EXPECT_EQ(conf.up, 7);
    EXPECT_EQ(conf.mtu, 9);

    // Without a routing table the interface is still answered, no gateway.
    ASSERT_EQ(unlink(dev.path("/proc/net/route").c_str()), 0);
    IfNetConf lo{};
    ASSERT_EQ(if_get_netconf("lo", &lo), 0);
    EXPECT_STREQ(lo.addr, "127.0.0.1");
    EXPECT_STREQ(lo.gateway, "");
}

// A simulated device names hosts in its own root only. "localhost" is in the
// machine's hosts file, so a lookup that fell through to the machine's
// resolver would answer it; other names would become queries off the machine.
TEST(Resolve, OnlyTheDeviceRootNamesHosts)
{
    const nvrtest::DeviceRoot &dev = proc_root();
    struct Case {
        const char *hosts; // the root's /etc/hosts; null: none
        const char *name;
        const char *want; // null: not resolved
    };
    const Case cases[] = {
        {"# test hosts\n127.0.0.1 localhost\n127.0.19.5  relay.example  P2P.Quorvex.Net # ours\n", P2P_SERVER_HOST,
         "127.0.19.5"},
        {"::1 p2p.quorvex.net\n10.0.0.300 p2p.quorvex.net\n127.0.19.6\tp2p.quorvex.net\n", P2P_SERVER_HOST,
         "127.0.19.6"},
        {"127.0.19.7 other.example\n", P2P_SERVER_HOST, nullptr},
        {"127.0.19.7 other.example\n", "localhost", nullptr},
        {nullptr, "localhost", nullptr},
        {nullptr, P2P_SERVER_HOST, nullptr},
        {nullptr, "127.0.19.8", "127.0.19.8"}, // an address needs no lookup
        {nullptr, "", nullptr},
    };
    for (const Case &c : cases) {
        unlink(dev.path("/etc/hosts").c_str());
        if (c.hosts)
            dev.write_file("/etc/hosts", c.hosts);
        char address[64] = "stale";
        EXPECT_EQ(p2p_resolve_host(c.name, address, sizeof address), c.want ? 0 : -1) << c.name << " in " << c.hosts;
        EXPECT_STREQ(address, c.want ? c.want : "") << c.name << " in " << c.hosts;
    }
}
