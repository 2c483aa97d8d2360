#pragma once
// A record's JSON from its field table (json/field_table.h), both ways.
// Relays that map members to offsets one for one are a table, not code per
// member; tests build replies and read payloads from the same tables, and a
// store record is answered from its family's table (store_family_table).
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

#include "json/field_table.h"

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>

namespace webjson {

// The names the daemon payloads and replies know the descriptor by.
using WireField = FieldSpec;
using WireTable = FieldTable;

// A member answered as JSON: numbers and texts only, since a nested struct
// or array in a payload is a sign of a table that lost a level.
template <typename M>
constexpr FieldType wire_type_of()
{
    constexpr FieldType t = field_type_of<M>();
    static_assert(t != FieldType::Bytes && t != FieldType::I32s, "unsupported wire field type");
    return t;
}

} // namespace webjson

#define WIRE_MEMBER_TYPE(T, member) FIELD_MEMBER_TYPE(T, member)
// A field of struct T, its offset, width and type taken from the member.
#define WIRE_MEMBER(T, member, get, set)                                                                               \
    FIELD_OF(T, member, ::webjson::wire_type_of<FIELD_MEMBER_TYPE(T, member)>(), get, set, false, nullptr)
// The same with an absent text member filled as "(null)".
#define WIRE_MEMBER_NULL(T, member, get, set) FIELD_OF(T, member, ::webjson::FieldType::Text, get, set, true, nullptr)
#define WIRE_I32(get, set, offset_)                                                                                    \
    ::webjson::FieldSpec                                                                                               \
    {                                                                                                                  \
        .get_key = get, .set_key = set, .offset = offset_, .type = ::webjson::FieldType::I32, .width = 4,              \
        .absent_null = false, .column = nullptr                                                                        \
    }
#define WIRE_TEXT(get, set, offset_, width_)                                                                           \
    ::webjson::FieldSpec                                                                                               \
    {                                                                                                                  \
        .get_key = get, .set_key = set, .offset = offset_, .type = ::webjson::FieldType::Text, .width = width_,        \
        .absent_null = false, .column = nullptr                                                                        \
    }
#define WIRE_TABLE(fields, record_size)                                                                                \
    ::webjson::FieldTable { fields, sizeof(fields) / sizeof((fields)[0]), record_size }

namespace webjson {

// Which key of each field a conversion uses.
enum class WireKey { Get, Set };

// True when every field lies inside the record: static_assert it beside
// every table.
constexpr bool wire_fields_fit(const WireTable &t) { return fields_fit(t); }

// Adds every field that has a key of the kind asked (get keys by default) to
// out, in table order. rec holds length bytes (often a reply's payload): a
// field that does not lie wholly inside them is skipped, and texts are read
// within their width, terminated or not. Number arrays are answered as JSON
// arrays, raw bytes as lower-case hex.
void fields_to_json(json_object *out, const void *rec, size_t length, const WireTable &table,
                    WireKey key = WireKey::Get);
// Fills every field that has a key of the kind asked (set keys by default)
// from in; rec must hold table.size bytes. Absent numbers are 0, absent texts
// "" (or "(null)" for absent_null fields), texts cut to width - 1 and
// terminated, number arrays and raw bytes (hex) filled as far as the
// member gives them and cleared beyond. Fields without that key are left as
// they are.
void fields_from_json(json_object *in, void *rec, const WireTable &table, WireKey key = WireKey::Set);
// The same for the members in gives: a field whose member is absent keeps
// what rec holds (requests that change only what they carry). True when
// any member was present.
bool present_fields_from_json(json_object *in, void *rec, const WireTable &table, WireKey key = WireKey::Set);

// Sets one field from a JSON value of its own kind (factory defaults and
// tools, where a value of the wrong kind is an error, not a 0): numbers
// from a number or boolean (F64 not from a boolean), texts from a string
// (cut to width - 1, the rest cleared), number arrays from an array, raw
// bytes from hex. 0, or -1 when the value does not fit the type; the field
// may then be changed.
int field_from_json_value(const FieldSpec &f, json_object *value, void *rec);

} // namespace webjson
