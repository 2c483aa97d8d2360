// Fisheye modes and connections, and regional people counting with the
// regions' action sets, through the real webcgi.

#include "tests/video/video_fixture.h"

#include "modules/video/wire_events.h"
#include "store/records/fisheye.h"

using namespace videotest;
using namespace video;

namespace {

// Fixture that adds readers for the stored regional people-counting rows, keyed by channel and
// region, so a test can check what the handler wrote after posting a dialog.
class FisheyeTest : public VideoTest {
protected:
    // Reads the event row of channel ch, region r; the reader's return value is not checked, so
    // the row is taken as read.
    smart_event region_row(int ch, int r)
    {
        smart_event rec;
        read_regional_pcnt_event(db().c_str(), &rec, ch, r);
        return rec;
    }
    // Answers the first slot of the stored schedule of the given kind in slot0's text form:
    // "02:00-03:00/1" for a set slot, "-/0" for one never written.
    std::string region_schedule(int kind, int ch, int r)
    {
        week_schedule s;
        read_regional_pcnt_schedule(db().c_str(), kind, &s, ch, r);
        return slot0(s);
    }
};

// A schedule in the input form with every period of every day set.
std::string full_schedule(int days, int periods)
{
    // Each slot p spans hour 2p to 2p+1:59 with mode p%3+1, so period 0 is ["00:00","01:59",1] and
    // period 11 is ["22:00","23:59",3]; twelve periods cover the whole day.
    std::string s = "[";
    for (int d = 0; d < days; ++d) {
        s += d ? ",[" : "[";
        for (int p = 0; p < periods; ++p) {
            char slot[64];
            // Every number is at most two digits, so one slot with its leading comma fits the
            // 64-byte buffer.
            snprintf(slot, sizeof slot, "%s[\"%02d:%02d\",\"%02d:%02d\",%d]", p ? "," : "", p * 2, 0, p * 2 + 1, 59,
                     p % 3 + 1);
            s += slot;
        }
        s += "]";
    }
    return s + "]";
}

// An action object of the regional dialog; full: every schedule full and
// every list at its largest.
std::string region_action(int i, bool full)
{
    // Values derived from i set the actions apart in the store: action 0 has interval 10,
    // email_interval 20 and triAlarms 1, action 1 has 11, 21 and 2; triChannels "1001" marks
    // characters 0 and 3, which the row reads back as chn_mask 0x9.
    std::string a = R"({"interval":)" + std::to_string(10 + i) + R"(,"audioId":1,"email_interval":)" +
                    std::to_string(20 + i) + R"(,"triChannels":"1001","triAlarms":)" + std::to_string(i + 1);
    // The small form carries one audible schedule, 02:00 to 03:00 mode 1, which region_schedule
    // reads back as "02:00-03:00/1".
    if (!full)
        return a + R"(,"audible":)" + schedule_input("02:00", "03:00", 1) + "}";
    // Five schedules of 8 days by 12 periods make up most of a full action's length.
    for (const char *key : {"audible", "email", "ptz", "white", "httpSche"})
        a += std::string(",\"") + key + "\":" + full_schedule(8, 12);
    a += R"(,"email_pic_enable":1,"tri_channels_pic":")" + std::string(64, '1') +
         R"(","ptz_interval":5,)"
         R"("white_interval":6,"http_notification_interval":7,"alarmout_interval":8,"triChnAlarms":[")" +
         std::string(64, '1') + R"(",")" + std::string(64, '1') + R"("],"whiteInfo":[)";
    // Sixteen whiteInfo triples [w,1,300], then below a 512-character url, 96-character username,
    // 64-character password and sixteen PTZ entries for channels 1 to 16 with preset 255.
    for (int w = 0; w < 16; ++w)
        a += std::string(w ? "," : "") + "[" + std::to_string(w) + ",1,300]";
    a += R"(],"httpParams":{"url":")" + std::string(512, 'u') + R"(","username":")" + std::string(96, 'n') +
         R"(","password":")" + std::string(64, 'p') + R"("},"ptzParams":[)";
    for (int p = 0; p < 16; ++p)
        a += std::string(p ? "," : "") + R"({"acto_ptz_channel":)" + std::to_string(p + 1) +
             R"(,"acto_ptz_type":1,"acto_ptz_preset":255})";
    return a + "]}";
}

std::string regional_dialog(int chnid, const std::string &copy, int actions, bool full)
{
    // Builds the /6097 body for channel chnid, with copy as the copyChn text, four enabled regions
    // and the given number of action objects.
    std::string d = R"({"chnid":)" + std::to_string(chnid) +
                    R"(,"sensitivity":3,"minObjX":1,"minObjY":2,"minObjWidth":3,"minObjHeight":4,"maxObjX":5,)"
                    R"("maxObjY":6,"maxObjWidth":7,"maxObjHeight":8,"copyChn":")" +
                    copy + R"(","regional":[)";
    // Region r carries polygonY "y<r>" and maxStayValue 100+r so the test can find each region at
    // its offset in the camera payload; full lengthens polygonX from 3 to 63 characters.
    for (int r = 0; r < 4; ++r)
        d += std::string(r ? "," : "") + R"({"enable":1,"polygonX":")" + std::string(full ? 63 : 3, 'x') +
             R"(","polygonY":"y)" + std::to_string(r) + R"(","maxStayEnable":1,"maxStayValue":)" +
             std::to_string(100 + r) +
             R"(,"minStayEnable":0,"minStayValue":0,"maxStayTimeEnable":1,)"
             R"("maxStayTimeValue":60})";
    // The effective schedule is 7 days of 10 periods, every period set.
    d += R"(],"effective":)" + full_schedule(7, 10) + R"(,"action":[)";
    for (int i = 0; i < actions; ++i)
        d += std::string(i ? "," : "") + region_action(i, full);
    return d + "]}";
}

} // namespace

TEST_F(FisheyeTest, FisheyeModeAndConnectionPayloads)
{
    // A camera status of 0 answers OK; the status 5 set below answers FAILED.
    daemon.reply(3231, bytes_of(int32_t{0}));
    expect_text(post("/6131", R"({"chnid":4,"fishcorrect":3,"fishmount":1,"fishdisplay":2})"), "OK");
    // Decoding the payload through the table lists the fields in table order, not in the order the
    // request gave them.
    EXPECT_EQ(record_to_json(kFisheyeModeSetTable, daemon.messages(3231).at(0).payload),
              R"({"chnid":4,"fishmount":1,"fishdisplay":2,"fishcorrect":3})");
    // fishcorrect lies at byte 12, the fourth 32-bit field, after chnid, fishmount and
    // fishdisplay.
    EXPECT_EQ(i32_at(daemon.messages(3231)[0].payload, 12), 3);
    daemon.reply(3231, bytes_of(int32_t{5}));
    expect_text(post("/6131", R"({"chnid":4})"), "FAILED");

    // Texts are cut to 63 characters; a missing one is "(null)".
    daemon.reply(3373, record_from_json(kFisheyeCheckGetTable, R"({"support":1,"streamCnt":2})"));
    // The 70-character password reaches the payload at 192 cut to 63 characters; the request has
    // no ddns member, so the text at 0 is "(null)".
    expect_json(post("/6196", R"({"ipaddr":"10.0.0.5","username":"admin","password":")" + std::string(70, 'p') +
                                  R"(","port":8000})"),
                R"({"support":1,"transfer":0,"install":0,"display":0,"streamCnt":2})");
    Bytes check = daemon.messages(3373).at(0).payload;
    // 260 bytes: four 64-byte texts, then the port as a 32-bit integer at 256.
    ASSERT_EQ(check.size(), 260u);
    EXPECT_EQ(text_at(check, 0, 64), "(null)");
    EXPECT_EQ(text_at(check, 64, 64), "10.0.0.5");
    EXPECT_EQ(text_at(check, 192, 64), std::string(63, 'p'));
    EXPECT_EQ(i32_at(check, 256), 8000);

    // The set reply's status is answered as res unchanged, here -2.
    daemon.reply(3374, bytes_of(int32_t{-2}));
    expect_json(post("/6197", R"({"ddns":"d","port":1,"transfer":4,"install":5,"display":6})"), R"({"res":-2})");
    Bytes set = daemon.messages(3374).at(0).payload;
    // 272 bytes: ddns text at 0, transfer at 260, display at 268, so install lies between at 264.
    ASSERT_EQ(set.size(), 272u);
    EXPECT_EQ(text_at(set, 0, 64), "d");
    EXPECT_EQ(i32_at(set, 260), 4);
    EXPECT_EQ(i32_at(set, 268), 6);

    // Ids 64 and -1 lie outside 0..63: neither gets an answer and nothing is sent.
    daemon.clear();
    expect_no_answer(post("/6130", R"({"id":64})"));
    expect_no_answer(post("/6130", R"({"id":-1})"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(FisheyeTest, RegionalSettingsGoToTheCameraAndActionsToTheStore)
{
    daemon.reply(1221, bytes_of(int32_t{0}));
    auto r =
        post("/6097", regional_dialog(2, "0001000000000000000000000000000000000000000000000000000000000001", 2, false));
    expect_json(r, R"({"res":0})");

    Bytes p = daemon.messages(1221).at(0).payload;
    // 26912 bytes: channel at 4, sensitivity at 8, maxObjHeight 8 at 40, then regions from 44 with
    // a 156-byte stride, each with enable at +0, polygonY at +68 and maxStayValue at +136; region
    // 2's maxStayValue is at 44+312+136 = 492 and reads 102.
    ASSERT_EQ(p.size(), 26912u);
    EXPECT_EQ(i32_at(p, 4), 2);
    EXPECT_EQ(i32_at(p, 8), 3);
    EXPECT_EQ(i32_at(p, 40), 8);
    // All four regions go to the camera though only two carry actions.
    for (int reg = 0; reg < 4; ++reg) {
        EXPECT_EQ(i32_at(p, 44 + 156 * reg), 1);
        EXPECT_EQ(text_at(p, 44 + 156 * reg + 68, 64), "y" + std::to_string(reg));
        EXPECT_EQ(i32_at(p, 44 + 156 * reg + 136), 100 + reg);
    }
    // The copy text sits at 668; reading 65 bytes yields exactly 64 characters, so it is stored
    // whole with its terminator.
    EXPECT_EQ(text_at(p, 668, 65).size(), 64u);
    // 736 + 3272*6 + 48*68 = 23632 lies inside day 6's block of the effective schedule.
    EXPECT_EQ(i32_at(p, 736 + 3272 * 6 + 48 * 68), 1); // day 6 marked set (camera form)

    // Regions 0 and 1 of channel 2 and of the copies 3 and 63.
    for (int ch : {2, 3, 63}) {
        // The copy text has characters 3 and 63 set; the actions land on those channels and on
        // channel 2 itself. Region 2 has no action object, so its row stays zero and its schedule
        // unset.
        SCOPED_TRACE(ch);
        EXPECT_EQ(region_row(ch, 0).interval, 10);
        EXPECT_EQ(region_row(ch, 1).triAlarms, 2);
        EXPECT_EQ(region_row(ch, 1).chn_mask, 0x9);
        EXPECT_EQ(region_schedule(REGIONAL_SCHEDULE_AUDIBLE, ch, 1), "02:00-03:00/1");
        EXPECT_EQ(region_row(ch, 2).interval, 0);
        EXPECT_EQ(region_schedule(REGIONAL_SCHEDULE_AUDIBLE, ch, 2), "-/0");
    }
    // Channel 4 is not in the copy text, so its row is untouched.
    EXPECT_EQ(region_row(4, 0).interval, 0);
}

TEST_F(FisheyeTest, RegionalSetWithoutCopyOrWithBadChannel)
{
    // A camera status of 1 is still answered as res, and the actions are stored anyway; with an
    // empty copy text only channel 5 gets rows.
    daemon.reply(1221, bytes_of(int32_t{1}));
    std::string d = regional_dialog(5, "", 1, false);
    expect_json(post("/6097", d), R"({"res":1})");
    EXPECT_EQ(region_row(5, 0).interval, 10);
    for (int ch = 0; ch < 64; ++ch)
        EXPECT_EQ(region_row(ch, 0).interval, ch == 5 ? 10 : 0) << ch;

    daemon.clear();
    // Channels 64 and -1 and broken JSON each get a JSON error before any message or store write;
    // /6096 with channel 64 gets no answer.
    const std::string before = store_snapshot();
    expect_json_error(post("/6097", regional_dialog(64, "1", 1, false)));
    expect_json_error(post("/6097", regional_dialog(-1, "1", 1, false)));
    expect_json_error(post("/6097", "{"));
    expect_no_answer(post("/6096", R"({"chnid":64})"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(FisheyeTest, LargestRegionalDialogIsRefusedCleanly)
{
    // Four action objects with five full schedules each, as the browser sends
    // them at their largest: more than intake keeps, so the text it keeps no
    // longer parses.
    const std::string dialog = regional_dialog(1, std::string(64, '1'), 4, true);
    // The size is recorded as a test property and printed so each run shows how large the dialog
    // gets.
    RecordProperty("largest_regional_dialog_bytes", static_cast<int>(dialog.size()));
    std::cout << "largest regional dialog: " << dialog.size() << " bytes\n";
    // 30719 bytes is the bound this test holds the intake to: the four-action dialog is above it,
    // the one-action dialog below.
    EXPECT_GT(dialog.size(), 30719u);
    const std::string before = store_snapshot();
    // A success reply is set first, so a refusal here cannot come from a camera failure.
    daemon.reply(1221, bytes_of(int32_t{0}));
    expect_json_error(post("/6097", dialog));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));

    // One full action object fits and is stored whole.
    const std::string one = regional_dialog(1, std::string(64, '1'), 1, true);
    // One action object stays under the bound, so the post succeeds and its schedules and copies
    // are stored.
    ASSERT_LT(one.size(), 30719u);
    expect_json(post("/6097", one), R"({"res":0})");
    // "00:00-01:59/1" is full_schedule's period 0; channel 40 gets it and ptz_interval 5 through
    // the all-ones copy text.
    EXPECT_EQ(region_schedule(REGIONAL_SCHEDULE_HTTP, 1, 0), "00:00-01:59/1");
    EXPECT_EQ(region_schedule(REGIONAL_SCHEDULE_HTTP, 40, 0), "00:00-01:59/1");
    EXPECT_EQ(region_row(40, 0).ptz_interval, 5);
}
