/*
 * Thin json-c wrappers that the handlers use to parse a request object, read members with
 * defaults, cut texts into fixed fields and write the answer. parse_object returns an owning
 * JsonPtr, while member and the getters return borrowed pointers that live only as long as that
 * object. Every getter goes through member, so a non-object, a null key and an absent member all
 * read the same.
 */
#include "frontend/json_util.h"

#include "frontend/web_utils.h"

#include <cstring>

namespace webjson {

JsonPtr parse_object(const char *text)
{
    if (text == nullptr || *text == '\0')
        return nullptr;
    JsonPtr obj(json_tokener_parse(text));
    // Valid JSON that is not an object, such as "[1]" or "5", is released here and reads as
    // absent.
    if (obj && !json_object_is_type(obj.get(), json_type_object))
        return nullptr;
    return obj;
}

json_object *member(json_object *obj, const char *key)
{
    json_object *value = nullptr;
    if (obj == nullptr || key == nullptr || !json_object_is_type(obj, json_type_object))
        return nullptr;
    if (!json_object_object_get_ex(obj, key, &value))
        return nullptr;
    return value;
}

bool has(json_object *obj, const char *key) { return member(obj, key) != nullptr; }

int32_t get_int(json_object *obj, const char *key) { return json_object_get_int(member(obj, key)); }

const char *get_text(json_object *obj, const char *key, const char *fallback)
{
    const char *text = json_object_get_string(member(obj, key));
    return text ? text : fallback;
}

bool is_nonempty_text(json_object *value)
{
    return value && json_object_is_type(value, json_type_string) && json_object_get_string_len(value) > 0;
}

void copy_text(char *field, size_t size, const char *text)
{
    if (size == 0)
        return;
    // strnlen limits the scan to size-1 bytes, so an unterminated source is not read further. With
    // size 4, "hello" stores "hel" and one zero.
    size_t n = text ? strnlen(text, size - 1) : 0;
    memcpy(field, text ? text : "", n);
    memset(field + n, 0, size - n);
}

void copy_member_text(char *field, size_t size, json_object *obj, const char *key)
{
    copy_text(field, size, get_text(obj, key, "(null)"));
}

json_object *text_field(const void *field, size_t width)
{
    const char *text = static_cast<const char *>(field);
    // The width caps the length, so a field filled to its last byte with no terminator is still
    // read within bounds.
    return json_object_new_string_len(text, static_cast<int>(strnlen(text, width)));
}

void add_int(json_object *obj, const char *key, int32_t value)
{
    json_object_object_add(obj, key, json_object_new_int(value));
}

void add_text(json_object *obj, const char *key, const char *text)
{
    json_object_object_add(obj, key, json_object_new_string(text ? text : ""));
}

void answer_json(json_object *obj) { cgi_writeback_webserver(CGI_JSON, json_object_to_json_string(obj)); }

} // namespace webjson
