/*
 * Reads and writes fields at byte offsets, and converts records to and from JSON through the
 * webjson field tables. Every accessor first asks inside whether the field fits. When it does not,
 * the test gets a non-fatal failure, the buffer is left untouched, and reads give 0 or "".
 * Integers are copied with memcpy in the machine's own byte order.
 */
#include "tests/support/wire_bytes.h"

#include "json/kit.h"

namespace nvrtest {

namespace {

// Offset is checked against the size first so that size - offset cannot wrap. Comparing width with
// the room left avoids overflow in offset + width. With 8 bytes, offset 6 and width 4 fails
// because 4 > 2.
bool inside(const Bytes &b, size_t offset, size_t width, const char *what)
{
    if (offset <= b.size() && width <= b.size() - offset)
        return true;
    ADD_FAILURE() << what << " at offset " << offset << " (" << width << " bytes) lies outside the " << b.size()
                  << " bytes";
    return false;
}

} // namespace

int32_t i32_at(const Bytes &b, size_t offset) { return static_cast<int32_t>(u32_at(b, offset)); }

uint32_t u32_at(const Bytes &b, size_t offset)
{
    uint32_t v = 0;
    if (inside(b, offset, 4, "an int32"))
        std::memcpy(&v, b.data() + offset, 4);
    return v;
}

void put_i32(Bytes &b, size_t offset, int32_t value)
{
    if (inside(b, offset, 4, "an int32"))
        std::memcpy(b.data() + offset, &value, 4);
}

std::string text_at(const Bytes &b, size_t offset, size_t width)
{
    if (!inside(b, offset, width, "a text"))
        return {};
    const char *p = reinterpret_cast<const char *>(b.data()) + offset;
    // strnlen stops at the first zero or at width, so a field filled without a terminator reads
    // whole.
    return std::string(p, strnlen(p, width));
}

void put_text(Bytes &b, size_t offset, const std::string &text)
{
    if (inside(b, offset, text.size(), "a text"))
        std::memcpy(b.data() + offset, text.data(), text.size());
}

void put_bytes(Bytes &b, size_t offset, const Bytes &part)
{
    // An empty part fits anywhere inside and copies nothing, so memcpy is never called for it.
    if (inside(b, offset, part.size(), "bytes") && !part.empty())
        std::memcpy(b.data() + offset, part.data(), part.size());
}

Bytes joined(const Bytes &a, const Bytes &b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes record_from_json(const webjson::WireTable &table, const std::string &json_text, webjson::WireKey key)
{
    // Starting from zeroed bytes leaves every field the JSON does not name at 0. Input that is not
    // an object returns that zeroed record.
    Bytes rec(table.size, 0);
    webjson::JsonPtr in = webjson::parse_object(json_text.c_str());
    if (!in) {
        ADD_FAILURE() << "not a JSON object: " << json_text;
        return rec;
    }
    webjson::fields_from_json(in.get(), rec.data(), table, key);
    return rec;
}

std::string record_to_json(const webjson::WireTable &table, const Bytes &bytes, size_t offset, webjson::WireKey key)
{
    webjson::JsonPtr out(json_object_new_object());
    // The table sees only the bytes from offset on. An offset past the end fails and yields "{}".
    if (offset <= bytes.size())
        webjson::fields_to_json(out.get(), bytes.data() + offset, bytes.size() - offset, table, key);
    else
        ADD_FAILURE() << "offset " << offset << " lies outside the " << bytes.size() << " bytes";
    return json_object_to_json_string_ext(out.get(), JSON_C_TO_STRING_PLAIN);
}

} // namespace nvrtest
