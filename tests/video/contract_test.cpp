// The waited requests of the event module on the shared contract: short,
// repeated and foreign replies, and bodies that are not JSON.

#include "modules/video/wire.h"
#include "modules/video/wire_events.h"
#include "modules/video/wire_fields.h"
#include "tests/support/contract.h"
#include "tests/support/wire_bytes.h"
#include "tests/video/video_fixture.h"

using namespace nvrtest;
using namespace video;

namespace {

Bytes status(int32_t value) { return bytes_of(value); }

Bytes area_reply()
{
    return record_from_json(kMotionGetTable, R"({"region":"r","enable":1,"sensitivity":2,"ignore_time":3,"objtype":4,)"
                                             R"("polygonX":"x","polygonY":"y"})");
}

Bytes line_reply()
{
    Bytes b(sizeof(LineBlock), 0);
    put_i32(b, 4, 1);
    put_i32(b, 8, 920);
    put_i32(b, 12, 520);
    put_i32(b, 16, 920);
    put_i32(b, 20, 520);
    return b;
}

const char *const kLineAnswer =
    R"({"line":[{"direction":0,"position":"460;260;1;1"},)"
    R"({"direction":0,"position":"1;1;1;1"},{"direction":0,"position":"1;1;1;1"},)"
    R"({"direction":0,"position":"1;1;1;1"}],"enable":1,"width":920,"height":520,"objtype":0})";

Bytes people_reply()
{
    Bytes b(sizeof(PeopleBlock), 0);
    put_i32(b, 4, 460);
    put_i32(b, 8, 260);
    put_i32(b, 64 + 4, 10);
    return b;
}

std::string people_answer()
{
    std::string a = R"({"width":460,"height":260,"osdEnable":0,"osdFontSize":0,"osdTextPos":0,"osdType":0,)"
                    R"("sensitivity":0,"lineNum":0)";
    for (const char *key : {"lineEnable", "autoResetEnable", "direction", "showCntEnable"})
        a += std::string(",\"") + key + "\":[0,0,0,0]";
    a += R"(,"startX":[10,0,0,0])";
    for (const char *key :
         {"startY", "stopX", "stopY", "autoResetWeekday", "autoResetHour", "autoResetMin", "autoResetSec"})
        a += std::string(",\"") + key + "\":[0,0,0,0]";
    return a + R"(,"position":["10;1;1;1","1;1;1;1","1;1;1;1","1;1;1;1"]})";
}

Bytes settings_reply()
{
    Bytes b(sizeof(SettingsBlock), 0);
    put_i32(b, 4, 2);
    put_i32(b, 24, 460);
    put_i32(b, 28, 260);
    put_i32(b, 56, 460);
    return b;
}

Bytes settings2_reply()
{
    Bytes b(sizeof(Settings2Block), 0);
    put_i32(b, 8, 15);
    return b;
}

std::string settings2_answer()
{
    std::string a = R"({"fps":15,"mode":0,"installation":0,"analysis":0,"width":0,"height":0,"position":[)";
    for (int i = 0; i < 8; ++i)
        a += std::string(i ? "," : "") +
             R"({"minStartX":0,"minStartY":0,"minWidth":0,"minHeight":0,"maxStartX":0,"maxStartY":0,)"
             R"("maxWidth":0,"maxHeight":0,"width":0,"height":0})";
    return a + "]}";
}

Bytes line2_reply()
{
    Bytes b(sizeof(Line2Block), 0);
    put_i32(b, 0, 2);
    return b;
}

const char *const kLine2Answer = R"({"chnid":2,"width":0,"height":0,"sensitivity":0,"line":[)"
                                 R"({"enable":0,"objtype":0,"direction":0,"position":"0;0;0;0"},)"
                                 R"({"enable":0,"objtype":0,"direction":0,"position":"0;0;0;0"},)"
                                 R"({"enable":0,"objtype":0,"direction":0,"position":"0;0;0;0"},)"
                                 R"({"enable":0,"objtype":0,"direction":0,"position":"0;0;0;0"}]})";

Bytes support_reply()
{
    Bytes b(sizeof(SupportReply), 0);
    put_i32(b, 4, 1);
    put_i32(b, 8, 3);
    return b;
}

// A settings request answered "OK" from status 0, its error for a reply
// without a status word.
WaitedRequest setter(const char *path, const char *body, int32_t code, bool json_error, bool silent_on_bad)
{
    return {.path = path,
            .body = body,
            .code = code,
            .reply = status(0),
            .answer = answer::text("OK"),
            .record_size = 4,
            .short_answer = json_error ? answer::json_error() : answer::text_error(),
            .not_json_answer = silent_on_bad ? answer::none() : answer::text_error()};
}

WaitedRequest getter(const char *path, const char *body, int32_t code, Bytes reply, const std::string &answer,
                     size_t record_size)
{
    return {.path = path,
            .body = body,
            .code = code,
            .reply = std::move(reply),
            .answer = answer::json(answer),
            .record_size = record_size,
            .short_answer = answer::json_error(),
            .not_json_answer = answer::none()};
}

// Snapshots, fisheye, regional counting and the camera-side alarms.

// A schedule never stored, in the camera form: days without their set mark
// answer empty times and no action types.
std::string empty_camera_schedule()
{
    std::string slot = R"({"startTime":"","endTime":""})";
    std::string day = "[" + slot;
    for (int k = 1; k < 12; ++k)
        day += "," + slot;
    day += "]";
    std::string week = "[" + day;
    for (int d = 1; d < 8; ++d)
        week += "," + day;
    return week + "]";
}

std::string regional_answer()
{
    std::string empty = videotest::schedule_output();
    std::string a = R"({"result":0,"chnid":2,"sensitivity":3,"minObjX":0,"minObjY":0,"minObjWidth":0,)"
                    R"("minObjHeight":0,"maxObjX":0,"maxObjY":0,"maxObjWidth":0,"maxObjHeight":9,"regional":[)";
    for (int r = 0; r < 4; ++r)
        a += std::string(r ? "," : "") + R"({"enable":)" + (r == 1 ? "1" : "0") + R"(,"polygonX":")" +
             (r == 1 ? "1,2" : "") +
             R"(","polygonY":"","maxStayEnable":0,"maxStayValue":0,"minStayEnable":0,"minStayValue":0,)"
             R"("maxStayTimeEnable":0,"maxStayTimeValue":0})";
    a += R"(],"effective":)" + empty_camera_schedule() + R"(,"action":[)";
    for (int r = 0; r < 4; ++r)
        a += std::string(r ? "," : "") + R"({"audible":)" + empty + R"(,"interval":0,"audioId":0,"email":)" + empty +
             R"(,"email_interval":0,"email_pic_enable":0,"tri_channels_pic":"","ptz":)" + empty +
             R"(,"ptz_interval":0,"ptzParams":[],"white":)" + empty +
             R"(,"whiteInfo":[],"white_interval":0,"httpSche":)" + empty +
             R"(,"httpParams":{"chnId":2,"url":"","username":"","password":""},"http_notification_interval":0,)"
             R"("alarmout_interval":0,"triAlarms":0,"triChannels":"","triChnAlarms":["",""]})";
    return a + "]}";
}

Bytes regional_reply()
{
    Bytes b(sizeof(RegionalBlock), 0);
    put_i32(b, 4, 2);
    put_i32(b, 8, 3);
    put_i32(b, 40, 9);
    put_i32(b, 44 + 156, 1);
    put_text(b, 44 + 156 + 4, "1,2");
    return b;
}

std::vector<WaitedRequest> event_rows()
{
    Bytes area(sizeof(MotionArea), 0);
    put_i32(area, 0, 1);
    put_text(area, 4, "0110");
    put_i32(area, 304, 2);
    Bytes io(sizeof(CameraIoReply), 0);
    put_i32(io, 4, 2);
    put_i32(io, 8, 1);
    put_text(io, 24, "01");
    Bytes vol(sizeof(VolumeReply), 0);
    put_i32(vol, 4, 2);
    put_i32(vol, 16, 50);
    Bytes mode(sizeof(FisheyeMode), 0);
    put_i32(mode, 0, 3);
    put_i32(mode, 4, 1);
    put_i32(mode, 16, 0);
    Bytes check(sizeof(FisheyeCheckReply), 0);
    put_i32(check, 0, 1);
    put_i32(check, 16, 2);
    std::vector<WaitedRequest> rows = {
        {.path = "/6098",
         .body = R"({"id":2})",
         .code = 3206,
         .reply = area,
         .answer = answer::json(R"({"map":"0110","sensitivity":2,"result":0,"enable":1,"modelType":0,)"
                                R"("fishdisplay":0,"fishtransfer":0,"fishinstall":0})"),
         .record_size = sizeof(MotionArea),
         .short_answer = answer::text_error(),
         .not_json_answer = answer::none()},
        {.path = "/6090",
         .body = "2",
         .code = 3213,
         .reply = io,
         .answer = answer::json(R"({"camId":2,"enable":1,"type":0,"triActions":0,"triChannels":"01"})"),
         .record_size = sizeof(CameraIoReply),
         .short_answer = answer::json_error()},
        {.path = "/6092",
         .body = "2",
         .code = 3215,
         .reply = vol,
         .answer = answer::json(R"({"camId":2,"enable":0,"type":0,"volume":50,"duration":0,"onEvent":0,)"
                                R"("offEvent":0,"ongoingEvent":0,"triActions":0,"triChannels":""})"),
         .record_size = sizeof(VolumeReply),
         .short_answer = answer::json_error()},
        {.path = "/6130",
         .body = R"({"id":3})",
         .code = 3232,
         .reply = mode,
         .answer = answer::json(R"({"chnid":3,"result":0,"fishmount":1,"fishdisplay":0,"fishcorrect":0})"),
         .record_size = sizeof(FisheyeMode),
         .short_answer = answer::text_error(),
         .not_json_answer = answer::none()},
        setter("/6131", R"({"chnid":3,"fishmount":1})", 3231, true, true),
        {.path = "/6196",
         .body = R"({"ipaddr":"192.0.2.7","port":80})",
         .code = 3373,
         .reply = check,
         .answer = answer::json(R"({"support":1,"transfer":0,"install":0,"display":0,"streamCnt":2})"),
         .record_size = sizeof(FisheyeCheckReply),
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/6197",
         .body = R"({"ipaddr":"192.0.2.7","port":80,"display":1})",
         .code = 3374,
         .reply = status(4),
         .answer = answer::json(R"({"res":4})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/6096",
         .body = R"({"chnid":2})",
         .code = 1220,
         .reply = regional_reply(),
         .answer = answer::json(regional_answer()),
         .record_size = sizeof(RegionalBlock),
         .short_answer = answer::json_error(),
         .not_json_answer = answer::none()},
        {.path = "/6097",
         .body = R"({"chnid":2,"copyChn":""})",
         .code = 1221,
         .reply = status(0),
         .answer = answer::json(R"({"res":0})"),
         .record_size = 4,
         .short_answer = answer::json_error(),
         .not_json_answer = answer::json_error()},
    };
    return rows;
}

std::vector<WaitedRequest> video_rows()
{
    const std::string area = R"({"region":"r","enable":1,"sensitivity":2,"objtype":4,"polygonX":"x","polygonY":"y"})";
    std::vector<WaitedRequest> rows = {
        getter("/6132", R"({"channel":1,"type":0})", 3237, area_reply(), area, 3200),
        setter("/6133", R"({"chnid":1,"type":0,"enable":1})", 3244, false, false),
        getter("/6134", R"({"channel":1})", 3239, area_reply(),
               R"({"region":"r","enable":1,"sensitivity":2,"ignore_time":3,"objtype":4,"polygonX":"x","polygonY":"y"})",
               3200),
        setter("/6135", R"({"chnid":1,"type":2})", 3246, false, false),
        getter("/6136", R"({"channel":1})", 3240, area_reply(), R"({"enable":1,"sensitivity":2})", 3200),
        setter("/6137", R"({"chnid":1,"type":3})", 3247, false, false),
        getter("/6138", R"({"channel":1})", 3241, line_reply(), kLineAnswer, 612),
        setter("/6139", R"({"chnid":1,"width":920,"height":520,"line":[{"position":"1;2;3;4"}]})", 3248, false, false),
        getter("/6140", R"({"channel":1})", 3242, area_reply(),
               R"({"region":"r","enable":1,"time":0,"size":0,"objtype":4,"polygonX":"x","polygonY":"y"})", 3200),
        setter("/6141", R"({"chnid":1,"type":5})", 3249, false, false),
        getter("/6142", R"({"channel":1})", 3243, area_reply(), R"({"enable":1,"tracks":0})", 3200),
        setter("/6143", R"({"chnid":1,"type":6})", 3250, false, false),
        getter("/6144", R"({"channel":1})", 3253, people_reply(), people_answer(), 26536),
        setter("/6145", R"({"chnid":1,"lineEnable":[1]})", 3254, false, false),
        getter("/6146", R"({"channel":1})", 3259, settings_reply(),
               R"({"fps":0,"mode":0,"installation":0,"analysis":0,"width":460,"height":260,"vcaType":2,)"
               R"("position":[{"minStartX":1,"minStartY":1,"minWidth":1,"minHeight":1,"maxStartX":1,)"
               R"("maxStartY":1,"maxWidth":460,"maxHeight":1}]})",
               64),
        setter("/6147", R"({"chnid":1,"width":460,"height":260,"position":[{"minStartX":5}]})", 3260, true, true),
        setter("/6154", R"({"channel":1,"line":0,"resetdb":0})", 3261, true, true),
        getter("/6157", R"({"channel":1})", 3257, support_reply(), R"({"support":1,"type":3})", 44),
        setter("/6171", R"({"chnid":1,"left_enable":1})", 3269, true, true),
        getter("/6172", R"({"channel":1})", 3268,
               record_from_json(kLeftRemoveGetTable, R"({"region":"q","min_time":4})"),
               R"({"region":"q","left_enable":0,"remove_enable":0,"min_time":4,"sensitivity":0,"polygonX":"",)"
               R"("polygonY":""})",
               3188),
        getter("/6192", R"({"chnid":2})", 1209, line2_reply(), kLine2Answer, 628),
        setter("/6193", R"({"chnid":2,"lineType":1})", 1210, false, false),
        getter("/6194", R"({"channel":2})", 1211, settings2_reply(), settings2_answer(), 356),
        setter("/6195", R"({"chnid":2})", 1212, true, true),
    };
    for (WaitedRequest &row : event_rows())
        rows.push_back(std::move(row));
    // "/6192" answers a body that is not JSON with the JSON error.
    for (WaitedRequest &row : rows)
        if (row.path == "/6192")
            row.not_json_answer = answer::json_error();
    return rows;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(VideoContract, WaitedRequestContract, ::testing::ValuesIn(contract_rows(video_rows())),
                         contract_name);
