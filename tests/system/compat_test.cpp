// Language sections, the service options of "/vb.htm", "/dw.cgi" and the
// bulk camera addresses of "/ipc".

#include "store/records/cameras.h"
#include "tests/system/system_fixture.h"

#include <unistd.h>

using namespace systest;

namespace {

// Sections are wrapped in lines "{//name.json" and "}//name.json". page=live selects "live.json",
// and adding sub=a selects "live=a.json".
const char *const kLanguageFile = "{//live.json\n"
                                  "\"title\": \"Live\",\n"
                                  "\"play\": \"Play\"\n"
                                  "}//live.json\n"
                                  "{//live=a.json\n"
                                  "\"sub\": \"A\"\n"
                                  "}//live=a.json\n";

// The identity tool's stand-in: reads print the identity kept in a file of
// the device root, writes record theirs.
const char *const kIdentity = "QXN123456H12E1234567S1234567890A";

class CompatTest : public SystemTest {
protected:
    void SetUp() override
    {
        dev.write_file("/opt/app/www/webfile/json/en.json", kLanguageFile);
        // The stub prints the identity after "Read old:" only when its first argument is -r, and
        // it exits 0 in every case.
        dev.add_stub("qxchip_update", std::string("[ \"$1\" = -r ] && echo 'Read old:") + kIdentity + "'; exit 0");
        dev.add_stub("sync");
    }
    // Reads one camera row from the store. A row never written gives an empty address, as row 8 of
    // the bulk test shows.
    std::string ip_of(int row)
    {
        camera c;
        read_camera(db().c_str(), &c, row);
        return c.ipAddr;
    }
    // The identity each write gave the tool.
    std::vector<std::string> identities_written()
    {
        std::vector<std::string> out;
        for (auto &call : dev.calls("qxchip_update"))
            if (call.size() == 1)
                out.push_back(call[0]);
        return out;
    }
};

} // namespace

TEST_F(CompatTest, LanguageSectionsAreCutOutOfTheFile)
{
    expect_json(get("/json", "lang=en&page=live"), R"({"title":"Live","play":"Play"})");
    // The raw body is "{" followed by the section's own lines and a final "\n}", so the file's
    // line breaks are kept.
    EXPECT_EQ(get("/json", "lang=en&page=live").body, "{\n\"title\": \"Live\",\n\"play\": \"Play\"\n\n}");
    expect_json(get("/json", "page=live&sub=a&lang=en"), R"({"sub":"A"})");
    // Query order does not matter. An unknown page gives only the JSON header, a missing page
    // gives "ERROR PAGE." and a language without a file gives "ERROR LANG.".
    expect_output(get("/json", "lang=en&page=none"), JSON_HEADER);
    expect_text(get("/json", "lang=en"), "ERROR PAGE.");
    expect_text(get("/json", "lang=fr&page=live"), "ERROR LANG.");
}

TEST_F(CompatTest, LanguageNamesNeverLeaveTheirFolder)
{
    dev.write_file("/opt/app/www/secret.json", "{//live.json\n\"pw\": 1\n}//live.json\n");
    dev.write_file("/tmp/x.json", "{//live.json\n\"pw\": 1\n}//live.json\n");
    ASSERT_EQ(symlink(dev.path("/opt/app/www/secret.json").c_str(),
                      dev.path("/opt/app/www/webfile/json/link.json").c_str()),
              0);
    // Each value leaves the json folder or carries shell text; "link" escapes through a symlink
    // inside the folder. "a/../en" would land back on en, yet it is still refused.
    for (const char *lang : {"../../secret", "..%2F..%2Fsecret", "/tmp/x", "..\\..\\secret", "link", "..", "a/../en",
                             "en;cat /etc/passwd"}) {
        SCOPED_TRACE(lang);
        expect_text(get("/json", std::string("lang=") + lang + "&page=live"), "ERROR LANG.");
    }
}

TEST_F(CompatTest, OptionsAnswerEachInTurn)
{
    struct Case {
        std::string query;
        std::string output;
    } cases[] = {
        {"softversion", std::string(TEXT_HEADER) + "7x.7.0.9"},
        {"decode=1&hotplug=0", std::string(TEXT_HEADER) + "OK" + TEXT_HEADER + "OK"},
        {"setdefault=1", ""},
        {"debug", std::string(TEXT_HEADER) + "ERROR"},
        {"reset", std::string(TEXT_HEADER) + "ERROR"},
        {"", std::string(TEXT_HEADER) + "PARAM ERROR"},
        {"decode", std::string(TEXT_HEADER) + "PARAM ERROR"},
        {"bogus=1&decode=2", std::string(TEXT_HEADER) + "ERROR"},
        {"decode=3&bogus=1&hotplug=1", std::string(TEXT_HEADER) + "OK" + TEXT_HEADER + "ERROR"},
        {"decode=1&hotplug=" + std::string(60, '1'), std::string(TEXT_HEADER) + "PARAM ERROR"},
        {"paratest=other", std::string(TEXT_HEADER) + "Param ERROR"},
        {"paratest=chipinfo", std::string(TEXT_HEADER) + "OK chipinfo=" + kIdentity + "\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        expect_output(get("/vb.htm", c.query), c.output);
    }
    // decode ends as 3 from the last decode case. hdmihotplug stays 0 from the second case,
    // because the later hotplug=1 came after "bogus". The chipinfo case leaves no
    // /tmp/chipinfo.txt behind.
    char v[64];
    get_param_value(db().c_str(), "decode", v, sizeof v, "?");
    EXPECT_STREQ(v, "3"); // created, then changed
    get_param_value(db().c_str(), "hdmihotplug", v, sizeof v, "?");
    EXPECT_STREQ(v, "0");
    EXPECT_FALSE(dev.exists("/tmp/chipinfo.txt"));
}

TEST_F(CompatTest, SetLanguageIsSentAsANumber)
{
    expect_text(get("/vb.htm", "setlang=3"), "OK");
    ASSERT_EQ(daemon.messages(4000).size(), 1u);
    EXPECT_EQ(daemon.messages(4000)[0].payload, (Bytes{3, 0, 0, 0}));
}

// As the cases show, chipupdate replaces the N, H, E or S segment of the current identity only
// with a value of exactly that segment's length, or takes a whole identity of up to 32 characters
// padded with '0'. modelupdate also pads a short segment with '0', so H1 becomes H10, but refuses
// a longer one.
TEST_F(CompatTest, IdentityUpdatesWriteTheirSegments)
{
    struct Case {
        const char *query;
        const char *answer;
        const char *identity; // written, or null
    } cases[] = {
        {"chipupdate=NABCDEF", "OK chipupdate", "QXNABCDEFH12E1234567S1234567890A"},
        {"chipupdate=HZZ", "OK chipupdate", "QXN123456HZZE1234567S1234567890A"},
        {"chipupdate=EABCDEFG", "OK chipupdate", "QXN123456H12EABCDEFGS1234567890A"},
        {"chipupdate=SABCDEFGHIJK", "OK chipupdate", "QXN123456H12E1234567SABCDEFGHIJK"},
        {"chipupdate=QXN999999H99E9999999S9999999999Z", "OK chipupdate", "QXN999999H99E9999999S9999999999Z"},
        {"chipupdate=QXN999999H99E9999999S99", "OK chipupdate", "QXN999999H99E9999999S99000000000"},
        {"chipupdate=QXN999999H99E9999999S9999999999ZZ", "NG chipupdate", nullptr},
        {"chipupdate=N12", "NG chipupdate", nullptr},
        {"chipupdate=X123456", "NG chipupdate", nullptr},
        {"chipupdate=", "NG chipupdate", nullptr},
        {"chipupdate=N1234;reboot", "NG chipupdate", nullptr},
        {"chipupdate=N%24(id)x", "NG chipupdate", nullptr},
        {"modelupdate=H1", "OK modelupdate", "QXN123456H10E1234567S1234567890A"},
        {"modelupdate=NABCDEF", "OK modelupdate", "QXNABCDEFH12E1234567S1234567890A"},
        {"modelupdate=S5", "OK modelupdate", "QXN123456H12E1234567S50000000000"},
        {"modelupdate=H123", "NG modelupdate", nullptr},
        {"modelupdate=Z1", "NG modelupdate", nullptr},
        {"modelupdate=", "NG modelupdate", nullptr},
        {"modelupdate=E`x`", "NG modelupdate", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        // Writes from earlier cases are counted first and erased from the list, so each case is
        // compared only with the writes it caused.
        const size_t before = identities_written().size();
        expect_text(get("/vb.htm", c.query), c.answer);
        std::vector<std::string> written = identities_written();
        written.erase(written.begin(), written.begin() + static_cast<long>(before));
        if (c.identity)
            EXPECT_EQ(written, (std::vector<std::string>{c.identity}));
        else
            EXPECT_TRUE(written.empty());
    }
}

TEST_F(CompatTest, IdentityUpdateWithoutACurrentIdentityIsRefused)
{
    // When the tool exits 1 and prints nothing, there is no current identity to start from, so
    // both kinds of update answer NG and nothing is written.
    dev.add_stub("qxchip_update", "exit 1");
    expect_text(get("/vb.htm", "chipupdate=HZZ"), "NG chipupdate");
    expect_text(get("/vb.htm", "modelupdate=H1"), "NG modelupdate");
    EXPECT_TRUE(identities_written().empty());
}

TEST_F(CompatTest, OemCleanRestoresTheFactoryBranding)
{
    dev.write_file("/mnt/nand2/logo.jpg_bk", "logo");
    dev.write_file("/mnt/nand2/gui.rcc_bk", "gui");
    dev.write_file("/mnt/nand2/oem.db", "oem");
    dev.write_file("/opt/app/bin/logo.jpg", "oem logo");
    // A web archive with one page.
    dev.write_file("/tmp/web/index.html", "factory");
    // Builds the web archive with the system tar, from a folder holding a single index.html.
    const std::string tar = "tar -czf " + dev.path("/opt/app/www/web.tar.gz") + " -C " + dev.path("/tmp/web") + " .";
    ASSERT_EQ(system(tar.c_str()), 0);
    set_param_int(db().c_str(), "oem_type", 90);

    // oemclean copies the _bk backups into /opt/app/bin, empties /mnt/nand2, unpacks web.tar.gz
    // into /opt/app/www, creates the three erase markers, resets oem_type to 0 and calls sync
    // once.
    expect_text(get("/vb.htm", "oemclean"), "OK");
    EXPECT_EQ(dev.read_file("/opt/app/bin/logo.jpg"), "logo");
    EXPECT_EQ(dev.read_file("/opt/app/bin/gui.rcc"), "gui");
    EXPECT_TRUE(dev.list_dir("/mnt/nand2").empty());
    EXPECT_EQ(dev.read_file("/opt/app/www/index.html"), "factory");
    for (const char *mark : {"/mnt/nand/app/eraseip", "/mnt/nand/app/eraseuser", "/mnt/nand/app/eraseall"})
        EXPECT_TRUE(dev.exists(mark)) << mark;
    EXPECT_EQ(get_param_int(db().c_str(), "oem_type", -1), 0);
    EXPECT_EQ(dev.calls("sync").size(), 1u);
}

TEST_F(CompatTest, DownloadIsRefused) { expect_text(post("/dw.cgi", "anything"), "NG download"); }

TEST_F(CompatTest, BulkAddressesFillConsecutiveRows)
{
    set_param_int(db().c_str(), "max_cameras", 16);
    // Two addresses, each given to chnFre = 4 consecutive rows starting at row 0: rows 0-3 get
    // .10, rows 4-7 get .11, and row 8 is untouched.
    expect_text(post("/ipc", R"({"startip":"10.0.0.10","chnNum":2,"chnFre":4})"), "OK");
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(ip_of(k), k < 4 ? "10.0.0.10" : "10.0.0.11") << k;
    EXPECT_EQ(ip_of(8), "");
}

TEST_F(CompatTest, BulkAddressesStopAtTheLimitAndTheLastOctet)
{
    set_param_int(db().c_str(), "max_cameras", 100); // never past the 64 rows
    // Seventy addresses, one row each, are capped at 64 rows even with max_cameras at 100, so row
    // 63 gets 10.0.0.64.
    expect_text(post("/ipc", R"({"startip":"10.0.0.1","chnNum":70,"chnFre":1})"), "OK");
    EXPECT_EQ(ip_of(63), "10.0.0.64");

    store_close(db().c_str());
    expect_text(post("/ipc", R"({"startip":"10.0.1.254","chnNum":5,"chnFre":2})"), "OK");
    EXPECT_EQ(ip_of(3), "10.0.1.255");
    EXPECT_EQ(ip_of(4), "10.0.0.5"); // untouched: 10.0.1.256 is no address

    const std::string before = store_snapshot();
    // A missing startip, a start that is not an address, an array, and text that is not JSON each
    // get no answer and leave the store unchanged.
    for (const char *body : {R"({"chnNum":2,"chnFre":1})", R"({"startip":"host","chnNum":2,"chnFre":1})", "[1]", "x"})
        expect_no_answer(post("/ipc", body));
    EXPECT_TRUE(store_unchanged_since(before));
}
