/*
 * Resolves colour names and hexadecimal digits to 16-bit-per-channel colours. The UTF-16 forms
 * copy the leading ASCII units into a small buffer and pass it to the char forms, which do the
 * work: names by binary search in a table fixed at compile time, digits by building one number.
 * Both finish in FromRGB, which widens the channels.
 */
#include "document/values/ColorDefinition.h"

#include "foundation/AsciiCase.h"

#include <cstring>
#include <iterator>

namespace {

constexpr ColorName kColors[] = {
#define TOLM_CSS_COLOR(name, value, strict) {name, value, strict},
#include "document/values/CSSColorNames.def"
#undef TOLM_CSS_COLOR
};
static_assert(std::size(kColors) == 181);

// Strictly ascending order is what the binary search in ResolveName relies on; using >= also
// refuses a duplicate name at compile time.
constexpr bool Sorted() {
    for (size_t i = 1; i < std::size(kColors); ++i)
        if (CompareNoCase(kColors[i - 1].name, kColors[i].name) >= 0) return false;
    return true;
}
static_assert(Sorted(), "colour rows must be sorted by name");

int HexDigit(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Copies at most `maximum` units of UTF-16 text that are ASCII (1 to 127) into out.
void NarrowASCII(const UniChar* text, long length, char* out, long maximum) {
    // Copying stops at the first unit outside the range instead of skipping it. The terminator
    // needs one more byte, so out must hold maximum + 1.
    long n = 0;
    if (text)
        for (; n < length && n < maximum && text[n] >= 1 && text[n] <= 127; ++n) out[n] = char(text[n]);
    out[n] = 0;
}

}  // namespace

const ColorName* const ColorDefinition::sColor = kColors;
const long ColorDefinition::sColorCount = long(std::size(kColors));

bool ColorDefinition::ResolveName(const char* name, RGBColor& rgb, unsigned char strictOnly) {
    if (!name || !*name) return false;
    long low = 0, high = sColorCount - 1;
    while (low <= high) {
        const long middle = low + (high - low) / 2;
        const int order = CompareNoCase(name, kColors[middle].name);
        if (order == 0) {
            rgb = FromRGB(kColors[middle].color);
            return !strictOnly || kColors[middle].strict;
        }
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return false;
}

bool ColorDefinition::ResolveName(const UniChar* name, long length, RGBColor& rgb, unsigned char strictOnly) {
    char ascii[32];
    NarrowASCII(name, length, ascii, 31);
    return ResolveName(ascii, rgb, strictOnly);
}

bool ColorDefinition::ResolveHex(const char* text, long length, RGBColor& rgb) {
    if (!text || length < 1) return false;
    const long i = text[0] == '#' ? 1 : 0;
    // At least three digits: "#12" is too short even though it has three characters.
    const long digits = length - i;
    if (digits < 3) return false;
    uint32_t value = 0;
    for (long k = i; k < length; ++k) {
        const int d = HexDigit(text[k]);
        if (d < 0) return false;
        // Multiplying by 17 doubles a digit: a is 10, and 170 is 0xAA. For longer input, high bits
        // shifted out of the 32 do no harm, since the mask below keeps only the last six digits.
        value = digits == 3 ? (value << 8) | uint32_t(d * 17) : (value << 4) | uint32_t(d);
    }
    rgb = FromRGB(value & 0xFFFFFF);
    return true;
}

bool ColorDefinition::ResolveHex(const UniChar* text, long length, RGBColor& rgb) {
    // Room for "#" and six digits; "#aabbccdd" is read as "#aabbcc".
    char ascii[8];
    NarrowASCII(text, length, ascii, 7);
    return ResolveHex(ascii, long(std::strlen(ascii)), rgb);
}
