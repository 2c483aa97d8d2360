#pragma once
// Request tests of the event module, on the shared request-test kit, with
// the motion, video-loss and smart-event rows at hand for seeding and
// checking.

#include "store/codecs.h"
#include "store/records/events.h"
#include "store/records/motion.h"
#include "store/records/smart_events.h"
#include "store/store.h"
#include "tests/support/answers.h"
#include "tests/support/request_fixture.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace videotest {

using namespace nvrtest;

// A schedule in the input form: day d, slot 0 = [start, end, type].
inline std::string schedule_input(const char *start, const char *end, int type, int days = 8)
{
    std::string s = "[";
    for (int d = 0; d < days; ++d)
        s += std::string(d ? "," : "") + "[[\"" + start + "\",\"" + end + "\"," + std::to_string(type) + "]]";
    return s + "]";
}

// The answer form of a schedule whose slot 0 of every day holds the times
// (empty texts: a schedule never stored).
inline std::string schedule_output(const char *start = "", const char *end = "", int type = 0, int days = 8)
{
    std::string s = "[";
    for (int d = 0; d < 8; ++d) {
        s += d ? ",[" : "[";
        for (int k = 0; k < 12; ++k) {
            bool first = k == 0 && d < days;
            s += std::string(k ? "," : "") + "{\"startTime\":\"" + (first ? start : "") + "\",\"endTime\":\"" +
                 (first ? end : "") + "\",\"actionType\":" + std::to_string(first ? type : 0) + "}";
        }
        s += "]";
    }
    return s + "]";
}

// The mask payload of the notices: two words, channels 0..31 first.
inline Bytes mask_bytes(uint64_t mask)
{
    Bytes b(8, 0);
    put_i32(b, 0, static_cast<int32_t>(static_cast<uint32_t>(mask)));
    put_i32(b, 4, static_cast<int32_t>(static_cast<uint32_t>(mask >> 32)));
    return b;
}

class VideoTest : public nvrtest::RequestTest {
protected:
    motion motion_row(int ch)
    {
        motion r;
        read_motion(db().c_str(), &r, ch);
        return r;
    }
    video_lost loss_row(int ch)
    {
        video_lost r;
        read_video_lost(db().c_str(), &r, ch);
        return r;
    }
    smart_event smart_row(int ch, int kind)
    {
        smart_event r;
        read_smart_event(db().c_str(), &r, ch, kind);
        return r;
    }
    week_schedule schedule(int (*read)(const char *, week_schedule *, int), int ch)
    {
        week_schedule s;
        read(db().c_str(), &s, ch);
        return s;
    }
    // The only message of code so far (awaited: notices follow the answer).
    Bytes sent(int32_t code)
    {
        EXPECT_TRUE(daemon.wait_for_code(code)) << "code " << code;
        auto msgs = daemon.messages(code);
        EXPECT_EQ(msgs.size(), 1u) << "code " << code;
        return msgs.empty() ? Bytes{} : msgs[0].payload;
    }
};

inline std::string slot0(const week_schedule &s, int day = 0)
{
    return std::string(s.day[day].slot[0].start_time) + "-" + s.day[day].slot[0].end_time + "/" +
           std::to_string(s.day[day].slot[0].action_type);
}

} // namespace videotest
