// Conversions between the UTF-16 strings of the library and 8-bit text: UTF-8 (which is also
// the system script on this platform), ISO-8859-1 and length-prefixed strings (named charsets:
// UnicodeTextDecoder.cpp).

#include "foundation/UnicodeText.h"

#include <cstdlib>
#include <cstring>

namespace {

// The system script's encoding as the decoder names it: Unicode, format UTF-8.
constexpr long kUnicodeEncoding = 259;

bool IsHighSurrogate(UniChar u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(UniChar u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

long MeasureBytes(const char* text, long n) { return n < 0 ? static_cast<long>(std::strlen(text)) : n; }

// UTF-16 to UTF-8. Pairs become one 4-byte sequence; a lone surrogate has no UTF-8 form and
// is written as "?" with *replaced set. Stops before a character that would leave no room
// for the terminator, so the output is always cut on a character boundary.
long EncodeUTF8(const UniChar* text, long n, char* buffer, long size, Boolean* replaced) {
    if (!buffer || size < 1) return 0;
    long out = 0;
    if (text) {
        for (long i = 0; (n < 0 || i < n) && text[i]; ++i) {
            unsigned long c = text[i];
            long used = 1;
            if (IsHighSurrogate(text[i]) && (n < 0 || i + 1 < n) && IsLowSurrogate(text[i + 1])) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                used = 2;
            } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
                c = '?';
                if (replaced) *replaced = true;
            }
            unsigned char bytes[4];
            const long length = UnicodeText::CodePointToUTF8(c, bytes);
            if (out + length + 1 > size) break;
            std::memcpy(buffer + out, bytes, static_cast<size_t>(length));
            out += length;
            i += used - 1;
        }
    }
    buffer[out] = 0;
    return out;
}

}  // namespace

UniChar* UnicodeText::NewUnits(long units) {
    return static_cast<UniChar*>(MAlloc(static_cast<unsigned long>(units + 1) * sizeof(UniChar)));
}

// ---- UTF-8 ----

int UnicodeText::CodePointToUTF8(unsigned long c, unsigned char bytes[4]) {
    if (c < 0x80) {
        bytes[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

void UnicodeText::AppendUTF8(std::string& out, unsigned long codePoint) {
    unsigned char bytes[4];
    out.append(reinterpret_cast<const char*>(bytes), size_t(CodePointToUTF8(codePoint, bytes)));
}

long UnicodeText::UniCharToUTF8(const UniChar* text, long n, char* buffer, long size) {
    return EncodeUTF8(text, n, buffer, size, nullptr);
}

long UnicodeText::UTF8ToUniChar(const char* text, long n, UniChar* buffer, long maximum) {
    if (!buffer) return 0;
    long out = 0;
    if (text && maximum > 0) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
        const long length = MeasureBytes(text, n);
        long i = 0;
        while (i < length && bytes[i] != 0 && out < maximum) {
            const unsigned char lead = bytes[i];
            if (lead < 0x80) {
                buffer[out++] = lead;
                ++i;
                continue;
            }
            // Sequence length from the lead byte. C0 and C1 only start over-long forms and
            // F5 and above would encode beyond U+10FFFF: invalid like a stray continuation.
            long needed = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
            if (needed == 0) {
                ++i;
                continue;
            }
            long k = 1;
            while (k < needed && i + k < length && bytes[i + k] != 0 && IsContinuation(bytes[i + k])) ++k;
            if (k < needed) {
                // The text ends inside the sequence: stop, the rest may still come. A broken
                // sequence in the middle loses only its lead byte.
                if (i + k >= length || bytes[i + k] == 0) break;
                ++i;
                continue;
            }
            unsigned long c = needed == 2 ? (lead & 0x1Fu) : needed == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
            for (long j = 1; j < needed; ++j) c = (c << 6) | (bytes[i + j] & 0x3Fu);
            // Over-long forms are refused: they would smuggle "/" or "." past checks on the text.
            const bool overlong = (needed == 3 && c < 0x800) || (needed == 4 && c < 0x10000);
            if (overlong || c > 0x10FFFF) {
                ++i;
                continue;
            }
            i += needed;
            if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
                continue;  // encoded surrogates and the two non-characters are dropped
            if (c >= 0x10000) {
                if (out + 2 > maximum) break;
                c -= 0x10000;
                buffer[out++] = static_cast<UniChar>(0xD800 + (c >> 10));
                buffer[out++] = static_cast<UniChar>(0xDC00 + (c & 0x3FF));
            } else {
                buffer[out++] = static_cast<UniChar>(c);
            }
        }
    }
    buffer[out] = 0;
    return out;
}

UniChar* UnicodeText::NewUniCharStringFromUTF8(const char* text, long n) {
    if (!text) return nullptr;
    const long length = MeasureBytes(text, n);
    UniChar* result = static_cast<UniChar*>(MAlloc(static_cast<unsigned long>(length + 1) * sizeof(UniChar)));
    if (result) UTF8ToUniChar(text, length, result, length);
    return result;
}

char* UnicodeText::UnicodeToUTF8(const UniChar* text, long n) {
    if (!text) return nullptr;
    if (n < 0) n = UniCharStringLength(text);
    const long size = 3 * n + 8;
    char* result = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (result) EncodeUTF8(text, n, result, size, nullptr);
    return result;
}

char* UnicodeText::Str255ToUTF8(unsigned char* text) {
    const UniChar* units = Str255ToUnicodeStatic(text);
    return UnicodeToUTF8(units, -1);
}

// ---- ISO-8859-1 ----

long UnicodeText::UniCharToLatin1(const UniChar* text, long n, char* buffer, long maximum) {
    if (!buffer) return 0;
    long out = 0;
    if (text) {
        for (long i = 0; (n < 0 || i < n) && text[i] && out < maximum; ++i) {
            UniChar u = text[i];
            if (u > 0xFF) {
                // One "?" per character, so a surrogate pair counts once.
                if (IsHighSurrogate(u) && (n < 0 || i + 1 < n) && IsLowSurrogate(text[i + 1])) ++i;
                u = '?';
            }
            buffer[out++] = static_cast<char>(u);
        }
    }
    buffer[out] = 0;
    return out;
}

char* UnicodeText::UnicodeToCString(const UniChar* text, long n) {
    if (!text || n == 0) return nullptr;
    if (n < 0) n = UniCharStringLength(text);
    char* result = static_cast<char*>(std::malloc(static_cast<size_t>(n + 1)));
    if (result) UniCharToLatin1(text, n, result, n);
    return result;
}

// ---- The system script (UTF-8) ----

const char* UnicodeText::GetSystemScript() { return "UTF-8"; }

long UnicodeText::GetSystemScriptCode() {
    return kUnicodeEncoding;
}

long UnicodeText::UnicodeToSystem(const UniChar* text, long n, char* buffer, long size, Boolean* replaced) {
    return EncodeUTF8(text, n, buffer, size, replaced);
}

char* UnicodeText::UnicodeToSystem(const UniChar* text, long n) {
    if (!text || n == 0) return nullptr;
    if (n < 0) n = UniCharStringLength(text);
    if (n == 0) return nullptr;
    const long size = 3 * n + 1;  // a unit takes at most 3 bytes, a pair 4
    char* result = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (result) EncodeUTF8(text, n, result, size, nullptr);
    return result;
}

void UnicodeText::UnicodeToStr255(const UniChar* text, long n, unsigned char* out) {
    if (!out) return;
    char bytes[256];
    const long length = EncodeUTF8(text, n, bytes, sizeof bytes, nullptr);
    out[0] = static_cast<unsigned char>(length);
    std::memcpy(out + 1, bytes, static_cast<size_t>(length));
}

void UnicodeText::UnicodeToStr255(const UniChar* text, unsigned char* out, Boolean* replaced) {
    if (!out) return;
    char bytes[256];
    const long length = EncodeUTF8(text, -1, bytes, sizeof bytes, replaced);
    out[0] = static_cast<unsigned char>(length);
    std::memcpy(out + 1, bytes, static_cast<size_t>(length));
}

long UnicodeText::SystemToUnicode(const char* text, long n, UniChar* buffer, long maximum) {
    return UTF8ToUniChar(text, n, buffer, maximum);
}

UniChar* UnicodeText::SystemToUnicode(const char* text, long n) {
    const long length = text ? MeasureBytes(text, n) : 0;
    // UTF-8 never gives more units than bytes.
    UniChar* result = static_cast<UniChar*>(MAlloc(static_cast<unsigned long>(length + 8) * sizeof(UniChar)));
    if (result) UTF8ToUniChar(text, length, result, length + 7);
    return result;
}

UniChar* UnicodeText::Str255ToUnicode(unsigned char* text) {
    if (!text) return SystemToUnicode(nullptr, 0);
    return SystemToUnicode(reinterpret_cast<const char*>(text + 1), text[0]);
}

UniChar* UnicodeText::SystemToUnicodeStatic(const char* text, long n) {
    UTF8ToUniChar(text ? text : "", text ? n : 0, sUniText, kStaticUnits);
    return sUniText;
}

UniChar* UnicodeText::Str255ToUnicodeStatic(unsigned char* text) {
    if (!text) return SystemToUnicodeStatic(nullptr, 0);
    return SystemToUnicodeStatic(reinterpret_cast<const char*>(text + 1), text[0]);
}
