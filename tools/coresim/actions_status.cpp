// Computed replies of the status module: interface traffic and the state of
// the channels change with the clock, so the demo's status pages look alive.

#include "tools/coresim/actions.h"

#include "modules/status/wire.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

using status::AlarmState;
using status::ChannelState;
using status::NetTraffic;

// A value that drifts between low and high over a minute or so.
int32_t wave(double low, double high, double phase)
{
    double t = static_cast<double>(time(nullptr)) / 7.0 + phase;
    return static_cast<int32_t>(low + (high - low) * (0.5 + 0.5 * std::sin(t)));
}

bool traffic(const SimRequest &req, const SimSend &send)
{
    NetTraffic rec[2];
    memset(rec, 0, sizeof rec);
    const char *names[] = {"eth0", "eth1"};
    for (int i = 0; i < 2; ++i) {
        snprintf(rec[i].ifname, sizeof rec[i].ifname, "%s", names[i]);
        rec[i].id = i;
    }
    rec[0].RxSpeed = wave(2000, 9000, 0.0); // kbit/s: the cameras' streams coming in
    rec[0].TxSpeed = wave(100, 2500, 1.3);  // a viewer now and then
    send(req.code + 5000, rec, sizeof rec);
    return true;
}

// The two simulated cameras (channels 0 and 1) stream; channel 1 records
// only while its motion alarm is on.
bool channels(const SimRequest &req, const SimSend &send)
{
    ChannelState rec[2];
    memset(rec, 0, sizeof rec);
    for (int i = 0; i < 2; ++i) {
        ChannelState &c = rec[i];
        c.chn = i;
        c.main = {1920, 1080, 25, wave(3500, 4500, i), 1, 1};
        c.sub = {640, 360, 15, wave(400, 600, i + 0.5), 1, 1};
        c.alarmOn = (time(nullptr) / 20 + i) % 3 == 0;
        c.recordOn = i == 0 ? 1 : c.alarmOn;
    }
    send(req.code + 5000, rec, sizeof rec);
    return true;
}

// Channel 1's motion follows its alarm above; people pass channel 0, a line
// is crossed now and then, and recorder input 0 and output 0 fire together.
bool alarms(const SimRequest &req, const SimSend &send)
{
    auto rec = std::make_unique<AlarmState>();
    memset(rec.get(), 0, sizeof *rec);
    const time_t now = time(nullptr);
    const bool motion = (now / 20 + 1) % 3 == 0;
    rec->motion.low = motion ? 1u << 1 : 0;
    rec->humanDetection.low = motion ? 1u << 1 : 0;
    rec->lineCrossing.low = (now / 30) % 2 ? 1u : 0;
    rec->alarm_in = (now / 45) % 2 ? 1u : 0;
    rec->alarm_out = rec->alarm_in;
    rec->people[0].in = static_cast<int32_t>((now / 11) % 1000);
    rec->people[0].out = static_cast<int32_t>((now / 13) % 1000);
    send(req.code + 5000, rec.get(), sizeof *rec);
    return true;
}

} // namespace

CORESIM_ACTION(3305, alarms);
CORESIM_ACTION(3302, traffic);
CORESIM_ACTION(3300, channels);
