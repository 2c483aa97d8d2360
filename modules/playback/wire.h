/*
 * Defines the fixed records that the playback module sends to and reads from the daemon. The
 * comment above each record names the request or reply codes that use it, and the static_asserts
 * pin every size and offset, so any change in padding or field order stops the build instead of
 * shifting bytes on the wire. Texts are fixed char arrays, and the download's frame chunks are raw
 * byte blocks.
 */
#pragma once
// Daemon payloads and replies of the playback module: little-endian records
// of int32 fields and zero-padded texts, laid out the same on 32-bit ARM and
// x86-64 (checked after every struct).

#include <cstddef>
#include <cstdint>

namespace playback {

enum {
    // 64 slots of 4 bytes take 256 bytes, which is why SessionControl's zero sits at offset 256.
    SESSION_SLOTS = 64, // ids, speeds and channels a control record holds
    // The search fills at most 64 of these (the device's channel count is clamped), and the rest
    // stay zero.
    SEARCH_MASK_CHARS = 68,
    MONTH_DAYS = 31,
};

// 1160, 1164, 1165, 1170, 1112, 1113.
struct SessionControl {
    // The handlers set sid[0] and count = 1 for a single session. The offsets add up as 256 + 4 =
    // 260, 260 + 256 = 516, 516 + 256 = 772, and 772 + 4 = 776.
    int32_t sid[SESSION_SLOTS];
    int32_t zero;
    int32_t speed[SESSION_SLOTS];
    int32_t reserved[SESSION_SLOTS];
    int32_t count;
};
static_assert(sizeof(SessionControl) == 776);
static_assert(offsetof(SessionControl, zero) == 256);
static_assert(offsetof(SessionControl, speed) == 260);
static_assert(offsetof(SessionControl, reserved) == 516);
static_assert(offsetof(SessionControl, count) == 772);

// 1149, 1167.
struct SpeedControl {
    int32_t speed;
    int32_t single;
    // 4 + 4 + 256 + 4 = 268 bytes in all.
    int32_t ids[SESSION_SLOTS];
    int32_t reserved;
};
static_assert(sizeof(SpeedControl) == 268);
static_assert(offsetof(SpeedControl, ids) == 8);
static_assert(offsetof(SpeedControl, reserved) == 264);

// 1171.
struct SeekRequest {
    int32_t chnid[SESSION_SLOTS];
    int32_t sid[SESSION_SLOTS];
    int32_t count;
    // 256 + 256 + 4 = 516 bytes come before this field, and its 64 characters end the record at
    // 580.
    char jumpTime[64];
};
static_assert(sizeof(SeekRequest) == 580);
static_assert(offsetof(SeekRequest, sid) == 256);
static_assert(offsetof(SeekRequest, count) == 512);
static_assert(offsetof(SeekRequest, jumpTime) == 516);

// 1159.
struct SearchRequest {
    char mask[SEARCH_MASK_CHARS];
    int32_t one;
    int32_t sub_stream;
    int32_t minus1a;
    int32_t minus1b;
    char startTime[32];
    char endTime[32];
    // The 68-byte mask, four int32 ending at 84, and two 32-character texts ending at 148 leave 17
    // × 4 = 68 bytes, for 216 in all.
    int32_t reserved[17];
};
static_assert(sizeof(SearchRequest) == 216);
static_assert(offsetof(SearchRequest, one) == 68);
static_assert(offsetof(SearchRequest, sub_stream) == 72);
static_assert(offsetof(SearchRequest, minus1a) == 76);
static_assert(offsetof(SearchRequest, minus1b) == 80);
static_assert(offsetof(SearchRequest, startTime) == 84);
static_assert(offsetof(SearchRequest, endTime) == 116);

// 1161.
struct SearchPage {
    int32_t sid;
    int32_t page;
};
static_assert(sizeof(SearchPage) == 8);

// 6159, 6161 records.
struct SearchResult {
    int32_t camId;
    int32_t sid;
    int32_t reserved0;
    int32_t lock;
    int32_t reserved1;
    int32_t recordType;
    // A 20-character start at 24 and a 36-character end reach 80. The reserved fields are left out
    // of the search section table.
    char startTime[20];
    char endTime[36];
};
static_assert(sizeof(SearchResult) == 80);
static_assert(offsetof(SearchResult, lock) == 12);
static_assert(offsetof(SearchResult, recordType) == 20);
static_assert(offsetof(SearchResult, startTime) == 24);
static_assert(offsetof(SearchResult, endTime) == 44);

// 1162.
struct PlaybackOpen {
    int32_t channel;
    int32_t sid;
    char startTime[32];
    char endTime[32];
    char playTime[32];
    int32_t reserved[2];
};
static_assert(sizeof(PlaybackOpen) == 112);
static_assert(offsetof(PlaybackOpen, startTime) == 8);
static_assert(offsetof(PlaybackOpen, endTime) == 40);
static_assert(offsetof(PlaybackOpen, playTime) == 72);

// 3109.
struct MultiPlaybackOpen {
    // The seconds value that search.cpp gets from mktime, sent ahead of the same time as text.
    int32_t play_time;
    char playTime[32];
    int32_t mask[8];
};
static_assert(sizeof(MultiPlaybackOpen) == 68);
static_assert(offsetof(MultiPlaybackOpen, playTime) == 4);
static_assert(offsetof(MultiPlaybackOpen, mask) == 36);

// 8103 records.
struct SessionOpenReply {
    int32_t sid;
    char playTime[32];
    // Nonzero marks a failed open, but only when a record was returned.
    int32_t failed;
};
static_assert(sizeof(SessionOpenReply) == 40);
static_assert(offsetof(SessionOpenReply, failed) == 36);

// 8502 records.
struct StreamSource {
    int32_t sessionId;
    int32_t port;
    int32_t external_port;
    int32_t external_http_port;
    int32_t ddns_port;
    int32_t ddns_http_port;
    // Six int32 take 24 bytes, and the 128-byte path ends the record at 152.
    char sourcePath[128];
};
static_assert(sizeof(StreamSource) == 152);
static_assert(offsetof(StreamSource, sourcePath) == 24);

// 3500, 1901.
struct LiveRequest {
    int32_t channel;
    int32_t streamType;
    int32_t streamFrom;
};
static_assert(sizeof(LiveRequest) == 12);

// 8500 records.
struct LiveReply {
    int32_t channel;
    int32_t port;
    int32_t reserved0[4];
    int32_t direct;
    int32_t status;
    int32_t reserved1[16];
    // 32 + 64 = 96 bytes come before rtspAddr, and its 256 bytes bring resPath to 352. The 624
    // bytes of resPath end the record at 976.
    char rtspAddr[256];
    char resPath[624];
};
static_assert(sizeof(LiveReply) == 976);
static_assert(offsetof(LiveReply, port) == 4);
static_assert(offsetof(LiveReply, direct) == 24);
static_assert(offsetof(LiveReply, status) == 28);
static_assert(offsetof(LiveReply, rtspAddr) == 96);
static_assert(offsetof(LiveReply, resPath) == 352);

// 1205.
struct PictureColour {
    // Same width as ColourReply's first seven fields, but here the first slot holds the channel.
    int32_t channel;
    int32_t brightness;
    int32_t contrast;
    int32_t saturation;
    int32_t sharpness;
    int32_t noise_reduction;
    int32_t i2ddnr;
};
static_assert(sizeof(PictureColour) == 28);

// 8002 records.
struct ColourReply {
    int32_t reserved;
    int32_t brightness;
    int32_t contrast;
    int32_t saturation;
    int32_t sharpness;
    int32_t noise_reduction;
    int32_t i2ddnr;
    int32_t status;
};
static_assert(sizeof(ColourReply) == 32);
static_assert(offsetof(ColourReply, i2ddnr) == 24);
static_assert(offsetof(ColourReply, status) == 28);

// Detail block (kind 107) of the colour change's log record: percentages.
struct ColourLogDetail {
    int32_t brightness;
    int32_t contrast;
    int32_t saturation;
    int32_t sharpness;
    int32_t noise_reduction;
};
static_assert(sizeof(ColourLogDetail) == 20);

// Matches the end of the last field in wire_fields.cpp's stream-address tables: subResPath at 1348
// plus 128 bytes.
enum { STREAM_ADDRESS_RECORD = 1476 };

// 1176.
struct Transcoding {
    int32_t ch;
    int32_t sid;
    // The spelling is used as it stands, and it is also the JSON key.
    int32_t trancodingmode;
    int32_t framesize;
    int32_t bitrate;
    int32_t framerate;
};
static_assert(sizeof(Transcoding) == 24);

// 1177.
struct TranscodingQuery {
    int32_t ch;
    int32_t sid;
};
static_assert(sizeof(TranscodingQuery) == 8);

// 6176, 6177 records.
struct TranscodingState {
    int32_t ch;
    int32_t sid;
    int32_t state;
};
static_assert(sizeof(TranscodingState) == 12);

// 8506 records: the external ports.
struct ExternPorts {
    int32_t upnp_extern_port;
    int32_t ddns_extern_port;
};
static_assert(sizeof(ExternPorts) == 8);

// 1173.
struct DownloadRequest {
    int32_t channel;
    int32_t streamType;
    // 8 + 32 + 32 = 72 bytes.
    char startTime[32];
    char endTime[32];
};
static_assert(sizeof(DownloadRequest) == 72);
static_assert(offsetof(DownloadRequest, startTime) == 8);
static_assert(offsetof(DownloadRequest, endTime) == 40);

// 6173: one chunk of a frame per reply.
enum {
    FRAME_HEAD_BYTES = 88,
    // remote_backup reads the frame's int32 data size at this offset inside the header.
    FRAME_SIZE_OFFSET = 40,
    CHUNK_DATA_MAX = 614400,
    CHUNK_END = -1,
    CHUNK_INTERRUPTED = -2,
};
struct DownloadChunk {
    uint8_t head[FRAME_HEAD_BYTES];
    int32_t position;
    int32_t length;
    // 88 + 4 + 4 + 614400 = 614496 bytes.
    uint8_t data[CHUNK_DATA_MAX];
};
static_assert(sizeof(DownloadChunk) == 614496);
static_assert(offsetof(DownloadChunk, position) == 88);
static_assert(offsetof(DownloadChunk, length) == 92);
static_assert(offsetof(DownloadChunk, data) == 96);

} // namespace playback
