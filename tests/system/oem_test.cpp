// The OEM package: a sealed zip archive unpacked into "/mnt/nand2" only when
// every member stays there.

#include "tests/support/emulator.h"
#include "tests/system/maint_fixture.h"

#include "platform/runner.h"

#include <cstdint>
#include <unistd.h>

using namespace nvrtest;

namespace systest {
namespace {

// One archive member; a mode of 040755 makes it a folder and 0120777 a link whose data is its
// target.
struct Member {
    std::string name;
    std::string data;
    uint32_t unix_mode = 0100644;
};

// The reflected CRC-32 with polynomial 0xEDB88320, started and finished inverted, as zip records
// for each member.
uint32_t crc32_of(const std::string &data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Appends the low bytes of v, least significant first, as zip stores its numbers.
void le(std::string &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(v >> (8 * i));
}

// A zip archive of stored members, made by a Unix system.
std::string zip_of(const std::vector<Member> &members)
{
    // body gathers each local header with its data; dir gathers the central directory entries,
    // each pointing back at its local header by offset.
    std::string body, dir;
    for (const Member &m : members) {
        const uint32_t offset = static_cast<uint32_t>(body.size());
        const uint32_t crc = crc32_of(m.data);
        le(body, 0x04034b50, 4);
        // Version 10 needed, no flags, method 0 (stored), zero time and date; both sizes are the
        // data size because nothing is compressed.
        le(body, 10, 2);
        le(body, 0, 2);
        le(body, 0, 2);
        le(body, 0, 4);
        le(body, crc, 4);
        le(body, static_cast<uint32_t>(m.data.size()), 4);
        le(body, static_cast<uint32_t>(m.data.size()), 4);
        le(body, static_cast<uint32_t>(m.name.size()), 2);
        le(body, 0, 2);
        body += m.name + m.data;
        le(dir, 0x02014b50, 4);
        le(dir, 0x031e, 2); // made by Unix
        le(dir, 10, 2);
        le(dir, 0, 2);
        le(dir, 0, 2);
        le(dir, 0, 4);
        le(dir, crc, 4);
        le(dir, static_cast<uint32_t>(m.data.size()), 4);
        le(dir, static_cast<uint32_t>(m.data.size()), 4);
        le(dir, static_cast<uint32_t>(m.name.size()), 2);
        le(dir, 0, 2);
        le(dir, 0, 2);
        le(dir, 0, 2);
        le(dir, 0, 2);
        // The Unix mode sits in the high 16 bits of the external attributes, which is what marks a
        // folder or a link.
        le(dir, m.unix_mode << 16, 4);
        le(dir, offset, 4);
        dir += m.name;
    }
    std::string zip = body + dir;
    // End record: disk numbers 0, the entry count twice, the directory's size, its offset (the
    // size of body), and no comment.
    le(zip, 0x06054b50, 4);
    le(zip, 0, 2);
    le(zip, 0, 2);
    le(zip, static_cast<uint32_t>(members.size()), 2);
    le(zip, static_cast<uint32_t>(members.size()), 2);
    le(zip, static_cast<uint32_t>(dir.size()), 4);
    le(zip, static_cast<uint32_t>(body.size()), 4);
    le(zip, 0, 2);
    return zip;
}

class OemTest : public MaintTest {
protected:
    // The package tools/mkoem makes of the archive with the key.
    std::string package(const std::string &archive, const std::string &key)
    {
        // Made beside the device root, not in it.
        const std::string zip = dev.stub_dir() + "/../pkg.zip", out = dev.stub_dir() + "/../pkg.b64";
        FILE *f = fopen(zip.c_str(), "wb");
        // A failed write is only flagged; mkoem then runs on whatever file exists.
        EXPECT_TRUE(f && fwrite(archive.data(), 1, archive.size(), f) == archive.size() && fclose(f) == 0);
        // mkoem gets the key, the zip and the output path, run through emulated().
        const std::vector<std::string> words = emulated({bin_path("mkoem"), key, zip, out});
        std::vector<const char *> argv;
        for (const std::string &w : words)
            argv.push_back(w.c_str());
        argv.push_back(nullptr);
        EXPECT_EQ(run_command(argv.data()), 0);
        // The package is the text mkoem writes to pkg.b64.
        return file_text(out);
    }

    CgiResult send(const std::string &pkg, const std::string &query) { return upload("/oem", "oem.bin", pkg, query); }

    static constexpr const char *kKey = "0123456789abcdef0123456789abcdef";
};

TEST_F(OemTest, PackageIsUnpackedIntoTheOemFolder)
{
    // A folder member "www/" and a file inside it check that nested paths unpack.
    const std::string pkg =
        package(zip_of({{"logo.png", "PNG"}, {"www/", "", 040755}, {"www/title.txt", "Brand"}}), kKey);
    // The key travels in the query as "aes=".
    expect_text(send(pkg, std::string("aes=") + kKey + "&lang=en"), "OK");
    EXPECT_EQ(dev.read_file("/mnt/nand2/logo.png"), "PNG");
    EXPECT_EQ(dev.read_file("/mnt/nand2/www/title.txt"), "Brand");
    // On success the marker file oem_upload appears and /tmp is left empty, the received zip
    // included.
    EXPECT_TRUE(dev.exists("/mnt/nand2/oem_upload"));
    EXPECT_FALSE(dev.exists("/tmp/oem.zip"));
    EXPECT_EQ(dev.list_dir("/tmp"), std::vector<std::string>{});
}

TEST_F(OemTest, UnzipRunsFromAnArgumentVector)
{
    dev.add_stub("unzip", "exit 0");
    expect_text(send(package(zip_of({{"a.txt", "A"}}), "k"), "x=1&aes=k"), "OK");
    // The destination is passed with a trailing '/'.
    EXPECT_EQ(dev.calls("unzip"), (std::vector<std::vector<std::string>>{
                                      {"-o", dev.path("/tmp/oem.zip"), "-d", dev.path("/mnt/nand2") + "/"}}));

    // An archive unzip cannot unpack is no success.
    ASSERT_EQ(unlink(dev.path("/mnt/nand2/oem_upload").c_str()), 0);
    dev.add_stub("unzip", "exit 9");
    // A nonzero unzip exit answers "ERROR", leaves no marker and still deletes the zip.
    expect_text(send(package(zip_of({{"a.txt", "A"}}), "k"), "aes=k"), "ERROR");
    EXPECT_FALSE(dev.exists("/mnt/nand2/oem_upload"));
    EXPECT_FALSE(dev.exists("/tmp/oem.zip"));
}

TEST_F(OemTest, MembersLeavingTheFolderRefuseTheWholeArchive)
{
    dev.add_stub("unzip", "exit 0");
    // Each archive has one member leaving /mnt/nand2: a parent reference, an absolute path, a
    // climb inside a path, the same with backslashes, a bare "..", and a link out followed by a
    // member through it.
    const std::vector<Member> bad[] = {
        {{"ok.txt", "1"}, {"../x", "evil"}},
        {{"/x", "evil"}},
        {{"a/../../x", "evil"}},
        {{"a\\..\\..\\x", "evil"}},
        {{"ok.txt", "1"}, {"..", ""}},
        {{"link", "/etc", 0120777}, {"link/passwd", "evil"}},
    };
    const std::set<std::string> before = tree();
    for (const auto &members : bad) {
        SCOPED_TRACE(members.back().name);
        expect_text(send(package(zip_of(members), kKey), std::string("aes=") + kKey), "ERROR");
    }
    // unzip is never called, so the members are checked before anything is unpacked.
    EXPECT_TRUE(dev.calls("unzip").empty());
    EXPECT_EQ(dev.list_dir("/mnt/nand2"), std::vector<std::string>{});
    EXPECT_FALSE(dev.exists("/tmp/oem.zip"));
    EXPECT_EQ(added_outside_tmp(before).size(), 0u);
}

TEST_F(OemTest, KeysAndPackagesThatDoNotOpen)
{
    dev.add_stub("unzip", "exit 0");
    const std::string pkg = package(zip_of({{"a.txt", "A"}}), kKey);
    struct Case {
        const char *what;
        std::string pkg, query, answer;
    } cases[] = {
        {"no key", pkg, "key=1", "ERROR"},
        {"wrong key", pkg, "aes=0123456789abcdef0123456789abcdeX", "ERROR"},
        {"empty key", pkg, "aes=&x=1", "ERROR"},
        {"key ends at the next member", package(zip_of({{"a.txt", "A"}}), "k"), "aes=k&y=2", "OK"},
        {"key cut at 32", pkg, std::string("aes=") + kKey + "EXTRA", "OK"},
        {"not Base64", "!!not base64!!", std::string("aes=") + kKey, "ERROR"},
        {"empty file", "", std::string("aes=") + kKey, "ERROR"},
        {"a changed byte", pkg.substr(0, 20) + (pkg[20] == 'A' ? 'B' : 'A') + pkg.substr(21),
         std::string("aes=") + kKey, "ERROR"},
    };
    // The key is read up to the next '&' and only its first 32 characters count; only the two "OK"
    // cases reach unzip.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_text(send(c.pkg, c.query), c.answer);
    }
    EXPECT_EQ(dev.calls("unzip").size(), 2u);
    EXPECT_TRUE(daemon.codes().empty());
}

} // namespace
} // namespace systest
