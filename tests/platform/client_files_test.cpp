// Client-named files: which names a folder takes, what they may open, and
// the copy that never leaves half a file.

#include "platform/client_files.h"
#include "tests/support/file_text.h"
#include "tests/support/proc_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of the device root holding one of everything a name can meet:
// a file, a folder, a FIFO, a link that stays inside and one that leads out.
const nvrtest::DeviceRoot &box()
{
    static const nvrtest::DeviceRoot &dev = []() -> const nvrtest::DeviceRoot & {
        const nvrtest::DeviceRoot &d = proc_root();
        d.write_file("/srv/box/a.pem", "A");
        d.write_file("/srv/box/..x", "dots");
        d.write_file("/srv/secret", "S");
        mkdir(d.path("/srv/box/sub").c_str(), 0755);
        mkfifo(d.path("/srv/box/fifo").c_str(), 0644);
        symlink(d.path("/srv/secret").c_str(), d.path("/srv/box/out").c_str());
        symlink("a.pem", d.path("/srv/box/in").c_str());
        symlink("../secret", d.path("/srv/box/up").c_str());
        return d;
    }();
    return dev;
}

// The bytes behind a descriptor (closed), or "-" for -1.
std::string read_all(int fd)
{
    if (fd < 0)
        return "-";
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
}

} // namespace

TEST(ClientFiles, NamesAndWhatTheyOpen)
{
    box();
    struct Case {
        std::string name;
        bool plain;
        std::string refused_links; // what open_in_folder reads, "-" for nothing
        std::string inside_links;
        bool regular;
    };
    const Case cases[] = {
        {"a.pem", true, "A", "A", true},
        {"..x", true, "dots", "dots", true}, // dots inside a name lead nowhere
        {"", false, "-", "-", false},
        {".", false, "-", "-", false},
        {"..", false, "-", "-", false},
        {"sub/../a.pem", false, "-", "-", false},
        {"../secret", false, "-", "-", false},
        {box().path("/srv/secret"), false, "-", "-", false},
        {"/a.pem", false, "-", "-", false},
        {std::string("a.pem\0/../../secret", 19), false, "-", "-", false},
        {std::string(256, 'x'), false, "-", "-", false},
        {std::string(255, 'x'), true, "-", "-", false}, // the longest name: simply missing
        {"missing", true, "-", "-", false},
        {"sub", true, "-", "-", false},
        {"fifo", true, "-", "-", false}, // refused at once, not waited on
        {"out", true, "-", "-", false},  // a link to a file outside
        {"up", true, "-", "-", false},   // a relative link to outside
        {"in", true, "-", "A", false},   // a link that stays inside
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        EXPECT_EQ(plain_file_name(c.name), c.plain);
        EXPECT_EQ(read_all(open_in_folder("/srv/box", c.name)), c.refused_links);
        EXPECT_EQ(read_all(open_in_folder("/srv/box", c.name, FolderLinks::inside)), c.inside_links);
        EXPECT_EQ(regular_file_in_folder("/srv/box", c.name), c.regular);
    }
    EXPECT_EQ(open_in_folder(nullptr, "a.pem"), -1);
    EXPECT_EQ(open_in_folder("/srv/none", "a.pem"), -1);
    EXPECT_FALSE(regular_file_in_folder("/srv/box/a.pem", "x"));
}

TEST(ClientFiles, FolderRules)
{
    box();
    struct Case {
        const char *name;
        unsigned rules;
        bool plain;
    };
    const Case cases[] = {
        {"en", NAME_NO_DOTS_OR_BACKSLASH, true},
        {"en-US.json", NAME_NO_DOTS_OR_BACKSLASH, true},
        {"..x", NAME_NO_DOTS_OR_BACKSLASH, false},
        {"a..b", NAME_NO_DOTS_OR_BACKSLASH, false},
        {"..\\..\\x", NAME_NO_DOTS_OR_BACKSLASH, false},
        {"a\\b", NAME_NO_DOTS_OR_BACKSLASH, false},
        {"a\\b", NAME_PLAIN, true},
        {".export", NAME_NOT_HIDDEN, false},
        {".export", NAME_PLAIN, true},
        {"up.bin", NAME_NOT_HIDDEN, true},
        {".", NAME_NOT_HIDDEN, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain_file_name(c.name, c.rules), c.plain);
    }
    // A folder's rule holds when the file is opened too.
    EXPECT_EQ(read_all(open_in_folder("/srv/box", "..x", FolderLinks::inside, NAME_NO_DOTS_OR_BACKSLASH)), "-");
}

TEST(ClientFiles, PathsInsideOneFolder)
{
    const nvrtest::DeviceRoot &dev = box();
    struct Case {
        const char *path;
        const char *name;
    };
    const Case cases[] = {
        {"/tmp/a.pem", "a.pem"}, {"/tmp/my cert.pem", "my cert.pem"},
        {"/tmp/", ""},           {"/tmp", ""},
        {"/tmpx/a", ""},         {"/tmp//a", ""},
        {"/tmp/a/b", ""},        {"/tmp/..", ""},
        {"/tmp/.", ""},          {"/tmp/../mnt/nand/app/qxdb.db", ""},
        {"tmp/a", ""},           {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(name_in_folder(c.path, "/tmp"), c.name);
    }

    dev.write_file("/tmp/up.pem", "U");
    mkdir(dev.path("/tmp/updir").c_str(), 0755);
    symlink(dev.path("/srv/secret").c_str(), dev.path("/tmp/uplink").c_str());
    EXPECT_EQ(upload_name("/tmp/up.pem"), "up.pem");
    for (const char *path : {"/tmp/uplink", "/tmp/updir", "/tmp/none", "/srv/box/a.pem", "/tmp/../srv/secret"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(upload_name(path), "");
    }
}

TEST(ClientFiles, CopyIsWholeOrNothing)
{
    const nvrtest::DeviceRoot &dev = box();
    mkdir(dev.path("/srv/copy").c_str(), 0755);
    const std::string big(200000, 'b');
    dev.write_file("/srv/copy/src", big);
    chmod(dev.path("/srv/copy/src").c_str(), 0640);
    auto leftovers = [&dev] {
        std::vector<std::string> names = dev.list_dir("/srv/copy");
        std::sort(names.begin(), names.end());
        return names;
    };

    // The source's mode, or the one asked for.
    ASSERT_EQ(copy_file(dev.path("/srv/copy/src"), dev.path("/srv/copy/same")), 0);
    EXPECT_EQ(dev.read_file("/srv/copy/same"), big);
    EXPECT_EQ(nvrtest::file_mode(dev.path("/srv/copy/same")), 0640u);
    ASSERT_EQ(copy_file(dev.path("/srv/copy/src"), dev.path("/srv/copy/same"), 0644), 0);
    EXPECT_EQ(nvrtest::file_mode(dev.path("/srv/copy/same")), 0644u);

    // A link at the target is replaced; its file outside stays as it was.
    symlink(dev.path("/srv/secret").c_str(), dev.path("/srv/copy/link").c_str());
    ASSERT_EQ(copy_file(dev.path("/srv/copy/src"), dev.path("/srv/copy/link"), 0644), 0);
    EXPECT_EQ(dev.read_file("/srv/secret"), "S");
    EXPECT_EQ(dev.read_file("/srv/copy/link"), big);

    // Failures leave the target as it was and no temporary file.
    dev.write_file("/srv/copy/kept", "old");
    mkdir(dev.path("/srv/copy/dir").c_str(), 0755);
    mkfifo(dev.path("/srv/copy/fifo").c_str(), 0644);
    symlink(dev.path("/srv/secret").c_str(), dev.path("/srv/copy/from_link").c_str());
    const auto before = leftovers();
    struct Case {
        const char *from;
        const char *to;
    };
    const Case failures[] = {
        {"/srv/copy/from_link", "/srv/copy/kept"}, {"/srv/copy/fifo", "/srv/copy/kept"},
        {"/srv/copy/none", "/srv/copy/kept"},      {"/srv/copy/dir", "/srv/copy/kept"},
        {"/srv/copy/src", "/srv/copy/dir"},        {"/srv/copy/src", "/srv/copy/no/such"},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        errno = 0;
        EXPECT_EQ(copy_file(dev.path(c.from), dev.path(c.to), 0644), -1);
        EXPECT_NE(errno, 0);
        EXPECT_EQ(dev.read_file("/srv/copy/kept"), "old");
        EXPECT_EQ(leftovers(), before);
    }
}
