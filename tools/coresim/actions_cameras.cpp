// Computed replies of the camera stream settings: the simulated cameras
// remember what was set on their streams, so a channel's stream page shows
// what the demo changed.

#include "tools/coresim/actions.h"

#include "modules/cameras/wire_streams.h"

#include <cstring>
#include <mutex>

namespace {

using cameras::StreamBlock;
using cameras::StreamReply;
using cameras::StreamSet;

// Channels 0 to 63, one per character of the set request's mask and one per bit of the 64-bit
// result mask that stream_set sends back.
constexpr int kChannels = 64;

// Guards both arrays below, since each client's requests run on a thread of their own and a set
// and a read can meet.
std::mutex g_lock;
// Stays false for a channel until stream_set takes a mask that names it; only then does
// stream_info lay the stored settings over its defaults.
bool g_changed[kChannels];
StreamSet g_settings[kChannels]; // the last settings taken, per channel

// Fills the fixed defaults of one stream; main uses the first row of its resolution table and sub
// the second, so a fresh channel reports 1920x1080 main and 640x360 sub.
void fill_block(StreamBlock &block, bool main)
{
    static const int32_t kMain[][2] = {{1920, 1080}, {1280, 720}, {704, 576}};
    static const int32_t kSub[][2] = {{704, 576}, {640, 360}, {352, 288}};
    const auto &res = main ? kMain : kSub;
    for (int i = 0; i < 3; ++i) {
        block.res[i][0] = res[i][0];
        block.res[i][1] = res[i][1];
    }
    block.framerateMax = 30;
    block.framerateMin = 1;
    block.bitrateMax = main ? 8192 : 2048;
    block.bitrateMin = 64;
    block.videoType = main ? 1 : 0;
    block.curWidth = res[main ? 0 : 1][0];
    block.curHeight = res[main ? 0 : 1][1];
    block.framerate = main ? 25 : 15;
    block.bitrate = main ? 4096 : 512;
    block.iframeinterval = main ? 50 : 30;
    block.bitrateCtrl = 0;
    block.iframeIntervalMin = 1;
    block.iframeIntervalMax = 100;
}

// A value taken unless it is -1 (unchanged).
void take(int32_t &field, int32_t value)
{
    // Stored fields of -1 keep the default, so a set request that changes only the bitrate leaves
    // the resolution as it was.
    if (value != -1)
        field = value;
}

bool stream_info(const SimRequest &req, const SimSend &send)
{
    int32_t chn = -1;
    // A payload shorter than four bytes leaves chn at -1, which is refused below and hands the
    // request on to the built-in reply files.
    if (req.payload && req.length >= sizeof chn)
        memcpy(&chn, req.payload, sizeof chn);
    if (chn < 0 || chn >= kChannels)
        return false;
    StreamReply reply;
    // Zeroes every field not filled below, so SmartStream and its level read 0 until a set request
    // gives them.
    memset(&reply, 0, sizeof reply);
    reply.id = chn;
    fill_block(reply.main, true);
    fill_block(reply.sub, false);
    reply.subEnable = 1;
    reply.audioEnable = 0;
    reply.videoTypeEnable = 1;
    reply.SupportSmartStream = 1;
    reply.SubSupportSmartStream = 1;
    reply.mainGop = 50;
    reply.subGop = 30;
    reply.thirdGop = 30;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_changed[chn]) {
            const StreamSet &s = g_settings[chn];
            take(reply.subEnable, s.subEnable);
            take(reply.main.videoType, s.mainVideoType);
            take(reply.main.curWidth, s.mainResWidth);
            take(reply.main.curHeight, s.mainResHeight);
            take(reply.main.framerate, s.mainFramerate);
            take(reply.main.bitrate, s.mainBitrate);
            take(reply.main.iframeinterval, s.mainIframeInterval);
            take(reply.main.bitrateCtrl, s.mainBitrateControl);
            take(reply.SmartStream, s.SmartStream);
            take(reply.SmartStreamLevel, s.SmartStreamLevel);
            take(reply.sub.videoType, s.subVideoType);
            take(reply.sub.curWidth, s.subResWidth);
            take(reply.sub.curHeight, s.subResHeight);
            take(reply.sub.framerate, s.subFramerate);
            take(reply.sub.bitrate, s.subBitrate);
            take(reply.sub.iframeinterval, s.subIframeInterval);
            take(reply.sub.bitrateCtrl, s.subBitrateControl);
            take(reply.SubSmartStream, s.SubSmartStream);
            take(reply.SubSmartStreamLevel, s.SubSmartStreamLevel);
        }
    }
    // Reply code is the request code plus 5000: 3204 gives 8204.
    send(8204, &reply, sizeof reply);
    return true;
}

// Every channel of the mask takes the settings; the result mask says so.
bool stream_set(const SimRequest &req, const SimSend &send)
{
    StreamSet set;
    // A payload shorter than the settings block is handed on to the built-in reply files.
    if (!req.payload || req.length < sizeof set)
        return false;
    memcpy(&set, req.payload, sizeof set);
    uint64_t taken = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (int i = 0; i < kChannels; ++i) {
            // Only a '1' character selects a channel; each selected channel keeps a copy of the
            // whole block, masks included.
            if (set.mask[i] != '1')
                continue;
            g_settings[i] = set;
            g_changed[i] = true;
            // Bit i stands for channel i: a mask beginning "101" and then no other '1' gives taken
            // = 5.
            taken |= uint64_t{1} << i;
        }
    }
    send(8203, &taken, sizeof taken);
    return true;
}

} // namespace

CORESIM_ACTION(3204, stream_info);
CORESIM_ACTION(3203, stream_set);
