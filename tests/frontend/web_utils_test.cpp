// Answers, headers, the trace and the small helpers, in process.

#include "frontend/cgi.h"
#include "frontend/web_utils.h"
#include "tests/support/proc_root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Captures what is written to cgiOut during fn.
template <typename Fn>
std::string captured(Fn fn)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *mem = open_memstream(&buf, &len);
    cgiOut = mem;
    fn();
    // open_memstream sets buf and len only on a flush or close, so the stream is closed before buf
    // is read. cgiOut is reset so that nothing writes to the freed stream.
    fclose(mem);
    cgiOut = nullptr;
    std::string out(buf, len);
    free(buf);
    return out;
}

// The text with every digit turned into '9', to compare texts that hold
// times and numbers by their shape.
std::string shape(std::string text)
{
    // Turns "12:05:33" into "99:99:99", for example.
    for (char &c : text)
        if (c >= '0' && c <= '9')
            c = '9';
    return text;
}

} // namespace

// Type 0 adds a plain-text header, type 1 a JSON header, and type 2 writes the text as given. A
// null text returns -1 and writes nothing, and an error type outside 0 and 1 writes nothing.
TEST(Answers, HeadersAndErrorTexts)
{
    EXPECT_EQ(captured([] { cgi_writeback_webserver(0, "OK"); }), "Content-type: text/plain\r\n\r\nOK");
    EXPECT_EQ(captured([] { cgi_writeback_webserver(1, "{}"); }), "Content-type: application/json\r\n\r\n{}");
    EXPECT_EQ(captured([] { cgi_writeback_webserver(2, "raw"); }), "raw");
    EXPECT_EQ(captured([] { EXPECT_EQ(cgi_writeback_webserver(0, nullptr), -1); }), "");
    EXPECT_EQ(captured([] { cgi_error_to_webserver(0); }), "Content-type: text/plain\r\n\r\nCGI ERROR");
    EXPECT_EQ(captured([] { cgi_error_to_webserver(1); }),
              "Content-type: application/json\r\n\r\n{status:\"CGI ERROR\"}");
    EXPECT_EQ(captured([] { cgi_error_to_webserver(5); }), "");
}

TEST(Answers, CookieAndLocationHeaders)
{
    std::string cookie = captured([] { cgiHeaderCookieSetString("sid", "123", 3600, "/", "10.0.0.1"); });
    // The expiry is now + seconds in UTC.
    time_t when = time(nullptr) + 3600;
    struct tm gt;
    gmtime_r(&when, &gt);
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char expect[160];
    snprintf(expect, sizeof expect, "Set-Cookie: sid=123; domain=10.0.0.1; expires=%s, %02d-%s-%04d ", days[gt.tm_wday],
             gt.tm_mday, months[gt.tm_mon], gt.tm_year + 1900);
    EXPECT_EQ(cookie.substr(0, strlen(expect)), expect);
    EXPECT_EQ(shape(cookie.substr(strlen(expect))), "99:99:99 GMT; path=/\r\n");
    // A max age of 0 still writes an expires attribute; only its start is checked.
    EXPECT_EQ(captured([] { cgiHeaderCookieSetInteger("n", -5, 0, "/a", "d"); }).substr(0, 30),
              "Set-Cookie: n=-5; domain=d; ex");
    EXPECT_EQ(captured([] { cgiHeaderLocation("/index.html"); }), "Location: /index.html\r\n\r\n");
}

TEST(Cookie, CurrentUserName)
{
    struct Case {
        const char *cookie;
        int rc;
        const char *name;
    };
    const Case cases[] = {
        {"lang=en; userName=admin; sessionId=5", 0, "admin"},
        {"lang=en; userName=op1", 0, "op1"},
        {"lang=en; sessionId=5", -1, ""},
        {"userName", 0, ""},
        {"", -1, ""},
    };
    for (const Case &c : cases) {
        cgiCookie = c.cookie;
        // The buffer starts as "junk", so an empty result shows that the name is cleared even when
        // the call fails. "userName" without '=' still returns 0.
        char buf[64] = "junk";
        EXPECT_EQ(get_current_username(buf, sizeof buf), c.rc) << c.cookie;
        EXPECT_STREQ(buf, c.name) << c.cookie;
    }
    cgiCookie = "userName=abcdefghij";
    char small[5];
    // The name is cut to fit the buffer with its terminator: 5 bytes hold "abcd".
    EXPECT_EQ(get_current_username(small, sizeof small), 0);
    EXPECT_STREQ(small, "abcd");
    cgiCookie = "";
}

TEST(Trace, LineFormat)
{
    const nvrtest::DeviceRoot &dev = proc_root();
    std::string before = dev.read_file("/mnt/nand/cgi_log.txt");
    ASSERT_EQ(cgi_log("users.c", 42, "on_add_user", "added %s (%d)", "op", 3), 0);
    std::string log = dev.read_file("/mnt/nand/cgi_log.txt");
    std::string added = log.substr(before.size());
    // The date, time and line number vary, so the line is compared by shape.
    EXPECT_EQ(shape(added), "[kaldo debug] 9999-99-99 99:99:99  users.c:99 in on_add_user: added op (9)\n");
    // A message far beyond the limit is cut, the line still ends the record.
    std::string big(5000, 'm');
    cgi_log("f.c", 1, "f", "%s", big.c_str());
    std::string last = dev.read_file("/mnt/nand/cgi_log.txt").substr(log.size());
    // The 5000-character message is cut, leaving a record of 2047 bytes.
    EXPECT_EQ(last.size(), 2047u);
}

TEST(Files, HelpersUseSystemCallsOnRootedPaths)
{
    const nvrtest::DeviceRoot &dev = proc_root();
    dev.write_file("/tmp/a b;touch x", "1");
    // The space and ';' belong to the path: the file is found and deleted, and no "/tmp/x" is
    // made.
    EXPECT_EQ(IsFileExisted("/tmp/a b;touch x"), 0);
    EXPECT_EQ(IsFileExisted("/tmp/none"), -1);
    EXPECT_EQ(IsFileExisted(""), -1);
    EXPECT_EQ(IsFileExisted(nullptr), -1);
    EXPECT_EQ(IsDirExisted("/tmp"), 0);
    EXPECT_EQ(IsDirExisted("/tmp/a b;touch x"), -1);
    ASSERT_EQ(symlink(dev.path("/tmp").c_str(), dev.path("/mnt/tmplink").c_str()), 0);
    // A symlink to a directory is not counted as a directory.
    EXPECT_EQ(IsDirExisted("/mnt/tmplink"), -1);

    EXPECT_EQ(DeleteFile("/tmp/a b;touch x"), 0);
    EXPECT_FALSE(dev.exists("/tmp/a b;touch x"));
    EXPECT_FALSE(dev.exists("/tmp/x"));
    EXPECT_EQ(DeleteFile(nullptr), -1);

    dev.write_file("/dev/shm/m", "move me");
    // Moving into a directory keeps the file's name, and a full destination path renames the file.
    EXPECT_EQ(RemoveFile("/dev/shm/m", "/tmp"), 0);
    EXPECT_EQ(dev.read_file("/tmp/m"), "move me");
    EXPECT_EQ(RemoveFile("/tmp/m", "/tmp/n"), 0);
    EXPECT_EQ(dev.read_file("/tmp/n"), "move me");
    EXPECT_FALSE(dev.exists("/tmp/m"));
    EXPECT_EQ(RemoveFile(nullptr, "/tmp/n"), -1);
    // A move that does not happen is reported, and the source stays.
    EXPECT_EQ(RemoveFile("/tmp/none", "/tmp/n2"), -1);
    // A missing destination directory fails the move and leaves the source in place.
    EXPECT_EQ(RemoveFile("/tmp/n", "/mnt/no/such/n"), -1);
    EXPECT_EQ(dev.read_file("/tmp/n"), "move me");
}

TEST(Files, LockIsExclusiveAcrossProcesses)
{
    const nvrtest::DeviceRoot &dev = proc_root();
    EXPECT_EQ(file_lock(nullptr), -1);
    int fd = file_lock("/tmp/cgilockfile");
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(dev.exists("/tmp/cgilockfile"));
    pid_t pid = fork();
    // The child opens the same file and tries a nonblocking write lock. It exits with 1 if it gets
    // the lock and 0 if it is refused.
    if (pid == 0) {
        int other = open(dev.path("/tmp/cgilockfile").c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        _exit(fcntl(other, F_SETLK, &fl) == 0 ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a second process took the lock";
    EXPECT_EQ(file_unlock(fd), 0);
    // A negative descriptor is returned as given.
    EXPECT_EQ(file_unlock(-3), -3);
}
