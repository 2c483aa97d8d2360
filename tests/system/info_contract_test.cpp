// The waited requests of the information, diagnostics and sound requests on
// the shared contract.

#include "platform/base64url.h"
#include "tests/support/contract.h"
#include "tests/support/wire_bytes.h"

using namespace nvrtest;

namespace {

// Wraps a status as the raw bytes of a 32-bit reply; the sound rows below expect it back in their
// "status" member, so status(3) becomes the answer {"status":3}.
Bytes status(int32_t v) { return bytes_of(v); }

Bytes info_reply()
{
    // The record is 592 bytes, the row's record_size. Everything stays zero except the number 9 at
    // offset 0 and the text at offset 153, so the expected answer has deviceId 9, "NVR" as
    // deviceName and product, empty texts and zero numbers.
    Bytes b(592, 0);
    put_i32(b, 0, 9);
    put_text(b, 153, "NVR");
    return b;
}

std::string info_answer()
{
    return R"({"hostName":"","deviceName":"NVR","deviceId":9,"product":"NVR","hwver":"","software":"","oemversion":0,)"
           R"("sn":"","prefix":"","pluginVersion":"1.0","mpluginVersion":"1.0","macAddress":"","qxddns":0,)"
           R"("uptime":"","sncode":"","resource":{"displayNum":0,"maxAudioOut":0,"maxNetworkLan":0,"maxSensor":0,)"
           R"("maxAlarm":0,"maxCameras":0,"masRs485":0},"qxfsDbup":0,"transProtocol":0,"streamInfo":0,)"
           R"("oemonlineupdate":0,"company":"Quorvex","isSupportTalk":0})";
}

// Stubs the uptime command on the device root so it exits without output, which keeps the answer's
// "uptime" member empty.
void quiet_uptime(const DeviceRoot &dev, const std::string &) { dev.add_stub("uptime", "exit 0"); }

Bytes diag_reply()
{
    const std::string path = "/tmp/d.tgz";
    // The record is 8 leading bytes followed by the path text with no terminator: 8 + 10 = 18
    // bytes. The answer carries the path with its slashes percent-encoded after "OK".
    Bytes b(8 + path.size(), 0);
    put_text(b, 8, path);
    return b;
}

Bytes sound_list()
{
    // The 136-byte entry holds id 2 at offset 0 and enable 1 at offset 4. The name field starts at
    // offset 8 in its encoded form, so the answer's name is not the bytes written.
    Bytes b(136, 0);
    put_i32(b, 0, 2);
    put_i32(b, 4, 1);
    put_text(b, 8, "YQ"); // "a"
    return b;
}

// Creates the file that the body's uploadName refers to before the request runs.
void upload(const DeviceRoot &dev, const std::string &) { dev.write_file("/tmp/up.wav", "RIFF"); }

std::vector<WaitedRequest> rows()
{
    // Each row pairs a route and body with the daemon code, the reply bytes and the expected
    // answer. record_size is the reply length needed and short_answer is what a shorter reply
    // gives; the sound list falls back to an empty list rather than an error. Only the rows with a
    // JSON body give not_json_answer.
    return {
        {.path = "/1009",
         .body = "",
         .code = 3400,
         .reply = info_reply(),
         .answer = answer::json(info_answer()),
         .record_size = 592,
         .short_answer = answer::json_error(),
         .method = "GET",
         .prepare = quiet_uptime},
        // The path text starts after the field and the status.
        {.path = "/6310",
         .body = "",
         .code = 3528,
         .reply = diag_reply(),
         .answer = answer::text("OK/%2Ftmp%2Fd.tgz\r\n"),
         .record_size = 9,
         .short_answer = answer::text("Failed"),
         .method = "GET"},
        {.path = "/6320",
         .body = "",
         .code = 4012,
         .reply = sound_list(),
         .answer = answer::json(R"({"audioFileList":[{"id":2,"enable":1,"name":"a"}],"status":0})"),
         .record_size = 136,
         .short_answer = answer::json(R"({"audioFileList":[],"status":0})"),
         .method = "GET"},
        {.path = "/6322",
         .body = R"({"uploadName":"up.wav","name":"a"})",
         .code = 4013,
         .reply = status(0),
         .answer = answer::json(R"({"status":0})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error(),
         .prepare = upload},
        {.path = "/6323",
         .body = R"({"idMask":3})",
         .code = 4014,
         .reply = status(0),
         .answer = answer::json(R"({"status":0})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/6324",
         .body = R"({"id":1,"name":"b"})",
         .code = 4015,
         .reply = status(3),
         .answer = answer::json(R"({"status":3})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/6325",
         .body = R"({"id":1})",
         .code = 4016,
         .reply = status(-1),
         .answer = answer::json(R"({"status":-1})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
    };
}

} // namespace

// Runs every row through the WaitedRequestContract tests, with contract_name naming each instance.
INSTANTIATE_TEST_SUITE_P(SysInfoContract, WaitedRequestContract, ::testing::ValuesIn(contract_rows(rows())),
                         contract_name);
