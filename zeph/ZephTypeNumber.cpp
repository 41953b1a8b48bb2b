#include "zeph/ZephTypeNumber.h"

#include "zeph/Zeph.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephPrimitiveObjects.h"
#include "zeph/ZephTypeString.h"
#include "foundation/AsciiCase.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

bool ZephTypeNumber::isFinite(double value) { return std::isfinite(value); }

double ZephTypeNumber::toIntValue(double value) {
    if (std::isnan(value)) return 0.0;
    if (value == 0.0 || std::isinf(value)) return value;
    return std::trunc(value);
}

std::string ZephTypeNumber::toText(double value) {
    if (std::isnan(value)) return "NaN";
    if (value == 0.0) return "0";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // A whole number the double holds exactly prints as its integer digits: the shortest
    // digits then are those digits without their trailing zeros, which the plain layout puts
    // back.
    if (std::fabs(value) < 0x1p53 && value == std::trunc(value)) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, int64_t(value));
        return std::string(buffer, result.ptr);
    }
    // The shortest digits that read back as the same double (Math.PI is 3.141592653589793,
    // 0.1 + 0.2 is not 0.3), laid out as the language's number-to-string conversion says:
    // plain from 1e-6 up to 1e21, exponent form ("1e+21", "1.5e-7") outside.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text;
    const char* p = buffer;
    if (*p == '-') {
        text += '-';
        ++p;
    }
    std::string digits;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    int exponent = 0;
    if (p < result.ptr)
        std::from_chars(p + (p[1] == '+' ? 2 : 1), result.ptr, exponent);  // the text ends without a NUL
    const int count = int(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    if (point > 21 || point <= -6) {
        text += digits[0];
        if (count > 1) {
            text += '.';
            text.append(digits, 1, std::string::npos);
        }
        return text + (exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(exponent));
    }
    if (point <= 0) {
        text += "0.";
        text.append(std::size_t(-point), '0');
        return text + digits;
    }
    if (count <= point) return text + digits + std::string(std::size_t(point - count), '0');
    text.append(digits, 0, std::size_t(point));
    text += '.';
    text.append(digits, std::size_t(point), std::string::npos);
    return text;
}

namespace {

// The value of binary digits given as a string of hexadecimal digits, correctly rounded.
double HexDigitsValue(const std::string& hexDigits) {
    if (hexDigits.empty()) return 0.0;
    double value = 0.0;
    const auto result =
        std::from_chars(hexDigits.data(), hexDigits.data() + hexDigits.size(), value, std::chars_format::hex);
    if (result.ec == std::errc::result_out_of_range) return HUGE_VAL;
    return value;
}

// A decimal literal: optional sign, digits with an optional fraction (or a fraction alone),
// optional exponent. Answers the end of the literal, or null when there is none.
const char* ScanDecimal(const char* p, const char* end) {
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* digitsStart = p;
    while (p < end && IsAsciiDigit(*p)) ++p;
    bool haveDigits = p > digitsStart;
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        while (p < end && IsAsciiDigit(*p)) ++p;
        haveDigits = haveDigits || p > fraction;
    }
    if (!haveDigits) return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        const char* expDigits = q;
        while (q < end && IsAsciiDigit(*q)) ++q;
        if (q > expDigits) p = q;
    }
    return p;
}

// A decimal literal that ScanDecimal accepted. from_chars takes no '+' and reports
// overflow and underflow alike as out of range; both are sorted out here.
double DecimalValue(const char* p, const char* end) {
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Decimal exponent of the first significant digit decides between 0 and infinity.
        long exponent = 0;
        long leading = 0;  // position of the first non-zero digit relative to the point
        bool seenPoint = false, seenSignificant = false;
        long integerDigits = 0;
        const char* q = p;
        for (; q < end && (IsAsciiDigit(*q) || *q == '.'); ++q) {
            if (*q == '.') {
                seenPoint = true;
                continue;
            }
            if (!seenPoint) ++integerDigits;
            if (!seenSignificant && *q != '0') {
                seenSignificant = true;
                leading = seenPoint ? -(q - p) + integerDigits + 1 : integerDigits;
            }
        }
        if (q < end && (*q == 'e' || *q == 'E')) std::from_chars(q + 1 + (q[1] == '+'), end, exponent);
        value = (seenSignificant && leading + exponent > 0) ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

}  // namespace

bool ZephTypeNumber::isSpaceUnit(char16_t unit) {
    switch (unit) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0xA0:
        case 0x1680:
        case 0x180E:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return unit >= 0x2000 && unit <= 0x200A;
    }
}

std::string ZephTypeNumber::unitsToNumberText(const char16_t* units, int32_t from, int32_t to) {
    std::string text;
    for (int32_t i = from; i < to; ++i) text += units[i] > 0xFF || units[i] == 0 ? char(1) : char(units[i]);
    return text;
}

double ZephTypeNumber::textToNumber(const char* text, std::size_t length) {
    const char* p = text;
    const char* end = text + length;
    while (p < end && IsCLocaleSpace(*p)) ++p;
    while (end > p && IsCLocaleSpace(end[-1])) --end;
    if (p == end) return 0.0;
    const std::string_view body(p, std::size_t(end - p));
    if (body == "Infinity" || body == "+Infinity") return HUGE_VAL;
    if (body == "-Infinity") return -HUGE_VAL;
    if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        if (body.size() == 2) return NAN;
        std::string digits;
        for (std::size_t i = 2; i < body.size(); ++i) {
            if (hexToInt(body[i]) == 0 && body[i] != '0') return NAN;
            digits += body[i];
        }
        return HexDigitsValue(digits);
    }
    const char* literalEnd = ScanDecimal(p, end);
    if (!literalEnd || literalEnd != end) return NAN;
    return DecimalValue(p, end);
}

double ZephTypeNumber::parseFloatPrefix(const char* text) {
    if (!text) return NAN;
    const char* p = text;
    const bool negative = *p == '-';
    const char* body = (*p == '+' || *p == '-') ? p + 1 : p;
    if (std::strncmp(body, "Infinity", 8) == 0) return negative ? -HUGE_VAL : HUGE_VAL;
    const char* end = text + std::strlen(text);
    const char* literalEnd = ScanDecimal(text, end);
    if (!literalEnd) return NAN;
    return DecimalValue(text, literalEnd);
}

double ZephTypeNumber::hexChar2Number(const char* text) {
    if (!text) return 0.0;
    const std::size_t length = std::strlen(text);
    std::string digits;
    for (std::size_t i = 2; i < length; ++i) {
        if (hexToInt(text[i]) == 0 && text[i] != '0') return NAN;
        digits += text[i];
    }
    return HexDigitsValue(digits);
}

double ZephTypeNumber::octChar2Number(const char* text) {
    if (!text) return 0.0;
    // Three bits per octal digit, regrouped into hexadecimal digits for a correctly rounded
    // conversion of any length.
    std::string bits;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '7') return NAN;
        const int digit = *p - '0';
        bits += char('0' + ((digit >> 2) & 1));
        bits += char('0' + ((digit >> 1) & 1));
        bits += char('0' + (digit & 1));
    }
    while (bits.size() % 4 != 0) bits.insert(bits.begin(), '0');
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < bits.size(); i += 4) {
        const int nibble =
            (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 + (bits[i + 3] - '0');
        hex += kHex[nibble];
    }
    return HexDigitsValue(hex);
}

double ZephTypeNumber::decChar2Number(const char* text) {
    if (!text) return 0.0;
    const char* end = text + std::strlen(text);
    const char* literalEnd = ScanDecimal(text, end);
    if (!literalEnd) return 0.0;
    return DecimalValue(text, literalEnd);
}

bool hexEscapeOK(const char* text, int count) {
    if (!text || !*text) return false;
    for (int i = 1; i <= count; ++i) {
        const char c = text[i];
        const bool hex = IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

int hexToInt(char digit) {
    if (IsAsciiDigit(digit)) return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return 0;
}
