/*
 * Builds the field tables that map the members of PtzBasic, PtzCommand and TourControl to JSON
 * keys. Each WIRE_MEMBER row names a member, the key it is answered under and the key it is filled
 * from, and a nullptr leaves that direction out. Each table is wrapped with its record's size and
 * checked at compile time by webjson::wire_fields_fit.
 */
#include "modules/ptz/wire_fields.h"

#include "modules/ptz/wire.h"

namespace ptz {
namespace {

using webjson::WireField;

// BASIC uses the member's own name as both keys, so renaming a member renames its JSON keys too.
#define BASIC(member) WIRE_MEMBER(PtzBasic, member, #member, #member)

// Every row except status is both answered and filled under the member's own name.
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

// Request-only: no row has an answer key, and chn is filled from "channelId" rather than from its
// own name.
constexpr WireField kPtzCommand[] = {
    WIRE_MEMBER(PtzCommand, chn, nullptr, "channelId"),
    WIRE_MEMBER(PtzCommand, action, nullptr, "action"),
    WIRE_MEMBER(PtzCommand, panSpeed, nullptr, "panSpeed"),
    WIRE_MEMBER(PtzCommand, tiltSpeed, nullptr, "tiltSpeed"),
    WIRE_MEMBER(PtzCommand, zoomSpeed, nullptr, "zoomSpeed"),
    WIRE_MEMBER(PtzCommand, focusSpeed, nullptr, "focusSpeed"),
    WIRE_MEMBER(PtzCommand, fisheyeType, nullptr, "fisheyeType"),
    WIRE_MEMBER(PtzCommand, streamId, nullptr, "streamId"),
};

// Also request-only, but here each key matches its member's name.
constexpr WireField kTourControl[] = {
    WIRE_MEMBER(TourControl, chn, nullptr, "chn"),
    WIRE_MEMBER(TourControl, tourid, nullptr, "tourid"),
    WIRE_MEMBER(TourControl, fisheyeType, nullptr, "fisheyeType"),
    WIRE_MEMBER(TourControl, streamId, nullptr, "streamId"),
};

} // namespace

// Each table is built a second time inside its static_assert, because a non-constexpr const object
// of class type cannot be used in a constant expression.
const WireTable kPtzBasicTable = WIRE_TABLE(kPtzBasic, sizeof(PtzBasic));
static_assert(webjson::wire_fields_fit(WIRE_TABLE(kPtzBasic, sizeof(PtzBasic))));
const WireTable kPtzCommandTable = WIRE_TABLE(kPtzCommand, sizeof(PtzCommand));
static_assert(webjson::wire_fields_fit(WIRE_TABLE(kPtzCommand, sizeof(PtzCommand))));
const WireTable kTourControlTable = WIRE_TABLE(kTourControl, sizeof(TourControl));
static_assert(webjson::wire_fields_fit(WIRE_TABLE(kTourControl, sizeof(TourControl))));

} // namespace ptz
