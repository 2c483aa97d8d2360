/*
 * Implements the JSON kit over json-c: parsing text into owned objects, reading members with
 * absent read as 0 or a caller's fallback, checking declared member rules, bounded copies into
 * fixed character fields, and building answers. Every reader goes through member() or element(),
 * which return null for a non-object or non-array, a missing member, a JSON null and an index past
 * the end. The number and text getters then rely on json-c turning a null object into 0 or a null
 * string. first_refused walks the rules in order through member_passes, which hands each rule to
 * the check function of its kind.
 */
#include "json/kit.h"

#include <cstring>

namespace webjson {

JsonPtr parse(const char *text)
{
    // Empty text returns null before reaching the tokener; json_tokener_parse itself gives null
    // for text that is not JSON, which becomes an empty JsonPtr.
    if (text == nullptr || *text == '\0')
        return nullptr;
    return JsonPtr(json_tokener_parse(text));
}

JsonPtr parse_object(const char *text)
{
    JsonPtr obj = parse(text);
    // A valid value that is not an object, such as an array or a number, is freed here when obj
    // goes out of scope.
    if (obj && !json_object_is_type(obj.get(), json_type_object))
        return nullptr;
    return obj;
}

json_object *member(json_object *obj, const char *key)
{
    json_object *value = nullptr;
    if (obj == nullptr || key == nullptr || !json_object_is_type(obj, json_type_object))
        return nullptr;
    // get_ex reports a key present with JSON null as found but sets value to null, so null and
    // missing members both come back as null.
    if (!json_object_object_get_ex(obj, key, &value))
        return nullptr;
    return value;
}

bool has(json_object *obj, const char *key) { return member(obj, key) != nullptr; }

bool int_in(json_object *obj, const char *key, int32_t low, int32_t high)
{
    if (!has(obj, key))
        return false;
    const int32_t v = get_int(obj, key);
    return v >= low && v <= high;
}

bool int_or_zero_in(json_object *obj, const char *key, int32_t low, int32_t high)
{
    // There is no presence check: a missing member reads 0, so a range of 1..5 refuses it while
    // 0..5 accepts it.
    const int32_t v = get_int(obj, key);
    return v >= low && v <= high;
}

bool has_scalar(json_object *obj, const char *key)
{
    json_object *v = member(obj, key);
    return v && (json_object_is_type(v, json_type_int) || json_object_is_type(v, json_type_double) ||
                 json_object_is_type(v, json_type_string));
}

bool member_passes(json_object *obj, const MemberRule &rule)
{
    switch (rule.kind) {
    case MemberKind::Present:
        return has(obj, rule.key);
    case MemberKind::Int:
        return int_in(obj, rule.key, rule.low, rule.high);
    case MemberKind::IntOrZero:
        return int_or_zero_in(obj, rule.key, rule.low, rule.high);
    case MemberKind::Scalar:
        return has_scalar(obj, rule.key);
    case MemberKind::NonEmptyText:
        return is_nonempty_text(member(obj, rule.key));
    case MemberKind::OneOf: {
        if (!has(obj, rule.key))
            return false;
        const int32_t v = get_int(obj, rule.key);
        for (size_t i = 0; i < rule.value_count; ++i)
            if (rule.values[i] == v)
                return true;
        return false;
    }
    }
    return false;
}

const MemberRule *first_refused(json_object *obj, const MemberRule *rules, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!obj || !member_passes(obj, rules[i]))
            return &rules[i];
    return nullptr;
}

json_object *array_member(json_object *obj, const char *key)
{
    json_object *value = member(obj, key);
    return value && json_object_is_type(value, json_type_array) ? value : nullptr;
}

size_t array_length(json_object *array)
{
    return array && json_object_is_type(array, json_type_array) ? json_object_array_length(array) : 0;
}

json_object *element(json_object *array, size_t i)
{
    return i < array_length(array) ? json_object_array_get_idx(array, i) : nullptr;
}

int32_t get_int(json_object *obj, const char *key) { return json_object_get_int(member(obj, key)); }

int64_t get_int64(json_object *obj, const char *key) { return json_object_get_int64(member(obj, key)); }

double get_double(json_object *obj, const char *key) { return json_object_get_double(member(obj, key)); }

int32_t element_int(json_object *array, size_t i) { return json_object_get_int(element(array, i)); }

const char *get_text(json_object *obj, const char *key, const char *absent_text)
{
    const char *text = json_object_get_string(member(obj, key));
    return text ? text : absent_text;
}

const char *element_text(json_object *array, size_t i, const char *absent_text)
{
    const char *text = json_object_get_string(element(array, i));
    return text ? text : absent_text;
}

bool is_nonempty_text(json_object *value)
{
    return value && json_object_is_type(value, json_type_string) && json_object_get_string_len(value) > 0;
}

void copy_text(char *field, size_t size, const char *text)
{
    if (field == nullptr || size == 0)
        return;
    // The bound is size - 1 so a terminator always fits: with size 8 and "abcdefghij", n is 7,
    // seven bytes are copied and byte 7 is zeroed.
    size_t n = text ? strnlen(text, size - 1) : 0;
    if (n)
        memcpy(field, text, n);
    memset(field + n, 0, size - n);
}

void copy_chars(char *field, size_t size, const char *text)
{
    if (field == nullptr || size == 0)
        return;
    // The bound is the full size, so a text of size or more characters fills the field with no
    // terminator and the memset clears nothing.
    size_t n = text ? strnlen(text, size) : 0;
    if (n)
        memcpy(field, text, n);
    memset(field + n, 0, size - n);
}

void copy_member_text(char *field, size_t size, json_object *obj, const char *key, const char *absent_text)
{
    copy_text(field, size, get_text(obj, key, absent_text));
}

json_object *text_field(const void *field, size_t width)
{
    const char *text = static_cast<const char *>(field);
    // strnlen stops at width, so a field lacking its terminator is never read past its end.
    return json_object_new_string_len(text, static_cast<int>(strnlen(text, width)));
}

void add_member(json_object *obj, const char *key, json_object *value) { json_object_object_add(obj, key, value); }

void add_int(json_object *obj, const char *key, int32_t value) { add_member(obj, key, json_object_new_int(value)); }

void add_int64(json_object *obj, const char *key, int64_t value) { add_member(obj, key, json_object_new_int64(value)); }

void add_double(json_object *obj, const char *key, double value)
{
    add_member(obj, key, json_object_new_double(value));
}

void add_text(json_object *obj, const char *key, const char *text)
{
    add_member(obj, key, json_object_new_string(text ? text : ""));
}

void add_text_field(json_object *obj, const char *key, const void *field, size_t width)
{
    add_member(obj, key, text_field(field, width));
}

const char *to_text(json_object *obj) { return json_object_to_json_string(obj); }

} // namespace webjson
