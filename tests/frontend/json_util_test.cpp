// Members read with the handlers' defaults, and texts cut into fixed fields.

#include "frontend/json_util.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace webjson;

namespace {

TEST(JsonUtilTest, AbsentMembersReadAsDefaults)
{
    // A number, a string, a JSON null and a numeric string. They show how each reader treats type
    // and absence.
    JsonPtr obj = parse_object(R"({"n":7,"s":"abc","z":null,"q":"12"})");
    ASSERT_TRUE(obj);
    JsonPtr array(json_tokener_parse("[1,2]"));
    // Each row gives what has, member, get_int and get_text must return for one object and key.
    // "abc" reads as 0, "12" reads as 12, and the number 7 reads as the text "7".
    struct Case {
        json_object *obj;
        const char *key;
        bool present;
        int32_t number;
        const char *text;
    } cases[] = {
        {obj.get(), "n", true, 7, "7"},
        {obj.get(), "s", true, 0, "abc"},
        {obj.get(), "q", true, 12, "12"},
        {obj.get(), "z", false, 0, "fallback"},       // JSON null is absent
        {obj.get(), "missing", false, 0, "fallback"},
        {obj.get(), nullptr, false, 0, "fallback"},
        {array.get(), "0", false, 0, "fallback"},      // not an object
        {nullptr, "n", false, 0, "fallback"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key ? c.key : "(no key)");
        EXPECT_EQ(has(c.obj, c.key), c.present);
        EXPECT_EQ(member(c.obj, c.key) != nullptr, c.present);
        EXPECT_EQ(get_int(c.obj, c.key), c.number);
        EXPECT_STREQ(get_text(c.obj, c.key, "fallback"), c.text);
    }
    // A null fallback is returned as it is for a missing member.
    EXPECT_EQ(get_text(obj.get(), "missing", nullptr), nullptr);
}

TEST(JsonUtilTest, ParseObjectTakesOnlyObjects)
{
    // Only text that parses to an object gives a pointer. Null, empty, unfinished, array and
    // string input give none.
    EXPECT_FALSE(parse_object(nullptr));
    EXPECT_FALSE(parse_object(""));
    EXPECT_FALSE(parse_object("{"));
    EXPECT_FALSE(parse_object("[1]"));
    EXPECT_FALSE(parse_object("\"text\""));
    EXPECT_TRUE(parse_object("{}"));
}

TEST(JsonUtilTest, TextsAreCutTerminatedAndTheRestCleared)
{
    char field[6];
    // Filling with 'x' first makes visible which bytes copy_text writes. "abcdefgh" in 6 bytes
    // keeps 5 characters and the NUL.
    memset(field, 'x', sizeof field);
    copy_text(field, "abcdefgh");
    EXPECT_EQ(std::string(field, sizeof field), std::string("abcde\0", 6));

    memset(field, 'x', sizeof field);
    copy_text(field, "ab");
    // A short text is followed by NULs up to the end of the field, and a null text clears all 6
    // bytes.
    EXPECT_EQ(std::string(field, sizeof field), std::string("ab\0\0\0\0", 6));

    memset(field, 'x', sizeof field);
    copy_text(field, nullptr);
    EXPECT_EQ(std::string(field, sizeof field), std::string(6, '\0'));

    // With a size of 0 nothing is written, so field[0] keeps the NUL from the step before.
    copy_text(field, 0, "abc"); // an empty field is left alone
    EXPECT_EQ(field[0], '\0');

    JsonPtr obj = parse_object(R"({"name":"cam","z":null})");
    char text[8];
    copy_member_text(text, obj.get(), "name");
    EXPECT_STREQ(text, "cam");
    // A missing member and a JSON null both copy the text "(null)".
    copy_member_text(text, obj.get(), "missing");
    EXPECT_STREQ(text, "(null)");
    copy_member_text(text, obj.get(), "z");
    EXPECT_STREQ(text, "(null)");
}

TEST(JsonUtilTest, RecordTextFieldsStopAtTheirWidth)
{
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    // The width bounds the read. Four bytes with no NUL give "abcd", and a NUL at index 2 gives
    // "ab".
    JsonPtr whole(text_field(unterminated, sizeof unterminated));
    EXPECT_STREQ(json_object_get_string(whole.get()), "abcd");
    const char shorter[4] = {'a', 'b', '\0', 'd'};
    JsonPtr cut(text_field(shorter, sizeof shorter));
    EXPECT_STREQ(json_object_get_string(cut.get()), "ab");

    JsonPtr obj(json_object_new_object());
    // A null text is stored as "", not as JSON null.
    add_text(obj.get(), "t", nullptr);
    add_int(obj.get(), "n", -3);
    EXPECT_STREQ(json_object_to_json_string_ext(obj.get(), JSON_C_TO_STRING_PLAIN), R"({"t":"","n":-3})");
}

} // namespace
