#pragma once
// Daemon payloads and replies of the camera OSD and privacy-mask relays.

#include <cstddef>
#include <cstdint>

namespace video {

inline constexpr int kMaskAreaNum = 28;

// One privacy-mask area as the mask-set block and the mask reply carry it.
struct MaskArea {
    int32_t area_id;
    int32_t enable;
    int32_t start_x;
    int32_t start_y;
    int32_t area_width;
    int32_t area_height;
    int32_t fill_color;
    int32_t ratio;
    char name[64];
};
static_assert(sizeof(MaskArea) == 96);

// Privacy masks set on the channels of the channel string (2509).
struct MaskSetBlock {
    char channel[64]; // '0' or '1' per channel, no terminator
    char reserved0[12];
    int32_t enable;
    int32_t num;
    int32_t cgiSdkFlag;
    char reserved1[36];
    int32_t areaMaskEnable;
    char reserved2[64];
    MaskArea area[kMaskAreaNum];
    int32_t mosaicSupport;
    int32_t mosaicNum;
    int64_t delMask;
    char reserved3[8];
};
static_assert(sizeof(MaskSetBlock) == 2904);
static_assert(offsetof(MaskSetBlock, enable) == 76);
static_assert(offsetof(MaskSetBlock, num) == 80);
static_assert(offsetof(MaskSetBlock, cgiSdkFlag) == 84);
static_assert(offsetof(MaskSetBlock, areaMaskEnable) == 124);
static_assert(offsetof(MaskSetBlock, area) == 192);
static_assert(offsetof(MaskSetBlock, mosaicSupport) == 2880);
static_assert(offsetof(MaskSetBlock, mosaicNum) == 2884);
static_assert(offsetof(MaskSetBlock, delMask) == 2888);

// A camera's privacy masks (2502 reply 7502, one record per camera).
struct MaskReplyBlock {
    int32_t id;
    int32_t enable;
    int32_t num;
    int32_t cgiSdkFlag;
    char sdkversion[32];
    int32_t maxPtzZoomRatio;
    int32_t areaEnable;
    char colorList[64];
    MaskArea area[kMaskAreaNum];
    int32_t mosaicSupport;
    int32_t mosaicNum;
    char reserved[8];
    int32_t colorSupport;
    int32_t maxMaskSum;
};
static_assert(sizeof(MaskReplyBlock) == 2832);
static_assert(offsetof(MaskReplyBlock, sdkversion) == 16);
static_assert(offsetof(MaskReplyBlock, maxPtzZoomRatio) == 48);
static_assert(offsetof(MaskReplyBlock, colorList) == 56);
static_assert(offsetof(MaskReplyBlock, area) == 120);
static_assert(offsetof(MaskReplyBlock, mosaicSupport) == 2808);
static_assert(offsetof(MaskReplyBlock, colorSupport) == 2824);
static_assert(offsetof(MaskReplyBlock, maxMaskSum) == 2828);

// The camera's OSD texts (3210, and 3211 reply 8211).
struct CameraOsdBlock {
    int32_t ch;
    int32_t enable_text;
    char text_name[256];
    int32_t textpos;
    int32_t enable_date;
    int32_t datepos;
    int32_t dateformat;
    int32_t fontSize;
    int32_t enable_text_sub;
    char text_name_sub[256];
    int32_t textpos_sub;
    int32_t enable_date_sub;
    int32_t datepos_sub;
    int32_t dateformat_sub;
    int32_t fontSizeSub;
    char reserved[280];
    int32_t type;
};
static_assert(sizeof(CameraOsdBlock) == 848);
static_assert(offsetof(CameraOsdBlock, text_name) == 8);
static_assert(offsetof(CameraOsdBlock, textpos) == 264);
static_assert(offsetof(CameraOsdBlock, fontSize) == 280);
static_assert(offsetof(CameraOsdBlock, enable_text_sub) == 284);
static_assert(offsetof(CameraOsdBlock, text_name_sub) == 288);
static_assert(offsetof(CameraOsdBlock, textpos_sub) == 544);
static_assert(offsetof(CameraOsdBlock, fontSizeSub) == 560);
static_assert(offsetof(CameraOsdBlock, type) == 844);

} // namespace video

#include "json/fields.h"

namespace video {

// Mask-set block members taken as they stand (delMask apart: only when present).
extern const webjson::WireTable kMaskSetTable;
// One area of the mask-set block from its request object.
extern const webjson::WireTable kMaskAreaSetTable;
// The head of a mask reply record, in answer order.
extern const webjson::WireTable kMaskReplyTable;
// The camera OSD block from "/6996", and its answered members ("/6997").
extern const webjson::WireTable kCameraOsdSetTable;
extern const webjson::WireTable kCameraOsdGetTable;

} // namespace video
