// The status pages relayed from the daemon's replies: "/8000" to "/8002",
// "/8004", "/8008", "/8009", "/8011".

#include "tests/status/status_fixture.h"

#include "store/records/cameras.h"
#include "store/records/osd.h"

#include <json-c/json.h>

#include <cstdio>
#include <string>

using namespace statustest;

namespace {

// One 320-byte interface record: name at 0, and six words from byte 12 set to id*10+w so each
// field can be told apart. Then IPv4 at 36, five 24-byte texts from 60, mtu at 180, ip6mode byte
// at 184, IPv6 address at 185, prefix at 252 and gateway at 256.
Bytes netif(int id, const std::string &name, const std::string &ip)
{
    Bytes b(320, 0);
    put_text(b, 0, name);
    for (int w = 0; w < 6; ++w)
        put_i32(b, 12 + 4 * w, id * 10 + w); // id, state, speedMode, duplex, enable, dhcpEnable
    const char *texts[] = {"MAC", "DNS1", "DNS2", "GW", "MASK"};
    put_text(b, 36, ip);
    for (int t = 0; t < 5; ++t)
        put_text(b, 60 + 24 * t, texts[t]);
    put_i32(b, 180, 1500);
    b[184] = 2;
    put_text(b, 185, std::string(67, '6')); // fills its field without a terminator
    put_i32(b, 252, 64);
    put_text(b, 256, "fe80::1");
    return b;
}

// Mirrors netif: for id 1 the six fields read 10 to 15, and the IPv6 address keeps all 67
// characters.
std::string netif_answer(int id, const std::string &name, const std::string &ip)
{
    char head[160];
    snprintf(head, sizeof head,
             R"({"ifname":"%s","id":%d,"state":%d,"speedMode":%d,"duplex":%d,"enable":%d,"dhcpEnable":%d,)",
             name.c_str(), id * 10, id * 10 + 1, id * 10 + 2, id * 10 + 3, id * 10 + 4, id * 10 + 5);
    return std::string(head) + R"("ipAddr":")" + ip +
           R"(","MAC":"MAC","primaryDNS":"DNS1","secondDNS":"DNS2","gateway":"GW","netmask":"MASK","mtu":1500,)"
           R"("ip6mode":2,"ip6address":")" +
           std::string(67, '6') + R"(","ip6prefix":64,"ip6gateway":"fe80::1"})";
}

// Fourteen words base, base+1 and so on, with the channel number at byte 56.
Bytes channel_state(int chn, int base)
{
    Bytes b(64, 0);
    for (int w = 0; w < 14; ++w)
        put_i32(b, 4 * w, base + w);
    put_i32(b, 56, chn);
    return b;
}

// Words 0 to 5 map to main's width, height, framerate, bitrate, connection and connectStatus, 6 to
// 11 to sub's, 12 to recordOn and 13 to alarmOn. Base 100 gives width 100 and recordOn 112.
std::string known(int id, const char *name, int enable, const char *ip, int base)
{
    char out[512];
    snprintf(
        out, sizeof out,
        R"({"id":%d,"name":"%s","enable":%d,"ipAddr":"%s","recordOn":%d,"alarmOn":%d,)"
        R"("main":{"res":{"width":%d,"height":%d},"framerate":%d,"bitrate":%d,"connection":%d,"connectStatus":%d},)"
        R"("sub":{"res":{"width":%d,"height":%d},"framerate":%d,"bitrate":%d,"connection":%d,"connectStatus":%d}})",
        id, name, enable, ip, base + 12, base + 13, base, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6,
        base + 7, base + 8, base + 9, base + 10, base + 11);
    return out;
}

// A channel without a record: id and name shown, enable 0, and -- for every other value.
std::string unknown(int id, const char *name)
{
    const char *stream = R"({"res":"--","framerate":"--","bitrate":"--","connection":"--"})";
    return R"({"id":)" + std::to_string(id) + R"(,"name":")" + name + R"(","enable":0,"ipAddr":"--",)" +
           R"("recordOn":"--","alarmOn":"--","main":)" + stream + R"(,"sub":)" + stream + "}";
}

} // namespace

TEST_F(StatusTest, InterfacesAnswerEveryWholeRecordInTableOrder)
{
    // Two whole records and 319 bytes of a third; only the two appear. The 12-character name fills
    // its field up to the id word at byte 12.
    daemon.reply(3301,
                 joined(joined(netif(0, "eth0", "10.0.0.2"), netif(1, "abcdefghijkl", "10.0.1.2")), Bytes(319, 1)));
    expect_json(get("/8000"), R"({"netif":[)" + netif_answer(0, "eth0", "10.0.0.2") + "," +
                                  netif_answer(1, "abcdefghijkl", "10.0.1.2") + "]}");
    EXPECT_EQ(daemon.messages(3301).at(0).payload.size(), 0u);

    // 24-byte traffic record: name at 0, RxSpeed at 12, TxSpeed at 16, id at 20. The 23 trailing
    // bytes make no entry.
    Bytes traffic(24, 0);
    put_text(traffic, 0, "eth1");
    put_i32(traffic, 12, 800);
    put_i32(traffic, 16, 90);
    put_i32(traffic, 20, 1);
    daemon.reply(3302, joined(traffic, Bytes(23, 7)));
    expect_json(get("/8001"), R"({"netif":[{"id":1,"ifname":"eth1","RxSpeed":800,"TxSpeed":90}]})");
}

TEST_F(StatusTest, ChannelStateShowsEachChannelFromItsOwnRecordInOrder)
{
    set_param_int(d(), "max_cameras", 3);
    osd name;
    // Channel 0's name comes from its OSD title; unnamed channels show CAM and their number plus
    // one.
    read_osd(d(), &name, 0);
    snprintf(name.camName, sizeof name.camName, "Gate");
    write_osd(d(), &name);
    camera cam;
    read_camera(d(), &cam, 2);
    cam.enable = 1;
    snprintf(cam.ipAddr, sizeof cam.ipAddr, "192.168.1.9");
    write_camera(d(), &cam);

    // Channels 0 and 2 only: channel 1 has no values.
    daemon.reply(3300, joined(channel_state(0, 100), channel_state(2, 200)));
    // Channel 0 answers enable 0 with ipAddr --, while channel 2 shows the enable flag and address
    // stored above.
    expect_json(get("/8002"), R"({"IPC":[)" + known(0, "Gate", 0, "--", 100) + "," + unknown(1, "CAM2") + "," +
                                  known(2, "CAM3", 1, "192.168.1.9", 200) + "]}");

    // Out of order: a record whose channel has passed is never shown.
    daemon.reply(3300, joined(channel_state(2, 200), channel_state(0, 100)));
    expect_json(get("/8002"), R"({"IPC":[)" + unknown(0, "Gate") + "," + unknown(1, "CAM2") + "," +
                                  known(2, "CAM3", 1, "192.168.1.9", 200) + "]}");
}

TEST_F(StatusTest, ChannelCountIsClampedToTheRecordersChannels)
{
    // 100 is cut to the 64 channels of the record and -5 to an empty list.
    for (int stored : {100, -5}) {
        SCOPED_TRACE(stored);
        set_param_int(d(), "max_cameras", stored);
        daemon.reply(3300, channel_state(63, 1));
        auto r = get("/8002");
        json_object *o = json_tokener_parse(r.body.c_str());
        ASSERT_NE(o, nullptr);
        json_object *list = json_object_object_get(o, "IPC");
        EXPECT_EQ(json_object_array_length(list), stored > 0 ? 64u : 0u);
        json_object_put(o);
    }
}

TEST_F(StatusTest, FeatureFlagsBecomeOneCharacterPerChannel)
{
    Bytes flags(2816, 0);
    // Here support 1 and types 1 and 2 show as their digit, while support 2 and types 3 and -1
    // show as 0.
    const int32_t support[] = {1, 0, 2, 1};
    const int32_t type[] = {1, 2, 3, -1};
    for (int n = 0; n < 4; ++n) {
        put_i32(flags, 44 * n + 4, support[n]);
        put_i32(flags, 44 * n + 8, type[n]);
    }
    // Channel 63's entry at byte 44*63 sets the last character of each text.
    put_i32(flags, 44 * 63 + 4, 1);
    put_i32(flags, 44 * 63 + 8, 2);
    daemon.reply(3263, flags);
    expect_json(get("/8009"),
                R"({"support":"1001)" + std::string(59, '0') + R"(1","type":"1200)" + std::string(59, '0') + R"(2"})");
}

TEST_F(StatusTest, TheEmptyPageNeverAnswers)
{
    // /8004 gives no answer and sends nothing to the daemon.
    expect_no_answer(get("/8004"));
    EXPECT_TRUE(daemon.codes().empty());
}
