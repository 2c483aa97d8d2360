// The packet capture: "/8005" starts tcpdump and its watchdog in the
// background, "/8006" stops it, "/8007" downloads the capture as one archive.
// tcpdump, killall and the watchdog are stubs; tar is the real one.

#include "tests/status/status_fixture.h"

#include "platform/net.h"
#include "platform/net_query.h"
#include "platform/runner.h"

#include <json-c/json.h>
#include <sys/stat.h>

#include <chrono>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace statustest;

namespace {

using Calls = std::vector<std::vector<std::string>>;

// Mount directory that the start requests name. SetUp puts keep.txt here to show that only capture
// files get removed.
const char *const kDir = "/mnt/sda1";

// Directory listings come in no fixed order, so tests compare them sorted.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

class CaptureTest : public StatusTest {
protected:
    // Sets up stubs for killall and tcpdump, a file that must survive cleanup, and an executable
    // watchdog script that appends each argument line to its own calls file.
    void SetUp() override
    {
        add_marking_stub("killall");
        add_marking_stub("tcpdump");
        dev.write_file(std::string(kDir) + "/keep.txt", "keep");
        // The watchdog is a device program: its calls go to a file of its own.
        dev.write_file("/www/webmonitor", "#!/bin/sh\necho \"$@\" >> '" + dev.path("/tmp/webmonitor.calls") + "'\n");
        // Without the execute bit the script could not run as a program.
        chmod(dev.path("/www/webmonitor").c_str(), 0755);
    }

    // A background program ends in its own time: its stub leaves a mark once
    // its call is recorded whole.
    void add_marking_stub(const std::string &name)
    {
        // Each finished call appends one newline to /tmp/<name>.done, so the file's size counts
        // finished calls.
        dev.add_stub(name, "echo >> '" + dev.path("/tmp/" + name + ".done") + "'");
    }
    // Waits for at least n marks or 10 seconds, then returns the calls either way, so a timeout
    // shows as a failed comparison rather than a hang.
    Calls await_calls(const std::string &stub, size_t n = 1)
    {
        const std::string mark = "/tmp/" + stub + ".done";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((!dev.exists(mark) || dev.read_file(mark).size() < n) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // polled: a background program
        return dev.calls(stub);
    }
    // The file counts as whole only once it ends in a newline, so a half-written echo line is
    // never read. A timeout gives an empty string.
    std::string await_watchdog()
    {
        const char *calls = "/tmp/webmonitor.calls";
        auto whole = [&] {
            return dev.exists(calls) && !dev.read_file(calls).empty() && dev.read_file(calls).back() == '\n';
        };
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!whole() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // polled: a background program
        return whole() ? dev.read_file(calls) : "";
    }
};

// The addresses of lo as the request finds them.
std::string own_hosts()
{
    // Builds the filter head the page is expected to use: host and the IPv4 address of lo. If the
    // IPv6 lookup at index 0 or else 1 succeeds, it adds || host and that address.
    IfNetConf conf{};
    if_get_netconf("lo", &conf);
    std::string hosts = std::string("host ") + conf.addr;
    char v6[64] = "", prefix[16] = "";
    if (net_get_ipv6_ifaddr(0, "lo", v6, sizeof v6, prefix, sizeof prefix) == 0 ||
        net_get_ipv6_ifaddr(1, "lo", v6, sizeof v6, prefix, sizeof prefix) == 0)
        hosts += std::string(" || host ") + v6;
    return hosts;
}

} // namespace

TEST_F(CaptureTest, StartRemovesOldCapturesAndRunsTheRingOfTwoFiles)
{
    dev.write_file(std::string(kDir) + "/rvpcap-20240101000000", "old");
    dev.write_file(std::string(kDir) + "/rvpcap-20240101000000.pcap1", "old");
    // The trailing slash of mntPath is dropped in the answer's dirPath.
    auto r = post("/8005", R"({"nic":"lo","ip":"10.0.0.5","port":"554","mntPath":"/mnt/sda1/"})");

    const size_t at = r.body.find("rvpcap-");
    ASSERT_NE(at, std::string::npos) << r.body;
    // 21 characters: the 7 of rvpcap- and 14 digits, which the next check confirms from position 7
    // on.
    const std::string name = r.body.substr(at, 21);
    ASSERT_EQ(name.find_first_not_of("0123456789", 7), std::string::npos) << r.body;
    expect_json(r, R"({"dirPath":"/mnt/sda1","fileName":")" + name + R"("})");
    // Both old capture files are gone while keep.txt stays.
    EXPECT_EQ(sorted(dev.list_dir(kDir)), (std::vector<std::string>{"keep.txt"}));
    // Any earlier tcpdump and watchdog are killed first, in that order.
    EXPECT_EQ(await_calls("killall", 2), (Calls{{"tcpdump"}, {"webmonitor"}}));

    Calls tcpdump = await_calls("tcpdump");
    // -W 2 with -C 25 keeps a ring of two files. The filter joins the interface's own hosts with
    // the requested host and port.
    EXPECT_EQ(tcpdump, (Calls{{"-i", "lo", "-s0", own_hosts() + " && host 10.0.0.5 && port 554", "-W", "2", "-C", "25",
                               "-w", dev.path(std::string(kDir) + "/" + name)}}));
    // The watchdog is started with the arguments tcpdump and 300.
    EXPECT_EQ(await_watchdog(), "tcpdump 300\n");
}

TEST_F(CaptureTest, StartWithoutHostOrPortCapturesTheInterfacesOwnTraffic)
{
    // With neither ip nor port the filter is only the interface's own hosts. A root mntPath gives
    // dirPath / with no doubled slash in the output path.
    auto r = post("/8005", R"({"nic":"lo","mntPath":"/"})");
    json_object *o = json_tokener_parse(r.body.c_str());
    ASSERT_NE(o, nullptr) << r.body;
    EXPECT_STREQ(json_object_get_string(json_object_object_get(o, "dirPath")), "/");
    json_object_put(o);
    Calls tcpdump = await_calls("tcpdump");
    ASSERT_EQ(tcpdump.size(), 1u);
    // Same ten arguments as a full start; only the filter at index 3 and the path at index 9
    // differ.
    ASSERT_EQ(tcpdump[0].size(), 10u) << ::testing::PrintToString(tcpdump);
    EXPECT_EQ(tcpdump[0][3], own_hosts());
    EXPECT_EQ(tcpdump[0][9].rfind(dev.path("/rvpcap-"), 0), 0u) << tcpdump[0][9];
}

TEST_F(CaptureTest, StartRefusesTextsThatAreNotWhatTheyClaimAndRunsNothing)
{
    dev.write_file("/mnt/file", "x");
    dev.write_file(std::string(kDir) + "/rvpcap-20240101000000", "old");
    // Each body is bad in one way: shell characters or a bad address in ip, a port outside 1 to
    // 65535 or with extra text, or a bad or missing nic. The rest have a mntPath that is relative,
    // climbs with .., does not exist, is a file, holds a space, or is missing.
    const std::string cases[] = {
        "not json",
        R"({"nic":"lo","ip":"10.0.0.5' or host 1.2.3.4 '","mntPath":"/mnt/sda1"})",
        R"x({"nic":"lo","ip":"$(reboot)","mntPath":"/mnt/sda1"})x",
        R"({"nic":"lo","ip":"10.0.0.256","mntPath":"/mnt/sda1"})",
        R"({"nic":"lo","port":"80; reboot","mntPath":"/mnt/sda1"})",
        R"({"nic":"lo","port":"0","mntPath":"/mnt/sda1"})",
        R"({"nic":"lo","port":"65536","mntPath":"/mnt/sda1"})",
        R"({"nic":"lo","port":"-1","mntPath":"/mnt/sda1"})",
        R"({"nic":"lo;ls","mntPath":"/mnt/sda1"})",
        R"({"nic":"","mntPath":"/mnt/sda1"})",
        R"({"mntPath":"/mnt/sda1"})",
        R"({"nic":"lo","mntPath":"mnt/sda1"})",
        R"({"nic":"lo","mntPath":"/mnt/sda1/../sda1"})",
        R"({"nic":"lo","mntPath":"/mnt/none"})",
        R"({"nic":"lo","mntPath":"/mnt/file"})",
        R"({"nic":"lo","mntPath":"/mnt/sda1 /tmp"})",
        R"({"nic":"lo"})",
    };
    for (const std::string &body : cases) {
        SCOPED_TRACE(body);
        expect_no_answer(post("/8005", body));
    }
    // Refusal comes before any cleanup: nothing is killed or started and the old capture is still
    // there.
    EXPECT_TRUE(dev.calls("killall").empty());
    EXPECT_TRUE(dev.calls("tcpdump").empty());
    EXPECT_FALSE(dev.exists("/tmp/webmonitor.calls"));
    EXPECT_TRUE(dev.exists(std::string(kDir) + "/rvpcap-20240101000000"));
}

TEST_F(CaptureTest, StopEndsTheCapture)
{
    // Stopping kills tcpdump only; the watchdog is not named.
    expect_text(post("/8006", ""), "OK");
    EXPECT_EQ(await_calls("killall"), (Calls{{"tcpdump"}}));
}

TEST_F(CaptureTest, DownloadArchivesThisCaptureOnlyAndRemovesItsFiles)
{
    const std::string base = std::string(kDir) + "/rvpcap-20240102030405";
    // The ring files are the capture name with a digit appended; other.pcap belongs to no capture.
    dev.write_file(base + "0", "first ring file");
    dev.write_file(base + "1", "second ring file");
    dev.write_file(std::string(kDir) + "/other.pcap", "not this capture");
    auto r = post("/8007", base);
    ASSERT_EQ(r.header, "Content-Type:application/octet-stream\r\n"
                        "Content-Disposition: attachment; filename= packet.tar\r\n\r\n");
    // A tar archive spends a 512-byte header on each entry, so two entries already pass 1024
    // bytes.
    ASSERT_GT(r.body.size(), 1024u);

    dev.write_file("/tmp/got.tar", r.body);
    const std::string tar = dev.path("/tmp/got.tar");
    const char *const list[] = {"tar", "-tf", tar.c_str(), nullptr};
    std::string names;
    ASSERT_EQ(run_command_output(list, &names), 0);
    // Entries are the two ring files with .pcap appended, and nothing else.
    EXPECT_EQ(names, "rvpcap-20240102030405"
                     "0.pcap\nrvpcap-20240102030405"
                     "1.pcap\n");
    // Both ring files are removed after archiving; other files stay.
    EXPECT_EQ(sorted(dev.list_dir(kDir)), (std::vector<std::string>{"keep.txt", "other.pcap"}));
}

TEST_F(CaptureTest, DownloadAcceptsOnlyACapturePath)
{
    const std::string base = std::string(kDir) + "/rvpcap-20240102030405";
    dev.write_file(base + "0", "x");
    // An empty body gets a text error, while each malformed path below gets no answer at all.
    expect_text_error(post("/8007", ""));
    const std::string cases[] = {
        "/mnt/sda1/rvpcap-2024010203040",         // 13 digits
        "/mnt/sda1/rvpcap-20240102030405;rm -rf", // more after the digits
        "/mnt/sda1/../sda1/rvpcap-20240102030405", "mnt/sda1/rvpcap-20240102030405",
        "/mnt/none/rvpcap-20240102030405",         "/mnt/sda1/keep.txt",
        "/mnt/sda1/rvpcap-2024010203040a",
        "/mnt/sda1/rvpcap-20240102030406", // no such capture
    };
    for (const std::string &path : cases) {
        SCOPED_TRACE(path);
        expect_no_answer(post("/8007", path));
    }
    // The one ring file survives every refused request.
    EXPECT_EQ(sorted(dev.list_dir(kDir)), (std::vector<std::string>{"keep.txt", "rvpcap-20240102030405"
                                                                                "0"}));
}
