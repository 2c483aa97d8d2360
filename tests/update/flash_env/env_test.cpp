#include <cstring>

#include "flash_env_support.h"

namespace {

// Opens the two-copy environment that every test here starts from, and holds helpers that read it
// back as plain strings.
class EnvTest : public RootFixture {
protected:
    // Opens an environment of two valid copies with the same variables.
    void open_env(const Vars &vars, bool nand = false)
    {
        // The first argument is copy 0, so copy 0 gets flag 1 and copy 1 flag 0, which makes copy
        // 0 current.
        make_env(env_copy(vars, 1), env_copy(vars, 0), nand);
        ASSERT_EQ(env_init(), 0);
    }
    std::string get(const char *name)
    {
        // A missing variable reads as "<null>", so it can be compared as a string with any stored
        // value.
        const char *v = hs_getenv(name);
        return v ? v : "<null>";
    }
    std::string printenv()
    {
        // hs_printenv writes to stdout. The capture is always read back, and a failing call gives
        // "<failed>" instead of its output.
        testing::internal::CaptureStdout();
        int rc = hs_printenv();
        std::string out = testing::internal::GetCapturedStdout();
        return rc == 0 ? out : "<failed>";
    }
    // Reopens from flash, as the next run of the tool would.
    void reopen()
    {
        // The environment is closed before it is opened again, so env_init always starts from a
        // closed state here.
        env_deinit();
        ASSERT_EQ(env_init(), 0);
    }
};

TEST_F(EnvTest, ChoosesTheCurrentCopyByValidityAndGenerationFlag)
{
    struct Case {
        int f0, f1;
        bool v0, v1;
        const char *want;
    } cases[] = {
        {255, 0, true, true, "1"}, {0, 255, true, true, "0"}, {7, 7, true, true, "0"},  {3, 4, true, true, "1"},
        {4, 3, true, true, "0"},   {9, 1, false, true, "1"},  {1, 9, true, false, "0"}, {254, 255, true, true, "1"},
    };
    // How the cases work out: the higher flag wins (3/4 picks copy 1 and 4/3 picks copy 0), 0
    // counts as newer than 255 and 255 as newer than 254, equal flags pick copy 0, and an invalid
    // copy loses whatever its flag.
    for (const Case &c : cases) {
        // Copy 0 holds who=0 and copy 1 holds who=1, so the lookup shows which copy was chosen.
        // The flags are cast because the cases hold them as int.
        make_env(env_copy({{"who", "0"}}, (uint8_t)c.f0, c.v0), env_copy({{"who", "1"}}, (uint8_t)c.f1, c.v1));
        ASSERT_EQ(env_init(), 0);
        EXPECT_EQ(get("who"), c.want) << "flags " << c.f0 << "/" << c.f1;
        env_deinit();
    }
}

TEST_F(EnvTest, TwoBadCopiesGiveTheDefaultEnvironmentWrittenByTheNextStore)
{
    // Both copies fail their check, so neither one's variables are read.
    make_env(env_copy({{"who", "0"}}, 1, false), env_copy({{"who", "1"}}, 2, false));
    testing::internal::CaptureStderr();
    ASSERT_EQ(env_init(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: Bad CRC, using default environment\n");
    EXPECT_EQ(get("who"), "<null>");
    EXPECT_EQ(get("bootdelay"), "5");
    EXPECT_EQ(get("baudrate"), "115200");
    EXPECT_EQ(get("bootcmd").rfind("bootp; setenv bootargs root=/dev/nfs", 0), 0u);
    ASSERT_EQ(hs_setenv("sn", "A1"), 0);
    // The first store writes the default variables plus sn to both copies, in the order given
    // here.
    Vars want{{"bootcmd", get("bootcmd")}, {"bootdelay", "5"}, {"baudrate", "115200"}, {"sn", "A1"}};
    EXPECT_EQ(copy_vars(0), want);
    EXPECT_EQ(copy_vars(1), want);
}

TEST_F(EnvTest, StoreWritesBothCopiesOtherFirstAndKeepsCurrentNewest)
{
    // Flag 10 against 4 makes copy 0 current.
    make_env(env_copy({{"a", "1"}}, 10), env_copy({{"a", "old"}}, 4));
    ASSERT_EQ(env_init(), 0); // copy 0 current
    ASSERT_EQ(hs_setenv("b", "2"), 0);
    uint8_t f0 = 0, f1 = 0;
    Vars want{{"a", "1"}, {"b", "2"}};
    EXPECT_EQ(copy_vars(0, &f0), want);
    EXPECT_EQ(copy_vars(1, &f1), want);
    // Copy 1, the one that was not current, gets the next flag, 11. Copy 0 then gets 12, so it
    // stays the newer copy.
    EXPECT_EQ(f1, 11);
    EXPECT_EQ(f0, 12);
    reopen();
    EXPECT_EQ(get("b"), "2");
}

TEST_F(EnvTest, FlagWrapsFrom255AndTheCurrentCopyStaysCurrent)
{
    // Copy 1 at 254 is current. The store gives copy 0 flag 255 and copy 1 flag 0, and 0 wins over
    // 255 as in the selection cases.
    make_env(env_copy({{"a", "old"}}, 253), env_copy({{"a", "1"}}, 254));
    ASSERT_EQ(env_init(), 0); // copy 1 current
    ASSERT_EQ(hs_setenv("a", "2"), 0);
    uint8_t f0 = 0, f1 = 0;
    copy_vars(0, &f0);
    copy_vars(1, &f1);
    EXPECT_EQ(f0, 255);
    EXPECT_EQ(f1, 0);
    reopen();
    EXPECT_EQ(get("a"), "2");
    // A second store, made from the wrapped state, still reaches the current copy.
    ASSERT_EQ(hs_setenv("a", "3"), 0);
    reopen();
    EXPECT_EQ(get("a"), "3");
}

TEST_F(EnvTest, SetMovesTheVariableToTheEndAndLookupsMatchWholeNames)
{
    open_env({{"bootdelay", "1"}, {"boot", "x"}, {"ipaddr", "1.2.3.4"}});
    // "boo" is a prefix of both "boot" and "bootdelay" yet matches neither.
    EXPECT_EQ(get("boot"), "x");
    EXPECT_EQ(get("boo"), "<null>");
    ASSERT_EQ(hs_setenv("bootdelay", "3"), 0);
    // Changing bootdelay takes it from the front and appends it at the end, and that order
    // survives a reopen.
    EXPECT_EQ(printenv(), "boot=x\nipaddr=1.2.3.4\nbootdelay=3\n");
    reopen();
    EXPECT_EQ(printenv(), "boot=x\nipaddr=1.2.3.4\nbootdelay=3\n");
    // A name holding '=' and an empty name are both refused with a negative code.
    EXPECT_LT(hs_setenv("a=b", "1"), 0);
    EXPECT_LT(hs_setenv("", "1"), 0);
    // qx_setenv and qx_getenv reach the same variables as the hs_ calls.
    EXPECT_EQ(qx_setenv("sn", "Z"), 0);
    EXPECT_STREQ(qx_getenv("sn"), "Z");
}

TEST_F(EnvTest, OverflowFailsAndLeavesMemoryAndFlashUnchanged)
{
    // The whole text area used: "a=keep" NUL, "big=" value NUL, closing NUL.
    std::string big(65531 - 7 - 5 - 1, 'x');
    // big holds 65518 characters: 65531 minus the 13 bytes taken by the other parts named above.
    open_env({{"a", "keep"}, {"big", big}});
    Bytes before = read_bytes("/dev/mtd1");
    testing::internal::CaptureStderr();
    // Adding "c" needs space that is not there, and so does one more character on big. Each
    // refusal writes one stderr line and leaves the flash bytes as they were.
    EXPECT_EQ(hs_setenv("c", "1"), ENV_ERR_OVERFLOW);
    EXPECT_EQ(hs_setenv("big", (big + "y").c_str()), ENV_ERR_OVERFLOW);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: environment overflow, \"c\" deleted\n"
                                                      "Error: environment overflow, \"big\" deleted\n");
    EXPECT_EQ(read_bytes("/dev/mtd1"), before);
    EXPECT_TRUE(get("big") == big); // a refused replacement keeps the old value
    // Several variables in one write: all or none.
    std::string longer = big + "y";
    const char *names[] = {"a", "big"}, *values[] = {"changed", longer.c_str()};
    testing::internal::CaptureStderr();
    // Both changes are checked before either is made, so "a" keeps its value although its own
    // change alone would fit.
    EXPECT_EQ(env_set_many(names, values, 2), ENV_ERR_OVERFLOW);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(get("a"), "keep");
    EXPECT_EQ(read_bytes("/dev/mtd1"), before);
    // Replacing with a value of the same length fits exactly.
    std::string same(big.size(), 'z');
    EXPECT_EQ(hs_setenv("big", same.c_str()), 0);
    reopen();
    EXPECT_TRUE(get("big") == same);
    EXPECT_EQ(get("a"), "keep");
}

TEST_F(EnvTest, UnterminatedListIsReportedNeverRepaired)
{
    Bytes c = env_copy({}, 1);
    // Everything after the first four bytes, up to the last byte, becomes 'x', so no pair of NULs
    // ends the variable list.
    std::fill(c.begin() + 4, c.end() - 1, 'x');
    // The CRC over all bytes after the first four is stored low byte first, so the damaged copy
    // still passes its check. The null lookup of "a" below shows it is the copy that gets read.
    uint32_t crc = crc32(0, c.data() + 4, c.size() - 4);
    for (int i = 0; i < 4; i++)
        c[i] = (uint8_t)(crc >> (8 * i));
    make_env(c, env_copy({{"a", "1"}}, 0));
    ASSERT_EQ(env_init(), 0);
    Bytes before = read_bytes("/dev/mtd1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(hs_getenv("a"), nullptr);
    // Lookup, store and print each report the damage on stderr, and none of them writes to flash.
    EXPECT_EQ(hs_setenv("a", "2"), ENV_ERR_DAMAGED);
    EXPECT_EQ(hs_printenv(), ENV_ERR_DAMAGED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "## Error: environment not terminated\n"
                                                      "## Error: environment not terminated\n"
                                                      "## Error: environment not terminated\n");
    EXPECT_EQ(read_bytes("/dev/mtd1"), before);
}

TEST_F(EnvTest, OpenFailsWithoutTheDevice)
{
    testing::internal::CaptureStderr();
    // No make_env runs here, so /dev/mtd1 does not exist under the test root.
    EXPECT_EQ(env_init(), ENV_ERR_ACCESS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot access MTD device /dev/mtd1: No such file or directory\n");
    EXPECT_EQ(hs_getenv("a"), nullptr);
    // After a failed open, a lookup gives null and a store gives ENV_ERR_NOT_OPEN.
    EXPECT_EQ(hs_setenv("a", "1"), ENV_ERR_NOT_OPEN);
}

TEST_F(EnvTest, NandCopyInABadBlockIsSkipped)
{
    make_env(env_copy({{"who", "0"}}, 1), env_copy({{"who", "1"}}, 2), true);
    // The .cfg file describes the device as NAND with 65536-byte erase blocks and block 1 marked
    // bad, which leaves too few good blocks in range.
    write_file("/dev/mtd1.cfg", "type=nand\nerasesize=65536\nbad=1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(env_init(), ENV_ERR_RANGE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Too few good blocks within range\n");
}

TEST_F(EnvTest, FailedWriteOfTheOtherCopyLeavesTheCurrentCopyAlone)
{
    // Flag 3 over 2 makes copy 0 current. Block 1 is marked bad only after the open, so the store
    // fails while writing the other copy.
    make_env(env_copy({{"a", "1"}}, 3), env_copy({{"a", "0"}}, 2), true);
    ASSERT_EQ(env_init(), 0); // copy 0 current
    write_file("/dev/mtd1.cfg", "type=nand\nerasesize=65536\nbad=1\n");
    Bytes before = read_bytes("/dev/mtd1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(hs_setenv("a", "2"), ENV_ERR_RANGE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "End of range reached, aborting\nError: can't write fw_env to flash\n");
    EXPECT_EQ(read_bytes("/dev/mtd1"), before);
}

TEST_F(EnvTest, PartitionRecordsRoundTrip)
{
    open_env({{"bootargs", "x"}});
    part_record r{};
    strcpy(r.name, "fs2");
    // Version and date are stored as eight lowercase hex digits each, and the record text ends
    // with a space.
    r.version = 0x48090012;
    r.size = 2048;
    r.date = 0x07E70307;
    ASSERT_EQ(set_env_partition(&r), 0);
    EXPECT_EQ(get("fs2"), "name:fs2\tver:0x48090012\tsize:2048\tdate:0x07e70307 ");
    strcpy(r.name, "nosuch");
    // A record name with no matching partition is refused with ENV_ERR_INVALID.
    EXPECT_EQ(set_env_partition(&r), ENV_ERR_INVALID);
    reopen();
    part_table t;
    ASSERT_EQ(get_env_mtd_table(&t), 0);
    EXPECT_STREQ(t.part[PART_FS2].name, "fs2");
    EXPECT_EQ(t.part[PART_FS2].version, 0x48090012u);
    EXPECT_EQ(t.part[PART_FS2].size, 2048u);
    EXPECT_EQ(t.part[PART_FS2].date, 0x07E70307u);
    // Records with no variable read back with an empty name and zero size, and the absent bootcmd
    // reads as an empty text.
    EXPECT_STREQ(t.part[PART_FS1].name, "");
    EXPECT_EQ(t.part[PART_FS1].size, 0u);
    EXPECT_STREQ(t.bootargs, "x");
    EXPECT_STREQ(t.bootcmd, "");
}

TEST_F(EnvTest, VerGivesTheUbootRecordItsVersionOnce)
{
    open_env({{"ver", "V72.1.1.26"}});
    part_table t;
    ASSERT_EQ(get_env_mtd_table(&t), 0);
    EXPECT_EQ(t.part[PART_UBOOT].version, 0x4801011Au);
    EXPECT_STREQ(t.part[PART_UBOOT].name, "uboot");
    EXPECT_EQ(get("uboot"), "name:uboot\tver:0x4801011a\tsize:0\tdate:0x00000000 ");
    // With the minor byte set the record is not touched again.
    Bytes before = read_bytes("/dev/mtd1");
    ASSERT_EQ(get_env_mtd_table(&t), 0);
    EXPECT_EQ(read_bytes("/dev/mtd1"), before);
}

TEST_F(EnvTest, UbootVersionSetterRefusesMalformedText)
{
    open_env({{"uboot", "name:uboot\tver:0x48010100\tsize:4096\tdate:0x07e70307 "}});
    testing::internal::CaptureStdout();
    // A non-numeric part refuses the whole text with a stdout message and leaves the record as it
    // was.
    EXPECT_EQ(set_ptb_uboot_version("72.1.x.1"), ENV_ERR_VERSION);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "uboot version format invalid, eg: xx.xx.xx.xx\n");
    EXPECT_EQ(get("uboot"), "name:uboot\tver:0x48010100\tsize:4096\tdate:0x07e70307 ");
    ASSERT_EQ(set_ptb_uboot_version("72.2.1.26"), 0);
    EXPECT_EQ(get("uboot"), "name:uboot\tver:0x4802011a\tsize:4096\tdate:0x07e70307 ");
}

TEST_F(EnvTest, BootParameterSetters)
{
    open_env({});
    struct {
        int (*set)(const char *);
        const char *var;
    } setters[] = {
        {set_ptb_sn, "sn"},
        {set_ptb_cmdline, "bootargs"},
        {set_ptb_pri_file, "bootfile"},
        {set_ptb_tftpd_ip, "serverip"},
        {set_ptb_eth_mac, "ethaddr"},
        {set_ptb_eth_ip, "ipaddr"},
        {set_ptb_eth_netmask, "netmask"},
        {set_ptb_eth_gateway, "gateway"},
        {set_ptb_wifi_mac, "wifimac"},
        {set_ptb_wifi_ip, "wifiip"},
        {set_ptb_wifi_netmask, "wifinm"},
        {set_ptb_wifi_gateway, "wifigw"},
    };
    for (const auto &s : setters) {
        std::string value = std::string("v-") + s.var;
        // Each setter stores its text unchanged under its own variable.
        ASSERT_EQ(s.set(value.c_str()), 0);
        EXPECT_EQ(get(s.var), value);
    }
    ASSERT_EQ(set_ptb_bootdelay(300), 0);
    // 300 reads back as 44, which is 300 modulo 256.
    EXPECT_EQ(get("bootdelay"), "44");
    // The three setters after this point are checked to leave the flash bytes unchanged.
    Bytes before = read_bytes("/dev/mtd1");
    EXPECT_EQ(set_ptb_autoboot(1), 0);
    EXPECT_EQ(set_ptb_autodownload(1), 0);
    EXPECT_EQ(set_ptb_pri_addr(0x100), 0);
    EXPECT_EQ(read_bytes("/dev/mtd1"), before);
}

TEST_F(EnvTest, BootStateMarker)
{
    struct {
        const char *before;
        int done;
        const char *after;
    } cases[] = {{"None", 1, "Done"}, {"Done", 1, "Done"},   {"Done", 0, "None"},
                 {"None", 0, "None"}, {"xNonex", 1, "Done"}, {"odd", 1, "odd"}};
    for (const auto &c : cases) {
        // Cases: "None" and "xNonex" become "Done" with 1, "Done" becomes "None" with 0, a state
        // that already matches stays, and "odd" is left alone.
        open_env({{"bootState", c.before}});
        EXPECT_EQ(set_boot_state(c.done), 0);
        EXPECT_EQ(get("bootState"), c.after) << c.before << " " << c.done;
        env_deinit();
    }
    open_env({});
    EXPECT_EQ(set_boot_state(1), 0);
    // With no bootState variable present, setting the marker does not create one.
    EXPECT_EQ(get("bootState"), "<null>");
}

// Boot arguments and command that both name bank 1, the starting point of both power-cut tests.
constexpr const char *kArgs1 = "mem=1024M console=ttyAMA0,115200 ubi.mtd=fs1 root=ubi0:rootfs rw";
constexpr const char *kCmd1 = "nand read 0x1000000 ker1 0x800000;bootm 0x1000000";

TEST_F(EnvTest, BankSwitchingBothWays)
{
    struct {
        const char *args, *cmd;
        int bank;
        const char *fs, *ker, *msg;
    } cases[] = {
        {"ubi.mtd=fs1 rw", "load ker1", 0, "ubi.mtd=fs2 rw", "load ker2",
         "\tFilesys will switch to fs2 after reboot!\n"},
        {"ubi.mtd=fs2 rw", "load ker2", 0, "ubi.mtd=fs1 rw", "load ker1",
         "\tFilesys will switch to fs1 after reboot!\n"},
        {"ubi.mtd=fs2 rw", "load ker2", 2, "ubi.mtd=fs2 rw", "load ker2",
         "\tFilesys will switch to fs2 after reboot!\n"},
        {"ubi.mtd=fs2 rw", "load ker1", 1, "ubi.mtd=fs1 rw", "load ker1",
         "\tFilesys will switch to fs1 after reboot!\n"},
        {"root=/dev/nfs", "load ker1", 2,
         "mem=1024M console=ttyAMA0,115200 ubi.mtd=fs2 root=ubi0:rootfs rw rootfstype=ubifs mmz=ddr,0,0,150M",
         "load ker2", "\tFilesys will switch to fs2 after reboot!\n"},
    };
    // Bank 0 switches to the other bank, while 1 and 2 pick that bank. The fs number in bootargs
    // and the ker number in bootcmd move together, and an NFS root on bank 2 is replaced by the
    // full UBI arguments shown.
    for (const auto &c : cases) {
        open_env({{"bootargs", c.args}, {"bootcmd", c.cmd}});
        testing::internal::CaptureStdout();
        EXPECT_EQ(set_env_boot(c.bank), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.msg);
        // The values are read after a reopen, so the check covers what reached flash.
        reopen();
        EXPECT_EQ(get("bootargs"), c.fs);
        EXPECT_EQ(get("bootcmd"), c.ker);
        env_deinit();
    }
}

TEST_F(EnvTest, BankSwitchRefusalsLeaveTheEnvironmentAlone)
{
    open_env({{"bootargs", "ubi.mtd=fs1"}, {"bootcmd", "bootm"}});
    Bytes before = read_bytes("/dev/mtd1");
    testing::internal::CaptureStderr();
    // "bootm" carries no kernel number and 3 names no bank, so both calls refuse without writing.
    EXPECT_EQ(set_env_boot(0), ENV_ERR_NO_KERNEL);
    EXPECT_EQ(set_switch_filesys(3), ENV_ERR_BANK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Can't find kernel partition!\nUnknown fs index, please choose 1 or 2\n");
    env_deinit();
    // A digit that names no bank is not "toggled" into another character.
    open_env({{"bootargs", "ubi.mtd=fsx"}, {"bootcmd", "load ker1"}});
    before = read_bytes("/dev/mtd1");
    testing::internal::CaptureStderr();
    // "fsx" names no bank, so the switch stops before bootcmd is changed.
    EXPECT_EQ(set_env_boot(0), ENV_ERR_NO_FILESYS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't find filesys partition!\n");
    EXPECT_EQ(get("bootcmd"), "load ker1");
    EXPECT_EQ(read_bytes("/dev/mtd1"), before);
}

// Every erase and program of one store cut in turn: the environment opened
// afterwards holds the whole old or the whole new set of variables.
TEST_F(EnvTest, PowerCutDuringAStoreNeverDamagesTheEnvironment)
{
    // Copy 0 at flag 200 is current over copy 1 at 199. The same cuts are run on both the NOR and
    // the NAND layout.
    for (bool nand : {false, true}) {
        Vars old_vars{{"bootargs", kArgs1}, {"bootcmd", kCmd1}, {"sn", "S1"}};
        Bytes c0 = env_copy(old_vars, 200), c1 = env_copy(old_vars, 199);
        bool finished = false;
        for (long k = 0; k < 20 && !finished; k++) {
            make_env(c0, c1, nand);
            // The helper sets two variables in one store and is cut at step k. A run that
            // completes returns 0 and ends the loop.
            int rc = run_helper({"set", "sn", "S2", "ipaddr", "10.1.1.1"}, k);
            finished = rc == 0;
            if (!finished) {
                // Any run that does not complete must end with this status. At most 20 cuts are
                // tried before a complete run is required.
                EXPECT_EQ(rc, 137) << "cut " << k;
            }
            ASSERT_EQ(env_init(), 0);
            Vars seen;
            // The four names are read in a fixed order, so seen can be compared with the old and
            // new sets as ordered lists.
            for (const char *n : {"bootargs", "bootcmd", "sn", "ipaddr"})
                if (const char *v = hs_getenv(n))
                    seen.emplace_back(n, v);
            Vars want_old{{"bootargs", kArgs1}, {"bootcmd", kCmd1}, {"sn", "S1"}};
            Vars want_new{{"bootargs", kArgs1}, {"bootcmd", kCmd1}, {"sn", "S2"}, {"ipaddr", "10.1.1.1"}};
            EXPECT_TRUE(seen == want_old || seen == want_new) << "cut " << k << (nand ? " nand" : " nor");
            if (finished) {
                EXPECT_EQ(seen, want_new);
            }
            env_deinit();
        }
        EXPECT_TRUE(finished);
    }
}

// Kernel and root file system switch together: a cut anywhere in the switch
// never leaves bootcmd and bootargs naming different banks.
TEST_F(EnvTest, PowerCutDuringBankSwitchKeepsKernelAndFilesysTogether)
{
    Vars vars{{"bootargs", kArgs1}, {"bootcmd", kCmd1}};
    bool finished = false;
    int saw_old = 0, saw_new = 0;
    for (long k = 0; k < 20 && !finished; k++) {
        make_env(env_copy(vars, 5), env_copy(vars, 4));
        int rc = run_helper({"boot", "0"}, k);
        finished = rc == 0;
        ASSERT_EQ(env_init(), 0);
        std::string args = get("bootargs"), cmd = get("bootcmd");
        // The character after "=fs" and the one after "ker" are the bank numbers, and they must
        // match after every cut.
        char fs = args[args.find("=fs") + 3], ker = cmd[cmd.find("ker") + 3];
        EXPECT_EQ(fs, ker) << "cut " << k << ": " << args << " / " << cmd;
        (fs == '1' ? saw_old : saw_new)++;
        env_deinit();
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(saw_old, 0);
    EXPECT_GT(saw_new, 0);
}

} // namespace

namespace {

class EnvReportTest : public EnvTest {};

TEST_F(EnvReportTest, PartitionAndVersionReports)
{
    // The /proc/mtd text written under the test root is copied into the report unchanged.
    write_file("/proc/mtd", "dev:    size   erasesize  name\nmtd1: 00020000 00010000 \"env\"\n");
    open_env({{"bootargs", "ubi.mtd=fs1 rw"},
              {"bootcmd", "load ker1"},
              {"ker1", "name:ker1\tver:0x4801000a\tsize:4096\tdate:0x07e70307 "},
              {"fs2", "name:fs2\tver:0x48090012\tsize:0\tdate:0x07e70307 "},
              {"logo", "name:logo\tver:0x00000000\tsize:2048\tdate:0x07e70102 "}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(display_info(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Quorvex update version: 1.0.1 \n"
              "logo:\n\tversion = 0.0.0.0\n\tsize    = 0x00000800 (2 K)\n\tdate    = 2023/1/2\n"
              "ker1:(current)\n\tversion = 72.1.0.10\n\tsize    = 0x00001000 (4 K)\n\tdate    = 2023/3/7\n"
              "\nMore details:\nMtd information: \n"
              "dev:    size   erasesize  name\nmtd1: 00020000 00010000 \"env\"\n"
              "bootargs=ubi.mtd=fs1 rw\nbootcmd=load ker1\n"
              "ker1=name:ker1\tver:0x4801000a\tsize:4096\tdate:0x07e70307 \n"
              "fs2=name:fs2\tver:0x48090012\tsize:0\tdate:0x07e70307 \n"
              "logo=name:logo\tver:0x00000000\tsize:2048\tdate:0x07e70102 \n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(display_version(), 0);
    // The version report lists ker1 and fs2 but not logo, gives sizes in K only, and reads
    // 0x48090012 as 72.9.0.18.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Quorvex update version: 0.1.0.1\n"
              "ker1:(current)\n\tversion = 72.1.0.10\n\tsize    = 4 K\n\tdate    = 2023/3/7\n"
              "fs2:\n\tversion = 72.9.0.18\n\tsize    = 0 K\n\tdate    = 2023/3/7\n");
}

TEST_F(EnvReportTest, ValueReadBackFromTheEnvironmentCanBeStoredAgain)
{
    open_env({{"a", "first"}, {"b", "second"}});
    // The value pointer comes from the environment itself and is passed back while the store
    // rewrites that environment.
    ASSERT_EQ(hs_setenv("c", hs_getenv("a")), 0);
    ASSERT_EQ(hs_setenv("a", hs_getenv("a")), 0);
    // Storing "a" again with its own value still moves it to the end.
    EXPECT_EQ(printenv(), "b=second\nc=first\na=first\n");
}

TEST_F(EnvReportTest, SwitchAndRestartRunsRebootAfterSwitching)
{
    // A script named reboot in the test root's bin directory records that it ran, and PATH puts
    // that directory first.
    fs::create_directories(root_ / "bin");
    write_file("/bin/reboot", "#!/bin/sh\necho called > \"$NVR_ROOT/rebooted\"\n");
    fs::permissions(root_ / "bin/reboot", fs::perms::owner_all);
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (root_.string() + "/bin:/usr/bin:/bin").c_str(), 1);
    open_env({{"bootargs", "ubi.mtd=fs2"}, {"bootcmd", "load ker2"}});
    testing::internal::CaptureStdout();
    int rc = set_switch_filesys(1);
    testing::internal::GetCapturedStdout();
    // PATH is restored before any check, so a failing assertion cannot leave it changed.
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(rc, 0);
    // The file shows the switch ran reboot, and bootargs and bootcmd read back on bank 1.
    EXPECT_EQ(read_text("/rebooted"), "called\n");
    reopen();
    EXPECT_EQ(get("bootargs"), "ubi.mtd=fs1");
    EXPECT_EQ(get("bootcmd"), "load ker1");
}

} // namespace
