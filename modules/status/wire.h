/*
 * Fixed-layout structs for the daemon's binary status replies, each marked with its reply code.
 * Handlers read them from reply payloads and field tables turn them into JSON, so member order and
 * sizes here are the wire format. The static_asserts pin each size and the offsets that padding
 * could move, so a layout change stops the build instead of silently shifting every later field.
 */
#pragma once
// Replies of the status module: little-endian int32 fields and zero-padded
// text fields, laid out the same on 32-bit ARM and x86-64.

#include <cstddef>
#include <cstdint>

namespace status {

// Per-channel arrays are this long, and a Mask64 has exactly this many bits.
enum { STATUS_CHANNELS = 64 };

// 8306.
struct DiskUsage {
    int32_t total;
    int32_t free;
    int32_t used;
};
static_assert(sizeof(DiskUsage) == 12);

// 8301.
struct NetIf {
    char ifname[12];
    int32_t id;
    int32_t state;
    int32_t speedMode;
    int32_t duplex;
    int32_t enable;
    int32_t dhcpEnable;
    char ipAddr[24];
    char MAC[24];
    char primaryDNS[24];
    char secondDNS[24];
    char gateway[24];
    char netmask[24];
    int32_t mtu;
    // A single byte followed by 67 text bytes brings ip6prefix back to a 4-byte boundary: 185 + 67
    // = 252.
    uint8_t ip6mode;
    char ip6address[67];
    int32_t ip6prefix;
    char ip6gateway[64];
};
static_assert(sizeof(NetIf) == 320);
static_assert(offsetof(NetIf, id) == 12);
static_assert(offsetof(NetIf, ipAddr) == 36);
static_assert(offsetof(NetIf, netmask) == 156);
static_assert(offsetof(NetIf, mtu) == 180);
static_assert(offsetof(NetIf, ip6mode) == 184);
static_assert(offsetof(NetIf, ip6address) == 185);
static_assert(offsetof(NetIf, ip6prefix) == 252);
static_assert(offsetof(NetIf, ip6gateway) == 256);

// 8302.
struct NetTraffic {
    char ifname[12];
    int32_t RxSpeed;
    int32_t TxSpeed;
    int32_t id;
};
static_assert(sizeof(NetTraffic) == 24);

// Six int32 words make 24 bytes; the offset of sub in ChannelState checks this.
struct StreamState {
    int32_t width;
    int32_t height;
    int32_t framerate;
    int32_t bitrate;
    int32_t connection;
    int32_t connectStatus;
};

// 8300.
struct ChannelState {
    StreamState main;
    StreamState sub;
    int32_t recordOn;
    int32_t alarmOn;
    // The channel page compares this with its loop index and takes records only in ascending
    // order.
    int32_t chn; // 0-based
    int32_t reserved;
};
static_assert(sizeof(ChannelState) == 64);
static_assert(offsetof(ChannelState, sub) == 24);
static_assert(offsetof(ChannelState, recordOn) == 48);
static_assert(offsetof(ChannelState, chn) == 56);

// A channel set: bit n for channel n, low word first.
struct Mask64 {
    // Channel 5 is bit 5 of low; channel 40 is bit 8 of high.
    uint32_t low;
    uint32_t high;
};
static_assert(sizeof(Mask64) == 8);

struct PeopleCount {
    int32_t in;
    int32_t out;
};

enum { ALARM_STATE_RECORD = 68296, CAMERA_ALARM_INS = 4, CAMERA_ALARM_OUTS = 2 };

// 8305: only the first words are defined; the record runs on to its size.
struct AlarmState {
    Mask64 videoloss;
    Mask64 motion;
    // One 32-bit word each, so an input or output numbered 32 or more has no state bit.
    uint32_t alarm_out; // recorder outputs, bit n for output n
    uint32_t alarm_in;  // recorder inputs, bit n for input n
    Mask64 entrance;
    Mask64 exiting;
    Mask64 advancedMotion;
    Mask64 tampering;
    Mask64 lineCrossing;
    Mask64 loitering;
    Mask64 humanDetection;
    Mask64 objectleftremove;
    int32_t reserved0[2];
    PeopleCount people[STATUS_CHANNELS];
    Mask64 cam_in_state[CAMERA_ALARM_INS];
    Mask64 cam_out_state[CAMERA_ALARM_OUTS];
    Mask64 cam_in_type[CAMERA_ALARM_INS];
    Mask64 cam_out_type[CAMERA_ALARM_OUTS];
    // The defined members end after 176 words (704 bytes). The remaining 16898 words fill out the
    // 68296-byte record so that sizeof matches it.
    int32_t reserved1[(ALARM_STATE_RECORD - 176 * 4) / 4];
};
static_assert(sizeof(AlarmState) == ALARM_STATE_RECORD);
static_assert(offsetof(AlarmState, alarm_out) == 4 * 4);
static_assert(offsetof(AlarmState, entrance) == 6 * 4);
static_assert(offsetof(AlarmState, objectleftremove) == 20 * 4);
static_assert(offsetof(AlarmState, people) == 24 * 4);
static_assert(offsetof(AlarmState, cam_in_state) == 152 * 4);
static_assert(offsetof(AlarmState, cam_out_state) == 160 * 4);
static_assert(offsetof(AlarmState, cam_in_type) == 164 * 4);
static_assert(offsetof(AlarmState, cam_out_type) == 172 * 4);

// 8263: one entry per channel.
struct FeatureEntry {
    int32_t reserved0;
    int32_t support;
    int32_t type;
    int32_t reserved1[8];
};
// Eleven words make 44 bytes, so 64 entries make 2816.
static_assert(sizeof(FeatureEntry) == 44);
struct FeatureFlags {
    FeatureEntry entry[STATUS_CHANNELS];
};
static_assert(sizeof(FeatureFlags) == 2816);

// 6719.
struct OnlineUser {
    // 64 + 4 + 64 + 20 = 152 bytes with no padding, as the offset checks confirm.
    char userName[64];
    int32_t userLevel;
    char ipaddr[64];
    char loginTime[20];
};
static_assert(sizeof(OnlineUser) == 152);
static_assert(offsetof(OnlineUser, userLevel) == 64);
static_assert(offsetof(OnlineUser, ipaddr) == 68);
static_assert(offsetof(OnlineUser, loginTime) == 132);

} // namespace status
