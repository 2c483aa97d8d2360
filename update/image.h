#pragma once
// Upgrade image: a 2048-byte header of eight part entries followed by the
// parts' bytes. Listing, verification, extraction of the tool copy, the
// compatibility check against the installed release, and the image builder.
// Every operation returns 0 or a negative value and reports on stdout/stderr.

#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "image integers are read in host order");

constexpr int UPFW_SLOTS = 8;
constexpr uint32_t UPFW_HEADER_SIZE = 2048;
constexpr uint32_t UPFW_PAD = 2048;   // every part is padded with 0xFF to this
constexpr uint32_t UPFW_CHUNK = 1024; // streaming unit of verify and extract

// Slot numbers (the entry's position in the header).
enum : int {
    SLOT_BLD = 0,
    SLOT_KER = 1,
    SLOT_FS = 2,
    SLOT_CMD = 3,
    SLOT_PARAM = 4,
    SLOT_JPG = 5,
    SLOT_BLD2 = 6,
    SLOT_TOOL = 7
};

struct upfw_part_entry {
    uint32_t offset;  // 0: no data
    uint32_t size;    // padded size; 0: no data
    uint32_t version; // platform.major.minor.patch, high byte first
    uint32_t load_addr;
    uint32_t flag;
    uint32_t date; // year << 16 | month << 8 | day
    char name[52];
    uint32_t crc32;
};
static_assert(sizeof(upfw_part_entry) == 80);
static_assert(offsetof(upfw_part_entry, date) == 20 && offsetof(upfw_part_entry, name) == 24 &&
              offsetof(upfw_part_entry, crc32) == 76);

struct upfw_header {
    upfw_part_entry part[UPFW_SLOTS];
    char build_time[32];
    char release[1376];
};
static_assert(sizeof(upfw_header) == UPFW_HEADER_SIZE);
static_assert(offsetof(upfw_header, build_time) == 640 && offsetof(upfw_header, release) == 672);

inline bool upfw_has_data(const upfw_part_entry &e) { return e.offset != 0 && e.size != 0; }
inline bool upfw_named(const upfw_part_entry &e) { return e.name[0] != '\0'; }

// Version word fields.
inline unsigned ver_platform(uint32_t v) { return v >> 24; }
inline unsigned ver_major(uint32_t v) { return (v >> 16) & 0xFF; }
inline unsigned ver_minor(uint32_t v) { return (v >> 8) & 0xFF; }
inline unsigned ver_patch(uint32_t v) { return v & 0xFF; }

// Reads the header of the image at a device path. Returns an open read-only
// descriptor positioned after the header, or -1 after reporting why.
int upfw_open_image(const char *path, upfw_header *hdr);
// The same, closing the file again: 0 or -1 ("image_get_header_info").
int image_get_header_info(const char *path, upfw_header *hdr);

int UPFW_list_intfo(const char *path);
int UPFW_verify(const char *path);
int UPFW_analysis_img(const char *path, int all);
int UPFW_version_check(const char *path);

// The release build: fixed part files and output path on the build host.
int UPFW_creat_img();

// Builder core. files[slot] is a host path or null/"" for a slot without a
// file; part files are padded in place to a multiple of 2048 bytes with 0xFF.
// The output is created or truncated at out_path (a host path).
struct upfw_build_input {
    const char *files[UPFW_SLOTS];
    const char *release; // "9.0.18-r2-t1" when null
    // Overrides of the release's fixed tables; a zero entry keeps the table's value.
    uint32_t version[UPFW_SLOTS];
    uint32_t date; // 0x07E70307 when 0
};
int upfw_build_image(const upfw_build_input &build, const char *out_path);

// The release's fixed tables, by slot.
extern const char *const upfw_img_name[UPFW_SLOTS];
extern const uint32_t upfw_ver_hex[UPFW_SLOTS];
extern const uint32_t upfw_load_flag[UPFW_SLOTS];
extern const uint32_t upfw_load_addr[UPFW_SLOTS];
