/*
 * Turns a stream of H.264/H.265 frames into an OpenDML AVI on a forward-only stream.
 * qx_avi_write_fp_ex takes pieces in pairs: a frame header, from which only the announced size is
 * checked, then the data, which goes to write_frame. The first frame whose Annex B parameter sets
 * reveal the codec goes through learn_stream and write_header; for H.264 the picture size and rate
 * come from qx_h264_parse_sps and its bit reader. Every accepted frame then becomes its own RIFF
 * 'AVIX' segment. QxAvi carries the state between calls: the header/data toggle, a sticky failure
 * flag and the counters that qx_avi_stats reports.
 */
#include "platform/avi.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Used until a stream says otherwise.
constexpr uint32_t kDefaultWidth = 1920;
constexpr uint32_t kDefaultHeight = 1080;
constexpr uint32_t kDefaultFps = 25;
// Written as the suggested buffer size in both the avih and strh headers.
constexpr uint32_t kSuggestedBuffer = 1024 * 1024;

enum Codec { CODEC_NONE, CODEC_H264, CODEC_HEVC };

// Bytes of the first RIFF: its head, 'hdrl' with the main and stream
// headers, and the empty 'movi' list.
constexpr uint32_t kHdrlBytes = 4 + (8 + 56) + (8 + 4 + (8 + 56) + (8 + 40));
// The hdrl list content is 192 bytes: its tag (4), avih (8 + 56) and the strl list (8 + 4 + 64 +
// 48). With the RIFF head, 'AVI ', the hdrl list head and the empty movi list, the first RIFF is
// 224 bytes.
constexpr uint32_t kFirstRiffBytes = 8 + 4 + (8 + kHdrlBytes) + (8 + 4);
// What one frame's segment adds besides its data and pad byte.
constexpr uint32_t kSegmentOverhead = 8 + 4 + 8 + 4 + 8;

// RIFF sizes and fields are little-endian, so bytes go out low first regardless of the host.
void put16(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_fcc(uint8_t *p, const char *fcc) { memcpy(p, fcc, 4); }

// Reads bits most significant first. Reading past the end sets bad and yields zeros, so a parse
// can run to its end and test bad once.
struct Bits {
    const uint8_t *data;
    size_t size;
    size_t pos = 0; // in bits
    bool bad = false;

    uint32_t bit()
    {
        if (pos >= size * 8) {
            bad = true;
            return 0;
        }
        uint32_t b = (data[pos / 8] >> (7 - pos % 8)) & 1;
        ++pos;
        return b;
    }
    uint32_t bits(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 1 | bit();
        return v;
    }
    // Exp-Golomb: count leading zeros, then read that many bits, giving 2^zeros - 1 + suffix. For
    // the bits 00111, zeros is 2 and the suffix is 3, so the value is 6. The bad test inside the
    // loop stops it at the data's end, where bit() keeps returning 0.
    uint32_t ue()
    {
        int zeros = 0;
        while (bit() == 0) {
            if (bad || ++zeros > 31) {
                bad = true;
                return 0;
            }
        }
        uint64_t v = (uint64_t{1} << zeros) - 1 + bits(zeros);
        return v > UINT32_MAX ? (bad = true, 0) : static_cast<uint32_t>(v);
    }
    // Maps 1, 2, 3, 4 to 1, -1, 2, -2.
    int32_t se()
    {
        uint32_t k = ue();
        return (k & 1) ? static_cast<int32_t>((k + 1) / 2) : -static_cast<int32_t>(k / 2);
    }
};

// The NAL payload without its emulation-prevention bytes (00 00 03).
size_t unescape(const uint8_t *in, size_t length, uint8_t *out, size_t room)
{
    size_t n = 0;
    int zeros = 0;
    for (size_t i = 0; i < length && n < room; ++i) {
        // After two zeros a 03 byte is dropped and the count restarts, so 00 00 03 01 becomes 00
        // 00 01. Output stops at room, so a longer payload is cut short.
        if (zeros >= 2 && in[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = in[i] == 0 ? zeros + 1 : 0;
        out[n++] = in[i];
    }
    return n;
}

// Reads the deltas only to move the reader past the list. Once next becomes 0, no further deltas
// are read.
void skip_scaling_list(Bits &b, int size)
{
    int last = 8, next = 8;
    for (int j = 0; j < size && !b.bad; ++j) {
        if (next != 0)
            next = (last + b.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

// Calls f(type byte pointer, length) for each NAL unit of an Annex B byte
// stream; false when the data holds no start code at all.
template <class F>
bool each_nal(const uint8_t *data, size_t size, F f)
{
    size_t i = 0;
    size_t start = SIZE_MAX;
    bool any = false;
    // start stays SIZE_MAX until the first 00 00 01, so bytes before it belong to no NAL. Trailing
    // zeros are trimmed from each NAL so the leading zero of a four-byte start code does not end
    // up in the unit before it.
    while (i + 3 <= size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (start != SIZE_MAX) {
                size_t end = i;
                while (end > start && data[end - 1] == 0)
                    --end;
                f(data + start, end - start);
            }
            any = true;
            i += 3;
            start = i;
            continue;
        }
        ++i;
    }
    // The last NAL runs to the end of the data. A start code in the final three bytes leaves an
    // empty unit, which is skipped.
    if (start != SIZE_MAX && start < size)
        f(data + start, size - start);
    return any;
}

} // namespace

struct QxAvi {
    FILE *out;
    bool header_written = false;
    // Set by the first failed fwrite and never cleared; every later put then fails without
    // writing.
    bool failed = false;
    // False when the next piece must be a frame header, true when it must be that frame's data.
    bool expect_data = false;
    uint32_t announced = 0; // data size of the header just received
    Codec codec = CODEC_NONE;
    uint32_t width = kDefaultWidth, height = kDefaultHeight;
    uint32_t fps_num = kDefaultFps, fps_den = 1;
    // Counts only bytes that fwrite accepted.
    uint64_t bytes = 0;
    uint32_t frames = 0;
    uint32_t dropped = 0;
};

// The overhead is 32 bytes: RIFF head 8, 'AVIX' 4, LIST head 8, 'movi' 4 and chunk head 8. An odd
// data size adds one pad byte, so 1001 bytes give 32 + 1001 + 1 = 1034. The limit keeps that sum
// within the 32-bit RIFF size.
uint32_t qx_avi_segment_bytes(uint64_t data_bytes)
{
    if (data_bytes > UINT32_MAX - kSegmentOverhead - 1)
        return 0;
    return static_cast<uint32_t>(kSegmentOverhead + data_bytes + (data_bytes & 1));
}

uint64_t qx_avi_position_after(uint64_t position, uint64_t data_bytes)
{
    uint64_t add = qx_avi_segment_bytes(data_bytes);
    // Saturates at UINT64_MAX instead of wrapping.
    return position > UINT64_MAX - add ? UINT64_MAX : position + add;
}

bool qx_h264_parse_sps(const uint8_t *nal, size_t length, QxH264Sps *out)
{
    if (!nal || !out || length < 4)
        return false;
    // Payloads past 512 bytes are cut short by unescape. If the parse needs the missing bits, Bits
    // goes bad and the function returns false.
    uint8_t raw[512];
    size_t n = unescape(nal, length, raw, sizeof raw);
    Bits b{raw, n};
    uint32_t profile = b.bits(8);
    b.bits(16); // constraint flags, level
    b.ue();     // sps id
    uint32_t chroma = 1;
    bool separate_planes = false;
    // These profile_idc values carry the chroma format, bit depths and scaling lists.
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 || profile == 83 ||
        profile == 86 || profile == 118 || profile == 128 || profile == 138 || profile == 139 || profile == 134 ||
        profile == 135) {
        // chroma_format_idc: 1 is 4:2:0, 2 is 4:2:2 and 3 is 4:4:4. Only 3 carries the separate
        // colour planes flag.
        chroma = b.ue();
        if (chroma == 3)
            separate_planes = b.bit();
        b.ue(); // bit depths
        b.ue();
        b.bit();
        if (b.bit()) {
            // There are 8 scaling-list flags, or 12 for 4:4:4. The first six lists have 16 entries
            // and the rest 64.
            for (int i = 0; i < (chroma == 3 ? 12 : 8) && !b.bad; ++i)
                if (b.bit())
                    skip_scaling_list(b, i < 6 ? 16 : 64);
        }
    }
    b.ue(); // log2 max frame num
    // Type 0 has one field. Type 1 has two offsets and a cycle, whose reading is capped at 256
    // entries.
    uint32_t poc_type = b.ue();
    if (poc_type == 0) {
        b.ue();
    } else if (poc_type == 1) {
        b.bit();
        b.se();
        b.se();
        uint32_t cycle = b.ue();
        for (uint32_t i = 0; i < cycle && i < 256 && !b.bad; ++i)
            b.se();
    }
    b.ue(); // reference frames
    b.bit();
    // Both sizes are stored minus one. Adding 1 in 64 bits keeps a 32-bit maximum from wrapping.
    uint64_t mbs_w = uint64_t{b.ue()} + 1;
    uint64_t map_h = uint64_t{b.ue()} + 1;
    // Without frame_mbs_only the map units are field pairs, which doubles the height below. The
    // adaptive flag is then read as well.
    uint32_t frame_mbs_only = b.bit();
    if (!frame_mbs_only)
        b.bit();
    b.bit();
    uint64_t crop_l = 0, crop_r = 0, crop_t = 0, crop_b = 0;
    if (b.bit()) {
        crop_l = b.ue();
        crop_r = b.ue();
        crop_t = b.ue();
        crop_b = b.ue();
    }
    uint32_t fps_num = 0, fps_den = 0;
    // VUI fields are skipped in order: aspect ratio (255 adds a 32-bit ratio), overscan, video
    // signal type with its 24-bit colour description, and chroma location. Timing comes last.
    if (b.bit()) { // VUI
        if (b.bit() && b.bits(8) == 255)
            b.bits(32);
        if (b.bit())
            b.bit();
        if (b.bit()) {
            b.bits(4);
            if (b.bit())
                b.bits(24);
        }
        if (b.bit()) {
            b.ue();
            b.ue();
        }
        if (b.bit()) {
            uint32_t tick = b.bits(32);
            uint32_t scale = b.bits(32);
            if (!b.bad && tick > 0 && scale > 0) {
                // The rate is time_scale / (2 * num_units_in_tick). Tick 1 and scale 50 give 50/2,
                // which is 25 frames per second.
                fps_num = scale;
                fps_den = 2 * tick;
            }
        }
    }
    if (b.bad)
        return false;
    // Crop offsets count in chroma samples: 2 by 2 for 4:2:0, 2 by 1 for 4:2:2, otherwise 1. The
    // vertical unit doubles for field coding. For example, 1920x1088 coded (120 by 68 macroblocks)
    // with crop_b 4 in 4:2:0 loses 8 rows, giving 1080.
    uint64_t unit_x = 1, unit_y = 2 - frame_mbs_only;
    if (!separate_planes && chroma == 1) {
        unit_x = 2;
        unit_y *= 2;
    } else if (!separate_planes && chroma == 2) {
        unit_x = 2;
    }
    uint64_t w = mbs_w * 16, h = (2 - frame_mbs_only) * map_h * 16;
    uint64_t cut_w = unit_x * (crop_l + crop_r), cut_h = unit_y * (crop_t + crop_b);
    // A crop that removes the whole picture, or a result wider or taller than 16384, is refused.
    if (cut_w >= w || cut_h >= h || w - cut_w > 16384 || h - cut_h > 16384)
        return false;
    out->width = static_cast<uint32_t>(w - cut_w);
    out->height = static_cast<uint32_t>(h - cut_h);
    // Rates outside what a recorder produces are treated as unknown.
    bool sane = fps_den > 0 && fps_num / fps_den >= 1 && fps_num / fps_den <= 240;
    out->fps_num = sane ? fps_num : 0;
    out->fps_den = sane ? fps_den : 0;
    return true;
}

namespace {

bool put(QxAvi *avi, const void *bytes, size_t length)
{
    if (avi->failed)
        return false;
    if (length && fwrite(bytes, 1, length, avi->out) != length) {
        avi->failed = true;
        return false;
    }
    avi->bytes += length;
    return true;
}

bool write_header(QxAvi *avi)
{
    uint8_t h[kFirstRiffBytes] = {};
    uint8_t *p = h;
    // fps_num is never 0 here: it defaults to 25 and is replaced only by a nonzero SPS rate. At
    // 25/1 this gives 40000 microseconds.
    uint32_t us_per_frame = static_cast<uint32_t>(uint64_t{1000000} * avi->fps_den / avi->fps_num);
    const char *fcc = avi->codec == CODEC_HEVC ? "HEVC" : "H264";
    put_fcc(p, "RIFF");
    put32(p + 4, kFirstRiffBytes - 8);
    put_fcc(p + 8, "AVI ");
    put_fcc(p + 12, "LIST");
    put32(p + 16, kHdrlBytes);
    put_fcc(p + 20, "hdrl");
    p += 24;
    // Main header. The frame count is not known ahead; readers count the
    // chunks.
    put_fcc(p, "avih");
    put32(p + 4, 56);
    put32(p + 8, us_per_frame);
    // Flags: the file is interleaved, and readers should trust the chunk types.
    put32(p + 20, 0x100 | 0x800); // interleaved, trust chunk types
    put32(p + 32, 0);             // total frames: unknown
    put32(p + 40, 1);             // streams
    put32(p + 44, kSuggestedBuffer);
    put32(p + 48, avi->width);
    put32(p + 52, avi->height);
    // Skips past the avih chunk (8 + 56).
    p += 64;
    put_fcc(p, "LIST");
    // strl holds its tag, strh (8 + 56) and strf (8 + 40): 124 bytes.
    put32(p + 4, 4 + (8 + 56) + (8 + 40));
    put_fcc(p + 8, "strl");
    p += 12;
    put_fcc(p, "strh");
    put32(p + 4, 56);
    put_fcc(p + 8, "vids");
    put_fcc(p + 12, fcc);
    put32(p + 28, avi->fps_den); // scale
    put32(p + 32, avi->fps_num); // rate
    put32(p + 40, 0);            // length: unknown
    put32(p + 44, kSuggestedBuffer);
    put32(p + 48, 0xFFFFFFFFu); // quality: default
    put16(p + 60, 0);
    put16(p + 62, 0);
    // The frame rectangle's right and bottom are 16-bit. The SPS limit of 16384 keeps a parsed
    // size within that.
    put16(p + 64, avi->width);
    put16(p + 66, avi->height);
    p += 64;
    put_fcc(p, "strf");
    put32(p + 4, 40);
    // The stream format is a 40-byte bitmap info header: one plane, 24 bits, the codec fourcc and
    // w*h*3 as the image size.
    put32(p + 8, 40);
    put32(p + 12, avi->width);
    put32(p + 16, avi->height);
    put16(p + 20, 1);
    put16(p + 22, 24);
    put_fcc(p + 24, fcc);
    put32(p + 28, avi->width * avi->height * 3);
    p += 48;
    put_fcc(p, "LIST");
    put32(p + 4, 4);
    put_fcc(p + 8, "movi");
    // Set before the write, so a header that failed to go out is not written again by a later
    // frame or by close.
    avi->header_written = true;
    return put(avi, h, sizeof h);
}

// Codec and picture of the frame's parameter sets; false when it has none.
bool learn_stream(QxAvi *avi, const uint8_t *data, size_t size)
{
    bool h264 = false, hevc = false;
    QxH264Sps sps{};
    bool parsed = false;
    each_nal(data, size, [&](const uint8_t *nal, size_t len) {
        // Units shorter than 2 bytes, or with the forbidden bit set, are ignored.
        if (len < 2 || (nal[0] & 0x80))
            return;
        // An H.264 sequence parameter set always has a reference level; an
        // H.265 video or sequence parameter set has layer 0 and temporal
        // level 1. Slice headers of the other codec can look like either
        // by their first byte alone.
        if ((nal[0] & 0x1f) == 7 && (nal[0] & 0x60) != 0) {
            h264 = true;
            // Only the first SPS that parses is used. Later ones still mark the stream as H.264.
            if (!parsed)
                parsed = qx_h264_parse_sps(nal + 1, len - 1, &sps);
        } else if ((nal[0] == 0x40 || nal[0] == 0x42) && nal[1] == 0x01) {
            hevc = true;
        }
    });
    // H.264 wins if both kinds appear. If no SPS parsed, the codec is still set and the picture
    // keeps its defaults.
    if (h264) {
        avi->codec = CODEC_H264;
        if (parsed) {
            avi->width = sps.width;
            avi->height = sps.height;
            if (sps.fps_num) {
                avi->fps_num = sps.fps_num;
                avi->fps_den = sps.fps_den;
            }
        }
        return true;
    }
    // H.265 parameter sets are not parsed, so 1920x1080 at 25 fps stays.
    if (hevc) {
        avi->codec = CODEC_HEVC;
        return true;
    }
    return false;
}

int write_frame(QxAvi *avi, const uint8_t *data, uint32_t size)
{
    bool start_code = false;
    each_nal(data, size, [&](const uint8_t *, size_t) { start_code = true; });
    // Frames before the stream is known are dropped and return 0, not -1, so the download
    // continues.
    if (!start_code || (!avi->header_written && !learn_stream(avi, data, size))) {
        ++avi->dropped;
        return 0;
    }
    if (!avi->header_written && !write_header(avi))
        return -1;
    uint32_t seg = qx_avi_segment_bytes(size);
    if (seg == 0) {
        ++avi->dropped;
        return -1;
    }
    uint8_t head[kSegmentOverhead];
    put_fcc(head, "RIFF");
    // The RIFF size excludes its own 8-byte head, and the LIST size excludes the first 20 bytes.
    // For 1001 data bytes the segment is 1034 bytes, the RIFF 1026, the LIST 1014, and the chunk
    // 1001 plus one pad byte.
    put32(head + 4, seg - 8);
    put_fcc(head + 8, "AVIX");
    put_fcc(head + 12, "LIST");
    put32(head + 16, seg - 20);
    put_fcc(head + 20, "movi");
    put_fcc(head + 24, "00dc");
    put32(head + 28, size);
    static const uint8_t pad = 0;
    // The pad write is 0 or 1 bytes, keeping each segment an even length.
    if (!put(avi, head, sizeof head) || !put(avi, data, size) || !put(avi, &pad, size & 1))
        return -1;
    ++avi->frames;
    return 0;
}

} // namespace

QxAvi *qx_avi_open_fp(FILE *stream)
{
    if (!stream)
        return nullptr;
    // Returns null when allocation fails.
    QxAvi *avi = new (std::nothrow) QxAvi;
    if (avi)
        avi->out = stream;
    return avi;
}

int qx_avi_write_fp_ex(QxAvi *avi, const void *bytes, uint32_t length)
{
    if (!avi || (!bytes && length))
        return -1;
    if (!avi->expect_data) {
        // A header must be exactly 88 bytes. Its size field is copied out with memcpy because it
        // may be unaligned, and it is read in host byte order.
        if (length != QX_AVI_FRAME_HEAD)
            return -1;
        int32_t size;
        memcpy(&size, static_cast<const uint8_t *>(bytes) + QX_AVI_FRAME_SIZE_OFFSET, sizeof size);
        // A refused header leaves expect_data false, so the next piece is again taken as a header.
        if (size <= 0 || size > QX_AVI_MAX_FRAME)
            return -1;
        avi->announced = static_cast<uint32_t>(size);
        avi->expect_data = true;
        return 0;
    }
    // Cleared before the checks, so a refused data piece still ends the pair and the next piece is
    // read as a header.
    avi->expect_data = false;
    // The data that comes is the frame, whatever its header announced.
    if (length == 0 || length > QX_AVI_MAX_FRAME) {
        ++avi->dropped;
        return -1;
    }
    return write_frame(avi, static_cast<const uint8_t *>(bytes), length);
}

int qx_avi_close_fp(QxAvi *avi)
{
    if (!avi)
        return -1;
    // With no frame written, the header carries whatever fields are set, the defaults if nothing
    // was learned.
    if (!avi->header_written)
        write_header(avi);
    // failed also covers a header write that failed just above. The stream itself is left open.
    bool ok = !avi->failed && fflush(avi->out) == 0;
    delete avi;
    return ok ? 0 : -1;
}

void qx_avi_stats(const QxAvi *avi, QxAviStats *out)
{
    if (!out)
        return;
    // Zeroed first, so a null writer reports zeros and an empty codec.
    memset(out, 0, sizeof *out);
    if (!avi)
        return;
    out->bytes = avi->bytes;
    out->frames = avi->frames;
    out->dropped = avi->dropped;
    out->width = avi->width;
    out->height = avi->height;
    out->fps_num = avi->fps_num;
    out->fps_den = avi->fps_den;
    memcpy(out->codec, avi->codec == CODEC_H264 ? "H264" : avi->codec == CODEC_HEVC ? "HEVC" : "", 5);
}
