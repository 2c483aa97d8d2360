// Request intake through a real CGI process: body kinds, the multipart
// reader and the upload placement.

#include "tests/support/device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using nvrtest::CgiRequest;
using nvrtest::CgiResult;
using nvrtest::DeviceRoot;

namespace {

// Runs the program named by the build's ECHO_CGI under the given device root. Its body shows what
// the echo handler received.
CgiResult echo(const DeviceRoot &dev, const CgiRequest &req) { return nvrtest::run_program(dev, ECHO_CGI, req); }

// A POST whose path_info selects the request row. content_length keeps its default; some tests
// turn it off to set CONTENT_LENGTH themselves.
CgiRequest post(const std::string &name, const std::string &type, const std::string &body)
{
    CgiRequest r;
    r.method = "POST";
    r.path_info = name;
    r.content_type = type;
    r.body = body;
    return r;
}

// A multipart body with one file part and one plain field.
std::string upload_body(const std::string &boundary, const std::string &file_name, const std::string &data)
{
    // The file part comes first, then the plain field "note" with "hello", and the closing marker
    // ends the body. The data is followed by CRLF before the next boundary line, so the stored
    // file must not include that CRLF.
    return "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"file\"; filename=\"" + file_name +
           "\"\r\n" + "Content-Type: application/octet-stream\r\n\r\n" + data + "\r\n--" + boundary + "\r\n" +
           "Content-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n--" + boundary + "--\r\n";
}

CgiRequest upload(const std::string &name, const std::string &file_name, const std::string &data,
                  const std::string &query = "")
{
    CgiRequest r = post(name, "multipart/form-data; boundary=XyZ", upload_body("XyZ", file_name, data));
    r.query = query;
    return r;
}

std::string param_of(const CgiResult &r)
{
    // Takes the text between "param=[" and the next "]\n". For a body "param=[x]\n", a is 0 and b
    // is 8, so substr(7, 1) gives "x". If there is no param line, the handler never ran.
    size_t a = r.body.find("param=[");
    size_t b = r.body.find("]\n", a);
    return a == std::string::npos ? "(not dispatched)" : r.body.substr(a + 7, b - a - 7);
}

} // namespace

TEST(Intake, GetTurnsOnlyQuotesBackAndCutsTheQuery)
{
    DeviceRoot dev;
    CgiRequest r;
    r.path_info = "/echo";
    r.query = "%7B%22chn%22:1%7D";
    r.content_length = false;
    CgiResult res = echo(dev, r);
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.header, "Content-type: text/plain\r\n\r\n");
    // Only %22 is turned back into a quote; %7B and %7D stay encoded. A 1500-byte query then
    // reaches the handler cut to 1023 bytes.
    EXPECT_EQ(param_of(res), "%7B\"chn\":1%7D");

    r.query = std::string(1500, 'q');
    EXPECT_EQ(param_of(echo(dev, r)), std::string(1023, 'q'));
}

TEST(Intake, PostBodyKindsAndCuts)
{
    DeviceRoot dev;
    struct Case {
        const char *type;
        std::string body;
        std::string expect;
    };
    std::string lines;
    for (int i = 0; i < 200; i++)
        lines += "l" + std::to_string(i) + "\n";
    std::string first128;
    for (int i = 0; i < 128; i++)
        first128 += "l" + std::to_string(i) + "\n";
    // The type match ignores case and anything after ';'. A JSON body of 200 lines reaches the
    // handler as its first 128 lines, and 40000 bytes are cut to 30719.
    const Case cases[] = {
        {"application/json; charset=UTF-8", "{\"a\":1}", "{\"a\":1}"},
        {"APPLICATION/X-WWW-FORM-URLENCODED", "a=%22b%22", "a=%22b%22"},
        {"application/json", lines, first128},
        {"application/json", std::string(40000, 'x'), std::string(30719, 'x')},
    };
    for (const Case &c : cases) {
        CgiResult res = echo(dev, post("/echo", c.type, c.body));
        EXPECT_EQ(param_of(res), c.expect) << c.type;
    }
}

TEST(Intake, NothingIsDispatchedForOtherMethodsTypesAndUnknownNames)
{
    DeviceRoot dev;
    // Each case must end with status 0 and no output: a POST of an unaccepted type, a PUT, a name
    // in the wrong case, a name with a trailing space, an empty name and an unknown name. The
    // lowercase "/json" afterwards does answer, which shows the GET itself was not the reason.
    const CgiRequest cases[] = {
        post("/echo", "text/plain", "x"),
        [] {
            CgiRequest r;
            r.method = "PUT";
            r.path_info = "/echo";
            return r;
        }(),
        [] {
            CgiRequest r;
            r.path_info = "/JSON";
            return r;
        }(),
        [] {
            CgiRequest r;
            r.path_info = "/json ";
            return r;
        }(),
        [] {
            CgiRequest r;
            r.path_info = "";
            return r;
        }(),
        [] {
            CgiRequest r;
            r.path_info = "/nosuch";
            return r;
        }(),
    };
    for (const CgiRequest &c : cases) {
        CgiResult res = echo(dev, c);
        EXPECT_EQ(res.status, 0) << c.path_info;
        EXPECT_EQ(res.output, "") << c.path_info;
    }
    CgiRequest r;
    r.path_info = "/json";
    EXPECT_NE(echo(dev, r).output, "");
}

TEST(Intake, SharedHandlerNamesBothReachIt)
{
    DeviceRoot dev;
    // Two rows of the table point at the same handler, and each name must reach it.
    for (const char *name : {"/1009", "/1020"}) {
        CgiRequest r;
        r.path_info = name;
        r.query = "x";
        EXPECT_EQ(param_of(echo(dev, r)), "x") << name;
    }
}

TEST(Intake, UploadIsPlacedUnderTmpByItsBaseName)
{
    DeviceRoot dev;
    // The Windows-style path is cut to its base name backup.cfg. From the query, the text after
    // "param:" up to the next '&' is appended as " & xyz". The CRLF and "--" inside the data are
    // kept as file bytes.
    CgiResult res = echo(dev, upload("/1008", "C:\\cfg\\backup.cfg", "CFG\r\nDATA--", "a=1&param:xyz&b=2"));
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(param_of(res), "/tmp/backup.cfg & xyz");
    EXPECT_EQ(dev.read_file("/tmp/backup.cfg"), "CFG\r\nDATA--");
    // The plain field is still passed on as an entry, with empty file name, type and temp path.
    EXPECT_NE(res.body.find("entry name=[note] len=5 file=[] type=[] temp=[] value=[hello]"), std::string::npos)
        << res.body;

    // Without "param:" only the path; a second upload replaces the first.
    res = echo(dev, upload("/1008", "dir/backup.cfg", "two"));
    EXPECT_EQ(param_of(res), "/tmp/backup.cfg");
    EXPECT_EQ(dev.read_file("/tmp/backup.cfg"), "two");
    // No part file is left behind.
    for (const std::string &n : dev.list_dir("/tmp"))
        EXPECT_NE(n.rfind("cgic", 0), 0u) << n;
}

TEST(Intake, UploadNeverReplacesSystemFilesOrEscapesTmp)
{
    DeviceRoot dev;
    // The two protected names exist beforehand, and /tmp/link points to a file under /mnt/nand
    // that does not exist yet. Each listed upload name must give no answer, and afterwards the
    // files must still read "keep" and the link target must still be absent.
    dev.write_file("/tmp/.export_down_file", "keep");
    dev.write_file("/tmp/cgilockfile", "keep");
    mkdir(dev.path("/tmp/adir").c_str(), 0755);
    ASSERT_EQ(symlink(dev.path("/mnt/nand/target").c_str(), dev.path("/tmp/link").c_str()), 0);
    for (const char *name : {".export_down_file", "cgilockfile", "..", ".", "x/..", "adir", "link", "cgicAAAAAA"}) {
        CgiResult res = echo(dev, upload("/1008", name, "evil"));
        EXPECT_EQ(res.output, "") << name;
    }
    EXPECT_EQ(dev.read_file("/tmp/.export_down_file"), "keep");
    EXPECT_EQ(dev.read_file("/tmp/cgilockfile"), "keep");
    EXPECT_FALSE(dev.exists("/mnt/nand/target"));
    // A name made to look like a command stays a file name.
    const std::string odd = "$(touch pwned) a;b`touch pwned`.cfg";
    // The shell characters stay in a plain file name: the file is stored under exactly this name,
    // and no /pwned appears.
    CgiResult res = echo(dev, upload("/1008", odd, "data"));
    EXPECT_EQ(param_of(res), "/tmp/" + odd);
    EXPECT_EQ(dev.read_file("/tmp/" + odd), "data");
    EXPECT_FALSE(dev.exists("/pwned"));
}

TEST(Intake, TempPathRequestsKeepThePartFileUntilExit)
{
    DeviceRoot dev;
    // The /oem row keeps the part file. "/tmp/cgic" plus six characters is 15 characters, so
    // substr(0, 15) is that path and substr(15) is " & key=1". The file exists while the handler
    // runs and is gone after the process ends.
    CgiResult res = echo(dev, upload("/oem", "pkg.bin", "PKG", "key=1"));
    std::string p = param_of(res);
    ASSERT_EQ(p.size(), std::string("/tmp/cgicXXXXXX & key=1").size()) << p;
    EXPECT_EQ(p.substr(0, 9), "/tmp/cgic");
    EXPECT_EQ(p.substr(15), " & key=1");
    EXPECT_NE(res.body.find("temp=[" + p.substr(0, 15) + "] exists"), std::string::npos) << res.body;
    EXPECT_FALSE(dev.exists(p.substr(0, 15)));
}

TEST(Intake, PrestoredUploads)
{
    DeviceRoot dev;
    // "/1010" leaves the body alone entirely.
    CgiResult res = echo(dev, upload("/1010", "fw.bin", "FIRMWARE", "q=1"));
    EXPECT_EQ(param_of(res), "temp & q=1");
    EXPECT_EQ(res.body.find("entry"), std::string::npos);
    EXPECT_EQ(res.body.find("unread=0"), std::string::npos) << res.body;

    // Without any boundary line only the prestored names are dispatched.
    CgiRequest r = post("/6082", "multipart/form-data; boundary=XyZ", "no boundary here");
    r.query = "a";
    EXPECT_EQ(param_of(echo(dev, r)), "temp & a");
    r.path_info = "/1008";
    EXPECT_EQ(echo(dev, r).output, "");
}

TEST(Intake, MultipartHeaderRules)
{
    DeviceRoot dev;
    // An attachment part is skipped; its body is read as header lines up to
    // the boundary line, then the next part is parsed.
    std::string body = "preamble\r\n--B\r\nContent-Disposition: attachment; name=\"x\"\r\n\r\nk: v\r\n--B\r\n"
                       "Content-Disposition: form-data; name=\"file\"; filename=\"a:b.bin\"\r\n"
                       "Content-Type: \"image/png\"; q=1\r\n\r\nPNG\r\n--B--\r\n";
    CgiResult res = echo(dev, post("/oem", "multipart/form-data; boundary=B", body));
    EXPECT_NE(res.body.find("entry name=[file] len=3 file=[ab.bin] type=[image/png]"), std::string::npos) << res.body;
    EXPECT_EQ(res.body.find("name=[x]"), std::string::npos);

    // A partial marker inside the data is data.
    std::string data = "x\r\n--A\r\n-\r\n--";
    res = echo(dev, post("/6082", "multipart/form-data; boundary=B",
                         "--B\r\nContent-Disposition: form-data; name=\"v\"\r\n\r\n" + data + "\r\n--B--"));
    // The expected len is data.size(), so every byte of the partial markers must be kept as value.
    EXPECT_NE(res.body.find("len=" + std::to_string(data.size()) + " file=[] type=[] temp=[] value=[" + data + "]"),
              std::string::npos)
        << res.body;
}

TEST(Intake, ClientFileNameLimits)
{
    DeviceRoot dev;
    // A 128-byte client file name is refused and a 127-byte one is accepted.
    EXPECT_EQ(echo(dev, upload("/1008", std::string(128, 'n'), "x")).output, "");
    EXPECT_EQ(param_of(echo(dev, upload("/1008", std::string(127, 'n'), "x"))), "/tmp/" + std::string(127, 'n'));
    // A part without a file name is no upload.
    std::string body = "--B\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nv\r\n--B--\r\n";
    EXPECT_EQ(echo(dev, post("/1008", "multipart/form-data; boundary=B", body)).output, "");
}

TEST(Intake, BodyEndingInsideAPartFailsWithoutAnswer)
{
    DeviceRoot dev;
    // The body ends before any closing boundary. The process must fail, write nothing and leave
    // /tmp empty.
    std::string body = "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f\"\r\n\r\nhalf a file";
    CgiResult res = echo(dev, post("/oem", "multipart/form-data; boundary=B", body));
    EXPECT_NE(res.status, 0);
    EXPECT_EQ(res.output, "");
    EXPECT_TRUE(dev.list_dir("/tmp").empty());
}

TEST(Intake, ContentLengthBoundsTheMultipartRead)
{
    DeviceRoot dev;
    std::string body = upload_body("B", "f.bin", "DATA");
    CgiRequest r = post("/oem", "multipart/form-data; boundary=B", body + "TRAILING");
    r.content_length = false;
    r.env["CONTENT_LENGTH"] = std::to_string(body.size());
    CgiResult res = echo(dev, r);
    EXPECT_NE(res.body.find("len=4 file=[f.bin]"), std::string::npos) << res.body;
    // Standard input holds the body plus 8 bytes of "TRAILING", and 10 are left unread. So intake
    // consumed the body except the final "\r\n" after "--B--", and never read past CONTENT_LENGTH.
    EXPECT_NE(res.body.find("unread=10"), std::string::npos) << res.body;
}

TEST(Intake, UploadKindComesFromTheRequestRow)
{
    DeviceRoot dev;
    // "/unread" and "/part" are special only through the test table's rows.
    CgiRequest r = upload("/unread", "fw.bin", "FIRMWARE", "q=1");
    CgiResult res = echo(dev, r);
    EXPECT_EQ(param_of(res), "temp & q=1");
    EXPECT_EQ(res.body.find("entry"), std::string::npos) << res.body;
    EXPECT_NE(res.body.find("unread=" + std::to_string(r.body.size())), std::string::npos) << res.body;

    // The /part row acts like /oem: the part file is handed over, and /tmp is empty once the
    // process has ended.
    res = echo(dev, upload("/part", "pkg.bin", "PKG", "k=2"));
    std::string p = param_of(res);
    EXPECT_EQ(p.substr(0, 9), "/tmp/cgic") << p;
    EXPECT_EQ(p.substr(15), " & k=2") << p;
    EXPECT_TRUE(dev.list_dir("/tmp").empty());
}

TEST(Intake, UploadToAnUnknownNameLeavesNothingBehind)
{
    DeviceRoot dev;
    // Unknown names, a case variant and a trailing space all end with status 0 and no output. The
    // empty /tmp afterwards shows no upload was kept for them.
    for (const char *name : {"/nosuch", "/NOSUCH", "/1008 "}) {
        CgiResult res = echo(dev, upload(name, "drop.bin", "DATA"));
        EXPECT_EQ(res.status, 0) << name;
        EXPECT_EQ(res.output, "") << name;
    }
    EXPECT_TRUE(dev.list_dir("/tmp").empty());
}
