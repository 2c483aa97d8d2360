// Camera firmware upgrades relayed through the real webcgi: masks built from
// the page's texts and channel lists, status replies as JSON and as text.

#include "tests/cameras/camera_fixture.h"

#include <cstdint>

using namespace camtest;

namespace {

// Returns the payload of the one message recorded under code; any other count fails the check, and
// an empty Bytes comes back when none arrived.
Bytes only_payload(const FakeDaemon &daemon, int32_t code)
{
    auto msgs = daemon.messages(code);
    EXPECT_EQ(msgs.size(), 1u) << "code " << code;
    return msgs.empty() ? Bytes{} : msgs[0].payload;
}

// Joins two 32-bit reads into a 64-bit value, with the low half at offset and the high half at
// offset+4.
uint64_t u64_at(const Bytes &b, size_t offset)
{
    return uint64_t{u32_at(b, offset)} | uint64_t{u32_at(b, offset + 4)} << 32;
}

// An 8379/8386 record: the mask, then a status per channel 0..15 (channel
// n's status is 100 + n unless given).
Bytes status_reply(uint64_t mask, std::vector<std::pair<int, int32_t>> statuses = {})
{
    // 72 bytes is the 8-byte mask plus 16 statuses of 4 bytes each.
    Bytes b(72, 0);
    put_i32(b, 0, static_cast<int32_t>(mask & 0xffffffffu));
    put_i32(b, 4, static_cast<int32_t>(mask >> 32));
    for (int n = 0; n < 16; ++n)
        put_i32(b, 8 + 4 * n, 100 + n);
    // Given statuses replace the 100+n defaults for their channels.
    for (auto [n, s] : statuses)
        put_i32(b, 8 + 4 * n, s);
    return b;
}

} // namespace

TEST_F(CameraTest, UpgradePreparationTakesChannelsAndResetsFromTheFirstSixteenCharacters)
{
    struct Case {
        const char *body;
        uint64_t chn_mask, keep_mask;
        int32_t file_size;
    } cases[] = {
        {R"({"chnMask":"101","resetMask":"001","fileSize":4096})", 5, ~uint64_t{4}, 4096},
        // Characters from 16 on select nothing; neither does anything but '1'.
        {R"({"chnMask":"00000000000000000000100000000000","resetMask":"0000000000000000111","fileSize":1})", 0,
         ~uint64_t{0}, 1},
        {R"({"chnMask":"x1y00000000000011","resetMask":"1111111111111111"})", (1u << 1) | (1u << 15), ~uint64_t{0xffff},
         0},
        {R"({})", 0, ~uint64_t{0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        daemon.clear();
        // The daemon's value is echoed as res, and a missing fileSize is sent as 0.
        daemon.reply(3385, bytes_of(int32_t{-7}));
        expect_json(post("/2078", c.body), R"({"res":-7})");
        Bytes p = only_payload(daemon, 3385);
        // The 280-byte payload holds the channel mask at 0, the keep mask at 8 and the file size
        // at 16; the remaining 260 bytes must stay zero.
        ASSERT_EQ(p.size(), 280u);
        EXPECT_EQ(u64_at(p, 0), c.chn_mask);
        EXPECT_EQ(u64_at(p, 8), c.keep_mask);
        EXPECT_EQ(i32_at(p, 16), c.file_size);
        EXPECT_EQ(Bytes(p.begin() + 20, p.end()), Bytes(260, 0));
    }
}

TEST_F(CameraTest, UpgradeStartSetsABitPerListedChannelAndNamesTheImage)
{
    daemon.reply(3379, status_reply(0x9, {{0, 7}, {3, 9}}));
    const std::string url(200, 'u');
    // Channels 0 and 3 give mask 0x9, with the repeated 3 adding nothing; reset 4294967297
    // (2^32+1) must reach offset 8 as a full 64-bit value.
    auto r = post("/2080", R"({"chnAry":[0,3,null,-1,64,70,3],"reset":4294967297,"url":")" + url + R"("})");
    // Entries outside 0..63 and missing ones select nothing.
    expect_json(r, R"({"chnid":9,"status":[7,9],"chnMask":"1001000000000000"})");
    Bytes p = only_payload(daemon, 3379);
    ASSERT_EQ(p.size(), 280u);
    EXPECT_EQ(u64_at(p, 0), 0x9u);
    EXPECT_EQ(u64_at(p, 8), 4294967297u);
    EXPECT_EQ(i32_at(p, 16), 0);
    // The URL keeps 127 of its 200 characters in the 128-byte field at 20; the field at 148 holds
    // a fixed image path followed by a zero byte.
    EXPECT_EQ(text_at(p, 20, 128), url.substr(0, 127));
    EXPECT_EQ(text_at(p, 148, 128), "/dev/shm/updateIPCFM.bin");
    EXPECT_EQ(p[148 + 24], 0);
    EXPECT_EQ(i32_at(p, 276), 0);

    // Channels 16..63 reach the daemon; only 0..15 are reported.
    daemon.clear();
    // Bits 0, 20 and 40 are set. The answer's chnid is 1048577 (bits 0 and 20 only), and status
    // lists just channel 0.
    daemon.reply(3379, status_reply((uint64_t{1} << 40) | (1u << 20) | 1u, {{0, -2}}));
    expect_json(post("/2080", R"({"chnAry":[0,20,40]})"),
                R"({"chnid":1048577,"status":[-2],"chnMask":"1000000000000000"})");
    EXPECT_EQ(u64_at(only_payload(daemon, 3379), 0), (uint64_t{1} << 40) | (1u << 20) | 1u);
}

TEST_F(CameraTest, UpgradeStatusOfAnUploadIsAnsweredAsText)
{
    struct Case {
        uint64_t mask;
        const char *text;
    } cases[] = {
        {0x0, "chnid=0\r\nchnMask=0000000000000000\r\n"},
        {0x8005, "chnid=32773\r\nstatus0=100\r\nstatus2=102\r\nstatus15=115\r\nchnMask=1010000000000001\r\n"},
        // The whole mask is printed as a signed number; bits past 15 carry no status.
        {(uint64_t{1} << 63) | (1u << 16) | 2u,
         "chnid=-9223372036854710270\r\nstatus1=101\r\nchnMask=0100000000000000\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        daemon.clear();
        daemon.reply(3386, status_reply(c.mask));
        // Any body is accepted, and the 3386 request is sent with an empty payload.
        expect_text(post("/2079", "temp & "), c.text);
        EXPECT_EQ(only_payload(daemon, 3386), Bytes{});
    }
}

TEST_F(CameraTest, UpgradeStopIsANoticeWithoutAnswer)
{
    // A JSON stop is passed on as 3390 with the value 1, and the page gets no answer.
    expect_no_answer(post("/2081", R"({"stop":1})"));
    ASSERT_TRUE(daemon.wait_for_code(3390));
    EXPECT_EQ(only_payload(daemon, 3390), bytes_of(int32_t{1}));

    daemon.clear();
    // A non-JSON body sends nothing.
    expect_no_answer(post("/2081", "stop"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(CameraTest, UpgradeCheckSucceedsForAnyParameterText)
{
    for (const char *body : {"", "x", R"({"a":1})"}) {
        SCOPED_TRACE(body);
        // Every body, even an empty one, is answered with the fixed text and no daemon message is
        // sent.
        expect_text(post("/2082", body), "CGI SUCCESS");
    }
    EXPECT_TRUE(daemon.codes().empty());
}
