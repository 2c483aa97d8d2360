/*
 * Parses the update tool's command line and runs its modes. read_options builds getopt_long's
 * table from kRows, so the usage text and the accepted long names come from one list. It hands
 * each option to act as soon as it is parsed, so a setter writes the boot environment to flash
 * before any later option is even checked. update_main opens the environment, then runs the
 * firmware check, list, analysis and update in that fixed order, and closes the environment
 * through finish on every return path.
 */
#include "update/cli.h"

#include "update/env.h"
#include "update/image.h"
#include "update/run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>

namespace {

// Image used when no upfw_file is given.
constexpr const char *kDefaultImage = "/dev/shm/updateFM.bin";
// Longest accepted image path; a longer one is refused rather than cut.
constexpr size_t kImagePathMax = 127;

// Codes for the options that have no short letter.
enum : int {
    // Starting at 256 keeps these codes clear of every short letter, which update_usage relies on
    // to tell the two apart.
    OPT_HELP = 256,
    OPT_VERSION,
    OPT_SHOW,
    OPT_AUTO_BOOT,
    OPT_AUTO_DL,
    OPT_PRI_ADDR,
    OPT_PRI_FILE,
    OPT_SERVERIP,
    OPT_ETH0_IP,
    OPT_ETH0_MASK,
    OPT_ETH0_GW,
    OPT_UBOOT_VER,
    OPT_WIFI0_IP,
    OPT_WIFI0_MASK,
    OPT_WIFI0_GW,
};

// One row feeds both the usage text and the getopt_long table; a non-null arg makes the option
// take a required argument.
struct option_row {
    int code;         // short letter or OPT_ code
    const char *name; // long name
    const char *arg;  // argument label, null without one
    const char *help;
};

// Usage order.
const option_row kRows[] = {
    {OPT_HELP, "help", nullptr, "display this help and exit"},
    {OPT_VERSION, "version", nullptr, "output version information and exit"},
    {OPT_SHOW, "show", nullptr, "Show Quorvex AMBOOT information "},
    {'u', "upfw", nullptr, "Update Quorvex upgrade images"},
    {'a', "analysis", nullptr, "Analysis Quorvex upgrade images"},
    {'e', "oem", nullptr, "Analysis Quorvex upgrade OEM images"},
    {'l', "list", nullptr, "List upgrade image information"},
    {'B', "bootState", "state", "set boot state"},
    {'S', "system", "id", "Switch Quorvex System"},
    {'N', "sn", "sn", "Update Quorvex AMBOOT SN "},
    {'C', "cmdline", "str", "Update Quorvex AMBOOT cmdline "},
    {'D', "delay", "digit", "Update Quorvex AMBOOT bootdelay "},
    {OPT_AUTO_BOOT, "auto_boot", "digit", "Update Quorvex AMBOOT load linux from nandflash or no "},
    {OPT_AUTO_DL, "auto_dl", "digit", "Update Quorvex AMBOOT load linux from network or no "},
    {OPT_PRI_ADDR, "pri_addr", "hex", "Update Quorvex AMBOOT pri_addr "},
    {OPT_PRI_FILE, "pri_file", "str", "Update Quorvex updated file name(32bytes) "},
    {OPT_SERVERIP, "serverip", "ip", "Update Quorvex AMBOOT tftpd server ip "},
    {'E', "eth0_mac", "MAC", "Update Quorvex AMBOOT eth0 MAC "},
    {OPT_ETH0_IP, "eth0_ip", "ip", "Update Quorvex AMBOOT eth0 lan ip "},
    {OPT_ETH0_MASK, "eth0_mask", "ip", "Update Quorvex AMBOOT eth0 lan mask "},
    {OPT_ETH0_GW, "eth0_gw", "ip", "Update Quorvex AMBOOT eth0 lan gw "},
    {OPT_UBOOT_VER, "uboot_ver", "ver", "set uboot version , eg: xx.xx.xx.xx"},
    {'W', "wifi0_mac", "MAC", "Update Quorvex AMBOOT wifi0 MAC "},
    {OPT_WIFI0_IP, "wifi0_ip", "ip", "Update Quorvex AMBOOT wifi0 ip "},
    {OPT_WIFI0_MASK, "wifi0_mask", "ip", "Update Quorvex AMBOOT wifi0 mask"},
    {OPT_WIFI0_GW, "wifi0_gw", "ip", "Update Quorvex AMBOOT wifi0 gw "},
};
constexpr int kRowCount = int(sizeof kRows / sizeof kRows[0]);

// Filled by act; the mode flags only take effect after all options are read.
struct settings {
    std::string image = kDefaultImage;
    bool list = false, analysis = false, oem = false, update = false;
};

// Base 0, so "0x10" gives 16 and "010" gives 8; text that is no number gives 0, and "-1" wraps to
// the largest unsigned value.
unsigned number(const char *text) { return unsigned(strtoul(text, nullptr, 0)); }

// The option's text cut to a buffer of `size` bytes, as the setters receive it.
std::string cut(const char *text, size_t size) { return std::string(text, strnlen(text, size - 1)); }

// Acts on one option; false when it failed (its message already written).
bool act(int code, const char *arg, settings &s)
{
    int r = 0;
    const char *fail = nullptr;
    switch (code) {
    // Help, version and show print and return true; the tool does not stop there but goes on with
    // the other options and the modes.
    case OPT_HELP:
        update_usage();
        return true;
    case OPT_VERSION:
        display_version();
        return true;
    case OPT_SHOW:
        display_info();
        return true;
    case 'u':
        s.update = true;
        return true;
    case 'a':
        s.analysis = true;
        return true;
    case 'e':
        s.oem = true;
        return true;
    case 'l':
        s.list = true;
        return true;
    case 'B':
        // Any nonzero number asks for the done state, 0 for the other one.
        r = set_boot_state(number(arg) != 0);
        fail = "set boot state faild.\n";
        break;
    case 'S': {
        unsigned bank = number(arg);
        // Banks above 2 become 3 before the int conversion, so they cannot wrap into range, and
        // set_switch_filesys rejects 3. Example: "-S -1" reads as 4294967295 and is refused.
        r = set_switch_filesys(bank > 2 ? 3 : int(bank));
        fail = "switch system faild.\n";
        break;
    }
    case 'N':
        // cut(arg, 32) passes at most 31 characters: a 40-character serial loses its last 9.
        r = set_ptb_sn(cut(arg, 32).c_str());
        fail = "update sn faild.\n";
        break;
    case 'C':
        r = set_ptb_cmdline(cut(arg, 512).c_str());
        fail = "update cmdline faild.\n";
        break;
    case 'D':
        r = set_ptb_bootdelay(number(arg));
        fail = "update bootdelay faild.\n";
        break;
    case OPT_AUTO_BOOT:
        r = set_ptb_autoboot(number(arg));
        fail = "update auto_boot faild.\n";
        break;
    case OPT_AUTO_DL:
        r = set_ptb_autodownload(number(arg));
        fail = "update auto_dl faild.\n";
        break;
    case OPT_PRI_ADDR:
        r = set_ptb_pri_addr(number(arg));
        fail = "update pri_addr faild.\n";
        break;
    case OPT_PRI_FILE:
        r = set_ptb_pri_file(cut(arg, 32).c_str());
        fail = "update pri_file faild.\n";
        break;
    case OPT_SERVERIP:
        r = set_ptb_tftpd_ip(arg);
        fail = "update tftpd ip address faild.\n";
        break;
    case 'E':
        r = set_ptb_eth_mac(arg);
        fail = "update eth0 mac faild.\n";
        break;
    case OPT_ETH0_IP:
        r = set_ptb_eth_ip(arg);
        fail = "update eth0 ip address faild.\n";
        break;
    case OPT_ETH0_MASK:
        r = set_ptb_eth_netmask(arg);
        fail = "update eth0 netmask faild.\n";
        break;
    case OPT_ETH0_GW:
        r = set_ptb_eth_gateway(arg);
        fail = "update eth0 gateway faild.\n";
        break;
    case OPT_UBOOT_VER:
        r = set_ptb_uboot_version(arg);
        fail = "update uboot version faild.\n";
        break;
    case 'W':
        r = set_ptb_wifi_mac(arg);
        fail = "update wifi0 mac faild.\n";
        break;
    case OPT_WIFI0_IP:
        r = set_ptb_wifi_ip(arg);
        fail = "update wifi0 ip address faild.\n";
        break;
    case OPT_WIFI0_MASK:
        r = set_ptb_wifi_netmask(arg);
        fail = "update wifi0 netmask faild.\n";
        break;
    case OPT_WIFI0_GW:
        r = set_ptb_wifi_gateway(arg);
        fail = "update wifi0 gateway faild.\n";
        break;
    // Not reached for the codes this table produces; any other code counts as a failure.
    default:
        return false;
    }
    // stdout is flushed first so the error appears after whatever the setter already printed.
    if (r != 0) {
        fflush(stdout);
        fputs(fail, stderr);
        return false;
    }
    return true;
}

// Reads and acts on the options; false when the command line failed.
bool read_options(int argc, char **argv, settings &s)
{
    // One extra entry for the all-zero row that ends getopt_long's table.
    struct option longopts[kRowCount + 1];
    for (int i = 0; i < kRowCount; i++)
        longopts[i] = {kRows[i].name, kRows[i].arg ? required_argument : no_argument, nullptr, kRows[i].code};
    longopts[kRowCount] = {nullptr, 0, nullptr, 0};

    opterr = 0; // the tool words its own complaint
    // Reset so that scanning starts at argv[1] even if getopt ran earlier in this process.
    optind = 1;
    bool ok = true;
    for (;;) {
        // '?' is both a listed short option and getopt_long's value for an unknown option or a
        // missing argument (the option string does not start with ':'), so "-?" lands in the error
        // branch, after which update_main prints the usage.
        int c = getopt_long(argc, argv, "?uaelB:S:N:C:D:E:W:", longopts, nullptr);
        if (c == -1)
            break;
        // Options acted on before the bad one have already written their values; the ones after it
        // are not applied.
        if (c == '?' || c == ':') {
            fflush(stdout);
            fputs("Error: Unknow option\n", stderr);
            return false;
        }
        // A failing setter does not stop the scan: later options still run, and the whole command
        // line then reports failure.
        if (!act(c, optarg, s))
            ok = false;
    }
    // Arguments left after the options name the image.
    int rest = argc - optind;
    if (rest == 1) {
        // A cut path could name another file; refuse it instead.
        if (strlen(argv[optind]) > kImagePathMax) {
            fflush(stdout);
            fputs("Error: image path too long\n", stderr);
            return false;
        }
        s.image = argv[optind];
    } else if (rest > 1) {
        // Installing the default image while others were named is never meant.
        fflush(stdout);
        fputs("Error: more than one upfw_file\n", stderr);
        return false;
    }
    return ok;
}

int finish(int code)
{
    // Drops the environment copy that env_init read, so pointers from hs_getenv must not be used
    // past this point.
    env_deinit();
    fflush(stdout);
    return code;
}

} // namespace

void update_usage(void)
{
    puts("Usage:\n  update [OPTION] upfw_file \n  Writes to the specified MTD device.\n");
    // Long-only options get three spaces where a short letter would stand, so the names line up.
    for (const option_row &r : kRows) {
        if (r.code < 256)
            printf("-%c ", r.code);
        else
            fputs("   ", stdout);
        printf("--%s", r.name);
        if (r.arg)
            printf(" [%s]", r.arg);
        printf("\t%s\n", r.help);
    }
    putchar('\n');
}

// -1 when the command line is rejected; otherwise 0 or the code of the first mode that failed.
int update_main(int argc, char **argv)
{
    // Later environment operations fail on their own when this does.
    env_init();

    settings s;
    if (!read_options(argc, argv, s)) {
        update_usage();
        return finish(-1);
    }
    const char *img = s.image.c_str();

    // The firmware check runs for update and analysis, but the oem flag skips it even when -u is
    // also given.
    if ((s.update || s.analysis) && !s.oem) {
        if (UPFW_version_check(img) != 0) {
            fflush(stdout);
            UPFW_log(UPFW_ERR_MISMATCH, "firmware mismatch!\n");
            return finish(UPFW_ERR_MISMATCH);
        }
    }
    if (s.list) {
        printf("List upfw %s infomation.\n", img);
        int r = UPFW_list_intfo(img);
        if (r != 0) {
            fflush(stdout);
            fprintf(stderr, "List upfw %s infomation failed!\n", img);
            return finish(r);
        }
    }
    // With -e alone the image is analysed without the check above; -a and -e together still run
    // the analysis once.
    if (s.analysis || s.oem) {
        printf("Analysis image %s \n", img);
        int r = UPFW_analysis_img(img, 0);
        if (r != 0) {
            fflush(stdout);
            std::string text = std::string("Analysis ") + img + " faild!\n";
            UPFW_log(r, text.c_str());
            return finish(r);
        }
    }
    // Without -u the tool ends here with 0, once listing and analysis have succeeded.
    if (!s.update)
        return finish(0);

    printf("Begin update %s \n", img);
    int r = UPFW_run_update(img);
    fflush(stdout);
    // The update's result code is both logged and returned as the exit status.
    std::string text = std::string(upfw_result_text(r)) + "\n";
    UPFW_log(r, text.c_str());
    return finish(r);
}
