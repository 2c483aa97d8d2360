#pragma once
// Percent-coding of texts that travel inside URLs and JSON answers (share
// credentials, exported file paths, plate texts).
//
// Encoding keeps the unreserved characters A-Z, a-z, 0-9, '-', '_', '.' and
// '~' and writes every other byte as '%' and two upper-case hex digits, so
// the result passes unchanged through a query, a form body or a path.
// Decoding turns "%XY" (two hex digits) into its byte; '+' stays '+' (the
// encoder never produces it for a space), and an escape that is cut short
// or not hex, or that would give a zero byte, is copied as it stands.

#include <cstddef>

// Encodes in into out (size bytes), always terminated; an escape that does
// not fit whole is left out with everything after it. Returns the length
// written, or -1 (out emptied when it has room) on missing arguments.
int get_url_encode(const char *in, char *out, size_t size);

// Decodes in into out (size bytes), always terminated, never reading past
// in's terminator nor writing past out. Returns the length written, or -1
// on missing arguments. in and out may be the same buffer (decoding never
// lengthens a text).
int get_url_decode(const char *in, char *out, size_t size);
