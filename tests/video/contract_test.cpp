// The waited requests of the event module on the shared contract: short,
// repeated and foreign replies, and bodies that are not JSON.

#include "modules/video/wire.h"
#include "modules/video/wire_events.h"
#include "modules/video/wire_fields.h"
#include "modules/video/wire_osd.h"
#include "modules/video/wire_plates.h"
#include "tests/support/contract.h"
#include "tests/support/wire_bytes.h"
#include "tests/video/video_fixture.h"

using namespace nvrtest;
using namespace video;

namespace {

// Encodes one 32-bit status word, so a reply built here is 4 bytes long. That is the record size
// the setter rows and the status-only rows give. "/6197" replies status(4) and expects {"res":4},
// so the word is echoed unchanged.
Bytes status(int32_t value) { return bytes_of(value); }

Bytes area_reply()
{
    // Builds the record from JSON through kMotionGetTable rather than from offsets. Several
    // getters in video_rows share this one reply with record size 3200. Each of them expects only
    // its own subset of these fields, for example {"enable":1,"sensitivity":2} for "/6136".
    return record_from_json(kMotionGetTable, R"({"region":"r","enable":1,"sensitivity":2,"ignore_time":3,"objtype":4,)"
                                             R"("polygonX":"x","polygonY":"y"})");
}

Bytes line_reply()
{
    // The record starts zeroed, so only the five words written here differ from zero. Every other
    // field the module reads comes out as 0 in kLineAnswer.
    Bytes b(sizeof(LineBlock), 0);
    put_i32(b, 4, 1);
    put_i32(b, 8, 920);
    put_i32(b, 12, 520);
    put_i32(b, 16, 920);
    put_i32(b, 20, 520);
    return b;
}

// The expected JSON for line_reply. The record's 920 and 520 appear as width and height. The first
// line's position reads "460;260;1;1" and the three untouched lines read "1;1;1;1".
const char *const kLineAnswer =
    R"({"line":[{"direction":0,"position":"460;260;1;1"},)"
    R"({"direction":0,"position":"1;1;1;1"},{"direction":0,"position":"1;1;1;1"},)"
    R"({"direction":0,"position":"1;1;1;1"}],"enable":1,"width":920,"height":520,"objtype":0})";

Bytes people_reply()
{
    // Width 460 and height 260 go in the first two words after offset 0. The 10 at 64 + 4 is what
    // people_answer shows as the first startX entry and as the first number of the first position
    // string.
    Bytes b(sizeof(PeopleBlock), 0);
    put_i32(b, 4, 460);
    put_i32(b, 8, 260);
    put_i32(b, 64 + 4, 10);
    return b;
}

std::string people_answer()
{
    // Scalar fields come first. The zeroed record makes all of them 0 apart from width and height.
    std::string a = R"({"width":460,"height":260,"osdEnable":0,"osdFontSize":0,"osdTextPos":0,"osdType":0,)"
                    R"("sensitivity":0,"lineNum":0)";
    // Each per-line array has four entries, one per line. These keys all stay zero because
    // people_reply never writes them.
    for (const char *key : {"lineEnable", "autoResetEnable", "direction", "showCntEnable"})
        a += std::string(",\"") + key + "\":[0,0,0,0]";
    // startX is the only array with a non-zero entry. The 10 comes from offset 68 of the record.
    a += R"(,"startX":[10,0,0,0])";
    for (const char *key :
         {"startY", "stopX", "stopY", "autoResetWeekday", "autoResetHour", "autoResetMin", "autoResetSec"})
        a += std::string(",\"") + key + "\":[0,0,0,0]";
    // The position strings are expected as "10;1;1;1" for the first line and "1;1;1;1" for the
    // others, even though the matching coordinates are 0 or 10.
    return a + R"(,"position":["10;1;1;1","1;1;1;1","1;1;1;1","1;1;1;1"]})";
}

Bytes settings_reply()
{
    // The 2 at offset 4 is expected back as vcaType. The 460 and 260 at 24 and 28 come back as
    // width and height, and the 460 at 56 as the first maxWidth. The getter for "/6146" compares
    // only the first 64 bytes as its record size.
    Bytes b(sizeof(SettingsBlock), 0);
    put_i32(b, 4, 2);
    put_i32(b, 24, 460);
    put_i32(b, 28, 260);
    put_i32(b, 56, 460);
    return b;
}

Bytes settings2_reply()
{
    // Only the fps word at offset 8 is set. settings2_answer therefore expects fps 15 and every
    // other value 0.
    Bytes b(sizeof(Settings2Block), 0);
    put_i32(b, 8, 15);
    return b;
}

std::string settings2_answer()
{
    std::string a = R"({"fps":15,"mode":0,"installation":0,"analysis":0,"width":0,"height":0,"position":[)";
    // Eight identical position entries are built. The first gets no leading comma because i is 0.
    for (int i = 0; i < 8; ++i)
        a += std::string(i ? "," : "") +
             R"({"minStartX":0,"minStartY":0,"minWidth":0,"minHeight":0,"maxStartX":0,"maxStartY":0,)"
             R"("maxWidth":0,"maxHeight":0,"width":0,"height":0})";
    return a + "]}";
}

Bytes line2_reply()
{
    // The first word is the channel, expected back as "chnid":2 in kLine2Answer. The rest of the
    // record is zero.
    Bytes b(sizeof(Line2Block), 0);
    put_i32(b, 0, 2);
    return b;
}

// Every line entry is all zero, including its position string "0;0;0;0". This differs from
// kLineAnswer, where zeroed lines read "1;1;1;1".
const char *const kLine2Answer = R"({"chnid":2,"width":0,"height":0,"sensitivity":0,"line":[)"
                                 R"({"enable":0,"objtype":0,"direction":0,"position":"0;0;0;0"},)"
                                 R"({"enable":0,"objtype":0,"direction":0,"position":"0;0;0;0"},)"
                                 R"({"enable":0,"objtype":0,"direction":0,"position":"0;0;0;0"},)"
                                 R"({"enable":0,"objtype":0,"direction":0,"position":"0;0;0;0"}]})";

Bytes support_reply()
{
    // The 1 at offset 4 and the 3 at offset 8 are expected as support 1 and type 3 for "/6157",
    // which reads 44 bytes.
    Bytes b(sizeof(SupportReply), 0);
    put_i32(b, 4, 1);
    put_i32(b, 8, 3);
    return b;
}

// A settings request answered "OK" from status 0, its error for a reply
// without a status word.
WaitedRequest setter(const char *path, const char *body, int32_t code, bool json_error, bool silent_on_bad)
{
    // json_error picks the JSON error for a short reply, and otherwise the text error is used.
    // When silent_on_bad is true, a body that is not JSON gets no answer at all instead of the
    // text error.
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
    // A getter answers with the JSON built from the reply. A short reply gets the JSON error, and
    // a body that is not JSON gets no answer. json_getter in the second suite changes only that
    // last case.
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
    // One slot has empty start and end times. The loops build twelve slots per day (the first plus
    // eleven more) and eight days per week (the first plus seven more).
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
    // The action schedules use the fixture's schedule_output. The "effective" field below uses the
    // camera form from empty_camera_schedule, so the two schedule shapes differ within one answer.
    std::string empty = videotest::schedule_output();
    std::string a = R"({"result":0,"chnid":2,"sensitivity":3,"minObjX":0,"minObjY":0,"minObjWidth":0,)"
                    R"("minObjHeight":0,"maxObjX":0,"maxObjY":0,"maxObjWidth":0,"maxObjHeight":9,"regional":[)";
    // Four regions are built. Only the second (r == 1) is expected as enabled with polygonX "1,2",
    // matching the words regional_reply writes at 44 + 156.
    for (int r = 0; r < 4; ++r)
        a += std::string(r ? "," : "") + R"({"enable":)" + (r == 1 ? "1" : "0") + R"(,"polygonX":")" +
             (r == 1 ? "1,2" : "") +
             R"(","polygonY":"","maxStayEnable":0,"maxStayValue":0,"minStayEnable":0,"minStayValue":0,)"
             R"("maxStayTimeEnable":0,"maxStayTimeValue":0})";
    // The "effective" schedule comes between the region list and the action list. Concatenation
    // order matters because the expected text is compared as built.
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
    // The 2 at offset 4 is the chnid, the 3 at offset 8 the sensitivity, and the 9 at offset 40 is
    // expected as maxObjHeight.
    Bytes b(sizeof(RegionalBlock), 0);
    put_i32(b, 4, 2);
    put_i32(b, 8, 3);
    put_i32(b, 40, 9);
    // 44 + 156 = 200 is where the second region's enable word sits. The text written 4 bytes later
    // is its polygonX.
    put_i32(b, 44 + 156, 1);
    put_text(b, 44 + 156 + 4, "1,2");
    return b;
}

std::vector<WaitedRequest> event_rows()
{
    // Each reply record is zero-filled to its struct size before the few fields are written. For
    // example, the motion area sets enable 1 at 0, map "0110" at 4 and sensitivity 2 at 304, and
    // all three appear in the "/6098" answer.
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
    // These rows are written out field by field because their answers and error choices do not fit
    // the setter or getter pattern. "/6098" and "/6130", for instance, answer a short reply with
    // the text error.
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
    // The rows are returned by value and moved into video_rows, which is the only caller shown.
    return rows;
}

std::vector<WaitedRequest> video_rows()
{
    // The expected answer for "/6132" is area_reply's JSON without ignore_time. "/6134", which
    // gets the same reply, keeps that field.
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
    // The event rows are appended after the video rows, so one instantiation covers both. Each
    // element is moved out of the temporary vector, which lives until the loop ends.
    for (WaitedRequest &row : event_rows())
        rows.push_back(std::move(row));
    // "/6192" answers a body that is not JSON with the JSON error.
    for (WaitedRequest &row : rows)
        if (row.path == "/6192")
            row.not_json_answer = answer::json_error();
    return rows;
}

} // namespace

// contract_rows turns the row list into the WaitedRequestContract parameters, and contract_name
// gives each generated test its name.
INSTANTIATE_TEST_SUITE_P(VideoContract, WaitedRequestContract, ::testing::ValuesIn(contract_rows(video_rows())),
                         contract_name);

// ---- licence plates, OSD and privacy masks ----

namespace {

Bytes words(std::initializer_list<int32_t> values)
{
    Bytes b;
    // Each value is appended as its own 4-byte word, so words({1, 1, 2}) is 12 bytes, the record
    // size of "/6186". An empty list gives an empty reply.
    for (int32_t v : values)
        b = joined(b, bytes_of(v));
    return b;
}

std::string anpr_settings_answer()
{
    std::string a = R"({"chnid":1,"enable":1,"resolution_width":0,"resolution_height":0,"area_x":0,"area_y":0,)"
                    R"("area_width":0,"area_height":0,"day_night_mode_enable":0,"scene":0,"direction_enable":0,)"
                    R"("region_enable":0,"roiid_enable":0,"process_mode":0,"repeat_check_time_value":0,)"
                    R"("repeat_check_time_unit":0,"post_enable":0,"post_type":0,"post_tcp_port":0,)"
                    R"("post_http_user":"","post_http_password":"","post_http_url":"","confidence":0,)"
                    R"("night_mode_enable":0,"night_mode_level":0,"night_mode_starthour":0,)"
                    R"("night_mode_startminute":0,"night_mode_stophour":0,"night_mode_stopminute":0,)"
                    R"("night_mode_effective_mode":0,"region":[)";
    // The region list holds 32 empty strings, with the comma placed before every entry but the
    // first.
    for (int i = 0; i < 32; ++i)
        a += i ? ",\"\"" : "\"\"";
    a += R"(],"cur_area":"","in_night_mode":0,"roi":[)";
    for (int i = 0; i < 4; ++i)
        a += std::string(i ? "," : "") + R"({"name":"","startX":0,"startY":0,"endX":0,"endY":0})";
    a += R"(],"preset":[)";
    // Four presets, each an array of four zeroed areas, nested one level deeper than the roi list
    // above.
    for (int p = 0; p < 4; ++p) {
        a += p ? ",[" : "[";
        for (int i = 0; i < 4; ++i)
            a += std::string(i ? "," : "") + R"({"name":"","startX":0,"startY":0,"endX":0,"endy":0})";
        a += "]";
    }
    return a + "]}";
}

Bytes anpr_settings_reply()
{
    Bytes b(sizeof(AnprSettingsBlock), 0);
    // The first two words are expected back as chnid 1 and enable 1. Everything else in
    // anpr_settings_answer stays zero or empty.
    put_i32(b, 0, 1);
    put_i32(b, 4, 1);
    return b;
}

std::string wildcards_answer()
{
    std::string a = R"({"chnid":1,"filter":3,"wildcards":[)";
    // Nine zeroed wildcard entries. The reply for "/6190" supplies only chnid 1 and filter 3,
    // followed by 216 zero bytes, so 8 + 216 = 224 bytes in all.
    for (int i = 0; i < 9; ++i)
        a += std::string(i ? "," : "") + R"({"enable":0,"cr_count":0,"format":""})";
    return a + "]}";
}

Bytes mask_reply()
{
    // The id 2 goes in the first word. The 1 at 2828 is expected as maxMaskSum, and because 2828 +
    // 4 = 2832 is the record size of "/6115", it is the record's last word.
    Bytes b(sizeof(MaskReplyBlock), 0);
    put_i32(b, 0, 2);
    put_i32(b, 2828, 1);
    return b;
}

// The answer is a one-element JSON array, not an object. Its single area reports width 460 and
// height 260 although mask_reply never writes them.
const char *const kMaskAnswer =
    R"([{"id":2,"num":0,"maxPtzZoomRatio":0,"areaEnable":0,"enable":0,"sdkversion":"","cgiSdkFlag":0,)"
    R"("colorList":"","mosaicSupport":0,"mosaicNum":0,"colorSupport":0,"maxMaskSum":1,"area":[{"area_id":0,)"
    R"("enable":0,"start_x":0,"start_y":0,"area_width":0,"area_height":0,"width":460,"height":260,"fill_color":0,)"
    R"("left":0,"top":0,"right":0,"bottom":0,"ratio":0,"name":""}]}])";

Bytes camera_osd_reply()
{
    // The text "door" at offset 8 is what the "/6997" answer returns as text_name. The 848-byte
    // record size is given in that row.
    Bytes b(sizeof(CameraOsdBlock), 0);
    put_i32(b, 0, 3);
    put_text(b, 8, "door");
    return b;
}

WaitedRequest json_getter(const char *path, const char *body, int32_t code, Bytes reply, const std::string &answer,
                          size_t record_size)
{
    // The same as getter except that a body that is not JSON is answered with the JSON error
    // instead of nothing.
    WaitedRequest row = getter(path, body, code, std::move(reply), answer, record_size);
    row.not_json_answer = answer::json_error();
    return row;
}

// Requests that stay silent on a body that is not JSON and answer a short
// reply with the error of their kind.
WaitedRequest silent(const char *path, const char *body, int32_t code, Bytes reply, nvrtest::Answer answer,
                     size_t record_size, nvrtest::Answer short_answer)
{
    // Unlike getter, both the normal answer and the short-reply answer are passed in. This lets
    // "/6996" answer "OK" as text while "/6198" answers a short reply with the JSON error.
    return {.path = path,
            .body = body,
            .code = code,
            .reply = std::move(reply),
            .answer = std::move(answer),
            .record_size = record_size,
            .short_answer = std::move(short_answer),
            .not_json_answer = answer::none()};
}

std::vector<WaitedRequest> plates_osd_rows()
{
    // Rows are built first and the two setters are adjusted afterwards. setter can only make a
    // body that is not JSON either silent or a text error, not the JSON error these two need.
    std::vector<WaitedRequest> rows = {
        json_getter("/6181", R"({"chnid":1})", 3289, anpr_settings_reply(), anpr_settings_answer(), 3672),
        setter("/6182", R"({"chnid":1,"enable":1})", 3290, true, false),
        json_getter("/6186", R"({"chnid":1})", 3293, words({1, 1, 2}), R"({"chnid":1,"vca_support":1,"vca_version":2})",
                    12),
        json_getter("/6189", R"({"chnid":1})", 1215, words({1, 0, 4}), R"({"chnid":1,"state":0,"zoomNumber":4})", 12),
        json_getter("/6190", R"({"chnid":1})", 1207, joined(words({1, 3}), Bytes(216, 0)), wildcards_answer(), 224),
        setter("/6191", R"({"chnid":1,"filter":2})", 1208, true, false),
        silent("/6115", R"({"id":2})", 2502, mask_reply(), answer::json(kMaskAnswer), 2832, answer::text_error()),
        silent("/6116", R"({"id":2})", 2503, words({7}), answer::json(R"({"result":7})"), 4, answer::text_error()),
        silent("/6198", R"({"chnid":2,"maskid":1})", 3353, words({0}), answer::json(R"({"res":0})"), 4,
               answer::json_error()),
        silent("/6996",
               R"({"ch":3,"enable_text":1,"text_name":"door","textpos":0,"enable_date":1,"datepos":0,)"
               R"("dateformat":0,"fontSize":0})",
               3210, words({0}), answer::text("OK"), 4, answer::text_error()),
        silent("/6997", R"({"id":3})", 3211, camera_osd_reply(),
               answer::json(R"({"enable_text":0,"text_name":"door","textpos":0,"enable_date":0,"datepos":0,)"
                            R"("dateformat":0,"enable_text_sub":0,"text_name_sub":"","textpos_sub":0,)"
                            R"("enable_date_sub":0,"datepos_sub":0,"dateformat_sub":0,"disconnect":1})"),
               848, answer::text_error()),
    };
    // The wildcard reply 6208 reaches "/6182" too (its wildcards are sent
    // unwaited): it must not answer it.
    for (WaitedRequest &row : rows)
        if (row.path == "/6182") {
            // The nested formatData is what makes this request send the wildcard code as well as
            // its own.
            row.body = R"({"chnid":1,"formatData":{"chnid":1,"filter":1}})";
            // The row expects both 1208, the code the "/6191" row sends, and its own 3290 to go
            // out.
            row.sent_codes = {1208, 3290};
            row.not_json_answer = answer::json_error();
        } else if (row.path == "/6191") {
            // "/6191" keeps the setter defaults except that a body that is not JSON now gets the
            // JSON error.
            row.not_json_answer = answer::json_error();
        }
    return rows;
}

} // namespace

// The plates, OSD and mask rows form a second instantiation of the same contract suite under their
// own prefix.
INSTANTIATE_TEST_SUITE_P(PlatesOsdContract, WaitedRequestContract,
                         ::testing::ValuesIn(contract_rows(plates_osd_rows())), contract_name);
