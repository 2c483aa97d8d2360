// Field tables of the camera OSD and privacy-mask relays.

#include "modules/video/wire_osd.h"

namespace video {

namespace {

// Leaves out the channel string, the reserved bytes, the area array and delMask. Each area is
// filled separately through kMaskAreaSetTable.
constexpr webjson::WireField kMaskSet[] = {
    WIRE_MEMBER(MaskSetBlock, enable, nullptr, "enable"),
    WIRE_MEMBER(MaskSetBlock, cgiSdkFlag, nullptr, "cgiSdkFlag"),
    WIRE_MEMBER(MaskSetBlock, num, nullptr, "num"),
    WIRE_MEMBER(MaskSetBlock, areaMaskEnable, nullptr, "areaMaskEnable"),
    WIRE_MEMBER(MaskSetBlock, mosaicSupport, nullptr, "mosaicSupport"),
    WIRE_MEMBER(MaskSetBlock, mosaicNum, nullptr, "mosaicNum"),
};

// #member turns the member name into the key, so each area field uses its own name on both sides.
#define AREA(member) WIRE_MEMBER(MaskArea, member, #member, #member)
// Nine fields per area. Only name, the text, uses the null variant.
constexpr webjson::WireField kMaskAreaSet[] = {
    AREA(area_id),    AREA(enable),     AREA(start_x),
    AREA(start_y),    AREA(area_width), AREA(area_height),
    AREA(fill_color), AREA(ratio),      WIRE_MEMBER_NULL(MaskArea, name, "name", "name"),
};

// MASK entries are get-only. The texts sdkversion and colorList are answered among the words, in
// this order rather than struct order.
#define MASK(member) WIRE_MEMBER(MaskReplyBlock, member, #member, nullptr)
constexpr webjson::WireField kMaskReply[] = {
    MASK(id),         MASK(num),       MASK(maxPtzZoomRatio), MASK(areaEnable), MASK(enable),       MASK(sdkversion),
    MASK(cgiSdkFlag), MASK(colorList), MASK(mosaicSupport),   MASK(mosaicNum),  MASK(colorSupport), MASK(maxMaskSum),
};

// OSD entries use the member name as the key both ways; text_name_sub is the only field spelled
// out with the null variant.
#define OSD(member) WIRE_MEMBER(CameraOsdBlock, member, #member, #member)
constexpr webjson::WireField kCameraOsdSet[] = {
    OSD(ch),
    OSD(enable_text),
    OSD(text_name),
    OSD(textpos),
    OSD(enable_date),
    OSD(datepos),
    OSD(dateformat),
    OSD(fontSize),
    OSD(enable_text_sub),
    WIRE_MEMBER_NULL(CameraOsdBlock, text_name_sub, "text_name_sub", "text_name_sub"),
    OSD(textpos_sub),
    OSD(enable_date_sub),
    OSD(datepos_sub),
    OSD(dateformat_sub),
    OSD(fontSizeSub),
    OSD(type),
};

// The getter answers neither ch, fontSize, fontSizeSub nor type; those are only set.
constexpr webjson::WireField kCameraOsdGet[] = {
    OSD(enable_text), OSD(text_name),       OSD(textpos),         OSD(enable_date),
    OSD(datepos),     OSD(dateformat),      OSD(enable_text_sub), OSD(text_name_sub),
    OSD(textpos_sub), OSD(enable_date_sub), OSD(datepos_sub),     OSD(dateformat_sub),
};

} // namespace

// Each table takes the size of its whole block, e.g. 2904 bytes for the mask-set block, not the
// size of the named members alone.
const webjson::WireTable kMaskSetTable = WIRE_TABLE(kMaskSet, sizeof(MaskSetBlock));
const webjson::WireTable kMaskAreaSetTable = WIRE_TABLE(kMaskAreaSet, sizeof(MaskArea));
const webjson::WireTable kMaskReplyTable = WIRE_TABLE(kMaskReply, sizeof(MaskReplyBlock));
const webjson::WireTable kCameraOsdSetTable = WIRE_TABLE(kCameraOsdSet, sizeof(CameraOsdBlock));
const webjson::WireTable kCameraOsdGetTable = WIRE_TABLE(kCameraOsdGet, sizeof(CameraOsdBlock));

} // namespace video
