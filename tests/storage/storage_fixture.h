#pragma once
// Request tests of the storage module: the device root with the fake daemon,
// the store's disk rows, exact answers, and builders of the daemon's disk
// records.

#include "modules/storage/wire.h"
#include "store/records/storage.h"
#include "store/store.h"
#include "tests/support/device.h"
#include "tests/support/fake_daemon.h"
#include "tests/support/request_fixture.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstring>
#include <string>
#include <vector>

namespace storagetest {

using nvrtest::Bytes;
using nvrtest::CgiResult;

inline const char *const kUser = "admin";
inline const char *const kRemoteAddr = "10.1.2.3";
inline const char *const kTextHeader = "Content-type: text/plain\r\n\r\n";
inline const char *const kJsonHeader = "Content-type: application/json\r\n\r\n";

// json-c's form of a JSON text (member order kept), or "<not JSON>".
inline std::string normal_json(const std::string &text)
{
    json_tokener *tok = json_tokener_new();
    json_object *obj = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
    const bool whole = obj && json_tokener_get_error(tok) == json_tokener_success &&
                       static_cast<size_t>(json_tokener_get_parse_end(tok)) == text.size();
    std::string out = whole ? json_object_to_json_string(obj) : "<not JSON: " + text + ">";
    json_object_put(obj);
    json_tokener_free(tok);
    return out;
}

inline void expect_text(const CgiResult &r, const std::string &body) { EXPECT_EQ(r.output, kTextHeader + body); }
inline void expect_json(const CgiResult &r, const std::string &json)
{
    EXPECT_EQ(r.header, kJsonHeader);
    EXPECT_EQ(normal_json(r.body), normal_json(json));
}
inline void expect_json_error(const CgiResult &r)
{
    EXPECT_EQ(r.output, std::string(kJsonHeader) + "{status:\"CGI ERROR\"}");
}
inline void expect_text_error(const CgiResult &r) { expect_text(r, "CGI ERROR"); }
inline void expect_no_answer(const CgiResult &r) { EXPECT_EQ(r.output, ""); }

inline int32_t i32_at(const Bytes &b, size_t offset)
{
    int32_t v = 0;
    EXPECT_LE(offset + 4, b.size());
    if (offset + 4 <= b.size())
        memcpy(&v, b.data() + offset, 4);
    return v;
}
inline void put_i32(Bytes &b, size_t offset, int32_t v) { memcpy(b.data() + offset, &v, 4); }
// A text filling its field whole has no terminator.
inline void put_text(Bytes &b, size_t offset, const std::string &text)
{
    memcpy(b.data() + offset, text.data(), text.size());
}
inline std::string text_at(const Bytes &b, size_t offset, size_t width)
{
    const char *p = reinterpret_cast<const char *>(b.data()) + offset;
    return std::string(p, strnlen(p, width));
}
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
    CgiResult post(const std::string &path_info, const std::string &body)
    {
        auto r = nvrtest::cgi_post_json(dev, path_info, body,
                                        {{"HTTP_COOKIE", "userName=admin"}, {"REMOTE_ADDR", kRemoteAddr}});
        // A crash or a sanitizer report fails the request.
        EXPECT_EQ(r.status, 0) << path_info << " " << r.stderr_text;
        return r;
    }

    disk disk_row(int port)
    {
        disk rec;
        read_disk(db().c_str(), &rec, port);
        return rec;
    }
    void put_disk(const disk &rec) { ASSERT_EQ(write_disk(db().c_str(), &rec), 0); }
    // A stored network disk.
    disk nas_row(int port, int type, const char *address, const char *directory)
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
    // Every disk row, for checks that nothing was written.
    std::vector<disk> disk_rows()
    {
        std::vector<disk> rows(DISK_PORT_NUM);
        int n = 0;
        read_disks(db().c_str(), rows.data(), &n);
        rows.resize(static_cast<size_t>(n));
        return rows;
    }
};

} // namespace storagetest

// Whole rows compared, so "nothing written" means no byte changed.
inline bool operator==(const disk &a, const disk &b) { return memcmp(&a, &b, sizeof a) == 0; }
