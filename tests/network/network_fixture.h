#pragma once
// Request tests of the network module: the real webcgi in a device root
// with the fake daemon, the store reached directly for seeding and checking.

#include "store/records/network.h"
#include "store/store.h"
#include "tests/support/device.h"
#include "tests/support/fake_daemon.h"
#include "tests/support/json_text.h"
#include "tests/support/request_fixture.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstring>
#include <string>
#include <vector>

namespace nettest {

using nvrtest::Bytes;
using nvrtest::FakeDaemon;

inline const char *const JSON_ERROR = "{status:\"CGI ERROR\"}";
inline const char *const TEXT_ERROR = "CGI ERROR";

class NetworkTest : public nvrtest::RequestTest {
protected:
    nvrtest::CgiResult post(const std::string &path_info, const std::string &body)
    {
        auto r = nvrtest::cgi_post_json(dev, path_info, body,
                                        {{"HTTP_COOKIE", "userName=admin"}, {"REMOTE_ADDR", "10.1.2.3"}});
        EXPECT_EQ(r.status, 0) << path_info << " " << r.stderr_text;
        return r;
    }
    nvrtest::CgiResult get(const std::string &path_info, const std::string &query = "")
    {
        auto r = nvrtest::cgi_get(dev, path_info, query, {{"HTTP_COOKIE", "userName=admin"}});
        EXPECT_EQ(r.status, 0) << path_info << " " << r.stderr_text;
        return r;
    }
    const char *d() { return db_path_.assign(db()).c_str(); }
    // Makes the fresh store (factory defaults) before a test seeds it.
    void SetUp() override { ASSERT_EQ(store_init(d()), 0); }

    std::vector<nvrtest::LogFields> logs()
    {
        std::vector<nvrtest::LogFields> out;
        for (const auto &m : daemon.messages())
            if (m.code == CGI_LOG_CODE)
                out.push_back(nvrtest::LogFields::of(FakeDaemon::log_record(m)));
        return out;
    }

private:
    std::string db_path_;
};

inline int32_t i32_at(const Bytes &b, size_t offset)
{
    int32_t v = 0;
    if (offset + 4 <= b.size())
        memcpy(&v, b.data() + offset, 4);
    return v;
}
inline std::string text_at(const Bytes &b, size_t offset, size_t width)
{
    if (offset >= b.size())
        return "<outside>";
    const char *p = reinterpret_cast<const char *>(b.data()) + offset;
    return std::string(p, strnlen(p, std::min(width, b.size() - offset)));
}
inline Bytes i32_bytes(int32_t v) { return nvrtest::bytes_of(v); }

using nvrtest::Json;

using nvrtest::member_names;

} // namespace nettest
