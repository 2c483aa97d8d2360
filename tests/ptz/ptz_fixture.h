#pragma once
// Request tests of the PTZ module on the shared kit, with the PTZ records
// at hand for seeding and checking.

#include "store/records/ptz.h"
#include "store/store.h"
#include "tests/support/answers.h"
#include "tests/support/request_fixture.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ptztest {

using namespace nvrtest;

class PtzTest : public nvrtest::RequestTest {
protected:
    const char *d() { return db_path_.assign(db()).c_str(); }

    std::vector<LogFields> logs() const
    {
        std::vector<LogFields> out;
        for (const auto &m : daemon.messages(CGI_LOG_CODE))
            out.push_back(LogFields::of(FakeDaemon::log_record(m)));
        return out;
    }
    static LogFields ptz_log(int32_t param_type, int32_t channel)
    {
        return LogFields{206, param_type, channel, kUser, kRemoteAddr};
    }

    // The one message of code the request sent.
    Bytes sent(int32_t code) const
    {
        auto m = daemon.messages(code);
        EXPECT_EQ(m.size(), 1u) << "messages of " << code;
        return m.empty() ? Bytes{} : m.front().payload;
    }

    ptz_tour tour_row(int chn)
    {
        ptz_tour t;
        EXPECT_EQ(read_ptz_tour(d(), &t, chn), 0);
        return t;
    }

private:
    std::string db_path_;
};

// Relay record (3226): id, then pagename, httpname, key and value texts.
struct Relay {
    int32_t id;
    std::string pagename, httpname, key, value;
};
inline Relay relay_of(const Bytes &p)
{
    EXPECT_EQ(p.size(), 392u);
    return Relay{i32_at(p, 0), text_at(p, 4, 64), text_at(p, 68, 64), text_at(p, 132, 128), text_at(p, 260, 128)};
}

} // namespace ptztest
