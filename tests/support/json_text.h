#pragma once
// Member names of JSON answers, in the order the answer gives them: the
// browser's pages read some answers by position.

#include <json-c/json.h>

#include <string>
#include <vector>

namespace nvrtest {

// The member names of obj in order; none when obj is not an object.
inline std::vector<std::string> member_names(json_object *obj)
{
    std::vector<std::string> keys;
    if (obj && json_object_is_type(obj, json_type_object)) {
        json_object_object_foreach(obj, key, value)
        {
            (void)value;
            keys.push_back(key);
        }
    }
    return keys;
}

// The same for a JSON text; none when it is not an object.
inline std::vector<std::string> member_names(const std::string &json_text)
{
    json_object *obj = json_tokener_parse(json_text.c_str());
    std::vector<std::string> keys = member_names(obj);
    json_object_put(obj);
    return keys;
}

// A parsed JSON answer; null when the text is not JSON. Absent members read
// as "<absent>" so that a test's message tells them from empty texts.
struct Json {
    json_object *obj = nullptr;
    explicit Json(const std::string &text) : obj(json_tokener_parse(text.c_str())) {}
    ~Json() { json_object_put(obj); }
    Json(const Json &) = delete;
    Json &operator=(const Json &) = delete;
    json_object *get(const char *key) const
    {
        json_object *v = nullptr;
        return json_object_object_get_ex(obj, key, &v) ? v : nullptr;
    }
    int i(const char *key) const { return json_object_get_int(get(key)); }
    std::string s(const char *key) const
    {
        json_object *v = get(key);
        return v ? json_object_get_string(v) : "<absent>";
    }
    std::string text(const char *key) const
    {
        json_object *v = get(key);
        return v ? json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN) : "<absent>";
    }
};

} // namespace nvrtest
