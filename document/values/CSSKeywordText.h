#pragma once

// The keyword table's texts by CSSValueID (row 0 a blank that no name matches), shared by the
// style engine's name lookups and the computed style's text form.

#include "document/values/CSSIdentifiers.h"

#include <cstdint>

inline constexpr const char* kCSSKeywordText[] = {
    " ",
#define TOLM_CSS_KEYWORD(e, text) text,
#include "document/values/CSSKeywords.def"
#undef TOLM_CSS_KEYWORD
};
static_assert(sizeof(kCSSKeywordText) / sizeof(kCSSKeywordText[0]) == kCSSValueTableEnd);

// Keyword text of ids 1 to 179, null otherwise.
inline const char* CSSKeywordText(int32_t value) {
    return (value >= 1 && value < kCSSValueTableEnd) ? kCSSKeywordText[value] : nullptr;
}
