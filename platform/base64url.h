#pragma once
// URL-safe Base64 (the alphabet A-Z a-z 0-9 '-' '_'), used for names that
// become file names under /tmp and travel in URLs: the alarm sound files.
//
// The encoder writes no '=' padding, so a name is only alphabet characters
// and never contains '/', '.' or a character a URL or a shell would treat
// specially. The decoder takes a text with or without padding.

#include <cstddef>

// Encodes len bytes of in into out (size bytes), terminated. 0, or -1 (out
// emptied when it has room) when an argument is missing or the whole
// encoding does not fit: a name is never cut half way.
int base64EncodeUrl(const unsigned char *in, size_t len, char *out, size_t size);

// Decodes the text in into out (size bytes) and terminates it, so a decoded
// name can be used as a text. The number of bytes decoded, or -1 (out
// emptied) for a missing argument, a character outside the alphabet, a
// length no encoding has, or a result that does not fit with its
// terminator.
int base64DecodeUrl(const char *in, unsigned char *out, size_t size);
