#include "modules/status/wire_fields.h"

#include "modules/status/wire.h"

namespace status {
namespace {

using webjson::WireField;

#define GET(T, member) WIRE_MEMBER(T, member, #member, nullptr)

constexpr WireField kDiskUsage[] = {GET(DiskUsage, total), GET(DiskUsage, free), GET(DiskUsage, used)};

constexpr WireField kNetIf[] = {
    GET(NetIf, ifname),    GET(NetIf, id),         GET(NetIf, state),      GET(NetIf, speedMode),
    GET(NetIf, duplex),    GET(NetIf, enable),     GET(NetIf, dhcpEnable), GET(NetIf, ipAddr),
    GET(NetIf, MAC),       GET(NetIf, primaryDNS), GET(NetIf, secondDNS),  GET(NetIf, gateway),
    GET(NetIf, netmask),   GET(NetIf, mtu),        GET(NetIf, ip6mode),    GET(NetIf, ip6address),
    GET(NetIf, ip6prefix), GET(NetIf, ip6gateway),
};

constexpr WireField kNetTraffic[] = {
    GET(NetTraffic, id),
    GET(NetTraffic, ifname),
    GET(NetTraffic, RxSpeed),
    GET(NetTraffic, TxSpeed),
};

constexpr WireField kOnlineUser[] = {
    GET(OnlineUser, userName),
    GET(OnlineUser, userLevel),
    GET(OnlineUser, ipaddr),
    GET(OnlineUser, loginTime),
};

#undef GET

constexpr WireTable kDiskUsageT = WIRE_TABLE(kDiskUsage, sizeof(DiskUsage));
constexpr WireTable kNetIfT = WIRE_TABLE(kNetIf, sizeof(NetIf));
constexpr WireTable kNetTrafficT = WIRE_TABLE(kNetTraffic, sizeof(NetTraffic));
constexpr WireTable kOnlineUserT = WIRE_TABLE(kOnlineUser, sizeof(OnlineUser));
static_assert(webjson::wire_fields_fit(kDiskUsageT) && webjson::wire_fields_fit(kNetIfT) &&
              webjson::wire_fields_fit(kNetTrafficT) && webjson::wire_fields_fit(kOnlineUserT));

} // namespace

const WireTable kDiskUsageTable = kDiskUsageT;
const WireTable kNetIfTable = kNetIfT;
const WireTable kNetTrafficTable = kNetTrafficT;
const WireTable kOnlineUserTable = kOnlineUserT;

} // namespace status
