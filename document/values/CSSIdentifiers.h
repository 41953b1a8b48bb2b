#pragma once

// The identifier spaces of the style engine: properties (rows of the property table), keywords
// (rows of the keyword table, plus internal ids above it) and value kinds. The numbers are
// fixed: computed style, script-side property access and stored values all use them.

#include <cstdint>

enum CSSPropertyID : int32_t {
    kCSSPropertyUnknown = 0,
#define TOLM_CSS_PROPERTY(e, name, kinds, keywords, flags, parts, changeClass) kCSSProperty##e,
#include "document/values/CSSProperties.def"
#undef TOLM_CSS_PROPERTY
    kCSSPropertyEnd,  // one past the last row: the table's row count
};
static_assert(kCSSPropertyEnd == 127);
static_assert(kCSSPropertyColor == 38 && kCSSPropertyFont == 51 && kCSSPropertyZIndex == 126);

enum CSSValueID : int32_t {
    kCSSValueBlank = 0,  // row 0, never matched; also "no keyword" in value records
#define TOLM_CSS_KEYWORD(e, text) kCSSValue##e,
#include "document/values/CSSKeywords.def"
#undef TOLM_CSS_KEYWORD
    kCSSValueTableEnd,  // 180: the keyword table's row count

    // Internal ids, never the result of a name lookup.
    kCSSValueLinkColor = 180,            // the document's link colour ("-tolm-link-color")
    kCSSValueVisitedLinkColor = 181,     // "-tolm-vlink-color"
    kCSSValueActiveLinkColor = 182,      // "-tolm-alink-color"
    kCSSValueCurrentColor = 183,         // the element's own text colour
    kCSSValueRequestCurrentColor = 184,  // asks a declaration to store 183
    kCSSValueCellNoWrap = 185,           // white-space of a table cell with nowrap
    kCSSValueDefaultFamilyText = 186,    // default family when serif is the text font
    kCSSValueDefaultFamilySans = 187,    // default family otherwise
};
static_assert(kCSSValueTableEnd == 180);
static_assert(kCSSValueAuto == 13 && kCSSValueInherit == 62 && kCSSValueNone == 99 && kCSSValueTransparent == 157 &&
              kCSSValueTolmCenter == 176 && kCSSValueTolmJustify == 179);

// Value kinds: the tag of a parsed value and the column of allowed kinds of the property table.
enum CSSTypeID : int32_t {
    kCSSTypeNone = 0,  // an emptied value slot
    kCSSTypeColor = 1,
    kCSSTypePercentage = 2,
    kCSSTypeLength = 3,
    kCSSTypeNumber = 4,
    kCSSTypeString = 5,
    kCSSTypeIdentifier = 6,
    kCSSTypeURL = 7,
    kCSSTypeCounter = 8,
    kCSSTypeRect = 9,
    kCSSTypeAttribute = 10,
    kCSSTypeKeyword = 11,  // only inside declarations
    kCSSTypeComma = 12,    // only inside declarations
    kCSSTypeSlash = 13,    // only inside declarations
    kCSSTypeAural = 14,    // only in the table: recognised, never applied
};

// Rows of the pseudo-class table.
enum CSSPseudoID : int16_t {
    kCSSPseudoNone = 0,
    kCSSPseudoActive = 1,
    kCSSPseudoAfter = 2,
    kCSSPseudoBefore = 3,
    kCSSPseudoFirstChild = 4,
    kCSSPseudoFirstLetter = 5,
    kCSSPseudoFirstLine = 6,
    kCSSPseudoFocus = 7,
    kCSSPseudoHover = 8,
    kCSSPseudoLang = 9,
    kCSSPseudoLastChild = 10,
    kCSSPseudoLink = 11,
    kCSSPseudoVisited = 12,
    kCSSPseudoEnd = 13,
};

// Media masks.
enum : int16_t {
    kCSSMediaAural = 1,
    kCSSMediaBraille = 2,
    kCSSMediaEmbossed = 4,
    kCSSMediaHandheld = 8,
    kCSSMediaPrint = 16,
    kCSSMediaProjection = 32,
    kCSSMediaScreen = 64,
    kCSSMediaTTY = 128,
    kCSSMediaTV = 256,
    kCSSMediaAll = 0x1FF,
};
