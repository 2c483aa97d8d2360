// The waited status pages on the shared contract: short, repeated and
// foreign replies; none of them reads a body.

#include "modules/status/wire_fields.h"
#include "tests/support/contract.h"
#include "tests/support/wire_bytes.h"

using namespace nvrtest;

namespace {

// Prepare hook that limits the channel list to one entry, so each expected answer names only
// channel 0, as CAM1.
void one_channel(const DeviceRoot &, const std::string &db) { set_param_int(db.c_str(), "max_cameras", 1); }

// Adds one recorder input and one output, giving single alarmIn and alarmOut entries with the
// default names AlarmIn1 and AlarmOut1.
void one_of_each(const DeviceRoot &root, const std::string &db)
{
    one_channel(root, db);
    add_param_value(db.c_str(), "alarm_in", "1");
    add_param_value(db.c_str(), "alarm_out", "1");
}

// One row per waited page, giving the daemon code it sends and the reply the daemon returns. Each
// row also holds the expected answer, the size of one record, and the answer for a reply shorter
// than a record.
std::vector<WaitedRequest> status_rows()
{
    // A single channel record whose channel number, at byte 56, is 0; word 0 becomes
    // main.res.width.
    Bytes channel(64, 0);
    put_i32(channel, 0, 1920);
    // The stream block the channel page shows for a channel it has no record for.
    const char *unknown = R"({"res":"--","framerate":"--","bitrate":"--","connection":"--"})";
    // Zeroed except for the four words below, so every other flag, count and state in the answer
    // is 0.
    Bytes alarms(68296, 0);
    put_i32(alarms, 4 * 2, 1);   // motion on channel 0
    put_i32(alarms, 4 * 5, 1);   // recorder input 0 on
    put_i32(alarms, 4 * 24, 12); // people in on channel 0
    put_i32(alarms, 4 * 152, 1); // camera input 0 state
    // One 44-byte entry per channel for 64 channels. Bytes 4 and 8 of channel 0's entry hold
    // support 1 and type 2, so each answer text starts with that digit followed by 63 zeros.
    Bytes flags(2816, 0);
    put_i32(flags, 4, 1);
    put_i32(flags, 8, 2);
    // Short replies split by page: list pages answer an empty list and the channel page answers
    // its -- placeholders. The alarm, disk-usage and feature pages answer json_error.
    return {
        {.path = "/8000",
         .code = 3301,
         .reply = record_from_json(status::kNetIfTable, R"({"ifname":"eth0","id":0,"ipAddr":"10.0.0.2","mtu":1500})"),
         .answer = answer::json(R"({"netif":[{"ifname":"eth0","id":0,"state":0,"speedMode":0,"duplex":0,"enable":0,)"
                                R"("dhcpEnable":0,"ipAddr":"10.0.0.2","MAC":"","primaryDNS":"","secondDNS":"",)"
                                R"("gateway":"","netmask":"","mtu":1500,"ip6mode":0,"ip6address":"","ip6prefix":0,)"
                                R"("ip6gateway":""}]})"),
         .record_size = 320,
         .short_answer = answer::json(R"({"netif":[]})"),
         .method = "GET"},
        {.path = "/8001",
         .code = 3302,
         .reply = record_from_json(status::kNetTrafficTable, R"({"ifname":"eth0","RxSpeed":5,"TxSpeed":6,"id":0})"),
         .answer = answer::json(R"({"netif":[{"id":0,"ifname":"eth0","RxSpeed":5,"TxSpeed":6}]})"),
         .record_size = 24,
         .short_answer = answer::json(R"({"netif":[]})"),
         .method = "GET"},
        {.path = "/8002",
         .code = 3300,
         .reply = channel,
         .answer = answer::json(R"({"IPC":[{"id":0,"name":"CAM1","enable":0,"ipAddr":"--","recordOn":0,"alarmOn":0,)"
                                R"("main":{"res":{"width":1920,"height":0},"framerate":0,"bitrate":0,"connection":0,)"
                                R"("connectStatus":0},"sub":{"res":{"width":0,"height":0},"framerate":0,"bitrate":0,)"
                                R"("connection":0,"connectStatus":0}}]})"),
         .record_size = 64,
         .short_answer = answer::json(R"({"IPC":[{"id":0,"name":"CAM1","enable":0,"ipAddr":"--","recordOn":"--",)"
                                      R"("alarmOn":"--","main":)" +
                                      std::string(unknown) + R"(,"sub":)" + unknown + "}]}"),
         .method = "GET",
         .prepare = one_channel},
        {.path = "/8003",
         .code = 3305,
         .reply = alarms,
         .answer = answer::json(
             R"({"cameras":[{"id":0,"name":"CAM1","ipAddr":"","videolossOn":0,"motionOn":1,"entrance":0,"exiting":0,)"
             R"("advancedMotion":0,"tampering":0,"lineCrossing":0,"loitering":0,"humanDetection":0,)"
             R"("objectleftremove":0,"ioOn":1,"in":12,"out":0,)"
             R"("AlarmInName0":"","AlarmInType0":0,"AlarmInState0":1,"AlarmInName1":"","AlarmInType1":0,)"
             R"("AlarmInState1":0,"AlarmInName2":"","AlarmInType2":0,"AlarmInState2":0,"AlarmInName3":"",)"
             R"("AlarmInType3":0,"AlarmInState3":0,"AlarmOutName0":"","AlarmOutDelay0":10,"AlarmOutType0":0,)"
             R"("AlarmOutState0":0,"AlarmOutName1":"","AlarmOutDelay1":10,"AlarmOutType1":0,"AlarmOutState1":0}],)"
             R"("alarmIn":[{"id":0,"name":"AlarmIn1","type":0,"state":1}],)"
             R"("alarmOut":[{"id":0,"name":"AlarmOut1","type":0,"duration":10,"state":0}]})"),
         .record_size = 68296,
         .short_answer = answer::json_error(),
         .method = "GET",
         .prepare = one_of_each},
        {.path = "/8008",
         .code = 3306,
         .reply = record_from_json(status::kDiskUsageTable, R"({"total":100,"free":40,"used":60})"),
         .answer = answer::json(R"({"total":100,"free":40,"used":60})"),
         .record_size = 12,
         .short_answer = answer::json_error(),
         .method = "GET"},
        {.path = "/8009",
         .code = 3263,
         .reply = flags,
         .answer = answer::json(R"({"support":"1)" + std::string(63, '0') + R"(","type":"2)" + std::string(63, '0') +
                                R"("})"),
         .record_size = 2816,
         .short_answer = answer::json_error(),
         .method = "GET"},
        {.path = "/8011",
         .code = 1719,
         .reply = record_from_json(
             status::kOnlineUserTable,
             R"({"userName":"admin","userLevel":1,"ipaddr":"10.0.0.9","loginTime":"2024-01-02 03:04:05"})"),
         .answer = answer::json(
             R"([{"userName":"admin","userLevel":1,"ipaddr":"10.0.0.9","loginTime":"2024-01-02 03:04:05"}])"),
         .record_size = 152,
         .short_answer = answer::json("[]"),
         .method = "GET"},
    };
}

} // namespace

// contract_rows expands each row into the shared cases of WaitedRequestContract, named by
// contract_name.
INSTANTIATE_TEST_SUITE_P(StatusContract, WaitedRequestContract, ::testing::ValuesIn(contract_rows(status_rows())),
                         contract_name);
