/*
 * Turns a fixed-width record into JSON members and back, driven by a FieldTable whose offset,
 * width and type say where each field's bytes lie and how they read. fields_to_json reads each
 * field through value_of, answering it under its get or set key, and skips fields that fall
 * outside the given length. fields_from_json writes every field that has a key, whether or not its
 * member is present, while present_fields_from_json touches only the members the request holds.
 * field_from_json_value fills one field from one value and, unlike the table fill, refuses a value
 * of the wrong JSON type with -1.
 */
#include "json/fields.h"

#include "json/kit.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace webjson {

namespace {

// Either name may be null; every caller then skips the field.
const char *key_of(const FieldSpec &f, WireKey key) { return key == WireKey::Get ? f.get_key : f.set_key; }

// memcpy rather than a pointer cast, so a field at an offset not aligned for T still reads
// correctly.
template <typename T>
T load(const unsigned char *at)
{
    T value;
    memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void store(unsigned char *at, T value)
{
    memcpy(at, &value, sizeof value);
}

// F64, Text, I32s and Bytes are not counted here, so field_from_json_value checks them by their
// own rules.
bool is_integer(FieldType t)
{
    switch (t) {
    case FieldType::I8:
    case FieldType::U8:
    case FieldType::I16:
    case FieldType::U16:
    case FieldType::I32:
    case FieldType::U32:
    case FieldType::I64:
    case FieldType::U64:
        return true;
    default:
        return false;
    }
}

// Cut to the field's width, as a C cast would.
void put_integer(unsigned char *at, FieldType t, int64_t v)
{
    switch (t) {
    // Only the low bits are kept: 300 into I8 stores 44 (0x12C cut to 0x2C).
    case FieldType::I8:
        store(at, static_cast<int8_t>(v));
        break;
    case FieldType::U8:
        store(at, static_cast<uint8_t>(v));
        break;
    case FieldType::I16:
        store(at, static_cast<int16_t>(v));
        break;
    case FieldType::U16:
        store(at, static_cast<uint16_t>(v));
        break;
    case FieldType::I32:
        store(at, static_cast<int32_t>(v));
        break;
    case FieldType::U32:
        store(at, static_cast<uint32_t>(v));
        break;
    case FieldType::I64:
        store(at, v);
        break;
    case FieldType::U64:
        // A negative v wraps: -1 stores as 0xFFFFFFFFFFFFFFFF.
        store(at, static_cast<uint64_t>(v));
        break;
    // Non-integer types leave the bytes untouched.
    default:
        break;
    }
}

void fill_ints(unsigned char *at, uint32_t width, json_object *array)
{
    // Cleared first, so slots past a short array read 0, and entries beyond width/4 are dropped:
    // width 12 and [5] gives 5, 0, 0.
    memset(at, 0, width);
    size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n && i < width / 4; ++i)
        store(at + i * 4, static_cast<int32_t>(json_object_get_int(json_object_array_get_idx(array, i))));
}

// Pairs of hex digits from the start of hex; -1 at the first pair that does
// not read as one, with the bytes before it filled.
int fill_hex(unsigned char *at, uint32_t width, const char *hex)
{
    // Cleared first, so bytes past a short string stay 0; the loop stops at width bytes or when
    // fewer than two characters remain, so width 5 and "0aff1" gives 0a ff 00 00 00, the odd last
    // digit ignored.
    memset(at, 0, width);
    for (size_t i = 0; i < width && hex[2 * i] && hex[2 * i + 1]; ++i) {
        unsigned x;
        if (sscanf(hex + 2 * i, "%2x", &x) != 1)
            return -1;
        at[i] = static_cast<unsigned char>(x);
    }
    return 0;
}

json_object *value_of(const FieldSpec &f, const unsigned char *at)
{
    switch (f.type) {
    case FieldType::I8:
        return json_object_new_int(load<int8_t>(at));
    case FieldType::U8:
        return json_object_new_int(load<uint8_t>(at));
    case FieldType::I16:
        return json_object_new_int(load<int16_t>(at));
    case FieldType::U16:
        return json_object_new_int(load<uint16_t>(at));
    case FieldType::I32:
        return json_object_new_int(load<int32_t>(at));
    case FieldType::U32:
        return json_object_new_int64(load<uint32_t>(at));
    case FieldType::I64:
        return json_object_new_int64(load<int64_t>(at));
    case FieldType::U64:
        return json_object_new_uint64(load<uint64_t>(at));
    case FieldType::F64:
        return json_object_new_double(load<double>(at));
    case FieldType::Text:
        return text_field(at, f.width);
    case FieldType::I32s: {
        json_object *a = json_object_new_array();
        // One int per whole four bytes; a width that is not a multiple of 4 leaves its tail
        // unanswered.
        for (size_t i = 0; i < f.width / 4; ++i)
            json_object_array_add(a, json_object_new_int(load<int32_t>(at + i * 4)));
        return a;
    }
    case FieldType::Bytes: {
        // Lowercase hex, two digits per byte, high nibble first: 0x3A answers as "3a", which
        // fill_hex reads back.
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(2 * f.width);
        for (size_t i = 0; i < f.width; ++i) {
            hex += digits[at[i] >> 4];
            hex += digits[at[i] & 15];
        }
        return json_object_new_string_len(hex.data(), static_cast<int>(hex.size()));
    }
    }
    // Reached only for a type value outside the enum; add_member then receives null.
    return nullptr;
}

} // namespace

void fields_to_json(json_object *out, const void *rec, size_t length, const FieldTable &table, WireKey key)
{
    const auto *base = static_cast<const unsigned char *>(rec);
    for (size_t i = 0; i < table.count; ++i) {
        const FieldSpec &f = table.fields[i];
        const char *name = key_of(f, key);
        // offset is tested before the subtraction so length - offset cannot wrap. A short reply
        // omits later fields rather than reading past it: length 6 with a U32 at offset 4 is
        // skipped, since 4 > 6 - 4.
        if (name == nullptr || rec == nullptr || f.offset > length || f.width > length - f.offset)
            continue;
        add_member(out, name, value_of(f, base + f.offset));
    }
}

void fields_from_json(json_object *in, void *rec, const FieldTable &table, WireKey key)
{
    auto *base = static_cast<unsigned char *>(rec);
    for (size_t i = 0; i < table.count; ++i) {
        const FieldSpec &f = table.fields[i];
        const char *name = key_of(f, key);
        if (name == nullptr || rec == nullptr)
            continue;
        unsigned char *at = base + f.offset;
        // U32 and I64 go through the 64-bit getter so values beyond the int32 range survive before
        // the cut; I8 to I32 use get_int below.
        switch (f.type) {
        case FieldType::U32:
        case FieldType::I64:
            put_integer(at, f.type, get_int64(in, name));
            break;
        case FieldType::U64:
            store(at, static_cast<uint64_t>(json_object_get_uint64(member(in, name))));
            break;
        case FieldType::F64:
            store(at, get_double(in, name));
            break;
        case FieldType::Text:
            // absent_null picks the text an absent member is filled with; the copy is bounded by
            // the field's width.
            copy_member_text(reinterpret_cast<char *>(at), f.width, in, name, f.absent_null ? NULL_TEXT : "");
            break;
        case FieldType::I32s: {
            json_object *v = member(in, name);
            // A member that is missing or not an array clears the field rather than leaving old
            // bytes.
            if (json_object_is_type(v, json_type_array))
                fill_ints(at, f.width, v);
            else
                memset(at, 0, f.width);
            break;
        }
        case FieldType::Bytes: {
            json_object *v = member(in, name);
            // A bad pair ends the bytes given; the rest stay cleared.
            fill_hex(at, f.width, json_object_is_type(v, json_type_string) ? json_object_get_string(v) : "");
            break;
        }
        default: // I8 to I32: a plain integer member
            put_integer(at, f.type, get_int(in, name));
            break;
        }
    }
}

bool present_fields_from_json(json_object *in, void *rec, const FieldTable &table, WireKey key)
{
    bool any = false;
    for (size_t i = 0; i < table.count; ++i) {
        const FieldSpec &f = table.fields[i];
        const char *name = key_of(f, key);
        if (name == nullptr || !has(in, name))
            continue;
        // A one-entry table with the same record size writes this field just as the full fill
        // would, while fields whose members are absent keep their bytes.
        fields_from_json(in, rec, FieldTable{&f, 1, table.size}, key);
        any = true;
    }
    // False when the request held none of the table's keys; the record is then unchanged.
    return any;
}

int field_from_json_value(const FieldSpec &f, json_object *v, void *rec)
{
    auto *at = static_cast<unsigned char *>(rec) + f.offset;
    // Integers accept int, boolean or double values, read as int64 and then cut to the width: true
    // stores 1, 2.9 stores 2.
    if (is_integer(f.type)) {
        if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_boolean) &&
            !json_object_is_type(v, json_type_double))
            return -1;
        put_integer(at, f.type, json_object_get_int64(v));
        return 0;
    }
    switch (f.type) {
    case FieldType::Text:
        if (!json_object_is_type(v, json_type_string))
            return -1;
        // snprintf writes at most width-1 characters and a terminator, so width 5 and "abcdefg"
        // leaves "abcd" and zeros.
        memset(at, 0, f.width);
        snprintf(reinterpret_cast<char *>(at), f.width, "%s", json_object_get_string(v));
        return 0;
    case FieldType::I32s:
        if (!json_object_is_type(v, json_type_array))
            return -1;
        fill_ints(at, f.width, v);
        return 0;
    case FieldType::F64:
        // Unlike the integer types, F64 refuses a boolean.
        if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
            return -1;
        store(at, json_object_get_double(v));
        return 0;
    case FieldType::Bytes:
        if (!json_object_is_type(v, json_type_string))
            return -1;
        // fill_hex's result is passed on: -1 at a bad pair, with the bytes before it kept and the
        // rest cleared.
        return fill_hex(at, f.width, json_object_get_string(v));
    default:
        return -1;
    }
}

} // namespace webjson
