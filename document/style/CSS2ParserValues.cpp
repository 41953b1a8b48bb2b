// CSS2Parser's values: one property value at a time (colours, rectangles, counters,
// attr() and the rest), handed to the declaration, with a message for each one refused.

#include "document/style/CSS2Parser.h"

#include "document/style/CSS2Declaration.h"
#include "document/style/CSS2ParserText.h"
#include "document/style/CSS2Properties.h"
#include "document/values/ColorDefinition.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/UnicodeText.h"

#include <cmath>
#include <string>
#include <utility>

using CSS2ParserText::EqualsNoCase;
using CSS2ParserText::HexValue;
using CSS2ParserText::IsHex;
using CSS2ParserText::kKindError;

namespace {

// Takes channels from 0 to 255; the callers clamp, mask or compute them into that range first.
CSS2Color RGB(int r, int g, int b) {
    CSS2Color c;
    c.red = ColorDefinition::Widen(uint32_t(r));
    c.green = ColorDefinition::Widen(uint32_t(g));
    c.blue = ColorDefinition::Widen(uint32_t(b));
    return c;
}

// One channel from the lowest level m1, the highest level m2 and a hue measured in turns. The
// callers shift a hue from 0 to below 1 by at most a third, so a single wrap brings it back in
// range. The level climbs from m1 to m2 over the first sixth, stays at m2 until a half, falls back
// by two thirds and rests at m1.
float HueToChannel(float m1, float m2, float h) {
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (h * 6 < 1) return m1 + (m2 - m1) * h * 6;
    if (h * 2 < 1) return m2;
    if (h * 3 < 2) return m1 + (m2 - m1) * (2.0f / 3.0f - h) * 6;
    return m1;
}

}  // namespace

// Expects pos at the "(" and returns the position after the ")". attribute is 0 when there is no
// bracket or no name; anything between the name and the ")" is dropped.
long CSS2Parser::ParseAttribute(long pos, short& attribute) {
    attribute = 0;
    if (At(pos) != '(') return pos;
    pos = SkipWhiteSpace(pos + 1);
    std::string name;
    pos = ParseKeyword(pos, name);
    if (!name.empty()) attribute = mElementList->AddAttribute(name.c_str());
    pos = SkipWhiteSpace(pos);
    if (At(pos) == ')') return pos + 1;
    while (pos < mLength && At(pos) != ')') ++pos;
    return pos < mLength ? pos + 1 : pos;
}

// For counters(item, ".", upper-roman) multiple is true and the separator is read between name and
// style; for counter(item, upper-roman) that step is left out and the separator stays empty.
// refused reports the declaration's answer, and stays false if there is no "(".
long CSS2Parser::ParseCounter(long pos, CSS2Declaration* declaration, bool multiple, bool& refused) {
    refused = false;
    if (At(pos) != '(') return pos;
    CSSText name, separator;
    pos = SkipWhiteSpace(pos + 1);
    pos = ParseIdentifier(pos, name);
    pos = SkipWhiteSpace(pos);
    if (At(pos) == ',') pos = SkipWhiteSpace(pos + 1);
    if (multiple) {
        pos = ParseString(pos, separator);
        pos = SkipWhiteSpace(pos);
        if (At(pos) == ',') pos = SkipWhiteSpace(pos + 1);
    }
    // Decimal serves both when no style is given and when the word is no known value.
    CSSValueID style = kCSSValueDecimal;
    std::string keyword;
    const long keywordEnd = ParseKeyword(pos, keyword);
    if (!keyword.empty()) {
        style = CSS2Properties::GetValueID(keyword.c_str());
        if (!style) style = kCSSValueDecimal;
        pos = SkipWhiteSpace(keywordEnd);
    }
    if (At(pos) == ')') {
        ++pos;
    } else {
        while (pos < mLength && At(pos) != ')') ++pos;
        if (pos < mLength) ++pos;
    }
    // The declaration takes over both texts, so neither may be used after this call.
    refused = !declaration->AddCounter(std::move(name), std::move(separator), style);
    return pos;
}

long CSS2Parser::ParseRectValue(long pos, CSS2Unit& value, bool& valid) {
    const UniChar c = At(pos);
    valid = false;
    if (IsAsciiDigit(c) || c == '.' || c == '+' || c == '-') {
        bool hasUnit;
        pos = ParseLength(pos, value, hasUnit);
        // A bare 0 needs no unit and becomes 0 pixels. Another bare number, such as 5, becomes
        // pixels for a lax parser; otherwise it keeps the plain number unit and the next line
        // finds it invalid.
        if (!hasUnit && (value.value == 0 || IsLax())) value.unit = kCSSUnitPixels;
        valid = value.unit != kCSSUnitNumber;
        return pos;
    }
    std::string word;
    const long end = ParseKeyword(pos, word);
    if (EqualsNoCase(word, "auto")) {
        value = {0, kCSSUnitAuto};
        valid = true;
        return end;
    }
    if (!word.empty()) {
        ErrorReport(9, pos, kKindError, word.c_str(), long(word.size()));
        return end;
    }
    ErrorReport(9, pos, kKindError, nullptr, 0);
    // A ")" is left in place for ParseRect, which looks for it to find the end of the rectangle;
    // another character is stepped over.
    return c == ')' ? pos : pos + 1;
}

// The sides come in the order top, right, bottom, left, and the commas between them may be
// missing. Reading stops at the first bad side, but the position still moves past the ")" so that
// the next value starts in the right place. "rect(1px)" is invalid because the second side finds
// the bracket.
long CSS2Parser::ParseRect(long pos, CSS2Rect& rect, bool& valid) {
    valid = false;
    if (At(pos) != '(') return pos;
    ++pos;
    CSS2Unit* sides[4] = {&rect.top, &rect.right, &rect.bottom, &rect.left};
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
        pos = SkipWhiteSpace(pos);
        if (i > 0 && At(pos) == ',') pos = SkipWhiteSpace(pos + 1);
        pos = ParseRectValue(pos, *sides[i], ok);
    }
    valid = ok;
    while (pos < mLength && At(pos) != ')') ++pos;
    return pos < mLength ? pos + 1 : pos;
}

long CSS2Parser::ParseColorComponent(long pos, int& value, bool& ok) const {
    pos = SkipWhiteSpace(pos);
    float n = 0;
    const long start = pos;
    pos = ParseNumber(pos, n);
    // ok is turned false here and not set to true, so one variable gathers the failures of all
    // three components.
    if (pos == start) ok = false;
    if (At(pos) == '%') {
        n = n * 255.0f / 100.0f;
        ++pos;
    }
    // Clamped before rounding: 300 gives 255 and -20% gives 0, while 50% is 127.5 and rounds to
    // 128.
    n = n < 0 ? 0 : n > 255 ? 255 : n;
    value = int(std::lround(n));
    return SkipWhiteSpace(pos);
}

// error is set to true here but not cleared, so the caller has to start it at false. After a
// mistake reading goes on, so that the position returned lies past the whole function.
long CSS2Parser::ParseHSLColor(long pos, CSS2Color& color, bool& error) {
    if (At(pos) != '(') {
        error = true;
        return pos;
    }
    float hue, saturation, lightness;
    pos = SkipWhiteSpace(pos + 1);
    pos = SkipWhiteSpace(ParseNumber(pos, hue));
    if (At(pos) == ',')
        ++pos;
    else
        error = true;
    pos = SkipWhiteSpace(ParseNumber(SkipWhiteSpace(pos), saturation));
    if (At(pos) == '%')
        ++pos;
    else
        error = true;
    pos = SkipWhiteSpace(pos);
    if (At(pos) == ',')
        ++pos;
    else
        error = true;
    pos = SkipWhiteSpace(ParseNumber(SkipWhiteSpace(pos), lightness));
    if (At(pos) == '%')
        ++pos;
    else
        error = true;
    pos = SkipWhiteSpace(pos);
    if (At(pos) == ')') {
        ++pos;
    } else {
        // Stopping at ";" and "}" as well keeps an unclosed hsl( from swallowing the declarations
        // after it.
        error = true;
        while (pos < mLength && At(pos) != ')' && At(pos) != ';' && At(pos) != '}') ++pos;
        if (At(pos) == ')') ++pos;
    }
    // Unlike the components of rgb(), which are clamped, a saturation or lightness outside 0 to
    // 100 is an error.
    if (saturation < 0 || saturation > 100 || lightness < 0 || lightness > 100) error = true;
    if (error) return pos;
    // The hue is cut to whole degrees and brought into 0 to 359: 390 gives 30, and -30 gives 330,
    // since the remainder of a negative number is negative.
    long degrees = long(hue) % 360;
    if (degrees < 0) degrees += 360;
    const float h = float(degrees) / 360.0f;
    const float s = saturation / 100.0f, l = lightness / 100.0f;
    // For hsl(120, 100%, 25%) l is 0.25 and s is 1, so m2 is 0.5 and m1 is 0. Green, at a third of
    // a turn, gets m2, and 127.5 is cut to 127; red and blue come out as 0.
    const float m2 = l <= 0.5f ? l * (s + 1) : l + s - l * s;
    const float m1 = 2 * l - m2;
    color = RGB(int(HueToChannel(m1, m2, h + 1.0f / 3.0f) * 255), int(HueToChannel(m1, m2, h) * 255),
                int(HueToChannel(m1, m2, h - 1.0f / 3.0f) * 255));
    return pos;
}

// The colour found carries a keyword id in place of channel values.
bool CSS2Parser::ResolveInternalColor(const std::string& word, CSS2Color& color) const {
    static const struct {
        const char* name;
        CSSValueID id;
    } kInternal[] = {{"-tolm-link-color", kCSSValueLinkColor},
                     {"-tolm-vlink-color", kCSSValueVisitedLinkColor},
                     {"-tolm-alink-color", kCSSValueActiveLinkColor}};
    for (const auto& entry : kInternal)
        if (EqualsNoCase(word, entry.name)) {
            color = CSS2Color();
            color.keyword = entry.id;
            return true;
        }
    return false;
}

// A colour at pos: "#" and digits, rgb(), hsl(), a name, an internal name, or a word of 3 or 6
// hexadecimal digits. Returns pos unchanged when nothing there is a colour.
long CSS2Parser::ParseColor(long pos, CSS2Color& color, bool& error) {
    // Two different failures: error means a colour notation that is malformed, an unmoved position
    // means that no colour stands here. Callers need both, because after an error the position has
    // usually moved.
    error = false;
    if (At(pos) == '#') {
        long p = pos + 1;
        uint32_t value = 0;
        int n = 0;
        while (n < 6 && p < mLength && IsHex(At(p))) {
            value = (value << 4) | uint32_t(HexValue(At(p)));
            ++p;
            ++n;
        }
        if (n == 3) {
            // Multiplying by 17 doubles a hexadecimal digit, as 8 becomes 0x88 or 136, so "#f80"
            // gives 255, 136, 0.
            color = RGB(int((value >> 8) & 0xF) * 17, int((value >> 4) & 0xF) * 17, int(value & 0xF) * 17);
        } else if (n == 6) {
            color = RGB(int(value >> 16), int((value >> 8) & 0xFF), int(value & 0xFF));
        } else {
            error = true;
        }
        return p;
    }
    std::string word;
    const long end = ParseKeyword(pos, word);
    if (word.empty()) return pos;
    if (At(end) == '(') {
        if (EqualsNoCase(word, "rgb")) {
            // Three components, between commas or all without: anything else makes the value
            // invalid.
            int r = 0, g = 0, b = 0;
            bool ok = true;
            long p = ParseColorComponent(end + 1, r, ok);
            const bool commas = At(p) == ',';
            // The first gap decides the style and the second has to match: "rgb(1, 2 3)" and
            // "rgb(1 2, 3)" both fail. An unexpected comma is still consumed, so the next
            // component can be read.
            const auto separator = [&] {
                if (At(p) == ',') {
                    if (!commas) ok = false;
                    ++p;
                } else if (commas) {
                    ok = false;
                }
            };
            separator();
            p = ParseColorComponent(p, g, ok);
            separator();
            p = ParseColorComponent(p, b, ok);
            if (At(p) == ')') {
                ++p;
            } else if (p < mLength) {  // the end of the sheet closes what is open
                ok = false;
                while (p < mLength && At(p) != ')') ++p;
                if (p < mLength) ++p;
            }
            error = !ok;
            // The colour is filled in even after a failure, so error has to be looked at first.
            color = RGB(r, g, b);
            return p;
        }
        if (EqualsNoCase(word, "hsl")) return ParseHSLColor(end, color, error);
        return pos;
    }
    RGBColor rgb;
    if (ColorDefinition::ResolveName(word.c_str(), rgb, false)) {
        color = CSS2Color();
        color.red = rgb.red;
        color.green = rgb.green;
        color.blue = rgb.blue;
        return end;
    }
    // Tried after the ordinary names and, unlike bare hexadecimal digits, without regard to the
    // lax flag.
    if (ResolveInternalColor(word, color)) return end;
    // Hexadecimal digits without their "#" are a colour only where the page is not strict.
    if (IsLax() && (word.size() == 3 || word.size() == 6) &&
        ColorDefinition::ResolveHex(word.c_str(), long(word.size()), rgb)) {
        color = CSS2Color();
        color.red = rgb.red;
        color.green = rgb.green;
        color.blue = rgb.blue;
        // The colour is used, but message 8 is still given.
        ErrorReport(8, pos, kKindError, word.c_str(), long(word.size()));
        return end;
    }
    return pos;
}

// A value the declaration refused: message 13 at the value, or naming its word.
void CSS2Parser::RefuseValue(long start, bool& reported) {
    SetError(start, 13, start);
    reported = true;
}

void CSS2Parser::RefuseWord(long start, const std::string& word, bool& reported) {
    ErrorReport(13, start, kKindError, word.c_str(), long(word.size()));
    reported = true;
}

// A word the value cannot hold (message 7): the declaration is invalid and its rest skipped.
long CSS2Parser::RefuseDeclaration(long start, const std::string& word, long from, CSS2Declaration* d,
                                   bool& reported) {
    ErrorReport(7, start, kKindError, word.c_str(), long(word.size()));
    reported = true;
    d->SetInvalid();
    // Skipping begins at from, past what has been read, while the message points at start.
    return SkipUntilSemicolon(from, false);
}

// "!important", or message 7 and the rest of the declaration skipped.
long CSS2Parser::ParseImportantValue(long pos, CSS2Declaration* d, bool& reported) {
    const long start = pos;
    std::string word;
    // White space and comments may stand between the mark and the word, so "! important" is
    // accepted.
    pos = ParseKeyword(SkipWhiteSpaceAndComments(pos + 1), word);
    if (EqualsNoCase(word, "important")) {
        d->SetImportant(true);
        return pos;
    }
    return RefuseDeclaration(start, word, pos, d, reported);
}

// A colour written as #rgb, rgb() or hsl(): a malformed one is message 8 and makes the
// declaration invalid. A word names the function in a refusal.
long CSS2Parser::ParseColorValue(long start, const std::string& word, CSS2Declaration* d, bool& reported) {
    CSS2Color color;
    bool error;
    // Reads from start again, function name included, because ParseColor picks the notation by
    // that name.
    const long pos = ParseColor(start, color, error);
    if (error) {
        SetError(start, 8, start);
        reported = true;
        d->SetInvalid();
    } else if (!d->AddColor(color)) {
        // The word is empty for the "#" form, which has no name to put in the message.
        if (word.empty())
            RefuseValue(start, reported);
        else
            RefuseWord(start, word, reported);
    }
    return pos;
}

// A length, a percentage or a plain number (a number where a length belongs is taken only by a
// lax parser, and still reported).
long CSS2Parser::ParseNumberValue(long pos, CSS2Declaration* d, bool& reported) {
    const long start = pos;
    CSS2Unit length;
    bool hasUnit;
    pos = ParseLength(pos, length, hasUnit);
    if (hasUnit) {
        if (!d->AddLength(length)) RefuseValue(start, reported);
    } else if (At(pos) == '%') {
        // ParseLength leaves the "%" unread. The percentage is handed on as written, 50 for "50%",
        // not as a fraction.
        ++pos;
        if (!d->AddPercentage(length.value)) RefuseValue(start, reported);
    } else {
        bool laxUsed = false;
        const bool taken = d->AddNumber(length.value, laxUsed, IsLax());
        if (laxUsed || !taken) RefuseValue(start, reported);
    }
    return pos;
}

// A known keyword. In font-family only the generic families are keywords (any other word starts
// a family name); "hand" is taken as "pointer" with a message; content's none and normal add
// the empty text.
long CSS2Parser::ParseKeywordValue(long start, long wordEnd, const std::string& word, CSSValueID keyword,
                                   CSS2Declaration* d, bool& reported) {
    const CSSPropertyID property = d->GetProperty();
    const bool generic = keyword == kCSSValueSerif || keyword == kCSSValueSansSerif || keyword == kCSSValueMonospace ||
                         keyword == kCSSValueFantasy || keyword == kCSSValueCursive || keyword == kCSSValueInherit;
    if (property == kCSSPropertyFontFamily && !generic) {
        CSSText family;
        // Reads again from start, not wordEnd, since the keyword is the first word of the family
        // name and has to be part of it.
        const long pos = ParseCommaListItem(start, family);
        if (!d->AddIdentifier(std::move(family))) RefuseValue(start, reported);
        return pos;
    }
    if (keyword == kCSSValueHand) {
        keyword = kCSSValuePointer;
        // The message is given although the value is taken; reported is left alone here and turns
        // true if the declaration refuses the pointer as well.
        ErrorReport(13, start, kKindError, word.c_str(), long(word.size()));
    }
    if (!d->AddValueID(keyword))
        RefuseWord(start, word, reported);
    else if (property == kCSSPropertyContent && (keyword == kCSSValueNone || keyword == kCSSValueNormal))
        d->AddString(MakeCSSText(nullptr, 0));
    return wordEnd;
}

// url(), attr(), rgb()/hsl(), rect(), counter() and counters(); any other function is message 7
// and the rest of the declaration is skipped.
long CSS2Parser::ParseFunctionValue(long start, long wordEnd, const std::string& word, CSS2Declaration* d,
                                    bool& reported) {
    long pos = wordEnd;
    if (EqualsNoCase(word, "url")) {
        std::string url;
        pos = ParseURL(wordEnd, url);
        if (!d->AddURL(std::move(url))) RefuseWord(start, word, reported);
        return pos;
    }
    if (EqualsNoCase(word, "attr")) {
        short attribute;
        pos = ParseAttribute(wordEnd, attribute);
        if (!d->AddAttribute(attribute)) RefuseWord(start, word, reported);
        return pos;
    }
    if (EqualsNoCase(word, "rgb") || EqualsNoCase(word, "hsl")) return ParseColorValue(start, word, d, reported);
    if (EqualsNoCase(word, "rect")) {
        CSS2Rect rect;
        bool valid;
        pos = ParseRect(wordEnd, rect, valid);
        // A malformed rectangle makes the whole declaration invalid, whereas a well-formed one
        // that the property does not take is reported as a refused word.
        if (!valid) {
            reported = true;
            d->SetInvalid();
        } else if (!d->AddRect(rect)) {
            RefuseWord(start, word, reported);
        }
        return pos;
    }
    if (EqualsNoCase(word, "counter") || EqualsNoCase(word, "counters")) {
        bool refused;
        // The flag tells ParseCounter to read a separator, which belongs to counters() alone.
        pos = ParseCounter(wordEnd, d, EqualsNoCase(word, "counters"), refused);
        if (refused) RefuseWord(start, word, reported);
        return pos;
    }
    return RefuseDeclaration(start, word, wordEnd, d, reported);
}

// A word that is no keyword: a colour name, else an identifier (in font and font-family a whole
// family name up to the comma). A lone character is message 10.
long CSS2Parser::ParseNamedValue(long start, const std::string& word, CSS2Declaration* d, bool& reported) {
    const CSSPropertyID property = d->GetProperty();
    if (!word.empty()) {
        CSS2Color color;
        bool error;
        // error needs no test here: ParseValue has already sent "#" and words followed by "("
        // elsewhere, so what is left are plain words, for which ParseColor does not set it.
        const long colorEnd = ParseColor(start, color, error);
        // A moved position is the sign that the word was a colour; otherwise it is read again from
        // start as an identifier.
        if (colorEnd != start) {
            if (!d->AddColor(color)) RefuseWord(start, word, reported);
            return colorEnd;
        }
    }
    CSSText identifier;
    long pos;
    if (property == kCSSPropertyFont || property == kCSSPropertyFontFamily)
        pos = ParseCommaListItem(start, identifier);
    else
        pos = ParseIdentifier(start, identifier);
    // Size 1 is the terminating zero alone, so no name was found.
    if (identifier.size() <= 1) {
        SetError(start, 10, start);
        reported = true;
        d->SetInvalid();
        // "}" and ";" stay in place because they end the declaration. Another character is stepped
        // over, or the same one would be met again on the next call.
        return (At(start) == '}' || At(start) == ';') ? start : start + 1;
    }
    if (!d->AddIdentifier(std::move(identifier))) RefuseValue(start, reported);
    return pos;
}

// One value at pos, handed to the declaration. Messages for refusals are given here.
long CSS2Parser::ParseValue(long pos, CSS2Declaration* d, bool& reported) {
    // None of the value routines sets reported back to false, so its starting value is up to the
    // caller.
    const CSSPropertyID property = d->GetProperty();
    const long start = pos;
    const UniChar c = At(pos);
    switch (c) {
        case '!':
            return ParseImportantValue(pos, d, reported);
        case '"':
        case '\'': {
            CSSText text;
            pos = ParseString(pos, text);
            if (!d->AddString(std::move(text))) RefuseValue(start, reported);
            return pos;
        }
        case '#':
            return ParseColorValue(pos, std::string(), d, reported);
        case ',':
            if (!d->NewCommaListElement()) RefuseValue(start, reported);
            return pos + 1;
        case '/':
            if (!d->NewSlashElement()) RefuseValue(start, reported);
            return pos + 1;
        default:
            break;
    }
    // In font a weight such as 700 has to be caught before the number branch would take it. The
    // character after the zeros decides: "700 12px serif" starts with a weight, but in "100px" a
    // "p" follows and the text is read as a length.
    if (property == kCSSPropertyFont && IsAsciiDigit(c) && At(pos + 1) == '0' && At(pos + 2) == '0' &&
        (IsWhite(pos + 3) || At(pos + 3) == ';' || At(pos + 3) == '}' || pos + 3 >= mLength)) {
        const char weight[4] = {char(c), '0', '0', 0};
        if (!d->AddValueID(CSS2Properties::GetValueID(weight))) RefuseWord(start, weight, reported);
        return pos + 3;
    }
    // These properties read leading digits as a word: "700" is looked up as a font-weight keyword,
    // and "00ff00" can reach ParseColor, which takes it as a colour for a lax parser.
    const bool numbersAllowed =
        property != kCSSPropertyFontWeight && property != kCSSPropertyBackgroundColor && property != kCSSPropertyColor;
    // A sign or point counts if digits follow, so "-.5" is a number while "-tolm-link-color" goes
    // on to be read as a word.
    const bool numberStart =
        IsAsciiDigit(c) || (c == '.' && IsAsciiDigit(At(pos + 1))) ||
        ((c == '+' || c == '-') && (IsAsciiDigit(At(pos + 1)) || (At(pos + 1) == '.' && IsAsciiDigit(At(pos + 2)))));
    if (numbersAllowed && numberStart) return ParseNumberValue(pos, d, reported);
    std::string word;
    const long wordEnd = ParseKeyword(pos, word);
    const CSSValueID keyword = word.empty() ? kCSSValueBlank : CSS2Properties::GetValueID(word.c_str());
    // The order matters: a known keyword wins over a function or a colour of the same name, and
    // ParseNamedValue gets what neither of the first two tests claimed.
    if (keyword) return ParseKeywordValue(start, wordEnd, word, keyword, d, reported);
    if (!word.empty() && At(wordEnd) == '(') return ParseFunctionValue(start, wordEnd, word, d, reported);
    return ParseNamedValue(start, word, d, reported);
}
