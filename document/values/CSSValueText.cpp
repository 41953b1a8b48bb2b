/*
 * Turns parsed style values back into CSS text by appending UTF-8 to the caller's string.
 * AppendCSSValue chooses the form by the value's kind and hands numbers, colours, keywords and
 * texts to the smaller functions, which can also be called alone. False means the value has no
 * complete text; a counter with an unprintable style has by then already appended its opening
 * part, so out should be used only after true.
 */
#include "document/values/CSSValueText.h"

#include "document/values/CSSKeywordText.h"
#include "platform/text/UTF.h"

#include <cstdio>

bool AppendCSSKeyword(std::string& out, int32_t keyword) {
    const char* name = CSSKeywordText(keyword);
    if (!name) return false;
    out += name;
    return true;
}

void AppendCSSUnit(std::string& out, const CSS2Unit& unit, CSSNumberForm form) {
    char buffer[64];
    // Both forms start from three decimals. Shortest turns 0.750 into 0.75 and 100.000 into 100,
    // the zero stripping being stopped by the point; ThreeDecimals keeps 0.750 but shortens 2.000
    // to 2.
    std::snprintf(buffer, sizeof buffer, "%0.3f", double(unit.value));
    std::string number = buffer;
    if (form == CSSNumberForm::Shortest) {
        while (number.back() == '0') number.pop_back();
        if (number.back() == '.') number.pop_back();
    } else if (number.size() > 4 && number.compare(number.size() - 4, 4, ".000") == 0) {
        number.resize(number.size() - 4);
    }
    // A tiny negative such as -0.0001 is rounded to -0.000 and trimmed to -0, so the sign is
    // dropped here.
    if (number == "-0") number = "0";
    static const char* const kSuffix[] = {"", "%", "em", "px", "", "ex", "in", "cm", "mm", "pt", "pc"};
    out += number;
    // Units 11 and 12 lie past the suffix table and get the number alone.
    if (unit.unit >= 0 && unit.unit <= 10) out += kSuffix[unit.unit];
}

bool AppendCSSColor(std::string& out, const CSS2Color* color, const char* null) {
    if (!color) {
        out += null;
        return true;
    }
    if (color->keyword == 0) {
        char buffer[48];
        // Components are 16 bits wide and CSS writes 8, so the high byte is taken: 0xABAB gives
        // 171.
        std::snprintf(buffer, sizeof buffer, "rgb(%i, %i, %i)", color->red >> 8, color->green >> 8, color->blue >> 8);
        out += buffer;
        return true;
    }
    return AppendCSSKeyword(out, color->keyword);
}

void AppendCSSText(std::string& out, const CSSText& text) {
    size_t length = 0;
    while (length < text.size() && text[length] != 0) ++length;
    out += UTF16ToUTF8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), length));
}

namespace {

void AppendQuoted(std::string& out, const CSSText& text) {
    CSSText escaped;
    for (UniChar c : text) {
        if (!c) break;
        // A quote or backslash inside the text would end or alter the quoted string, so each gets
        // a backslash in front.
        if (c == '"' || c == '\\') escaped.push_back('\\');
        escaped.push_back(c);
    }
    escaped.push_back(0);
    out += '"';
    AppendCSSText(out, escaped);
    out += '"';
}

}  // namespace

bool AppendCSSValue(std::string& out, const CSSValue& value) {
    switch (value.kind) {
        case kCSSTypeColor: return AppendCSSColor(out, &value.color, "");
        case kCSSTypePercentage:
        case kCSSTypeLength:
        case kCSSTypeNumber: AppendCSSUnit(out, value.unit, CSSNumberForm::Shortest); return true;
        case kCSSTypeString: AppendQuoted(out, value.text); return true;
        case kCSSTypeIdentifier: AppendCSSText(out, value.text); return true;
        case kCSSTypeURL: out += "url(" + value.url + ")"; return true;
        case kCSSTypeCounter: {
            // The terminator counts in size(), so a separator of size 1 is empty and means
            // counter().
            const bool several = value.separator.size() > 1;
            out += several ? "counters(" : "counter(";
            AppendCSSText(out, value.text);
            if (several) {
                out += ", ";
                AppendQuoted(out, value.separator);
            }
            // Decimal is the default list style and is left out.
            if (value.keyword != kCSSValueDecimal && value.keyword != kCSSValueBlank) {
                out += ", ";
                if (!AppendCSSKeyword(out, value.keyword)) return false;
            }
            out += ')';
            return true;
        }
        case kCSSTypeRect: {
            out += "rect(";
            const CSS2Unit* sides[] = {&value.rect.top, &value.rect.right, &value.rect.bottom, &value.rect.left};
            for (int i = 0; i < 4; ++i) {
                if (i) out += ' ';
                // An auto side carries no number worth printing, so it is caught before
                // AppendCSSUnit.
                if (sides[i]->unit == kCSSUnitAuto)
                    out += "auto";
                else
                    AppendCSSUnit(out, *sides[i], CSSNumberForm::Shortest);
            }
            out += ')';
            return true;
        }
        case kCSSTypeKeyword: return AppendCSSKeyword(out, value.keyword);
        case kCSSTypeComma: out += ','; return true;
        case kCSSTypeSlash: out += '/'; return true;
        default: return false;
    }
}
