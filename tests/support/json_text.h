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

} // namespace nvrtest
