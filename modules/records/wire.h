#pragma once
// Daemon payloads and replies of the recording module: little-endian int32
// fields; 64-bit masks are two words, channels 0..31 first. They must lay
// out the same on 32-bit ARM and x86-64, hence the checks after every struct.

#include <cstddef>
#include <cstdint>

namespace records {

enum { CHANNEL_SLOTS = 64 };

// 1411, 1413: the channels that got a new schedule or mode.
struct ChannelMask {
    uint32_t low;
    uint32_t high;
};
static_assert(sizeof(ChannelMask) == 8);

// 1310: the channels whose recording options changed.
struct ChannelList {
    int32_t channels[CHANNEL_SLOTS];
    int32_t count;
};
static_assert(sizeof(ChannelList) == 260);
static_assert(offsetof(ChannelList, count) == 256);

// 2285: the cameras whose ANR setting changed to anr.
struct AnrSet {
    int32_t channels[CHANNEL_SLOTS];
    int32_t count;
    int32_t anr;
};
static_assert(sizeof(AnrSet) == 264);
static_assert(offsetof(AnrSet, count) == 256);
static_assert(offsetof(AnrSet, anr) == 260);

// 7285.
struct AnrSetReply {
    int32_t channels[CHANNEL_SLOTS];
    int32_t results[CHANNEL_SLOTS];
    int32_t count;
    int32_t flag;
};
static_assert(sizeof(AnrSetReply) == 520);
static_assert(offsetof(AnrSetReply, results) == 256);
static_assert(offsetof(AnrSetReply, count) == 512);
static_assert(offsetof(AnrSetReply, flag) == 516);

// 7286.
struct AnrSupportReply {
    int32_t chnid;
    int32_t support;
};
static_assert(sizeof(AnrSupportReply) == 8);
static_assert(offsetof(AnrSupportReply, support) == 4);

// 8218.
struct StreamListReply {
    int32_t primary[CHANNEL_SLOTS];
    int32_t secondary[CHANNEL_SLOTS];
    int32_t size;
};
static_assert(sizeof(StreamListReply) == 516);
static_assert(offsetof(StreamListReply, secondary) == 256);
static_assert(offsetof(StreamListReply, size) == 512);

} // namespace records
