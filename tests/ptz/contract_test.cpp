// The waited requests of the PTZ module on the shared contract: short,
// repeated and foreign replies, and bodies that are not JSON.

#include "tests/support/contract.h"
#include "tests/support/wire_bytes.h"

using namespace nvrtest;

namespace {

// The reply of the requests that wait for a single status: the int32 value alone, four bytes,
// which matches the record_size of 4 those rows give.
Bytes status(int32_t value) { return bytes_of(value); }

// A 15604-byte state record, all zero except preset 1, which is enabled and named Gate at byte 4;
// ptz_state_answer is the JSON the module must build from exactly this record, so the two change
// together.
Bytes ptz_state()
{
    Bytes b(15604, 0);
    put_i32(b, 0, 1);
    put_text(b, 4, "Gate");
    return b;
}

std::string ptz_state_answer()
{
    std::string presets = R"({"enable":1,"name":"Gate"})";
    // Preset 1 is written first, and the loop adds presets 2 to 300 as disabled and nameless,
    // giving 300 entries in all.
    for (int i = 1; i < 300; ++i)
        presets += R"(,{"enable":0,"name":""})";
    // The zeroed rest of the record shows as eight empty tours, four disabled patterns, five
    // autoscan zeros and five tour-status rows of eight zeros.
    return R"({"status":"OK","PRESET":[)" + presets +
           R"(],"TOUR":[[],[],[],[],[],[],[],[]],"PATTERN":[{"enable":0},{"enable":0},{"enable":0},{"enable":0}],)"
           R"("autoscan_status":[0,0,0,0,0],"tour_status":[[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],)"
           R"([0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0]]})";
}

// A 136-byte reply to code 1270 with the int32 at offset 4 set to 2 and the one at offset 64, the
// seventeenth word, set to 1; they appear in the basic answer as chnId 2 and fanWorkingMode 1.
Bytes basic_reply()
{
    Bytes b(136, 0);
    put_i32(b, 4, 2);
    put_i32(b, 64, 1);
    return b;
}

// Each row gives the path and body posted, the daemon code waited on and its reply, the expected
// answer, the size of the reply record, and what must come back for a short reply and for a body
// that is not JSON.
std::vector<WaitedRequest> ptz_rows()
{
    const std::string basic = R"({"status":0,"chnId":2,"zoomStatus":0,"panTiltStatus":0,"presetStatus":0,)"
                              R"("patrolStatus":0,"patternStatus":0,"autoScanStatus":0,"presetFreezing":0,)"
                              R"("presetSpeed":0,"manualSpeed":0,"patrolRecovering":0,"patrolRecoveryTime":0,)"
                              R"("focusMode":0,"minFocusDistance":0,"resumeTime":0,"fanWorkingMode":1})";
    // Short replies split the rows: the relays /5000, /5001 and /5008 still answer "OK", /5005
    // answers a JSON status of Error, /6052 answers a text error, and the rest answer a JSON
    // error.
    return {
        // The camera's status of a relay is not looked at: any reply is "OK".
        {.path = "/5000",
         .body = R"({"channelId":1,"action":2,"panSpeed":3})",
         .code = 3226,
         .reply = status(0),
         .answer = answer::text("OK"),
         .record_size = 4,
         .short_answer = answer::text("OK"),
         .not_json_answer = answer::none()},
        {.path = "/5001",
         .body = R"({"channelId":1,"presetId":2,"action":22,"panSpeed":1,"tiltSpeed":1,"zoomSpeed":1,)"
                 R"("focusSpeed":1,"fisheyeType":1,"streamId":0,"name":"a"})",
         .code = 3226,
         .reply = status(0),
         .answer = answer::text("OK"),
         .record_size = 4,
         .short_answer = answer::text("OK"),
         .not_json_answer = answer::none()},
        {.path = "/5005",
         .body = R"({"chn":1})",
         .code = 1265,
         .reply = ptz_state(),
         .answer = answer::json(ptz_state_answer()),
         .record_size = 15604,
         .short_answer = answer::json(R"({"status":"Error"})"),
         .not_json_answer = answer::none()},
        {.path = "/5008",
         .body = R"({"chn":1,"Speed":4})",
         .code = 3226,
         .reply = status(0),
         .answer = answer::text("OK"),
         .record_size = 4,
         .short_answer = answer::text("OK"),
         .not_json_answer = answer::none()},
        {.path = "/5009",
         .body = R"({"chnid":1,"ptzCmd":3})",
         .code = 3361,
         .reply = status(5),
         .answer = answer::json(R"({"res":5})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/5010",
         .body = R"({"chnid":1})",
         .code = 3363,
         .reply = bytes_of(std::vector<int32_t>{1, 1}),
         .answer = answer::json(R"({"chnid":1,"status":1})"),
         .record_size = 8,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/5011",
         .body = R"({"chnId":2})",
         .code = 1270,
         .reply = basic_reply(),
         .answer = answer::json(basic),
         .record_size = 136,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/5012",
         .body = R"({"chnId":2,"zoomStatus":1})",
         .code = 1271,
         .reply = status(0),
         .answer = answer::json(R"({"status":0})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/6052",
         .body = R"({"camId":1})",
         .code = 1262,
         .reply = status(-1),
         .answer = answer::text("-1"),
         .record_size = 4,
         .short_answer = answer::text_error(),
         .not_json_answer = answer::none()},
    };
}

} // namespace

INSTANTIATE_TEST_SUITE_P(PtzContract, WaitedRequestContract, ::testing::ValuesIn(contract_rows(ptz_rows())),
                         contract_name);
