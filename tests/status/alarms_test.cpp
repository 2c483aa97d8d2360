// The alarm and analytics page ("/8003") and the disk-group page ("/8010").

#include "tests/status/status_fixture.h"

#include "store/records/alarms.h"
#include "store/records/cameras.h"
#include "store/records/storage.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace statustest;

namespace {

// Byte length of one reply record for code 3305; the contract row for /8003 uses the same record
// size.
enum { ALARM_RECORD = 68296 };

// Word offsets of the reply's masks, in the page's member order.
const int kMaskWords[] = {0, 2, 6, 8, 10, 12, 14, 16, 18, 20};

// Zero-filled, so every mask, count and state reads 0 unless a test writes it.
Bytes alarm_record() { return Bytes(ALARM_RECORD, 0); }

// Writes one 64-channel mask as two 32-bit words starting at byte 4*word. For example, word 2 with
// high 1<<8 sets channel 40 (32 + 8).
void set_mask(Bytes &b, int word, uint32_t low, uint32_t high)
{
    put_i32(b, 4 * word, static_cast<int32_t>(low));
    put_i32(b, 4 * word + 4, static_cast<int32_t>(high));
}

// The answer parsed; members picked by path.
struct Parsed {
    // root is null when the text is not JSON, so tests assert on it before calling list or at. The
    // destructor drops the parsed tree.
    explicit Parsed(const std::string &text) : root(json_tokener_parse(text.c_str())) {}
    ~Parsed() { json_object_put(root); }
    json_object *list(const char *key) const { return json_object_object_get(root, key); }
    // Serializes the i-th element of the named array in plain form, so same_json can compare it
    // with an expected text.
    std::string at(const char *key, size_t i) const
    {
        return json_object_to_json_string_ext(json_object_array_get_idx(list(key), i), JSON_C_TO_STRING_PLAIN);
    }
    json_object *root;
};

} // namespace

TEST_F(StatusTest, AlarmStateOfAChannelTakesItsBitOfEachMask)
{
    // 41 channels make 40 the last one listed, so its bits come from the high word of each mask.
    set_param_int(d(), "max_cameras", 41);
    camera cam;
    read_camera(d(), &cam, 40);
    snprintf(cam.ipAddr, sizeof cam.ipAddr, "10.0.0.40");
    write_camera(d(), &cam);
    // Names camera input 2 of channel 40; it shows as AlarmInName2, while inputs without a name
    // stay empty.
    alarm_chnIn_event_name in{40, 2, "Door"};
    ASSERT_EQ(write_alarm_chnIn_event_name(d(), &in), 0);
    // Output 1 of channel 40 gets the name Siren and a delay of 5; the other outputs keep a delay
    // of 10 in the answer.
    alarm_chnOut_event_name out{40, 1, 5, "Siren"};
    ASSERT_EQ(write_alarm_chnOut_event_name(d(), &out), 0);

    Bytes b = alarm_record();
    // Channel 40 is bit 8 of the high word; channel 8, bit 8 of the low word,
    // must not be taken for it.
    for (int word : kMaskWords)
        set_mask(b, word, 1u << 8, word == 2 ? 0 : 1u << 8); // motion only on channel 8
    // Per-channel counts sit in word pairs from word 24: channel 40 takes words 104 and 105,
    // giving in 7 and out 3.
    put_i32(b, 4 * (24 + 2 * 40), 7);
    put_i32(b, 4 * (25 + 2 * 40), 3);
    // Camera input states start at word 152, output states at 160, input types at 164 and output
    // types at 172, with two words per input or output. Input 2's state is therefore words 156 and
    // 157.
    set_mask(b, 152 + 2 * 2, 0, 1u << 8);            // camera input 2 state
    set_mask(b, 164 + 2 * 3, 0, 1u << 8);            // camera input 3 type
    set_mask(b, 160 + 2 * 1, 0, 1u << 8);            // camera output 1 state
    set_mask(b, 172 + 2 * 0, 1u << 8, 0);            // camera output 0 type, channel 8 only
    put_i32(b, ALARM_RECORD - 4, -1);                // the record's far end is read, not used
    daemon.reply(3305, joined(b, Bytes(100, 0xff))); // a partial second record is ignored

    auto r = get("/8003");
    Parsed answer(r.body);
    ASSERT_NE(answer.root, nullptr) << r.body;
    ASSERT_EQ(json_object_array_length(answer.list("cameras")), 41u);
    EXPECT_TRUE(same_json(answer.at("cameras", 40),
                          R"({"id":40,"name":"CAM41","ipAddr":"10.0.0.40","videolossOn":1,"motionOn":0,"entrance":1,)"
                          R"("exiting":1,"advancedMotion":1,"tampering":1,"lineCrossing":1,"loitering":1,)"
                          R"("humanDetection":1,"objectleftremove":1,"ioOn":1,"in":7,"out":3,)"
                          R"("AlarmInName0":"","AlarmInType0":0,"AlarmInState0":0,)"
                          R"("AlarmInName1":"","AlarmInType1":0,"AlarmInState1":0,)"
                          R"("AlarmInName2":"Door","AlarmInType2":0,"AlarmInState2":1,)"
                          R"("AlarmInName3":"","AlarmInType3":1,"AlarmInState3":0,)"
                          R"("AlarmOutName0":"","AlarmOutDelay0":10,"AlarmOutType0":0,"AlarmOutState0":0,)"
                          R"("AlarmOutName1":"Siren","AlarmOutDelay1":5,"AlarmOutType1":0,"AlarmOutState1":1})"));
    // Channel 8 shares bit 8 with channel 40, but in the low word. It alone has motionOn 1, and
    // none of channel 40's names, counts or input states leak into it.
    EXPECT_TRUE(same_json(answer.at("cameras", 8),
                          R"({"id":8,"name":"CAM9","ipAddr":"","videolossOn":1,"motionOn":1,"entrance":1,)"
                          R"("exiting":1,"advancedMotion":1,"tampering":1,"lineCrossing":1,"loitering":1,)"
                          R"("humanDetection":1,"objectleftremove":1,"ioOn":1,"in":0,"out":0,)"
                          R"("AlarmInName0":"","AlarmInType0":0,"AlarmInState0":0,)"
                          R"("AlarmInName1":"","AlarmInType1":0,"AlarmInState1":0,)"
                          R"("AlarmInName2":"","AlarmInType2":0,"AlarmInState2":0,)"
                          R"("AlarmInName3":"","AlarmInType3":0,"AlarmInState3":0,)"
                          R"("AlarmOutName0":"","AlarmOutDelay0":10,"AlarmOutType0":1,"AlarmOutState0":0,)"
                          R"("AlarmOutName1":"","AlarmOutDelay1":10,"AlarmOutType1":0,"AlarmOutState1":0})"));
    // The request to the daemon goes out with an empty payload.
    EXPECT_EQ(daemon.messages(3305).at(0).payload.size(), 0u);
}

TEST_F(StatusTest, RecorderAlarmsShowTheirNamesAndStateBits)
{
    // Recorder input 3 answers with its stored name and type. Input 2, never written, shows the
    // name AlarmIn3, one more than its id.
    alarm_in in3;
    read_alarm_in(d(), &in3, 3);
    snprintf(in3.name, sizeof in3.name, "Back door");
    in3.type = 1;
    ASSERT_EQ(write_alarm_in(d(), &in3), 0);
    alarm_out out1;
    read_alarm_out(d(), &out1, 1);
    snprintf(out1.name, sizeof out1.name, "Bell");
    out1.durationTime = 10;
    ASSERT_EQ(write_alarm_out(d(), &out1), 0);
    // These counts set the lengths of the alarmIn and alarmOut lists, 4 and 2.
    add_param_value(d(), "alarm_in", "4");
    add_param_value(d(), "alarm_out", "2");

    Bytes b = alarm_record();
    // Bit n of word 4 is recorder output n and bit n of word 5 is input n; nothing else in the
    // record is set.
    put_i32(b, 4 * 4, 1 << 1); // output 1 on
    put_i32(b, 4 * 5, 1 << 3); // input 3 on
    daemon.reply(3305, b);
    Parsed answer(get("/8003").body);
    ASSERT_NE(answer.root, nullptr);
    ASSERT_EQ(json_object_array_length(answer.list("alarmIn")), 4u);
    EXPECT_TRUE(same_json(answer.at("alarmIn", 3), R"({"id":3,"name":"Back door","type":1,"state":1})"));
    EXPECT_TRUE(same_json(answer.at("alarmIn", 2), R"({"id":2,"name":"AlarmIn3","type":0,"state":0})"));
    ASSERT_EQ(json_object_array_length(answer.list("alarmOut")), 2u);
    EXPECT_TRUE(same_json(answer.at("alarmOut", 1), R"({"id":1,"name":"Bell","type":0,"duration":10,"state":1})"));
}

TEST_F(StatusTest, AlarmPageCountsAreClamped)
{
    // Each row gives the stored settings and the list lengths the page must answer.
    struct Case {
        int max_cameras, alarm_in, alarm_out;
        size_t cameras, ins, outs;
    } cases[] = {
        {32, 20, 2, 32, 16, 2},  // the recorder has 16 inputs whatever "alarm_in" says
        {100, 16, 9, 64, 16, 4}, // the record holds 64 channels
        {-5, -1, -1, 0, 0, 0},
    };
    // Every pass rewrites the same three settings and queues a fresh zeroed record before its
    // request. Negative settings, as in the last row, give empty lists.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.max_cameras);
        set_param_int(d(), "max_cameras", c.max_cameras);
        add_param_value(d(), "alarm_in", std::to_string(c.alarm_in).c_str());
        add_param_value(d(), "alarm_out", std::to_string(c.alarm_out).c_str());
        daemon.reply(3305, alarm_record());
        Parsed answer(get("/8003").body);
        ASSERT_NE(answer.root, nullptr);
        EXPECT_EQ(json_object_array_length(answer.list("cameras")), c.cameras);
        EXPECT_EQ(json_object_array_length(answer.list("alarmIn")), c.ins);
        EXPECT_EQ(json_object_array_length(answer.list("alarmOut")), c.outs);
    }
}

TEST_F(StatusTest, DiskGroupsComeFromTheStore)
{
    // Group 0 holds four channels and group 15 all 64; groups 1 to 14 keep an empty channel text.
    disk_group g;
    read_group(d(), &g, 0);
    snprintf(g.channel, sizeof g.channel, "1111");
    write_group(d(), &g);
    read_group(d(), &g, 15);
    snprintf(g.channel, sizeof g.channel, "%s", std::string(64, '1').c_str());
    write_group(d(), &g);
    // Only disks the store knows as present (flag set) show their group.
    disk k;
    // Disk 1 is present in group 2 and appears as 3 at the first index of the disk list. Disk 5,
    // not present, appears as 0.
    read_disk(d(), &k, 1);
    k.flag = 1;
    k.group = 2;
    write_disk(d(), &k);
    read_disk(d(), &k, 5);
    k.group = 3; // flag 0
    write_disk(d(), &k);
    // Disk 36 is marked present with its stored group; it fills the 36th and last entry of the
    // list, with 1.
    read_disk(d(), &k, 36);
    k.flag = 1;
    write_disk(d(), &k);
    set_param_int(d(), "max_cameras", 16);
    set_param_int(d(), "group_mode", 1);

    std::string channels = R"(["1111")";
    for (int i = 1; i < 15; ++i)
        channels += R"(,"")";
    channels += R"(,")" + std::string(64, '1') + R"("])";
    std::string disks = "[3";
    for (int i = 1; i < 35; ++i)
        disks += ",0";
    disks += ",1]";
    expect_json(get("/8010"),
                R"({"channel":)" + channels + R"(,"disk":)" + disks + R"(,"max_chan":16,"group_enable":1})");
    // The page is built from the store alone: no request goes to the daemon.
    EXPECT_TRUE(daemon.codes().empty());
}
