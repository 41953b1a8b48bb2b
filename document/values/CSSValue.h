#pragma once

// The value records of the style engine beside those the tree shares (CSS2Unit, CSS2Length,
// CSS2Color), and CSSValue, one parsed value of a declaration.
//
// Units after parsing: 0 plain number, 1 percentage, 2 em, 3 pixels (every absolute unit),
// 5 ex (the font's x-height, known once its font is), 9 points (only the size of a system
// font from the font shorthand, read as pixels by every consumer), 11 auto (inside rect() only).

#include "document/values/CSS2Values.h"
#include "document/values/CSSIdentifiers.h"
#include "platform/toolbox/Types.h"

#include <string>
#include <vector>

// The four sides of rect(), in the order written: top, right, bottom, left.
struct CSS2Rect {
    CSS2Unit top;
    CSS2Unit right;
    CSS2Unit bottom;
    CSS2Unit left;
    friend bool operator==(const CSS2Rect&, const CSS2Rect&) = default;
};

// counter() and counters(): the strings stay owned by the value they were read from.
struct CSS2Counter {
    const UniChar* name = nullptr;
    const UniChar* separator = nullptr;   // empty for counter()
    CSSValueID style = kCSSValueDecimal;  // a list-style-type keyword
};

// A zero-terminated UTF-16 text held by a value.
using CSSText = std::vector<UniChar>;

CSSText MakeCSSText(const UniChar* text, long length);
CSSText MakeCSSText(const char* ascii);

// One parsed value. Only the fields of its kind are meaningful; kind 0 marks a slot whose
// payload was moved to another declaration.
struct CSSValue {
    CSSTypeID kind = kCSSTypeNone;
    CSS2Color color;                      // 1
    CSS2Unit unit;                        // 2 (unit 1), 3, 4 (unit 0)
    CSSText text;                         // 5, 6; the counter name for 8
    CSSText separator;                    // 8: the counters() separator
    std::string url;                      // 7: absolute URL
    CSS2Rect rect;                        // 9
    int16_t attribute = 0;                // 10
    CSSValueID keyword = kCSSValueBlank;  // 11; the list style for 8
};
