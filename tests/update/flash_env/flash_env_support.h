/*
 * Gives each test a fresh temporary device root, exported as NVR_ROOT, with helpers that read and
 * write files by device path under it. Emulated flash is a raw image file beside a .cfg text file;
 * make_flash and make_env create them, and env_copy builds the 64 KiB environment copies that
 * make_env stores at /dev/mtd1 and copy_vars parses back. run_helper runs the helper program in a
 * child process, so a cut ends only the child. TearDown closes the environment before deleting the
 * root.
 */
#pragma once
// A throw-away device root with emulated flash for the flash, environment
// and writer tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/support/emulator.h"
#include "update/crc32.h"
#include "update/env.h"

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;
using Vars = std::vector<std::pair<std::string, std::string>>;

class RootFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the array must be writable, and root_
        // takes the name it produced.
        char tmpl[] = "/tmp/u1_flash_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        fs::create_directories(root_ / "dev");
        fs::create_directories(root_ / "proc/sys/vm");
        setenv("NVR_ROOT", root_.c_str(), 1);
    }
    void TearDown() override
    {
        env_deinit();
        unsetenv("NVR_ROOT");
        fs::remove_all(root_);
    }

    std::string path(const std::string &device_path) const { return root_.string() + device_path; }

    void write_file(const std::string &device_path, const std::string &text) const
    {
        std::ofstream(path(device_path), std::ios::binary) << text;
    }
    void write_bytes(const std::string &device_path, const Bytes &b) const
    {
        std::ofstream(path(device_path), std::ios::binary)
            .write(reinterpret_cast<const char *>(b.data()), (std::streamsize)b.size());
    }
    Bytes read_bytes(const std::string &device_path) const
    {
        std::ifstream in(path(device_path), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string read_text(const std::string &device_path) const
    {
        std::ifstream in(path(device_path));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Emulated flash device of `size` bytes, all erased, with its .cfg.
    void make_flash(const std::string &dev, size_t size, const std::string &cfg) const
    {
        write_bytes(dev, Bytes(size, 0xFF));
        write_file(dev + ".cfg", cfg);
    }

    // One 64 KiB environment copy.
    static Bytes env_copy(const Vars &vars, uint8_t flag, bool valid = true)
    {
        // Layout: bytes 0-3 hold the CRC, entries start at 4 as NUL-terminated name=value strings,
        // the zero fill after the last entry ends the list, and byte 65535 holds the flag. For
        // {"a","1"}, "a=1" fills bytes 4-6 and byte 7 stays 0.
        Bytes c(65536, 0);
        size_t p = 4;
        for (const auto &[k, v] : vars) {
            std::string s = k + "=" + v;
            std::copy(s.begin(), s.end(), c.begin() + (long)p);
            p += s.size() + 1;
        }
        c[65535] = flag;
        // The CRC covers bytes 4 to 65535, the flag included, so changing the flag afterwards
        // breaks the copy; valid=false flips the low bit to force a mismatch.
        uint32_t crc = crc32(0, c.data() + 4, c.size() - 4);
        if (!valid)
            crc ^= 1;
        // Stored little-endian: a CRC of 0x11223344 becomes the bytes 44 33 22 11.
        for (int i = 0; i < 4; i++)
            c[i] = (uint8_t)(crc >> (8 * i));
        return c;
    }

    // "/dev/mtd1" holding two copies, on NOR or NAND with 64 KiB blocks.
    void make_env(const Bytes &copy0, const Bytes &copy1, bool nand = false) const
    {
        Bytes dev(copy0);
        dev.insert(dev.end(), copy1.begin(), copy1.end());
        write_bytes("/dev/mtd1", dev);
        write_file("/dev/mtd1.cfg", std::string("type=") + (nand ? "nand" : "nor") + "\nerasesize=65536\n");
    }

    // Variables of a copy as stored (empty when the CRC is bad).
    Vars copy_vars(int idx, uint8_t *flag = nullptr) const
    {
        Bytes dev = read_bytes("/dev/mtd1");
        // idx selects copy 0 or 1; the device file must hold both copies, 131072 bytes.
        Bytes c(dev.begin() + idx * 65536, dev.begin() + (idx + 1) * 65536);
        uint32_t crc = crc32(0, c.data() + 4, c.size() - 4);
        uint32_t stored = c[0] | c[1] << 8 | c[2] << 16 | (uint32_t)c[3] << 24;
        // The flag is reported even when the CRC check then fails.
        if (flag)
            *flag = c[65535];
        Vars out;
        if (crc != stored)
            return out;
        // Parsing stops at the first empty entry or at the flag byte.
        for (size_t p = 4; p < 65535 && c[p];) {
            std::string s(reinterpret_cast<const char *>(&c[p]));
            size_t eq = s.find('=');
            out.emplace_back(s.substr(0, eq), s.substr(eq + 1));
            p += s.size() + 1;
        }
        return out;
    }

    // Runs the helper program with NVR_FLASH_CUT_AFTER (when cut >= 0);
    // returns its exit status.
    int run_helper(const std::vector<std::string> &args, long cut = -1) const
    {
        std::vector<std::string> words{FLASH_ENV_HELPER};
        words.insert(words.end(), args.begin(), args.end());
        words = nvrtest::emulated(words);
        std::vector<char *> argv;
        for (auto &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            // The child silences its output; 125 means the redirect failed and 126 that execv
            // failed.
            if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
                _exit(125);
            if (cut >= 0)
                setenv("NVR_FLASH_CUT_AFTER", std::to_string(cut).c_str(), 1);
            execv(argv[0], argv.data());
            _exit(126);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal yields -1, so any other code, such as 137, is a normal exit
        // status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path root_;
};
