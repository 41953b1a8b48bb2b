#pragma once

// Number values and the conversions between numbers and text. Texts are read and printed
// without the C locale (std::to_chars/from_chars), so a decimal comma setting never leaks in.

#include "zeph/ZephValue.h"

#include <string>

// Number values are immediates of ZephValue; this class holds what is done with their doubles.
class ZephTypeNumber final {
public:
    ZephTypeNumber() = delete;

    static bool isFinite(double value);
    // NaN gives 0; zeros and infinities stay; everything else is truncated towards zero.
    static double toIntValue(double value);

    // The text of a number: "NaN", "0", "Infinity", "-Infinity", else the layout of "%.15g"
    // with the shortest digits that read back as the same number.
    static std::string toText(double value);

    // Hexadecimal digits after a two-character prefix, octal digits from the first character,
    // decimal text; NaN at the first character that is not a digit of the base, 0 for null.
    static double hexChar2Number(const char* text);
    static double octChar2Number(const char* text);
    static double decChar2Number(const char* text);

    // Text to number as ToNumber of a string reads it (surrounding white space, Infinity,
    // hexadecimal with 0x, else a decimal literal with nothing left over).
    static double textToNumber(const char* text, std::size_t length);
    // The white space and line terminators that number texts may have around them.
    static bool isSpaceUnit(char16_t unit);
    // The units of a string from `from` on as 8-bit text for the number readers: a unit past
    // 255 becomes 0x01, which no number holds.
    static std::string unitsToNumberText(const char16_t* units, int32_t from, int32_t to);
    // The longest prefix of text that is a decimal literal (optional sign, digits, fraction,
    // exponent) or a signed Infinity; NaN when there is none.
    static double parseFloatPrefix(const char* text);
};

// True when the count characters after the first one of text are all hexadecimal digits.
bool hexEscapeOK(const char* text, int count);
// The value of one hexadecimal digit; other characters give 0.
int hexToInt(char digit);
