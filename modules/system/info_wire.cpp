/*
 * Maps the system info reply's members to JSON names in one table, which is checked while
 * building.
 */
#include "modules/system/info_wire.h"

namespace {

// Each JSON name repeats its member's spelling exactly, masRs485 included, so the browser sees the
// reply's own names.
constexpr webjson::WireField kSysInfoResource[] = {
    WIRE_MEMBER(SysInfoReply, displayNum, "displayNum", nullptr),
    WIRE_MEMBER(SysInfoReply, maxAudioOut, "maxAudioOut", nullptr),
    WIRE_MEMBER(SysInfoReply, maxNetworkLan, "maxNetworkLan", nullptr),
    WIRE_MEMBER(SysInfoReply, maxSensor, "maxSensor", nullptr),
    WIRE_MEMBER(SysInfoReply, maxAlarm, "maxAlarm", nullptr),
    WIRE_MEMBER(SysInfoReply, maxCameras, "maxCameras", nullptr),
    WIRE_MEMBER(SysInfoReply, masRs485, "masRs485", nullptr),
};

} // namespace

constexpr webjson::WireTable kSysInfoResourceTable = WIRE_TABLE(kSysInfoResource, sizeof(SysInfoReply));
// A table that wire_fields_fit rejects stops the build rather than failing at run time.
static_assert(webjson::wire_fields_fit(kSysInfoResourceTable));
