// POS devices through the real webcgi: the 8 device records and a device's
// action set stored, read back and announced to the daemon.

#include "tests/cameras/camera_fixture.h"

#include "store/records/events.h"
#include "store/records/pos.h"

#include <string>

using namespace camtest;

namespace {

// A week whose day 0 has one slot, as the page sends it and as it is answered.
std::string week_in(const char *start, const char *end, int type)
{
    // Builds the page's week form, in which only day 0 is given and holds one [start, end, type]
    // triple. For example, week_in("00:00", "01:00", 1) gives [[["00:00","01:00",1]]].
    return std::string(R"([[[")") + start + R"(",")" + end + R"(",)" + std::to_string(type) + "]]]";
}
// Builds the answered week form: 8 days of 12 slot objects each. Only day 0 slot 0 carries start,
// end and type. With the defaults, all 96 slots are empty with actionType 0, which is how an
// unwritten schedule is answered.
std::string week_out(const char *start = "", const char *end = "", int type = 0)
{
    std::string out = "[";
    for (int d = 0; d < 8; ++d) {
        // A comma goes before every day but the first, so the array stays valid JSON.
        out += d ? ",[" : "[";
        for (int s = 0; s < 12; ++s) {
            // Only the first slot of the first day takes the given values, matching what week_in
            // sent.
            const bool first = d == 0 && s == 0;
            out += std::string(s ? "," : "") + R"({"startTime":")" + (first ? start : "") + R"(","endTime":")" +
                   (first ? end : "") + R"(","actionType":)" + std::to_string(first ? type : 0) + "}";
        }
        out += "]";
    }
    return out + "]";
}

// The record answered for a device the test never writes: every field is zero or empty except id
// and a name of "POS" plus id + 1, so id 0 answers "POS1". Keys must match the answer character
// for character, spelling included.
std::string factory_device(int id)
{
    return R"({"id":)" + std::to_string(id) + R"(,"enable":0,"name":"POS)" + std::to_string(id + 1) +
           R"(","protocol":0,"connectionMode":0,"ip":"","liveviewDisplay":0,"displayChannel":0,"startX":0,)"
           R"("startY":0,"areaWidth":0,"areaHeight":0,"characterEncodeing":0,"fontSize":0,"fontColor":0,)"
           R"("overlayMode":0,"displayTime":0,"timeout":0,"privacy1":"","privacy2":"","privacy3":"","port":0,)"
           R"("nvrPort":0,"clearTime":0})";
}

// The full 8-entry "pos" array the get answers: index changed holds changed_json and every other
// index a factory record. With changed outside 0 to 7 all eight would be factory records.
std::string device_list(int changed, const std::string &changed_json)
{
    std::string out = "[";
    for (int id = 0; id < 8; ++id)
        out += (id ? "," : "") + (id == changed ? changed_json : factory_device(id));
    return out + "]";
}

// The action set of a device that was never written: six empty weeks, zero numbers and empty
// lists. Its single "%d" marks where the device id goes as chnId.
const std::string kEmptyAction =
    R"({"effective":)" + week_out() + R"(,"audible":)" + week_out() + R"(,"interval":0,"audioId":0,"email":)" +
    week_out() + R"(,"email_interval":0,"email_pic_enable":0,"tri_channels_pic":"","ptz":)" + week_out() +
    R"(,"ptz_interval":0,"ptzParams":[],"white":)" + week_out() + R"(,"whiteInfo":[],"white_interval":0,"httpSche":)" +
    week_out() +
    R"(,"httpParams":{"chnId":%d,"url":"","username":"","password":""},"http_notification_interval":0,)"
    R"("alarmout_interval":0,"triAlarms":0,"triChannels":"","triChnAlarms":["",""]})";

std::string empty_action(int id)
{
    std::string a = kEmptyAction;
    // kEmptyAction holds exactly one "%d", so find always succeeds here. Replacing its 2
    // characters leaves the number in place, e.g. "chnId":4.
    a.replace(a.find("%d"), 2, std::to_string(id));
    return a;
}

} // namespace

TEST_F(CameraTest, PosSetStoresDeviceAndActionsAndTheGetAnswersThem)
{
    // The name (40 chars), ip (70) and privacy2 (80) are longer than their stored fields, so the
    // checks below show where each is cut.
    const std::string body =
        R"({"id":3,"enable":1,"name":")" + std::string(40, 'n') + R"(","protocol":2,"connectionMode":1,"ip":")" +
        std::string(70, 'i') +
        R"(","liveviewDisplay":1,"displayChannel":5,"startX":10,"startY":20,"areaWidth":300,"areaHeight":200,)"
        R"("characterEncodeing":2,"fontSize":3,"fontColor":4,"overlayMode":1,"displayTime":15,"timeout":30,)"
        R"("privacy1":"card","privacy2":")" +
        std::string(80, 'p') + R"(","port":9000,"clearTime":60,"nvrPort":9100,"action":{"effective":)" +
        week_in("00:00", "01:00", 1) + R"(,"audible":)" + week_in("01:00", "02:00", 2) + R"(,"email":)" +
        week_in("02:00", "03:00", 3) + R"(,"ptz":)" + week_in("03:00", "04:00", 4) + R"(,"white":)" +
        week_in("04:00", "05:00", 5) + R"(,"httpSche":)" + week_in("05:00", "06:00", 6) +
        R"(,"interval":20,"audioId":2,"email_interval":30,"email_pic_enable":1,"tri_channels_pic":"0011",)"
        R"("ptz_interval":5,"ptzParams":[{"acto_ptz_channel":2,"acto_ptz_type":1,"acto_ptz_preset":4,)"
        R"("acto_ptz_patrol":0,"acto_ptz_pattern":3}],"whiteInfo":[{"chnid":2,"mode":1,"time":30}],)"
        R"("white_interval":7,"httpParams":{"url":"http://x/%41","username":"u","password":"p"},)"
        R"("http_notification_interval":9,"alarmout_interval":11,"triAlarms":3,"triChannels":"0101",)"
        R"("triChnAlarms":["a","b"]}})";
    // The daemon is primed to answer code 1421 with 0. The set's {"res":0} is that reply passed
    // through.
    daemon.reply(1421, bytes_of(int32_t{0}));
    expect_json(post("/2074", body), R"({"res":0})");
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1421}));
    // The daemon is told only which device changed: the id 3 as one int32.
    EXPECT_EQ(daemon.messages(1421)[0].payload, bytes_of(int32_t{3}));

    pos_setting dev;
    read_pos_setting(db().c_str(), &dev, 3);
    // The stored name is cut to 32 characters and the ip to 63.
    EXPECT_EQ(std::string(dev.name), std::string(32, 'n'));
    EXPECT_EQ(std::string(dev.ip), std::string(63, 'i'));
    pos_event ev;
    read_pos_event(db().c_str(), &ev, 3);
    // 0xA has bits 1 and 3 set, matching the '1's at positions 1 and 3 of triChannels "0101".
    EXPECT_EQ(ev.chn_mask, 0xAu);

    // privacy3 was not sent and comes back empty; privacy2 comes back cut to 63 characters.
    const std::string device = R"({"id":3,"enable":1,"name":")" + std::string(32, 'n') +
                               R"(","protocol":2,"connectionMode":1,"ip":")" + std::string(63, 'i') +
                               R"(","liveviewDisplay":1,"displayChannel":5,"startX":10,"startY":20,"areaWidth":300,)"
                               R"("areaHeight":200,"characterEncodeing":2,"fontSize":3,"fontColor":4,"overlayMode":1,)"
                               R"("displayTime":15,"timeout":30,"privacy1":"card","privacy2":")" +
                               std::string(63, 'p') + R"(","privacy3":"","port":9000,"nvrPort":9100,"clearTime":60})";
    // "acto_ptz_pattern" is not answered in ptzParams, and httpParams gains chnId 3, the device's
    // own id.
    const std::string action =
        R"({"effective":)" + week_out("00:00", "01:00", 1) + R"(,"audible":)" + week_out("01:00", "02:00", 2) +
        R"(,"interval":20,"audioId":2,"email":)" + week_out("02:00", "03:00", 3) +
        R"(,"email_interval":30,"email_pic_enable":1,"tri_channels_pic":"0011","ptz":)" +
        week_out("03:00", "04:00", 4) +
        R"(,"ptz_interval":5,"ptzParams":[{"acto_ptz_channel":2,"acto_ptz_type":1,"acto_ptz_preset":4,)"
        R"("acto_ptz_patrol":0}],"white":)" +
        week_out("04:00", "05:00", 5) +
        R"(,"whiteInfo":[{"chnid":2,"mode":1,"time":30}],"white_interval":7,)"
        R"("httpSche":)" +
        week_out("05:00", "06:00", 6) +
        R"(,"httpParams":{"chnId":3,"url":"http://x/%41","username":"u","password":"p"},)"
        R"("http_notification_interval":9,"alarmout_interval":11,"triAlarms":3,"triChannels":"0101",)"
        R"("triChnAlarms":["a","b"]})";
    // Cleared so the check below shows the get sends nothing to the daemon.
    daemon.clear();
    expect_json(post("/2073", R"({"id":3})"), R"({"pos":)" + device_list(3, device) + R"(,"action":)" + action + "}");
    EXPECT_TRUE(daemon.codes().empty());

    // Another device's action set is its own.
    expect_json(post("/2073", R"({"id":4})"),
                R"({"pos":)" + device_list(3, device) + R"(,"action":)" + empty_action(4) + "}");
}

// Device 2's event and setting are given non-default values first, so a set that touched them
// would be visible.
TEST_F(CameraTest, PosSetWithoutActionChangesOnlyTheDevice)
{
    pos_event ev;
    read_pos_event(db().c_str(), &ev, 2);
    ev.triAlarms = 6;
    ev.interval = 40;
    snprintf(ev.triChannels, sizeof ev.triChannels, "1");
    ev.chn_mask = 1;
    write_pos_event(db().c_str(), &ev);
    pos_setting dev;
    read_pos_setting(db().c_str(), &dev, 2);
    dev.port = 5000;
    snprintf(dev.privacy1, sizeof dev.privacy1, "old");
    write_pos_setting(db().c_str(), &dev);

    // The daemon's reply 4 comes back as res 4, so res is the daemon's int, not a fixed success
    // value.
    daemon.reply(1421, bytes_of(int32_t{4}));
    expect_json(post("/2074", R"({"id":2,"enable":1,"name":"Till 2"})"), R"({"res":4})");

    pos_event after;
    read_pos_event(db().c_str(), &after, 2);
    // The whole event struct must read back exactly as written before the set.
    EXPECT_EQ(memcmp(&after, &ev, sizeof ev), 0);
    // Every device field comes from the request: what it leaves out is cleared.
    pos_setting want;
    // Zeroed first so every field the request leaves out compares as zero or empty in the memcmp
    // below.
    memset(&want, 0, sizeof want);
    want.id = 2;
    want.enable = 1;
    snprintf(want.name, sizeof want.name, "Till 2");
    // port 5000 and privacy1 "old" written above must now be gone.
    read_pos_setting(db().c_str(), &dev, 2);
    EXPECT_EQ(memcmp(&dev, &want, sizeof want), 0);
}

TEST_F(CameraTest, PosRequestsRefuseDevicesOutsideTheEight)
{
    // Taken before any request, so the check at the end covers all eight posts.
    const std::string before = store_snapshot();
    for (const char *path : {"/2073", "/2074"})
        for (const char *body : {R"({"id":8,"name":"x"})", R"({"id":-1})", "id=1", ""}) {
            SCOPED_TRACE(std::string(path) + " " + body);
            expect_json_error(post(path, body));
        }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}
