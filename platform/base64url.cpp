/*
 * Encodes and decodes the URL-safe alphabet without padding. The encoder packs each three bytes
 * into a 24-bit value and emits four 6-bit indices. The decoder shifts 6 bits per character into
 * an accumulator and emits a byte each time 8 are gathered. Both work out the exact output length
 * before writing, so a result is never cut short.
 */
#include "platform/base64url.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int value_of(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

} // namespace

int base64EncodeUrl(const unsigned char *in, size_t len, char *out, size_t size)
{
    if (out && size > 0)
        out[0] = '\0';
    if (!out || size == 0 || (!in && len > 0))
        return -1;
    // Full groups give 4 characters and a remainder of r bytes gives r+1; for example 5 bytes give
    // 1*4 + 3 = 7 characters, plus one for the terminator.
    const size_t need = len / 3 * 4 + (len % 3 ? len % 3 + 1 : 0);
    if (need + 1 > size)
        return -1;
    size_t n = 0;
    size_t i = 0;
    for (; i + 3 <= len; i += 3) {
        const unsigned v = in[i] << 16 | in[i + 1] << 8 | in[i + 2];
        out[n++] = kAlphabet[v >> 18 & 63];
        out[n++] = kAlphabet[v >> 12 & 63];
        out[n++] = kAlphabet[v >> 6 & 63];
        out[n++] = kAlphabet[v & 63];
    }
    if (len - i == 1) {
        const unsigned v = in[i] << 16;
        out[n++] = kAlphabet[v >> 18 & 63];
        out[n++] = kAlphabet[v >> 12 & 63];
    } else if (len - i == 2) {
        const unsigned v = in[i] << 16 | in[i + 1] << 8;
        out[n++] = kAlphabet[v >> 18 & 63];
        out[n++] = kAlphabet[v >> 12 & 63];
        out[n++] = kAlphabet[v >> 6 & 63];
    }
    out[n] = '\0';
    return 0;
}

int base64DecodeUrl(const char *in, unsigned char *out, size_t size)
{
    if (!in || !out || size == 0)
        return -1;
    out[0] = '\0';
    size_t len = strlen(in);
    // Padding is accepted, at most two '=' and only where an encoding
    // without it would end.
    size_t pad = 0;
    while (len > 0 && in[len - 1] == '=' && pad < 2) {
        --len;
        ++pad;
    }
    // No encoding ends one character past a group, because one character holds only 6 bits.
    // Padding must complete the group: "QQ==" (len 2, pad 2) is accepted, but "QQ=" (len 2, pad 1)
    // is refused.
    if (len % 4 == 1 || (pad && (len + pad) % 4 != 0))
        return -1;
    const size_t bytes = len / 4 * 3 + (len % 4 ? len % 4 - 1 : 0);
    if (bytes + 1 > size)
        return -1;
    unsigned acc = 0;
    int bits = 0;
    size_t n = 0;
    for (size_t i = 0; i < len; ++i) {
        const int v = value_of(in[i]);
        if (v < 0) {
            out[0] = '\0';
            return -1;
        }
        // Masking to 24 bits keeps the shifts from overflowing. A byte is taken from the top 8 of
        // the pending bits: after two characters bits is 12, one byte comes out and 4 bits wait.
        acc = (acc << 6 | static_cast<unsigned>(v)) & 0xffffff;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out[n++] = static_cast<unsigned char>(acc >> bits & 0xff);
        }
    }
    out[n] = '\0';
    return static_cast<int>(n);
}
