// The simulated disks of the storage module: what the disk list says
// follows the formats, RAID builds and removals and the network disks the
// pages add and delete. State lives as long as the simulator runs.
//
// States: 0 not formatted, 1 in use (the simulator's own convention).

#include "modules/storage/wire.h"
#include "tools/coresim/actions.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

using storage::DiskInfo;
using storage::NasList;
using storage::RaidRequest;

// Type and state values the simulator writes into DiskInfo records. The disk list shows them as
// read from the map.
enum { TYPE_SATA = 1, TYPE_NFS = 3, TYPE_RAID = 4, STATE_BLANK = 0, STATE_IN_USE = 1 };

constexpr uint64_t GiB = 1024ull * 1024 * 1024;

// One map for every kind of entry: local disks by port, RAIDs by their id, NAS shares by port. All
// share one key space, and std::map keeps the list sorted by key. Every handler holds mu while it
// reads or changes the map.
struct Disks {
    std::mutex mu;
    std::map<int32_t, DiskInfo> by_port;
};

// Sizes are sent as 32-bit halves: 1024 GiB (2^40 bytes) gives lo 0 and hi 256. Free is always
// total minus used.
void set_sizes(DiskInfo &d, uint64_t total, uint64_t used)
{
    const uint64_t free_bytes = total - used;
    d.total_lo = static_cast<uint32_t>(total);
    d.total_hi = static_cast<uint32_t>(total >> 32);
    d.used_lo = static_cast<uint32_t>(used);
    d.used_hi = static_cast<uint32_t>(used >> 32);
    d.free_lo = static_cast<uint32_t>(free_bytes);
    d.free_hi = static_cast<uint32_t>(free_bytes >> 32);
}

// The vendor is cut so that it ends with a zero byte, and usable follows state.
DiskInfo local_disk(int32_t port, const char *vendor, uint64_t total, uint64_t used, int32_t state)
{
    DiskInfo d;
    memset(&d, 0, sizeof d);
    d.port = port;
    strncpy(d.vendor, vendor, sizeof d.vendor - 1);
    d.type = TYPE_SATA;
    d.state = state;
    d.usable = state == STATE_IN_USE ? 1 : 0;
    d.property = 1;
    set_sizes(d, total, used);
    return d;
}

// Port 1 is a disk in use, port 2 a new one waiting for its format.
Disks &disks()
{
    // Built once on first use, thread-safely as a function static, and never deleted, so the state
    // lasts as long as the process.
    static Disks *d = [] {
        auto *s = new Disks;
        s->by_port[1] = local_disk(1, "SIM-HDD 1TB", 1024 * GiB, 200 * GiB, STATE_IN_USE);
        s->by_port[2] = local_disk(2, "SIM-HDD 2TB", 2048 * GiB, 0, STATE_BLANK);
        return s;
    }();
    return *d;
}

// A payload shorter than 4 bytes reads as 0, a key that none of the initial entries uses.
int32_t first_i32(const SimRequest &req)
{
    int32_t v = 0;
    if (req.payload && req.length >= 4)
        memcpy(&v, req.payload, 4);
    return v;
}

// Sends one int32 status under request plus 5000 and returns true, so on_message does not fall
// back to the reply table.
bool reply_status(const SimRequest &req, const SimSend &send, int32_t status)
{
    send(req.code + 5000, &status, sizeof status);
    return true;
}

uint64_t total_of(const DiskInfo &d) { return storage::join64(d.total_lo, d.total_hi); }

bool disk_list(const SimRequest &req, const SimSend &send)
{
    Disks &s = disks();
    std::lock_guard<std::mutex> lock(s.mu);
    std::string bytes;
    // Raw records are laid end to end in key order. Two entries give 2 * sizeof(DiskInfo) bytes.
    for (const auto &[port, d] : s.by_port)
        bytes.append(reinterpret_cast<const char *>(&d), sizeof d);
    // An empty list still answers: one reply shorter than a record.
    if (bytes.empty())
        bytes.assign(4, '\0');
    send(req.code + 5000, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return true;
}

bool format_disk(const SimRequest &req, const SimSend &send)
{
    Disks &s = disks();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.by_port.find(first_i32(req));
    if (it == s.by_port.end())
        return reply_status(req, send, -1);
    DiskInfo &d = it->second;
    d.state = STATE_IN_USE;
    d.usable = 1;
    // Keeps the capacity and clears the used bytes. Formatting port 2 leaves 2048 GiB total and
    // 2048 GiB free.
    set_sizes(d, total_of(d), 0);
    return reply_status(req, send, 0);
}

bool create_raid(const SimRequest &req, const SimSend &send)
{
    RaidRequest r;
    memset(&r, 0, sizeof r);
    // A short payload fills only the front of r and leaves the rest zero; a longer one is cut to
    // sizeof r.
    memcpy(&r, req.payload ? req.payload : reinterpret_cast<const uint8_t *>(&r),
           req.length < sizeof r ? req.length : sizeof r);
    Disks &s = disks();
    std::lock_guard<std::mutex> lock(s.mu);
    // An id already in the map is refused, whether disk, RAID or share, and so is a member count
    // outside 1 to RAID_MEMBERS.
    if (s.by_port.count(r.id) || r.count < 1 || r.count > storage::RAID_MEMBERS)
        return reply_status(req, send, -1);
    DiskInfo d;
    memset(&d, 0, sizeof d);
    d.port = r.id;
    snprintf(d.vendor, sizeof d.vendor, "SIM-RAID%d", r.level);
    d.type = TYPE_RAID;
    d.state = STATE_IN_USE;
    d.usable = 1;
    d.property = 1;
    d.raid_level = r.level;
    d.raid_state = 0;
    d.raid_progress = 100;
    d.raid_count = r.count;
    uint64_t total = 0;
    // Only members found in the map add capacity: ports 1 and 2 give 3072 GiB. Members stay listed
    // as their own entries.
    for (int i = 0; i < r.count; ++i) {
        d.raid_ports[i] = r.ports[i];
        auto member = s.by_port.find(r.ports[i]);
        if (member != s.by_port.end())
            total += total_of(member->second);
    }
    set_sizes(d, total, 0);
    s.by_port[r.id] = d;
    return reply_status(req, send, 0);
}

// 3421 (a RAID id) and 3496 (a disk port).
bool remove_port(const SimRequest &req, const SimSend &send)
{
    Disks &s = disks();
    std::lock_guard<std::mutex> lock(s.mu);
    // erase returns how many entries it removed, so any key that exists gives 0 and an unknown one
    // gives -1.
    return reply_status(req, send, s.by_port.erase(first_i32(req)) ? 0 : -1);
}

NasList nas_list(const SimRequest &req)
{
    NasList list;
    memset(&list, 0, sizeof list);
    if (req.payload)
        memcpy(&list, req.payload, req.length < sizeof list ? req.length : sizeof list);
    // count is clamped to 0 to NAS_LIST_PORTS, so the loops never read past ports.
    if (list.count < 0)
        list.count = 0;
    if (list.count > storage::NAS_LIST_PORTS)
        list.count = storage::NAS_LIST_PORTS;
    return list;
}

// The daemon mounts the shares; their texts it reads from the store, which
// the simulator does not, so the list shows the stored ones.
bool add_nas(const SimRequest &req, const SimSend &send)
{
    const NasList list = nas_list(req);
    Disks &s = disks();
    std::lock_guard<std::mutex> lock(s.mu);
    for (int i = 0; i < list.count; ++i) {
        const int32_t port = list.ports[i];
        // Ports outside 1 to DISK_SLOTS are skipped but do not change the status of 0. A share on
        // a port in use replaces that entry.
        if (port < 1 || port > storage::DISK_SLOTS)
            continue;
        DiskInfo d = local_disk(port, "", 500 * GiB, 0, STATE_IN_USE);
        d.type = TYPE_NFS;
        s.by_port[port] = d;
    }
    return reply_status(req, send, 0);
}

bool delete_nas(const SimRequest &req, const SimSend &send)
{
    const NasList list = nas_list(req);
    Disks &s = disks();
    std::lock_guard<std::mutex> lock(s.mu);
    int32_t status = 0;
    for (int i = 0; i < list.count; ++i) {
        auto it = s.by_port.find(list.ports[i]);
        // Only NFS entries are deleted. A missing or non-NFS port makes the status -1, but the
        // other ports are still deleted.
        if (it != s.by_port.end() && it->second.type == TYPE_NFS)
            s.by_port.erase(it);
        else
            status = -1;
    }
    return reply_status(req, send, status);
}

} // namespace

CORESIM_ACTION(3433, disk_list);
CORESIM_ACTION(3434, format_disk);
CORESIM_ACTION(3420, create_raid);
CORESIM_ACTION(3421, remove_port);
CORESIM_ACTION(3496, remove_port);
CORESIM_ACTION(3507, add_nas);
CORESIM_ACTION(3508, delete_nas);
