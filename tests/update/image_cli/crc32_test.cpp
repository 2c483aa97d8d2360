#include "update/crc32.h"

#include "device.h"

#include <gtest/gtest.h>

namespace {

// Bit-at-a-time reference, independent of the tables.
uint32_t reference(uint32_t crc, const std::string &b)
{
    crc = ~crc;
    for (unsigned char c : b) {
        crc ^= c;
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

TEST(Crc32, KnownValues)
{
    EXPECT_EQ(crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32(0, "", 0), 0u);
    EXPECT_EQ(crc32(0, "a", 1), 0xE8B7BE43u);
    EXPECT_EQ(crc32(0xFFFFFFFFu, nullptr, 0), 0u); // a null buffer starts a new sum
    EXPECT_EQ(crc32_no_comp(0xFFFFFFFFu, "123456789", 9), ~0xCBF43926u);
}

// Every length around the folding thresholds and every start alignment, on
// both paths, whole and in two pieces.
TEST(Crc32, MatchesReferenceAtAllLengthsAndAlignments)
{
    const std::string data = updtest::pattern(5000, 7);
    for (size_t off = 0; off < 17; off++) {
        for (size_t len : {0u, 1u, 15u, 16u, 17u, 63u, 64u, 65u, 255u, 256u, 257u, 319u, 320u, 1024u, 4097u, 4983u}) {
            std::string b = data.substr(off, len);
            uint32_t want = reference(0, b);
            ASSERT_EQ(crc32(0, b.data(), b.size()), want) << off << " " << len;
            ASSERT_EQ(crc32_portable(0, b.data(), b.size()), want) << off << " " << len;
            size_t cut = len / 3;
            ASSERT_EQ(crc32(crc32(0, b.data(), cut), b.data() + cut, len - cut), want) << off << " " << len;
        }
    }
}

} // namespace
