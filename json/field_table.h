#pragma once
// Field tables: a fixed-width record (a store row, a daemon payload or reply,
// or a block inside one) described as a table of its fields. A field gives
// where it lies, its type, and the names it goes by: its column when it is
// stored, the JSON member it is answered as and the one it is filled from.
// The store derives its tables, reads, writes and dumps from such a table
// (store/store.h, STORE_FIELD), the JSON codecs (json/fields.h,
// WIRE_MEMBER) a record's JSON both ways; a store record can be answered
// from its family's table as a daemon reply is from its own.
//
// This header needs nothing but the standard library, so that the store's
// declarations can use it without the JSON library.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace webjson {

// The first eight values make up the store's schema hashes (the type of each
// column is hashed as its number): never renumber them, and add new types at
// the end.
enum class FieldType : uint8_t {
    I32,   // int32_t
    U32,   // uint32_t
    I64,   // int64_t
    U64,   // uint64_t
    Text,  // char[N]: at most N-1 characters when written, read within N
    I32s,  // int32_t[N]: a store blob, a JSON array
    Bytes, // any other fixed-size member: a store blob, hex in JSON
    F64,   // double
    I8,    // int8_t
    U8,    // uint8_t
    I16,   // int16_t
    U16,   // uint16_t
};

struct FieldSpec {
    const char *get_key; // member of the answer, null when the field is not answered
    const char *set_key; // member of the request, null when the field is not filled
    uint32_t offset;     // within the record the table describes
    FieldType type;
    uint32_t width;     // bytes of the field
    bool absent_null;   // Text: an absent member is filled as "(null)", not ""
    const char *column; // store column, null for fields that are not stored
};

struct FieldTable {
    const FieldSpec *fields;
    size_t count;
    size_t size; // bytes of the record the fields lie in
};

// The type of a member, from its C++ type.
template <typename M>
constexpr FieldType field_type_of()
{
    using E = std::remove_all_extents_t<M>;
    if constexpr (std::is_same_v<M, int32_t>)
        return FieldType::I32;
    else if constexpr (std::is_same_v<M, uint32_t>)
        return FieldType::U32;
    else if constexpr (std::is_same_v<M, int64_t>)
        return FieldType::I64;
    else if constexpr (std::is_same_v<M, uint64_t>)
        return FieldType::U64;
    else if constexpr (std::is_same_v<M, double>)
        return FieldType::F64;
    else if constexpr (std::is_same_v<M, int8_t>)
        return FieldType::I8;
    else if constexpr (std::is_same_v<M, uint8_t>)
        return FieldType::U8;
    else if constexpr (std::is_same_v<M, int16_t>)
        return FieldType::I16;
    else if constexpr (std::is_same_v<M, uint16_t>)
        return FieldType::U16;
    else if constexpr (std::is_array_v<M> && std::rank_v<M> == 1 && std::is_same_v<E, char>)
        return FieldType::Text;
    else if constexpr (std::is_array_v<M> && std::rank_v<M> == 1 && std::is_same_v<E, int32_t>)
        return FieldType::I32s;
    else
        return FieldType::Bytes;
}

// True when every field lies inside the record: static_assert it beside
// every table that gives offsets of its own.
constexpr bool fields_fit(const FieldTable &t)
{
    for (size_t i = 0; i < t.count; ++i)
        if (t.fields[i].offset > t.size || t.fields[i].width > t.size - t.fields[i].offset)
            return false;
    return true;
}

} // namespace webjson

#define FIELD_MEMBER_TYPE(T, member) std::remove_reference_t<decltype(((T *)nullptr)->member)>

// A field of struct T, its offset and width taken from the member.
#define FIELD_OF(T, member, type_, get, set, null_, column_)                                                           \
    ::webjson::FieldSpec                                                                                               \
    {                                                                                                                  \
        .get_key = get, .set_key = set, .offset = (uint32_t)offsetof(T, member), .type = type_,                        \
        .width = (uint32_t)sizeof(FIELD_MEMBER_TYPE(T, member)), .absent_null = null_, .column = column_               \
    }
