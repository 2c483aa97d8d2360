#pragma once
// json-c helpers of the camera module: owned objects, members with the
// system's defaults, and texts cut into fixed fields.

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cameras {

struct JsonPut {
    void operator()(json_object *obj) const { json_object_put(obj); }
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;

// The request's JSON object, or null when the text is absent or not an object.
JsonPtr parse_object(const char *text);

// The member, or null when absent (a JSON null counts as absent).
json_object *member(json_object *obj, const char *key);
bool has(json_object *obj, const char *key);
// Integer member; absent reads as 0.
int32_t get_int(json_object *obj, const char *key);
// Text member; absent reads as fallback.
const char *get_text(json_object *obj, const char *key, const char *fallback);

// Copies text into a field of size bytes: cut to size - 1 and terminated.
void copy_text(char *field, size_t size, const char *text);
// A text field of a record, read within width and the bytes that exist.
json_object *text_field(const void *field, size_t width);

void add_int(json_object *obj, const char *key, int32_t value);
void add_text(json_object *obj, const char *key, const char *text);

// Writes the object as the JSON answer.
void answer_json(json_object *obj);

} // namespace cameras
