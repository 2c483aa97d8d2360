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

// A request that changes only what it carries: absent members, JSON nulls
// included, keep the record's values; present ones are read as the whole
// fill reads them.
TEST(WireFieldsTest, PresentMembersAloneChangeTheirFields)
{
    Sample s;
    memset(&s, 0x55, sizeof s);
    const Sample before = s;
    EXPECT_FALSE(present_fields_from_json(parse_object(R"({"level":1,"name":"x","id":null})").get(), &s, kSampleTable))
        << "get-only keys and nulls are not members to fill";
    EXPECT_EQ(memcmp(&s, &before, sizeof s), 0);
    EXPECT_TRUE(
        present_fields_from_json(parse_object(R"({"mask":7,"userName":"abcdefghij"})").get(), &s, kSampleTable));
    EXPECT_EQ(s.mask, 7u);
    EXPECT_EQ(std::string(s.name, sizeof s.name), std::string("abcdefg\0", 8));
    EXPECT_EQ(s.id, before.id);
    EXPECT_EQ(std::string(s.tag, sizeof s.tag), std::string(before.tag, sizeof before.tag))
        << "no \"(null)\" for absent";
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

// Stored records also carry number arrays and raw bytes; a record answered
// from its store table shows them as the store tool's dump does.
struct Stored {
    int32_t chn;
    int32_t vals[3];
    unsigned char raw[4];
    char name[6];
};

constexpr FieldSpec kStored[] = {
    FIELD_OF(Stored, chn, field_type_of<int32_t>(), "chn", "chn", false, "chn"),
    FIELD_OF(Stored, vals, field_type_of<int32_t[3]>(), "vals", "vals", false, "vals"),
    FIELD_OF(Stored, raw, field_type_of<unsigned char[4]>(), "raw", "raw", false, "raw"),
    FIELD_OF(Stored, name, field_type_of<char[6]>(), "name", "name", false, "name"),
};
constexpr FieldTable kStoredTable = WIRE_TABLE(kStored, sizeof(Stored));
static_assert(fields_fit(kStoredTable));
static_assert(kStored[1].type == FieldType::I32s && kStored[2].type == FieldType::Bytes);

TEST(WireFieldsTest, ArraysAndRawBytesGoBothWays)
{
    Stored s;
    memset(&s, 0x55, sizeof s);
    JsonPtr in = parse_object(R"({"chn":2,"vals":[-1,7],"raw":"00ff1Aq","name":"ab"})");
    fields_from_json(in.get(), &s, kStoredTable);
    EXPECT_EQ(s.vals[0], -1);
    EXPECT_EQ(s.vals[1], 7);
    EXPECT_EQ(s.vals[2], 0); // beyond the member: cleared, not left over
    const unsigned char raw[4] = {0x00, 0xff, 0x1a, 0x00};
    EXPECT_EQ(memcmp(s.raw, raw, 4), 0);

    JsonPtr out(json_object_new_object());
    fields_to_json(out.get(), &s, sizeof s, kStoredTable);
    EXPECT_EQ(plain(out.get()), R"({"chn":2,"vals":[-1,7,0],"raw":"00ff1a00","name":"ab"})");

    // Absent or of another kind: cleared.
    JsonPtr other = parse_object(R"({"vals":"1,2","raw":5})");
    fields_from_json(other.get(), &s, kStoredTable);
    EXPECT_EQ(s.vals[0], 0);
    EXPECT_EQ(memcmp(s.raw, "\0\0\0\0", 4), 0);
}

// Factory defaults take a value only of the field's own kind.
TEST(WireFieldsTest, OneValueOfTheWrongKindIsRefused)
{
    struct Case {
        size_t field;
        const char *value;
        int rc;
        const char *answered; // the field afterwards, as fields_to_json gives it
    } cases[] = {
        {0, "5", 0, "5"},
        {0, "true", 0, "1"},
        {0, "2.9", 0, "2"},
        {0, "4294967295", 0, "-1"}, // cut to 32 bits
        {0, "\"5\"", -1, nullptr},
        {1, "[1,2,3,4]", 0, "[1,2,3]"},
        {1, "3", -1, nullptr},
        {2, "\"0a0b\"", 0, "\"0a0b0000\""},
        {2, "\"zz\"", -1, nullptr},
        {2, "[1]", -1, nullptr},
        {3, "\"abcdefgh\"", 0, "\"abcde\""},
        {3, "null", -1, nullptr},
    };
    for (const Case &c : cases) {
        Stored s{};
        json_object *v = json_tokener_parse(c.value);
        EXPECT_EQ(field_from_json_value(kStored[c.field], v, &s), c.rc) << c.value;
        json_object_put(v);
        if (!c.answered)
            continue;
        JsonPtr out(json_object_new_object());
        fields_to_json(out.get(), &s, sizeof s, FieldTable{&kStored[c.field], 1, sizeof s});
        EXPECT_EQ(plain(member(out.get(), kStored[c.field].get_key)), c.answered) << c.value;
    }
}

} // namespace
