// The device log: type catalogue, paged search, entry detail and the CSV
// export streamed from the daemon's export file.

#include "tests/system/maint_fixture.h"

#include "json/kit.h"
#include "tests/support/wire_bytes.h"

#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

using namespace nvrtest;

namespace systest {
namespace {

using Codes = std::vector<int32_t>;

// Zeroed operation record. Address and user are copied up to the field size, so a value as long as
// the field fills it with no terminator.
LogInfo entry(int64_t sub_type, uint32_t when, const std::string &addr, const std::string &user)
{
    LogInfo rec;
    memset(&rec, 0, sizeof rec);
    rec.main_type = LOG_MAIN_OPERATION;
    rec.sub_type = sub_type;
    rec.time = when;
    rec.param_type = 900;
    rec.remote = 1;
    memcpy(rec.client_addr, addr.data(), std::min(addr.size(), sizeof rec.client_addr));
    memcpy(rec.user_name, user.data(), std::min(user.size(), sizeof rec.user_name));
    return rec;
}

// Local time as "YYYY-MM-DD hh:mm:ss", the form expected both in "ptc" and in the CSV time column.
std::string local_text(uint32_t t)
{
    const time_t tt = t;
    struct tm lt;
    localtime_r(&tt, &lt);
    char buf[64];
    snprintf(buf, sizeof buf, "%4d-%02d-%02d %02d:%02d:%02d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
             lt.tm_min, lt.tm_sec);
    return buf;
}

// tm_isdst = -1 lets mktime choose daylight saving for that date. The result is narrowed to int32
// to match the 4-byte time fields of the payloads.
int32_t local_seconds(int y, int mo, int d, int h, int mi, int s)
{
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return static_cast<int32_t>(mktime(&tm));
}

class DevLogTest : public MaintTest {
protected:
    void SetUp() override
    {
        // webcgi gets no TZ: the test reads local time the same way.
        unsetenv("TZ");
        // tzset makes the cleared TZ take effect in this process before any local time is
        // computed.
        tzset();
        install_translations();
    }

    // The daemon's export file of these entries, each with its text.
    void write_export(const std::string &device_path, const std::vector<std::pair<LogInfo, std::string>> &entries,
                      int32_t count)
    {
        // Export file layout: the int32 count, then each raw LogInfo followed by its text padded
        // or cut to LOG_EXPORT_TEXT bytes. The count is written as given, so it may disagree with
        // the entries, as cut.bin's 5 against one entry does.
        std::string bytes(reinterpret_cast<const char *>(&count), 4);
        for (const auto &[rec, text] : entries) {
            bytes.append(reinterpret_cast<const char *>(&rec), sizeof rec);
            std::string t = text;
            t.resize(maint::LOG_EXPORT_TEXT, '\0');
            bytes += t;
        }
        dev.write_file(device_path, bytes);
    }

    static Bytes export_reply(const std::string &path)
    {
        // Zeroed reply of LogExportReply's size with the path as text at offset 4. An empty path
        // leaves the field all zero.
        Bytes b(sizeof(maint::LogExportReply), 0);
        put_text(b, 4, path);
        return b;
    }

    // The export's whole output up to its rows: the file name holds the MAC
    // and the time of the answer, checked by pattern.
    void expect_csv(const CgiResult &r, const std::string &kind, const std::string &rows, Here here = Here::current())
    {
        SCOPED_TRACE(::testing::Message() << "from line " << here.line());
        static const std::string heading = "Number,Time,Main,Sub,Parameter,User,Ip,Channel,Log information,\r\n";
        const std::string prefix = "Content-Type:application/octet-stream\r\n"
                                   "Content-Disposition: attachment; filename= " +
                                   kind + "_log_001122AABBCC_";
        // The headers end at the first blank line. Everything after the prefix must be 14 digits
        // followed by ".csv\r\n\r\n", which is 8 characters, so 22 in all. Taking std::min keeps
        // substr from throwing when the head is shorter than the prefix.
        const size_t end = r.output.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos) << escaped(r.output.substr(0, 300));
        const std::string head = r.output.substr(0, end + 4);
        const std::string stamp = head.substr(std::min(prefix.size(), head.size()));
        EXPECT_TRUE(head.rfind(prefix, 0) == 0 && stamp.size() == 14 + 8 &&
                    stamp.find_first_not_of("0123456789") == 14 && stamp.substr(14) == ".csv\r\n\r\n")
            << escaped(head);
        // The body after the headers must equal the heading plus the given rows exactly, so an
        // empty rows string means a heading-only CSV.
        EXPECT_EQ(r.output.substr(end + 4), heading + rows);
    }

    // Shared export request. Its "ch" 5 arrives as the value 5 at offset 824, and "na" 1 arrives
    // at offset 832.
    const std::string kExportBody = R"({"language":"en","mainType":4,"subTypeArr":[10],)"
                                    R"("startTime":"2026-03-01T08:00:00","endTime":"2026-03-02T08:00:00",)"
                                    R"("curPageNum":1,"ch":5,"na":1})";
};

std::vector<int> keys_of(json_object *list)
{
    std::vector<int> keys;
    for (size_t i = 0; i < json_object_array_length(list); ++i)
        keys.push_back(json_object_get_int(json_object_object_get(json_object_array_get_idx(list, i), "key")));
    return keys;
}

// Key 10, then 11 to 36 without 31 and 32, and without 15 and 16 unless oem90 is set, then 38 to
// 41, 37 and 42 to 44 in that order. Without oem90 the list starts 10, 11, 12, 13, 14, 17.
std::vector<int> event_keys(bool oem90)
{
    std::vector<int> k{10};
    for (int i = 11; i <= 36; ++i)
        if (i != 31 && i != 32 && ((i != 15 && i != 16) || oem90))
            k.push_back(i);
    for (int i : {38, 39, 40, 41, 37, 42, 43, 44})
        k.push_back(i);
    return k;
}

TEST_F(DevLogTest, CatalogueListsTypesInTheLanguageAsked)
{
    CgiResult r = post("/1015", R"({"lan":"en"})");
    const auto parsed = plain_json(r.body);
    ASSERT_TRUE(parsed) << r.output;
    EXPECT_EQ(r.header, JSON_HEADER);
    webjson::JsonPtr a = webjson::parse(r.body.c_str());
    EXPECT_TRUE(
        same_json(json_object_to_json_string(json_object_object_get(a.get(), "mainType")),
                  R"([{"key":1,"name":"All"},{"key":2,"name":"Event"},{"key":4,"name":"Operation"},)"
                  R"({"key":8,"name":"Information"},{"key":32,"name":"Exception"},{"key":64,"name":"Debug"}])"));
    json_object *subs = json_object_object_get(a.get(), "subType");
    ASSERT_EQ(json_object_array_length(subs), 6u);
    std::vector<int> ops{10};
    for (int i = 101; i <= 143; ++i)
        ops.push_back(i);
    for (int i = 200; i <= 225; ++i)
        ops.push_back(i);
    // Every sub type list starts with key 10.
    EXPECT_EQ(keys_of(json_object_array_get_idx(subs, 0)), std::vector<int>{10});
    EXPECT_EQ(keys_of(json_object_array_get_idx(subs, 1)), event_keys(false));
    EXPECT_EQ(keys_of(json_object_array_get_idx(subs, 2)), ops);
    EXPECT_EQ(keys_of(json_object_array_get_idx(subs, 3)),
              (std::vector<int>{10, 500, 501, 502, 503, 504, 505, 506, 511, 512, 513, 514, 515, 516, 517, 518, 519}));
    EXPECT_EQ(keys_of(json_object_array_get_idx(subs, 4)),
              (std::vector<int>{10, 400, 401, 402, 403, 404, 405, 406, 407, 409, 410, 411, 412}));
    EXPECT_EQ(keys_of(json_object_array_get_idx(subs, 5)), (std::vector<int>{10, 600, 601, 602, 603}));
    // Operation index 47 is 203: 10 sits at index 0, 101 to 143 fill indices 1 to 43, and 200,
    // 201, 202 and 203 follow at 44 to 47.
    EXPECT_TRUE(same_json(json_object_to_json_string(json_object_array_get_idx(json_object_array_get_idx(subs, 2), 47)),
                          R"({"key":203,"name":"Firmware upgrade"})"));
    EXPECT_TRUE(daemon.codes().empty());
}

TEST_F(DevLogTest, CatalogueOemEventsAndLanguages)
{
    // oem_type 90 adds event keys 15 and 16, and de-DE turns "Event" into "Ereignis".
    ASSERT_EQ(add_param_value(db().c_str(), "oem_type", "90"), 0);
    CgiResult r = post("/1015", R"({"lan":"de-DE"})");
    webjson::JsonPtr a = webjson::parse(r.body.c_str());
    ASSERT_TRUE(a) << r.output;
    EXPECT_EQ(keys_of(json_object_array_get_idx(json_object_object_get(a.get(), "subType"), 1)), event_keys(true));
    json_object *event = json_object_array_get_idx(json_object_object_get(a.get(), "mainType"), 1);
    EXPECT_STREQ(webjson::get_text(event, "name", ""), "Ereignis");

    // An unknown language falls back to English.
    r = post("/1015", R"({"lan":"fr"})");
    a = webjson::parse(r.body.c_str());
    ASSERT_TRUE(a) << r.output;
    EXPECT_STREQ(webjson::get_text(json_object_array_get_idx(json_object_object_get(a.get(), "mainType"), 1), "name",
                                   ""),
                 "Event");

    // A language naming a file elsewhere opens no table at all.
    dev.write_file("/opt/evil.txt", "2=Pwned\n");
    // The name member is present but empty rather than missing, since the "?" default is not used.
    // No line of /opt/evil.txt appears.
    for (const char *lan : {"../evil", "..\\\\evil", "x/../../evil"}) {
        SCOPED_TRACE(lan);
        r = post("/1015", std::string(R"({"lan":")") + lan + "\"}");
        a = webjson::parse(r.body.c_str());
        ASSERT_TRUE(a) << r.output;
        EXPECT_STREQ(webjson::get_text(json_object_array_get_idx(json_object_object_get(a.get(), "mainType"), 1),
                                       "name", "?"),
                     "");
    }
    // A form-encoded body is refused with a JSON error.
    expect_json_error(post("/1015", "lan=en"));
}

TEST_F(DevLogTest, SearchPayloadAtItsOffsets)
{
    daemon.reply(3495, Bytes(sizeof(maint::LogSearchReply), 0));
    post("/1002", R"({"language":"en","mainType":2,"subTypeArr":[12,null,13],"startTime":"2026-03-01 08:00:00",)"
                  R"("endTime":"2026-03-02 09:30:15","curPageNum":3,"chnMask":"1010","searchNoChn":1})");
    const Bytes s = daemon.messages(3495).at(0).payload;
    // The 840-byte search payload holds start and end as int32 at 0 and 4, the main type at 8,
    // int64 sub types from 16 (the null is skipped, so 12 and 13 sit next to each other), their
    // count at 816, the page at 820, a uint64 channel mask at 824 and searchNoChn at 832. A start
    // time written with a space is accepted.
    ASSERT_EQ(s.size(), 840u);
    EXPECT_EQ(i32_at(s, 0), local_seconds(2026, 3, 1, 8, 0, 0));
    EXPECT_EQ(i32_at(s, 4), local_seconds(2026, 3, 2, 9, 30, 15));
    EXPECT_EQ(i32_at(s, 8), 2);
    EXPECT_EQ(as<int64_t>(Bytes(s.begin() + 16, s.begin() + 24)), 12);
    EXPECT_EQ(as<int64_t>(Bytes(s.begin() + 24, s.begin() + 32)), 13);
    EXPECT_EQ(i32_at(s, 816), 2);
    EXPECT_EQ(i32_at(s, 820), 3);
    // In "1010" the first character is channel bit 0, so bits 0 and 2 give 5.
    EXPECT_EQ(as<uint64_t>(Bytes(s.begin() + 824, s.begin() + 832)), 0b101u);
    EXPECT_EQ(i32_at(s, 832), 1);

    // At most 100 sub types; an absent mask is "(null)": no channel.
    daemon.clear();
    std::string many;
    for (int i = 0; i < 150; ++i)
        many += std::string(i ? "," : "") + std::to_string(100 + i);
    post("/1002",
         R"({"language":"en","mainType":4,"subTypeArr":[)" + many + R"(],"startTime":"","endTime":"","curPageNum":1})");
    const Bytes m = daemon.messages(3495).at(0).payload;
    EXPECT_EQ(i32_at(m, 816), 100);
    // One hundred int64 values fill offsets 16 to 815, which is exactly 800 bytes. The hundredth
    // sits at 16 + 99 × 8 = 808 and holds 100 + 99 = 199.
    EXPECT_EQ(as<int64_t>(Bytes(m.begin() + 16 + 99 * 8, m.begin() + 16 + 100 * 8)), 199);
    EXPECT_EQ(as<uint64_t>(Bytes(m.begin() + 824, m.begin() + 832)), 0u);
}

TEST_F(DevLogTest, SearchRefusesIncompleteRequests)
{
    const std::string base = R"("language":"en","startTime":"","endTime":"","curPageNum":1)";
    // Refused: sub type 5, main types 0 and 65, an empty list, a list that begins with null (a
    // null between entries was skipped above), and missing time and page members. /1002 and /1003
    // refuse each body alike.
    for (const std::string &body :
         {R"({"mainType":4,"subTypeArr":[5],)" + base + "}", R"({"mainType":0,"subTypeArr":[10],)" + base + "}",
          R"({"mainType":65,"subTypeArr":[10],)" + base + "}", R"({"mainType":4,"subTypeArr":[],)" + base + "}",
          R"({"mainType":4,"subTypeArr":[null,10],)" + base + "}",
          std::string(R"({"mainType":4,"subTypeArr":[10]})")}) {
        SCOPED_TRACE(body);
        expect_json_error(post("/1002", body));
        expect_json_error(post("/1003", body));
    }
    EXPECT_TRUE(daemon.codes().empty());
    // No running marker is left behind by any refused export.
    EXPECT_FALSE(dev.exists("/tmp/log/log_web"));
}

TEST_F(DevLogTest, SearchAnswerShowsEachEntry)
{
    const uint32_t when = static_cast<uint32_t>(local_seconds(2026, 3, 1, 10, 20, 30));
    LogInfo a = entry(203, when, "::ffff:192.168.1.5", "admin");
    for (int i = 0; i < 8; ++i)
        a.detail[i] = static_cast<unsigned char>(i == 4 ? 0 : i == 5 ? 0xFF : i + 1);
    LogInfo b = entry(207, when + 1, "fe80::1%eth0", std::string(64, 'u'));
    b.param_type = 919;
    b.channel = 3;
    Bytes reply(sizeof(maint::LogSearchReply), 0);
    // Total 250 and 2 entries, with each 672-byte record starting at offset 8.
    put_i32(reply, 0, 250);
    put_i32(reply, 4, 2);
    put_bytes(reply, 8, bytes_of(a));
    put_bytes(reply, 8 + 672, bytes_of(b));
    daemon.reply(3495, reply);
    CgiResult r = post("/1002", R"({"language":"en","mainType":4,"subTypeArr":[10],"startTime":"",)"
                                R"("endTime":"","curPageNum":2,"chnMask":"1"})");

    auto detail2 = [](const LogInfo &rec) {
        std::string s;
        for (int i = 0; i < 128; ++i) {
            // Each group of four bytes is read big-endian as a signed word. Bytes 1, 2, 3, 4 give
            // 16909060, and 0, 0xFF, 6, 7 give 16713223.
            const uint32_t v = uint32_t{rec.detail[4 * i]} << 24 | uint32_t{rec.detail[4 * i + 1]} << 16 |
                               uint32_t{rec.detail[4 * i + 2]} << 8 | rec.detail[4 * i + 3];
            s += (i ? "," : "") + std::to_string(static_cast<int32_t>(v));
        }
        return s;
    };
    // The ip drops the "::ffff:" prefix and the "%eth0" scope, and the 64-character user is shown
    // in full even though its field has no terminator.
    const std::string expected =
        R"({"count":250,"num":2,"curPageNum":2,"log":[)"
        R"({"no":0,"mainTypeValue":4,"mainType":"Operation","subTypeValue":203,"subType":"Firmware upgrade","pts":)" +
        std::to_string(when) + R"(,"ptc":")" + local_text(when) +
        R"(","parameterValue":900,"parameter":"None","remote":1,"chanNo":0,"disk":0,"size":0,)"
        R"("detail":"\u0001\u0002\u0003\u0004","detail2":[)" +
        detail2(a) +
        R"(],"ip":"192.168.1.5","user":"admin"},)"
        R"({"no":1,"mainTypeValue":4,"mainType":"Operation","subTypeValue":207,"subType":"Disk format","pts":)" +
        std::to_string(when + 1) + R"(,"ptc":")" + local_text(when + 1) +
        R"(","parameterValue":919,"parameter":"Disks","remote":1,"chanNo":3,"disk":1,"size":0,"detail":"","detail2":[)" +
        detail2(b) + R"(],"ip":"fe80::1","user":")" + std::string(64, 'u') + R"("}]})";
    expect_json(r, expected);
}

TEST_F(DevLogTest, SearchPagesThroughTenThousandEntries)
{
    const int total = 10000;
    // The page is read from offset 820, and up to 100 entries are returned whose time equals their
    // index. Page 100 holds entries 9900 to 9999, and page 101 holds none while count stays 10000.
    daemon.reply_with(3495, [&](const DaemonMessage &m) {
        const int page = i32_at(m.payload, 820);
        Bytes reply(sizeof(maint::LogSearchReply), 0);
        const int first = (page - 1) * 100;
        const int num = std::max(0, std::min(100, total - first));
        put_i32(reply, 0, total);
        put_i32(reply, 4, num);
        for (int i = 0; i < num; ++i)
            put_bytes(reply, 8 + static_cast<size_t>(i) * 672, bytes_of(entry(200, first + i, "10.0.0.1", "admin")));
        return std::vector<DaemonReply>{reply_of(3495, reply)};
    });
    for (int page : {1, 2, 100, 101}) {
        SCOPED_TRACE(page);
        CgiResult r = post("/1002", R"({"language":"en","mainType":4,"subTypeArr":[10],"startTime":"",)"
                                    R"("endTime":"","curPageNum":)" +
                                        std::to_string(page) + "}");
        webjson::JsonPtr a = webjson::parse(r.body.c_str());
        ASSERT_TRUE(a) << r.output.substr(0, 200);
        EXPECT_EQ(webjson::get_int(a.get(), "count"), total);
        EXPECT_EQ(webjson::get_int(a.get(), "curPageNum"), page);
        json_object *log = webjson::member(a.get(), "log");
        const int expected = page <= 100 ? 100 : 0;
        ASSERT_EQ(static_cast<int>(json_object_array_length(log)), expected);
        if (expected) {
            // On page p the hundredth entry's time is (p - 1) × 100 + 99, which is 9999 on page
            // 100.
            EXPECT_EQ(webjson::get_int(json_object_array_get_idx(log, 99), "pts"), (page - 1) * 100 + 99);
        }
    }
}

TEST_F(DevLogTest, DetailRebuildsTheEntry)
{
    // The daemon's raw reply bytes become the answer text.
    daemon.reply(3488, Bytes{'d', 'e', 't', 'a', 'i', 'l'});
    std::string words;
    for (int i = 0; i < 200; ++i)
        words += std::string(i ? "," : "") + (i == 0 ? "16909060" : i == 127 ? "-1" : "7");
    CgiResult r = post("/1021", R"({"mainTypeValue":4,"subTypeValue":4294967296,"pts":1700000000,)"
                                R"("parameterValue":909,"remote":1,"chanNo":4,"size":900,"detail2":[)" +
                                    words + R"(],"ip":")" + std::string(60, '1') + R"(","user":")" +
                                    std::string(100, 'v') + "\"}");
    expect_text(r, "detail");
    // The JSON entry is rebuilt into a LogInfo and sent as the payload. sub_type keeps 4294967296,
    // a value past 32 bits. Only 128 of the 200 words are used, giving detail_size 512: word 0,
    // 16909060, becomes bytes 1, 2, 3, 4, and word 127, -1, becomes four 0xFF at 508 to 511.
    const LogInfo rec = as<LogInfo>(daemon.messages(3488).at(0).payload);
    EXPECT_EQ(rec.main_type, 4);
    EXPECT_EQ(rec.sub_type, int64_t{4294967296});
    EXPECT_EQ(rec.time, 1700000000u);
    EXPECT_EQ(rec.param_type, 909);
    EXPECT_EQ(rec.channel, 4);
    EXPECT_EQ(rec.detail_size, 512);
    EXPECT_EQ(Bytes(rec.detail, rec.detail + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Bytes(rec.detail + 508, rec.detail + 512), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    // The ip is cut to 45 characters and the user to 63.
    EXPECT_EQ(std::string(rec.client_addr), std::string(45, '1'));
    EXPECT_EQ(std::string(rec.user_name), std::string(63, 'v'));

    daemon.clear();
    // An empty object still sends an entry, with "(null)" as both address and user.
    post("/1021", "{}");
    const LogInfo empty = as<LogInfo>(daemon.messages(3488).at(0).payload);
    EXPECT_EQ(std::string(empty.client_addr), "(null)");
    EXPECT_EQ(std::string(empty.user_name), "(null)");
}

TEST_F(DevLogTest, ExportStreamsTheDaemonsFileAsCsv)
{
    dev.write_file("/mnt/nand/mac.conf", "001122AABBCC\n");
    const uint32_t when = static_cast<uint32_t>(local_seconds(2026, 3, 1, 9, 0, 0));
    LogInfo a = entry(213, when, "::ffff:10.0.0.7", "admin");
    LogInfo b = entry(200, when + 5, "fe80::2%eth1", "op1");
    b.param_type = 0;
    b.channel = 2;
    write_export("/tmp/log/export.bin", {{a, "Exported \"all\""}, {b, ""}}, 2);
    std::string during;
    // While the daemon is being awaited, the running marker makes /1022 answer "OK". Afterwards it
    // answers "NO", and both the export file and the marker are gone.
    daemon.reply_with(3494, [&](const DaemonMessage &) {
        during = cgi_get(dev, "/1022").body;
        return std::vector<DaemonReply>{reply_of(3494, export_reply("/tmp/log/export.bin"))};
    });
    CgiResult r = post("/1003", kExportBody);
    // Rows are numbered from 1 and the text is quoted. Parameter 0 is shown as N/A, an empty text
    // becomes "N/A", and the ip loses its prefix and scope.
    expect_csv(r, "Operation",
               "1," + local_text(when) +
                   ",Operation,Configuration export,None,admin,10.0.0.7,0,\"Exported \"all\"\",\r\n" + "2," +
                   local_text(when + 5) + ",Operation,Device restart,N/A,op1,fe80::2,2,\"N/A\",\r\n");
    EXPECT_EQ(during, "OK");
    expect_text(get("/1022"), "NO");
    EXPECT_FALSE(dev.exists("/tmp/log/export.bin"));
    EXPECT_FALSE(dev.exists("/tmp/log/log_web"));

    const Bytes s = daemon.messages(3494).at(0).payload;
    EXPECT_EQ(i32_at(s, 0), local_seconds(2026, 3, 1, 8, 0, 0));
    EXPECT_EQ(i32_at(s, 816), 1);
    EXPECT_EQ(as<int64_t>(Bytes(s.begin() + 16, s.begin() + 24)), 10);
    EXPECT_EQ(i32_at(s, 820), 1);
    EXPECT_EQ(as<uint64_t>(Bytes(s.begin() + 824, s.begin() + 832)), 5u);
    EXPECT_EQ(i32_at(s, 832), 1);
}

TEST_F(DevLogTest, ExportOfOperationsTurnsBitSetsIntoSubTypes)
{
    daemon.reply(3494, export_reply(""));
    post("/1003", R"({"language":"en","mainType":4,"subTypeArr":[15,10,11],"startTime":"","endTime":"",)"
                  R"("curPageNum":1})");
    const Bytes s = daemon.messages(3494).at(0).payload;
    // With main type 4, [15,10,11] is sent as 101, 103 and 200, and the mask is 0 because the body
    // has no "ch".
    ASSERT_EQ(i32_at(s, 816), 3);
    EXPECT_EQ(as<int64_t>(Bytes(s.begin() + 16, s.begin() + 24)), 101);
    EXPECT_EQ(as<int64_t>(Bytes(s.begin() + 24, s.begin() + 32)), 103);
    EXPECT_EQ(as<int64_t>(Bytes(s.begin() + 32, s.begin() + 40)), 200);
    EXPECT_EQ(as<uint64_t>(Bytes(s.begin() + 824, s.begin() + 832)), 0u);

    // Other main types take the list as it is.
    daemon.clear();
    post("/1003", R"({"language":"en","mainType":2,"subTypeArr":[15,10,11],"startTime":"","endTime":"",)"
                  R"("curPageNum":1})");
    EXPECT_EQ(i32_at(daemon.messages(3494).at(0).payload, 816), 3);
    // With main type 2 the list goes out unchanged, so 10 sits at offset 24.
    EXPECT_EQ(i32_at(daemon.messages(3494).at(0).payload, 24), 10);
}

// The contract of a waited request, for the one whose answer carries the
// time: short, repeated and foreign replies, files that are not there.
TEST_F(DevLogTest, ExportRepliesThatNameNothingUsable)
{
    dev.write_file("/mnt/nand/mac.conf", "001122AABBCC");
    struct Case {
        const char *what;
        std::vector<DaemonReply> replies;
    } cases[] = {
        {"short", {reply_of(3494, Bytes(67, 'A'))}},
        {"missing file", {reply_of(3494, export_reply("/tmp/log/none.bin"))}},
        {"twice, foreign first",
         {DaemonReply{8495, Bytes(sizeof(maint::LogSearchReply), 0x5a)}, reply_of(3494, export_reply("")),
          reply_of(3494, export_reply(""))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        daemon.replies(3494, c.replies);
        CgiResult r = post("/1003", R"({"language":"en","mainType":64,"subTypeArr":[10],"startTime":"",)"
                                    R"("endTime":"","curPageNum":1})");
        expect_csv(r, "Debug", "");
    }
    // A named path that leaves its folder is neither read nor deleted.
    write_export("/mnt/nand/keep.bin", {{entry(200, 0, "1.2.3.4", "admin"), "x"}}, 1);
    // The path leaves /tmp/log through "..", so the file is neither read nor removed.
    daemon.reply(3494, export_reply("/tmp/../mnt/nand/keep.bin"));
    expect_csv(post("/1003", kExportBody), "Operation", "");
    EXPECT_TRUE(dev.exists("/mnt/nand/keep.bin"));

    // A file shorter than its count ends the rows where it ends.
    LogInfo a = entry(200, 0, "1.2.3.4", "admin");
    // Count 5 but only one record, so a single row is produced.
    write_export("/tmp/log/cut.bin", {{a, "x"}}, 5);
    daemon.reply(3494, export_reply("/tmp/log/cut.bin"));
    CgiResult r = post("/1003", R"({"language":"en","mainType":8,"subTypeArr":[10],"startTime":"","endTime":"",)"
                                R"("curPageNum":1})");
    // Main type 8 names the file "Information", while the row shows Operation, taken from the
    // record itself.
    expect_csv(r, "Information", "1," + local_text(0) + ",Operation,Device restart,None,admin,1.2.3.4,0,\"x\",\r\n");

    daemon.clear();
    // Bodies that are not JSON, or are cut short or empty, are refused before any daemon message
    // is sent.
    for (const char *body : {"not json", "{\"chnid\": 1", ""})
        expect_json_error(post("/1003", body));
    EXPECT_TRUE(daemon.codes().empty());
}

// 10,000 entries (48 MB of export file) leave as CSV without the file ever
// being held: the program's peak memory stays far below the file's size.
TEST_F(DevLogTest, ExportOfTenThousandEntriesStreams)
{
    dev.write_file("/mnt/nand/mac.conf", "001122AABBCC");
    const int total = 10000;
    {
        dev.write_file("/tmp/log/big.bin", "");
        const std::string path = dev.path("/tmp/log/big.bin");
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        const int32_t count = total;
        fwrite(&count, 4, 1, f);
        std::string text(maint::LOG_EXPORT_TEXT, '\0');
        for (int i = 0; i < total; ++i) {
            const LogInfo rec = entry(204, static_cast<uint32_t>(i), "10.0.0.1", "admin");
            snprintf(text.data(), text.size(), "entry %d", i + 1);
            fwrite(&rec, sizeof rec, 1, f);
            fwrite(text.data(), text.size(), 1, f);
        }
        ASSERT_EQ(fclose(f), 0);
    }
    // Header plus 10000 records of 672 bytes, each followed by its text field.
    const off_t file_size = static_cast<off_t>(4 + total * (672 + maint::LOG_EXPORT_TEXT));
    // The peak of the children so far is the program's own base (a
    // sanitizer build's is large); the export may add little to it.
    struct rusage ru;
    // An empty export runs first, so ru_maxrss, the largest peak among the waited children,
    // already holds the program's base before the big export.
    daemon.reply(3494, export_reply(""));
    post("/1003", kExportBody);
    getrusage(RUSAGE_CHILDREN, &ru);
    // ru_maxrss is in kilobytes here, so it is multiplied by 1024 to get bytes.
    const off_t base = static_cast<off_t>(ru.ru_maxrss) * 1024;
    daemon.reply(3494, export_reply("/tmp/log/big.bin"));
    CgiResult r = post("/1003", kExportBody);
    getrusage(RUSAGE_CHILDREN, &ru);
    const off_t peak = static_cast<off_t>(ru.ru_maxrss) * 1024;
    RecordProperty("peak_kib", static_cast<int>(peak / 1024));
    RecordProperty("base_kib", static_cast<int>(base / 1024));

    const size_t body = r.output.find("\r\n\r\n") + 4;
    size_t rows = 0;
    // Counts the CRLFs after the headers: the heading plus 10000 rows gives 10001.
    for (size_t p = body; (p = r.output.find("\r\n", p)) != std::string::npos; p += 2)
        ++rows;
    EXPECT_EQ(rows, static_cast<size_t>(total) + 1);
    // Entry i has time i, so the last row shows local_text(9999) and "entry 10000".
    EXPECT_NE(r.output.find("\r\n10000," + local_text(9999) +
                            ",Operation,Settings changed,None,admin,10.0.0.1,0,"
                            "\"entry 10000\",\r\n"),
              std::string::npos);
    // The export may add less than an eighth of the file's size to the base peak.
    EXPECT_LT(peak - base, file_size / 8) << "peak " << peak / 1024 << " KiB, base " << base / 1024 << " KiB";
    EXPECT_FALSE(dev.exists("/tmp/log/big.bin"));
}

TEST_F(DevLogTest, ExportRunningMarker)
{
    // Whether /tmp/log/log_web exists is the only thing that decides between "NO" and "OK".
    expect_text(get("/1022"), "NO");
    dev.write_file("/tmp/log/log_web", "");
    expect_text(get("/1022"), "OK");
}

} // namespace
} // namespace systest
