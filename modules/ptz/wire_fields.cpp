#include "modules/ptz/wire_fields.h"

#include "modules/ptz/wire.h"

namespace ptz {
namespace {

using webjson::WireField;

#define BASIC(member) WIRE_MEMBER(PtzBasic, member, #member, #member)

constexpr WireField kPtzBasic[] = {
    WIRE_MEMBER(PtzBasic, status, "status", nullptr), // 0 in requests
    BASIC(chnId),
    BASIC(zoomStatus),
    BASIC(panTiltStatus),
    BASIC(presetStatus),
    BASIC(patrolStatus),
    BASIC(patternStatus),
    BASIC(autoScanStatus),
    BASIC(presetFreezing),
    BASIC(presetSpeed),
    BASIC(manualSpeed),
    BASIC(patrolRecovering),
    BASIC(patrolRecoveryTime),
    BASIC(focusMode),
    BASIC(minFocusDistance),
    BASIC(resumeTime),
    BASIC(fanWorkingMode),
};

#undef BASIC

} // namespace

const WireTable kPtzBasicTable = WIRE_TABLE(kPtzBasic, sizeof(PtzBasic));
static_assert(webjson::wire_fields_fit(WIRE_TABLE(kPtzBasic, sizeof(PtzBasic))));

} // namespace ptz
