// System information and general settings through the real webcgi: "/1009",
// "/1020", "/1012", "/6080", "/6081", "/1016", "/1017", "/1023", "/1030" to
// "/1033".

#include "store/records/network.h"
#include "store/records/sysinfo.h"
#include "tests/system/system_fixture.h"

#include <cstring>

using namespace systest;

namespace {

// A system information reply with every answered field at its offset, the
// serial number filling its 65 bytes without a terminator.
Bytes system_info_reply()
{
    // 592 bytes; the serial at 72 runs 65 bytes to offset 137, exactly where the prefix begins.
    Bytes b(592, 0);
    put_i32(b, 0, 7);  // device id
    put_i32(b, 4, 16); // cameras
    put_i32(b, 16, 4); // alarm inputs
    put_i32(b, 20, 2); // alarm outputs
    put_i32(b, 28, 1); // audio outputs
    put_i32(b, 32, 2); // displays
    put_i32(b, 44, 1); // RS-485
    put_i32(b, 52, 2); // network ports
    put_i32(b, 60, 3); // OEM version
    put_i32(b, 68, 1); // DDNS
    put_text(b, 72, std::string(65, 'S'));
    put_text(b, 137, "QX");
    put_text(b, 153, "NVR-16");
    put_text(b, 185, "7x.7.1.2");
    put_text(b, 217, "HW-2");
    put_text(b, 409, "00:11:22:33:44:55");
    put_i32(b, 452, 1);
    return b;
}

// The model text at 153 answers both deviceName and product, the serial both sn and sncode, and
// hostName stays empty.
std::string system_info_answer(const std::string &uptime)
{
    return R"({"hostName":"","deviceName":"NVR-16","deviceId":7,"product":"NVR-16","hwver":"HW-2",)"
           R"("software":"7x.7.1.2","oemversion":3,"sn":")" +
           std::string(65, 'S') +
           R"(","prefix":"QX","pluginVersion":"1.0","mpluginVersion":"1.0",)"
           R"("macAddress":"00:11:22:33:44:55","qxddns":1,"uptime":")" +
           uptime + R"(","sncode":")" + std::string(65, 'S') +
           R"(","resource":{"displayNum":2,"maxAudioOut":1,"maxNetworkLan":2,"maxSensor":4,"maxAlarm":2,)"
           R"("maxCameras":16,"masRs485":1},"qxfsDbup":1,"transProtocol":0,"streamInfo":1,"oemonlineupdate":0,)"
           R"("company":"Quorvex","isSupportTalk":1})";
}

class SysInfoTest : public SystemTest {
protected:
    display_info display()
    {
        display_info d;
        read_display(db().c_str(), &d);
        return d;
    }
    std::string host_name()
    {
        network_info n;
        read_network(db().c_str(), &n);
        return n.hostName;
    }
    std::string param(const char *key)
    {
        char v[64];
        // A missing key reads back as "?".
        get_param_value(db().c_str(), key, v, sizeof v, "?");
        return v;
    }
};

const char *const kSettings = R"({"mainResolution":3,"audioOutputOn":1,"audioVolume":50,"hdmiAudioOn":0,)"
                              R"("subResolution":2,"wizardEnable":1,"hostname":"gate","deviceId":256,)"
                              R"("displayMode":1,"subEnable":0,"hdmihotplug":0,"streamInfo":1,"audioStereo":1})";

} // namespace

TEST_F(SysInfoTest, SystemInformationJoinsReplyParametersAndUptime)
{
    // These two parameters give qxfsDbup and streamInfo their value 1 in the answer.
    set_param_int(db().c_str(), "qxfs_dbup", 1);
    set_param_int(db().c_str(), "stream_information", 1);
    struct Case {
        const char *uptime_output;
        const char *uptime;
    } cases[] = {
        {" 10:00:01 up 3 days,  2:03,  2 users,  load average: 0.00, 0.01\n", " 10:00:01 up 3 days,  2:03"},
        {" 10:00:01 up 5 min,  1 user,  load average: 0.10\n", " 10:00:01 up 5 min,  1 user,"},
        {"up\n", "up\\n"},
        {"users", ""}, // the cut would fall before the text
        {"l", ""},
    };
    daemon.reply(3400, system_info_reply());
    // The output is cut short of the user count or load average, a newline left in is escaped in
    // the JSON, and output too short for the cut gives an empty uptime.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uptime_output);
        // printf '%s' makes the stub print the case text exactly, without a trailing newline
        // unless the case has one.
        dev.add_stub("uptime", std::string("printf '%s' '") + c.uptime_output + "'");
        // Both paths give the same answer.
        for (const char *path : {"/1009", "/1020"})
            expect_json(get(path), system_info_answer(c.uptime));
    }
}

TEST_F(SysInfoTest, SystemInformationCutsUptimeTo63Characters)
{
    dev.add_stub("uptime", "printf '%s' '" + std::string(80, 'x') + "'");
    daemon.reply(3400, system_info_reply());
    auto r = get("/1009");
    // The raw body is searched, so the pattern uses the separator webcgi writes: a colon and a
    // space.
    EXPECT_NE(r.body.find("\"uptime\": \"" + std::string(63, 'x') + "\""), std::string::npos) << r.body;
}

TEST_F(SysInfoTest, HostNameAndDeviceIdAreStoredAndAnnounced)
{
    std::string long_name(140, 'h');
    expect_text(post("/1012", R"({"hostName":")" + long_name + R"(","deviceId":255})"), "OK");
    // A 140-character host name is stored cut to 127 characters.
    EXPECT_EQ(host_name(), long_name.substr(0, 127));
    EXPECT_EQ(param("deviceid"), "255");
    // The device id goes out first by 1705 as one int32, then 1702 with the settings group
    // "hostname".
    ASSERT_EQ(daemon.codes(), (std::vector<int32_t>{1705, 1702}));
    EXPECT_EQ(i32_at(daemon.messages(1705)[0].payload, 0), 255);
    EXPECT_EQ(daemon.messages(1705)[0].payload.size(), 4u);
    EXPECT_EQ(FakeDaemon::settings_group(daemon.messages(1702)[0]), "hostname");
}

TEST_F(SysInfoTest, InvalidHostNameOrDeviceIdGetsNoAnswer)
{
    const std::string before = store_snapshot();
    // Refused: deviceId 0 or 256, an empty, missing or non-string hostName, and a missing
    // deviceId; /1012 refuses 256 though /6081 takes it.
    for (const char *body : {"not json", R"({"hostName":"a","deviceId":0})", R"({"hostName":"a","deviceId":256})",
                             R"({"hostName":"","deviceId":5})", R"({"deviceId":5})", R"({"hostName":"a"})",
                             R"({"hostName":7,"deviceId":5})"}) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/1012", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(SysInfoTest, GeneralSettingsRoundTrip)
{
    expect_text(post("/6081", kSettings), "OK");
    // The answer has its own order and adds homologous 1 and curControl 0, which were not posted.
    expect_json(get("/6080"), R"({"displayMode":1,"hdmihotplug":0,"mainResolution":3,"hdmiAudioOn":0,)"
                              R"("homologous":1,"curControl":0,"subEnable":0,"subResolution":2,"audioOutputOn":1,)"
                              R"("audioVolume":50,"deviceId":256,"hostname":"gate","wizardEnable":1})");
    // audioStereo and streamInfo are stored though /6080 does not answer them.
    EXPECT_EQ(display().audioStereo, 1);
    EXPECT_EQ(param("stream_information"), "1");

    // Resolutions changed: both outputs are told, then the change is done.
    auto msgs = daemon.messages();
    std::vector<int32_t> codes;
    for (auto &m : msgs)
        codes.push_back(m.code);
    // Device id, hostname group, one 1001 per output, 1015 with no payload, 1002 for audio, then
    // the log record.
    EXPECT_EQ(codes, (std::vector<int32_t>{1705, 1702, 1001, 1001, 1015, 1002, 3485}));
    EXPECT_EQ(i32_at(msgs[0].payload, 0), 256);
    // Each 1001 carries the output index and its resolution: output 0 gets 3, output 1 gets 2.
    EXPECT_EQ(i32_at(msgs[2].payload, 0), 0);
    EXPECT_EQ(i32_at(msgs[2].payload, 4), 3);
    EXPECT_EQ(i32_at(msgs[3].payload, 0), 1);
    EXPECT_EQ(i32_at(msgs[3].payload, 4), 2);
    EXPECT_TRUE(msgs[4].payload.empty());
    // Three int32 values: 0, 1, then the volume 50.
    EXPECT_EQ(msgs[5].payload, (Bytes{0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0}));
    EXPECT_EQ(LogFields::of(FakeDaemon::log_record(msgs[6])), (LogFields{204, 913, 0, kUser, kRemoteAddr}));

    // Only the audio changes now: no resolution messages.
    daemon.clear();
    std::string audio = kSettings;
    // The 16 characters replaced are exactly "\"audioVolume\":50".
    audio.replace(audio.find("\"audioVolume\":50"), 16, "\"audioVolume\":100");
    expect_text(post("/6081", audio), "OK");
    // Unchanged resolutions send neither 1001 nor 1015.
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1705, 1702, 1002, 3485}));
}

TEST_F(SysInfoTest, HomologousChangeRestartsAfterTheAnswer)
{
    std::string body = kSettings;
    // Inserted right after the opening brace.
    body.insert(1, R"("isHomologousChanged":1,"homologous":0,)");
    expect_text(post("/6081", body), "OK");
    // 1703 follows the answer, so the test waits for it.
    ASSERT_TRUE(daemon.wait_for_code(1703));
    EXPECT_EQ(daemon.codes().back(), 1703);
    EXPECT_EQ(param("quick_screen"), "1");
    EXPECT_EQ(get_param_int(db().c_str(), "homologous", -1), 0);
    // Changing homologous stores quick_screen 1 and sets subEnable to 1 though 0 was posted,
    // without sending 1023.
    EXPECT_EQ(display().subEnable, 1);
    EXPECT_TRUE(daemon.messages(1023).empty());
}

TEST_F(SysInfoTest, SubOutputControlAnswersSubAndSubEnableIsSentWhenItDiffers)
{
    display_info d = display();
    d.curControl = 1;
    write_display(db().c_str(), &d);
    // With curControl 1 the answer is "SUB" and no 1023 is sent.
    expect_text(post("/6081", kSettings), "SUB");
    EXPECT_TRUE(daemon.messages(1023).empty());

    d = display();
    d.curControl = 0;
    write_display(db().c_str(), &d);
    daemon.clear();
    std::string body = kSettings;
    // The 13 characters replaced are exactly "\"subEnable\":0".
    body.replace(body.find("\"subEnable\":0"), 13, "\"subEnable\":1");
    expect_text(post("/6081", body), "OK");
    ASSERT_EQ(daemon.messages(1023).size(), 1u);
    EXPECT_EQ(i32_at(daemon.messages(1023)[0].payload, 0), 1);
    // 1023 carries the new subEnable and is sent before every other message.
    EXPECT_EQ(daemon.codes().front(), 1023);
}

TEST_F(SysInfoTest, InvalidGeneralSettingsGetNoAnswer)
{
    const std::string before = store_snapshot();
    struct Change {
        const char *from;
        const char *to;
    } changes[] = {
        {"\"audioVolume\":50", "\"audioVolume\":55"},
        {"\"audioVolume\":50", "\"audioVolume\":110"},
        {"\"audioVolume\":50", "\"audioVolume\":-10"},
        {"\"audioOutputOn\":1", "\"audioOutputOn\":2"},
        {"\"deviceId\":256", "\"deviceId\":257"},
        {"\"deviceId\":256", "\"deviceId\":-1"},
        {"\"displayMode\":1", "\"displayMode\":2"},
        {"\"subEnable\":0", "\"subEnable\":-1"},
        {"\"hostname\":\"gate\",", ""},
        {"\"mainResolution\":3,", ""},
        {"\"wizardEnable\":1", "\"wizardEnable\":3"},
        {"\"hdmiAudioOn\":0", "\"hdmiAudioOn\":9"},
    };
    // Each change is made to a copy of valid settings, so only that one field is wrong; a volume
    // of 55 is refused though 50 and 100 pass.
    for (const Change &c : changes) {
        std::string body = kSettings;
        body.replace(body.find(c.from), strlen(c.from), c.to);
        SCOPED_TRACE(body);
        expect_no_answer(post("/6081", body));
    }
    expect_no_answer(post("/6081", "not json"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(SysInfoTest, RetentionRoundTripAndRefusals)
{
    // logRetention -1 is accepted, and saving sends 2102.
    expect_text(post("/1017", R"({"logRetention":-1,"photoRetention":12})"), "OK");
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{2102}));
    expect_json(get("/1016"), R"({"logRetention":-1,"photoRetention":12})");

    daemon.clear();
    const std::string before = store_snapshot();
    // Refused: logRetention 3, photoRetention 14, and either field missing.
    for (const char *body : {R"({"logRetention":3,"photoRetention":2})", R"({"logRetention":2,"photoRetention":14})",
                             R"({"logRetention":2})", R"({"photoRetention":2})", "x"}) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/1017", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(SysInfoTest, AutomaticRestartRoundTrip)
{
    expect_text(post("/1033", R"({"enable":1,"wday":3,"hour":4,"minutes":30})"), "OK");
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1718}));
    // The answer adds seconds 0, which was not posted.
    expect_json(get("/1032"), R"({"enable":1,"wday":3,"hour":4,"minutes":30,"seconds":0})");
    daemon.clear();
    const std::string before = store_snapshot();
    expect_no_answer(post("/1033", "{bad"));
    EXPECT_TRUE(daemon.codes().empty());
    EXPECT_TRUE(store_unchanged_since(before));
}

TEST_F(SysInfoTest, UpnpReadsRecordAndPortsAndSendsChangesToTheDaemon)
{
    upnp_info u{};
    u.enable = 1;
    u.type = 2;
    // Filled reserved bytes must reach the 3720 payload untouched, as the memcmp below checks.
    memset(u.reserved, 0xab, sizeof u.reserved);
    u.external_http_port = 8080;
    u.http_status = 1;
    u.external_rtsp_port = 1554;
    u.rtsp_status = 2;
    write_upnp(db().c_str(), &u);
    port_info p;
    read_port(db().c_str(), &p);
    p.httpPort = 81;
    p.rtspPort = 555;
    write_port(db().c_str(), &p);
    // The answer joins the UPnP record with the HTTP and RTSP ports from the port record.
    expect_json(get("/1030"), R"({"enable":1,"type":2,"external_http_port":8080,"http_status":1,)"
                              R"("external_rtsp_port":1554,"rtsp_status":2,"http_port":81,"rtsp_port":555})");

    const std::string before = store_snapshot();
    // Only the posted fields change; the rest come from the stored record.
    expect_text(post("/1031", R"({"enable":0,"external_rtsp_port":2554})"), "OK");
    ASSERT_EQ(daemon.messages(3720).size(), 1u);
    upnp_info sent = as<upnp_info>(daemon.messages(3720)[0].payload);
    upnp_info want = u;
    want.enable = 0;
    want.external_rtsp_port = 2554;
    EXPECT_EQ(memcmp(&sent, &want, sizeof want), 0);
    EXPECT_TRUE(store_unchanged_since(before)); // the daemon stores it

    daemon.clear();
    expect_no_answer(post("/1031", "nope"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(SysInfoTest, DatabaseUpgradeNoticeIsCleared)
{
    set_param_int(db().c_str(), "qxfs_dbup", 1);
    expect_text(post("/1023", ""), "OK");
    // Posting clears qxfs_dbup to 0.
    EXPECT_EQ(get_param_int(db().c_str(), "qxfs_dbup", -1), 0);
}
