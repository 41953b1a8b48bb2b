#pragma once

// The character classes and message kinds the parts of CSS2Parser share: the grammar
// (CSS2Parser.cpp), the scanner, the selectors and the values. Only the parser's files include it.

#include "foundation/AsciiCase.h"
#include "platform/toolbox/Types.h"

#include <string>

namespace CSS2ParserText {

// Message kinds of ErrorReport.
enum : short { kKindError = 32 + 1, kKindHint = 32 + 3 };

inline bool IsASCIILetter(UniChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsHex(UniChar c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline int HexValue(UniChar c) { return IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
inline UniChar Lower(UniChar c) { return (c >= 'A' && c <= 'Z') ? UniChar(c + 32) : c; }
inline bool IsKeywordChar(UniChar c) { return IsASCIILetter(c) || IsAsciiDigit(c) || c == '_' || c == '-'; }

// Whether a equals the lower-case ASCII b, ignoring the case of a.
inline bool EqualsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Lower(UniChar(static_cast<unsigned char>(a[i]))) != UniChar(b[i])) return false;
    return i == a.size() && !b[i];
}

}  // namespace CSS2ParserText
