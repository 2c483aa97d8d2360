// A record field as JSON and back: the factory defaults fill records from
// JSON, the store tool's dump shows them as JSON.

#include "store/store_internal.h"

#include <cstdio>
#include <cstring>
#include <string>

// Converts one record field, found at fd.offset and handled by fd.type, between the record's raw
// bytes and JSON. store_field_from_json checks the JSON type, copies the value in with memcpy and
// returns 0, or -1 for a wrong JSON type or an unknown field type. store_field_to_json reads the
// same bytes into a new json_object, or returns nullptr for an unknown type; bytes travel as a hex
// string.
int store_field_from_json(const StoreField &fd, json_object *v, void *rec)
{
    char *p = (char *)rec + fd.offset;
    switch (fd.type) {
    case SF_I32:
    case SF_U32:
    case SF_I64:
    case SF_U64: {
        if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_boolean) &&
            !json_object_is_type(v, json_type_double))
            return -1;
        int64_t x = json_object_get_int64(v);
        if (fd.type == SF_I32 || fd.type == SF_U32) {
            // Keeps the low 32 bits: -1 is stored as 0xFFFFFFFF, which reads back as -1 for SF_I32
            // and as 4294967295 for SF_U32.
            uint32_t w = (uint32_t)x;
            memcpy(p, &w, 4);
        } else {
            memcpy(p, &x, 8);
        }
        return 0;
    }
    case SF_TEXT:
        if (!json_object_is_type(v, json_type_string))
            return -1;
        // Clearing first zero-pads the slot; snprintf cuts the string to fd.size - 1 bytes and
        // ends it with a NUL.
        memset(p, 0, fd.size);
        snprintf(p, fd.size, "%s", json_object_get_string(v));
        return 0;
    case SF_I32S: {
        if (!json_object_is_type(v, json_type_array))
            return -1;
        memset(p, 0, fd.size);
        size_t n = json_object_array_length(v);
        // Extra array elements are dropped and missing ones stay zero: with fd.size 16 there are 4
        // slots.
        for (size_t i = 0; i < n && i < fd.size / 4; ++i) {
            int32_t x = json_object_get_int(json_object_array_get_idx(v, i));
            memcpy(p + i * 4, &x, 4);
        }
        return 0;
    }
    case SF_F64: {
        if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
            return -1;
        double x = json_object_get_double(v);
        memcpy(p, &x, 8);
        return 0;
    }
    case SF_BYTES: {
        if (!json_object_is_type(v, json_type_string))
            return -1;
        const char *h = json_object_get_string(v);
        memset(p, 0, fd.size);
        // Stops at fd.size bytes or at the end of the string; an odd last digit is ignored, so
        // "abc" gives the single byte 0xab.
        for (size_t i = 0; i < fd.size && h[2 * i] && h[2 * i + 1]; ++i) {
            unsigned x;
            // A bad pair returns -1 with the earlier bytes already written into the record.
            if (sscanf(h + 2 * i, "%2x", &x) != 1)
                return -1;
            p[i] = (char)x;
        }
        return 0;
    }
    }
    return -1;
}

json_object *store_field_to_json(const StoreField &fd, const void *rec)
{
    const char *p = (const char *)rec + fd.offset;
    switch (fd.type) {
    case SF_I32: {
        int32_t v;
        memcpy(&v, p, 4);
        return json_object_new_int(v);
    }
    case SF_U32: {
        uint32_t v;
        memcpy(&v, p, 4);
        // Widened to 64 bits so values above INT32_MAX stay positive.
        return json_object_new_int64(v);
    }
    case SF_I64: {
        int64_t v;
        memcpy(&v, p, 8);
        return json_object_new_int64(v);
    }
    case SF_U64: {
        uint64_t v;
        memcpy(&v, p, 8);
        return json_object_new_uint64(v);
    }
    case SF_TEXT:
        // A text that fills all fd.size bytes has no NUL, so strnlen bounds the length.
        return json_object_new_string_len(p, (int)strnlen(p, fd.size));
    case SF_I32S: {
        json_object *a = json_object_new_array();
        for (size_t i = 0; i < fd.size / 4; ++i) {
            int32_t v;
            memcpy(&v, p + i * 4, 4);
            json_object_array_add(a, json_object_new_int(v));
        }
        return a;
    }
    case SF_F64: {
        double v;
        memcpy(&v, p, 8);
        return json_object_new_double(v);
    }
    case SF_BYTES: {
        std::string hex;
        char b[3];
        for (size_t i = 0; i < fd.size; ++i) {
            // Two lowercase hex digits per byte, the form store_field_from_json parses back; b has
            // room for both and the NUL.
            snprintf(b, sizeof b, "%02x", (unsigned char)p[i]);
            hex += b;
        }
        return json_object_new_string(hex.c_str());
    }
    }
    return nullptr;
}
