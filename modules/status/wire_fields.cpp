/*
 * Builds the compile-time field tables the JSON layer uses to copy status and alarm records to and
 * from wire objects, one member per key in the order the keys are emitted. GET makes each key the
 * member's own spelling, so renaming a member also renames its key. Each array is then wrapped
 * with the size of its struct, and the wrapped tables are copied into the exported globals the
 * header declares, which reply builders hand to the shared field walker.
 */
#include "modules/status/wire_fields.h"

#include "modules/status/wire.h"
#include "store/records/alarms.h"

namespace status {
namespace {

using webjson::WireField;

// Stringizing the member is what ties key to member; a key that must differ from the member is
// written out with WIRE_MEMBER directly.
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

constexpr WireField kStreamState[] = {
    GET(StreamState, framerate),
    GET(StreamState, bitrate),
    GET(StreamState, connection),
    GET(StreamState, connectStatus),
};

constexpr WireField kAlarmIn[] = {GET(alarm_in, id), GET(alarm_in, name), GET(alarm_in, type)};

// The last row keeps the member durationTime but emits and reads it under the key "duration".
constexpr WireField kAlarmOut[] = {
    GET(alarm_out, id),
    GET(alarm_out, name),
    GET(alarm_out, type),
    WIRE_MEMBER(alarm_out, durationTime, "duration", nullptr),
};

#undef GET

constexpr WireTable kDiskUsageT = WIRE_TABLE(kDiskUsage, sizeof(DiskUsage));
constexpr WireTable kNetIfT = WIRE_TABLE(kNetIf, sizeof(NetIf));
constexpr WireTable kNetTrafficT = WIRE_TABLE(kNetTraffic, sizeof(NetTraffic));
constexpr WireTable kOnlineUserT = WIRE_TABLE(kOnlineUser, sizeof(OnlineUser));
constexpr WireTable kStreamStateT = WIRE_TABLE(kStreamState, sizeof(StreamState));
constexpr WireTable kAlarmInT = WIRE_TABLE(kAlarmIn, sizeof(alarm_in));
constexpr WireTable kAlarmOutT = WIRE_TABLE(kAlarmOut, sizeof(alarm_out));
// Runs at compile time, so a table whose fields no longer fit its struct stops the build; it
// covers the disk usage, interface, traffic and online user tables.
static_assert(webjson::wire_fields_fit(kDiskUsageT) && webjson::wire_fields_fit(kNetIfT) &&
              webjson::wire_fields_fit(kNetTrafficT) && webjson::wire_fields_fit(kOnlineUserT));

} // namespace

// Plain const copies give the tables the header's external names while the constexpr originals
// stay private to this file.
const WireTable kDiskUsageTable = kDiskUsageT;
const WireTable kNetIfTable = kNetIfT;
const WireTable kNetTrafficTable = kNetTrafficT;
const WireTable kOnlineUserTable = kOnlineUserT;
const WireTable kStreamStateTable = kStreamStateT;
const WireTable kAlarmInTable = kAlarmInT;
const WireTable kAlarmOutTable = kAlarmOutT;

} // namespace status
