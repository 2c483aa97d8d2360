#pragma once
// The JSON kit every layer shares (store codecs, front end, daemon link,
// handler modules): owned json-c objects, members read with the defaults the
// handlers give absent ones, bounded copies into fixed fields, and answer
// building. Field tables that map JSON members to binary records are in
// json/fields.h.
//
// Absent means missing or JSON null, everywhere. An absent number reads as
// 0; an absent text reads as the fallback the caller names: "" for most,
// NULL_TEXT ("(null)") where a handler's text has always been printed with
// a plain "%s" conversion.

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace webjson {

struct JsonPut {
    void operator()(json_object *obj) const { json_object_put(obj); }
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;

// What an absent text member becomes where a handler says "(null)".
inline constexpr const char *NULL_TEXT = "(null)";

// ---- parsing ----

// Any JSON value, or null when the text is absent, empty or not JSON.
JsonPtr parse(const char *text);
// The request's JSON object, or null when the text is not an object.
JsonPtr parse_object(const char *text);

// ---- reading ----

// The member, or null when obj is not an object or the member is absent.
json_object *member(json_object *obj, const char *key);
bool has(json_object *obj, const char *key);
// The member when it is an array, else null.
json_object *array_member(json_object *obj, const char *key);
// Elements: 0 when array is not an array; element i or null (also for a
// JSON null element and past the end).
size_t array_length(json_object *array);
json_object *element(json_object *array, size_t i);

// Integer members and elements; absent reads as 0 (json-c's conversion of
// texts and doubles otherwise).
int32_t get_int(json_object *obj, const char *key);
int64_t get_int64(json_object *obj, const char *key);
double get_double(json_object *obj, const char *key);
int32_t element_int(json_object *array, size_t i);
// The member is present and its integer lies in low..high.
bool int_in(json_object *obj, const char *key, int32_t low, int32_t high);
// The member's integer as get_int reads it (absent as 0) lies in low..high:
// for members a request has always taken as 0 when missing. Values past
// int32 arrive clamped to its ends, so they never pass as in range.
bool int_or_zero_in(json_object *obj, const char *key, int32_t low, int32_t high);
// The member is present and not negative.
inline bool int_not_negative(json_object *obj, const char *key) { return int_in(obj, key, 0, INT32_MAX); }
// The member is present as a number or a text, the kinds get_int reads.
bool has_scalar(json_object *obj, const char *key);
// An index taken from a request names one of count entries.
inline bool index_in(int64_t v, int64_t count) { return v >= 0 && v < count; }
// ---- member declarations ----
//
// A request's member checks declared once, in the order the request checks
// them, instead of a chain of calls:
//
//     constexpr MemberRule kGeneral[] = {
//         scalar("mainResolution"),
//         int_rule("audioOutputOn", 0, 1),
//         present("hostname"),
//         int_rule("deviceId", 0, 256),
//     };
//     if (!members_ok(r, kGeneral))
//         return {};
//
// Each rule reads the member exactly as the check function of its kind
// does (int_in, int_or_zero_in, has_scalar, has, is_nonempty_text), so a
// declaration refuses what the chain refused. A rule's fail is the answer
// kind a failure of that member answers (CGI_TEXT, CGI_JSON; -1 nothing)
// where a request answers members differently: first_refused gives the
// rule, and its fail says what to answer.
enum class MemberKind : uint8_t {
    Present,      // has(): present, any value
    Int,          // int_in(): present, low..high
    IntOrZero,    // int_or_zero_in(): absent reads 0, low..high
    Scalar,       // has_scalar(): a number or a text
    NonEmptyText, // is_nonempty_text() of the member
    OneOf,        // present and one of the listed values
};
struct MemberRule {
    const char *key;
    MemberKind kind = MemberKind::Present;
    int32_t low = INT32_MIN;
    int32_t high = INT32_MAX;
    const int32_t *values = nullptr; // OneOf
    uint8_t value_count = 0;
    int8_t fail = -1;
};
constexpr MemberRule present(const char *key, int fail = -1)
{
    return {key, MemberKind::Present, INT32_MIN, INT32_MAX, nullptr, 0, static_cast<int8_t>(fail)};
}
constexpr MemberRule int_rule(const char *key, int32_t low, int32_t high, int fail = -1)
{
    return {key, MemberKind::Int, low, high, nullptr, 0, static_cast<int8_t>(fail)};
}
constexpr MemberRule not_negative(const char *key, int fail = -1) { return int_rule(key, 0, INT32_MAX, fail); }
constexpr MemberRule zero_or_int(const char *key, int32_t low, int32_t high, int fail = -1)
{
    return {key, MemberKind::IntOrZero, low, high, nullptr, 0, static_cast<int8_t>(fail)};
}
constexpr MemberRule scalar(const char *key, int fail = -1)
{
    return {key, MemberKind::Scalar, INT32_MIN, INT32_MAX, nullptr, 0, static_cast<int8_t>(fail)};
}
constexpr MemberRule nonempty_text(const char *key, int fail = -1)
{
    return {key, MemberKind::NonEmptyText, INT32_MIN, INT32_MAX, nullptr, 0, static_cast<int8_t>(fail)};
}
template <size_t N>
constexpr MemberRule one_of(const char *key, const int32_t (&values)[N], int fail = -1)
{
    static_assert(N > 0 && N < 256);
    return {key, MemberKind::OneOf, INT32_MIN, INT32_MAX, values, static_cast<uint8_t>(N), static_cast<int8_t>(fail)};
}

// Whether obj's member passes the rule.
bool member_passes(json_object *obj, const MemberRule &rule);
// The first rule obj's members fail, in declaration order; null when all
// pass (a missing obj fails the first rule).
const MemberRule *first_refused(json_object *obj, const MemberRule *rules, size_t count);
template <size_t N>
const MemberRule *first_refused(json_object *obj, const MemberRule (&rules)[N])
{
    return first_refused(obj, rules, N);
}
template <size_t N>
bool members_ok(json_object *obj, const MemberRule (&rules)[N])
{
    return first_refused(obj, rules, N) == nullptr;
}

// Text members and elements; absent reads as absent_text.
const char *get_text(json_object *obj, const char *key, const char *absent_text);
const char *element_text(json_object *array, size_t i, const char *absent_text);
// A non-empty JSON string.
bool is_nonempty_text(json_object *value);

// ---- bounded copies into fixed fields ----

// Copies text into a field of size bytes: cut to size - 1 characters,
// terminated, and the rest of the field cleared, so no byte of an earlier
// text survives behind the terminator. A null text leaves the field empty.
void copy_text(char *field, size_t size, const char *text);
template <size_t N>
void copy_text(char (&field)[N], const char *text)
{
    copy_text(field, N, text);
}

// Fills a field that holds characters without a terminator (the 64-character
// channel strings): at most size characters, the rest of the field cleared.
void copy_chars(char *field, size_t size, const char *text);

// A text member into a field; absent reads as absent_text.
void copy_member_text(char *field, size_t size, json_object *obj, const char *key, const char *absent_text);
template <size_t N>
void copy_member_text(char (&field)[N], json_object *obj, const char *key, const char *absent_text)
{
    copy_member_text(field, N, obj, key, absent_text);
}

// ---- building ----

// A record's text field as a JSON string, read within width: the field may
// lack its terminator.
json_object *text_field(const void *field, size_t width);

void add_int(json_object *obj, const char *key, int32_t value);
void add_int64(json_object *obj, const char *key, int64_t value);
void add_double(json_object *obj, const char *key, double value);
// Adds a text member; a null text is added as "".
void add_text(json_object *obj, const char *key, const char *text);
// Adds a record's fixed text field, read within the field.
void add_text_field(json_object *obj, const char *key, const void *field, size_t width);
template <size_t N>
void add_text_field(json_object *obj, const char *key, const char (&field)[N])
{
    add_text_field(obj, key, field, N);
}
// Takes ownership of value.
void add_member(json_object *obj, const char *key, json_object *value);

// The text the browser receives (json-c's default form).
const char *to_text(json_object *obj);

} // namespace webjson
