/*
 * Turns style sheet text into parsed rules, and parsed rules into short ASCII strings. ParseSheet
 * widens the text with U16, ties a parser to the document and error list held beside it, and hands
 * over the text. A test then goes from First() to DumpRuleset, which works down through
 * DumpDeclaration and DumpValue. The dump is lossy (rounded numbers, '?' for non-ASCII), so equal
 * strings do not prove equal values.
 */
#pragma once

// Shared helpers of the style tests: a sheet parsed against the fake document and error list,
// and a one-line text form of declarations that fixtures compare against.

#include "document/style/CSS2Declaration.h"
#include "document/style/CSS2Parser.h"
#include "document/style/CSS2Properties.h"
#include "document/style/CSS2Ruleset.h"
#include "tests/fakes/FakeStyleDocument.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace style_test {

// Decodes sequences of up to three bytes without checking the continuation bytes. The result ends
// in a zero unit, so its size is one more than the text's length.
inline std::vector<UniChar> U16(const std::string& utf8) {
    std::vector<UniChar> out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            out.push_back(UniChar(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F)));
            ++i;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            out.push_back(UniChar(((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F)));
            i += 2;
        } else {
            // Consumes one byte only, so a four-byte sequence becomes four U+FFFD units.
            out.push_back(0xFFFD);
        }
    }
    out.push_back(0);
    return out;
}

// Stops at the first zero unit; null gives an empty string.
inline std::string Narrow(const UniChar* text) {
    std::string out;
    for (; text && *text; ++text) out.push_back(*text < 0x80 ? char(*text) : '?');
    return out;
}

// Four significant digits, trailing zeros dropped: 3.0 prints "3", 0.33333 prints "0.3333", 12346
// prints "1.235e+04".
inline std::string Number(float f) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", double(f));
    return buffer;
}

inline std::string Keyword(CSSValueID k) {
    const char* name = CSS2Properties::GetValueName(k);
    return name ? name : "#" + std::to_string(k);
}

inline std::string DumpValue(const CSSValue& v) {
    switch (v.kind) {
        case kCSSTypeColor: {
            // A nonzero keyword wins, and the channels are then not printed.
            if (v.color.keyword) return "color(" + Keyword(CSSValueID(v.color.keyword)) + ")";
            char buffer[8];
            // Shows the high byte of each channel, so 0xFF00 and 0xFFFF both print ff.
            std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", v.color.red >> 8, v.color.green >> 8,
                          v.color.blue >> 8);
            return buffer;
        }
        case kCSSTypePercentage: return Number(v.unit.value) + "%";
        case kCSSTypeLength:
            return Number(v.unit.value) + (v.unit.unit == 2   ? "em"
                                           : v.unit.unit == 5 ? "ex"
                                           : v.unit.unit == 9 ? "pt"
                                           : v.unit.unit == 3 ? "px"
                                                              : "?");
        case kCSSTypeNumber: return Number(v.unit.value);
        case kCSSTypeString: return "\"" + Narrow(v.text.data()) + "\"";
        case kCSSTypeIdentifier: return "id(" + Narrow(v.text.data()) + ")";
        case kCSSTypeURL: return "url(" + v.url + ")";
        case kCSSTypeCounter:
            return "counter(" + Narrow(v.text.data()) + "," + Narrow(v.separator.data()) + "," + Keyword(v.keyword) +
                   ")";
        case kCSSTypeRect: {
            auto side = [](const CSS2Unit& u) { return u.unit == 11 ? std::string("auto") : Number(u.value) + "px"; };
            return "rect(" + side(v.rect.top) + " " + side(v.rect.right) + " " + side(v.rect.bottom) + " " +
                   side(v.rect.left) + ")";
        }
        case kCSSTypeAttribute: return "attr(" + std::to_string(v.attribute) + ")";
        case kCSSTypeKeyword: return Keyword(v.keyword);
        case kCSSTypeComma: return ",";
        case kCSSTypeSlash: return "/";
        default: return "<empty>";
    }
}

// The flag prints as "inherit!", which keeps it apart from a keyword value. A full line looks like
// "margin-top: 3px !important".
inline std::string DumpDeclaration(const CSS2Declaration* d) {
    std::string out =
        CSS2Properties::GetPropertyName(d->GetProperty()) ? CSS2Properties::GetPropertyName(d->GetProperty()) : "?";
    out += ":";
    if (d->IsInherit()) out += " inherit!";
    for (short i = 0; i < d->GetValueCount(); ++i) out += " " + DumpValue(*d->GetValue(i));
    if (d->IsImportant()) out += " !important";
    return out;
}

// Keeps the order of the mNext chain; a null ruleset gives an empty list.
inline std::vector<std::string> DumpRuleset(const CSS2Ruleset* r) {
    std::vector<std::string> out;
    for (const CSS2Declaration* d = r ? r->GetFirstDeclaration() : nullptr; d; d = d->mNext)
        out.push_back(DumpDeclaration(d));
    return out;
}

// The parser holds pointers to the two members above it. Declared last, it is destroyed first,
// while they still exist.
struct ParsedSheet {
    FakeStyleDocument document;
    FakeErrorListStyle errors;
    std::unique_ptr<CSS2Parser> parser;

    const CSS2Ruleset* First() const { return parser->GetFirstRuleset(); }
};

struct SheetOptions {
    bool strict = false;  // standards mode: no lax parsing
    bool isInline = false;
    long startLine = 1;
    long startColumn = 0;
    std::string url = "http://example.test/css/site.css";
};

inline std::unique_ptr<ParsedSheet> ParseSheet(const std::string& text, const SheetOptions& options = {}) {
    // Made on the heap so that the addresses given to the parser stay valid when the sheet is
    // returned.
    auto sheet = std::make_unique<ParsedSheet>();
    sheet->document.standardsMode = options.strict;
    sheet->parser = std::make_unique<CSS2Parser>(&sheet->document, kCSSMediaAll, options.isInline ? 7 : 0);
    sheet->parser->SetElementList(sheet->document.GetElementList());
    sheet->parser->SetErrorList(&sheet->errors);
    const std::vector<UniChar> wide = U16(text);
    // Comes after both lists are set, so they are in place when the text arrives. The length
    // leaves out the closing zero: "a{}" is four units, passed as 3.
    sheet->parser->SetStyleSheet(wide.data(), long(wide.size()) - 1, options.isInline, options.url.c_str(),
                                 options.startLine, options.startColumn);
    return sheet;
}

}  // namespace style_test
