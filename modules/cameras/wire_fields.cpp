#include "modules/cameras/wire_fields.h"

#include "frontend/json_util.h"
#include "modules/cameras/wire.h"

#include <cstring>

namespace cameras {

using namespace webjson;

void fields_to_json(json_object *out, const uint8_t *rec, size_t base, const WireField *fields, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const WireField &f = fields[i];
        if (f.get_key == nullptr)
            continue;
        const uint8_t *at = rec + base + f.offset;
        if (f.type == FieldType::Int32) {
            int32_t value;
            memcpy(&value, at, sizeof value);
            add_int(out, f.get_key, value);
        } else {
            json_object_object_add(out, f.get_key, text_field(at, f.width));
        }
    }
}

void fields_from_json(json_object *in, uint8_t *rec, size_t base, const WireField *fields, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const WireField &f = fields[i];
        if (f.set_key == nullptr)
            continue;
        uint8_t *at = rec + base + f.offset;
        if (f.type == FieldType::Int32) {
            int32_t value = get_int(in, f.set_key);
            memcpy(at, &value, sizeof value);
        } else {
            copy_text(reinterpret_cast<char *>(at), f.width, get_text(in, f.set_key, ""));
        }
    }
}

#define I32(get, set, off) {get, set, off, FieldType::Int32, 4}
#define TXT(get, set, off, width) {get, set, off, FieldType::Text, width}

// Offsets within the 228-byte image-enhancement block.
constexpr WireField kEnhance[] = {
    I32("smartir", "smartir", 0),
    I32("whiteblance", "whiteblance", 4),
    I32("focusmode", "focusmode", 8),
    I32("antiblurry", "antiblurry", 12),
    I32("wdrenable", "wdrenable", 16),
    I32("wdrlevel", "wdrlevel", 20),
    I32("wdrstarthour", "wdrstarthour", 24),
    I32("wdrstartminute", "wdrstartminute", 28),
    I32("wdrstophour", "wdrstophour", 32),
    I32("wdrstopminute", "wdrstopminute", 36),
    I32("regiontype", "regiontype", 40),
    I32("hlcmode", "hlcmode", 44),
    I32("exclude", "exclude", 48),
    I32("exposemode", "exposemode", 52),
    TXT("exposeregion", "exposeregion", 56, 64),
    I32(nullptr, "modelType", 120),
    I32("imageschemode", "imageschemode", 124),
    I32("hlcday", "hlcday", 128),
    I32("hlcnight", "hlcnight", 132),
    I32("redgain", "redgain", 136),
    I32("bluegain", "bluegain", 140),
    I32("defogmode", "defogmode", 144),
    I32("defoglevel", "defoglevel", 148),
    I32("dismode", nullptr, 152),
    I32("exposetime", "exposetime", 156),
    I32("exposegain", "exposegain", 160),
    I32("wdraflevel", "aflevel", 164),
    I32("hlclevel", "hlclevel", 168),
    I32("exposurectrl", nullptr, 172),
    I32("enblur", "enblur", 176),
    I32("deblur", "deblur", 180),
    TXT("sdkversion", nullptr, 184, 32),
    I32("lensType", "lensType", 216),
    I32("reduceVideoStuttering", "reduceVideoStuttering", 220),
};
const WireField *const kImageEnhanceFields = kEnhance;
const size_t kImageEnhanceFieldCount = count_of(kEnhance);

// Offsets within the 360-byte image-display record (get reply and set payload).
constexpr WireField kDisplay[] = {
    I32("id", "id", 0),
    I32("colorkiller", "colorkiller", 4),
    I32("modestarthour", "modestarthour", 8),
    I32("modestartminute", "modestartminute", 12),
    I32("modestophour", "modestophour", 16),
    I32("modestopminute", "modestopminute", 20),
    I32("exposurectrl", "exposurectrl", 24),
    I32("lighttype", "lighttype", 28),
    I32("mirctrl", "mirctrl", 32),
    I32("localdisplay", "localdisplay", 36),
    I32("ircutaddaytonight", "ircutaddaytonight", 40),
    I32("ircutadnighttoday", "ircutadnighttoday", 44),
    I32("corridormode", "corridormode", 48),
    I32("imagerotation", "imagerotation", 52),
    I32(nullptr, "saveCorridor", 56),
    I32("smartIRType", "smartIRType", 64),
    I32("nearIRLevel", "nearIRLevel", 68),
    I32("farIRLevel", "farIRLevel", 72),
    I32("midIRLevel", "midIRLevel", 76),
    I32("lencorrect", "lencorrect", 80),
    I32("smartIrMath", nullptr, 84),
    I32("smartIrLimit", nullptr, 88),
    TXT("chipninterface", nullptr, 92, 64),
    I32("nearSmartirValue", nullptr, 156),
    I32("farSmartirValue", nullptr, 160),
    I32("midSmartirValue", nullptr, 164),
    I32("lenCorrectType", nullptr, 168),
    I32("fovadjust", "fovadjust", 172),
    TXT("sensortype", nullptr, 176, 16),
    TXT("productmodel", nullptr, 192, 32),
    TXT("softversion", nullptr, 224, 32),
    I32("smokeddomecover", "smokeddomecover", 256),
    I32("smartwhitestrength", "whiteLedLevel", 260),
    I32("dnRefocus", "dnRefocus", 264),
    TXT("sdkversion", nullptr, 268, 32),
    I32("structuretype", nullptr, 300),
    I32("keepCorrectAspectRatio", "keepCorrectAspectRatio", 304),
    I32("dayNightSens", "dayNightSens", 308),
    I32("nightDaySens", "nightDaySens", 312),
    I32("zoomLimit", "zoomLimit", 316),
    I32(nullptr, "whiteledLightCtrl", 324),
    I32(nullptr, "whiteledSensitivity", 328),
    I32(nullptr, "whiteledDelay", 332),
    I32(nullptr, "whiteledStart", 336),
    I32(nullptr, "whiteledStop", 340),
    I32(nullptr, "whiteledBrightnessCtrl", 344),
    I32(nullptr, "whiteledBrightness", 348),
};
const WireField *const kImageDisplayFields = kDisplay;
const size_t kImageDisplayFieldCount = count_of(kDisplay);

#undef I32
#undef TXT

// Every field must lie inside its block.
static_assert([] {
    for (const WireField &f : kEnhance)
        if (f.offset + f.width > IMAGE_ENHANCE_BLOCK)
            return false;
    return true;
}());
static_assert([] {
    for (const WireField &f : kDisplay)
        if (f.offset + f.width > IMAGE_DISPLAY_RECORD)
            return false;
    return true;
}());

} // namespace cameras
