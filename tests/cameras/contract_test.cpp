// The waited requests of the camera module on the shared contract: short,
// repeated and foreign replies, and bodies that are not JSON.

#include "modules/cameras/wire_devices.h"
#include "modules/cameras/wire_fields.h"
#include "store/records/osd.h"
#include "tests/support/contract.h"
#include "tests/support/wire_bytes.h"

#include <cstdio>

using namespace nvrtest;
using cameras::kCommonParamReplyTable;
using cameras::kCustomParamReplyTable;
using cameras::kEventStreamTable;
using cameras::kImageDisplayTable;
using cameras::kImageEnhanceTable;
using cameras::kIpcIdentityTable;
using cameras::kNightModeTable;
using cameras::kSystemInfoTable;
using cameras::kWatermarkReplyTable;

namespace {

// The camera list names channel 1 from the store and reports the channel count.
void name_channel_one(const DeviceRoot &, const std::string &db)
{
    // Serves as the prepare step of the /2001 and /2007 rows: channel 1 is named Gate in its OSD
    // row and max_cameras is set to 16, the name and maxIPCNums that kCameraListAnswer expects.
    osd name;
    read_osd(db.c_str(), &name, 1);
    snprintf(name.camName, sizeof name.camName, "Gate");
    write_osd(db.c_str(), &name);
    set_param_int(db.c_str(), "max_cameras", 16);
}

Bytes camera_list_reply()
{
    // One 976-byte list record with only the members below set. Everything else stays zero, so the
    // answer shows empty texts and zero counters, with enable still 1 and camProtocol 0 from the
    // zero at byte 8.
    Bytes b(976, 0);
    put_i32(b, 0, 1);    // channel
    put_i32(b, 4, 80);   // management port
    put_i32(b, 12, 2);   // state
    put_i32(b, 16, 554); // main RTSP port
    put_text(b, 20, "10.0.0.1");
    return b;
}

// The member order must match the list answer exactly, since whole answers are compared against
// it.
const char *const kCameraListAnswer =
    R"({"IPC":[{"id":1,"enable":1,"name":"Gate","ipAddr":"10.0.0.1","managePort":80,"camProtocol":0,)"
    R"("vendor":"","sn":"","snReal":"","mac":"","model":"","fwVersion":"","state":2,"mainRtspPort":554,)"
    R"("physicalport":0,"poechannel":0,"alarmin":0,"alarmout":0,"whiteLed":0,"ledAlarm":0,"ledManual":0,)"
    R"("minorid":0,"subState":0,"connectState":0,"ddns":""}],"maxIPCNums":16})";

Bytes audio_reply()
{
    // 5968 bytes for /2063, whose body asks for channel 2.
    Bytes b(5968, 0);
    // Ints 0..3 are answered as res, support, supportMode and supportInputMode, so the answer
    // carries 0, 1, 2 and 3.
    for (int k = 0; k < 4; ++k)
        put_i32(b, 4 * k, k); // res, support, supportMode, supportInputMode
    // Hence the answer's options array is empty.
    put_i32(b, 16, 0);        // no encoding options
    // Eleven ints at 5924..5964 end the reply. The first, 2, is the config's chnid and matches the
    // body; 1..10 then map in order to audioEnable through audioBitrate.
    for (int k = 0; k < 11; ++k)
        put_i32(b, 5924 + 4 * k, k == 0 ? 2 : k);
    return b;
}

// A four-byte int reply, for rows whose answer relays a status or a result code.
Bytes status(int32_t value) { return bytes_of(value); }

// Stream, image, schedule and counting answers to all-zero replies.
std::string zero_days(int days, int slots, const std::string &slot)
{
    // Builds a days-by-slots nested JSON array of one slot text; zero_days(2, 1, "x") gives
    // [[x],[x]]. The rows use 7 days of 10 or 12 slots and 8 days of 12.
    std::string out = "[";
    for (int d = 0; d < days; ++d) {
        // Each day after the first is preceded by a comma, and the same holds for each slot after
        // the first.
        out += d ? ",[" : "[";
        for (int s = 0; s < slots; ++s)
            out += (s ? "," : "") + slot;
        out += "]";
    }
    return out + "]";
}

// A slot as answered from all-zero bytes: empty times and action 0.
const std::string kEmptySlot = R"({"startTime":"","endTime":"","actionType":0})";

std::string zero_image_modes()
{
    // Seven image-mode entries with ids 0..6 and every other member zero, matching the 1084 zero
    // bytes of the /2037 reply.
    std::string out = R"({"image":[)";
    for (int e = 0; e < 7; ++e)
        out += std::string(e ? "," : "") + R"({"id":)" + std::to_string(e) +
               R"(,"enable":0,"startHour":0,"startMinute":0,"endHour":0,"endMinute":0,"exposureLevel":0,)"
               R"("maxShutter":0,"minShutter":0,"gainLevel":0,"irCutLatency":0,"irCutState":0,"irLedState":0,)"
               R"("colorMode":0})";
    return out + "]}";
}

std::string zero_regions()
{
    // Sixteen areas with ids 0..15, under a zero enable and an empty sdkversion, matching the 364
    // zero bytes of the /2039 reply.
    std::string out = R"({"enable":0,"sdkversion":"","area":[)";
    for (int a = 0; a < 16; ++a)
        out += std::string(a ? "," : "") + R"({"id":)" + std::to_string(a) +
               R"(,"enable":0,"left":0,"top":0,"right":0,"bottom":0})";
    return out + "]}";
}

Bytes stream_mask(uint64_t bits)
{
    // Lays the 64 bits out least significant byte first; 1 << 5 gives 0x20 in byte 0 and zeros
    // after it.
    Bytes b(8, 0);
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(bits >> (8 * i));
    return b;
}

std::string mask_of(int index)
{
    // 64 zeros with a single 1 at index. The /2010 and /2030 rows pair bit n of stream_mask with
    // mask_of(n), so reply bit n appears at string position n.
    std::string m(64, '0');
    m[index] = '1';
    return m;
}

Bytes failed_stream_reply()
{
    // A 620-byte /2009 reply whose first int, 3, is answered as stateCode; the rest stays zero.
    Bytes b(620, 0);
    put_i32(b, 0, 3);
    return b;
}

// A camera upgrade status record: channels 0 and 3 with statuses 7 and 9.
Bytes upgrade_status()
{
    // The int at 0, 0x9, is answered both as chnid 9 and as a chnMask with bits 0 and 3 set,
    // 1001000000000000. Each status sits at 8 + 4 × channel.
    Bytes b(72, 0);
    put_i32(b, 0, 0x9);
    put_i32(b, 8, 7);
    // Channel 3's status is at byte 20. Only channels whose bit is set are answered, which gives
    // [7,9] in /2080 and status0 and status3 in /2079.
    put_i32(b, 8 + 4 * 3, 9);
    return b;
}

// One row per waited request: the path and body posted, the daemon code it waits on, the reply and
// the expected answer, the reply size below which a reply is short together with the answer then
// expected, and the answer to a body that is not JSON. Members that a row leaves unset keep their
// default. prepare seeds the store before the request, and sent_codes lists every code the request
// must send, for /2010 the 3203 request followed by a 3485 log.
std::vector<WaitedRequest> camera_rows()
{
    // The /2028 reply's two 32-bit words, 0x1 and 0x80000000, set bits 0 and 63, which the answer
    // shows as a 64-character mask with a 1 at each end.
    const std::string motion = "1" + std::string(62, '0') + "1";
    return {
        {.path = "/2001",
         .body = "",
         .code = 3201,
         .reply = camera_list_reply(),
         .answer = answer::json(kCameraListAnswer),
         .record_size = 976,
         // No whole record: no camera.
         .short_answer = answer::json(R"({"IPC":[],"maxIPCNums":16})"),
         .prepare = name_channel_one},
        {.path = "/2007",
         .body = "",
         .code = 3201,
         .reply = camera_list_reply(),
         .answer = answer::json(kCameraListAnswer),
         .record_size = 976,
         .short_answer = answer::json(R"({"IPC":[],"maxIPCNums":16})"),
         .prepare = name_channel_one},
        {.path = "/2019",
         .body = R"({"id":6})",
         .code = 3221,
         .reply =
             joined(bytes_of(int32_t{6}),
                    record_from_json(kImageEnhanceTable, R"({"smartir":1,"exposeregion":"r1","sdkversion":"sdk"})")),
         .answer = answer::json(
             R"({"id":6,"smartir":1,"whiteblance":0,"focusmode":0,"antiblurry":0,"wdrenable":0,"wdrlevel":0,)"
             R"("wdrstarthour":0,"wdrstartminute":0,"wdrstophour":0,"wdrstopminute":0,"regiontype":0,"hlcmode":0,)"
             R"("exclude":0,"exposemode":0,"exposeregion":"r1","imageschemode":0,"hlcday":0,"hlcnight":0,)"
             R"("redgain":0,"bluegain":0,"defogmode":0,"defoglevel":0,"dismode":0,"exposetime":0,"exposegain":0,)"
             R"("wdraflevel":0,"hlclevel":0,"exposurectrl":0,"enblur":0,"deblur":0,"sdkversion":"sdk","lensType":0,)"
             R"("reduceVideoStuttering":0})"),
         .record_size = 232,
         .short_answer = answer::text_error(),
         .not_json_answer = answer::none()},
        {.path = "/2021",
         .body = R"({"id":4})",
         .code = 3223,
         .reply = record_from_json(kImageDisplayTable, R"({"id":4,"colorkiller":1,"productmodel":"IPC-1"})"),
         .answer = answer::json(
             R"({"id":4,"colorkiller":1,"modestarthour":0,"modestartminute":0,"modestophour":0,"modestopminute":0,)"
             R"("exposurectrl":0,"lighttype":0,"mirctrl":0,"localdisplay":0,"ircutaddaytonight":0,)"
             R"("ircutadnighttoday":0,"corridormode":0,"imagerotation":0,"smartIRType":0,"nearIRLevel":0,)"
             R"("farIRLevel":0,"midIRLevel":0,"lencorrect":0,"smartIrMath":0,"smartIrLimit":0,"chipninterface":"",)"
             R"("nearSmartirValue":0,"farSmartirValue":0,"midSmartirValue":0,"lenCorrectType":0,"fovadjust":0,)"
             R"("sensortype":"","productmodel":"IPC-1","softversion":"","smokeddomecover":0,)"
             R"("smartwhitestrength":0,"dnRefocus":0,"sdkversion":"","structuretype":0,)"
             R"("keepCorrectAspectRatio":0,"dayNightSens":0,"nightDaySens":0,"zoomLimit":0})"),
         .record_size = 360,
         .short_answer = answer::text_error(),
         .not_json_answer = answer::none()},
        {.path = "/2022",
         .body = R"({"id":4,"colorkiller":1})",
         .code = 3224,
         .reply = status(0),
         .answer = answer::text("OK"),
         .record_size = 4,
         .short_answer = answer::text_error(),
         .not_json_answer = answer::none()},
        {.path = "/2023",
         .body = R"({"id":1,"pagename":"video","httpname":"stream","key":"bitrate"})",
         .code = 3225,
         .reply = record_from_json(kCommonParamReplyTable,
                                   R"({"id":1,"pagename":"video","httpname":"stream","key":"bitrate","value":"4096"})"),
         .answer = answer::json(R"({"id":1,"pagename":"video","httpname":"stream","key":"bitrate","value":"4096"})"),
         .record_size = 392,
         .short_answer = answer::text_error(),
         .not_json_answer = answer::none()},
        {.path = "/2024",
         .body = R"({"id":2,"pagename":"p","httpname":"h","key":"bitrate","value":"1"})",
         .code = 3226,
         .reply = status(0),
         .answer = answer::text("OK"),
         .record_size = 4,
         .short_answer = answer::text_error(),
         .not_json_answer = answer::none()},
        {.path = "/2025",
         .body = R"({"id":9})",
         .code = 2503,
         .reply = status(42),
         .answer = answer::json(R"({"type":42})"),
         .record_size = 4,
         .short_answer = answer::text_error(),
         .not_json_answer = answer::none()},
        // The result text starts at byte 16.
        {.path = "/2026",
         .body = R"({"cmd":"ls"})",
         .code = 4002,
         .reply = joined(Bytes(16, 0), Bytes{'d', 'o', 'n', 'e'}),
         .answer = answer::json(R"({"result":"done"})"),
         .record_size = 16,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        // A text to the reply's end: its shortest reply is one byte.
        {.path = "/2027",
         .body = "",
         .code = 4004,
         .reply = Bytes{'H', 'I', '3', '7'},
         .answer = answer::json(R"({"chip_code":"HI37"})"),
         .record_size = 1,
         .short_answer = answer::json(R"({"chip_code":"A"})")},
        {.path = "/2028",
         .body = "",
         .code = 3307,
         .reply = bytes_of(std::vector<uint32_t>{0x1, 0x80000000u}),
         .answer = answer::json(R"({"Motion":")" + motion + "\"}"),
         .record_size = 8,
         .short_answer = answer::json_error()},
        {.path = "/2029",
         .body = "",
         .code = 2505,
         .reply =
             record_from_json(kIpcIdentityTable, R"({"chnid":0,"ipaddr":"10.0.0.1","model":"MX","fwversion":"1.0"})"),
         .answer = answer::json(R"({"IPC":[{"chnid":0,"ipaddr":"10.0.0.1","model":"MX","fwversion":"1.0"}]})"),
         .record_size = 164,
         .short_answer = answer::json_error()},
        {.path = "/2056",
         .body = R"({"chnid":5})",
         .code = 1262,
         .reply = status(1),
         .answer = answer::json(R"({"res":1})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2057",
         .body = R"({"chnid":5})",
         .code = 2507,
         .reply =
             record_from_json(kIpcIdentityTable, R"({"chnid":5,"ipaddr":"10.0.0.5","model":"MX","fwversion":"1.2"})"),
         .answer = answer::json(R"({"chnid":5,"ipaddr":"10.0.0.5","model":"MX","fwversion":"1.2"})"),
         .record_size = 164,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2058",
         .body = R"({"chnid":5})",
         .code = 1213,
         .reply = record_from_json(kWatermarkReplyTable, R"({"chnid":5,"enable":1,"watermark":"mark"})"),
         .answer = answer::json(R"({"chnid":5,"enable":1,"watermark":"mark"})"),
         .record_size = 44,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2059",
         .body = R"({"chnid":5,"enable":1,"watermark":"m","copy":""})",
         .code = 1216,
         .reply = status(-2),
         .answer = answer::json(R"({"res":-2})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2060",
         .body = R"({"chnid":7,"fisheyeType":3})",
         .code = 1217,
         .reply = record_from_json(kEventStreamTable,
                                   R"({"chnid":7,"enable":1,"framerate":25,"bitrate":4096,"iframeinterval":50})"),
         .answer = answer::json(R"({"chnid":7,"enable":1,"framerate":25,"bitrate":4096,"iframeinterval":50})"),
         .record_size = 24,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2061",
         .body = R"({"chnid":7,"enable":1,"framerate":15,"bitrate":512,"iframeinterval":30})",
         .code = 1218,
         .reply = status(3),
         .answer = answer::json(R"({"res":3})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2062",
         .body = R"({"chnid":5})",
         .code = 1219,
         .reply = record_from_json(kNightModeTable, R"({"chnid":5,"nightMode":2})"),
         .answer = answer::json(R"({"chnid":5,"nightMode":2})"),
         .record_size = 8,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2063",
         .body = R"({"chnid":2})",
         .code = 3371,
         .reply = audio_reply(),
         .answer = answer::json(
             R"({"res":0,"support":1,"supportMode":2,"supportInputMode":3,"config":{"chnid":2,"audioEnable":1,)"
             R"("audioMode":2,"denoise":3,"encoding":4,"sampleRate":5,"inputGain":6,"inputMode":7,)"
             R"("audioGainControl":8,"outputVolume":9,"audioBitrate":10},"options":[]})"),
         .record_size = 5968,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        // The audio set stays silent on a body that is not JSON.
        {.path = "/2064",
         .body = R"({"chnid":3,"channels":""})",
         .code = 3372,
         .reply = status(0),
         .answer = answer::text("OK"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/2065",
         .body = R"({"chnid":5})",
         .code = 3376,
         .reply = record_from_json(kSystemInfoTable,
                                   R"({"res":0,"audioSupport":1,"audioSupportMode":2,"audioLineInputSupport":3,)"
                                   R"("systemSpeakerSupport":4,"systemManualSpeedSupport":5})"),
         .answer = answer::json(R"({"res":0,"audioSupport":1,"audioSupportMode":2,"audioLineInputSupport":3,)"
                                R"("systemSpeakerSupport":4,"systemManualSpeedSupport":5})"),
         .record_size = 876,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2068",
         .body = R"({"chnid":5,"url":"/cgi?x=1"})",
         .code = 3377,
         .reply = record_from_json(kCustomParamReplyTable, R"({"res":0,"chnid":5,"data":"x=1"})"),
         .answer = answer::json(R"({"res":0,"chnid":5,"data":"x=1"})"),
         .record_size = 520,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2009",
         .body = R"({"chnid":3})",
         .code = 3204,
         .reply = failed_stream_reply(),
         .answer = answer::json(R"({"stateCode":3})"),
         .record_size = 620,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2010",
         .body = R"({"id":5,"mainFramerate":25,"mainBitrate":4096,"mainResWidth":1920,"mainResHeight":1080,)"
                 R"("subEnable":1})",
         .code = 3203,
         .reply = stream_mask(uint64_t{1} << 5),
         .answer = answer::json(R"({"res":")" + mask_of(5) + R"("})"),
         .record_size = 8,
         .short_answer = answer::text_error(),
         .not_json_answer = answer::none(),
         .sent_codes = {3203, 3485}},
        {.path = "/2030",
         .body = R"({"chans":[0,1]})",
         .code = 3203,
         .reply = stream_mask(uint64_t{1} << 1),
         .answer = answer::json(R"({"res":")" + mask_of(1) + R"("})"),
         .record_size = 8,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/2037",
         .body = R"({"id":1})",
         .code = 3278,
         .reply = Bytes(1084, 0),
         .answer = answer::json(zero_image_modes()),
         .record_size = 1084,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/2039",
         .body = R"({"id":1})",
         .code = 3271,
         .reply = Bytes(364, 0),
         .answer = answer::json(zero_regions()),
         .record_size = 364,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/2041",
         .body = R"({"id":1})",
         .code = 3273,
         .reply = Bytes(26180, 0),
         .answer = answer::json(R"({"schedule":)" + zero_days(7, 10, kEmptySlot) + "}"),
         .record_size = 26180,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/2043",
         .body = R"({"id":1})",
         .code = 3275,
         .reply = Bytes(29188, 0),
         .answer = answer::json(
             R"({"schedule":)" +
             zero_days(7, 12, R"({"startTime":"","endTime":"","actionType":0,"exposureTime":0,"gainLevel":0})") + "}"),
         .record_size = 29188,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/2045",
         .body = R"({"id":1})",
         .code = 3277,
         .reply = Bytes(26180, 0),
         .answer = answer::json(R"({"schedule":)" + zero_days(7, 12, kEmptySlot) + "}"),
         .record_size = 26180,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/2051",
         .body = R"({"chnid":1})",
         .code = 3358,
         .reply = Bytes(26504, 0),
         .answer = answer::json(
             R"({"chnid":0,"enable":0,"sensitivity":0,"minsize":0,"mintime":0,"adaptability":0,"map_mask":"",)"
             R"("effective":)" +
             zero_days(8, 12, R"({"startTime":"","endTime":""})") + R"(,"isNtPlatform":0})"),
         .record_size = 26504,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2052",
         .body = R"({"chnid":1,"enable":1})",
         .code = 3366,
         .reply = bytes_of(int32_t{7}),
         .answer = answer::json(R"({"res":7})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2053",
         .body = R"({"chnid":1,"mainType":1,"subType":2,"time":"now"})",
         .code = 3360,
         .reply = Bytes{'s', 't', 'a', 't', 'e', '=', '1'},
         .answer = answer::text("state=1"),
         .record_size = 1,
         .short_answer = answer::text("A"),
         .not_json_answer = answer::text_error()},
        {.path = "/2054",
         .body = R"({"chnid":1})",
         .code = 3294,
         .reply = Bytes(26520, 0),
         .answer = answer::json(R"({"chnid":0,"enable":0,"show":0,"sensitivity":0,"time":0,"manual_tracking":0,)"
                                R"("zoom_mode":0,"zoom_number":0,"area":"","humanVehicleSupport":0,"trackingObject":0,)"
                                R"("reportMotion":0,"schedule":)" +
                                zero_days(8, 12, kEmptySlot) + "}"),
         .record_size = 26520,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2055",
         .body = R"({"chnid":1,"enable":1})",
         .code = 3375,
         .reply = bytes_of(int32_t{0}),
         .answer = answer::json(R"({"res":0})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2067",
         .body = R"({"groups":[{"enable":1}]})",
         .code = 2290,
         .reply = bytes_of(int32_t{2}),
         .answer = answer::json(R"({"res":2})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2070",
         .body = R"({"groupid":1,"interval":5})",
         .code = 2293,
         .reply = bytes_of(int32_t{0}),
         .answer = answer::json(R"({"res":0})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2071",
         .body = R"({"groupid":1})",
         .code = 2291,
         .reply = bytes_of(int32_t{0}),
         .answer = answer::json(R"({"res":0})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2072",
         .body = R"({"groupid":1})",
         .code = 2292,
         .reply = bytes_of(int32_t{-1}),
         .answer = answer::json(R"({"res":-1})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2076",
         .body = R"({"report":[{"enable":1}]})",
         .code = 1423,
         .reply = bytes_of(int32_t{-3}),
         .answer = answer::json(R"({"res":0})"),
         .record_size = 1,
         .short_answer = answer::json(R"({"res":0})"),
         .not_json_answer = answer::json_error()},
        {.path = "/2078",
         .body = R"({"chnMask":"1","resetMask":"0","fileSize":10})",
         .code = 3385,
         .reply = status(2),
         .answer = answer::json(R"({"res":2})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        // The image came with the request; the body is not read.
        {.path = "/2079",
         .body = "temp & ",
         .code = 3386,
         .reply = upgrade_status(),
         .answer = answer::text("chnid=9\r\nstatus0=7\r\nstatus3=9\r\nchnMask=1001000000000000\r\n"),
         .record_size = 72,
         .short_answer = answer::text_error()},
        {.path = "/2080",
         .body = R"({"chnAry":[0,3],"reset":1,"url":""})",
         .code = 3379,
         .reply = upgrade_status(),
         .answer = answer::json(R"({"chnid":9,"status":[7,9],"chnMask":"1001000000000000"})"),
         .record_size = 72,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2074",
         .body = R"({"id":1,"enable":1,"name":"Till"})",
         .code = 1421,
         .reply = status(0),
         .answer = answer::json(R"({"res":0})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2077",
         .body = R"({"chnId":2,"enable":1})",
         .code = 3381,
         .reply = status(5),
         .answer = answer::json(R"({"status":5})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
        {.path = "/2006",
         .body = R"({"protocol":0})",
         .code = 3200,
         .reply = record_from_json(cameras::kDiscoveredTable, R"({"ipAddr":"10.0.0.7","managePort":80})"),
         .answer = answer::json(R"({"resultString":"OK","IPC":[{"ipAddr":"10.0.0.7","managePort":80,"protocol":0,)"
                                R"("macAddr":"","vendor":"","sn":"","fwVersion":"","model":"","modelId":0,)"
                                R"("netmask":"","dns":"","gateway":"","netif":"","active_status":0,"name":"",)"
                                R"("snReal":""}]})"),
         .record_size = 760,
         // No whole record: no camera found.
         .short_answer = answer::json(R"({"resultString":"NO","IPC":[]})"),
         .not_json_answer = answer::none()},
        {.path = "/2011",
         .body = R"({"macAddr":"m","oldIpcAddr":"a","newIpcAddr":"b","netmask":"n","gateway":"g",)"
                 R"("primaryDNS":"d","username":"u","password":"p","port":80,"protocol":0})",
         .code = 3205,
         .reply = status(2),
         .answer = answer::json(R"({"resultString":"INVALID_USER"})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/2014",
         .body = R"({"ipAddr":"10.0.0.7","managePort":80,"camProtocol":0})",
         .code = 3202,
         .reply = status(1),
         .answer = answer::text("NETWORKERROR"),
         .record_size = 4,
         .short_answer = answer::text_error(),
         .not_json_answer = answer::none()},
        {.path = "/2015",
         .body = R"({"ipAddr":"10.0.0.7","managePort":80,"camProtocol":0})",
         .code = 3227,
         .reply = status(4),
         .answer = answer::text("OK"),
         .record_size = 4,
         .short_answer = answer::text_error(),
         .not_json_answer = answer::none()},
        {.path = "/2033",
         .body = "",
         .code = 3230,
         .reply =
             [] {
                 // A 3344-byte /2033 reply that yields one answer entry: the int at 4 is 1, the
                 // MAC text sits at 16 and the result, 3, at 64.
                 Bytes b(3344, 0);
                 put_i32(b, 4, 1);
                 put_text(b, 16, "00:11:22:33:44:55");
                 put_i32(b, 64, 3);
                 return b;
             }(),
         .answer = answer::json(R"({"IPC":[{"mac":"00:11:22:33:44:55","result":3}]})"),
         .record_size = 3344,
         .short_answer = answer::json_error()},
    };
}

} // namespace

// contract_rows turns each row into a parameter of the shared WaitedRequestContract suite, and
// contract_name names each generated case.
INSTANTIATE_TEST_SUITE_P(CameraContract, WaitedRequestContract, ::testing::ValuesIn(contract_rows(camera_rows())),
                         contract_name);
