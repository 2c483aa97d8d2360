// The platform pieces under the maintenance requests: Base64, the web
// decryption. (The translation tables are read by webcgi only: see the
// log catalogue tests.)

#include "platform/aes.h"
#include "platform/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Decodes into a buffer of exactly room bytes, so a test can offer too little space; a negative
// count from qx_base64_decode becomes the text "<error>".
std::string decode(const std::string &text, size_t room = 64)
{
    std::vector<unsigned char> out(room);
    const int n = qx_base64_decode(text.data(), text.size(), out.data(), out.size());
    return n < 0 ? "<error>" : std::string(out.begin(), out.begin() + n);
}

TEST(Base64, DecodesWhatItEncodesAndRefusesTheRest)
{
    // Lengths 0 to 6 reach every padding case (none, two '=' or one '='), and the last string
    // checks that NUL and high bytes survive the round trip.
    for (const std::string &plain :
         std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x10", 3)}) {
        const std::string text = qx_base64_encode(reinterpret_cast<const unsigned char *>(plain.data()), plain.size());
        EXPECT_EQ(decode(text), plain) << text;
    }
    EXPECT_EQ(qx_base64_encode(reinterpret_cast<const unsigned char *>("foobar"), 6), "Zm9vYmFy");
    EXPECT_EQ(decode("Zm9v\r\nYmE="), "fooba");
    EXPECT_EQ(decode("Zm9vYg"), "foob"); // padding may be left out
    // Refused in turn: a character outside the alphabet, a lone character, five characters leaving
    // one over, text after padding, padding first, and three '=' signs.
    for (const char *bad : {"Zm9v!", "Z", "Zm9vY", "Zg==Zg==", "=Zg=", "Zg==="})
        EXPECT_EQ(decode(bad), "<error>") << bad;
    // An output too small is refused, never overrun.
    EXPECT_EQ(decode("Zm9vYmFy", 5), "<error>");
    // qx_base64_decoded_max(8) gives enough room for the six bytes that eight characters of text
    // hold.
    EXPECT_EQ(decode("Zm9vYmFy", qx_base64_decoded_max(8)), "foobar");
}

TEST(WebDecryption, OpensOnlyWithItsKey)
{
    const std::string plain = "archive bytes";
    // The sealed form is the plaintext plus WEB_AES_NONCE and WEB_AES_TAG bytes, and aesEncryWeb
    // returns that whole length.
    std::vector<unsigned char> sealed(plain.size() + WEB_AES_NONCE + WEB_AES_TAG);
    ASSERT_EQ(aesEncryWeb(reinterpret_cast<const unsigned char *>(plain.data()), "key", sealed.data(),
                          static_cast<int>(plain.size())),
              static_cast<int>(sealed.size()));
    std::vector<unsigned char> out(sealed.size());
    const int len = static_cast<int>(sealed.size());
    ASSERT_EQ(aesDecryWeb(sealed.data(), "key", out.data(), len), static_cast<int>(plain.size()));
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(plain.size())), plain);
    // A key one letter off, an empty key and a 33-character key are all refused with -1.
    EXPECT_EQ(aesDecryWeb(sealed.data(), "kez", out.data(), len), -1);
    EXPECT_EQ(aesDecryWeb(sealed.data(), "", out.data(), len), -1);
    EXPECT_EQ(aesDecryWeb(sealed.data(), std::string(33, 'k').c_str(), out.data(), len), -1);
    // A length shorter than nonce plus tag is refused before any key is used.
    EXPECT_EQ(aesDecryWeb(sealed.data(), "key", out.data(), WEB_AES_NONCE + WEB_AES_TAG - 1), -1);
    // One flipped bit at offset WEB_AES_NONCE must make the same key fail.
    sealed[WEB_AES_NONCE] ^= 1;
    EXPECT_EQ(aesDecryWeb(sealed.data(), "key", out.data(), len), -1);
}

} // namespace
