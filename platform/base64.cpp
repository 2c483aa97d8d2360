// Base64 decoding and encoding.

#include "platform/base64.h"

namespace {

// Each character's position is its 6-bit value, using '+' and '/' for 62 and 63.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet. Any other character gives -1, so '-' and '_' are refused.
int value_of(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

// Returns the bytes written, or -1 on null text, a foreign character, data after padding,
// misplaced padding, a lone trailing character or too small an output.
int qx_base64_decode(const char *text, size_t length, unsigned char *out, size_t size)
{
    if (!text || (!out && size > 0))
        return -1;
    size_t written = 0;
    unsigned int group = 0; // bits gathered so far
    int have = 0;           // characters in the current group
    int padding = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Blanks are skipped anywhere, even in the middle of a group.
        if (is_blank(c))
            continue;
        if (c == '=') {
            // Padding only completes a group of two or three characters.
            if (have + padding < 2)
                return -1;
            if (++padding + have > 4)
                return -1;
            continue;
        }
        const int v = value_of(c);
        // Once padding has started, no further data character is accepted, so "QQ==QQ==" is
        // refused.
        if (v < 0 || padding > 0)
            return -1;
        group = (group << 6) | static_cast<unsigned int>(v);
        if (++have == 4) {
            if (written + 3 > size)
                return -1;
            out[written++] = static_cast<unsigned char>(group >> 16);
            out[written++] = static_cast<unsigned char>(group >> 8);
            out[written++] = static_cast<unsigned char>(group);
            group = 0;
            have = 0;
        }
    }
    // A lone character holds only 6 bits, which is not a whole byte.
    if (have == 1)
        return -1;
    if (have > 1) {
        // Unpadded endings are accepted. "QQ" has two characters: the group 1040 shifted left by
        // 12 is 0x410000, which yields the single byte 0x41.
        group <<= 6 * (4 - have);
        const int bytes = have - 1;
        if (written + static_cast<size_t>(bytes) > size)
            return -1;
        out[written++] = static_cast<unsigned char>(group >> 16);
        if (bytes == 2)
            out[written++] = static_cast<unsigned char>(group >> 8);
    }
    return static_cast<int>(written);
}

std::string qx_base64_encode(const unsigned char *bytes, size_t length)
{
    std::string text;
    // Output is 4 characters per started group of 3 bytes: 4 bytes give 8 characters.
    text.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        unsigned int group = static_cast<unsigned int>(bytes[i]) << 16;
        if (i + 1 < length)
            group |= static_cast<unsigned int>(bytes[i + 1]) << 8;
        if (i + 2 < length)
            group |= bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        // Missing input positions become '=', so one byte 0x41 encodes as "QQ==".
        text += i + 1 < length ? kAlphabet[(group >> 6) & 63] : '=';
        text += i + 2 < length ? kAlphabet[group & 63] : '=';
    }
    return text;
}
