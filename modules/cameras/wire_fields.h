#pragma once
// Relays that map JSON members to record offsets one for one are described
// by tables of fields instead of code per member.

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>

namespace cameras {

enum class FieldType : uint8_t { Int32, Text };

struct WireField {
    const char *get_key; // member of the get answer, null when not answered
    const char *set_key; // member of the set request, null when not sent
    uint16_t offset;     // within the block the table describes
    FieldType type;
    uint16_t width;      // bytes of the field
};

template <size_t N> constexpr size_t count_of(const WireField (&)[N]) { return N; }

// Adds every answered field of the block at rec + base to out, in table order.
void fields_to_json(json_object *out, const uint8_t *rec, size_t base, const WireField *fields, size_t n);
// Fills every sent field of the block at rec + base from in: missing
// integers are 0, missing texts empty, texts cut to width - 1.
void fields_from_json(json_object *in, uint8_t *rec, size_t base, const WireField *fields, size_t n);

// The relay layouts.
extern const WireField *const kImageEnhanceFields;
extern const size_t kImageEnhanceFieldCount;
extern const WireField *const kImageDisplayFields;
extern const size_t kImageDisplayFieldCount;

} // namespace cameras
