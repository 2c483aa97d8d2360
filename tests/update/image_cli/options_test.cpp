// Options that act on the boot environment, the usage text and the exit
// statuses of the command line.

#include "device.h"

#include <gtest/gtest.h>

using namespace updtest;

namespace {

// Builds the exact usage text the tool prints, so tests can compare whole outputs. Each row holds
// an optional short letter, the long name, an optional argument name and the help text.
std::string usage_text()
{
    struct Row {
        const char *s, *l, *a, *h;
    };
    static const Row rows[] = {
        {nullptr, "help", nullptr, "display this help and exit"},
        {nullptr, "version", nullptr, "output version information and exit"},
        {nullptr, "show", nullptr, "Show Quorvex AMBOOT information "},
        {"u", "upfw", nullptr, "Update Quorvex upgrade images"},
        {"a", "analysis", nullptr, "Analysis Quorvex upgrade images"},
        {"e", "oem", nullptr, "Analysis Quorvex upgrade OEM images"},
        {"l", "list", nullptr, "List upgrade image information"},
        {"B", "bootState", "state", "set boot state"},
        {"S", "system", "id", "Switch Quorvex System"},
        {"N", "sn", "sn", "Update Quorvex AMBOOT SN "},
        {"C", "cmdline", "str", "Update Quorvex AMBOOT cmdline "},
        {"D", "delay", "digit", "Update Quorvex AMBOOT bootdelay "},
        {nullptr, "auto_boot", "digit", "Update Quorvex AMBOOT load linux from nandflash or no "},
        {nullptr, "auto_dl", "digit", "Update Quorvex AMBOOT load linux from network or no "},
        {nullptr, "pri_addr", "hex", "Update Quorvex AMBOOT pri_addr "},
        {nullptr, "pri_file", "str", "Update Quorvex updated file name(32bytes) "},
        {nullptr, "serverip", "ip", "Update Quorvex AMBOOT tftpd server ip "},
        {"E", "eth0_mac", "MAC", "Update Quorvex AMBOOT eth0 MAC "},
        {nullptr, "eth0_ip", "ip", "Update Quorvex AMBOOT eth0 lan ip "},
        {nullptr, "eth0_mask", "ip", "Update Quorvex AMBOOT eth0 lan mask "},
        {nullptr, "eth0_gw", "ip", "Update Quorvex AMBOOT eth0 lan gw "},
        {nullptr, "uboot_ver", "ver", "set uboot version , eg: xx.xx.xx.xx"},
        {"W", "wifi0_mac", "MAC", "Update Quorvex AMBOOT wifi0 MAC "},
        {nullptr, "wifi0_ip", "ip", "Update Quorvex AMBOOT wifi0 ip "},
        {nullptr, "wifi0_mask", "ip", "Update Quorvex AMBOOT wifi0 mask"},
        {nullptr, "wifi0_gw", "ip", "Update Quorvex AMBOOT wifi0 gw "},
    };
    std::string t = "Usage:\n  update [OPTION] upfw_file \n  Writes to the specified MTD device.\n\n";
    for (const Row &r : rows) {
        // Rows without a short letter get three spaces, the width of "-x ", so every long name
        // starts in the same column.
        t += r.s ? std::string("-") + r.s + " " : std::string("   ");
        t += std::string("--") + r.l;
        if (r.a)
            t += std::string(" [") + r.a + "]";
        t += std::string("\t") + r.h + "\n";
    }
    // The text ends with one extra blank line after the last option.
    return t + "\n";
}

class OptionsTest : public ::testing::Test {
protected:
    // Each test starts from fresh emulated flash whose environment marks bank 1 as the running
    // bank.
    void SetUp() override
    {
        dev.make_flash();
        dev.write_env(standard_env(1));
    }
    std::string var(const std::string &name) const { return dev.env_var(name); }
    Device dev;
};

TEST_F(OptionsTest, NoArgumentsDoNothing)
{
    // With no options the run must leave the env partition byte for byte as it was, not even
    // rewrite it with equal content.
    const std::string before = dev.flash("env");
    RunResult r = dev.run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dev.flash("env"), before);
}

TEST_F(OptionsTest, SettersStoreTheirVariables)
{
    // At 40 characters the value is longer than what is stored, so this checks that it is cut
    // rather than refused.
    const std::string long_sn(40, 'S');
    RunResult r = dev.run({"-N",           long_sn,
                           "-D",           "0x10",
                           "-E",           "00:11:22:33:44:55",
                           "-W",           "66:77:88:99:aa:bb",
                           "--serverip",   "10.0.0.9",
                           "--eth0_ip",    "192.168.1.2",
                           "--eth0_mask",  "255.255.255.0",
                           "--eth0_gw",    "192.168.1.1",
                           "--wifi0_ip",   "10.1.1.2",
                           "--wifi0_mask", "255.0.0.0",
                           "--wifi0_gw",   "10.1.1.1",
                           "--pri_file",   std::string(40, 'f'),
                           "--auto_boot",  "1",
                           "--auto_dl",    "0",
                           "--pri_addr",   "0x8000",
                           "-B",           "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const EnvView v = dev.env();
    ASSERT_TRUE(v.valid);
    // Values as stored: serial number and file name cut to 31 characters, "0x10" read as 16, and
    // boot state 1 stored as "Done".
    const std::pair<const char *, std::string> want[] = {
        {"sn", std::string(31, 'S')},
        {"bootdelay", "16"},
        {"ethaddr", "00:11:22:33:44:55"},
        {"wifimac", "66:77:88:99:aa:bb"},
        {"serverip", "10.0.0.9"},
        {"ipaddr", "192.168.1.2"},
        {"netmask", "255.255.255.0"},
        {"gateway", "192.168.1.1"},
        {"wifiip", "10.1.1.2"},
        {"wifinm", "255.0.0.0"},
        {"wifigw", "10.1.1.1"},
        {"bootfile", std::string(31, 'f')},
        {"bootState", "Done"},
    };
    for (const auto &[name, value] : want)
        EXPECT_EQ(var(name), value) << name;
}

TEST_F(OptionsTest, NumbersAreReadInAnyCBase)
{
    // Numbers are read in C notation: "010" is octal 8 and "0x1F" is 31. 300 is 0x12C, and only
    // its low byte 0x2C, that is 44, is kept.
    for (const auto &[arg, stored] : {std::pair{"010", "8"}, {"0x1F", "31"}, {"300", "44"}, {"7", "7"}}) {
        RunResult r = dev.run({"--delay", arg});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(var("bootdelay"), stored) << arg;
    }
}

TEST_F(OptionsTest, CmdlineAndBootloaderVersion)
{
    RunResult r = dev.run({"-C", "console=ttyAMA0 ubi.mtd=fs2", "--uboot_ver", "72.1.1.27"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(var("bootargs"), "console=ttyAMA0 ubi.mtd=fs2");
    EXPECT_EQ(dev.record("uboot").version, 0x4801011Bu);
}

TEST_F(OptionsTest, UnknownOptionStopsReadingAfterEarlierOptionsActed)
{
    // Options act as soon as they are read, so -D, which comes before the unknown -x, is stored,
    // and -N, which comes after it, is never reached.
    RunResult r = dev.run({"-D", "3", "-x", "-N", "never"});
    // Status 255 is -1 as an exit status.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Error: Unknow option\n");
    EXPECT_EQ(r.out, usage_text());
    EXPECT_EQ(var("bootdelay"), "3");
    EXPECT_EQ(var("sn"), "<missing>");
}

TEST_F(OptionsTest, FailedOptionsAreCollectedThenUsage)
{
    // Both -S 5 and the three-field version fail, yet reading goes on and -N is still applied.
    RunResult r = dev.run({"-S", "5", "--uboot_ver", "1.2.3", "-N", "SN1"});
    EXPECT_EQ(r.status, 255);
    // The usage text comes last on stdout, after whatever the earlier options printed.
    EXPECT_EQ(r.out.substr(r.out.size() - usage_text().size()), usage_text());
    EXPECT_NE(r.err.find("switch system faild.\n"), std::string::npos);
    EXPECT_NE(r.err.find("update uboot version faild.\n"), std::string::npos);
    EXPECT_EQ(var("sn"), "SN1"); // later options still acted on
    // A failed switch must not restart the device.
    EXPECT_TRUE(dev.calls("reboot").empty());
}

TEST_F(OptionsTest, HelpAndMissingArgument)
{
    RunResult h = dev.run({"--help"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, usage_text());
    // "-?" is not a help alias; it takes the unknown-option path and fails.
    RunResult q = dev.run({"-?"});
    EXPECT_EQ(q.status, 255);
    EXPECT_EQ(q.err, "Error: Unknow option\n");
    // A missing argument gives the same message and usage text as an unknown option.
    RunResult m = dev.run({"-N"});
    EXPECT_EQ(m.status, 255);
    EXPECT_EQ(m.err, "Error: Unknow option\n");
    EXPECT_EQ(m.out, usage_text());
}

TEST_F(OptionsTest, ImagePathIsOneArgumentOfBoundedLength)
{
    // Only one positional image path is accepted.
    RunResult two = dev.run({"-l", "/dev/shm/a", "/dev/shm/b"});
    EXPECT_EQ(two.status, 255);
    EXPECT_EQ(two.err, "Error: more than one upfw_file\n");
    // "/dev/shm/" plus 120 characters makes a 129-character path, which is over the limit.
    RunResult longp = dev.run({"-l", "/dev/shm/" + std::string(120, 'p')});
    EXPECT_EQ(longp.status, 255);
    EXPECT_EQ(longp.err, "Error: image path too long\n");
}

TEST_F(OptionsTest, SwitchSystemTogglesBanksAndRestarts)
{
    // With bank 1 running, the switch points both bootargs and bootcmd at bank 2 and asks for
    // exactly one reboot.
    RunResult r = dev.run({"--system", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\tFilesys will switch to fs2 after reboot!\n");
    EXPECT_NE(var("bootargs").find("ubi.mtd=fs2"), std::string::npos);
    EXPECT_NE(var("bootcmd").find("ker2"), std::string::npos);
    EXPECT_EQ(dev.calls("reboot").size(), 1u);
}

TEST_F(OptionsTest, ShowAndVersionReports)
{
    RunResult s = dev.run({"--show"});
    EXPECT_EQ(s.status, 0);
    // rfind(x, 0) == 0 checks that the output starts with x. --show and --version print different
    // version strings.
    EXPECT_EQ(s.out.rfind("Quorvex update version: 1.0.1 \n", 0), 0u) << s.out;
    EXPECT_NE(s.out.find("ker1:(current)\n"), std::string::npos);
    RunResult v = dev.run({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("Quorvex update version: 0.1.0.1\n", 0), 0u) << v.out;
    // --version also lists each partition record with its version and size in K, and marks the
    // running bank.
    EXPECT_NE(v.out.find("fs1:(current)\n\tversion = 72.9.0.16\n\tsize    = 8 K\n"), std::string::npos) << v.out;
}

} // namespace
