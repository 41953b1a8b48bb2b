#pragma once

// Character tests and comparisons that the parser's files share.

#include "platform/toolbox/Types.h"

inline bool IsAsciiLetter(UniChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Byte-order comparison usable in constant expressions, so the sort order of every table is
// checked when it is compiled.
constexpr int CompareBytes(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return int(static_cast<unsigned char>(*a)) - int(static_cast<unsigned char>(*b));
}
