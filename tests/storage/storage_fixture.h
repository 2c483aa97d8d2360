#pragma once
// Request tests of the storage module on the shared kit: the store's disk
// rows, and builders of the daemon's disk records and of log details.

#include "modules/storage/wire.h"
#include "store/records/storage.h"
#include "store/store.h"
#include "tests/support/answers.h"
#include "tests/support/fake_daemon.h"
#include "tests/support/request_fixture.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace storagetest {

using nvrtest::Bytes;

inline Bytes i32s(std::vector<int32_t> v) { return nvrtest::bytes_of(v); }

// A daemon disk record.
inline storage::DiskInfo disk_info(int32_t port, int32_t type, uint64_t total = 0, uint64_t used = 0)
{
    storage::DiskInfo d;
    memset(&d, 0, sizeof d);
    d.port = port;
    d.type = type;
    d.total_lo = static_cast<uint32_t>(total);
    d.total_hi = static_cast<uint32_t>(total >> 32);
    d.used_lo = static_cast<uint32_t>(used);
    d.used_hi = static_cast<uint32_t>(used >> 32);
    d.free_lo = static_cast<uint32_t>(total - used);
    d.free_hi = static_cast<uint32_t>((total - used) >> 32);
    return d;
}

// The detail block of a log record: its kind and bytes.
struct Detail {
    int32_t kind = 0;
    Bytes bytes;
};
inline Detail detail_of(const LogInfo &log)
{
    Detail d;
    memcpy(&d.kind, log.detail, 4);
    if (log.detail_size >= 4 && log.detail_size <= 4 + LOG_DETAIL_MAX_BYTES)
        d.bytes.assign(log.detail + 4, log.detail + log.detail_size);
    return d;
}

class StorageTest : public nvrtest::RequestTest {
protected:
    disk disk_row(int port)
    {
        disk rec;
        read_disk(db().c_str(), &rec, port);
        return rec;
    }
    void put_disk(const disk &rec) { ASSERT_EQ(write_disk(db().c_str(), &rec), 0); }
    // A stored network disk.
    static disk nas_row(int port, int type, const char *address, const char *directory)
    {
        disk rec;
        memset(&rec, 0, sizeof rec);
        rec.port = port;
        rec.flag = 1;
        rec.property = 1;
        rec.type = type;
        strcpy(rec.vendor, "NAS");
        strcpy(rec.address, address);
        strcpy(rec.directory, directory);
        return rec;
    }
    int disk_row_count()
    {
        std::vector<disk> rows(DISK_PORT_NUM + 1);
        int n = 0;
        store_read_rows(db().c_str(), &disk_family, nullptr, 0, rows.data(), DISK_PORT_NUM + 1, &n);
        return n;
    }
};

} // namespace storagetest

// Whole rows compared, so an unchanged row means no byte changed.
inline bool operator==(const disk &a, const disk &b) { return memcmp(&a, &b, sizeof a) == 0; }
