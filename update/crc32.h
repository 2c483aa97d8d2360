#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320) with the same
// results as the de-facto standard crc32(crc, buf, len) call: the register is
// preset to all ones and inverted at the end, and a running value may be
// passed back in to continue over the next chunk. Start a new sum with 0.
//
// The portable path (slicing by 16) is what runs on the ARM target; x86-64
// builds add a carry-less multiply path chosen at run time when the CPU has it.

#include <cstddef>
#include <cstdint>

uint32_t crc32(uint32_t crc, const void *buf, size_t len);

// Raw register update: neither presets nor inverts. crc32(c, b, n) equals
// ~crc32_no_comp(~c, b, n). The boot environment uses this form.
uint32_t crc32_no_comp(uint32_t crc, const void *buf, size_t len);

// The table-driven path alone, whatever the CPU offers (tests compare the two).
uint32_t crc32_portable(uint32_t crc, const void *buf, size_t len);
