// Request tests of the playback module (and the camera module's "/2013")
// through the real webcgi: payloads at their offsets, exact answers, log
// records, and bad input that sends nothing.

#include "modules/playback/wire.h"
#include "store/records/device.h"
#include "store/store.h"
#include "tests/support/request_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using nvrtest::Bytes;
using namespace playback;

namespace {

// The failure answer exactly as the webcgi writes it, with the key left unquoted.
const char *const JSON_ERROR = "{status:\"CGI ERROR\"}";

// Reads a native-endian int at offset, or 0 when the four bytes do not fit, so a short payload
// fails the comparison instead of reading past the buffer.
int32_t i32_at(const Bytes &b, size_t offset)
{
    int32_t v = 0;
    if (offset + 4 <= b.size())
        memcpy(&v, b.data() + offset, 4);
    return v;
}
// Writers with no bounds check: callers keep offset plus size within the buffer.
void put_i32(Bytes &b, size_t offset, int32_t v) { memcpy(b.data() + offset, &v, 4); }
void put_text(Bytes &b, size_t offset, const std::string &t) { memcpy(b.data() + offset, t.data(), t.size()); }
// Text up to the first NUL, at most width bytes and never past the buffer's end; an offset at or
// beyond the end gives an empty string.
std::string text_at(const Bytes &b, size_t offset, size_t width)
{
    if (offset >= b.size())
        return "";
    const char *p = reinterpret_cast<const char *>(b.data()) + offset;
    return std::string(p, strnlen(p, std::min(width, b.size() - offset)));
}

class PlaybackTest : public nvrtest::RequestTest {
protected:
    nvrtest::CgiResult post(const std::string &name, const std::string &body)
    {
        auto r =
            nvrtest::cgi_post_json(dev, name, body, {{"HTTP_COOKIE", "userName=admin"}, {"REMOTE_ADDR", "10.1.2.3"}});
        EXPECT_EQ(r.status, 0) << name << " " << r.stderr_text;
        return r;
    }
    nvrtest::CgiResult get(const std::string &name, const std::string &query)
    {
        auto r = nvrtest::cgi_get(dev, name, query, {{"HTTP_COOKIE", "userName=admin"}, {"REMOTE_ADDR", "10.1.2.3"}});
        EXPECT_EQ(r.status, 0) << name << " " << r.stderr_text;
        return r;
    }
    // Expects exactly one message with this code and returns its payload, or an empty one when
    // none arrived, so the checks after it fail instead of crashing.
    Bytes only(int32_t code)
    {
        auto m = daemon.messages(code);
        EXPECT_EQ(m.size(), 1u) << "code " << code;
        return m.empty() ? Bytes{} : m[0].payload;
    }
    // Decodes the index-th log message sent to the daemon; with too few logs it records a failure
    // and returns empty fields.
    nvrtest::LogFields log_of(size_t index = 0)
    {
        auto logs = daemon.messages(CGI_LOG_CODE);
        EXPECT_GT(logs.size(), index);
        return logs.size() > index ? nvrtest::LogFields::of(nvrtest::FakeDaemon::log_record(logs[index]))
                                   : nvrtest::LogFields{};
    }
    // Expected log fields for sub type sub and the given channel; 900, the user and the address
    // are fixed. For the single-channel requests here the logged channel is one above the
    // request's: id 3 logs 4, channelId 5 logs 6.
    static nvrtest::LogFields log(int64_t sub, int32_t channel)
    {
        return nvrtest::LogFields{sub, 900, channel, "admin", "10.1.2.3"};
    }
};

// One SearchResult record: camera at 0, sid at 4, lock at 12, record type at 20, start text at 24
// and end text at 44, so a 20-character start fills its field right up to the end text.
Bytes search_result(int32_t cam, int32_t sid, int32_t lock, int32_t type, const std::string &start,
                    const std::string &end)
{
    Bytes r(sizeof(SearchResult), 0);
    put_i32(r, 0, cam);
    put_i32(r, 4, sid);
    put_i32(r, 12, lock);
    put_i32(r, 20, type);
    put_text(r, 24, start);
    put_text(r, 44, end);
    return r;
}

} // namespace

// ---- search ----

TEST_F(PlaybackTest, SearchReleasesTheOldSessionAndAnswersTheSections)
{
    Bytes reply = search_result(2, 31, 0, 1, "2026-12-01 08:00:00", "2026-12-01 09:00:00");
    Bytes second = search_result(3, 32, 1, 4, std::string(20, 's'), "2026-12-01 10:00:00");
    // Two records back to back; the second's start fills all 20 bytes of its field with no NUL,
    // and the answer still stops at the field's end.
    reply.insert(reply.end(), second.begin(), second.end());
    daemon.reply(1159, reply);

    auto r = post("/4000", R"({"channelId":2,"sid":7,"streamType":1,"time":"2026-12-01 00:00:00",)"
                           R"("endTime":"2026-12-01 23:59:59"})");
    // camId comes from the last record (3) while sid comes from the first (31); sectionNum counts
    // the whole records.
    EXPECT_EQ(
        r.body,
        R"({ "status": "OK", "camId": 3, "sectionNum": 2, "sid": 31, "section": [ )"
        R"({ "startTime": "2026-12-01 08:00:00", "endTime": "2026-12-01 09:00:00", "recordType": 1, "lock": 0 }, )"
        R"({ "startTime": "ssssssssssssssssssss", "endTime": "2026-12-01 10:00:00", "recordType": 4, "lock": 1 } ] })");
    // The old session 7 goes out on 1160 and 1903 before the new search on 1159.
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1160, 1903, 1159}));
    Bytes release = only(1160);
    ASSERT_EQ(release.size(), sizeof(SessionControl));
    EXPECT_EQ(i32_at(release, 0), 7);
    EXPECT_EQ(i32_at(release, 4), 0);
    // The count at offset 772 is 1: only session 7 is in the list.
    EXPECT_EQ(i32_at(release, 772), 1);
    EXPECT_EQ(only(1903), nvrtest::bytes_of(int32_t{7}));
    Bytes req = only(1159);
    // The 216-byte search request holds a channel mask text at 0, ints from 68 to 80 and the two
    // times at 84 and 116 in 32-byte fields; channelId 2 sets the third mask character.
    ASSERT_EQ(req.size(), 216u);
    // The factory device has 32 channels.
    EXPECT_EQ(text_at(req, 0, 68), "00100000000000000000000000000000");
    EXPECT_EQ(i32_at(req, 68), 1);
    // Offset 72 follows streamType: 1 here, 0 in the next test.
    EXPECT_EQ(i32_at(req, 72), 1);
    EXPECT_EQ(i32_at(req, 76), -1);
    EXPECT_EQ(i32_at(req, 80), -1);
    EXPECT_EQ(text_at(req, 84, 32), "2026-12-01 00:00:00");
    EXPECT_EQ(text_at(req, 116, 32), "2026-12-01 23:59:59");
}

TEST_F(PlaybackTest, SearchMaskFollowsTheDeviceAndNoMatchesIsAnswered)
{
    // A device row whose expected mask is eight characters long; channelId 9 lies past it and sets
    // no character.
    device d{0, 8};
    store_write_row(db().c_str(), &device_family, &d);
    // One byte is less than one SearchResult, which answers NO MATCHES; sid -1 sends no release
    // messages.
    daemon.reply(1159, Bytes{0}); // shorter than one record
    auto r = post("/4000", R"({"channelId":9,"sid":-1,"streamType":0,"time":"a","endTime":"b"})");
    EXPECT_EQ(r.body, R"({ "status": "NO MATCHES" })");
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1159})); // no session to release
    Bytes req = only(1159);
    EXPECT_EQ(text_at(req, 0, 68), "00000000"); // channel 9 is beyond the device
    EXPECT_EQ(i32_at(req, 72), 0);

    daemon.clear();
    // The page request sends only sid and page, 4 then 3, and answers in the same section format.
    daemon.reply(1161, search_result(1, 4, 0, 2, "x", "y"));
    r = post("/4023", R"({"sid":4,"page":3})");
    EXPECT_EQ(r.body, R"({ "status": "OK", "camId": 1, "sectionNum": 1, "sid": 4, "section": [ )"
                      R"({ "startTime": "x", "endTime": "y", "recordType": 2, "lock": 0 } ] })");
    EXPECT_EQ(only(1161), nvrtest::bytes_of(std::vector<int32_t>{4, 3}));

    // Incomplete bodies: no answer, nothing sent.
    daemon.clear();
    // A missing endTime or a body that is no JSON ends the request with no output and no message
    // to the daemon.
    EXPECT_EQ(post("/4000", R"({"channelId":1,"sid":1,"streamType":0,"time":"a"})").output, "");
    EXPECT_EQ(post("/4000", "not json").output, "");
    EXPECT_TRUE(daemon.messages().empty());
}

// ---- opening a playback ----

TEST_F(PlaybackTest, OpenPlaybackAnswersTheStreamSourceAndLogs)
{
    // The open is answered 0, so the request goes on to ask 3502 for the stream source.
    daemon.reply(1162, nvrtest::bytes_of(int32_t{0}));
    Bytes src(sizeof(StreamSource), 0);
    // Ints 100 to 105 at offsets 0 to 20 become sessionId, port, external_port,
    // external_http_port, ddns_port and ddns_http_port in that order.
    for (int i = 0; i < 6; ++i)
        put_i32(src, 4 * i, 100 + i);
    put_text(src, 24, std::string(128, 'p')); // fills its field
    daemon.reply(3502, src);
    // A 40-character playTime is cut to 31 characters plus NUL in its 32-byte field at offset 72,
    // and realPlayTime echoes the cut text.
    auto r = post("/4001", R"({"channelId":5,"sid":12,"startTime":"s","endTime":"e","playTime":")" +
                               std::string(40, 't') + R"("})");
    EXPECT_EQ(r.body,
              R"({ "sessionId": 100, "sourcePath": ")" + std::string(128, 'p') +
                  R"(", "port": 101, "status": "OK", "realPlayTime": ")" + std::string(31, 't') +
                  R"(", "external_port": 102, "external_http_port": 103, "ddns_port": 104, "ddns_http_port": 105 })");
    Bytes open = only(1162);
    ASSERT_EQ(open.size(), 112u);
    EXPECT_EQ(i32_at(open, 0), 5);
    EXPECT_EQ(i32_at(open, 4), 12);
    EXPECT_EQ(text_at(open, 8, 32), "s");
    EXPECT_EQ(text_at(open, 40, 32), "e");
    EXPECT_EQ(text_at(open, 72, 32), std::string(31, 't'));
    EXPECT_EQ(only(3502), nvrtest::bytes_of(int32_t{12})); // the client's session
    EXPECT_EQ(log_of(), log(209, 6));
}

TEST_F(PlaybackTest, OpenPlaybackRefusedByTheDaemonSendsNoMore)
{
    // A reply of -1 gives the CGI error and stops before the stream source request.
    daemon.reply(1162, nvrtest::bytes_of(int32_t{-1}));
    EXPECT_EQ(post("/4001", R"({"channelId":1,"sid":1,"startTime":"s","endTime":"e","playTime":"p"})").body,
              JSON_ERROR);
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1162}));

    // Channels outside 0..15 and missing members: nothing at all.
    daemon.clear();
    // channelId 16 is out of range and the second body lacks sid; both end with no output.
    EXPECT_EQ(post("/4001", R"({"channelId":16,"sid":1,"startTime":"s","endTime":"e","playTime":"p"})").output, "");
    EXPECT_EQ(post("/4001", R"({"channelId":1,"startTime":"s","endTime":"e","playTime":"p"})").output, "");
    EXPECT_TRUE(daemon.messages().empty());
}

TEST_F(PlaybackTest, MultiChannelOpenUsesTheDaemonsSession)
{
    // The session reply holds the session id at 0 and a 32-byte time field at 4 with no NUL;
    // realPlayTime shows only its first 31 characters.
    Bytes opened(sizeof(SessionOpenReply), 0);
    put_i32(opened, 0, 44);
    put_text(opened, 4, std::string(32, 'q')); // unterminated
    daemon.reply(3109, opened);
    Bytes src(sizeof(StreamSource), 0);
    daemon.reply(3502, src);
    // mask0 to mask7 go to offsets 36 to 64, four bytes apart, so 5 lands at 36 and -1 at 64; the
    // time goes to offset 4.
    auto r = post("/4020", R"({"mask0":5,"mask1":0,"mask2":0,"mask3":0,"mask4":0,"mask5":0,"mask6":0,"mask7":-1,)"
                           R"("playTime":"2026-12-01 08:00:00"})");
    EXPECT_NE(r.body.find(R"("realPlayTime": ")" + std::string(31, 'q') + "\""), std::string::npos) << r.body;
    Bytes req = only(3109);
    ASSERT_EQ(req.size(), 68u);
    EXPECT_GT(i32_at(req, 0), 0);
    EXPECT_EQ(text_at(req, 4, 32), "2026-12-01 08:00:00");
    EXPECT_EQ(i32_at(req, 36), 5);
    EXPECT_EQ(i32_at(req, 64), -1);
    // The stream source request carries the daemon's session 44, not a value from the client.
    EXPECT_EQ(only(3502), nvrtest::bytes_of(int32_t{44}));
    EXPECT_EQ(log_of(), log(209, 0));

    daemon.clear();
    // A nonzero int at offset 36 of the session reply marks failure: CGI error and no 3502.
    put_i32(opened, 36, 1); // failed
    daemon.reply(3109, opened);
    EXPECT_EQ(post("/4020", R"({"mask0":1,"mask1":0,"mask2":0,"mask3":0,"mask4":0,"mask5":0,"mask6":0,"mask7":0,)"
                            R"("playTime":"2026-12-01 08:00:00"})")
                  .body,
              JSON_ERROR);
    EXPECT_TRUE(daemon.messages(3502).empty());

    daemon.clear();
    // Missing masks or a playTime that does not parse send nothing.
    EXPECT_EQ(post("/4020", R"({"mask0":1,"playTime":"2026-12-01 08:00:00"})").output, "");
    EXPECT_EQ(post("/4020", R"({"mask0":1,"mask1":0,"mask2":0,"mask3":0,"mask4":0,"mask5":0,"mask6":0,"mask7":0,)"
                            R"("playTime":"soon"})")
                  .output,
              "");
    EXPECT_TRUE(daemon.messages().empty());
}

TEST_F(PlaybackTest, PlayPositionAsLocalTime)
{
    // 1796112000 seconds under TZ=UTC reads as 2026-12-01 08:00:00; the query "17" goes out as the
    // int 17.
    daemon.reply(1153, nvrtest::bytes_of(int32_t{1796112000}));
    auto r = nvrtest::cgi_get(dev, "/4002", "17", {{"TZ", "UTC"}});
    EXPECT_EQ(r.body, R"({ "status": "OK", "curPlayTime": "2026-12-01 08:00:00" })");
    EXPECT_EQ(only(1153), nvrtest::bytes_of(int32_t{17}));
    // A position of 0 answers the CGI error.
    daemon.reply(1153, nvrtest::bytes_of(int32_t{0}));
    EXPECT_EQ(get("/4002", "3").body, JSON_ERROR);
}

// ---- controls ----

TEST_F(PlaybackTest, SessionListsTakeExistingEntriesUpToTheirSlots)
{
    // A missing or null entry is no session 0.
    auto r = post("/4003", R"({"num":4,"sid":[4,null,-1],"close":1})");
    EXPECT_EQ(r.body, "OK");
    // 1903 gets the first session, then the list goes out on 1164 and, because close is 1, again
    // on 1160.
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{1903, 1164, 1160}));
    EXPECT_EQ(only(1903), nvrtest::bytes_of(int32_t{4}));
    Bytes list = only(1164);
    ASSERT_EQ(list.size(), sizeof(SessionControl));
    // The null entry is skipped and -1 is kept, so the list is 4, -1 with count 2 even though num
    // says 4.
    EXPECT_EQ(i32_at(list, 0), 4);
    EXPECT_EQ(i32_at(list, 4), -1);
    EXPECT_EQ(i32_at(list, 8), 0);
    EXPECT_EQ(i32_at(list, 772), 2);
    EXPECT_EQ(only(1160), list);

    // 70 session ids, 100 to 169: more than the 64 entries the list holds.
    std::string many = "[";
    for (int i = 0; i < 70; ++i)
        many += std::to_string(i + 100) + (i < 69 ? "," : "]");
    struct Case {
        const char *name;
        std::string body;
        int32_t code;
        size_t count_offset;
        int32_t count;
    };
    // num bounds the count: 100 gives 64, the slots filled; 2 gives 2; a negative num gives 0.
    // /3003 has no num, fills the slots and leaves the count 0.
    const Case cases[] = {
        {"/4004", R"({"num":100,"sid":)" + many + "}", 1165, 772, 64},
        {"/4006", R"({"num":2,"sid":)" + many + "}", 1170, 772, 2},
        {"/3003", R"({"sessionId":)" + many + "}", 1113, 772, 0}, // every entry, count left 0
        {"/4004", R"({"num":-3,"sid":[1,2]})", 1165, 772, 0},
    };
    for (const Case &c : cases) {
        daemon.clear();
        EXPECT_EQ(post(c.name, c.body).body, "OK") << c.name;
        Bytes p = only(c.code);
        ASSERT_EQ(p.size(), sizeof(SessionControl)) << c.name;
        EXPECT_EQ(i32_at(p, c.count_offset), c.count) << c.name;
        if (c.count > 0 || c.code == 1113) {
            EXPECT_EQ(i32_at(p, 0), 100) << c.name;
        }
        if (c.code == 1113) {
            EXPECT_EQ(i32_at(p, 4 * 63), 163); // the 64th entry, the last that fits
        }
    }
    // A cut JSON body answers nothing.
    EXPECT_EQ(post("/4003", "{").output, "");
}

TEST_F(PlaybackTest, SpeedsAndResume)
{
    // Three sessions but two speeds: sessions go from offset 0, speeds from 260, and the count at
    // 772 stops at the two whole pairs.
    EXPECT_EQ(post("/4007", R"({"chind":0,"num":3,"sessionId":[5,6,7],"speed":[2,4]})").body, "OK");
    Bytes ff = only(1112);
    EXPECT_EQ(i32_at(ff, 0), 5);
    EXPECT_EQ(i32_at(ff, 4), 6);
    EXPECT_EQ(i32_at(ff, 260), 2);
    EXPECT_EQ(i32_at(ff, 264), 4);
    EXPECT_EQ(i32_at(ff, 772), 2); // the third session has no speed

    struct Case {
        std::string body;
        int32_t single;
    };
    // The int at offset 4 is 1 only for one session at speed 2; a second session or speed 4 gives
    // 0. The first session goes to offset 8 in each case.
    for (const Case &c : {Case{R"({"num":1,"sid":[9],"speed":2})", 1}, Case{R"({"num":2,"sid":[9,10],"speed":2})", 0},
                          Case{R"({"num":1,"sid":[9],"speed":4})", 0}}) {
        daemon.clear();
        EXPECT_EQ(post("/4022", c.body).body, "OK");
        Bytes p = only(1167);
        ASSERT_EQ(p.size(), sizeof(SpeedControl));
        EXPECT_EQ(i32_at(p, 4), c.single) << c.body;
        EXPECT_EQ(i32_at(p, 8), 9);
    }

    daemon.clear();
    // The speed goes to offset 0 and the channels from offset 8.
    EXPECT_EQ(post("/4008", R"({"chind":[3,5],"num":2,"speed":-2})").body, "OK");
    Bytes slow = only(1149);
    EXPECT_EQ(i32_at(slow, 0), -2);
    EXPECT_EQ(i32_at(slow, 8), 3);
    EXPECT_EQ(i32_at(slow, 12), 5);

    daemon.clear();
    EXPECT_EQ(post("/4005", R"({"sid":8,"direction":1})").body, "OK");
    EXPECT_EQ(only(1166), nvrtest::bytes_of(std::vector<int32_t>{8, 1}));

    daemon.clear();
    // A missing chind in /4007 and a scalar -1 chind in /4008 send nothing.
    EXPECT_EQ(post("/4007", R"({"num":1,"sessionId":[5],"speed":[2]})").output, "");
    EXPECT_EQ(post("/4008", R"({"chind":-1,"num":1,"speed":2})").output, "");
    EXPECT_TRUE(daemon.messages().empty());
}

TEST_F(PlaybackTest, SeekWaitsForTheDaemon)
{
    daemon.reply(1171, nvrtest::bytes_of(int32_t{0}));
    // The 580-byte seek payload holds channels from 0, sessions from 256, the count at 512 and the
    // time in 64 bytes at 516.
    EXPECT_EQ(post("/4009", R"({"num":2,"sid":[3,4],"chnid":[1,2],"jumpTime":"2026-12-01 08:30:00"})").body,
              R"({ "status": "OK" })");
    Bytes p = only(1171);
    ASSERT_EQ(p.size(), 580u);
    EXPECT_EQ(i32_at(p, 0), 1);
    EXPECT_EQ(i32_at(p, 4), 2);
    EXPECT_EQ(i32_at(p, 256), 3);
    EXPECT_EQ(i32_at(p, 260), 4);
    EXPECT_EQ(i32_at(p, 512), 2);
    EXPECT_EQ(text_at(p, 516, 64), "2026-12-01 08:30:00");

    daemon.clear();
    // A negative reply answers status ERROR, not the CGI error.
    daemon.reply(1171, nvrtest::bytes_of(int32_t{-3}));
    EXPECT_EQ(post("/4009", R"({"num":1,"sid":[3],"chnid":[1],"jumpTime":"t"})").body, R"({ "status": "ERROR" })");

    daemon.clear();
    // No pairs, or a null session, answer the CGI error without sending; a missing jumpTime
    // answers nothing at all.
    EXPECT_EQ(post("/4009", R"({"num":0,"sid":[],"chnid":[],"jumpTime":"t"})").body, JSON_ERROR);
    EXPECT_EQ(post("/4009", R"({"num":2,"sid":[null],"chnid":[1],"jumpTime":"t"})").body, JSON_ERROR);
    EXPECT_EQ(post("/4009", R"({"num":1,"sid":[3],"chnid":[1]})").output, "");
    EXPECT_TRUE(daemon.messages().empty());
}

TEST_F(PlaybackTest, HugeCountsStopAtTheArraysAndAnswerAtOnce)
{
    // A client's count alone once drove these loops 2^31 times over absent
    // elements: seconds of CPU per request. Killed after 10 s, a bound only
    // that loop reaches.
    daemon.reply(1171, nvrtest::bytes_of(int32_t{0}));
    struct Case {
        const char *name, *body;
        int32_t code;
        size_t count_offset;
        const char *answer;
    };
    // num far past the arrays, even 1e300, is cut to the whole pairs present: one in each case, so
    // the count is 1.
    const Case cases[] = {
        {"/4007", R"({"chind":0,"num":2147483647,"sessionId":[5],"speed":[2]})", 1112, 772, "OK"},
        {"/4007", R"({"chind":0,"num":1e300,"sessionId":[5,6],"speed":[2]})", 1112, 772, "OK"},
        {"/4009", R"({"num":2147483647,"sid":[5],"chnid":[0],"jumpTime":"2026-12-01 08:30:00"})", 1171, 512,
         R"({ "status": "OK" })"},
        {"/4009", R"({"num":99999999999,"sid":[5,null],"chnid":[0,1,2],"jumpTime":"t"})", 1171, 512,
         R"({ "status": "OK" })"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        daemon.clear();
        nvrtest::CgiRequest req;
        req.method = "POST";
        req.path_info = c.name;
        req.content_type = "application/json";
        req.body = c.body;
        req.env = {{"HTTP_COOKIE", "userName=admin"}, {"REMOTE_ADDR", "10.1.2.3"}};
        // The 10 s limit turns an endless loop into a timed-out failure instead of a hung test.
        req.timeout = std::chrono::seconds(10);
        auto r = nvrtest::run_webcgi(dev, req);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.stderr_text;
        EXPECT_EQ(r.body, c.answer);
        Bytes p = only(c.code);
        EXPECT_EQ(i32_at(p, c.count_offset), 1); // the one whole pair
        // Offset 0 holds session 5 for /4007 and channel 0 for /4009.
        EXPECT_EQ(i32_at(p, 0), c.code == 1112 ? 5 : 0);
    }
}

// ---- live view ----

TEST_F(PlaybackTest, LiveStartAnswersAndLogsTheReplysChannel)
{
    // Live reply: channel 3 at 0, port at 4, direct at 24, the address at 96 and resPath from 352
    // to the end of the record.
    Bytes live(sizeof(LiveReply), 0);
    put_i32(live, 0, 3);
    put_i32(live, 4, 554);
    put_i32(live, 24, 1);
    put_text(live, 96, "rtsp://x/3");
    memset(live.data() + 352, 'r', 624); // runs to the record's end
    daemon.reply(3500, live);
    auto r = post("/4010", R"({"id":3,"streamType":1,"streamFrom":0})");
    // Slashes in the address are escaped with a backslash, and all 624 resPath bytes appear though
    // no NUL follows them.
    EXPECT_EQ(r.body, R"({ "status": "OK", "port": 554, "direct": 1, "rtspAddr": "rtsp:\/\/x\/3", "resPath": ")" +
                          std::string(624, 'r') + R"(" })");
    // The request sends id, streamType and streamFrom as three ints.
    EXPECT_EQ(only(3500), nvrtest::bytes_of(std::vector<int32_t>{3, 1, 0}));
    EXPECT_EQ(log_of(), log(208, 4));

    daemon.clear();
    // -1 at offset 28 makes the answer ERROR, and no log record is written.
    put_i32(live, 28, -1);
    daemon.reply(3500, live);
    EXPECT_EQ(post("/4010", R"({"id":3,"streamType":0,"streamFrom":1})").body, R"({ "status": "ERROR" })");
    EXPECT_TRUE(daemon.messages(CGI_LOG_CODE).empty());

    daemon.clear();
    EXPECT_EQ(post("/4011", R"({"id":15,"streamType":1,"streamFrom":1})").body, "OK");
    EXPECT_EQ(only(1901), nvrtest::bytes_of(std::vector<int32_t>{15, 1, 0}));
    EXPECT_EQ(post("/4012", "").body, "OK");
    ASSERT_EQ(daemon.messages(1902).size(), 1u);
    EXPECT_TRUE(daemon.messages(1902)[0].payload.empty());

    daemon.clear();
    // An out-of-range id or streamType, a missing streamFrom or a streamFrom of 2 answer nothing
    // for either request.
    for (const char *bad : {R"({"id":16,"streamType":0,"streamFrom":0})", R"({"id":1,"streamType":2,"streamFrom":0})",
                            R"({"id":1,"streamType":0})", R"({"id":1,"streamType":0,"streamFrom":2})"}) {
        EXPECT_EQ(post("/4010", bad).output, "") << bad;
        EXPECT_EQ(post("/4011", bad).output, "") << bad;
    }
    EXPECT_TRUE(daemon.messages().empty());
}

TEST_F(PlaybackTest, ChannelTextRequestsLogOrCheck)
{
    struct Case {
        const char *name;
        const char *param;
        int64_t sub; // 0: no log record
        const char *output;
    };
    // Leading space and '+' are accepted, "0x" reads as 0 and text with no digits as 0; 16 and -1
    // are refused with no output. /4015 answers OK without a log record.
    const Case cases[] =
        {
            {"/4024", "3", 208, "OK"},   {"/4014", " +15", 205, "OK"}, {"/4017", "0x", 218, "OK"},
            {"/4015", "15", 0, "OK"},    {"/4016", "16", 0, ""},       {"/4014", "-1", 0, ""},
            {"/4024", "abc", 208, "OK"}, // no digits read as channel 0
        };
    for (const Case &c : cases) {
        daemon.clear();
        auto r = get(c.name, c.param);
        EXPECT_EQ(r.body, c.output) << c.name << " " << c.param;
        auto logs = daemon.messages(CGI_LOG_CODE);
        ASSERT_EQ(logs.size(), c.sub ? 1u : 0u) << c.name;
        if (c.sub) {
            EXPECT_EQ(nvrtest::LogFields::of(nvrtest::FakeDaemon::log_record(logs[0])).sub_type, c.sub);
        }
    }
}

// ---- colours ----

TEST_F(PlaybackTest, ColoursBothWays)
{
    Bytes reply(sizeof(ColourReply), 0);
    // Values 10 to 60 at offsets 4 to 24 map to brightness through i2ddnr in that order.
    for (int i = 1; i <= 6; ++i)
        put_i32(reply, 4 * i, 10 * i);
    daemon.reply(3002, reply);
    EXPECT_EQ(post("/3000", R"({"chnid":2})").body,
              R"({ "status": "OK", "brightness": 10, "contrast": 20, "saturation": 30, "Sharpness": 40, )"
              R"("NoiseReduction": 50, "i2ddnr": 60 })");
    EXPECT_EQ(only(3002), nvrtest::bytes_of(int32_t{2}));
    // -1 at offset 28 turns the answer into ERROR.
    put_i32(reply, 28, -1);
    daemon.reply(3002, reply);
    EXPECT_EQ(post("/3000", R"({"chnid":2})").body, R"({ "status": "ERROR" })");

    daemon.clear();
    EXPECT_EQ(post("/3001", R"({"id":4,"brightness":128,"contrast":255,"saturation":1,"Sharpness":64,)"
                            R"("NoiseReduction":0,"i2ddnr":7})")
                  .body,
              "OK");
    // The set request sends id and the six values unchanged; the log detail carries 24 bytes
    // holding the scaled values checked below.
    EXPECT_EQ(only(1205), nvrtest::bytes_of(std::vector<int32_t>{4, 128, 255, 1, 64, 0, 7}));
    auto logs = daemon.messages(CGI_LOG_CODE);
    ASSERT_EQ(logs.size(), 1u);
    LogInfo rec = nvrtest::FakeDaemon::log_record(logs[0]);
    EXPECT_EQ(nvrtest::LogFields::of(rec), log(217, 5));
    EXPECT_EQ(rec.detail_size, 24);
    int32_t detail[6];
    memcpy(detail, rec.detail, sizeof detail);
    // 50.196 → 50, 100, 0.39 → 0, 25.098 → 25.
    EXPECT_EQ(std::vector<int32_t>(detail, detail + 6), (std::vector<int32_t>{107, 50, 100, 0, 25, 0}));

    daemon.clear();
    // brightness 256 is out of range; missing members and chnid 16 answer nothing.
    EXPECT_EQ(post("/3001", R"({"id":4,"brightness":256,"contrast":1,"saturation":1})").output, "");
    EXPECT_EQ(post("/3001", R"({"id":4,"brightness":1,"contrast":1})").output, "");
    EXPECT_EQ(post("/3000", R"({"chnid":16})").output, "");
    EXPECT_TRUE(daemon.messages().empty());

    // /3002 answers 128 for every value and sends those defaults with i2ddnr 0.
    EXPECT_EQ(get("/3002", "9").body, R"({ "ChannelId": 9, "Brightness": 128, "Contrast": 128, "Saturation": 128, )"
                                      R"("Sharpness": 128, "NoiseReduction": 128 })");
    EXPECT_EQ(only(1205), nvrtest::bytes_of(std::vector<int32_t>{9, 128, 128, 128, 128, 128, 0}));
}

// ---- addresses, ports, transcoding, busy state ----

TEST_F(PlaybackTest, StreamAddressesOnePerRecord)
{
    // One stream address record: ipc main and sub texts at 4 and 260, five main ports from 520,
    // user, password and path texts after them, and sub ports at 1000 and 1016.
    Bytes rec(STREAM_ADDRESS_RECORD, 0);
    put_text(rec, 4, "rtsp://cam/main");
    put_text(rec, 260, std::string(256, 'u')); // unterminated
    put_i32(rec, 520, 1);
    put_i32(rec, 524, 2);
    put_i32(rec, 528, 3);
    put_i32(rec, 532, 4);
    put_i32(rec, 536, 5);
    put_text(rec, 548, "mu");
    put_text(rec, 580, "mp");
    put_text(rec, 868, "/m");
    put_i32(rec, 1000, 6);
    put_i32(rec, 1016, 10);
    put_text(rec, 1028, "su");
    // A 128-character subResPath fills its field and shows whole in the answer.
    put_text(rec, 1348, std::string(128, 'r'));
    Bytes two(2 * STREAM_ADDRESS_RECORD + 1, 0); // a partial third record is not read
    memcpy(two.data(), rec.data(), STREAM_ADDRESS_RECORD);
    memcpy(two.data() + STREAM_ADDRESS_RECORD, rec.data(), STREAM_ADDRESS_RECORD);
    daemon.reply(3503, two);
    auto r = post("/4018", "");
    const std::string one =
        R"({ "ipc": { "main": "rtsp:\/\/cam\/main", "sub": ")" + std::string(256, 'u') +
        R"(" }, "nvr": { "mainUsername": "mu", "mainPassword": "mp", "mainPort": 1, "mainExternalPort": 2, )"
        R"("mainDDNSPort": 3, "mainResPath": "\/m", "mainExternalHttpPort": 4, "mainDDNSHttpPort": 5, )"
        R"("subUsername": "su", "subPassword": "", "subPort": 6, "subExternalPort": 0, "subDDNSPort": 0, )"
        R"("subResPath": ")" +
        std::string(128, 'r') + R"(", "subExternalHttpPort": 0, "subDDNSHttpPort": 10 } })";
    // Each whole record gives one entry; the 256-character sub text shows whole though
    // unterminated.
    EXPECT_EQ(r.body, R"({ "rtspaddr": [ )" + one + ", " + one + " ] }");
    ASSERT_EQ(daemon.messages(3503).size(), 1u);
    EXPECT_TRUE(daemon.messages(3503)[0].payload.empty());

    // Two ints: the upnp port, then the ddns port.
    daemon.reply(3506, nvrtest::bytes_of(std::vector<int32_t>{8081, 8082}));
    EXPECT_EQ(post("/4021", "").body, R"({ "upnp_extern_port": 8081, "ddns_extern_port": 8082 })");
}

TEST_F(PlaybackTest, TranscodingAndBusyState)
{
    daemon.reply(1176, nvrtest::bytes_of(std::vector<int32_t>{1, 2, 3}));
    // The request sends ch, sid, mode, frame size and bitrate, then a 0; the answer takes ch, sid
    // and state from the three-int reply.
    EXPECT_EQ(post("/4025", R"({"ch":1,"sid":2,"trancodingmode":3,"framesize":4,"bitrate":512})").body,
              R"({ "ch": 1, "sid": 2, "state": 3, "status": "OK" })");
    EXPECT_EQ(only(1176), nvrtest::bytes_of(std::vector<int32_t>{1, 2, 3, 4, 512, 0}));
    daemon.reply(1177, nvrtest::bytes_of(std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(post("/4026", R"({"ch":5,"sid":6})").body, R"({ "ch": 5, "sid": 6, "state": 7 })");
    EXPECT_EQ(only(1177), nvrtest::bytes_of(std::vector<int32_t>{5, 6}));
    daemon.clear();
    // A body that is no JSON answers the CGI error and sends nothing.
    EXPECT_EQ(post("/4025", "nope").body, JSON_ERROR);
    EXPECT_EQ(post("/4026", "nope").body, JSON_ERROR);
    EXPECT_TRUE(daemon.messages().empty());

    // Reply 1 answers BUSY, 0 answers OK.
    daemon.reply(4011, nvrtest::bytes_of(int32_t{1}));
    EXPECT_EQ(post("/3004", "").body, R"({ "status": "BUSY" })");
    daemon.reply(4011, nvrtest::bytes_of(int32_t{0}));
    EXPECT_EQ(post("/3004", "").body, R"({ "status": "OK" })");
}

// ---- download marker and refusals (the stream itself: stream_test.cpp and e2e) ----

TEST_F(PlaybackTest, DownloadMarkerIsReportedAndCleared)
{
    // Without /tmp/pbdownload isOK is 1; once the file exists it is 0.
    auto r = get("/4019", "");
    EXPECT_EQ(r.header, "Content-type: text/plain\r\n\r\n");
    EXPECT_EQ(r.body, R"({ "isOK": 1 })");
    dev.write_file("/tmp/pbdownload", "");
    EXPECT_EQ(get("/4019", "").body, R"({ "isOK": 0 })");

    const std::string request =
        R"({"id":3,"streamType":0,"startTime":"2026-12-01T08:00:00Z","endTime":"2026-12-01T08:05:00Z"})";
    // While the marker exists the download answers BUSY NOW and sends nothing.
    EXPECT_EQ(post("/4013", request).body, "BUSY NOW");
    EXPECT_TRUE(daemon.messages().empty());

    // /4027 removes the marker and sends an empty 1178 message.
    EXPECT_EQ(get("/4027", "").body, "OK");
    EXPECT_FALSE(dev.exists("/tmp/pbdownload"));
    ASSERT_EQ(daemon.messages(1178).size(), 1u);
    EXPECT_TRUE(daemon.messages(1178)[0].payload.empty());

    // Bad input ends the download request before anything is written or sent.
    daemon.clear();
    // Channel 16 or -1, a missing endTime, a time that does not parse, or an array body answer
    // nothing.
    for (const char *bad : {R"({"id":16,"startTime":"2026-12-01T08:00:00Z","endTime":"2026-12-01T08:05:00Z"})",
                            R"({"id":-1,"startTime":"2026-12-01T08:00:00Z","endTime":"2026-12-01T08:05:00Z"})",
                            R"({"id":1,"startTime":"2026-12-01T08:00:00Z"})",
                            R"({"id":1,"startTime":"yesterday","endTime":"2026-12-01T08:05:00Z"})", "["}) {
        EXPECT_EQ(post("/4013", bad).output, "") << bad;
    }
    EXPECT_TRUE(daemon.messages().empty());
}

// ---- "/2013" (camera module's table) ----

TEST_F(PlaybackTest, MonthDaysOfOneChannel)
{
    // An int at offset 0, then one per day at offset 4 times the day; any nonzero day, such as 7
    // on day 15, answers 1.
    Bytes reply(132, 0);
    put_i32(reply, 4, 1);      // day 1
    put_i32(reply, 4 * 15, 7); // day 15
    put_i32(reply, 4 * 31, 1); // day 31
    daemon.reply(3493, reply);
    auto r = post("/2013", R"({"time":"2026-02-11 10:00:00","chnid":63,"streamType":1})");
    EXPECT_EQ(r.body,
              "[ 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 ]");
    Bytes p = only(3493);
    // The 80-byte request: 1 at 0, year at 4, month at 8, a 64-character channel mask at 12 and an
    // int at 76; chnid 63 sets the last mask character.
    ASSERT_EQ(p.size(), 80u);
    EXPECT_EQ(i32_at(p, 0), 1);
    EXPECT_EQ(i32_at(p, 4), 2026);
    EXPECT_EQ(i32_at(p, 8), 2);
    EXPECT_EQ(std::string(p.begin() + 12, p.begin() + 76), std::string(63, '0') + "1"); // no terminator
    EXPECT_EQ(i32_at(p, 76), 0);

    // A time that does not parse leaves year 1900, month 1.
    daemon.clear();
    daemon.reply(3493, reply);
    // An empty time with chnid 0 sets the first mask character.
    post("/2013", R"({"time":"","chnid":0,"streamType":0})");
    p = only(3493);
    EXPECT_EQ(i32_at(p, 4), 1900);
    EXPECT_EQ(i32_at(p, 8), 1);
    EXPECT_EQ(p[12], '1');

    daemon.clear();
    // chnid 64 or -1, or a missing streamType, answer nothing.
    EXPECT_EQ(post("/2013", R"({"time":"2026-02-11 10:00:00","chnid":64,"streamType":0})").output, "");
    EXPECT_EQ(post("/2013", R"({"time":"2026-02-11 10:00:00","chnid":-1,"streamType":0})").output, "");
    EXPECT_EQ(post("/2013", R"({"time":"2026-02-11 10:00:00","chnid":1})").output, "");
    EXPECT_TRUE(daemon.messages().empty());
}
