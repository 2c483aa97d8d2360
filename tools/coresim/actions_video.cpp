// Computed replies of the event module: the simulated cameras keep the
// line-crossing settings they were given (3248), so that reading them back
// (3241) shows what was set. Channels never set get the built-in reply.

#include "tools/coresim/actions.h"

#include <array>
#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t kLineBlock = 612;
constexpr int32_t kWidth = 1920; // the simulated cameras' picture
constexpr int32_t kHeight = 1080;

std::mutex g_lock;
std::array<std::array<uint8_t, kLineBlock>, 64> g_lines;
std::array<bool, 64> g_set{};

int32_t channel_of(const SimRequest &req)
{
    int32_t ch = -1;
    if (req.payload && req.length >= 4)
        memcpy(&ch, req.payload, sizeof ch);
    return ch;
}

bool set_line(const SimRequest &req, const SimSend &send)
{
    int32_t ch = channel_of(req);
    int32_t status = -1;
    if (req.length == kLineBlock && ch >= 0 && ch < 64) {
        std::lock_guard<std::mutex> hold(g_lock);
        memcpy(g_lines[ch].data(), req.payload, kLineBlock);
        memcpy(g_lines[ch].data() + 8, &kWidth, 4);
        memcpy(g_lines[ch].data() + 12, &kHeight, 4);
        g_set[ch] = true;
        status = 0;
    }
    send(req.code + 5000, &status, sizeof status);
    return true;
}

bool get_line(const SimRequest &req, const SimSend &send)
{
    int32_t ch = channel_of(req);
    std::array<uint8_t, kLineBlock> block;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (ch < 0 || ch >= 64 || !g_set[ch])
            return false;
        block = g_lines[ch];
    }
    send(req.code + 5000, block.data(), kLineBlock);
    return true;
}

} // namespace

CORESIM_ACTION(3248, set_line);
CORESIM_ACTION(3241, get_line);
