#pragma once
// Reading members of the browser's JSON the way the handlers of this module
// expect: a missing member (or JSON null) is absent, numbers read as 0 and
// texts as "(null)" when absent, as a plain "%s" copy would give them.

#include <json-c/json.h>

#include <cstdio>
#include <memory>

namespace sysmod {

struct JsonPut {
    void operator()(json_object *obj) const { json_object_put(obj); }
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;

// The member, or null when obj is not an object or has no such member.
inline json_object *member(json_object *obj, const char *key)
{
    json_object *value = nullptr;
    if (!obj || !json_object_is_type(obj, json_type_object))
        return nullptr;
    if (!json_object_object_get_ex(obj, key, &value))
        return nullptr;
    return value;
}

inline bool has_member(json_object *obj, const char *key) { return member(obj, key) != nullptr; }

inline int member_int(json_object *obj, const char *key)
{
    return json_object_get_int(member(obj, key));
}

inline const char *member_text(json_object *obj, const char *key)
{
    const char *text = json_object_get_string(member(obj, key));
    return text ? text : "(null)";
}

// Copies a member's text into a fixed field, cut to the field and terminated.
template <size_t N>
void copy_member_text(char (&field)[N], json_object *obj, const char *key)
{
    snprintf(field, N, "%s", member_text(obj, key));
}

// A non-empty JSON string.
inline bool is_nonempty_text(json_object *value)
{
    return value && json_object_is_type(value, json_type_string) && json_object_get_string_len(value) > 0;
}

} // namespace sysmod
