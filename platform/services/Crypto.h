#pragma once

// The few cryptographic primitives the stores above the platform need (the kiosk password's
// salted hash), on OpenSSL, so that no other layer includes it; random bytes come from the
// kernel's generator (CryptoRandom.cpp), which needs no library.

#include <cstddef>
#include <string_view>

// Fills count bytes from the system's cryptographic random source; false when it fails.
bool CryptoRandomBytes(unsigned char* bytes, size_t count);

// PBKDF2 with HMAC-SHA-256: count bytes of key from a password and a salt; false on failure
// (an iteration count below 1 among them).
bool CryptoPBKDF2SHA256(std::string_view password, std::string_view salt, int iterations, unsigned char* key,
                        size_t count);

// Whether two byte ranges are equal, in a time that does not tell where they differ.
bool CryptoEqual(const void* a, const void* b, size_t count);

// The MD5 digest of the bytes (for HTTP Digest authentication, which is defined on MD5).
void CryptoMD5(const void* bytes, size_t count, unsigned char digest[16]);
