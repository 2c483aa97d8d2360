// The field-table codecs on any text a browser or the daemon could give, over
// a record with a field of every type. Input: one byte giving how many bytes
// of the record a reply holds, then the JSON text. A text filled from JSON
// must end inside its field, whatever the member held.

#include "json/fields.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Every {
    int8_t i8;
    uint8_t u8;
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    double f64;
    char text[7];
    char null_text[5];
    int32_t ints[3];
    unsigned char raw[5];
};

#define EVERY(m) FIELD_OF(Every, m, ::webjson::field_type_of<FIELD_MEMBER_TYPE(Every, m)>(), #m, #m, false, #m)
constexpr webjson::FieldSpec kEvery[] = {
    EVERY(i8),
    EVERY(u8),
    EVERY(i16),
    EVERY(u16),
    EVERY(i32),
    EVERY(u32),
    EVERY(i64),
    EVERY(u64),
    EVERY(f64),
    EVERY(text),
    FIELD_OF(Every, null_text, ::webjson::FieldType::Text, "n", "n", true, "n"),
    EVERY(ints),
    EVERY(raw),
};
#undef EVERY
constexpr webjson::FieldTable kEveryTable = WIRE_TABLE(kEvery, sizeof(Every));
static_assert(webjson::fields_fit(kEveryTable));

void check_texts(const Every &e)
{
    if (!memchr(e.text, 0, sizeof e.text) || !memchr(e.null_text, 0, sizeof e.null_text))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    size_t held = data[0] % (sizeof(Every) + 1);
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    json_object *in = json_tokener_parse(text.c_str());

    Every e;
    memset(&e, 0x41, sizeof e); // unterminated texts before the fill
    webjson::fields_from_json(in, &e, kEveryTable);
    check_texts(e);
    json_object *out = json_object_new_object();
    webjson::fields_to_json(out, &e, held, kEveryTable, webjson::WireKey::Get);
    json_object_put(out);

    // One value per field, as the factory defaults give them.
    for (const webjson::FieldSpec &f : kEvery) {
        Every one{};
        json_object *v = nullptr;
        if (json_object_object_get_ex(in, f.set_key, &v) && webjson::field_from_json_value(f, v, &one) == 0)
            check_texts(one);
    }
    json_object_put(in);
    return 0;
}
