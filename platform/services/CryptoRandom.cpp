// The random source of Crypto.h, apart from the OpenSSL primitives: a program that needs only
// random bytes (the script shell's crypto.random) does not load the OpenSSL library for them.

#include "platform/services/Crypto.h"

#include <cerrno>
#include <sys/random.h>

bool CryptoRandomBytes(unsigned char* bytes, size_t count) {
    // The kernel's generator, the one OpenSSL seeds from; it blocks only until it is seeded
    // at boot. Large requests come back in parts, and a signal may cut one short.
    while (count > 0) {
        const ssize_t got = getrandom(bytes, count, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += got;
        count -= size_t(got);
    }
    return true;
}
