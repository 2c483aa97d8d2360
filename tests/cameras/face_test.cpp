// Face detection through the real webcgi: the 1300-byte settings record at
// its offsets, and the event's action set stored beside it.

#include "tests/cameras/camera_fixture.h"

#include "modules/cameras/wire_devices.h"
#include "store/records/events.h"
#include "store/records/face.h"

#include <string>

using namespace camtest;

TEST_F(CameraTest, FaceSettingsAreSentAtTheirOffsets)
{
    // Each setting gets its own value (mostly 1 to 26 in body order), so every one can be found at
    // a single offset in the expected record; the texts are longer than their fields and the two
    // arrays mix objects, bare arrays and null.
    const std::string body =
        R"({"chnId":7,"enable":1,"width":1920,"height":1080,"minPixel":40,"captureMode":2,)"
        R"("captureModeArray":[{"captureQuality":80,"snapshot":1},[70,2],null,{"captureQuality":9,"snapshot":9}],)"
        R"("snapshotType":3,"snapshotInterval":4,"snapshotBackground":5,"poseYaw":6,"poseRoll":7,"posePitch":8,)"
        R"("blurLimit":9,"detection_polygonX":"1,2,3","detection_polygonY":")" +
        std::string(70, 'y') +
        R"(","uploadEnable":10,"uploadFileType":11,"nasEnable":12,"nasFileType":13,"emailEnable":14,)"
        R"("emailFileType":15,"httpEnable":16,"httpNotifyInterval":17,"httpUrl":")" +
        std::string(200, 'h') + R"(","httpUser":"user","httpPassword":")" + std::string(64, 'w') +
        R"(","recordSeconds":18,"prerecordSeconds":19,"postEnable":20,"postType":21,)"
        R"("shield":[{"enable":1,"polygonX":"10,20","polygonY":"30,40"},{"enable":2,"polygonX":"5"}],)"
        R"("attributeEnable":22,"attributeType":23,"mosaicEnable":24,"mosaicModeStatus":25,"mutuallyExclusive":26})";
    // The daemon's reply value is echoed as the status in the JSON answer.
    daemon.reply(3381, bytes_of(int32_t{0}));
    expect_json(post("/2077", body), R"({"status":0})");
    // Without "action" nothing is stored and only the settings are sent.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{3381}));
    const Bytes p = daemon.messages(3381)[0].payload;
    ASSERT_EQ(p.size(), 1300u);

    // The first four bytes stay zero and the channel goes at offset 4.
    Bytes want(1300, 0);
    put_i32(want, 4, 7);
    // Capture modes use three slots, quality at 160+4i and snapshot at 632+4i: the object fills
    // slot 0, the bare array [70,2] slot 1, null leaves slot 2 zero, and the fourth entry is
    // dropped. Shield entries are 132 bytes from 740, with enable first, so the second one's
    // enable lands at 872.
    const std::pair<size_t, int32_t> ints[] = {
        {140, 1},  {144, 1920}, {148, 1080}, {152, 40},  {156, 2},   {160, 80},  {164, 70},  {172, 3},   {176, 4},
        {180, 5},  {184, 6},    {188, 7},    {192, 8},   {196, 9},   {344, 10},  {348, 11},  {352, 12},  {356, 13},
        {360, 14}, {364, 15},   {368, 16},   {372, 17},  {632, 1},   {636, 2},   {644, 18},  {648, 19},  {652, 20},
        {656, 21}, {740, 1},    {872, 2},    {1268, 22}, {1272, 23}, {1276, 24}, {1280, 25}, {1284, 26},
    };
    for (auto [offset, value] : ints)
        put_i32(want, offset, value);
    // Text fields take at most one byte less than their width: polygonY at 280 keeps 63 of 70,
    // httpUrl at 376 keeps 127 of 200, and the password at 568 keeps 63 of 64.
    put_text(want, 216, "1,2,3");
    put_text(want, 280, std::string(63, 'y'));
    put_text(want, 376, std::string(127, 'h'));
    put_text(want, 504, "user");
    put_text(want, 568, std::string(63, 'w'));
    // Shield polygons sit at +4 and +68 within their entry, and the second entry's missing
    // polygonY stays empty.
    put_text(want, 744, "10,20");
    put_text(want, 808, "30,40");
    put_text(want, 876, "5");
    EXPECT_EQ(p, want);
}

TEST_F(CameraTest, FaceArraysLongerThanTheRecordAreCut)
{
    // Six shields and six mode pairs are sent, more than the record's four shield slots and three
    // capture-mode slots.
    std::string shield = "[", modes = "[";
    for (int i = 0; i < 6; ++i) {
        shield += std::string(i ? "," : "") + R"({"enable":)" + std::to_string(i + 1) + R"(,"polygonX":"x"})";
        modes += std::string(i ? "," : "") + "[" + std::to_string(i + 1) + "," + std::to_string(i + 11) + "]";
    }
    daemon.reply(3381, bytes_of(int32_t{3}));
    expect_json(post("/2077", R"({"chnId":15,"shield":)" + shield + R"(],"captureModeArray":)" + modes + "]}"),
                R"({"status":3})");
    const Bytes p = daemon.messages(3381)[0].payload;
    ASSERT_EQ(p.size(), 1300u);
    // Shield enables step by 132 bytes from 740, so only entries 0 to 3 fit before offset 1268.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i32_at(p, 740 + 132 * i), i + 1) << i;
    for (int i = 0; i < 3; ++i) {
        // The first number of each pair goes to quality at 160+4i and the second to snapshot at
        // 632+4i.
        EXPECT_EQ(i32_at(p, 160 + 4 * i), i + 1) << i;
        EXPECT_EQ(i32_at(p, 632 + 4 * i), i + 11) << i;
    }
    EXPECT_EQ(i32_at(p, 1268), 0); // the area after the fourth is untouched
    // Offsets 172 and 644 follow the third quality and third snapshot slot, so pairs four to six
    // must not spill into them.
    EXPECT_EQ(i32_at(p, 172), 0);
    EXPECT_EQ(i32_at(p, 644), 0);
}

TEST_F(CameraTest, FaceActionIsStoredAndAnnouncedBeforeTheSettings)
{
    // The stored channel-5 event is first given interval 99 and audioId 4, so a merge can be told
    // apart from an overwrite when the action is written.
    face_event before;
    read_face_event(db().c_str(), &before, 5);
    before.interval = 99;
    before.audioId = 4;
    write_face_event(db().c_str(), &before);

    daemon.reply(3381, bytes_of(int32_t{1}));
    auto r = post("/2077", R"({"chnId":5,"action":{"effective":[[["07:00","19:00",1]]],"triAlarms":2,)"
                           R"("triChannels":"1001","triChnAlarms":["o1"],"whiteInfo":[[3,1,20]],)"
                           R"("ptzParams":[{"acto_ptz_channel":1,"acto_ptz_type":2,"acto_ptz_preset":6}],)"
                           R"("httpParams":{"url":"http://h/%7e"},"tri_channels_pic":"01"}})");
    expect_json(r, R"({"status":1})");
    // The 3383 notice carrying the channel is expected before the 3381 settings.
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{3383, 3381}));
    EXPECT_EQ(daemon.messages(3383)[0].payload, bytes_of(int32_t{5}));

    face_event ev;
    read_face_event(db().c_str(), &ev, 5);
    EXPECT_EQ(ev.id, 5);
    EXPECT_EQ(ev.triAlarms, 2);
    EXPECT_EQ(ev.interval, 99); // members the action leaves out keep their values
    EXPECT_EQ(ev.audioId, 4);
    EXPECT_STREQ(ev.triChannels, "1001");
    // Character i of "1001" set to '1' gives bit i, so bits 0 and 3 make 0x9.
    EXPECT_EQ(ev.chn_mask, 0x9u);
    EXPECT_STREQ(ev.triChnAlarms[0], "o1");
    EXPECT_STREQ(ev.tri_channels_pic, "01");

    week_schedule s;
    ASSERT_EQ(read_face_effective_schedule(db().c_str(), &s, 5), 0);
    EXPECT_STREQ(s.day[0].slot[0].start_time, "07:00");
    EXPECT_EQ(s.day[0].slot[0].action_type, 1);
    // The audible schedule read returns 1, while the effective one above returned 0, because the
    // action carried no audible schedule.
    EXPECT_EQ(read_face_audible_schedule(db().c_str(), &s, 5), 1); // not in the action: not written

    whiteled_block white;
    int count = 0;
    whiteled_key key{5, FACE_WHITELED_PARAMS};
    read_whiteled_params(db().c_str(), &white, &key, &count);
    ASSERT_EQ(count, 1);
    // Each whiteInfo triple [3,1,20] becomes chnid, mode and time, while chn_id takes the event's
    // channel, 5.
    EXPECT_EQ((std::vector<int32_t>{white.entry[0].chn_id, white.entry[0].chnid, white.entry[0].mode,
                                    white.entry[0].time}),
              (std::vector<int32_t>{5, 3, 1, 20}));
    ptz_action_param ptz[PTZ_PARAMS_NUM];
    read_ptz_params(db().c_str(), ptz, PTZ_EVENT_FACE, 5, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ptz[0].acto_ptz_preset, 6);
    http_notification_params http;
    ASSERT_EQ(read_http_notification_params(db().c_str(), &http, FACE_HTTP_PARAMS, 5), 0);
    // The URL is stored as given, with its percent escape left undecoded.
    EXPECT_STREQ(http.url, "http://h/%7e");
}

TEST_F(CameraTest, FaceSettingsRefuseChannelsBeyondSixteen)
{
    // The store is snapshotted so the refused requests below can be shown to write nothing.
    const std::string before = store_snapshot();
    // Channel 16 is refused even when an action is present, as are -1, a form-style body and an
    // empty body.
    for (const char *body : {R"({"chnId":16,"action":{"triAlarms":1}})", R"({"chnId":-1})", "chnId=1", ""}) {
        SCOPED_TRACE(body);
        expect_json_error(post("/2077", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}
