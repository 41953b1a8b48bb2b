/*
 * Passes case-insensitive comparisons to the C runtime and searches counted bytes itself.
 */
#include "foundation/cstringtools.h"

int stricmp(const char* a, const char* b) { return _stricmp(a, b); }

int strnicmp(const char* a, const char* b, long n) { return _strnicmp(a, b, n); }

const char* strnchr(const char* text, long n, char character) {
    if (!text || n < 1) return nullptr;
    // Up to the first match, all n bytes must be readable.
    for (long i = 0; i < n; ++i)
        if (text[i] == character) return text + i;
    return nullptr;
}
