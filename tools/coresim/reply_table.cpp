/*
 * Turns JSON reply table text into per-code lists of replies. reply_table_load parses the text,
 * walks its "codes" object and hands each entry to a Builder, which yields nothing for "none",
 * several replies for a "replies" list, or one reply otherwise. A reply's payload is either
 * literal hex or a zeroed block of record_size times count bytes that "fields" then patch. Every
 * code is parsed into a local map and copied into the caller's table only after all of them
 * succeed. reply_table_load_builtin loads each built-in file on its own and refuses a code that
 * two files answer.
 */
#include "tools/coresim/reply_table.h"

#include "json/kit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <json-c/json.h>

namespace {

using webjson::JsonPtr;
using webjson::member;

// Spaces and colons are dropped first, so "0a:1b 2c" gives the bytes 0a 1b 2c; an odd digit count
// or any non-hex pair fails. An empty string succeeds with no bytes.
bool parse_hex(const char *hex, std::vector<uint8_t> *out)
{
    out->clear();
    size_t n = std::strlen(hex);
    std::string digits;
    for (size_t i = 0; i < n; ++i)
        if (hex[i] != ' ' && hex[i] != ':')
            digits += hex[i];
    if (digits.size() % 2)
        return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        char byte[3] = {digits[i], digits[i + 1], 0};
        char *end;
        unsigned long v = std::strtoul(byte, &end, 16);
        // The isxdigit checks are needed because strtoul alone skips leading whitespace and
        // accepts a sign, so a pair such as "+1" would otherwise pass.
        if (*end || !isxdigit(static_cast<unsigned char>(byte[0])) || !isxdigit(static_cast<unsigned char>(byte[1])))
            return false;
        out->push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// Writes the low width bytes of v, least significant first: 0x1234 with width 2 gives 34 12. The
// caller must make sure at+width fits in buf.
void put_le(std::vector<uint8_t> &buf, size_t at, uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        buf[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Carries the request code being parsed so every error message starts with "code N: ".
struct Builder {
    int32_t request;
    std::string *error;

    bool fail(const std::string &what)
    {
        *error = "code " + std::to_string(request) + ": " + what;
        return false;
    }

    // One field into every record it names.
    bool apply_field(json_object *f, std::vector<uint8_t> &buf, size_t record_size, size_t count)
    {
        // The offset must fall inside one record. Later checks make sure the value written there
        // ends inside the record too.
        if (!json_object_is_type(f, json_type_object))
            return fail("a field is not an object");
        json_object *off = member(f, "offset");
        if (!off || !json_object_is_type(off, json_type_int) || json_object_get_int64(off) < 0 ||
            static_cast<uint64_t>(json_object_get_int64(off)) >= record_size)
            return fail("field without a valid offset");
        size_t offset = static_cast<size_t>(json_object_get_int64(off));
        // Without "record" the value goes into every record; with it, only into that one. For
        // example, record 2 of 3 gives first 2 and last 3.
        size_t first = 0, last = count;
        if (json_object *rec = member(f, "record")) {
            int64_t r = json_object_get_int64(rec);
            if (r < 0 || static_cast<size_t>(r) >= count)
                return fail("field record index out of range");
            first = static_cast<size_t>(r);
            last = first + 1;
        }

        static const struct {
            const char *key;
            int width;
        } ints[] = {{"i8", 1}, {"u8", 1}, {"i16", 2}, {"u16", 2}, {"i32", 4}, {"u32", 4}, {"i64", 8}, {"u64", 8}};
        std::vector<uint8_t> bytes;
        // When several value keys are present, the last one checked wins: hex over text, text over
        // the integers, and u64 over i8 among the integers. Unsigned keys are read as uint64 and
        // signed ones as int64, then cut to width, so an i16 of -1 becomes ff ff.
        for (auto &k : ints) {
            if (json_object *v = member(f, k.key)) {
                uint64_t x =
                    k.key[0] == 'u' ? json_object_get_uint64(v) : static_cast<uint64_t>(json_object_get_int64(v));
                bytes.assign(static_cast<size_t>(k.width), 0);
                put_le(bytes, 0, x, k.width);
            }
        }
        if (json_object *t = member(f, "text")) {
            json_object *w = member(f, "width");
            if (!w || json_object_get_int64(w) <= 0 || static_cast<uint64_t>(json_object_get_int64(w)) > record_size)
                return fail("text field without a width that fits the record");
            // The text is zero-padded to width and cut one byte short of it, so it always ends
            // with a zero byte. With width 4, "abcdef" becomes 61 62 63 00.
            bytes.assign(static_cast<size_t>(json_object_get_int64(w)), 0);
            const char *s = json_object_get_string(t);
            size_t n = std::min(std::strlen(s), bytes.size() - 1);
            std::memcpy(bytes.data(), s, n);
        }
        if (json_object *h = member(f, "hex")) {
            if (!parse_hex(json_object_get_string(h), &bytes))
                return fail("field hex is not hex");
        }
        if (bytes.empty())
            return fail("field without a value");
        // For example, offset 6 with a u32 in an 8-byte record would write bytes 6 to 9, so it is
        // refused.
        if (offset + bytes.size() > record_size)
            return fail("field runs past the record");
        for (size_t r = first; r < last; ++r)
            std::memcpy(buf.data() + r * record_size + offset, bytes.data(), bytes.size());
        return true;
    }

    bool one(json_object *e, SimReply *out)
    {
        if (!json_object_is_type(e, json_type_object))
            return fail("entry is not an object");
        // The default reply code is the request plus 5000, except request 3109, which is answered
        // with 8103. "reply_code" overrides both.
        out->code = request == 3109 ? 8103 : request + 5000;
        if (json_object *rc = member(e, "reply_code"))
            out->code = json_object_get_int(rc);
        if (json_object *d = member(e, "delay_ms"))
            out->delay_ms = json_object_get_int(d);
        if (out->delay_ms < 0)
            return fail("negative delay_ms");
        json_object *hex = member(e, "payload_hex");
        json_object *size = member(e, "record_size");
        if (hex && size)
            return fail("both payload_hex and record_size");
        if (hex) {
            if (!parse_hex(json_object_get_string(hex), &out->payload))
                return fail("payload_hex is not hex");
            return true;
        }
        if (!size)
            return fail("neither payload_hex nor record_size");
        int64_t rs = json_object_get_int64(size);
        json_object *c = member(e, "count");
        int64_t count = c ? json_object_get_int64(c) : 1;
        const int64_t limit = 16 * 1024 * 1024;
        // Each factor is capped at 16 MiB before they are multiplied, so the product cannot
        // overflow int64. The product is then held to 16 MiB too. A count of 0 is allowed and
        // gives an empty payload.
        if (rs <= 0 || count < 0 || rs > limit || count > limit || rs * count > limit)
            return fail("record_size or count out of range");
        out->payload.assign(static_cast<size_t>(rs * count), 0);
        if (json_object *fields = member(e, "fields")) {
            if (!json_object_is_type(fields, json_type_array))
                return fail("fields is not a list");
            for (size_t i = 0; i < json_object_array_length(fields); ++i)
                if (!apply_field(json_object_array_get_idx(fields, i), out->payload, static_cast<size_t>(rs),
                                 static_cast<size_t>(count)))
                    return false;
        }
        return true;
    }

    bool entry(json_object *e, std::vector<SimReply> *out)
    {
        out->clear();
        // "none" gives an empty list. reply_table_find treats that as unanswered, but the code is
        // still a key in the table.
        if (json_object *none = member(e, "none"); none && json_object_get_boolean(none))
            return true;
        if (json_object *list = member(e, "replies")) {
            if (!json_object_is_type(list, json_type_array))
                return fail("replies is not a list");
            for (size_t i = 0; i < json_object_array_length(list); ++i) {
                SimReply r;
                if (!one(json_object_array_get_idx(list, i), &r))
                    return false;
                out->push_back(std::move(r));
            }
            return true;
        }
        // An entry with neither "none" nor "replies" is itself a single reply.
        SimReply r;
        if (!one(e, &r))
            return false;
        out->push_back(std::move(r));
        return true;
    }
};

} // namespace

bool reply_table_load(const char *json_text, ReplyTable *table, std::string *error)
{
    // A null error is sent to a local string, so callers may skip the message.
    std::string dummy;
    if (!error)
        error = &dummy;
    JsonPtr root(json_text ? json_tokener_parse(json_text) : nullptr);
    if (!root || !json_object_is_type(root.get(), json_type_object)) {
        *error = "not a JSON object";
        return false;
    }
    json_object *codes = member(root.get(), "codes");
    if (!codes || !json_object_is_type(codes, json_type_object)) {
        *error = "no \"codes\" object";
        return false;
    }
    std::map<int32_t, std::vector<SimReply>> parsed;
    json_object_object_foreach(codes, key, value)
    {
        char *end;
        errno = 0;
        long code = std::strtol(key, &end, 10);
        // The whole key must be a base-10 number within int32. "" and "12a" are refused; a key
        // such as " 12" passes, because strtol skips leading whitespace.
        if (!*key || *end || errno || code < INT32_MIN || code > INT32_MAX) {
            *error = std::string("\"") + key + "\" is not a message code";
            return false;
        }
        Builder b{static_cast<int32_t>(code), error};
        // parsed[...] makes the slot before the entry is built. A failure returns early, while the
        // caller's table has not yet been touched.
        if (!b.entry(value, &parsed[static_cast<int32_t>(code)]))
            return false;
    }
    // Each code replaces any earlier list for it as a whole; nothing is merged.
    for (auto &p : parsed)
        table->codes[p.first] = std::move(p.second);
    return true;
}

const std::vector<SimReply> *reply_table_find(const ReplyTable &table, int32_t code)
{
    auto it = table.codes.find(code);
    // Absent codes and codes whose list is empty both give null, so callers cannot tell them
    // apart.
    if (it == table.codes.end() || it->second.empty())
        return nullptr;
    return &it->second;
}

bool reply_table_load_builtin(ReplyTable *table, std::string *error)
{
    std::map<int32_t, std::string> owner;
    // The loop stops at the entry whose name is null. Each file is loaded into its own table so
    // that its codes can be checked against the files already loaded.
    for (const BuiltinReplies *b = coresim_builtin_replies; b->name; ++b) {
        ReplyTable one;
        if (!reply_table_load(b->text, &one, error)) {
            *error = std::string(b->name) + ": " + *error;
            return false;
        }
        for (auto &p : one.codes) {
            // owner records the first file that answered each code. A second file with the same
            // code stops the load and names both files; codes copied before that stay in the
            // table.
            auto [it, fresh] = owner.emplace(p.first, b->name);
            if (!fresh) {
                *error = "code " + std::to_string(p.first) + " is answered in " + it->second + " and " + b->name;
                return false;
            }
            table->codes[p.first] = std::move(p.second);
        }
    }
    return true;
}
