#pragma once
// The web decryption of uploaded packages (OEM customisation packages).
//
// A package is sealed with AES-256-GCM: the key is the SHA-256 digest of
// the client's key text (at most 32 characters), the data is a 12-byte
// nonce, the cipher text and the 16-byte tag. GCM's tag means a wrong key or
// a changed byte is refused instead of giving garbage to unpack.
// tools/mkoem seals packages this way.

#include <cstddef>

enum { WEB_AES_NONCE = 12, WEB_AES_TAG = 16, WEB_AES_KEY_MAX = 32 };

// Decrypts length bytes of data with key into output, which holds at least
// length bytes. Returns the plain length (0 for an empty package), or -1
// when the data is too short, the key is empty or longer than 32
// characters, or the tag does not match.
int aesDecryWeb(const unsigned char *data, const char *key, unsigned char *output, int length);

// Seals length bytes of plain with key into output (length + 28 bytes),
// with a fresh random nonce. Returns the sealed length, or -1.
int aesEncryWeb(const unsigned char *plain, const char *key, unsigned char *output, int length);
