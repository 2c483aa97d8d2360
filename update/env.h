#pragma once
// Boot environment of the boot loader: NUL-separated name=value texts in two
// 64 KiB copies on "/dev/mtd1" (offsets 0 and 0x10000), each protected by a
// CRC-32 and carrying an 8-bit generation flag in its last byte. A store
// writes the other copy first and the current one last, so a power cut at any
// moment leaves one complete copy holding either the old or the new set.
//
// Callers: the update tool's front end opens the environment once with
// env_init() before acting on any option and releases it with env_deinit();
// the option handlers use hs_getenv/hs_setenv and the set_ptb_ setters; the
// update run reads the partition table with get_env_mtd_table(), the flash
// writers store one record each with set_env_partition(), and the run ends by
// pointing bootargs and bootcmd at the other bank with set_env_cmdline()
// (both variables in one flash write). The show and version options print
// display_info() and display_version().
//
// Results: 0 on success, a negative code on failure (each cause its own code,
// listed below); messages go to standard error as the tool reports them.

#include <cstddef>
#include <cstdint>

enum : int {
    ENV_ERR_ACCESS = -2,      // "/dev/mtd1" cannot be accessed
    ENV_ERR_NOMEM = -3,       // no memory for the in-memory copies
    ENV_ERR_READ = -4,        // reading a copy came up short
    ENV_ERR_TYPES = -5,       // the copies are on different kinds of flash
    ENV_ERR_NOT_OPEN = -6,    // env_init() has not succeeded
    ENV_ERR_DAMAGED = -7,     // variable list not terminated within the copy
    ENV_ERR_OVERFLOW = -8,    // the new definition does not fit
    ENV_ERR_WRITE = -9,       // programming a copy came up short
    ENV_ERR_INVALID = -10,    // bad name, value or argument
    ENV_ERR_NO_KERNEL = -11,  // bootcmd names no kernel bank ("ker1"/"ker2")
    ENV_ERR_NO_FILESYS = -12, // bootargs names no file-system bank
    ENV_ERR_BANK = -13,       // bank number out of range
    ENV_ERR_VERSION = -14,    // version text not of the form xx.xx.xx.xx
    ENV_ERR_REBOOT = -15,     // the reboot command could not be run or failed
    ENV_ERR_OPEN_DEV = -16,   // "/dev/mtd1" cannot be opened
    ENV_ERR_MTD_INFO = -17,   // MEMGETINFO failed
    ENV_ERR_FLASH_TYPE = -18, // neither NOR nor NAND
    ENV_ERR_BAD_BLOCK = -19,  // the bad-block query failed
    ENV_ERR_RANGE = -20,      // bad blocks leave no room for the copy
    ENV_ERR_ERASE = -21,      // erasing a block of a copy failed
    ENV_ERR_CLOSE = -22,      // closing the device reported an error
};

// The eleven partitions, in the order every partition table is indexed.
enum { PART_NUM = 11 };
extern const char *const g_part_str[PART_NUM];
enum {
    PART_UBOOT,
    PART_ENV,
    PART_BASEPARAM,
    PART_LOGO,
    PART_KER1,
    PART_KER2,
    PART_FS1,
    PART_FS2,
    PART_CFG,
    PART_OEM,
    PART_RSD,
};
// Index of a partition name in g_part_str, or -1.
int part_index(const char *name);

// One partition record: what is installed in a partition. Stored as the
// variable named after the partition, "name:%s\tver:0x%08x\tsize:%u\tdate:0x%08x ".
struct part_record {
    char name[32];    // partition name; empty when the partition has no record
    uint32_t size;    // installed bytes
    uint32_t version; // version word: platform.major.minor.patch, high to low
    uint32_t date;    // year << 16 | month << 8 | day
};

// The partition table: the eleven records in g_part_str order, and copies of
// bootargs and bootcmd (empty when missing).
struct part_table {
    part_record part[PART_NUM];
    char bootargs[512];
    char bootcmd[512];
};

int env_init(void); // read both copies, choose the current one
int qx_env_init(void);
int env_deinit(void); // always 0
int qx_env_deinit(void);

// The value of `name`, or null when missing, the environment is not open or
// the variable list is damaged. Points into the in-memory copy: valid until
// the next change.
char *hs_getenv(const char *name);
char *qx_getenv(const char *name);

// Replaces or adds name=value (a set moves the variable to the end of the
// list) and writes the environment to flash. The name must be non-empty and
// free of '='; the value non-null. On overflow nothing changes.
int hs_setenv(const char *name, const char *value);
int qx_setenv(const char *name, const char *value); // exactly 0 or -1

// Sets several variables in memory and writes the environment once, so that
// a power cut never leaves some of them changed and others not. Null values
// are skipped. On overflow nothing changes.
int env_set_many(const char *const names[], const char *const values[], int count);

int hs_printenv(void); // every variable as one line name=value on stdout

// Fills the table; 0, or ENV_ERR_NOT_OPEN (table cleared) before env_init().
// A "ver" variable naming a 72.x boot loader gives a "uboot" record without
// a memory variant its version, and stores that record.
int get_env_mtd_table(part_table *table);
// Formats the record and stores it under record->name (one of the eleven).
int set_env_partition(const part_record *record);
// Stores the table's bootargs and bootcmd (each when not empty) in one write.
int set_env_cmdline(const part_table *table);

// Bank switching: bank 1 or 2 selects ker1/fs1 or ker2/fs2; bank 0 toggles
// each digit. bootcmd must name "ker1"/"ker2"; bootargs without "=fs" is
// replaced by the standard kernel command line. One flash write for both.
int set_env_boot(int bank);
// Switches the bank, waits 3 s and runs "reboot"; bank above 2 is refused.
int set_switch_filesys(int bank);
// "bootState": done non-zero turns "None" into "Done", zero the reverse.
int set_boot_state(int done);

// Version text "xx.xx.xx.xx" (one or two digits each, anything may follow)
// as a version word; 0 and a printed complaint when the text has another form.
uint32_t env_parse_version(const char *text);

int set_ptb_sn(const char *sn);
int set_ptb_cmdline(const char *cmdline);
int set_ptb_bootdelay(unsigned int delay);
int set_ptb_pri_file(const char *file);
int set_ptb_tftpd_ip(const char *ip);
int set_ptb_eth_mac(const char *mac);
int set_ptb_eth_ip(const char *ip);
int set_ptb_eth_netmask(const char *mask);
int set_ptb_eth_gateway(const char *gw);
int set_ptb_wifi_mac(const char *mac);
int set_ptb_wifi_ip(const char *ip);
int set_ptb_wifi_netmask(const char *mask);
int set_ptb_wifi_gateway(const char *gw);
// Sets the "uboot" record's version from "xx.xx.xx.xx"; malformed text is
// refused (ENV_ERR_VERSION) and the record left alone.
int set_ptb_uboot_version(const char *version);
int set_ptb_autoboot(unsigned int value);     // no effect, 0
int set_ptb_autodownload(unsigned int value); // no effect, 0
int set_ptb_pri_addr(unsigned int value);     // no effect, 0

// Partition report (long option show) and version report (long option
// version) on stdout.
int display_info(void);
int display_version(void);
