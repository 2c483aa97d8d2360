#pragma once
// Request tests of the alarm module: the real webcgi in a fresh device root
// with the fake daemon, the store reached directly for seeding and checking
// rows, and small readers of answers and payloads.

#include "modules/alarms/wire.h"
#include "store/records/alarms.h"
#include "store/records/events.h"
#include "store/store.h"
#include "tests/support/answers.h"
#include "tests/support/device.h"
#include "tests/support/fake_daemon.h"
#include "tests/support/json_text.h"
#include "tests/support/request_fixture.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstring>
#include <string>
#include <vector>

namespace alarmtest {

using nvrtest::Bytes;

class AlarmTest : public nvrtest::RequestTest {
protected:
    // Touches the store so the factory rows are there before a test seeds.
    void open_store() { store_init(db().c_str()); }

    alarm_in input(int id)
    {
        alarm_in rec;
        read_alarm_in(db().c_str(), &rec, id);
        return rec;
    }
    alarm_out output(int id)
    {
        alarm_out rec;
        read_alarm_out(db().c_str(), &rec, id);
        return rec;
    }
    alarm_chnIn_event chn_in(int chn, int alarm)
    {
        alarm_chnIn_event rec;
        read_alarm_chnIn_event(db().c_str(), &rec, chn, alarm);
        return rec;
    }
};

// The payload as a record; fails the test when the size differs.
template <class T>
T as(const Bytes &payload)
{
    T out;
    memset(&out, 0, sizeof out);
    EXPECT_EQ(payload.size(), sizeof(T));
    memcpy(&out, payload.data(), payload.size() < sizeof(T) ? payload.size() : sizeof(T));
    return out;
}

inline uint64_t mask_of(const Bytes &payload)
{
    auto m = as<alarms::MaskNotice>(payload);
    return uint64_t{m.high} << 32 | m.low;
}

using nvrtest::Json;

inline std::string member_text(json_object *o, const char *key)
{
    json_object *v = nullptr;
    return json_object_object_get_ex(o, key, &v) ? json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN)
                                                 : "<absent>";
}

// A week schedule whose day d has one slot: the shared codecs' input form.
inline std::string schedule_json(const char *start, const char *end, int type)
{
    std::string days = "[";
    for (int d = 0; d < 8; ++d) {
        days += d ? "," : "";
        days += std::string("[[\"") + start + "\",\"" + end + "\"," + std::to_string(type) + "]]";
    }
    return days + "]";
}

inline week_schedule read_sched(int (*read)(const char *, week_schedule *, int), const std::string &db, int id)
{
    week_schedule s;
    memset(&s, 0, sizeof s);
    read(db.c_str(), &s, id);
    return s;
}

using nvrtest::member_names;
using namespace nvrtest::answer;
using nvrtest::expect_json;
using nvrtest::expect_json_error;
using nvrtest::expect_no_answer;
using nvrtest::expect_text;
using nvrtest::expect_text_error;

} // namespace alarmtest
