/*
 * Percent-encodes and decodes NUL-terminated byte strings into caller buffers of a given size.
 * Each call writes a terminated result and returns its length. The two helpers below decide which
 * bytes stay as they are and what each hex digit is worth.
 */
#include "platform/url.h"

namespace {

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

int get_url_encode(const char *in, char *out, size_t size)
{
    if (out && size > 0)
        out[0] = '\0';
    if (!in || !out || size == 0)
        return -1;
    static const char digits[] = "0123456789ABCDEF";
    size_t n = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(in); *p; ++p) {
        if (unreserved(*p)) {
            // One byte plus the terminator must fit. With size 4, "ab c" gives "ab", because the
            // space's escape needs n + 3 < size, so size 6 would be required.
            if (n + 1 >= size)
                break;
            out[n++] = static_cast<char>(*p);
        } else {
            if (n + 3 >= size)
                break;
            out[n++] = '%';
            out[n++] = digits[*p >> 4];
            out[n++] = digits[*p & 0x0f];
        }
    }
    out[n] = '\0';
    return static_cast<int>(n);
}

int get_url_decode(const char *in, char *out, size_t size)
{
    if (!in || !out || size == 0)
        return -1;
    size_t n = 0;
    size_t i = 0;
    while (in[i] != '\0' && n + 1 < size) {
        // in[i + 1] is checked before in[i + 2] is read, so a text that
        // ends in "%" or "%4" is never read past its terminator.
        if (in[i] == '%' && in[i + 1] != '\0' && in[i + 2] != '\0') {
            const int hi = hex_value(in[i + 1]);
            const int lo = hex_value(in[i + 2]);
            // Rejecting "%00" keeps a terminator out of the result. "%0g" fails the hex test, so
            // it is copied one byte at a time.
            if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
                out[n++] = static_cast<char>(hi * 16 + lo);
                i += 3;
                continue;
            }
        }
        out[n++] = in[i++];
    }
    out[n] = '\0';
    return static_cast<int>(n);
}
