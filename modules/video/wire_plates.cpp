// Field tables of the licence-plate recognition relays.

#include "modules/video/wire_plates.h"

namespace video {

namespace {

// Both key strings are the member's own spelling. Renaming a member of AnprSettingsBlock therefore
// also renames its key on the wire.
#define SETTING(member) WIRE_MEMBER(AnprSettingsBlock, member, #member, #member)
// Texts the request reads without a presence check: absent is "(null)".
#define SETTING_TEXT(member) WIRE_MEMBER_NULL(AnprSettingsBlock, member, #member, #member)

// Entries follow answer order, not struct order: the night-mode members come right after
// confidence, although the block stores them behind reserved. region, roi, preset and reserved
// have no entry here, and cur_area and in_night_mode live in kSettingsTail.
constexpr webjson::WireField kSettings[] = {
    SETTING(chnid),
    SETTING(enable),
    SETTING(resolution_width),
    SETTING(resolution_height),
    SETTING(area_x),
    SETTING(area_y),
    SETTING(area_width),
    SETTING(area_height),
    SETTING(day_night_mode_enable),
    SETTING(scene),
    SETTING(direction_enable),
    SETTING(region_enable),
    SETTING(roiid_enable),
    SETTING(process_mode),
    SETTING(repeat_check_time_value),
    SETTING(repeat_check_time_unit),
    SETTING(post_enable),
    SETTING(post_type),
    SETTING(post_tcp_port),
    SETTING_TEXT(post_http_user),
    SETTING_TEXT(post_http_password),
    SETTING_TEXT(post_http_url),
    SETTING(confidence),
    SETTING(night_mode_enable),
    SETTING(night_mode_level),
    SETTING(night_mode_starthour),
    SETTING(night_mode_startminute),
    SETTING(night_mode_stophour),
    SETTING(night_mode_stopminute),
    SETTING(night_mode_effective_mode),
};

// These two members are answered after the region list, so they sit apart from kSettings. Their
// offsets still point into the same AnprSettingsBlock.
constexpr webjson::WireField kSettingsTail[] = {
    SETTING_TEXT(cur_area),
    SETTING(in_night_mode),
};

// One roi rectangle, keyed "endY" on both sides. name is read without a presence check, like the
// settings texts.
constexpr webjson::WireField kRoi[] = {
    WIRE_MEMBER_NULL(AnprArea, name, "name", "name"),  WIRE_MEMBER(AnprArea, startX, "startX", "startX"),
    WIRE_MEMBER(AnprArea, startY, "startY", "startY"), WIRE_MEMBER(AnprArea, endX, "endX", "endX"),
    WIRE_MEMBER(AnprArea, endY, "endY", "endY"),
};

// The preset areas have always been answered with "endy".
constexpr webjson::WireField kPreset[] = {
    WIRE_MEMBER_NULL(AnprArea, name, "name", "name"),  WIRE_MEMBER(AnprArea, startX, "startX", "startX"),
    WIRE_MEMBER(AnprArea, startY, "startY", "startY"), WIRE_MEMBER(AnprArea, endX, "endX", "endX"),
    WIRE_MEMBER(AnprArea, endY, "endy", "endY"),
};

// Only the two leading words are described. The enable, cr_count and format arrays, from offset 8
// on, have no entry here.
constexpr webjson::WireField kWildcardHead[] = {
    WIRE_MEMBER(WildcardBlock, channel, "chnid", "chnid"),
    WIRE_MEMBER(WildcardBlock, filter, "filter", "filter"),
};

// These fields have no struct member and are placed by byte offset: 0, 4 and 8 are word[0],
// word[1] and word[2] of ThreeWords.
constexpr webjson::WireField kSupport[] = {
    WIRE_I32("chnid", nullptr, 0),
    WIRE_I32("vca_support", nullptr, 4),
    WIRE_I32("vca_version", nullptr, 8),
};

// The same three offsets as kSupport, used for the 6215 answer.
constexpr webjson::WireField kState[] = {
    WIRE_I32("chnid", nullptr, 0),
    WIRE_I32("state", nullptr, 4),
    WIRE_I32("zoomNumber", nullptr, 8),
};

} // namespace

// Each table is sized by the struct its offsets point into. The settings and tail tables share
// AnprSettingsBlock, and roi and preset both describe one AnprArea element.
const webjson::WireTable kAnprSettingsTable = WIRE_TABLE(kSettings, sizeof(AnprSettingsBlock));
const webjson::WireTable kAnprSettingsTailTable = WIRE_TABLE(kSettingsTail, sizeof(AnprSettingsBlock));
const webjson::WireTable kAnprRoiTable = WIRE_TABLE(kRoi, sizeof(AnprArea));
const webjson::WireTable kAnprPresetTable = WIRE_TABLE(kPreset, sizeof(AnprArea));
const webjson::WireTable kWildcardHeadTable = WIRE_TABLE(kWildcardHead, sizeof(WildcardBlock));
const webjson::WireTable kAnprSupportTable = WIRE_TABLE(kSupport, sizeof(ThreeWords));
const webjson::WireTable kAnprStateTable = WIRE_TABLE(kState, sizeof(ThreeWords));

// Compile-time checks by wire_fields_fit of the settings, tail and three-word tables against their
// struct sizes.
static_assert(webjson::wire_fields_fit(WIRE_TABLE(kSettings, sizeof(AnprSettingsBlock))));
static_assert(webjson::wire_fields_fit(WIRE_TABLE(kSettingsTail, sizeof(AnprSettingsBlock))));
static_assert(webjson::wire_fields_fit(WIRE_TABLE(kSupport, sizeof(ThreeWords))));
static_assert(webjson::wire_fields_fit(WIRE_TABLE(kState, sizeof(ThreeWords))));

} // namespace video
