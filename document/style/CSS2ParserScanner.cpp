// CSS2Parser's scanner: white space, comments, escapes, identifiers, numbers, lengths,
// strings and url() addresses, read at a position of the text and returning the position after.

#include "document/style/CSS2Parser.h"

#include "document/style/CSS2ParserText.h"
#include "document/style/StyleDocument.h"
#include "document/style/StyleURL.h"
#include "foundation/AsciiCase.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"

#include <cstdint>
#include <string>

using CSS2ParserText::HexValue;
using CSS2ParserText::IsASCIILetter;
using CSS2ParserText::IsHex;
using CSS2ParserText::IsKeywordChar;
using CSS2ParserText::Lower;

// At() gives 0 past the end, so the length test keeps the end of the text from counting as white,
// whatever IsHTMLSpace says of 0, and loops over white space stop there.
bool CSS2Parser::IsWhite(long pos) const {
    const UniChar c = At(pos);
    return pos < mLength && IsHTMLSpace(c);
}

// Looks ahead without consuming. It is stricter than ParseIdentifier, which takes a hyphen
// followed by a digit: for "-5" the hyphen is stepped over and "5" refused, while "-a" passes. A
// backslash before a line break is no start.
bool CSS2Parser::StartsIdentifier(long pos) const {
    if (At(pos) == '-') ++pos;
    if (pos >= mLength) return false;
    const UniChar c = At(pos);
    if (c == '\\') return pos + 1 < mLength && At(pos + 1) != '\n' && At(pos + 1) != '\r' && At(pos + 1) != '\f';
    return IsASCIILetter(c) || c == '_' || c >= 128;
}

long CSS2Parser::SkipWhiteSpace(long pos) const {
    while (IsWhite(pos)) ++pos;
    return pos;
}

long CSS2Parser::SkipWhiteSpaceAndComments(long pos) const {
    long before;
    do {
        before = pos;
        pos = SkipWhiteSpace(pos);
        if (pos + 1 < mLength && At(pos) == '/' && At(pos + 1) == '*') {
            pos += 2;
            while (pos < mLength && !(At(pos) == '*' && At(pos + 1) == '/')) ++pos;
            // A comment left open runs to the end of the text.
            pos = pos < mLength ? pos + 2 : mLength;
        }
        // The marks themselves are skipped, not what stands between them, which goes on being
        // parsed.
        if (pos + 3 < mLength + 0 && At(pos) == '<' && At(pos + 1) == '!' && At(pos + 2) == '-' && At(pos + 3) == '-')
            pos += 4;
        if (pos + 2 < mLength + 0 && At(pos) == '-' && At(pos + 1) == '-' && At(pos + 2) == '>') pos += 3;
    } while (pos > before && pos < mLength);
    return pos;
}

// pos is at the backslash. produced turns false for a backslash before a line feed or carriage
// return, which joins the two lines; out is then left unset, so callers test produced before using
// it.
long CSS2Parser::ParseEscape(long pos, UniChar& out, bool& produced) const {
    produced = true;
    if (pos + 1 >= mLength) {
        out = '\\';
        return pos + 1;
    }
    const UniChar c = At(pos + 1);
    if (IsHex(c)) {
        uint32_t value = 0;
        int n = 0;
        ++pos;
        while (n < 6 && pos < mLength && IsHex(At(pos))) {
            value = (value << 4) | uint32_t(HexValue(At(pos)));
            ++pos;
            ++n;
        }
        // One white space after a short run of digits is its terminator and belongs to the escape:
        // "\41 b" gives "A" (0x41), and the next read starts at "b".
        if (n < 6 && IsWhite(pos)) ++pos;
        out = UniChar(value & 0xFFFF);
        return pos;
    }
    if (c == '\n') {
        produced = false;
        return pos + 2;
    }
    if (c == '\r') {
        produced = false;
        return At(pos + 2) == '\n' ? pos + 3 : pos + 2;
    }
    out = c;
    return pos + 2;
}

// Moves at least one place, even over a joined line that adds nothing to out, so the callers'
// loops come to an end.
long CSS2Parser::ReadUnit(long pos, CSSText& out) const {
    if (At(pos) != '\\') {
        out.push_back(At(pos));
        return pos + 1;
    }
    UniChar e;
    bool produced;
    pos = ParseEscape(pos, e, produced);
    if (produced) out.push_back(e);
    return pos;
}

// Digits and hyphens count from the first character on, so "700" is read as a word too. Case is
// kept, so comparisons have to ignore it.
long CSS2Parser::ParseKeyword(long pos, std::string& out) const {
    out.clear();
    while (pos < mLength) {
        const UniChar c = At(pos);
        if (c == '\\') {
            UniChar e;
            bool produced;
            pos = ParseEscape(pos, e, produced);
            if (produced) UnicodeText::AppendUTF8(out, e);
        } else if (IsKeywordChar(c)) {
            out.push_back(char(c));
            ++pos;
        } else {
            break;
        }
    }
    return pos;
}

// The terminating zero is part of out, so an empty name has size 1, which callers test for. An
// unescaped leading digit gives that empty name and leaves pos where it was.
long CSS2Parser::ParseIdentifier(long pos, CSSText& out) const {
    out.clear();
    if (IsAsciiDigit(At(pos))) {
        out.push_back(0);
        return pos;
    }
    while (pos < mLength) {
        const UniChar c = At(pos);
        if (c == '\\') {
            UniChar e;
            bool produced;
            pos = ParseEscape(pos, e, produced);
            if (produced) out.push_back(e);
        } else if (IsKeywordChar(c) || c >= 161) {
            out.push_back(c);
            ++pos;
        } else {
            break;
        }
    }
    out.push_back(0);
    return pos;
}

// Where no sign, digit or point stands, out is 0 and pos comes back unmoved, which
// ParseColorComponent takes as a missing number. There is no exponent: "1e3" reads as 1.
long CSS2Parser::ParseNumber(long pos, float& out) const {
    bool negative = false;
    if (At(pos) == '+' || At(pos) == '-') {
        negative = At(pos) == '-';
        ++pos;
    }
    // The whole part saturates at the largest 32-bit value instead of wrapping.
    int32_t whole = 0;
    while (pos < mLength && IsAsciiDigit(At(pos))) {
        const int digit = At(pos) - '0';
        // Tested before multiplying: 214748364 followed by 7 still fits and gives 2147483647,
        // while followed by 8 it exceeds the limit of 214748363 and saturates.
        whole = whole > (INT32_MAX - digit) / 10 ? INT32_MAX : whole * 10 + digit;
        ++pos;
    }
    float value = float(whole);
    if (At(pos) == '.' && pos < mLength) {
        ++pos;
        float step = 0.1f;
        while (pos < mLength && IsAsciiDigit(At(pos))) {
            value += float(At(pos) - '0') * step;
            step *= 0.1f;
            ++pos;
        }
    }
    out = negative ? -value : value;
    return pos;
}

long CSS2Parser::ParseLength(long pos, CSS2Unit& out, bool& hasUnit) const {
    float n;
    pos = ParseNumber(pos, n);
    hasUnit = false;
    out = {n, kCSSUnitNumber};
    if (pos + 2 > mLength) return pos;
    const UniChar a = Lower(At(pos)), b = Lower(At(pos + 1));
    // The correction scales the absolute units, not px, em or ex. With a correction of 1, "1in",
    // "2.54cm" and "6pc" each come to 72 pixels.
    const float dpi = Preferences::sDPICorrection;
    const double factor = dpi;
    hasUnit = true;
    if (a == 'p' && b == 'x')
        out = {n, kCSSUnitPixels};
    else if (a == 'p' && b == 't')
        out = {n * dpi, kCSSUnitPixels};
    else if (a == 'i' && b == 'n')
        out = {float(n * 72.0 * factor), kCSSUnitPixels};
    else if (a == 'c' && b == 'm')
        out = {float(n * 72.0 / 2.54 * factor), kCSSUnitPixels};
    else if (a == 'm' && b == 'm')
        out = {float(n * 72.0 / 25.4 * factor), kCSSUnitPixels};
    else if (a == 'p' && b == 'c')
        out = {float(n * 12.0 * factor), kCSSUnitPixels};
    else if (a == 'e' && b == 'm')
        out = {n, kCSSUnitEm};
    else if (a == 'e' && b == 'x')
        out = {n, kCSSUnitEx};
    else
        hasUnit = false;
    // Without a unit the position stays right after the number, where ParseNumberValue looks for
    // "%".
    return hasUnit ? pos + 2 : pos;
}

long CSS2Parser::ParseString(long pos, CSSText& out) const {
    out.clear();
    const UniChar quote = At(pos);
    const bool quoted = quote == '"' || quote == '\'';
    if (quoted) ++pos;
    while (pos < mLength) {
        const UniChar c = At(pos);
        // An escaped quote does not end the string, because ReadUnit takes the backslash and the
        // quote together.
        if (quoted && c == quote) {
            ++pos;
            break;
        }
        if (!quoted && IsWhite(pos)) break;
        pos = ReadUnit(pos, out);
    }
    out.push_back(0);
    return pos;
}

long CSS2Parser::ParseStringValue(long pos, CSSText& out) const {
    const UniChar quote = At(pos);
    if (quote == '"' || quote == '\'') return ParseString(pos, out);
    out.clear();
    while (pos < mLength && At(pos) != ']') {
        pos = ReadUnit(pos, out);
    }
    out.push_back(0);
    return pos;
}

// White space is held back until another unit follows, so runs shrink to one space and trailing
// ones vanish: "Times  New Roman , serif" gives "Times New Roman" and stops at the comma.
long CSS2Parser::ParseCommaListItem(long pos, CSSText& out) const {
    const UniChar quote = At(pos);
    if (quote == '"' || quote == '\'') return ParseString(pos, out);
    out.clear();
    pos = SkipWhiteSpace(pos);
    bool space = false;
    while (pos < mLength) {
        const UniChar c = At(pos);
        if (c == ',' || c == '!' || c == '}' || c == ';') break;
        if (IsWhite(pos)) {
            space = true;
            ++pos;
            continue;
        }
        if (space && !out.empty()) out.push_back(' ');
        space = false;
        pos = ReadUnit(pos, out);
    }
    out.push_back(0);
    return pos;
}

long CSS2Parser::ParseURLString(long pos, std::string& out) const {
    CSSText address;
    const UniChar quote = At(pos);
    if (quote == '"' || quote == '\'') {
        pos = ParseString(pos, address);
    } else {
        while (pos < mLength && !IsWhite(pos) && At(pos) != ')') {
            pos = ReadUnit(pos, address);
        }
        // ResolveURL takes the size less one as the length, so the zero has to be there;
        // ParseString adds its own.
        address.push_back(0);
    }
    out = ResolveURL(address);
    return pos;
}

std::string CSS2Parser::ResolveURL(const CSSText& address) const {
    const char* base = !mURL.empty() ? mURL.c_str() : (mDocument ? mDocument->GetBaseURL() : nullptr);
    return ResolveStyleURL(base, address.data(), long(address.size()) - 1);
}

long CSS2Parser::ParseURL(long pos, std::string& out) {
    // The name is optional because ParseFunctionValue, having read it already, passes the position
    // of the "(".
    if (Lower(At(pos)) == 'u' && Lower(At(pos + 1)) == 'r' && Lower(At(pos + 2)) == 'l') pos += 3;
    if (At(pos) != '(') return pos;
    pos = SkipWhiteSpace(pos + 1);
    pos = ParseURLString(pos, out);
    pos = SkipWhiteSpace(pos);
    if (At(pos) == ')') return pos + 1;
    // Whatever else stands before the ")" is dropped; quotes and inner brackets go as wholes, so a
    // ")" inside them does not close the address.
    while (pos < mLength && At(pos) != ')')
        pos = (At(pos) == '(' || At(pos) == '"' || At(pos) == '\'') ? SkipBlock(pos) : pos + 1;
    return pos < mLength ? pos + 1 : pos;
}
