// Computed replies of the PTZ module: the simulated cameras remember the
// presets set on them and the tours uploaded, so the demo's PTZ page shows
// what was set. Fire-and-forget commands get no reply, as from the daemon.

#include "tools/coresim/actions.h"

#include "modules/ptz/wire.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace {

using ptz::PtzState;

constexpr int kChannels = 64;
constexpr int32_t kSetPreset = 22;

std::mutex g_lock;
PtzState g_state[kChannels]; // by channel; zero: no preset, no tour

template <class T>
bool read_payload(const SimRequest &req, T *out)
{
    if (!req.payload || req.length < sizeof(T))
        return false;
    memcpy(out, req.payload, sizeof(T));
    return true;
}

bool channel_ok(int32_t chn) { return chn >= 0 && chn < kChannels; }

bool preset_command(const SimRequest &req, const SimSend &)
{
    ptz::PtzCommand cmd;
    if (!read_payload(req, &cmd) || !channel_ok(cmd.chn) || cmd.action != kSetPreset || cmd.preset < 1 ||
        cmd.preset > ptz::PTZ_PRESETS)
        return true;
    std::lock_guard<std::mutex> hold(g_lock);
    ptz::PresetEntry &p = g_state[cmd.chn].presets[cmd.preset - 1];
    p.enable = 1;
    memset(p.name, 0, sizeof p.name);
    memcpy(p.name, cmd.name, strnlen(cmd.name, sizeof cmd.name - 1));
    return true;
}

bool tour_upload(const SimRequest &req, const SimSend &)
{
    ptz::TourUpload up;
    if (!read_payload(req, &up) || !channel_ok(up.chn) || up.tourid < 1 || up.tourid > ptz::PTZ_TOURS)
        return true;
    std::lock_guard<std::mutex> hold(g_lock);
    ptz::FishTour &t = g_state[up.chn].tours[up.tourid - 1];
    for (int r = 0; r < up.rowsize && r < ptz::PTZ_TOUR_ROWS; ++r) {
        t.preset[r] = up.rows[r].preset;
        t.time[r] = up.rows[r].time;
        t.speed[r] = up.rows[r].speed;
    }
    return true;
}

bool tour_clear(const SimRequest &req, const SimSend &)
{
    ptz::TourControl ctl;
    if (!read_payload(req, &ctl) || !channel_ok(ctl.chn) || ctl.tourid < 1 || ctl.tourid > ptz::PTZ_TOURS)
        return true;
    std::lock_guard<std::mutex> hold(g_lock);
    memset(g_state[ctl.chn].tours[ctl.tourid - 1].preset, 0, sizeof g_state[ctl.chn].tours[0].preset);
    return true;
}

// 1265 carries the channel, 1268 the channel and the fisheye stream.
bool ptz_info(const SimRequest &req, const SimSend &send)
{
    int32_t chn = -1;
    read_payload(req, &chn);
    auto reply = std::make_unique<PtzState>();
    memset(reply.get(), 0, sizeof *reply);
    if (channel_ok(chn)) {
        std::lock_guard<std::mutex> hold(g_lock);
        *reply = g_state[chn];
    }
    send(req.code + 5000, reply.get(), sizeof *reply);
    return true;
}

} // namespace

CORESIM_ACTION(1253, preset_command);
CORESIM_ACTION(1264, tour_upload);
CORESIM_ACTION(1257, tour_clear);
CORESIM_ACTION(1265, ptz_info);
CORESIM_ACTION(1268, ptz_info);
