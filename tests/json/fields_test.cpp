// Field tables: records filled from JSON and answered as JSON, in both key
// directions, within the bytes a reply really holds.

#include "json/fields.h"
#include "json/kit.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace webjson;

namespace {

struct Sample {
    int32_t id;
    uint8_t flag;
    int8_t small;
    int16_t level;
    uint32_t mask;
    int64_t big;
    double pos;
    char name[8];
    char tag[6];
    char pad[2];
};
static_assert(sizeof(Sample) == 48);

constexpr WireField kSample[] = {
    WIRE_MEMBER(Sample, id, "id", "id"),
    WIRE_MEMBER(Sample, flag, "flag", "flag"),
    WIRE_MEMBER(Sample, small, "small", "small"),
    WIRE_MEMBER(Sample, level, "level", nullptr), // answered only
    WIRE_MEMBER(Sample, mask, "mask", "mask"),
    WIRE_MEMBER(Sample, big, "big", "big"),
    WIRE_MEMBER(Sample, pos, "pos", "pos"),
    WIRE_MEMBER(Sample, name, "name", "userName"), // answered and sent under other keys
    WIRE_MEMBER_NULL(Sample, tag, nullptr, "tag"), // sent only; absent is "(null)"
};
constexpr WireTable kSampleTable = WIRE_TABLE(kSample, sizeof(Sample));
static_assert(wire_fields_fit(kSampleTable));

std::string plain(json_object *obj) { return json_object_to_json_string_ext(obj, JSON_C_TO_STRING_PLAIN); }

TEST(WireFieldsTest, FillsSetKeysAndAnswersGetKeysInTableOrder)
{
    Sample s;
    memset(&s, 0x55, sizeof s);
    JsonPtr in = parse_object(R"({"id":-7,"flag":300,"small":-2,"level":9,"mask":4294967295,"big":-5000000000,
                                  "pos":0.25,"userName":"abcdefghij"})");
    fields_from_json(in.get(), &s, kSampleTable);
    EXPECT_EQ(s.id, -7);
    EXPECT_EQ(s.flag, 300 & 0xff);
    EXPECT_EQ(s.small, -2);
    EXPECT_EQ(s.level, 0x5555); // no set key: untouched
    EXPECT_EQ(s.mask, 0xffffffffu);
    EXPECT_EQ(s.big, -5000000000LL);
    EXPECT_EQ(s.pos, 0.25);
    EXPECT_EQ(std::string(s.name, sizeof s.name), std::string("abcdefg\0", 8));
    EXPECT_EQ(std::string(s.tag, sizeof s.tag), std::string("(null\0", 6));

    s.level = 12;
    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), &s, sizeof s, kSampleTable);
    EXPECT_EQ(
        plain(out.get()),
        R"({"id":-7,"flag":44,"small":-2,"level":12,"mask":4294967295,"big":-5000000000,"pos":0.25,"name":"abcdefg"})");
}

TEST(WireFieldsTest, AnswersOnlyTheFieldsThatAReplyHolds)
{
    Sample s{};
    s.id = 3;
    memcpy(s.name, "full8chr", 8); // no terminator in the record
    JsonPtr whole(json_object_new_object());
    fields_to_json(whole.get(), &s, sizeof s, kSampleTable);
    EXPECT_EQ(json_object_get_string(member(whole.get(), "name")), std::string("full8chr"));

    // 10 bytes: the fields up to "level" lie inside, nothing after them.
    JsonPtr cut(json_object_new_object());
    fields_to_json(cut.get(), &s, 10, kSampleTable);
    EXPECT_EQ(plain(cut.get()), R"({"id":3,"flag":0,"small":0,"level":0})");

    JsonPtr none(json_object_new_object());
    fields_to_json(none.get(), nullptr, 0, kSampleTable);
    EXPECT_EQ(plain(none.get()), "{}");
}

TEST(WireFieldsTest, TheSameTableReadsBackWhatItWroteUnderEitherKey)
{
    // Tests build replies from get keys and read payloads by set keys.
    Sample s{};
    JsonPtr reply = parse_object(R"({"id":11,"name":"cam","pos":1.5})");
    fields_from_json(reply.get(), &s, kSampleTable, WireKey::Get);
    EXPECT_EQ(s.id, 11);
    EXPECT_STREQ(s.name, "cam");
    JsonPtr sent(json_object_new_object());
    fields_to_json(sent.get(), &s, sizeof s, kSampleTable, WireKey::Set);
    EXPECT_EQ(plain(sent.get()),
              R"({"id":11,"flag":0,"small":0,"mask":0,"big":0,"pos":1.5,"userName":"cam","tag":""})");
}

} // namespace
