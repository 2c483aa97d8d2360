#pragma once
// Flash writers: copy one part of an upgrade image into one MTD partition
// and, once the copy is complete and verified, record its size, version and
// date in that partition's record of the boot environment (env.h; the
// environment must be open).
//
// Callers: the update run builds the MTD table with get_mtd_info(), fills one
// part_task per selected image slot (device path and partition name from the
// MTD table entry of the target partition; offset, size, flag, load address,
// version and date from the slot's header entry; pad = 1) and hands it to
// spi_flash_write_file() for the boot loader slots and to
// nand_flash_write_file() for every other one, calling
// clean_memory_and_sync() before and after each write.
//
// Paths (the image path, the task's device path) are device paths: the
// writers map them under NVR_ROOT themselves. Results: 0 on success, a
// negative code on failure (each cause its own code, listed below).

#include <cstdint>

#include "update/env.h"

enum : int {
    MTD_ERR_PROC = -1,        // /proc/mtd cannot be read
    MTD_ERR_OPEN_DEV = -40,   // the device cannot be opened
    MTD_ERR_GEOMETRY = -41,   // MEMGETINFO failed or the geometry is not usable
    MTD_ERR_PARTIAL = -42,    // good blocks ran out before the data, or verify differed
    MTD_ERR_OPEN_IMAGE = -43, // the image cannot be opened
    MTD_ERR_TOO_BIG = -44,    // the part does not fit into the partition
    MTD_ERR_ERASE = -45,      // erasing failed
    MTD_ERR_PART_NAME = -46,  // written, but the name is none of the eleven
    MTD_ERR_GET_PTB = -47,    // written, but the partition table cannot be read
    MTD_ERR_SET_PTB = -48,    // written, but the record cannot be stored
    MTD_ERR_CACHE = -49,      // dropping the page cache failed
    MTD_ERR_UNALIGNED = -50,  // no padding asked for and the size is not whole pages
    MTD_ERR_BAD_BLOCK = -51,  // the bad-block query failed
    MTD_ERR_READ_IMAGE = -52, // the image ended early or could not be read
    MTD_ERR_WRITE = -53,      // programming the flash failed
    MTD_ERR_READ_FLASH = -54, // reading the flash back failed
    MTD_ERR_MARK_BAD = -55,   // a failing block could not be marked bad
};

// One MTD table entry per partition, in g_part_str order.
struct mtd_entry {
    char dev[32];  // "/dev/mtdN", or "/dev/" when /proc/mtd has no such partition
    char name[32]; // partition name
};
struct mtd_table {
    mtd_entry part[PART_NUM];
};

// The description of one part to write.
struct part_task {
    char dev[32];       // MTD device to write ("/dev/mtd4")
    char name[32];      // partition whose record is updated afterwards
    uint32_t offset;    // where the part starts in the image file
    uint32_t size;      // bytes to write
    uint32_t flag;      // printed only
    uint32_t load_addr; // printed only
    uint32_t version;   // stored into the partition record
    uint32_t date;      // stored into the partition record
    int32_t pad;        // 1: a last partial page is filled with 0xFF
};

// Fills the table from "/proc/mtd": the first line containing a partition's
// name gives its device.
int get_mtd_info(mtd_table *table);

// NAND: erases the whole partition (bad blocks untouched), writes page by
// page skipping bad blocks, reads every page back and, on a difference, marks
// the block bad and writes its data again into the next good block.
int nand_flash_write_file(const char *image_path, const part_task *task);

// SPI NOR: erases the needed range, writes 10240-byte chunks, compares the
// whole range afterwards.
int spi_flash_write_file(const char *image_path, const part_task *task);

// Drops the kernel's page cache ("/proc/sys/vm/drop_caches") and syncs.
int clean_memory_and_sync(void);
