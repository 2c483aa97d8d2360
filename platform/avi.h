#pragma once
// The AVI writer behind the recording download: frames in, an AVI file out
// on a stream that may be a pipe, so everything is written forward only.
//
// The caller hands each frame as two writes: the recorder's 88-byte frame
// header, then the frame's data. Of the header only the data size (int32 at
// offset 40) is read; the rest of its layout is the recorder's own. Codec,
// key frames, picture size and frame rate are taken from the H.264 stream
// itself (H.265 is recognised, with a default picture size).
//
// File layout (OpenDML): a first RIFF 'AVI ' with the stream headers and an
// empty 'movi' list, written once the first frame that carries its
// parameter sets arrives; then one RIFF 'AVIX' per frame, each holding a
// 'movi' list with that frame's '00dc' chunk. Every size is known when it
// is written, none needs patching afterwards, and no RIFF comes near 4 GiB
// however long the download runs. An interrupted stream is a valid file of
// the frames written so far. Frames before the first parameter sets cannot
// be decoded and are left out; so are frames that are not an H.264/H.265
// byte stream (no start code). With no frame at all the file is a valid
// AVI with no frames and default stream headers.

#include <cstdint>
#include <cstdio>

struct QxAvi;

enum {
    QX_AVI_FRAME_HEAD = 88,            // bytes of the recorder's frame header
    QX_AVI_FRAME_SIZE_OFFSET = 40,     // int32 data size within it
    QX_AVI_MAX_FRAME = 8 * 1024 * 1024 // larger frames are refused
};

// A writer on stream (never closed by the writer), or null.
QxAvi *qx_avi_open_fp(FILE *stream);
// One frame header (88 bytes) or the frame data that follows it. 0, or -1
// when the piece was refused or the stream failed.
int qx_avi_write_fp_ex(QxAvi *avi, const void *bytes, uint32_t length);
// Writes what a file with no frame needs, flushes the stream (never closes
// it) and frees the writer. 0, or -1 when a write failed.
int qx_avi_close_fp(QxAvi *avi);

// What a writer has done, for tests and the trace.
struct QxAviStats {
    uint64_t bytes;   // written to the stream so far
    uint32_t frames;  // frames written
    uint32_t dropped; // frames left out
    uint32_t width, height, fps_num, fps_den;
    char codec[5]; // "H264", "HEVC" or "" before the first frame
};
void qx_avi_stats(const QxAvi *avi, QxAviStats *out);

// The size arithmetic of one frame's segment, kept apart so it can be
// checked at any file position: the bytes the segment adds for data bytes
// of frame, or 0 when such a frame cannot be written (too large for one
// RIFF); and the file position after it, saturating instead of wrapping.
uint32_t qx_avi_segment_bytes(uint64_t data_bytes);
uint64_t qx_avi_position_after(uint64_t position, uint64_t data_bytes);

// Picture parameters read from an H.264 sequence parameter set (the NAL
// unit's payload after its one-byte header, emulation bytes included):
// true when it parsed.
struct QxH264Sps {
    uint32_t width, height;
    uint32_t fps_num, fps_den; // 0 when the stream gives no timing
};
bool qx_h264_parse_sps(const uint8_t *nal, size_t length, QxH264Sps *out);
