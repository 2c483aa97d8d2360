#pragma once
// Base64 (standard alphabet, '=' padding) for the packages the browser
// uploads and the development tools that make them.

#include <cstddef>
#include <string>

// Bytes that decoding text of length characters can give at most.
inline size_t qx_base64_decoded_max(size_t length) { return length / 4 * 3 + 3; }

// Decodes length characters of text into out (size bytes). Blanks and line
// breaks are skipped, so wrapped text decodes too. Returns the number of
// bytes written, or -1 when the text is not Base64 (a foreign character,
// data after the padding, a lone trailing character) or out is too small.
int qx_base64_decode(const char *text, size_t length, unsigned char *out, size_t size);

// The Base64 text of the bytes, unwrapped.
std::string qx_base64_encode(const unsigned char *bytes, size_t length);
