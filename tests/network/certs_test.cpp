// HTTPS certificates through the real webcgi: the order record, the signing
// directory, the request download, installation of an upload and the switch.

#include "tests/network/network_fixture.h"
#include "tests/support/file_text.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace nettest;

namespace {

// The upload request as the front end hands it on: the parameter is the body.
nvrtest::CgiResult install(const nvrtest::DeviceRoot &dev, const std::string &param)
{
    nvrtest::CgiRequest req;
    req.method = "POST";
    req.path_info = "/7084";
    req.content_type = "application/json";
    req.body = param;
    return nvrtest::run_webcgi(dev, req);
}

} // namespace

TEST_F(NetworkTest, CertificateOrderFillsTheRecordAndPreparesTheDirectory)
{
    dev.write_file("/mnt/nand/ssl/demoCA/old.pem", "stale");
    daemon.reply(3316, i32_bytes(0));
    auto r = post("/7080", R"({"InstallType":0,"Validity":365,"startTime":"2024-01-01","endTime":"2025-01-01",
        "Country":"DEU","CommonName":"nvr.local","Password":"secret","Province":"By","Region":"Mu",
        "Organization":"Org","Company":"Co","Email":"a@b.c"})");
    EXPECT_EQ(r.body, "OK");
    Bytes p = daemon.messages(3316).at(0).payload;
    ASSERT_EQ(p.size(), 892u);
    EXPECT_EQ(i32_at(p, 0), 0);
    EXPECT_EQ(text_at(p, 4, 3), "DE");
    EXPECT_EQ(text_at(p, 7, 64), "nvr.local");
    EXPECT_EQ(p[71], 0);
    EXPECT_EQ(i32_at(p, 72), 365);
    EXPECT_EQ(text_at(p, 76, 16), "secret");
    EXPECT_EQ(text_at(p, 92, 64), "By");
    EXPECT_EQ(text_at(p, 156, 64), "Mu");
    EXPECT_EQ(text_at(p, 220, 64), "Org");
    EXPECT_EQ(text_at(p, 284, 64), "Co");
    EXPECT_EQ(text_at(p, 348, 64), "a@b.c");
    EXPECT_EQ(Bytes(p.begin() + 412, p.begin() + 860), Bytes(448, 0));
    EXPECT_EQ(text_at(p, 860, 16), "2024-01-01");
    EXPECT_EQ(text_at(p, 876, 16), "2025-01-01");

    EXPECT_FALSE(dev.exists("/mnt/nand/ssl/demoCA/old.pem"));
    EXPECT_EQ(dev.read_file("/mnt/nand/ssl/demoCA/serial"), "01\n");
    EXPECT_EQ(dev.read_file("/mnt/nand/ssl/demoCA/index.txt"), "");
    struct stat st;
    ASSERT_EQ(stat(dev.path("/mnt/nand/ssl/demoCA/newcerts").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // A request order carries no validity or times.
    daemon.clear();
    post("/7080", R"({"InstallType":1,"Validity":365,"startTime":"x","endTime":"y"})");
    p = daemon.messages(3316).at(0).payload;
    EXPECT_EQ(i32_at(p, 72), 0);
    EXPECT_EQ(text_at(p, 860, 16), "");
    EXPECT_EQ(text_at(p, 7, 64), "(null)");
    EXPECT_TRUE(logs().empty());
}

TEST_F(NetworkTest, CertificateStateFollowsTheFile)
{
    set_param_int(d(), "httpsenable", 1);
    Json gone(get("/7081").body);
    EXPECT_EQ(gone.i("enable"), 1);
    EXPECT_EQ(gone.s("checkfile"), "NOFILE");
    EXPECT_EQ(get_param_int(d(), "httpsenable", -1), 0);

    EXPECT_EQ(post("/7086", R"({"httpsenable":1})").body, "NOFILE");
    EXPECT_TRUE(daemon.messages().empty());

    dev.write_file("/mnt/nand/ssl/ssl_cert.pem", "CERT");
    ssl_params rec{};
    rec.type = SSL_PARAMS_CERT;
    strcpy(rec.country, "DE");
    strcpy(rec.common_name, "nvr");
    strcpy(rec.email, "e@x");
    strcpy(rec.dates, "then - later");
    write_ssl_params(d(), &rec);
    EXPECT_EQ(post("/7086", R"({"httpsenable":1})").body, "OK");
    EXPECT_EQ(daemon.messages(3322).at(0).payload, i32_bytes(1));
    EXPECT_EQ(get("/7087").body, R"({ "enable": 1 })");
    EXPECT_EQ(get("/7081").body, R"({ "enable": 1, "checkfile": "OK", "country": "DE", "common_name": "nvr", )"
                                 R"("email": "e@x", "dates": "then - later" })");

    // Deleting the certificate leaves the request in the tmp folder.
    dev.write_file("/mnt/nand/ssl/tmp/ssl_cert.csr", "REQ");
    dev.write_file("/mnt/nand/ssl/ssl_cert.csr", "OLD");
    daemon.clear();
    EXPECT_EQ(post("/7085", "").body, "OK");
    EXPECT_FALSE(dev.exists("/mnt/nand/ssl/ssl_cert.pem"));
    EXPECT_FALSE(dev.exists("/mnt/nand/ssl/ssl_cert.csr"));
    EXPECT_TRUE(dev.exists("/mnt/nand/ssl/tmp/ssl_cert.csr"));
    EXPECT_EQ(get_param_int(d(), "httpsenable", -1), 0);
    read_ssl_params(d(), &rec, SSL_PARAMS_CERT);
    EXPECT_STREQ(rec.common_name, " ");
    EXPECT_STREQ(rec.dates, " ");
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{3320, 3322}));
    EXPECT_EQ(daemon.messages(3322).at(0).payload, i32_bytes(0));
}

TEST_F(NetworkTest, RequestDownloadAndSubject)
{
    EXPECT_EQ(get("/7082").output, "Content-type: text/plain\r\n\r\nNotFile");
    EXPECT_EQ(get("/7089").body, R"({ "checkfile": "NOFILE" })");

    std::string csr(10000, 'r');
    csr += "end";
    dev.write_file("/mnt/nand/ssl/tmp/ssl_cert.csr", csr);
    ssl_params rec{};
    rec.type = SSL_PARAMS_REQUEST;
    strcpy(rec.country, "FR");
    strcpy(rec.common_name, "cam");
    write_ssl_params(d(), &rec);
    EXPECT_EQ(get("/7082").output, "Content-Type:application/octet-stream\r\n"
                                   "Content-Disposition: attachment; filename= ssl_cert.csr\r\n\r\n" +
                                       csr);
    EXPECT_EQ(get("/7089").body,
              R"({ "checkfile": "OK", "country_req": "FR", "common_name_req": "cam", "email_req": "" })");
    EXPECT_EQ(post("/7083", "").body, "OK");
    EXPECT_EQ(daemon.codes(), (std::vector<int32_t>{3317}));
}

TEST_F(NetworkTest, InstallTakesOnlyAnUploadUnderTmp)
{
    dev.add_stub("qxprofile");
    dev.write_file("/tmp/evil", "x");
    dev.write_file("/tmp/dir/cert.pem", "x");
    ASSERT_EQ(symlink(dev.path("/mnt/nand/app/qxdb.db").c_str(), dev.path("/tmp/link.pem").c_str()), 0);
    for (const char *param :
         {"", "/mnt/nand/app/qxdb.db", "/tmp/../mnt/nand/app/qxdb.db", "/tmp/dir/cert.pem", "/tmp/dir", "/tmp/..",
          "/tmp/", "/tmp/missing.pem", "/tmp/link.pem", "/tmp/evil\"; rm -rf /", "tmp/evil"}) {
        auto r = install(dev, param);
        EXPECT_EQ(r.output, "") << param;
    }
    EXPECT_TRUE(dev.calls("qxprofile").empty());
    EXPECT_TRUE(daemon.messages().empty());
    EXPECT_TRUE(dev.exists("/tmp/link.pem"));
    EXPECT_FALSE(dev.exists("/mnt/nand/ssl/ssl_cert.pem"));

    dev.write_file("/mnt/nand/ssl/ssl_cert.pem", "OLD");
    dev.write_file("/tmp/my cert.pem", "NEW");
    for (const auto &[status, answer] : {std::pair{1, "OK"}, std::pair{0, "Error"}}) {
        daemon.clear();
        daemon.reply(3318, i32_bytes(status));
        dev.write_file("/tmp/my cert.pem", "NEW");
        auto r = install(dev, "/tmp/my cert.pem");
        EXPECT_EQ(r.body, answer);
    }
    auto calls = dev.calls("qxprofile");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-i", dev.path("/tmp/my cert.pem")}));
    EXPECT_EQ(dev.read_file("/mnt/nand/ssl/ssl_cert.pem"), "NEW");
    EXPECT_EQ(dev.read_file("/mnt/nand/ssl/ssl_cert_save.pem"), "NEW");
    EXPECT_FALSE(dev.exists("/tmp/my cert.pem"));
    EXPECT_EQ(daemon.messages(3318).at(0).payload.size(), 0u);
}

TEST_F(NetworkTest, CertificateFolderIsNeverOpenToOthers)
{
    // The certificate tool writes its key and certificate while it handles
    // the order, with the modes its own umask gives; a CA key may carry any
    // name. A link in the folder leads to a file of the store.
    dev.write_file("/mnt/nand/app/keep.db", "db");
    chmod(dev.path("/mnt/nand/app/keep.db").c_str(), 0666);
    dev.write_file("/mnt/nand/ssl/ssl_cert.pem", "OLD");
    ASSERT_EQ(symlink(dev.path("/mnt/nand/app/keep.db").c_str(), dev.path("/mnt/nand/ssl/link").c_str()), 0);
    daemon.reply_with(3316, [this](const nvrtest::DaemonMessage &) {
        dev.write_file("/mnt/nand/ssl/ssl_key.pem", "-----BEGIN PRIVATE KEY-----\nk\n-----END PRIVATE KEY-----\n");
        dev.write_file("/mnt/nand/ssl/ssl_cert.pem", "CERT");
        dev.write_file("/mnt/nand/ssl/demoCA/private/ca.pem", "-----BEGIN RSA PRIVATE KEY-----\nk\n");
        return std::vector<nvrtest::DaemonReply>{nvrtest::reply_of(3316, i32_bytes(0))};
    });
    const std::string ssl = dev.path("/mnt/nand/ssl");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(post("/7080", R"({"InstallType":0})").body, "OK");
        EXPECT_EQ(nvrtest::file_mode(ssl) & S_IWOTH, 0u);
        for (const auto &entry : std::filesystem::recursive_directory_iterator(ssl)) {
            const std::string path = entry.path().string();
            if (entry.is_symlink())
                continue;
            EXPECT_EQ(nvrtest::file_mode(path) & S_IWOTH, 0u) << path;
        }
        for (const char *key : {"/ssl_key.pem", "/demoCA/private/ca.pem"})
            EXPECT_EQ(nvrtest::file_mode(ssl + key), 0640u) << key;
        // The certificate tool, running as another user, keeps its group's access.
        EXPECT_EQ(nvrtest::file_mode(ssl + "/ssl_cert.pem"), 0664u);
        EXPECT_EQ(nvrtest::file_mode(ssl + "/demoCA/serial"), 0664u);
        EXPECT_EQ(nvrtest::file_mode(ssl + "/demoCA/newcerts"), 0775u);
    }
    EXPECT_EQ(nvrtest::file_mode(dev.path("/mnt/nand/app/keep.db")), 0666u);
}

TEST_F(NetworkTest, InstallOnAFreshDeviceMakesTheFolderAndLeavesNothingInTmp)
{
    dev.add_stub("qxprofile");
    ASSERT_FALSE(dev.exists("/mnt/nand/ssl"));
    dev.write_file("/tmp/new.pem", "NEW");
    daemon.reply(3318, i32_bytes(1));
    EXPECT_EQ(install(dev, "/tmp/new.pem").body, "OK");
    EXPECT_EQ(dev.read_file("/mnt/nand/ssl/ssl_cert.pem"), "NEW");
    EXPECT_FALSE(dev.exists("/tmp/new.pem"));
    EXPECT_FALSE(dev.exists("/mnt/nand/ssl/ssl_cert_save.pem"));
}

TEST_F(NetworkTest, InstallThatCannotBeDoneAnswersTheErrorAndDropsTheUpload)
{
    dev.add_stub("qxprofile");
    struct Case {
        const char *what;
        void (*setup)(const nvrtest::DeviceRoot &);
        const char *kept; // the certificate folder's file that must survive, or nullptr
    };
    const Case cases[] = {
        {"no folder can be made",
         [](const nvrtest::DeviceRoot &d) { d.write_file("/mnt/nand/ssl", "a file in the folder's place"); }, nullptr},
        {"the old certificate cannot be kept aside",
         [](const nvrtest::DeviceRoot &d) {
             d.write_file("/mnt/nand/ssl/ssl_cert.pem", "OLD");
             mkdir(d.path("/mnt/nand/ssl/ssl_cert_save.pem").c_str(), 0755);
         },
         "/mnt/nand/ssl/ssl_cert.pem"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dev.path("/mnt/nand/ssl"));
        c.setup(dev);
        daemon.clear();
        daemon.reply(3318, i32_bytes(1));
        dev.write_file("/tmp/new.pem", "NEW");
        EXPECT_EQ(install(dev, "/tmp/new.pem").output, std::string("Content-type: text/plain\r\n\r\n") + TEXT_ERROR);
        EXPECT_FALSE(dev.exists("/tmp/new.pem"));
        EXPECT_TRUE(daemon.messages().empty());
        if (c.kept) {
            EXPECT_EQ(dev.read_file(c.kept), "OLD");
        }
    }
}
