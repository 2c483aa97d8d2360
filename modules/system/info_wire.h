#pragma once
// Daemon payloads and replies of the system information, general settings,
// diagnostics and alarm sound requests. Little-endian records of int32 and
// text fields that lay out the same on 32-bit ARM and x86-64.

#include "json/fields.h"

#include <cstddef>
#include <cstdint>

// System information, reply 8400 (the first record is used).
struct SysInfoReply {
    int32_t deviceId;
    int32_t maxCameras;
    int32_t reserved0[2];
    int32_t maxSensor;
    int32_t maxAlarm;
    int32_t reserved1;
    int32_t maxAudioOut;
    int32_t displayNum;
    int32_t reserved2[2];
    int32_t masRs485;
    int32_t reserved3;
    int32_t maxNetworkLan;
    int32_t reserved4;
    int32_t oemversion;
    int32_t reserved5;
    int32_t qxddns;
    char sn[65];
    char prefix[16];
    char deviceName[32];
    char software[32];
    char hwver[192];
    char macAddress[43];
    int32_t isSupportTalk;
    char reserved6[136];
};
static_assert(sizeof(SysInfoReply) == 592);
static_assert(offsetof(SysInfoReply, maxCameras) == 4);
static_assert(offsetof(SysInfoReply, maxSensor) == 16);
static_assert(offsetof(SysInfoReply, maxAlarm) == 20);
static_assert(offsetof(SysInfoReply, maxAudioOut) == 28);
static_assert(offsetof(SysInfoReply, displayNum) == 32);
static_assert(offsetof(SysInfoReply, masRs485) == 44);
static_assert(offsetof(SysInfoReply, maxNetworkLan) == 52);
static_assert(offsetof(SysInfoReply, oemversion) == 60);
static_assert(offsetof(SysInfoReply, qxddns) == 68);
static_assert(offsetof(SysInfoReply, sn) == 72);
static_assert(offsetof(SysInfoReply, prefix) == 137);
static_assert(offsetof(SysInfoReply, deviceName) == 153);
static_assert(offsetof(SysInfoReply, software) == 185);
static_assert(offsetof(SysInfoReply, hwver) == 217);
static_assert(offsetof(SysInfoReply, macAddress) == 409);
static_assert(offsetof(SysInfoReply, isSupportTalk) == 452);

// The "resource" member of the system information answer, in its order.
extern const webjson::WireTable kSysInfoResourceTable;

// Output resolution, 1001.
struct OutputResolution {
    int32_t output; // 0 main, 1 sub
    int32_t resolution;
};
static_assert(sizeof(OutputResolution) == 8);

// Audio outputs, 1002.
struct AudioOutputs {
    int32_t hdmiAudioOn;
    int32_t audioOutputOn;
    int32_t audioVolume;
};
static_assert(sizeof(AudioOutputs) == 12);

// Diagnostics export, 3528 (the folder) and its reply 8528.
struct DiagnosticRequest {
    char dir[64];
};
static_assert(sizeof(DiagnosticRequest) == 64);
enum { DIAG_REPLY_HEAD = 8 }; // field, status; the path text runs to the end
enum { DIAG_REPLY_STATUS = 4, DIAG_PATH_MAX = 255 };

// Alarm sound file entry: the 4015 payload and the records of reply 9012.
struct AudioFileEntry {
    int32_t id;     // 0..9
    int32_t enable; // 1 present
    char name[128]; // URL-safe Base64 of the display name
};
static_assert(sizeof(AudioFileEntry) == 136);
static_assert(offsetof(AudioFileEntry, name) == 8);

// 4013: the encoded name of the uploaded file.
struct AudioFileName {
    char name[128];
};
static_assert(sizeof(AudioFileName) == 128);

enum { AUDIO_FILE_NUM = 10 };
