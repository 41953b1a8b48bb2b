#pragma once

// ColorDefinition: colour names and hexadecimal colours, for style sheets and for the colour
// attributes of presentational markup.

#include "platform/toolbox/Types.h"

#include <cstdint>

struct ColorName {
    const char* name;  // lower case
    uint32_t color;    // 0x00RRGGBB
    uint8_t strict;    // a name CSS 2 itself defines
};

class ColorDefinition {
public:
    static const ColorName* const sColor;
    static const long sColorCount;  // 181

    // After a hit the colour is set even when the answer is false (strictOnly and a name that
    // is not strict). The UTF-16 form reads at most 31 ASCII units of the name.
    static bool ResolveName(const char* name, RGBColor& rgb, unsigned char strictOnly);
    static bool ResolveName(const UniChar* name, long length, RGBColor& rgb, unsigned char strictOnly);
    // "#" optional, then at least 3 hexadecimal digits: 3 are doubled (abc is aabbcc), 4 or
    // more read as one number whose low 24 bits count (#abcd is 00abcd). The colour is untouched on failure. The UTF-16 form
    // reads at most 7 ASCII units.
    static bool ResolveHex(const char* text, long length, RGBColor& rgb);
    static bool ResolveHex(const UniChar* text, long length, RGBColor& rgb);

    // A channel read as 8 bits, widened by repeating the byte (0xAB becomes 0xABAB).
    static uint16_t Widen(uint32_t byte) { return uint16_t((byte & 0xFF) * 257); }
    static RGBColor FromRGB(uint32_t rgb) { return {Widen(rgb >> 16), Widen(rgb >> 8), Widen(rgb)}; }
};
