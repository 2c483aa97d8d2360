#pragma once
// One small interface over an MTD device. Everything in the update tool that
// touches flash goes through it, so the same code drives real MTD character
// devices (through the MTD ioctls) and the emulated flash used for
// development and tests (a regular file "/dev/mtdN" with an optional
// "/dev/mtdN.cfg" beside it; see the project's interface notes).
//
// Emulated flash enforces the rules of real flash: erase sets whole blocks to
// 0xFF, programming only clears bits, a NAND page is programmable once per
// erase (else EIO and nothing changes), bad blocks refuse erase and program
// (EIO), "weak" blocks read programmed pages back with one bit flipped, and
// marking a block bad appends its index to `bad` in the .cfg. With
// NVR_FLASH_CUT_AFTER=K the process dies with _exit(137) just before its
// (K+1)-th erase or program call on emulated flash (one counter for the whole
// process), which is how power cuts are tested.
//
// Calls mirror the system calls: -1 with errno set on failure.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// MTD device types as MEMGETINFO reports them.
enum : uint8_t { FLASH_TYPE_NOR = 3, FLASH_TYPE_NAND = 4 };

// Geometry as MEMGETINFO gives it.
struct flash_info {
    uint32_t type;      // FLASH_TYPE_NOR or FLASH_TYPE_NAND (or another MTD type)
    uint32_t size;      // whole device, bytes
    uint32_t erasesize; // erase block, bytes
    uint32_t writesize; // page, bytes (1 on NOR)
    uint32_t oobsize;   // out-of-band bytes per page
};

struct flash_dev; // opaque; one per open device

// Opens the device named by its device path (rooted inside, under NVR_ROOT):
// `oflags` are open(2) flags (O_RDONLY, O_RDWR, O_SYNC). Null with errno.
flash_dev *flash_open(const char *device_path, int oflags);
// The same for MTD device number `num` ("/dev/mtdN").
flash_dev *flash_open_num(unsigned num, int oflags);
// Closes and frees; -1 with errno when the close failed (the handle is freed
// either way). A null handle is accepted.
int flash_close(flash_dev *dev);

// The device path the handle was opened with (for messages).
const char *flash_name(const flash_dev *dev);
bool flash_is_emulated(const flash_dev *dev);

int flash_get_info(flash_dev *dev, flash_info *info);           // MEMGETINFO
int flash_erase(flash_dev *dev, uint32_t start, uint32_t len);  // MEMERASE, block aligned
int flash_is_bad(flash_dev *dev, uint64_t offset);              // MEMGETBADBLOCK: 1 bad, 0 good, -1
int flash_mark_bad(flash_dev *dev, uint64_t offset);            // MEMSETBADBLOCK
int flash_lock(flash_dev *dev, uint32_t start, uint32_t len);   // MEMLOCK
int flash_unlock(flash_dev *dev, uint32_t start, uint32_t len); // MEMUNLOCK

// Moves *block, an erase block's offset, past bad blocks to the first good
// one before end; only NAND (nand true) has bad blocks to skip. 1 when a
// good block was found; 0 when none is left before end (*block then at or
// past it); -1 with errno when the bad-block query failed (*block at the
// block it asked about). The environment's reads and writes and the
// partition writer all walk their blocks through it.
int flash_next_good_block(flash_dev *dev, bool nand, uint32_t erasesize, uint64_t *block, uint64_t end);

// Positioned read and program; the byte count or -1.
ssize_t flash_pread(flash_dev *dev, void *buf, size_t len, uint64_t offset);
ssize_t flash_pwrite(flash_dev *dev, const void *buf, size_t len, uint64_t offset);

// Number of erase and program calls made on emulated flash so far (the
// counter NVR_FLASH_CUT_AFTER compares against).
unsigned flash_op_count();
