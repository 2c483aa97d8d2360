#pragma once
// json-c helpers of the handlers: owned objects, members read with the
// defaults the handlers give absent ones, and texts cut into fixed fields.
//
// A member that is missing, or that holds JSON null, is absent. Absent
// numbers read as 0. Absent texts read as the caller's fallback; handlers
// that copied texts with a plain "%s" always gave "(null)", which
// copy_member_text keeps.

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace webjson {

struct JsonPut {
    void operator()(json_object *obj) const { json_object_put(obj); }
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;

// The request's JSON object, or null when the text is absent or not an object.
JsonPtr parse_object(const char *text);

// The member, or null when obj is not an object or the member is absent.
json_object *member(json_object *obj, const char *key);
bool has(json_object *obj, const char *key);
// Integer member; absent reads as 0.
int32_t get_int(json_object *obj, const char *key);
// Text member; absent reads as fallback.
const char *get_text(json_object *obj, const char *key, const char *fallback);
// A non-empty JSON string.
bool is_nonempty_text(json_object *value);

// Copies text into a field of size bytes: cut to size - 1, terminated and
// the rest of the field cleared. A null text leaves the field empty.
void copy_text(char *field, size_t size, const char *text);
template <size_t N>
void copy_text(char (&field)[N], const char *text)
{
    copy_text(field, N, text);
}

// Copies a text member into a field; absent reads "(null)".
void copy_member_text(char *field, size_t size, json_object *obj, const char *key);
template <size_t N>
void copy_member_text(char (&field)[N], json_object *obj, const char *key)
{
    copy_member_text(field, N, obj, key);
}

// A text field of a record, read within width and the bytes that exist.
json_object *text_field(const void *field, size_t width);

// Adds a record's fixed text field as a member, read within the field.
template <size_t N>
void add_text_field(json_object *obj, const char *key, const char (&field)[N])
{
    json_object_object_add(obj, key, text_field(field, N));
}

void add_int(json_object *obj, const char *key, int32_t value);
// Adds a text member; a null text is added as "".
void add_text(json_object *obj, const char *key, const char *text);

// Writes the object as the JSON answer.
void answer_json(json_object *obj);

} // namespace webjson
