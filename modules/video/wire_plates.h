#pragma once
// Daemon payloads and replies of the licence-plate recognition relays.

#include <cstddef>
#include <cstdint>

namespace video {

inline constexpr int kWildcardNum = 9;

// Plate-format wildcards (1207 reply 6207, 1208).
struct WildcardBlock {
    int32_t channel;
    int32_t filter;
    int32_t enable[kWildcardNum];
    int32_t cr_count[kWildcardNum];
    char format[kWildcardNum][16];
};
static_assert(sizeof(WildcardBlock) == 224);
static_assert(offsetof(WildcardBlock, enable) == 8);
static_assert(offsetof(WildcardBlock, cr_count) == 44);
static_assert(offsetof(WildcardBlock, format) == 80);

// A named rectangle of the recognition settings.
struct AnprArea {
    char name[64];
    int32_t startX;
    int32_t startY;
    int32_t endX;
    int32_t endY;
};
static_assert(sizeof(AnprArea) == 80);

// Recognition settings (3289 reply 8289, 3290).
struct AnprSettingsBlock {
    int32_t chnid;
    int32_t enable;
    int32_t resolution_width;
    int32_t resolution_height;
    int32_t area_x;
    int32_t area_y;
    int32_t area_width;
    int32_t area_height;
    int32_t day_night_mode_enable;
    int32_t scene;
    int32_t direction_enable;
    int32_t region_enable;
    int32_t roiid_enable;
    int32_t process_mode;
    int32_t repeat_check_time_value;
    int32_t repeat_check_time_unit;
    int32_t post_enable;
    int32_t post_type;
    int32_t post_tcp_port;
    char post_http_user[64];
    char post_http_password[64];
    char post_http_url[512];
    int32_t confidence;
    char region[32][32];
    char cur_area[32];
    int32_t in_night_mode;
    AnprArea roi[4];
    AnprArea preset[4][4];
    char reserved[264];
    int32_t night_mode_enable;
    int32_t night_mode_level;
    int32_t night_mode_starthour;
    int32_t night_mode_startminute;
    int32_t night_mode_stophour;
    int32_t night_mode_stopminute;
    int32_t night_mode_effective_mode;
};
static_assert(sizeof(AnprSettingsBlock) == 3672);
static_assert(offsetof(AnprSettingsBlock, scene) == 36);
static_assert(offsetof(AnprSettingsBlock, repeat_check_time_unit) == 60);
static_assert(offsetof(AnprSettingsBlock, post_tcp_port) == 72);
static_assert(offsetof(AnprSettingsBlock, post_http_user) == 76);
static_assert(offsetof(AnprSettingsBlock, post_http_password) == 140);
static_assert(offsetof(AnprSettingsBlock, post_http_url) == 204);
static_assert(offsetof(AnprSettingsBlock, confidence) == 716);
static_assert(offsetof(AnprSettingsBlock, region) == 720);
static_assert(offsetof(AnprSettingsBlock, cur_area) == 1744);
static_assert(offsetof(AnprSettingsBlock, in_night_mode) == 1776);
static_assert(offsetof(AnprSettingsBlock, roi) == 1780);
static_assert(offsetof(AnprSettingsBlock, preset) == 2100);
static_assert(offsetof(AnprSettingsBlock, reserved) == 3380);
static_assert(offsetof(AnprSettingsBlock, night_mode_enable) == 3644);
static_assert(offsetof(AnprSettingsBlock, night_mode_stopminute) == 3664);
static_assert(offsetof(AnprSettingsBlock, night_mode_effective_mode) == 3668);

// Three-word replies: 8293 (chnid, vca_support, vca_version) and 6215
// (chnid, state, zoomNumber).
struct ThreeWords {
    int32_t word[3];
};
static_assert(sizeof(ThreeWords) == 12);

} // namespace video

#include "json/fields.h"

namespace video {

// Recognition settings: the members named one for one, in answer order,
// and the two answered after the region list.
extern const webjson::WireTable kAnprSettingsTable;
extern const webjson::WireTable kAnprSettingsTailTable;
// An roi rectangle ("endY") and a preset area (answered as "endy").
extern const webjson::WireTable kAnprRoiTable;
extern const webjson::WireTable kAnprPresetTable;
// The wildcard block's head: "chnid", "filter".
extern const webjson::WireTable kWildcardHeadTable;
// 8293 and 6215 answers.
extern const webjson::WireTable kAnprSupportTable;
extern const webjson::WireTable kAnprStateTable;

} // namespace video
