// mkupfw: builds an upgrade image from part files, with the same builder the
// release uses. Part files are padded in place with 0xFF to a multiple of
// 2048 bytes, as the release build does.
//
//   mkupfw [--release TEXT] [--date WORD] [--version SLOT=WORD]... OUTPUT SLOT=FILE...
//
// SLOT is a slot name: bld ker fs cmd param jpg bld2 tool. WORD is a number
// (decimal, 0x hexadecimal or 0 octal): a version word
// platform<<24|major<<16|minor<<8|patch, or a date word year<<16|month<<8|day.

#include "update/image.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage()
{
    fputs("usage: mkupfw [--release TEXT] [--date WORD] [--version SLOT=WORD]... OUTPUT SLOT=FILE...\n"
          "slots: bld ker fs cmd param jpg bld2 tool\n",
          stderr);
}

int slot_of(const std::string &name)
{
    for (int i = 0; i < UPFW_SLOTS; i++)
        if (name == upfw_img_name[i])
            return i;
    return -1;
}

bool parse_word(const char *text, uint32_t *out)
{
    char *end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(text, &end, 0);
    if (end == text || *end != '\0' || errno != 0 || v > UINT32_MAX)
        return false;
    *out = uint32_t(v);
    return true;
}

// Splits "SLOT=VALUE"; the slot number or -1.
int split(const char *arg, std::string *value)
{
    const char *eq = strchr(arg, '=');
    if (eq == nullptr)
        return -1;
    *value = eq + 1;
    return slot_of(std::string(arg, size_t(eq - arg)));
}

} // namespace

int main(int argc, char **argv)
{
    upfw_build_input build{};
    std::string files[UPFW_SLOTS];
    const char *out = nullptr;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i], value;
        if ((a == "--release" || a == "--date" || a == "--version") && i + 1 < argc) {
            const char *v = argv[++i];
            if (a == "--release") {
                build.release = v;
            } else if (a == "--date") {
                if (!parse_word(v, &build.date)) {
                    fprintf(stderr, "mkupfw: bad date word \"%s\"\n", v);
                    return 2;
                }
            } else {
                int slot = split(v, &value);
                if (slot < 0 || !parse_word(value.c_str(), &build.version[slot])) {
                    fprintf(stderr, "mkupfw: bad version \"%s\"\n", v);
                    return 2;
                }
            }
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (a.compare(0, 2, "--") == 0) {
            usage();
            return 2;
        } else if (out == nullptr) {
            out = argv[i];
        } else {
            int slot = split(argv[i], &value);
            if (slot < 0 || value.empty()) {
                fprintf(stderr, "mkupfw: bad part \"%s\"\n", argv[i]);
                return 2;
            }
            files[slot] = value;
        }
    }
    if (out == nullptr) {
        usage();
        return 2;
    }
    for (int i = 0; i < UPFW_SLOTS; i++)
        build.files[i] = files[i].c_str();
    return upfw_build_image(build, out) == 0 ? 0 : 1;
}
