#include "update/crc32.h"

#include <array>

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 16>;

// Built at compile time so the tool starts with nothing to initialise.
constexpr Tables make_tables()
{
    Tables t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (int k = 1; k < 16; k++)
        for (int i = 0; i < 256; i++)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr Tables kTab = make_tables();
static_assert(kTab[0][1] == 0x77073096u && kTab[0][255] == 0x2D02EF8Du);

// Composed from bytes so the result does not depend on the host's byte order;
// compilers turn it into a single load on little-endian targets.
inline uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Slicing by 16 bytes: one table lookup per byte, folded 16 bytes a step.
uint32_t raw_slice16(uint32_t crc, const unsigned char *p, size_t len)
{
    while (len >= 16) {
        uint32_t a = le32(p) ^ crc, b = le32(p + 4), c = le32(p + 8), d = le32(p + 12);
        crc = kTab[15][a & 0xFF] ^ kTab[14][(a >> 8) & 0xFF] ^ kTab[13][(a >> 16) & 0xFF] ^ kTab[12][a >> 24] ^
              kTab[11][b & 0xFF] ^ kTab[10][(b >> 8) & 0xFF] ^ kTab[9][(b >> 16) & 0xFF] ^ kTab[8][b >> 24] ^
              kTab[7][c & 0xFF] ^ kTab[6][(c >> 8) & 0xFF] ^ kTab[5][(c >> 16) & 0xFF] ^ kTab[4][c >> 24] ^
              kTab[3][d & 0xFF] ^ kTab[2][(d >> 8) & 0xFF] ^ kTab[1][(d >> 16) & 0xFF] ^ kTab[0][d >> 24];
        p += 16;
        len -= 16;
    }
    while (len--)
        crc = (crc >> 8) ^ kTab[0][(crc ^ *p++) & 0xFF];
    return crc;
}

// Three lanes of kLane bytes run side by side so that their table lookups
// overlap instead of waiting on one register; the lanes are then joined by
// multiplying by x^(8 kLane) modulo the polynomial, done with four tables.
// 3 kLane fits the 1024-byte chunks that image reads use.
constexpr size_t kLane = 336;

// a * b modulo the polynomial, both in the reflected bit order.
constexpr uint32_t multmodp(uint32_t a, uint32_t b)
{
    uint32_t m = 1u << 31, p = 0;
    for (;;) {
        if (a & m) {
            p ^= b;
            if ((a & (m - 1)) == 0)
                break;
        }
        m >>= 1;
        b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
    }
    return p;
}

using ShiftTables = std::array<std::array<uint32_t, 256>, 4>;

constexpr ShiftTables make_shift_tables()
{
    uint32_t k = 1u << 31; // x^0
    for (size_t i = 0; i < kLane; i++)
        k = (k >> 8) ^ kTab[0][k & 0xFF];
    ShiftTables s{};
    for (int byte = 0; byte < 4; byte++)
        for (uint32_t v = 0; v < 256; v++)
            s[byte][v] = multmodp(k, v << (8 * byte));
    return s;
}

constexpr ShiftTables kShift = make_shift_tables();

inline uint32_t shift_lane(uint32_t c)
{
    return kShift[0][c & 0xFF] ^ kShift[1][(c >> 8) & 0xFF] ^ kShift[2][(c >> 16) & 0xFF] ^ kShift[3][c >> 24];
}

inline uint32_t step8(uint32_t crc, const unsigned char *p)
{
    uint32_t a = le32(p) ^ crc, b = le32(p + 4);
    return kTab[7][a & 0xFF] ^ kTab[6][(a >> 8) & 0xFF] ^ kTab[5][(a >> 16) & 0xFF] ^ kTab[4][a >> 24] ^
           kTab[3][b & 0xFF] ^ kTab[2][(b >> 8) & 0xFF] ^ kTab[1][(b >> 16) & 0xFF] ^ kTab[0][b >> 24];
}

uint32_t raw_portable(uint32_t crc, const unsigned char *p, size_t len)
{
    while (len >= 3 * kLane) {
        uint32_t c0 = crc, c1 = 0, c2 = 0;
        for (size_t i = 0; i < kLane; i += 8) {
            c0 = step8(c0, p + i);
            c1 = step8(c1, p + kLane + i);
            c2 = step8(c2, p + 2 * kLane + i);
        }
        crc = shift_lane(shift_lane(c0) ^ c1) ^ c2;
        p += 3 * kLane;
        len -= 3 * kLane;
    }
    return raw_slice16(crc, p, len);
}

} // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace {

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold16(__m128i acc, __m128i next, __m128i k)
{
    __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
    __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, next), lo);
}

// Folding with carry-less multiplication: four 128-bit lanes folded 64 bytes
// at a time, then reduced to 128, 64 and finally 32 bits by Barrett
// reduction. The constants are x^n mod P for the reflected polynomial.
// Takes the raw register; len must be at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) uint32_t raw_clmul(uint32_t crc, const unsigned char *buf, size_t len)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);

    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x00));
    __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x10));
    __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x20));
    __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x30));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(crc)));
    buf += 64;
    len -= 64;

    __m128i k = k1k2;
    while (len >= 64) {
        __m128i x5 = _mm_clmulepi64_si128(x1, k, 0x00);
        __m128i x6 = _mm_clmulepi64_si128(x2, k, 0x00);
        __m128i x7 = _mm_clmulepi64_si128(x3, k, 0x00);
        __m128i x8 = _mm_clmulepi64_si128(x4, k, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k, 0x11);
        x2 = _mm_clmulepi64_si128(x2, k, 0x11);
        x3 = _mm_clmulepi64_si128(x3, k, 0x11);
        x4 = _mm_clmulepi64_si128(x4, k, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x00)));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x10)));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x20)));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + 0x30)));
        buf += 64;
        len -= 64;
    }

    k = k3k4;
    x1 = fold16(x1, x2, k);
    x1 = fold16(x1, x3, k);
    x1 = fold16(x1, x4, k);
    while (len >= 16) {
        x1 = fold16(x1, _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf)), k);
        buf += 16;
        len -= 16;
    }

    // 128 -> 64 bits.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, mask32);
    x1 = _mm_clmulepi64_si128(x1, k5k0, 0x00);
    x1 = _mm_xor_si128(x1, x2);

    // Barrett reduction to 32 bits.
    x2 = _mm_and_si128(x1, mask32);
    x2 = _mm_clmulepi64_si128(x2, poly, 0x10);
    x2 = _mm_and_si128(x2, mask32);
    x2 = _mm_clmulepi64_si128(x2, poly, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return uint32_t(_mm_extract_epi32(x1, 1));
}

bool have_clmul()
{
    static const bool ok = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return ok;
}

} // namespace

uint32_t crc32_no_comp(uint32_t crc, const void *buf, size_t len)
{
    const auto *p = static_cast<const unsigned char *>(buf);
    // Below a few hundred bytes the set-up of the folding costs more than it saves.
    if (len >= 256 && have_clmul()) {
        size_t bulk = len & ~size_t(15);
        crc = raw_clmul(crc, p, bulk);
        p += bulk;
        len -= bulk;
    }
    return raw_portable(crc, p, len);
}

#else

uint32_t crc32_no_comp(uint32_t crc, const void *buf, size_t len)
{
    return raw_portable(crc, static_cast<const unsigned char *>(buf), len);
}

#endif

uint32_t crc32(uint32_t crc, const void *buf, size_t len)
{
    if (buf == nullptr)
        return 0;
    return ~crc32_no_comp(~crc, buf, len);
}

uint32_t crc32_portable(uint32_t crc, const void *buf, size_t len)
{
    if (buf == nullptr)
        return 0;
    return ~raw_portable(~crc, static_cast<const unsigned char *>(buf), len);
}
