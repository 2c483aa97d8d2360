// Members read with the handlers' defaults, and texts cut into fixed fields.

#include "json/kit.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace webjson;

namespace {

// Each case gives presence, number and text for one lookup. "12" reads as 12 and "abc" as 0. JSON
// null, a missing key, a null key, an array and a null object all read as absent.
TEST(JsonKitTest, AbsentMembersReadAsDefaults)
{
    JsonPtr obj = parse_object(R"({"n":7,"s":"abc","z":null,"q":"12"})");
    ASSERT_TRUE(obj);
    JsonPtr array(json_tokener_parse("[1,2]"));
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
        {obj.get(), "z", false, 0, "fallback"}, // JSON null is absent
        {obj.get(), "missing", false, 0, "fallback"},
        {obj.get(), nullptr, false, 0, "fallback"},
        {array.get(), "0", false, 0, "fallback"}, // not an object
        {nullptr, "n", false, 0, "fallback"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key ? c.key : "(no key)");
        EXPECT_EQ(has(c.obj, c.key), c.present);
        EXPECT_EQ(member(c.obj, c.key) != nullptr, c.present);
        EXPECT_EQ(get_int(c.obj, c.key), c.number);
        EXPECT_STREQ(get_text(c.obj, c.key, "fallback"), c.text);
    }
    // The fallback is returned as given, even when it is null.
    EXPECT_EQ(get_text(obj.get(), "missing", nullptr), nullptr);
}

TEST(JsonKitTest, RangeChecksNeedTheMember)
{
    JsonPtr obj = parse_object(R"({"low":0,"high":5,"out":6,"neg":-1,"z":null,"t":"3"})");
    ASSERT_TRUE(obj);
    // Both bounds are inclusive: 0 and 5 pass, while 6 and -1 fail.
    EXPECT_TRUE(int_in(obj.get(), "low", 0, 5));
    EXPECT_TRUE(int_in(obj.get(), "high", 0, 5));
    EXPECT_TRUE(int_in(obj.get(), "t", 0, 5)); // json-c's conversion of a text
    EXPECT_FALSE(int_in(obj.get(), "out", 0, 5));
    EXPECT_FALSE(int_in(obj.get(), "neg", 0, 5));
    // Absent reads 0 elsewhere, but 0 given is not 0 assumed.
    EXPECT_FALSE(int_in(obj.get(), "z", 0, 5));
    EXPECT_FALSE(int_in(obj.get(), "missing", 0, 5));
    EXPECT_TRUE(int_not_negative(obj.get(), "low"));
    EXPECT_FALSE(int_not_negative(obj.get(), "neg"));
    EXPECT_FALSE(int_not_negative(obj.get(), "missing"));
}

TEST(JsonKitTest, ScalarMembersAreNumbersOrTexts)
{
    JsonPtr obj = parse_object(R"({"i":1,"d":1.5,"t":"x","n":null,"o":{},"a":[],"b":true})");
    ASSERT_TRUE(obj);
    // Only numbers and texts count as scalars; null, objects, arrays, booleans and missing keys do
    // not.
    for (const char *key : {"i", "d", "t"})
        EXPECT_TRUE(has_scalar(obj.get(), key)) << key;
    for (const char *key : {"n", "o", "a", "b", "missing"})
        EXPECT_FALSE(has_scalar(obj.get(), key)) << key;
}

TEST(JsonKitTest, IntOrZeroInTakesAbsentAsZeroAndRefusesClampedValues)
{
    JsonPtr obj = parse_object(R"({"high":5,"out":6,"z":null,"big":99999999999,"huge":1e300,"max":2147483647,)"
                               R"("low":-1e300})");
    ASSERT_TRUE(obj);
    EXPECT_TRUE(int_or_zero_in(obj.get(), "high", 0, 5));
    EXPECT_FALSE(int_or_zero_in(obj.get(), "out", 0, 5));
    // Null or missing reads as 0, which passes only while 0 lies in range, so the same missing key
    // fails with a lowest value of 1.
    EXPECT_TRUE(int_or_zero_in(obj.get(), "z", 0, 5));
    EXPECT_TRUE(int_or_zero_in(obj.get(), "missing", 0, 5));
    EXPECT_FALSE(int_or_zero_in(obj.get(), "missing", 1, 5));
    // Values beyond 32 bits fail rather than being clamped into a range; "max" is the 32-bit limit
    // itself.
    for (const char *key : {"big", "huge", "max", "low"})
        EXPECT_FALSE(int_or_zero_in(obj.get(), key, 0, 63)) << key;
}

TEST(JsonKitTest, ParseObjectTakesOnlyObjects)
{
    // Null, empty or malformed text and JSON that is not an object all give an empty pointer.
    EXPECT_FALSE(parse_object(nullptr));
    EXPECT_FALSE(parse_object(""));
    EXPECT_FALSE(parse_object("{"));
    EXPECT_FALSE(parse_object("[1]"));
    EXPECT_FALSE(parse_object("\"text\""));
    EXPECT_TRUE(parse_object("{}"));
}

TEST(JsonKitTest, TextsAreCutTerminatedAndTheRestCleared)
{
    char field[6];
    memset(field, 'x', sizeof field);
    // Text is cut to the field size minus one and terminated, and the rest of the field is zeroed:
    // "abcdefgh" into 6 bytes gives "abcde" and one zero byte.
    copy_text(field, "abcdefgh");
    EXPECT_EQ(std::string(field, sizeof field), std::string("abcde\0", 6));

    memset(field, 'x', sizeof field);
    copy_text(field, "ab");
    EXPECT_EQ(std::string(field, sizeof field), std::string("ab\0\0\0\0", 6));

    memset(field, 'x', sizeof field);
    // A null source clears the whole field.
    copy_text(field, nullptr);
    EXPECT_EQ(std::string(field, sizeof field), std::string(6, '\0'));

    copy_text(field, 0, "abc"); // an empty field is left alone
    EXPECT_EQ(field[0], '\0');

    JsonPtr obj = parse_object(R"({"name":"cam","z":null})");
    char text[8];
    // NULL_TEXT makes a missing or null member read as "(null)", while an empty fallback leaves
    // the field empty.
    copy_member_text(text, obj.get(), "name", NULL_TEXT);
    EXPECT_STREQ(text, "cam");
    copy_member_text(text, obj.get(), "missing", NULL_TEXT);
    EXPECT_STREQ(text, "(null)");
    copy_member_text(text, obj.get(), "z", NULL_TEXT);
    EXPECT_STREQ(text, "(null)");
    copy_member_text(text, obj.get(), "z", "");
    EXPECT_STREQ(text, "");

    // A shorter name written over a longer one leaves zeros, not the old tail.
    char user[16];
    copy_text(user, "secondoperator");
    copy_text(user, "operator");
    EXPECT_EQ(std::string(user, sizeof user), std::string("operator") + std::string(8, '\0'));

    // Channel strings fill their whole field without a terminator.
    char mask[4];
    // copy_chars fills the full width with no terminator, and a shorter text is zero-padded.
    copy_chars(mask, sizeof mask, "110011");
    EXPECT_EQ(std::string(mask, sizeof mask), "1100");
    copy_chars(mask, sizeof mask, "1");
    EXPECT_EQ(std::string(mask, sizeof mask), std::string("1\0\0\0", 4));
}

TEST(JsonKitTest, ArrayElementsReadAsAbsentPastTheEndAndWhenNull)
{
    JsonPtr obj = parse_object(R"({"a":[5,null,"x"],"o":{"k":1}})");
    json_object *a = array_member(obj.get(), "a");
    ASSERT_NE(a, nullptr);
    // array_member gives null for a member that is not an array, and array_length of a non-array
    // is 0.
    EXPECT_EQ(array_member(obj.get(), "o"), nullptr); // not an array
    EXPECT_EQ(array_length(a), 3u);
    EXPECT_EQ(array_length(member(obj.get(), "o")), 0u);
    EXPECT_EQ(element_int(a, 0), 5);
    // A JSON null element and an index past the end both read as absent, so element_int gives 0
    // and element_text gives its fallback.
    EXPECT_EQ(element(a, 1), nullptr);
    EXPECT_EQ(element(a, 3), nullptr);
    EXPECT_EQ(element_int(a, 7), 0);
    EXPECT_STREQ(element_text(a, 2, "-"), "x");
    EXPECT_STREQ(element_text(a, 1, "-"), "-");
    EXPECT_STREQ(element_text(nullptr, 0, "-"), "-");
}

TEST(JsonKitTest, RecordTextFieldsStopAtTheirWidth)
{
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    // text_field reads at most the width given and stops at the first zero byte, so "ab\0d" gives
    // "ab".
    JsonPtr whole(text_field(unterminated, sizeof unterminated));
    EXPECT_STREQ(json_object_get_string(whole.get()), "abcd");
    const char shorter[4] = {'a', 'b', '\0', 'd'};
    JsonPtr cut(text_field(shorter, sizeof shorter));
    EXPECT_STREQ(json_object_get_string(cut.get()), "ab");

    JsonPtr obj(json_object_new_object());
    // A null text is added as "".
    add_text(obj.get(), "t", nullptr);
    add_int(obj.get(), "n", -3);
    EXPECT_STREQ(json_object_to_json_string_ext(obj.get(), JSON_C_TO_STRING_PLAIN), R"({"t":"","n":-3})");
}

} // namespace

// A declaration refuses exactly what the chain of kit checks it stands for
// refuses, and names the first member that failed, with its answer.
TEST(JsonKitTest, MemberDeclarationsRefuseWhatTheirChecksRefuse)
{
    static constexpr int32_t kModes[] = {1, 2, 4};
    // The rules stand for the hand-written chain below, one rule for each check in the same order.
    // int_rule's last argument is what its failure answers.
    static constexpr MemberRule kRules[] = {
        present("name"),          int_rule("id", 0, 15, 1), zero_or_int("chn", 0, 63), scalar("res"),
        nonempty_text("host", 0), one_of("mode", kModes),   not_negative("interval"),
    };
    auto chain = [](json_object *o) {
        return has(o, "name") && int_in(o, "id", 0, 15) && int_or_zero_in(o, "chn", 0, 63) && has_scalar(o, "res") &&
               is_nonempty_text(member(o, "host")) && has(o, "mode") &&
               (get_int(o, "mode") == 1 || get_int(o, "mode") == 2 || get_int(o, "mode") == 4) &&
               int_not_negative(o, "interval");
    };
    // Each case below changes the good body to break one rule. "name":1 passes because presence
    // needs only a non-null value, "id":"7" converts to 7, and an absent "chn" reads as 0.
    const std::string good = R"("name":"n","id":15,"res":"1080p","host":"h","mode":4,"interval":0)";
    const struct {
        std::string body;
        const char *refused; // the first failing key, or null
    } cases[] = {
        {"{" + good + "}", nullptr},
        {R"({"name":1,"id":15,"res":"1080p","host":"h","mode":4,"interval":0})", nullptr},
        {R"({"id":15,"res":"1080p","host":"h","mode":4,"interval":0})", "name"},
        {R"({"name":null,"id":15,"res":"1080p","host":"h","mode":4,"interval":0})", "name"},
        {R"({"name":1,"id":16,"res":"1080p","host":"h","mode":4,"interval":0})", "id"},
        {R"({"name":1,"id":"7","chn":64,"res":"1080p","host":"h","mode":4,"interval":0})", "chn"},
        {R"({"name":1,"id":0,"chn":-1,"res":[],"host":"h","mode":4,"interval":0})", "chn"},
        {R"({"name":1,"id":0,"res":[],"host":"h","mode":4,"interval":0})", "res"},
        {R"({"name":1,"id":0,"res":2,"host":"","mode":4,"interval":0})", "host"},
        {R"({"name":1,"id":0,"res":2,"host":7,"mode":4,"interval":0})", "host"},
        {R"({"name":1,"id":0,"res":2,"host":"h","mode":3,"interval":0})", "mode"},
        {R"({"name":1,"id":0,"res":2,"host":"h","interval":0})", "mode"},
        {R"({"name":1,"id":0,"res":2,"host":"h","mode":1,"interval":-1})", "interval"},
        {R"({"name":1,"id":0,"res":2,"host":"h","mode":1,"interval":4294967296})", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        JsonPtr o = parse_object(c.body.c_str());
        ASSERT_TRUE(o);
        // first_refused gives a pointer to the first failing rule in kRules, or null when all
        // pass; it must agree with the chain on every body.
        const MemberRule *bad = first_refused(o.get(), kRules);
        EXPECT_EQ(bad == nullptr, chain(o.get()));
        EXPECT_EQ(members_ok(o.get(), kRules), c.refused == nullptr);
        if (c.refused) {
            ASSERT_NE(bad, nullptr);
            EXPECT_STREQ(bad->key, c.refused);
        }
    }
    // With no object, presence fails, so the first rule is the one refused.
    EXPECT_EQ(first_refused(nullptr, kRules), &kRules[0]) << "no object: the first rule fails";
    EXPECT_EQ(kRules[1].fail, 1) << "a rule carries what its failure answers";
    // A rule given no failure answer carries -1.
    EXPECT_EQ(kRules[0].fail, -1);
}
