#pragma once
// Programs of a cross build (cmake/armhf.cmake) run on the build machine
// under the emulator that CTest runs the test programs with; nothing here
// relies on the kernel knowing the foreign format. In a native build
// NVR_EMULATOR is not defined and programs start as they are. Header only:
// the update tool's tests do without the test-support library. Stub
// commands are shell scripts and start natively either way.

#include <string>
#include <vector>

namespace nvrtest {

// The emulator's own words (such as "/usr/bin/qemu-arm"),
// empty in a native build.
inline std::vector<std::string> emulator_words()
{
    std::vector<std::string> words;
#ifdef NVR_EMULATOR
    std::string all = NVR_EMULATOR, word;
    for (char c : all + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
#endif
    return words;
}

// The argument vector that runs argv[0] with the rest of argv; argv[0] is
// the program's path. Its members live as long as `argv`'s strings do.
inline std::vector<std::string> emulated(const std::vector<std::string> &argv)
{
    std::vector<std::string> out = emulator_words();
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

// A shell line's start that runs `program` (tests' own fixed commands only).
inline std::string emulated_command(const std::string &program)
{
    std::string line;
    for (const auto &w : emulator_words())
        line += w + " ";
    return line + program;
}

} // namespace nvrtest
