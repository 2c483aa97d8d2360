// Field tables of the analysis relays.

#include "modules/video/wire_fields.h"

#include "modules/video/wire.h"

namespace video {

// Texts the requests read without a presence check: absent is "(null)".
#define WIRE_MEMBER_NULL_TEXT(T, member, get, set) WIRE_MEMBER_NULL(T, member, get, set)

namespace {

// The region settings request fills the shared AreaBlock. channel comes from the key "chnid", and
// the four texts use the null variant. Members this table does not name are not written through
// it.
constexpr WireField kRegionSet[] = {
    WIRE_MEMBER(AreaBlock, channel, nullptr, "chnid"),
    WIRE_MEMBER(AreaBlock, enable, nullptr, "enable"),
    WIRE_MEMBER(AreaBlock, sensitivity, nullptr, "sensitivity"),
    WIRE_MEMBER(AreaBlock, objtype, nullptr, "objtype"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, region, nullptr, "region"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, polygonX, nullptr, "polygonX"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, polygonY, nullptr, "polygonY"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, copyChn, nullptr, "copyChn"),
    WIRE_MEMBER(AreaBlock, regionType, nullptr, "regionType"),
    WIRE_MEMBER(AreaBlock, regionScene, nullptr, "regionScene"),
};

// Same as the region set, with ignore_time added after sensitivity.
constexpr WireField kMotionSet[] = {
    WIRE_MEMBER(AreaBlock, channel, nullptr, "chnid"),
    WIRE_MEMBER(AreaBlock, enable, nullptr, "enable"),
    WIRE_MEMBER(AreaBlock, sensitivity, nullptr, "sensitivity"),
    WIRE_MEMBER(AreaBlock, ignore_time, nullptr, "ignore_time"),
    WIRE_MEMBER(AreaBlock, objtype, nullptr, "objtype"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, region, nullptr, "region"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, polygonX, nullptr, "polygonX"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, polygonY, nullptr, "polygonY"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, copyChn, nullptr, "copyChn"),
    WIRE_MEMBER(AreaBlock, regionType, nullptr, "regionType"),
    WIRE_MEMBER(AreaBlock, regionScene, nullptr, "regionScene"),
};

// Loitering takes time and size where the region set has sensitivity; its region, polygon, copyChn
// and type members match the region set.
constexpr WireField kLoiteringSet[] = {
    WIRE_MEMBER(AreaBlock, channel, nullptr, "chnid"),
    WIRE_MEMBER(AreaBlock, enable, nullptr, "enable"),
    WIRE_MEMBER(AreaBlock, time, nullptr, "time"),
    WIRE_MEMBER(AreaBlock, size, nullptr, "size"),
    WIRE_MEMBER(AreaBlock, objtype, nullptr, "objtype"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, region, nullptr, "region"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, polygonX, nullptr, "polygonX"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, polygonY, nullptr, "polygonY"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, copyChn, nullptr, "copyChn"),
    WIRE_MEMBER(AreaBlock, regionType, nullptr, "regionType"),
    WIRE_MEMBER(AreaBlock, regionScene, nullptr, "regionScene"),
};

// Tamper has no region or polygon members: only channel, enable, sensitivity and the copyChn text.
constexpr WireField kTamperSet[] = {
    WIRE_MEMBER(AreaBlock, channel, nullptr, "chnid"),
    WIRE_MEMBER(AreaBlock, enable, nullptr, "enable"),
    WIRE_MEMBER(AreaBlock, sensitivity, nullptr, "sensitivity"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, copyChn, nullptr, "copyChn"),
};

// Human detection takes tracks where the others have sensitivity; copyChn is again its only text.
constexpr WireField kHumanSet[] = {
    WIRE_MEMBER(AreaBlock, channel, nullptr, "chnid"),
    WIRE_MEMBER(AreaBlock, enable, nullptr, "enable"),
    WIRE_MEMBER(AreaBlock, tracks, nullptr, "tracks"),
    WIRE_MEMBER_NULL_TEXT(AreaBlock, copyChn, nullptr, "copyChn"),
};

// The getters answer region first. channel, copyChn, regionType and regionScene are set-only and
// never answered.
constexpr WireField kRegionGet[] = {
    WIRE_MEMBER(AreaBlock, region, "region", nullptr),           WIRE_MEMBER(AreaBlock, enable, "enable", nullptr),
    WIRE_MEMBER(AreaBlock, sensitivity, "sensitivity", nullptr), WIRE_MEMBER(AreaBlock, objtype, "objtype", nullptr),
    WIRE_MEMBER(AreaBlock, polygonX, "polygonX", nullptr),       WIRE_MEMBER(AreaBlock, polygonY, "polygonY", nullptr),
};

// The region get plus ignore_time, which is answered between sensitivity and objtype.
constexpr WireField kMotionGet[] = {
    WIRE_MEMBER(AreaBlock, region, "region", nullptr),
    WIRE_MEMBER(AreaBlock, enable, "enable", nullptr),
    WIRE_MEMBER(AreaBlock, sensitivity, "sensitivity", nullptr),
    WIRE_MEMBER(AreaBlock, ignore_time, "ignore_time", nullptr),
    WIRE_MEMBER(AreaBlock, objtype, "objtype", nullptr),
    WIRE_MEMBER(AreaBlock, polygonX, "polygonX", nullptr),
    WIRE_MEMBER(AreaBlock, polygonY, "polygonY", nullptr),
};

// Tamper answers just two words: no region, polygons or channel.
constexpr WireField kTamperGet[] = {
    WIRE_MEMBER(AreaBlock, enable, "enable", nullptr),
    WIRE_MEMBER(AreaBlock, sensitivity, "sensitivity", nullptr),
};

// Loitering answers time and size in the place where the region get answers sensitivity.
constexpr WireField kLoiteringGet[] = {
    WIRE_MEMBER(AreaBlock, region, "region", nullptr),     WIRE_MEMBER(AreaBlock, enable, "enable", nullptr),
    WIRE_MEMBER(AreaBlock, time, "time", nullptr),         WIRE_MEMBER(AreaBlock, size, "size", nullptr),
    WIRE_MEMBER(AreaBlock, objtype, "objtype", nullptr),   WIRE_MEMBER(AreaBlock, polygonX, "polygonX", nullptr),
    WIRE_MEMBER(AreaBlock, polygonY, "polygonY", nullptr),
};

// Answers enable and tracks only; copyChn is set-only.
constexpr WireField kHumanGet[] = {
    WIRE_MEMBER(AreaBlock, enable, "enable", nullptr),
    WIRE_MEMBER(AreaBlock, tracks, "tracks", nullptr),
};

// Left/removed has its own block type, but its request keys follow the area pattern. The two
// enables and min_time stand where the area tables have objtype.
constexpr WireField kLeftRemoveSet[] = {
    WIRE_MEMBER(LeftRemoveBlock, channel, nullptr, "chnid"),
    WIRE_MEMBER(LeftRemoveBlock, sensitivity, nullptr, "sensitivity"),
    WIRE_MEMBER(LeftRemoveBlock, left_enable, nullptr, "left_enable"),
    WIRE_MEMBER(LeftRemoveBlock, remove_enable, nullptr, "remove_enable"),
    WIRE_MEMBER(LeftRemoveBlock, min_time, nullptr, "min_time"),
    WIRE_MEMBER_NULL_TEXT(LeftRemoveBlock, region, nullptr, "region"),
    WIRE_MEMBER_NULL_TEXT(LeftRemoveBlock, polygonX, nullptr, "polygonX"),
    WIRE_MEMBER_NULL_TEXT(LeftRemoveBlock, polygonY, nullptr, "polygonY"),
    WIRE_MEMBER_NULL_TEXT(LeftRemoveBlock, copyChn, nullptr, "copyChn"),
    WIRE_MEMBER(LeftRemoveBlock, regionType, nullptr, "regionType"),
    WIRE_MEMBER(LeftRemoveBlock, regionScene, nullptr, "regionScene"),
};

// The answer order differs from the set order: region comes first and sensitivity after min_time.
// Reordering this array changes the reply.
constexpr WireField kLeftRemoveGet[] = {
    WIRE_MEMBER(LeftRemoveBlock, region, "region", nullptr),
    WIRE_MEMBER(LeftRemoveBlock, left_enable, "left_enable", nullptr),
    WIRE_MEMBER(LeftRemoveBlock, remove_enable, "remove_enable", nullptr),
    WIRE_MEMBER(LeftRemoveBlock, min_time, "min_time", nullptr),
    WIRE_MEMBER(LeftRemoveBlock, sensitivity, "sensitivity", nullptr),
    WIRE_MEMBER(LeftRemoveBlock, polygonX, "polygonX", nullptr),
    WIRE_MEMBER(LeftRemoveBlock, polygonY, "polygonY", nullptr),
};

// Only the head of the line block; the lines themselves are not in this table.
constexpr WireField kLineSet[] = {
    WIRE_MEMBER(LineBlock, channel, nullptr, "chnid"),
    WIRE_MEMBER(LineBlock, enable, nullptr, "enable"),
    WIRE_MEMBER(LineBlock, objtype, nullptr, "objtype"),
    WIRE_MEMBER_NULL_TEXT(LineBlock, copyChn, nullptr, "copyChn"),
};

// width and height are answered but never set here, while channel and copyChn are set-only.
constexpr WireField kLineGet[] = {
    WIRE_MEMBER(LineBlock, enable, "enable", nullptr),
    WIRE_MEMBER(LineBlock, width, "width", nullptr),
    WIRE_MEMBER(LineBlock, height, "height", nullptr),
    WIRE_MEMBER(LineBlock, objtype, "objtype", nullptr),
};

// Each head field goes both ways under one key, except the three trigger members, which have no
// get name and are only set.
constexpr WireField kPeopleHead[] = {
    WIRE_MEMBER(PeopleBlock, width, "width", "width"),
    WIRE_MEMBER(PeopleBlock, height, "height", "height"),
    WIRE_MEMBER(PeopleBlock, osdEnable, "osdEnable", "osdEnable"),
    WIRE_MEMBER(PeopleBlock, osdFontSize, "osdFontSize", "osdFontSize"),
    WIRE_MEMBER(PeopleBlock, osdTextPos, "osdTextPos", "osdTextPos"),
    WIRE_MEMBER(PeopleBlock, osdType, "osdType", "osdType"),
    WIRE_MEMBER(PeopleBlock, sensitivity, "sensitivity", "sensitivity"),
    WIRE_MEMBER(PeopleBlock, lineNum, "lineNum", "lineNum"),
    WIRE_MEMBER(PeopleBlock, triggerType, nullptr, "triggerType"),
    WIRE_MEMBER(PeopleBlock, triggerEnable, nullptr, "triggerEnable"),
    WIRE_MEMBER(PeopleBlock, totalAlarmEnable, nullptr, "totalAlarmEnable"),
};

// channel comes from "chnid" and is not answered by the get table below.
constexpr WireField kSettingsSet[] = {
    WIRE_MEMBER(SettingsBlock, channel, nullptr, "chnid"),
    WIRE_MEMBER(SettingsBlock, fps, nullptr, "fps"),
    WIRE_MEMBER(SettingsBlock, mode, nullptr, "mode"),
    WIRE_MEMBER(SettingsBlock, installation, nullptr, "installation"),
    WIRE_MEMBER(SettingsBlock, analysis, nullptr, "analysis"),
    WIRE_MEMBER(SettingsBlock, width, nullptr, "width"),
    WIRE_MEMBER(SettingsBlock, height, nullptr, "height"),
};

// vcaType is answered but has no set name, so a request never changes it through these tables.
constexpr WireField kSettingsGet[] = {
    WIRE_MEMBER(SettingsBlock, fps, "fps", nullptr),
    WIRE_MEMBER(SettingsBlock, mode, "mode", nullptr),
    WIRE_MEMBER(SettingsBlock, installation, "installation", nullptr),
    WIRE_MEMBER(SettingsBlock, analysis, "analysis", nullptr),
    WIRE_MEMBER(SettingsBlock, width, "width", nullptr),
    WIRE_MEMBER(SettingsBlock, height, "height", nullptr),
    WIRE_MEMBER(SettingsBlock, vcaType, "vcaType", nullptr),
};

// Like the first settings set, keyed by chnid, with the copyChn text added. The get table below
// answers neither chnid nor copyChn.
constexpr WireField kSettings2Set[] = {
    WIRE_MEMBER(Settings2Block, chnid, nullptr, "chnid"),
    WIRE_MEMBER(Settings2Block, fps, nullptr, "fps"),
    WIRE_MEMBER(Settings2Block, mode, nullptr, "mode"),
    WIRE_MEMBER(Settings2Block, installation, nullptr, "installation"),
    WIRE_MEMBER(Settings2Block, analysis, nullptr, "analysis"),
    WIRE_MEMBER(Settings2Block, width, nullptr, "width"),
    WIRE_MEMBER(Settings2Block, height, nullptr, "height"),
    WIRE_MEMBER_NULL_TEXT(Settings2Block, copyChn, nullptr, "copyChn"),
};

constexpr WireField kSettings2Get[] = {
    WIRE_MEMBER(Settings2Block, fps, "fps", nullptr),
    WIRE_MEMBER(Settings2Block, mode, "mode", nullptr),
    WIRE_MEMBER(Settings2Block, installation, "installation", nullptr),
    WIRE_MEMBER(Settings2Block, analysis, "analysis", nullptr),
    WIRE_MEMBER(Settings2Block, width, "width", nullptr),
    WIRE_MEMBER(Settings2Block, height, "height", nullptr),
};

// copyChn, lineType and lineScene are set-only, while width and height appear only in the get
// table below.
constexpr WireField kLine2Set[] = {
    WIRE_MEMBER(Line2Block, chnid, nullptr, "chnid"),
    WIRE_MEMBER(Line2Block, sensitivity, nullptr, "sensitivity"),
    WIRE_MEMBER_NULL_TEXT(Line2Block, copyChn, nullptr, "copyChn"),
    WIRE_MEMBER(Line2Block, lineType, nullptr, "lineType"),
    WIRE_MEMBER(Line2Block, lineScene, nullptr, "lineScene"),
};

// Unlike most getters here, this one answers chnid, and answers it first.
constexpr WireField kLine2Get[] = {
    WIRE_MEMBER(Line2Block, chnid, "chnid", nullptr),
    WIRE_MEMBER(Line2Block, width, "width", nullptr),
    WIRE_MEMBER(Line2Block, height, "height", nullptr),
    WIRE_MEMBER(Line2Block, sensitivity, "sensitivity", nullptr),
};

// The reset request names the channel "channel", not "chnid" as the other requests do.
constexpr WireField kClearPeopleCount[] = {
    WIRE_MEMBER(ClearPeopleCount, channel, nullptr, "channel"),
    WIRE_MEMBER(ClearPeopleCount, line, nullptr, "line"),
    WIRE_MEMBER(ClearPeopleCount, resetdb, nullptr, "resetdb"),
};

// The support reply answers support, then type.
constexpr WireField kSupportGet[] = {
    WIRE_MEMBER(SupportReply, support, "support", nullptr),
    WIRE_MEMBER(SupportReply, type, "type", nullptr),
};

} // namespace

// Defines a table and its compile-time check in one step. Each use supplies the final semicolon,
// which closes the static_assert.
#define TABLE(name, fields, T)                                                                                         \
    constexpr WireTable name = WIRE_TABLE(fields, sizeof(T));                                                          \
    static_assert(webjson::wire_fields_fit(name))

// These ten tables, five set and five get, all describe AreaBlock. They share one block size and
// differ only in which members they name.
TABLE(kRegionSetTable, kRegionSet, AreaBlock);
TABLE(kMotionSetTable, kMotionSet, AreaBlock);
TABLE(kTamperSetTable, kTamperSet, AreaBlock);
TABLE(kLoiteringSetTable, kLoiteringSet, AreaBlock);
TABLE(kHumanSetTable, kHumanSet, AreaBlock);
TABLE(kRegionGetTable, kRegionGet, AreaBlock);
TABLE(kMotionGetTable, kMotionGet, AreaBlock);
TABLE(kTamperGetTable, kTamperGet, AreaBlock);
TABLE(kLoiteringGetTable, kLoiteringGet, AreaBlock);
TABLE(kHumanGetTable, kHumanGet, AreaBlock);
// The left/removed, line, people and settings tables each take the size of their own block type.
TABLE(kLeftRemoveSetTable, kLeftRemoveSet, LeftRemoveBlock);
TABLE(kLeftRemoveGetTable, kLeftRemoveGet, LeftRemoveBlock);
TABLE(kLineSetTable, kLineSet, LineBlock);
TABLE(kLineGetTable, kLineGet, LineBlock);
TABLE(kPeopleHeadTable, kPeopleHead, PeopleBlock);
TABLE(kSettingsSetTable, kSettingsSet, SettingsBlock);
TABLE(kSettingsGetTable, kSettingsGet, SettingsBlock);
TABLE(kSettings2SetTable, kSettings2Set, Settings2Block);
TABLE(kSettings2GetTable, kSettings2Get, Settings2Block);
TABLE(kLine2SetTable, kLine2Set, Line2Block);
TABLE(kLine2GetTable, kLine2Get, Line2Block);
// The reset is set-only and has no matching get table.
TABLE(kClearPeopleCountTable, kClearPeopleCount, ClearPeopleCount);
// The support reply is get-only and has no matching set table.
TABLE(kSupportGetTable, kSupportGet, SupportReply);

} // namespace video
