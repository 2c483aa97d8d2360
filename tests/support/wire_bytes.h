#pragma once
// Daemon payloads and replies as bytes: raw helpers at offsets, and records
// built from or read as JSON through the field tables the modules use.
//
//   Bytes reply = record_from_json(kEventStreamTable, R"({"chnid":7,"enable":1})");   // get keys
//   EXPECT_TRUE(same_json(record_to_json(kEventStreamTable, sent), R"({"chnid":7,...})")); // set keys
//
// The table-built bytes follow the module's own table, so they show how a
// request converts, not where a field lies: pin every record's layout once
// with put_i32/put_text or i32_at/text_at at the offsets of the wire format.
// Texts built from JSON are cut and terminated like the module's; a text
// that fills its field without a terminator is put with put_text.

#include "json/fields.h"
#include "tests/support/fake_daemon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace nvrtest {

// The payload as a record of type T; fails the test when the size differs.
template <class T>
T as(const Bytes &payload)
{
    T out;
    std::memset(&out, 0, sizeof out);
    EXPECT_EQ(payload.size(), sizeof(T)) << "payload is not one record of " << sizeof(T) << " bytes";
    std::memcpy(&out, payload.data(), payload.size() < sizeof(T) ? payload.size() : sizeof(T));
    return out;
}

// Reads and writes at an offset; a field outside the bytes fails the test
// (and reads as 0 or "").
int32_t i32_at(const Bytes &b, size_t offset);
uint32_t u32_at(const Bytes &b, size_t offset);
void put_i32(Bytes &b, size_t offset, int32_t value);
// The text of a field of width bytes, up to its first zero.
std::string text_at(const Bytes &b, size_t offset, size_t width);
// The characters of text at offset, no terminator added: a text as wide as
// its field fills it whole.
void put_text(Bytes &b, size_t offset, const std::string &text);
void put_bytes(Bytes &b, size_t offset, const Bytes &part);
// a followed by b.
Bytes joined(const Bytes &a, const Bytes &b);

// A zeroed record of table.size bytes with the fields of the JSON object's
// members filled (get keys by default: a reply built from its answer).
Bytes record_from_json(const webjson::WireTable &table, const std::string &json_text,
                       webjson::WireKey key = webjson::WireKey::Get);
// The fields of the record at offset in bytes as a plain JSON text, in table
// order (set keys by default: what a payload carries of its request).
std::string record_to_json(const webjson::WireTable &table, const Bytes &bytes, size_t offset = 0,
                           webjson::WireKey key = webjson::WireKey::Set);

} // namespace nvrtest
