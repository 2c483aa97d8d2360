// Field tables of the camera relays whose blocks have no struct of their
// own: offsets within the block, as the camera reports and takes them.

#include "modules/cameras/wire_fields.h"

#include "modules/cameras/wire.h"

namespace cameras {

// Offsets within the 228-byte image-enhancement block.
constexpr WireField kEnhance[] = {
    WIRE_I32("smartir", "smartir", 0),
    WIRE_I32("whiteblance", "whiteblance", 4),
    WIRE_I32("focusmode", "focusmode", 8),
    WIRE_I32("antiblurry", "antiblurry", 12),
    WIRE_I32("wdrenable", "wdrenable", 16),
    WIRE_I32("wdrlevel", "wdrlevel", 20),
    WIRE_I32("wdrstarthour", "wdrstarthour", 24),
    WIRE_I32("wdrstartminute", "wdrstartminute", 28),
    WIRE_I32("wdrstophour", "wdrstophour", 32),
    WIRE_I32("wdrstopminute", "wdrstopminute", 36),
    WIRE_I32("regiontype", "regiontype", 40),
    WIRE_I32("hlcmode", "hlcmode", 44),
    WIRE_I32("exclude", "exclude", 48),
    WIRE_I32("exposemode", "exposemode", 52),
    WIRE_TEXT("exposeregion", "exposeregion", 56, 64),
    WIRE_I32(nullptr, "modelType", 120),
    WIRE_I32("imageschemode", "imageschemode", 124),
    WIRE_I32("hlcday", "hlcday", 128),
    WIRE_I32("hlcnight", "hlcnight", 132),
    WIRE_I32("redgain", "redgain", 136),
    WIRE_I32("bluegain", "bluegain", 140),
    WIRE_I32("defogmode", "defogmode", 144),
    WIRE_I32("defoglevel", "defoglevel", 148),
    WIRE_I32("dismode", nullptr, 152),
    WIRE_I32("exposetime", "exposetime", 156),
    WIRE_I32("exposegain", "exposegain", 160),
    WIRE_I32("wdraflevel", "aflevel", 164),
    WIRE_I32("hlclevel", "hlclevel", 168),
    WIRE_I32("exposurectrl", nullptr, 172),
    WIRE_I32("enblur", "enblur", 176),
    WIRE_I32("deblur", "deblur", 180),
    WIRE_TEXT("sdkversion", nullptr, 184, 32),
    WIRE_I32("lensType", "lensType", 216),
    WIRE_I32("reduceVideoStuttering", "reduceVideoStuttering", 220),
};
// Each WIRE_I32 row gives the answer key, the request key and the byte offset; WIRE_TEXT adds the
// text length. A null answer key (modelType) means the value is only taken from a request. A null
// request key (dismode, exposurectrl, sdkversion) means it is only answered. wdraflevel is
// answered under that name but read from "aflevel". The last row ends at 224, so bytes 224..227 of
// the block have no key.
constexpr WireTable kImageEnhanceTable = WIRE_TABLE(kEnhance, IMAGE_ENHANCE_BLOCK);
// Checked at compile time by webjson::wire_fields_fit; a table it rejects stops the build.
static_assert(webjson::wire_fields_fit(kImageEnhanceTable));

// Offsets within the 360-byte image-display record (get reply and set payload).
constexpr WireField kDisplay[] = {
    WIRE_I32("id", "id", 0),
    WIRE_I32("colorkiller", "colorkiller", 4),
    WIRE_I32("modestarthour", "modestarthour", 8),
    WIRE_I32("modestartminute", "modestartminute", 12),
    WIRE_I32("modestophour", "modestophour", 16),
    WIRE_I32("modestopminute", "modestopminute", 20),
    WIRE_I32("exposurectrl", "exposurectrl", 24),
    WIRE_I32("lighttype", "lighttype", 28),
    WIRE_I32("mirctrl", "mirctrl", 32),
    WIRE_I32("localdisplay", "localdisplay", 36),
    WIRE_I32("ircutaddaytonight", "ircutaddaytonight", 40),
    WIRE_I32("ircutadnighttoday", "ircutadnighttoday", 44),
    WIRE_I32("corridormode", "corridormode", 48),
    WIRE_I32("imagerotation", "imagerotation", 52),
    WIRE_I32(nullptr, "saveCorridor", 56),
    WIRE_I32("smartIRType", "smartIRType", 64),
    WIRE_I32("nearIRLevel", "nearIRLevel", 68),
    WIRE_I32("farIRLevel", "farIRLevel", 72),
    WIRE_I32("midIRLevel", "midIRLevel", 76),
    WIRE_I32("lencorrect", "lencorrect", 80),
    WIRE_I32("smartIrMath", nullptr, 84),
    WIRE_I32("smartIrLimit", nullptr, 88),
    WIRE_TEXT("chipninterface", nullptr, 92, 64),
    WIRE_I32("nearSmartirValue", nullptr, 156),
    WIRE_I32("farSmartirValue", nullptr, 160),
    WIRE_I32("midSmartirValue", nullptr, 164),
    WIRE_I32("lenCorrectType", nullptr, 168),
    WIRE_I32("fovadjust", "fovadjust", 172),
    WIRE_TEXT("sensortype", nullptr, 176, 16),
    WIRE_TEXT("productmodel", nullptr, 192, 32),
    WIRE_TEXT("softversion", nullptr, 224, 32),
    WIRE_I32("smokeddomecover", "smokeddomecover", 256),
    WIRE_I32("smartwhitestrength", "whiteLedLevel", 260),
    WIRE_I32("dnRefocus", "dnRefocus", 264),
    WIRE_TEXT("sdkversion", nullptr, 268, 32),
    WIRE_I32("structuretype", nullptr, 300),
    WIRE_I32("keepCorrectAspectRatio", "keepCorrectAspectRatio", 304),
    WIRE_I32("dayNightSens", "dayNightSens", 308),
    WIRE_I32("nightDaySens", "nightDaySens", 312),
    WIRE_I32("zoomLimit", "zoomLimit", 316),
    WIRE_I32(nullptr, "whiteledLightCtrl", 324),
    WIRE_I32(nullptr, "whiteledSensitivity", 328),
    WIRE_I32(nullptr, "whiteledDelay", 332),
    WIRE_I32(nullptr, "whiteledStart", 336),
    WIRE_I32(nullptr, "whiteledStop", 340),
    WIRE_I32(nullptr, "whiteledBrightnessCtrl", 344),
    WIRE_I32(nullptr, "whiteledBrightness", 348),
};
constexpr WireTable kImageDisplayTable = WIRE_TABLE(kDisplay, IMAGE_DISPLAY_RECORD);
static_assert(webjson::wire_fields_fit(kImageDisplayTable));

// Records with a struct of their own (modules/cameras/wire.h).
#define M(T, member, key) WIRE_MEMBER(T, member, key, key)

// M gives the same key for both directions, so each of these tables can both read a request and
// write an answer from one list.
constexpr WireField kCommonParamReply[] = {
    M(CommonParamReply, id, "id"),
    M(CommonParamReply, pagename, "pagename"),
    M(CommonParamReply, httpname, "httpname"),
    M(CommonParamReply, key, "key"),
    M(CommonParamReply, value, "value"),
};
// Sized by its own struct, so pagename maps at 8 rather than at 4 as in the two request tables.
constexpr WireTable kCommonParamReplyTable = WIRE_TABLE(kCommonParamReply, sizeof(CommonParamReply));

// "/2023" sends no value; "/2024" does (kCommonParamSetTable).
constexpr WireField kCommonParamGet[] = {
    M(CommonParamRequest, id, "id"),
    M(CommonParamRequest, pagename, "pagename"),
    M(CommonParamRequest, httpname, "httpname"),
    M(CommonParamRequest, key, "key"),
};
// With no value row, a get never reads "value", and bytes 260..387 of the request are not touched
// by this table.
constexpr WireTable kCommonParamGetTable = WIRE_TABLE(kCommonParamGet, sizeof(CommonParamRequest));
constexpr WireField kCommonParamSet[] = {
    M(CommonParamRequest, id, "id"),
    M(CommonParamRequest, pagename, "pagename"),
    M(CommonParamRequest, httpname, "httpname"),
    M(CommonParamRequest, key, "key"),
    M(CommonParamRequest, value, "value"),
};
// The same record and size as kCommonParamGetTable, plus value at 260.
constexpr WireTable kCommonParamSetTable = WIRE_TABLE(kCommonParamSet, sizeof(CommonParamRequest));

constexpr WireField kIpcIdentity[] = {
    M(IpcIdentity, chnid, "chnid"),
    M(IpcIdentity, ipaddr, "ipaddr"),
    M(IpcIdentity, model, "model"),
    M(IpcIdentity, fwversion, "fwversion"),
};
// Four rows cover the 164-byte record: chnid at 0, ipaddr at 4, model at 36 and fwversion at 100.
constexpr WireTable kIpcIdentityTable = WIRE_TABLE(kIpcIdentity, sizeof(IpcIdentity));

constexpr WireField kWatermarkReply[] = {
    M(WatermarkReply, chnid, "chnid"),
    M(WatermarkReply, enable, "enable"),
    M(WatermarkReply, watermark, "watermark"),
};
// The reserved word at 8 has no row, so the answer lists chnid, enable and then watermark.
constexpr WireTable kWatermarkReplyTable = WIRE_TABLE(kWatermarkReply, sizeof(WatermarkReply));

constexpr WireField kEventStream[] = {
    M(EventStream, chnid, "chnid"),
    M(EventStream, enable, "enable"),
    M(EventStream, framerate, "framerate"),
    M(EventStream, bitrate, "bitrate"),
    M(EventStream, iframeinterval, "iframeinterval"),
};
// One table serves both the 6217 answer and the 1218 request, because M names each key for reading
// and for writing; the reserved word at 4 is skipped.
constexpr WireTable kEventStreamTable = WIRE_TABLE(kEventStream, sizeof(EventStream));

constexpr WireField kNightMode[] = {
    M(NightModeReply, chnid, "chnid"),
    M(NightModeReply, nightMode, "nightMode"),
};
constexpr WireTable kNightModeTable = WIRE_TABLE(kNightMode, sizeof(NightModeReply));

// Only the head of the 876-byte record is answered.
constexpr WireField kSystemInfo[] = {
    M(SystemInfoReply, res, "res"),
    M(SystemInfoReply, audioSupport, "audioSupport"),
    M(SystemInfoReply, audioSupportMode, "audioSupportMode"),
    M(SystemInfoReply, audioLineInputSupport, "audioLineInputSupport"),
    M(SystemInfoReply, systemSpeakerSupport, "systemSpeakerSupport"),
    M(SystemInfoReply, systemManualSpeedSupport, "systemManualSpeedSupport"),
};
// Sized to the full 876-byte record rather than to the 24-byte SystemInfoReply, while its six rows
// cover only bytes 0..23.
constexpr WireTable kSystemInfoTable = WIRE_TABLE(kSystemInfo, SYSTEM_INFO_RECORD);

constexpr WireField kCustomParamReply[] = {
    M(CustomParamReply, res, "res"),
    M(CustomParamReply, chnid, "chnid"),
    M(CustomParamReply, data, "data"),
};
// data is the 512-byte text at offset 8.
constexpr WireTable kCustomParamReplyTable = WIRE_TABLE(kCustomParamReply, sizeof(CustomParamReply));

// The configuration keys of "/2064", in the order "/2063" answers them.
constexpr WireField kAudioSet[] = {
    M(AudioSet, chnid, "chnid"),
    M(AudioSet, audioEnable, "audioEnable"),
    M(AudioSet, audioMode, "audioMode"),
    M(AudioSet, denoise, "denoise"),
    M(AudioSet, encoding, "encoding"),
    M(AudioSet, sampleRate, "sampleRate"),
    M(AudioSet, inputGain, "inputGain"),
    M(AudioSet, inputMode, "inputMode"),
    M(AudioSet, audioGainControl, "audioGainControl"),
    M(AudioSet, outputVolume, "outputVolume"),
    M(AudioSet, audioBitrate, "audioBitrate"),
};
// mask_low, mask_high and the reserved word at 52 have no row, so this table covers only bytes
// 8..51 and never writes the channel mask.
constexpr WireTable kAudioSetTable = WIRE_TABLE(kAudioSet, sizeof(AudioSet));

#undef M

// One assertion covers all ten tables. When it fails, assert each table separately to find the one
// that webjson::wire_fields_fit rejects.
static_assert(webjson::wire_fields_fit(kCommonParamReplyTable) && webjson::wire_fields_fit(kCommonParamGetTable) &&
              webjson::wire_fields_fit(kCommonParamSetTable) && webjson::wire_fields_fit(kIpcIdentityTable) &&
              webjson::wire_fields_fit(kWatermarkReplyTable) && webjson::wire_fields_fit(kEventStreamTable) &&
              webjson::wire_fields_fit(kNightModeTable) && webjson::wire_fields_fit(kSystemInfoTable) &&
              webjson::wire_fields_fit(kCustomParamReplyTable) && webjson::wire_fields_fit(kAudioSetTable));

} // namespace cameras
