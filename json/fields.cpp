#include "json/fields.h"

#include "json/kit.h"

#include <cstring>

namespace webjson {

namespace {

const char *key_of(const WireField &f, WireKey key) { return key == WireKey::Get ? f.get_key : f.set_key; }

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

} // namespace

void fields_to_json(json_object *out, const void *rec, size_t length, const WireTable &table, WireKey key)
{
    const auto *base = static_cast<const unsigned char *>(rec);
    for (size_t i = 0; i < table.count; ++i) {
        const WireField &f = table.fields[i];
        const char *name = key_of(f, key);
        if (name == nullptr || rec == nullptr || f.offset > length || f.width > length - f.offset)
            continue;
        const unsigned char *at = base + f.offset;
        switch (f.type) {
        case WireType::I8:
            add_int(out, name, load<int8_t>(at));
            break;
        case WireType::U8:
            add_int(out, name, load<uint8_t>(at));
            break;
        case WireType::I16:
            add_int(out, name, load<int16_t>(at));
            break;
        case WireType::U16:
            add_int(out, name, load<uint16_t>(at));
            break;
        case WireType::I32:
            add_int(out, name, load<int32_t>(at));
            break;
        case WireType::U32:
            add_int64(out, name, load<uint32_t>(at));
            break;
        case WireType::I64:
            add_int64(out, name, load<int64_t>(at));
            break;
        case WireType::U64:
            add_member(out, name, json_object_new_uint64(load<uint64_t>(at)));
            break;
        case WireType::F64:
            add_double(out, name, load<double>(at));
            break;
        case WireType::Text:
            add_text_field(out, name, at, f.width);
            break;
        }
    }
}

void fields_from_json(json_object *in, void *rec, const WireTable &table, WireKey key)
{
    auto *base = static_cast<unsigned char *>(rec);
    for (size_t i = 0; i < table.count; ++i) {
        const WireField &f = table.fields[i];
        const char *name = key_of(f, key);
        if (name == nullptr || rec == nullptr)
            continue;
        unsigned char *at = base + f.offset;
        switch (f.type) {
        case WireType::I8:
            store(at, static_cast<int8_t>(get_int(in, name)));
            break;
        case WireType::U8:
            store(at, static_cast<uint8_t>(get_int(in, name)));
            break;
        case WireType::I16:
            store(at, static_cast<int16_t>(get_int(in, name)));
            break;
        case WireType::U16:
            store(at, static_cast<uint16_t>(get_int(in, name)));
            break;
        case WireType::I32:
            store(at, get_int(in, name));
            break;
        case WireType::U32:
            store(at, static_cast<uint32_t>(get_int64(in, name)));
            break;
        case WireType::I64:
            store(at, get_int64(in, name));
            break;
        case WireType::U64:
            store(at, static_cast<uint64_t>(json_object_get_uint64(member(in, name))));
            break;
        case WireType::F64:
            store(at, get_double(in, name));
            break;
        case WireType::Text:
            copy_member_text(reinterpret_cast<char *>(at), f.width, in, name, f.absent_null ? NULL_TEXT : "");
            break;
        }
    }
}

} // namespace webjson
