// Percent-coding: the character set, bounded output and decoding that
// never reads past a text cut in the middle of an escape.

#include "platform/url.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string encode(const char *in, size_t size = 256)
{
    std::string out(size, 'X');
    EXPECT_GE(get_url_encode(in, out.data(), size), 0);
    return std::string(out.c_str());
}

std::string decode(const char *in, size_t size = 256)
{
    std::string out(size, 'X');
    EXPECT_GE(get_url_decode(in, out.data(), size), 0);
    return std::string(out.c_str());
}

} // namespace

TEST(UrlCoding, EncodesAllButUnreservedCharacters)
{
    EXPECT_EQ(encode("AZaz09-_.~"), "AZaz09-_.~");
    EXPECT_EQ(encode("a b+c&d=e%f/g\"h"), "a%20b%2Bc%26d%3De%25f%2Fg%22h");
    EXPECT_EQ(encode("\xc3\xa9\x7f"), "%C3%A9%7F");
    EXPECT_EQ(encode(""), "");
}

TEST(UrlCoding, EncodingStopsBeforeAnEscapeThatDoesNotFit)
{
    // Room for 5 characters: "ab" and one escape, not half of the next.
    EXPECT_EQ(encode("ab  ", 6), "ab%20");
    EXPECT_EQ(encode("ab  ", 7), "ab%20");
    EXPECT_EQ(encode("abcdef", 4), "abc");
    char one[1] = {'X'};
    EXPECT_EQ(get_url_encode("abc", one, 1), 0);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(get_url_encode(nullptr, one, 1), -1);
}

TEST(UrlCoding, DecodesEscapesAndKeepsWhatIsNoEscape)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"a%20b%2Bc", "a b+c"},
        {"%c3%A9", "\xc3\xa9"},
        {"a+b", "a+b"},       // '+' is no space here
        {"100%", "100%"},     // cut after '%'
        {"x%4", "x%4"},       // cut inside an escape
        {"%zz%4g", "%zz%4g"}, // not hex
        {"a%00b", "a%00b"},   // would end the text early
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(decode(c.in), c.out);
    }
}

TEST(UrlCoding, DecodingIsBoundedAndRoundTrips)
{
    EXPECT_EQ(decode("abcdef", 4), "abc");
    EXPECT_EQ(decode("%41%42%43", 3), "AB");
    // Exactly as long as the input: no byte beyond it is read (ASan checks).
    const char text[] = {'a', '%', '4', '\0'};
    char *heap = new char[sizeof text];
    memcpy(heap, text, sizeof text);
    EXPECT_EQ(decode(heap), "a%4");
    delete[] heap;

    char buf[64] = "p%40ss%20w";
    EXPECT_EQ(get_url_decode(buf, buf, sizeof buf), 6); // in place
    EXPECT_STREQ(buf, "p@ss w");

    const char *original = "us er/\xe2\x82\xac:%!";
    EXPECT_EQ(decode(encode(original).c_str()), original);
}
