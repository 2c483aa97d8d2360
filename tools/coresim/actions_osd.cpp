// Computed replies of the event module's OSD requests: the simulated
// cameras keep the OSD texts they were given (3210), so that reading them
// back (3211) shows what was set. Cameras never set get the built-in reply.

#include "tools/coresim/actions.h"

#include <array>
#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t kOsdBlock = 848;

std::mutex g_lock;
std::array<std::array<uint8_t, kOsdBlock>, 64> g_osd;
std::array<bool, 64> g_set{};

int32_t channel_of(const SimRequest &req)
{
    int32_t ch = -1;
    if (req.payload && req.length >= 4)
        memcpy(&ch, req.payload, sizeof ch);
    return ch;
}

bool set_osd(const SimRequest &req, const SimSend &send)
{
    int32_t ch = channel_of(req);
    int32_t status = -1;
    if (req.length == kOsdBlock && ch >= 0 && ch < 64) {
        std::lock_guard<std::mutex> hold(g_lock);
        memcpy(g_osd[ch].data(), req.payload, kOsdBlock);
        g_set[ch] = true;
        status = 0;
    }
    send(req.code + 5000, &status, sizeof status);
    return true;
}

bool get_osd(const SimRequest &req, const SimSend &send)
{
    int32_t ch = channel_of(req);
    std::array<uint8_t, kOsdBlock> block;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (ch < 0 || ch >= 64 || !g_set[ch])
            return false;
        block = g_osd[ch];
    }
    send(req.code + 5000, block.data(), kOsdBlock);
    return true;
}

} // namespace

CORESIM_ACTION(3210, set_osd);
CORESIM_ACTION(3211, get_osd);
