/*
 * Fixes the byte layout of the camera module's daemon records, which pass as raw little-endian
 * bytes between code built for 32-bit ARM and for x86-64. Every field is a fixed-width integer or
 * a fixed-size char or byte array. Each struct is followed by static_asserts on its size and on
 * the offsets most likely to move, so an edit that shifts a field stops the build. Three blocks
 * appear here only as sizes (the 228-byte enhancement block, the 360-byte display record and the
 * 876-byte system record); their inner fields are given by the offset tables in wire_fields.cpp.
 */
#pragma once
// Daemon payloads and replies of the camera module. Little-endian records of
// int32 fields and zero-padded text fields; they must lay out the same on
// 32-bit ARM and x86-64, hence the checks after every struct.

#include <cstddef>
#include <cstdint>

namespace cameras {

// Channel notice: 1201 added, 1202 deleted, 1203 changed.
struct ChannelNotice {
    int32_t chnid;
};
static_assert(sizeof(ChannelNotice) == 4);

// PoE notice, 1206.
struct PoeNotice {
    int32_t chnid;
    int32_t poe;
};
static_assert(sizeof(PoeNotice) == 8);

// One camera of the 8201 list reply.
struct IpcListRecord {
    int32_t id;
    int32_t managePort;
    int32_t camProtocol;
    int32_t state;
    int32_t mainRtspPort;
    char ipAddr[32];
    char vendor[192];
    char sn[128];
    char fwVersion[64];
    char mac[48];
    char model[324];
    // poechannel through connectState are ten int32 fields at 808..847, which puts connectState at
    // 844 and snReal at 848.
    int32_t poechannel;
    int32_t physicalport;
    int32_t alarmin;
    int32_t alarmout;
    int32_t whiteLed;
    int32_t ledAlarm;
    int32_t ledManual;
    int32_t minorid;
    int32_t subState;
    int32_t connectState;
    char snReal[64];
    char ddns[64];
};
// 976 = 20 (five leading int32) + 788 (text fields 32+192+128+64+48+324) + 40 (ten int32) + 128
// (snReal and ddns).
static_assert(sizeof(IpcListRecord) == 976);
static_assert(offsetof(IpcListRecord, ipAddr) == 20);
static_assert(offsetof(IpcListRecord, vendor) == 52);
static_assert(offsetof(IpcListRecord, sn) == 244);
static_assert(offsetof(IpcListRecord, fwVersion) == 372);
static_assert(offsetof(IpcListRecord, mac) == 436);
static_assert(offsetof(IpcListRecord, model) == 484);
static_assert(offsetof(IpcListRecord, poechannel) == 808);
static_assert(offsetof(IpcListRecord, connectState) == 844);
static_assert(offsetof(IpcListRecord, snReal) == 848);
static_assert(offsetof(IpcListRecord, ddns) == 912);

// Camera identity: the 7505 channel-models records and the 7507 reply.
struct IpcIdentity {
    int32_t chnid;
    char ipaddr[32];
    char model[64];
    char fwversion[64];
};
static_assert(sizeof(IpcIdentity) == 164);
static_assert(offsetof(IpcIdentity, model) == 36);
static_assert(offsetof(IpcIdentity, fwversion) == 100);

// Detail block (kind 111) of the operation-log record of a camera change.
struct CameraLogDetail {
    int32_t param_type;
    char ipaddr[64];
    int32_t manage_port;
    int32_t channel; // 1-based
    char reserved0[64];
    char protocol[16];
    char transport[4];
    char reserved1[12];
    // A single byte at 172; reserved2 fills 173..175, so the record ends at 176 with no padding
    // left for the compiler to choose.
    uint8_t sync_time;
    uint8_t reserved2[3];
};
static_assert(sizeof(CameraLogDetail) == 176);
static_assert(offsetof(CameraLogDetail, ipaddr) == 4);
static_assert(offsetof(CameraLogDetail, manage_port) == 68);
static_assert(offsetof(CameraLogDetail, channel) == 72);
static_assert(offsetof(CameraLogDetail, protocol) == 140);
static_assert(offsetof(CameraLogDetail, transport) == 156);
static_assert(offsetof(CameraLogDetail, sync_time) == 172);

// IMAGE_ENHANCE_BLOCK and IMAGE_DISPLAY_RECORD are sizes only; kImageEnhanceTable and
// kImageDisplayTable describe the fields inside them, and no struct does.
enum { IMAGE_ENHANCE_BLOCK = 228, IMAGE_DISPLAY_RECORD = 360, CHANNEL_LIST_SLOTS = 64 };

// 3280: channel list, then the image-enhancement block.
struct ImageEnhanceSet {
    // The 64 int32 slots take bytes 0..255, so the enhancement block starts at 256 and the record
    // is 256 + 228 = 484 bytes.
    int32_t channels[CHANNEL_LIST_SLOTS];
    uint8_t block[IMAGE_ENHANCE_BLOCK];
};
static_assert(sizeof(ImageEnhanceSet) == 484);

// 8221 records: channel number, then the image-enhancement block.
struct ImageEnhanceReply {
    int32_t id;
    // Here the block begins at byte 4, while in ImageEnhanceSet it begins at byte 256; the block's
    // own inner offsets are the same in both.
    uint8_t block[IMAGE_ENHANCE_BLOCK];
};
static_assert(sizeof(ImageEnhanceReply) == 232);

// 3225 and 3226 payload.
struct CommonParamRequest {
    int32_t id;
    char pagename[64];
    char httpname[64];
    char key[128];
    char value[128];
    // The request keeps its reserved word last (at 388), but CommonParamReply puts it second. Both
    // are 392 bytes, yet pagename sits at 4 here and at 8 there, so neither struct can stand in
    // for the other.
    int32_t reserved;
};
static_assert(sizeof(CommonParamRequest) == 392);
static_assert(offsetof(CommonParamRequest, httpname) == 68);
static_assert(offsetof(CommonParamRequest, key) == 132);
static_assert(offsetof(CommonParamRequest, value) == 260);

// 8225 record.
struct CommonParamReply {
    int32_t id;
    int32_t reserved;
    char pagename[64];
    char httpname[64];
    char key[128];
    char value[128];
};
static_assert(sizeof(CommonParamReply) == 392);
static_assert(offsetof(CommonParamReply, pagename) == 8);
static_assert(offsetof(CommonParamReply, httpname) == 72);
static_assert(offsetof(CommonParamReply, key) == 136);
static_assert(offsetof(CommonParamReply, value) == 264);

// 6213 record.
struct WatermarkReply {
    int32_t chnid;
    int32_t enable;
    int32_t reserved;
    char watermark[32];
};
// Three int32 (12 bytes) plus the 32-byte text make 44. WatermarkSet repeats these same first 44
// bytes before its copy field.
static_assert(sizeof(WatermarkReply) == 44);
static_assert(offsetof(WatermarkReply, watermark) == 12);

// 1216 payload.
struct WatermarkSet {
    int32_t chnid;
    int32_t enable;
    int32_t reserved;
    char watermark[32];
    char copy[65];
    // copy is 65 bytes and ends at 109; pad brings the size to 112, a multiple of 4.
    char pad[3];
};
static_assert(sizeof(WatermarkSet) == 112);
static_assert(offsetof(WatermarkSet, copy) == 44);

// 1217 payload.
struct EventStreamQuery {
    int32_t chnid;
    int32_t fisheyeType;
};
static_assert(sizeof(EventStreamQuery) == 8);

// 6217 record and 1218 payload.
struct EventStream {
    int32_t chnid;
    // Unlike EventStreamQuery, whose second word is fisheyeType, this record's second word is
    // reserved, so enable sits at 8.
    int32_t reserved;
    int32_t enable;
    int32_t framerate;
    int32_t bitrate;
    int32_t iframeinterval;
};
static_assert(sizeof(EventStream) == 24);

// 6219 record.
struct NightModeReply {
    int32_t chnid;
    int32_t nightMode;
};
static_assert(sizeof(NightModeReply) == 8);

// 3372 payload. The mask is two little-endian words, channels 0-31 first.
struct AudioSet {
    // Channel 40, for example, is bit 8 of mask_high (40 - 32); channel 5 is bit 5 of mask_low.
    uint32_t mask_low;
    uint32_t mask_high;
    // chnid follows the eight mask bytes at 8. The eleven configuration int32 run to audioBitrate
    // at 48, and a reserved word closes the record at 56.
    int32_t chnid;
    int32_t audioEnable;
    int32_t audioMode;
    int32_t denoise;
    int32_t encoding;
    int32_t sampleRate;
    int32_t inputGain;
    int32_t inputMode;
    int32_t audioGainControl;
    int32_t outputVolume;
    int32_t audioBitrate;
    int32_t reserved;
};
static_assert(sizeof(AudioSet) == 56);
static_assert(offsetof(AudioSet, chnid) == 8);
static_assert(offsetof(AudioSet, audioBitrate) == 48);

// Array bounds of the audio capability reply: nine encodings, nine sample rates per encoding,
// sixteen bitrates per rate and eleven configuration words.
enum { AUDIO_OPTIONS = 9, AUDIO_SAMPLE_RATES = 9, AUDIO_BIT_RATES = 16, AUDIO_CONFIG_FIELDS = 11 };

struct AudioSampleRate {
    int32_t sampleRateValue;
    int32_t bitrate_count;
    int32_t bitrates[AUDIO_BIT_RATES];
};
// Two int32 plus 16 bitrates make 18 × 4 = 72 bytes.
static_assert(sizeof(AudioSampleRate) == 72);

struct AudioOption {
    int32_t encodeValue;
    int32_t samplerate_count;
    AudioSampleRate samplerates[AUDIO_SAMPLE_RATES];
};
// 8 + 9 × 72 = 656.
static_assert(sizeof(AudioOption) == 656);

// 8371 record.
struct AudioInfoReply {
    int32_t res;
    int32_t support;
    int32_t supportMode;
    int32_t supportInputMode;
    int32_t option_count;
    AudioOption options[AUDIO_OPTIONS];
    int32_t config[AUDIO_CONFIG_FIELDS];
};
// A 20-byte head plus 9 × 656 gives 5924, where config begins; adding 11 × 4 gives 5968.
static_assert(sizeof(AudioInfoReply) == 5968);
static_assert(offsetof(AudioInfoReply, options) == 20);
static_assert(offsetof(AudioInfoReply, config) == 5924);

// Full size of an 8376 record. SystemInfoReply covers only its first 24 bytes.
enum { SYSTEM_INFO_RECORD = 876 };

// The read head of an 8376 record.
struct SystemInfoReply {
    int32_t res;
    int32_t audioSupport;
    int32_t audioSupportMode;
    int32_t audioLineInputSupport;
    int32_t systemSpeakerSupport;
    int32_t systemManualSpeedSupport;
};
static_assert(sizeof(SystemInfoReply) == 24);

// 3377 payload.
struct CustomParamRequest {
    int32_t chnid;
    char url[256];
};
// 4 + 256.
static_assert(sizeof(CustomParamRequest) == 260);

// 8377 record.
struct CustomParamReply {
    int32_t res;
    int32_t chnid;
    char data[512];
};
// 4 + 4 + 512 = 520.
static_assert(sizeof(CustomParamReply) == 520);

// 4002 payload.
struct QtCmdRequest {
    char cmd[100];
};
static_assert(sizeof(QtCmdRequest) == 100);

enum { QT_CMD_RESULT_OFFSET = 16 };

} // namespace cameras
