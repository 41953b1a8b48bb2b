#pragma once

// Small text helpers of the URL code, over the foundation's string tools and UTF-16 library:
// the forms the URL code needs on string views and standard strings.

#include "foundation/AsciiCase.h"
#include "platform/toolbox/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace urltext {

inline char ToLowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
inline char ToUpperASCII(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline bool IsAlpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool IsHexDigit(unsigned char c) { return IsAsciiDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
inline int HexValue(unsigned char c) { return IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

bool EqualsIC(std::string_view a, std::string_view b);
bool StartsWithIC(std::string_view text, std::string_view prefix);
// Position of needle in text ignoring ASCII case, npos when absent; zero bytes are ordinary.
size_t FindIC(std::string_view text, std::string_view needle);
std::string LowerASCII(std::string_view text);

size_t Length16(const UniChar* text);
// UTF-16 to UTF-8 and back.
std::string ToUTF8(std::u16string_view text);
std::u16string FromUTF8(std::string_view text);
// Bytes widened one to one (for ASCII texts).
std::u16string Widen(std::string_view text);
// UTF-16 text in a named charset (ISO Latin 1 for a name the converter does not know);
// characters the charset cannot hold become "?".
std::string EncodeInCharset(std::u16string_view text, const char* charset);
// Length-prefixed strings (read them with PStringView). SetPascal cuts at 255 bytes, never
// inside a UTF-8 sequence.
void SetPascal(unsigned char* out, std::string_view text);

// Escapes: each caller picks which bytes to escape and which escapes to leave alone.
enum class HexCase : uint8_t { Upper, Lower };
// Appends c as "%XX".
void AppendPercentByte(std::string& out, unsigned char c, HexCase digits = HexCase::Upper);
// True when text[i] begins "%" and two hex digits; outByte is then the byte they name.
inline bool PercentByteAt(std::string_view text, size_t i, unsigned char& outByte) {
    if (text[i] != '%' || i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) return false;
    outByte = static_cast<unsigned char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
    return true;
}

// Drops every CR and LF: a URL never carries a line end into a request.
void RemoveLineEnds(std::string& s);
// "/./" becomes "/", each "/../" goes with the segment before it, and a leading "/.." that
// ends the path or a segment goes.
void RemoveDotSegments(std::string& path);

// Unicode lower case of one code point (as far as host names need it).
char32_t ToLowerCodePoint(char32_t cp);

}  // namespace urltext
