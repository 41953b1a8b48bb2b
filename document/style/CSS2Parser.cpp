#include "document/style/CSS2Parser.h"

#include "document/style/CSS2Chain.h"
#include "document/style/CSS2Declaration.h"
#include "document/style/CSS2Properties.h"
#include "document/style/CSS2Ruleset.h"
#include "document/style/CSS2Selector.h"
#include "document/style/ColorDefinition.h"
#include "document/style/StyleDocument.h"
#include "document/style/StyleURL.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/toolbox/DebugOutput.h"

#include <climits>
#include <cmath>
#include <utility>

long CSS2Parser::sCSSID = CSS2Parser::kCounterIDStart;

StyleErrorList::~StyleErrorList() = default;
StyleDocument::~StyleDocument() = default;

namespace {

enum : short { kKindError = 32 + 1, kKindHint = 32 + 3 };

bool IsASCIILetter(UniChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(UniChar c) { return c >= '0' && c <= '9'; }
bool IsHex(UniChar c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(UniChar c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
UniChar Lower(UniChar c) { return (c >= 'A' && c <= 'Z') ? UniChar(c + 32) : c; }
bool IsKeywordChar(UniChar c) { return IsASCIILetter(c) || IsDigit(c) || c == '_' || c == '-'; }

bool EqualsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Lower(UniChar(static_cast<unsigned char>(a[i]))) != UniChar(b[i])) return false;
    return i == a.size() && !b[i];
}

CSS2Color RGB(int r, int g, int b) {
    CSS2Color c;
    c.red = ColorDefinition::Widen(uint32_t(r));
    c.green = ColorDefinition::Widen(uint32_t(g));
    c.blue = ColorDefinition::Widen(uint32_t(b));
    return c;
}

float HueToChannel(float m1, float m2, float h) {
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (h * 6 < 1) return m1 + (m2 - m1) * h * 6;
    if (h * 2 < 1) return m2;
    if (h * 3 < 2) return m1 + (m2 - m1) * (2.0f / 3.0f - h) * 6;
    return m1;
}

}  // namespace

// ---- Life ----

CSS2Parser::CSS2Parser(StyleDocument* document, short media, long documentID) : mDocument(document), mMedia(media) {
    mText.push_back(0);
    mCSSID = documentID ? (documentID | kInlineIDBit) : sCSSID++;
    const bool strict = document && (document->UsesStrictStyleSheets() || document->IsStandardsMode());
    if (!strict) mFlags |= kFlagLax;
}

CSS2Parser::CSS2Parser(const CSS2Parser* source, StyleDocument* document)
    : mElementList(source->mElementList),
      mDocument(document ? document : source->mDocument),
      mURL(source->mURL),
      mFlags(uint8_t(source->mFlags & 7)),
      mText(source->mText),
      mLength(source->mLength),
      mMedia(source->mMedia) {
    mCSSID = sCSSID++ | (source->mCSSID & kInlineIDBit);
    for (const CSS2Ruleset* r = source->mFirstRuleset; r; r = r->mNext) AddRuleset(new CSS2Ruleset(r));
}

CSS2Parser::~CSS2Parser() {
    if (mErrorList) mErrorList->Remove(mCSSID);
    DeleteLinks(mFirstRuleset);
}

void CSS2Parser::SetMedia(short media) {
    mMedia = media;
    for (CSS2Ruleset* r = mFirstRuleset; r; r = r->mNext) r->SetMedia(media);
}

long CSS2Parser::CountRulesets() const {
    long n = 0;
    for (const CSS2Ruleset* r = mFirstRuleset; r; r = r->mNext) ++n;
    return n;
}

void CSS2Parser::SetStyleSheet(const UniChar* text, long length, bool isInline, const char* url, long startLine,
                               long startColumn) {
    mStartLine = startLine;
    mStartColumn = startColumn;
    const char* base = isInline && mDocument ? mDocument->GetBaseURL() : url;
    mURL = base ? base : "";
    mText = MakeCSSText(text, length);
    mLength = long(mText.size()) - 1;
    mLinePos = 0;
    mLineCount = 0;
    mLineStart = -1;
    if (mLength > 0) ParseBuffer(isInline);
}

void CSS2Parser::ParseBuffer(bool isInline) {
    if (!mElementList) {
        DebugMessage("CSS2Parser::ParseBuffer() - mTagAttributeList undefined\n");
        SysBeep(1);
        return;
    }
    long pos = SkipWhiteSpaceAndComments(0);
    if (isInline) {
        ParseInlineRuleset(pos);
        return;
    }
    mImportsAllowed = true;
    const size_t importsBefore = mImportURLs.size();
    while (pos < mLength) {
        const long start = pos;
        if (At(pos) == '@') {
            pos = ParseAtRule(pos);
        } else {
            mImportsAllowed = false;
            pos = ParseRuleset(pos);
        }
        pos = SkipWhiteSpaceAndComments(pos);
        if (pos <= start) pos = start + 1;
    }
    if (mImportURLs.size() > importsBefore && mDocument) {
        // Only this parse's imports: earlier texts handed theirs over already.
        std::vector<const char*> urls;
        for (size_t i = importsBefore; i < mImportURLs.size(); ++i) urls.push_back(mImportURLs[i].c_str());
        mDocument->AddStyleSheet(long(urls.size()), urls.data(), mImportMedia.data() + importsBefore, mURL.c_str(),
                                 this, mFlags & kFlagImportsDisabled);
    }
}

// ---- Scanner ----

bool CSS2Parser::IsWhite(long pos) const {
    const UniChar c = At(pos);
    return pos < mLength && (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ');
}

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
            pos = pos < mLength ? pos + 2 : mLength;
        }
        if (pos + 3 < mLength + 0 && At(pos) == '<' && At(pos + 1) == '!' && At(pos + 2) == '-' && At(pos + 3) == '-')
            pos += 4;
        if (pos + 2 < mLength + 0 && At(pos) == '-' && At(pos + 1) == '-' && At(pos + 2) == '>') pos += 3;
    } while (pos > before && pos < mLength);
    return pos;
}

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

long CSS2Parser::ParseIdentifier(long pos, CSSText& out) const {
    out.clear();
    if (IsDigit(At(pos))) {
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

long CSS2Parser::ParseNumber(long pos, float& out) const {
    bool negative = false;
    if (At(pos) == '+' || At(pos) == '-') {
        negative = At(pos) == '-';
        ++pos;
    }
    // The whole part saturates at the largest 32-bit value instead of wrapping.
    int32_t whole = 0;
    while (pos < mLength && IsDigit(At(pos))) {
        const int digit = At(pos) - '0';
        whole = whole > (INT32_MAX - digit) / 10 ? INT32_MAX : whole * 10 + digit;
        ++pos;
    }
    float value = float(whole);
    if (At(pos) == '.' && pos < mLength) {
        ++pos;
        float step = 0.1f;
        while (pos < mLength && IsDigit(At(pos))) {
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
    return hasUnit ? pos + 2 : pos;
}

long CSS2Parser::ParseString(long pos, CSSText& out) const {
    out.clear();
    const UniChar quote = At(pos);
    const bool quoted = quote == '"' || quote == '\'';
    if (quoted) ++pos;
    while (pos < mLength) {
        const UniChar c = At(pos);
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
    if (Lower(At(pos)) == 'u' && Lower(At(pos + 1)) == 'r' && Lower(At(pos + 2)) == 'l') pos += 3;
    if (At(pos) != '(') return pos;
    pos = SkipWhiteSpace(pos + 1);
    pos = ParseURLString(pos, out);
    pos = SkipWhiteSpace(pos);
    if (At(pos) == ')') return pos + 1;
    while (pos < mLength && At(pos) != ')')
        pos = (At(pos) == '(' || At(pos) == '"' || At(pos) == '\'') ? SkipBlock(pos) : pos + 1;
    return pos < mLength ? pos + 1 : pos;
}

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
    refused = !declaration->AddCounter(std::move(name), std::move(separator), style);
    return pos;
}

long CSS2Parser::ParseRectValue(long pos, CSS2Unit& value, bool& valid) {
    const UniChar c = At(pos);
    valid = false;
    if (IsDigit(c) || c == '.' || c == '+' || c == '-') {
        bool hasUnit;
        pos = ParseLength(pos, value, hasUnit);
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
    return c == ')' ? pos : pos + 1;
}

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
    if (pos == start) ok = false;
    if (At(pos) == '%') {
        n = n * 255.0f / 100.0f;
        ++pos;
    }
    n = n < 0 ? 0 : n > 255 ? 255 : n;
    value = int(std::lround(n));
    return SkipWhiteSpace(pos);
}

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
        error = true;
        while (pos < mLength && At(pos) != ')' && At(pos) != ';' && At(pos) != '}') ++pos;
        if (At(pos) == ')') ++pos;
    }
    if (saturation < 0 || saturation > 100 || lightness < 0 || lightness > 100) error = true;
    if (error) return pos;
    long degrees = long(hue) % 360;
    if (degrees < 0) degrees += 360;
    const float h = float(degrees) / 360.0f;
    const float s = saturation / 100.0f, l = lightness / 100.0f;
    const float m2 = l <= 0.5f ? l * (s + 1) : l + s - l * s;
    const float m1 = 2 * l - m2;
    color = RGB(int(HueToChannel(m1, m2, h + 1.0f / 3.0f) * 255), int(HueToChannel(m1, m2, h) * 255),
                int(HueToChannel(m1, m2, h - 1.0f / 3.0f) * 255));
    return pos;
}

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
    if (ResolveInternalColor(word, color)) return end;
    // Hexadecimal digits without their "#" are a colour only where the page is not strict.
    if (IsLax() && (word.size() == 3 || word.size() == 6) &&
        ColorDefinition::ResolveHex(word.c_str(), long(word.size()), rgb)) {
        color = CSS2Color();
        color.red = rgb.red;
        color.green = rgb.green;
        color.blue = rgb.blue;
        ErrorReport(8, pos, kKindError, word.c_str(), long(word.size()));
        return end;
    }
    return pos;
}

long CSS2Parser::ParseMedia(long pos, UniChar terminator, short& mask, bool& bad) {
    static const struct {
        const char* name;
        short bits;
    } kMedia[] = {{"all", kCSSMediaAll},           {"screen", kCSSMediaScreen},
                  {"print", kCSSMediaPrint},       {"aural", kCSSMediaAural},
                  {"braille", kCSSMediaBraille},   {"embossed", kCSSMediaEmbossed},
                  {"handheld", kCSSMediaHandheld}, {"projection", kCSSMediaProjection},
                  {"tty", kCSSMediaTTY},           {"tv", kCSSMediaTV}};
    mask = 0;
    bad = false;
    bool anyKeyword = false;
    while (pos < mLength) {
        pos = SkipWhiteSpaceAndComments(pos);
        const UniChar c = At(pos);
        if (pos >= mLength || c == terminator) break;
        if (c == ',') {
            ++pos;
            continue;
        }
        std::string word;
        const long end = ParseKeyword(pos, word);
        if (word.empty()) {
            SetError(pos, 2, pos);
            bad = true;
            ++pos;
            continue;
        }
        anyKeyword = true;
        for (const auto& m : kMedia)
            if (EqualsNoCase(word, m.name)) mask = short(mask | m.bits);
        pos = end;
    }
    if (!anyKeyword) mask = kCSSMediaAll;
    return pos;
}

// ---- Recovery ----

long CSS2Parser::SkipBlock(long pos) const {
    const UniChar open = At(pos);
    UniChar close = open;
    if (open == '(')
        close = ')';
    else if (open == '[')
        close = ']';
    else if (open == '{')
        close = '}';
    const bool isString = open == '"' || open == '\'';
    // Nested openings are kept on an explicit stack: a sheet of ten thousand "(" must not
    // run the scanner out of stack.
    std::vector<UniChar> closers{close};
    ++pos;
    while (pos < mLength && !closers.empty()) {
        const UniChar c = At(pos);
        if (c == '\\') {
            pos += 2;
            continue;
        }
        const bool inString = closers.back() == '"' || closers.back() == '\'';
        if (c == closers.back()) {
            closers.pop_back();
            ++pos;
            continue;
        }
        if (!inString && !isString) {
            if (c == '(')
                closers.push_back(')');
            else if (c == '[')
                closers.push_back(']');
            else if (c == '{')
                closers.push_back('}');
            else if (c == '"' || c == '\'')
                closers.push_back(c);
            else if (c == '/' && At(pos + 1) == '*') {
                pos = SkipWhiteSpaceAndComments(pos);
                continue;
            }
        }
        ++pos;
    }
    return pos < mLength ? pos : mLength;
}

long CSS2Parser::SkipAtRule(long pos) const {
    while (pos < mLength) {
        const UniChar c = At(pos);
        if (c == ';') return pos + 1;
        if (c == '{') {
            pos = SkipWhiteSpace(SkipBlock(pos));
            return At(pos) == ';' ? pos + 1 : pos;
        }
        if (c == '"' || c == '\'' || c == '(' || c == '[')
            pos = SkipBlock(pos);
        else if (c == '\\')
            pos += 2;
        else
            ++pos;
    }
    return mLength;
}

long CSS2Parser::SkipUntilBlock(long pos) const {
    while (pos < mLength) {
        const UniChar c = At(pos);
        if (c == '}') return pos + 1;
        if (c == '{') return SkipBlock(pos);
        if (c == '\\')
            pos += 2;
        else
            ++pos;
    }
    return mLength;
}

long CSS2Parser::SkipUntilSemicolon(long pos, bool consume) const {
    while (pos < mLength) {
        const UniChar c = At(pos);
        if (c == ';') return consume ? pos + 1 : pos;
        if (c == '}') return pos;
        if (c == '{' || c == '"' || c == '\'')
            pos = SkipBlock(pos);
        else if (c == '\\')
            pos += 2;
        else
            ++pos;
    }
    return mLength;
}

// ---- Grammar ----

long CSS2Parser::ParseAtRule(long pos) {
    // "@" not followed by a name starts no at-rule: the statement is malformed and goes up to
    // the end of the next block.
    if (!StartsIdentifier(pos + 1)) {
        ErrorReport(4, pos, kKindError, nullptr, 0);
        return SkipUntilBlock(pos + 1);
    }
    std::string name;
    pos = ParseKeyword(pos + 1, name);
    pos = SkipWhiteSpaceAndComments(pos);
    if (mImportsAllowed && EqualsNoCase(name, "import")) return ParseAtImport(pos);
    if (EqualsNoCase(name, "media")) return ParseAtMedia(pos);
    return SkipAtRule(pos);
}

long CSS2Parser::ParseAtImport(long pos) {
    std::string url;
    const UniChar c = At(pos);
    if (c == '"' || c == '\'') {
        pos = ParseURLString(pos, url);
    } else if (Lower(c) == 'u' && Lower(At(pos + 1)) == 'r' && Lower(At(pos + 2)) == 'l' && At(pos + 3) == '(') {
        pos = ParseURL(pos, url);
    } else {
        ErrorReport(2, pos, kKindError, nullptr, 0);
        return SkipAtRule(pos);
    }
    pos = SkipWhiteSpaceAndComments(pos);
    short mask = mMedia;
    if (At(pos) != ';' && pos < mLength) {
        bool bad;
        pos = ParseMedia(pos, ';', mask, bad);
    }
    ImportStyleSheet(std::move(url), mask);
    return At(pos) == ';' ? pos + 1 : pos;
}

long CSS2Parser::ParseAtMedia(long pos) {
    short mask;
    bool bad;
    pos = ParseMedia(pos, '{', mask, bad);
    if (bad || At(pos) != '{') {
        ErrorReport(3, pos, kKindError, nullptr, 0);
        return SkipAtRule(pos);
    }
    const short saved = mMedia;
    const bool importsAllowed = mImportsAllowed;
    mMedia = mask;
    mImportsAllowed = false;
    pos = ParseBlock(pos);
    mMedia = saved;
    mImportsAllowed = importsAllowed;
    return pos;
}

long CSS2Parser::ParseBlock(long pos) {
    pos = SkipWhiteSpaceAndComments(pos);
    if (At(pos) != '{') return pos;
    ++pos;
    while (pos < mLength) {
        const long start = pos;
        pos = SkipWhiteSpaceAndComments(pos);
        if (At(pos) == '}') return pos + 1;
        // An at-rule where only rulesets may stand is skipped by the rules of at-rules.
        pos = At(pos) == '@' ? SkipAtRule(pos) : ParseRuleset(pos);
        pos = SkipWhiteSpaceAndComments(pos);
        if (pos <= start) pos = start + 1;
    }
    return pos;
}

long CSS2Parser::ParseRuleset(long pos) {
    auto* ruleset = new CSS2Ruleset(mMedia);
    auto* selector = new CSS2Selector(false);
    pos = ParseSelector(pos, selector);
    ruleset->SetSelector(selector);
    pos = SkipWhiteSpaceAndComments(pos);
    if (At(pos) == '{' && pos < mLength) {
        ++pos;
        while (pos < mLength) {
            const long start = pos;
            pos = SkipWhiteSpaceAndComments(pos);
            if (At(pos) == '}') {
                pos = SkipWhiteSpaceAndComments(pos + 1);
                break;
            }
            if (pos >= mLength) break;
            auto* declaration = new CSS2Declaration();
            pos = ParseDeclaration(pos, declaration);
            ruleset->AddDeclaration(declaration);
            if (pos <= start) pos = start + 1;
        }
    } else {
        ErrorReport(4, pos, kKindError, nullptr, 0);
        pos = SkipUntilBlock(pos);
    }
    AddRuleset(ruleset);
    return pos;
}

long CSS2Parser::ParseInlineRuleset(long pos) {
    auto* ruleset = new CSS2Ruleset(mMedia);
    ruleset->SetSelector(new CSS2Selector(true));
    while (pos < mLength) {
        const long start = pos;
        pos = SkipWhiteSpaceAndComments(pos);
        if (pos >= mLength) break;
        auto* declaration = new CSS2Declaration();
        pos = ParseDeclaration(pos, declaration);
        ruleset->AddDeclaration(declaration);
        if (pos <= start || At(pos) == '}') pos = (pos <= start ? start : pos) + 1;
    }
    AddRuleset(ruleset);
    return pos;
}

void CSS2Parser::AddRuleset(CSS2Ruleset* ruleset) {
    if (!ruleset->IsValid()) {
        delete ruleset;
        return;
    }
    AppendLink(mFirstRuleset, mLastRuleset, ruleset);
    ruleset->mFirstSubject = mSubjects.size();
    for (CSS2SelectorScope* c = ruleset->GetSelector()->mFirst; c; c = c->mNext)
        if (c->mLast) mSubjects.push_back(Subject{ruleset, c, c->mLast->mTag});
}

void CSS2Parser::ImportStyleSheet(std::string url, short media) {
    mImportURLs.push_back(std::move(url));
    mImportMedia.push_back(media);
}

long CSS2Parser::ParseSelector(long pos, CSS2Selector* selector) {
    long remembered = pos;
    auto fail = [&](long p) {
        selector->SetInvalid();
        while (p < mLength && At(p) != '{') {
            if (At(p) == ',') return p + 1;
            p = (At(p) == '"' || At(p) == '\'' || At(p) == '(' || At(p) == '[') ? SkipBlock(p) : p + 1;
        }
        return p;
    };
    while (pos < mLength) {
        pos = SkipWhiteSpaceAndComments(pos);
        const UniChar c = At(pos);
        if (pos >= mLength || c == '{') break;
        if (pos != remembered) selector->NewElement();
        const long start = pos;
        switch (c) {
            case '#':
            case '.': {
                CSSText name;
                const bool identifier = StartsIdentifier(pos + 1);
                pos = ParseIdentifier(pos + 1, name);
                if (name.size() <= 1 || !identifier) {
                    ErrorReport(c == '#' ? 11 : 12, start, kKindError, nullptr, 0);
                    selector->SetInvalid();
                } else if (c == '#') {
                    selector->AddID(name);
                } else {
                    selector->AddClass(name);
                }
                break;
            }
            case ':': {
                const bool doubled = At(pos + 1) == ':';
                pos += doubled ? 2 : 1;
                std::string name;
                const long nameStart = pos;
                pos = ParseKeyword(pos, name);
                const CSSPseudoID pseudo = CSS2Properties::GetPseudoID(name.c_str());
                const bool elementOnly = pseudo == kCSSPseudoAfter || pseudo == kCSSPseudoBefore ||
                                         pseudo == kCSSPseudoFirstLetter || pseudo == kCSSPseudoFirstLine;
                if (!pseudo || (doubled && !elementOnly)) {
                    ErrorReport(10, nameStart, kKindError, name.c_str(), long(name.size()));
                    selector->SetInvalid();
                } else if (pseudo == kCSSPseudoLang) {
                    const long p = SkipWhiteSpace(pos);
                    if (At(p) == '(') {
                        std::string language;
                        pos = ParseKeyword(SkipWhiteSpace(p + 1), language);
                        selector->AddLanguage(language.c_str());
                        pos = SkipWhiteSpace(pos);
                        if (At(pos) == ')') ++pos;
                    }
                } else {
                    selector->AddPseudo(pseudo);
                }
                break;
            }
            case '>':
            case '+':
            case '~':
                if (c == '>')
                    selector->NewChild();
                else
                    selector->NewAdjacent(c == '~');
                pos = SkipWhiteSpaceAndComments(pos + 1);
                remembered = pos;
                continue;
            case ',':
                if (!selector->CurrentHasParts()) selector->SetInvalid();
                selector->NewSelector();
                remembered = ++pos;
                continue;
            case '[': {
                std::string name;
                if (!StartsIdentifier(SkipWhiteSpace(pos + 1))) {
                    ErrorReport(6, pos, kKindError, nullptr, 0);
                    pos = fail(pos);
                    remembered = pos;
                    continue;
                }
                pos = ParseKeyword(SkipWhiteSpace(pos + 1), name);
                const int16_t attribute = name.empty() ? 0 : mElementList->AddAttribute(name.c_str());
                pos = SkipWhiteSpace(pos);
                signed char op = 0;
                bool hasValue = true;
                const UniChar o = At(pos);
                if (o == ']') {
                    hasValue = false;
                } else if (o == '=') {
                    op = 0;
                    ++pos;
                } else if ((o == '|' || o == '~' || o == '^' || o == '$' || o == '*') && At(pos + 1) == '=') {
                    op = o == '|' ? -1 : o == '~' ? 1 : o == '^' ? 2 : o == '$' ? 3 : 4;
                    pos += 2;
                } else {
                    ErrorReport(6, pos, kKindError, name.c_str(), long(name.size()));
                    pos = fail(pos);
                    remembered = pos;
                    continue;
                }
                CSSText value;
                if (hasValue)
                    pos = ParseStringValue(SkipWhiteSpace(pos), value);
                else
                    value.push_back(0);
                selector->AddAttribute(attribute, hasValue, op, value);
                pos = SkipWhiteSpace(pos);
                if (At(pos) == ']') ++pos;
                break;
            }
            default: {
                const bool starAlone = c == '*' && !IsKeywordChar(At(pos + 1)) &&
                                       (pos == 0 || !(IsASCIILetter(At(pos - 1)) || IsDigit(At(pos - 1))));
                if (starAlone) {
                    selector->AddElement(CSS2SelectorElement::kTagUniversal);
                    ++pos;
                    break;
                }
                std::string name;
                pos = ParseKeyword(pos, name);
                if (name.empty()) {
                    SetError(start, 10, start);
                    pos = fail(start + 1);
                    remembered = pos;
                    continue;
                }
                const int16_t tag = mElementList->AddTag(name.c_str());
                if (!tag) {
                    SetError(pos, 5, start);
                    pos = fail(pos);
                    remembered = pos;
                    continue;
                }
                selector->AddElement(tag);
                break;
            }
        }
        const UniChar next = At(pos);
        remembered = (next == '>' || next == '~' || next == '+') ? pos - 1 : pos;
    }
    selector->Finished();
    return pos;
}

long CSS2Parser::ParseDeclaration(long pos, CSS2Declaration* declaration) {
    pos = SkipWhiteSpaceAndComments(pos);
    const long nameStart = pos;
    std::string name;
    pos = ParseKeyword(pos, name);
    const CSSPropertyID property = CSS2Properties::GetPropertyID(name.c_str());
    pos = SkipWhiteSpaceAndComments(pos);
    declaration->SetProperty(property);
    bool refusedName = true;
    if (name.empty()) {
        // no message
    } else if (!property) {
        if (name[0] == '-' && name.find('-', 1) != std::string::npos)
            ErrorReport(3, nameStart, kKindHint, name.c_str(), long(name.size()));
        else
            ErrorReport(7, nameStart, kKindError, name.c_str(), long(name.size()));
    } else if (property == kCSSPropertyFontSizeAdjust) {
        // Checked first: the table lists it with the aural properties.
        ErrorReport(3, nameStart, kKindHint, name.c_str(), long(name.size()));
    } else if (CSS2Properties::IsValidPropertyType(property, kCSSTypeAural)) {
        ErrorReport(2, nameStart, kKindHint, name.c_str(), long(name.size()));
    } else {
        refusedName = false;
    }
    if (refusedName) {
        declaration->SetInvalid();
        return SkipUntilSemicolon(pos, true);
    }
    if (At(pos) != ':') {
        ErrorReport(4, nameStart, kKindError, name.c_str(), long(name.size()));
        declaration->SetInvalid();
        return SkipUntilSemicolon(pos, true);
    }
    ++pos;
    const long messagesBefore = mMessageCount;
    bool reported = false;
    // At least one value is read, so "color: }" is an empty value (message 10), not a
    // declaration without values.
    do {
        const long start = SkipWhiteSpaceAndComments(pos);
        pos = ParseValue(start, declaration, reported);
        pos = SkipWhiteSpaceAndComments(pos);
        if (At(pos) == ';' && pos < mLength) {
            ++pos;
            break;
        }
        if (At(pos) == '}' || pos >= mLength) break;
        if (pos <= start) pos = start + 1;
    } while (pos < mLength);
    if (declaration->Finished() && mMessageCount == messagesBefore && property)
        ErrorReport(14, pos, kKindError, "-", 1);
    return pos;
}

// One value at pos, handed to the declaration. Messages for refusals are given here.
long CSS2Parser::ParseValue(long pos, CSS2Declaration* d, bool& reported) {
    const CSSPropertyID property = d->GetProperty();
    const long start = pos;
    const UniChar c = At(pos);
    auto refuse = [&](long quote) {
        SetError(quote, 13, quote);
        reported = true;
    };
    auto refuseWord = [&](const std::string& word) {
        ErrorReport(13, start, kKindError, word.c_str(), long(word.size()));
        reported = true;
    };
    if (c == '!') {
        std::string word;
        pos = ParseKeyword(SkipWhiteSpaceAndComments(pos + 1), word);
        if (EqualsNoCase(word, "important")) {
            d->SetImportant(true);
            return pos;
        }
        ErrorReport(7, start, kKindError, word.c_str(), long(word.size()));
        reported = true;
        d->SetInvalid();
        return SkipUntilSemicolon(pos, false);
    }
    if (c == '"' || c == '\'') {
        CSSText text;
        pos = ParseString(pos, text);
        if (!d->AddString(std::move(text))) refuse(start);
        return pos;
    }
    if (c == '#') {
        CSS2Color color;
        bool error;
        pos = ParseColor(pos, color, error);
        if (error) {
            SetError(start, 8, start);
            reported = true;
            d->SetInvalid();
        } else if (!d->AddColor(color)) {
            refuse(start);
        }
        return pos;
    }
    if (c == ',') {
        if (!d->NewCommaListElement()) refuse(start);
        return pos + 1;
    }
    if (c == '/') {
        if (!d->NewSlashElement()) refuse(start);
        return pos + 1;
    }
    if (property == kCSSPropertyFont && IsDigit(c) && At(pos + 1) == '0' && At(pos + 2) == '0' &&
        (IsWhite(pos + 3) || At(pos + 3) == ';' || At(pos + 3) == '}' || pos + 3 >= mLength)) {
        const char weight[4] = {char(c), '0', '0', 0};
        if (!d->AddValueID(CSS2Properties::GetValueID(weight))) refuseWord(weight);
        return pos + 3;
    }
    const bool numbersAllowed =
        property != kCSSPropertyFontWeight && property != kCSSPropertyBackgroundColor && property != kCSSPropertyColor;
    const bool numberStart =
        IsDigit(c) || (c == '.' && IsDigit(At(pos + 1))) ||
        ((c == '+' || c == '-') && (IsDigit(At(pos + 1)) || (At(pos + 1) == '.' && IsDigit(At(pos + 2)))));
    if (numbersAllowed && numberStart) {
        CSS2Unit length;
        bool hasUnit;
        pos = ParseLength(pos, length, hasUnit);
        if (hasUnit) {
            if (!d->AddLength(length)) refuse(start);
        } else if (At(pos) == '%') {
            ++pos;
            if (!d->AddPercentage(length.value)) refuse(start);
        } else {
            bool laxUsed = false;
            const bool taken = d->AddNumber(length.value, laxUsed, IsLax());
            if (laxUsed || !taken) refuse(start);
        }
        return pos;
    }
    std::string word;
    const long wordEnd = ParseKeyword(pos, word);
    CSSValueID keyword = word.empty() ? kCSSValueBlank : CSS2Properties::GetValueID(word.c_str());
    if (keyword) {
        const bool generic = keyword == kCSSValueSerif || keyword == kCSSValueSansSerif ||
                             keyword == kCSSValueMonospace || keyword == kCSSValueFantasy ||
                             keyword == kCSSValueCursive || keyword == kCSSValueInherit;
        if (property == kCSSPropertyFontFamily && !generic) {
            CSSText family;
            pos = ParseCommaListItem(pos, family);
            if (!d->AddIdentifier(std::move(family))) refuse(start);
            return pos;
        }
        if (keyword == kCSSValueHand) {
            keyword = kCSSValuePointer;
            ErrorReport(13, start, kKindError, word.c_str(), long(word.size()));
        }
        if (!d->AddValueID(keyword))
            refuseWord(word);
        else if (property == kCSSPropertyContent && (keyword == kCSSValueNone || keyword == kCSSValueNormal))
            d->AddString(MakeCSSText(nullptr, 0));
        return wordEnd;
    }
    if (!word.empty() && At(wordEnd) == '(') {
        if (EqualsNoCase(word, "url")) {
            std::string url;
            pos = ParseURL(wordEnd, url);
            if (!d->AddURL(std::move(url))) refuseWord(word);
            return pos;
        }
        if (EqualsNoCase(word, "attr")) {
            short attribute;
            pos = ParseAttribute(wordEnd, attribute);
            if (!d->AddAttribute(attribute)) refuseWord(word);
            return pos;
        }
        if (EqualsNoCase(word, "rgb") || EqualsNoCase(word, "hsl")) {
            CSS2Color color;
            bool error;
            pos = ParseColor(start, color, error);
            if (error) {
                SetError(start, 8, start);
                reported = true;
                d->SetInvalid();
            } else if (!d->AddColor(color)) {
                refuseWord(word);
            }
            return pos;
        }
        if (EqualsNoCase(word, "rect")) {
            CSS2Rect rect;
            bool valid;
            pos = ParseRect(wordEnd, rect, valid);
            if (!valid) {
                reported = true;
                d->SetInvalid();
            } else if (!d->AddRect(rect)) {
                refuseWord(word);
            }
            return pos;
        }
        if (EqualsNoCase(word, "counter") || EqualsNoCase(word, "counters")) {
            bool refused;
            pos = ParseCounter(wordEnd, d, EqualsNoCase(word, "counters"), refused);
            if (refused) refuseWord(word);
            return pos;
        }
        ErrorReport(7, start, kKindError, word.c_str(), long(word.size()));
        reported = true;
        d->SetInvalid();
        return SkipUntilSemicolon(wordEnd, false);
    }
    if (!word.empty()) {
        CSS2Color color;
        bool error;
        const long colorEnd = ParseColor(start, color, error);
        if (colorEnd != start) {
            if (!d->AddColor(color)) refuseWord(word);
            return colorEnd;
        }
    }
    CSSText identifier;
    if (property == kCSSPropertyFont || property == kCSSPropertyFontFamily)
        pos = ParseCommaListItem(start, identifier);
    else
        pos = ParseIdentifier(start, identifier);
    if (identifier.size() <= 1) {
        SetError(start, 10, start);
        reported = true;
        d->SetInvalid();
        return (At(start) == '}' || At(start) == ';') ? start : start + 1;
    }
    if (!d->AddIdentifier(std::move(identifier))) refuse(start);
    return pos;
}

// ---- Script requests ----

template <typename Parse>
auto CSS2Parser::ParseScriptText(StyleDocument* document, const UniChar* text, Parse parse) {
    using Result = decltype(parse(std::declval<CSS2Parser&>()));
    if (!document || !document->GetElementList() || !text) return Result(nullptr);
    CSS2Parser parser(document, kCSSMediaAll, 0);
    parser.SetElementList(document->GetElementList());
    parser.mText = MakeCSSText(text, -1);
    parser.mLength = long(parser.mText.size()) - 1;
    return parse(parser);
}

CSS2Selector* CSS2Parser::GetSelector(StyleDocument* document, const UniChar* text) {
    return ParseScriptText(document, text, [](CSS2Parser& parser) -> CSS2Selector* {
        auto* selector = new CSS2Selector(false);
        parser.ParseSelector(parser.SkipWhiteSpaceAndComments(0), selector);
        if (!selector->IsValid()) {
            delete selector;
            return nullptr;
        }
        return selector;
    });
}

CSS2Declaration* CSS2Parser::GetDeclaration(StyleDocument* document, const UniChar* text) {
    return ParseScriptText(document, text, [](CSS2Parser& parser) -> CSS2Declaration* {
        auto* declaration = new CSS2Declaration();
        parser.ParseDeclaration(0, declaration);
        if (!declaration->IsValid()) {
            CSS2Declaration::DeleteChain(declaration);
            return nullptr;
        }
        return declaration;
    });
}

// ---- Messages ----

long CSS2Parser::LineOf(long pos, long& lineStart) const {
    if (pos < mLinePos) {
        mLinePos = 0;
        mLineCount = 0;
        mLineStart = -1;
    }
    for (; mLinePos < pos && mLinePos < mLength; ++mLinePos) {
        const UniChar c = mText[size_t(mLinePos)];
        if (c == '\n' || (c == '\r' && At(mLinePos + 1) != '\n')) {
            ++mLineCount;
            mLineStart = mLinePos;
        }
    }
    lineStart = mLineStart;
    return mStartLine + mLineCount;
}

void CSS2Parser::ErrorReport(short number, long pos, short kind, const char* text, long length) {
    ++mMessageCount;
    if (!mErrorList) return;
    if (!(mFlags & kFlagRegistered) && !mURL.empty()) {
        mErrorList->AddDocument(mCSSID & (kInlineIDBit - 1), mURL.c_str());
        mFlags |= kFlagRegistered;
    }
    if (pos > mLength) pos = mLength;
    // The line and the last line break before pos come from one forward count kept between
    // messages, so a long sheet on one line with many errors stays linear.
    long lastBreak;
    const long line = LineOf(pos, lastBreak);
    long column = lastBreak >= 0 ? pos - lastBreak : pos;
    if (line == mStartLine) column += mStartColumn;
    mErrorList->AddError(mCSSID & (kInlineIDBit - 1), (unsigned char)kind, column, line, number,
                         length > 0 ? text : nullptr, length > 0 ? length : 0);
}

void CSS2Parser::SetError(long quotePos, short number, long pos) {
    // Up to 64 units of the source, as UTF-8; a character split by the limit is taken whole.
    long end = quotePos;
    while (end - quotePos < 64 && end < mLength && !IsWhite(end) && At(end) != ';') ++end;
    if (end > quotePos && end < mLength && (At(end - 1) & 0xFC00) == 0xD800 && (At(end) & 0xFC00) == 0xDC00) ++end;
    char quote[64 * 3 + 4 + 1];
    const long n =
        end > quotePos ? UnicodeText::UniCharToUTF8(mText.data() + quotePos, end - quotePos, quote, sizeof quote) : 0;
    ErrorReport(number, pos, kKindError, n ? quote : nullptr, n);
}
