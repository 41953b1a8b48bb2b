#pragma once

// Fonts of the text layout service. Every face the program uses gets a font id (stable for
// the run of the program, never 0 and never all ones); families also get a family number
// as the old toolbox numbered them, so that the settings' font numbers keep their meaning:
// 0 the system font, 1 the application font, 3 Geneva, 4 Monaco, 20 Times, 21 Helvetica,
// 22 Courier, each standing for the DejaVu or Liberation family of the same kind; other
// families are numbered from 1024 as they are first named. Fonts are found through
// fontconfig (FONTCONFIG_FILE pins the set in tests).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolbox/Types.h"

using TextFontID = uint32_t;
constexpr TextFontID kTextInvalidFontID = 0xFFFFFFFFu;  // "no font attribute"

// Face flags, as the old QuickDraw style bits.
enum : uint8_t {
    kFaceBold = 1,
    kFaceItalic = 2,
    kFaceCondensed = 32,
    kFaceExtended = 64,
};

// Status codes of the text layout service.
enum : OSStatus {
    kTextInvalidFontErr = -8796,
    kTextLineBreakInWord = -8808,  // a break had to be made inside a word
    kTextNoLayoutErr = -8790,
};

// The face whose full name ("DejaVu Sans Bold") or, failing that, family name ("DejaVu
// Sans", giving the plain face) is exactly `name`, without regard to case.
// kTextInvalidFontErr when no installed face has that name.
[[nodiscard]] OSStatus FindFontFromName(std::string_view name, TextFontID* id);

// The family number of an installed family name, 0 when there is none.
int16_t GetFNum(std::string_view familyName);
// The family name of a number; the system font's for 0; empty for an unknown number.
std::string GetFontName(int16_t familyNumber);
// The installed families' names (each face's first family name), sorted without regard to
// case, each once: what a font menu offers.
std::vector<std::string> InstalledFontFamilies();
// The face of a family with the given face flags (bold, italic, condensed, extended).
[[nodiscard]] OSStatus FontFamilyToFontID(int16_t familyNumber, uint8_t face, TextFontID* id);

// The font used when a style names none: the system font's plain face.
TextFontID DefaultTextFont();

// What a font id stands for: the family name and face flags; empty for an unknown id.
std::string FontFamilyOf(TextFontID id);
uint8_t FontFaceOf(TextFontID id);
