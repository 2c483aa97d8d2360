#pragma once
// Field tables: a binary record (a daemon payload or reply, or a block inside
// one) described as a table of its fields, each with the JSON member it is
// answered as and the member it is filled from. Relays that map members to
// offsets one for one are a table, not code per member; tests build replies
// and read payloads from the same tables.
//
//     const WireField kEventStream[] = {
//         WIRE_MEMBER(EventStream, chnid, "chnid", "chnid"),
//         WIRE_MEMBER(EventStream, enable, "enable", "enable"),
//         WIRE_MEMBER(EventStream, reserved, nullptr, nullptr), // neither
//     };
//     constexpr WireTable kEventStreamTable = WIRE_TABLE(kEventStream, sizeof(EventStream));
//
// Blocks without a struct of their own give offsets: WIRE_I32(get, set, 24),
// WIRE_TEXT(get, set, 56, 64).

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace webjson {

enum class WireType : uint8_t { I8, U8, I16, U16, I32, U32, I64, U64, F64, Text };

struct WireField {
    const char *get_key; // member of the answer, null when the field is not answered
    const char *set_key; // member of the request, null when the field is not filled
    uint32_t offset;     // within the record the table describes
    WireType type;
    uint32_t width;   // bytes of the field
    bool absent_null; // Text: an absent member is filled as "(null)", not ""
};

struct WireTable {
    const WireField *fields;
    size_t count;
    size_t size; // bytes of the record the fields lie in
};

template <typename M>
constexpr WireType wire_type_of()
{
    using E = std::remove_all_extents_t<M>;
    if constexpr (std::is_array_v<M>) {
        static_assert(std::is_same_v<E, char>, "only char arrays are texts");
        return WireType::Text;
    } else if constexpr (std::is_same_v<M, int8_t>)
        return WireType::I8;
    else if constexpr (std::is_same_v<M, uint8_t>)
        return WireType::U8;
    else if constexpr (std::is_same_v<M, int16_t>)
        return WireType::I16;
    else if constexpr (std::is_same_v<M, uint16_t>)
        return WireType::U16;
    else if constexpr (std::is_same_v<M, int32_t>)
        return WireType::I32;
    else if constexpr (std::is_same_v<M, uint32_t>)
        return WireType::U32;
    else if constexpr (std::is_same_v<M, int64_t>)
        return WireType::I64;
    else if constexpr (std::is_same_v<M, uint64_t>)
        return WireType::U64;
    else {
        static_assert(std::is_same_v<M, double>, "unsupported wire field type");
        return WireType::F64;
    }
}

#define WIRE_MEMBER_TYPE(T, member) std::remove_reference_t<decltype(((T *)nullptr)->member)>
// A field of struct T, its offset, width and type taken from the member.
#define WIRE_MEMBER(T, member, get, set)                                                                               \
    ::webjson::WireField                                                                                               \
    {                                                                                                                  \
        get, set, (uint32_t)offsetof(T, member), ::webjson::wire_type_of<WIRE_MEMBER_TYPE(T, member)>(),               \
            (uint32_t)sizeof(WIRE_MEMBER_TYPE(T, member)), false                                                       \
    }
// The same with an absent text member filled as "(null)".
#define WIRE_MEMBER_NULL(T, member, get, set)                                                                          \
    ::webjson::WireField                                                                                               \
    {                                                                                                                  \
        get, set, (uint32_t)offsetof(T, member), ::webjson::WireType::Text,                                            \
            (uint32_t)sizeof(WIRE_MEMBER_TYPE(T, member)), true                                                        \
    }
#define WIRE_I32(get, set, offset)                                                                                     \
    ::webjson::WireField { get, set, offset, ::webjson::WireType::I32, 4, false }
#define WIRE_TEXT(get, set, offset, width)                                                                             \
    ::webjson::WireField { get, set, offset, ::webjson::WireType::Text, width, false }
#define WIRE_TABLE(fields, record_size)                                                                                \
    ::webjson::WireTable { fields, sizeof(fields) / sizeof((fields)[0]), record_size }

// Which key of each field a conversion uses.
enum class WireKey { Get, Set };

// True when every field lies inside the record: static_assert it beside
// every table.
constexpr bool wire_fields_fit(const WireTable &t)
{
    for (size_t i = 0; i < t.count; ++i)
        if (t.fields[i].offset + t.fields[i].width > t.size)
            return false;
    return true;
}

// Adds every field that has a key of the kind asked (get keys by default) to
// out, in table order. rec holds length bytes (often a reply's payload): a
// field that does not lie wholly inside them is skipped, and texts are read
// within their width, terminated or not.
void fields_to_json(json_object *out, const void *rec, size_t length, const WireTable &table,
                    WireKey key = WireKey::Get);
// Fills every field that has a key of the kind asked (set keys by default)
// from in; rec must hold table.size bytes. Absent numbers are 0, absent texts
// "" (or "(null)" for absent_null fields), texts cut to width - 1 and
// terminated. Fields without that key are left as they are.
void fields_from_json(json_object *in, void *rec, const WireTable &table, WireKey key = WireKey::Set);

} // namespace webjson
