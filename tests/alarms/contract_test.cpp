// The waited requests of the alarm module on the shared contract: short,
// repeated and foreign replies, and bodies that are not JSON.

#include "modules/alarms/wire.h"
#include "store/records/alarms.h"
#include "tests/support/contract.h"
#include "tests/support/wire_bytes.h"

#include <string>

using namespace nvrtest;

namespace {

// An empty week in the plain schedule form: 8 days of 12 empty slots.
std::string empty_week()
{
    std::string day = "[";
    for (int k = 0; k < 12; ++k)
        day += std::string(k ? "," : "") + R"({"startTime":"","endTime":"","actionType":0})";
    day += "]";
    std::string week = "[";
    for (int d = 0; d < 8; ++d)
        week += (d ? "," : "") + day;
    return week + "]";
}

// Camera 6's first output named and timed in the store.
void name_output(const DeviceRoot &, const std::string &db)
{
    alarm_chnOut_event_name n;
    read_alarm_chnOut_event_name(db.c_str(), &n, 6, 0);
    snprintf(n.name, sizeof n.name, "Horn");
    n.delayTime = 25;
    write_alarm_chnOut_event_name(db.c_str(), &n);
}

std::vector<WaitedRequest> alarm_rows()
{
    alarms::CameraAlarmInReply in{};
    in.chnid = 6;
    in.alarmCnt = 0; // the camera has no inputs: an empty list
    alarms::CameraAlarmOutReply out{};
    out.chnid = 6;
    out.alarmType[0] = 1;
    out.alarmStatus[1] = 1;
    out.alarmCnt = 2;
    return {
        {.path = "/6024",
         .body = R"({"chnid":6})",
         .code = 3298,
         .reply = bytes_of(in),
         .answer = answer::json(R"({"chnid":6,"alarmCnt":0,"alarm":[]})"),
         .record_size = sizeof in,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/6028",
         .body = R"({"chnid":6})",
         .code = 3296,
         .reply = bytes_of(out),
         .answer = answer::json(R"({"chnid":6,"alarmCnt":2,"alarm":[)"
                                R"({"alarmType":1,"alarmStatus":0,"alarmName":"Horn","delayTime":25,"effective":)" +
                                empty_week() +
                                R"(},{"alarmType":0,"alarmStatus":1,"alarmName":"","delayTime":10,"effective":)" +
                                empty_week() + "}]}"),
         .record_size = sizeof out,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error(),
         .prepare = name_output},
    };
}

} // namespace

INSTANTIATE_TEST_SUITE_P(AlarmContract, WaitedRequestContract, ::testing::ValuesIn(contract_rows(alarm_rows())),
                         contract_name);
