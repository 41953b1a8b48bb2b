/*
 * Passes key derivation, comparison and MD5 hashing straight to OpenSSL, keeping no state between
 * calls.
 */
#include "platform/services/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>

bool CryptoPBKDF2SHA256(std::string_view password, std::string_view salt, int iterations, unsigned char* key,
                        size_t count) {
    // OpenSSL takes these lengths as int, so a larger size_t would change its value in the casts
    // below; 2147483648 bytes, one past INT_MAX, is refused here.
    if (iterations < 1 || password.size() > size_t(INT_MAX) || salt.size() > size_t(INT_MAX) || count > size_t(INT_MAX))
        return false;
    return PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                             int(salt.size()), iterations, EVP_sha256(), int(count), key) == 1;
}

bool CryptoEqual(const void* a, const void* b, size_t count) { return CRYPTO_memcmp(a, b, count) == 0; }

void CryptoMD5(const void* bytes, size_t count, unsigned char digest[16]) {
    unsigned int length = 16;
    EVP_Digest(bytes, count, digest, &length, EVP_md5(), nullptr);
}
