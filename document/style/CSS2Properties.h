#pragma once

// CSS2Properties: the constant tables of the style engine and their lookups. Names are looked
// up by bisection without allocation; nothing here has state.

#include "document/values/CSSIdentifiers.h"

#include <cstdint>
#include <span>

// One row of the property table. Every list is ended by the first 0 (unused slots are 0).
struct CSSPropertyRow {
    const char* name;      // lower case
    int8_t kinds[8];       // allowed CSSTypeID
    int16_t keywords[24];  // allowed CSSValueID
    uint8_t commaList;     // the value may be a comma-separated list
    uint8_t inherited;     // inherits by default
    int16_t parts[8];      // shorthand parts (CSSPropertyID)
    int16_t changeClass;   // what a change costs the page (0 to 4)
};

class CSS2Properties {
public:
    static const CSSPropertyRow* const sProperty;
    static const long sPropertyCount;  // 127, row 0 included
    static const char* const* const sValue;
    static const long sValueCount;  // 180, row 0 included
    static const char* const* const sPseudo;
    static const long sPseudoCount;  // 13, row 0 included

    // 0 when the name is not in the table. "-moz-" in front is skipped for properties.
    static CSSPropertyID GetPropertyID(const char* name);
    static CSSValueID GetValueID(const char* name);
    static CSSPseudoID GetPseudoID(const char* name);
    // Keyword text of ids 1 to 179, null otherwise.
    static const char* GetValueName(CSSValueID value);
    // Property name of ids 1 to 126, null otherwise.
    static const char* GetPropertyName(CSSPropertyID property);

    static bool IsValidPropertyCommaList(CSSPropertyID property);
    // The row's own kinds, or those of any of its shorthand parts (one level).
    static bool IsValidPropertyType(CSSPropertyID property, CSSTypeID kind);
    // The row's own keywords or its parts'; 183 and 184 are always accepted.
    static bool IsValidPropertyValue(CSSPropertyID property, CSSValueID value);
    static bool IsInherited(CSSPropertyID property);
    static int16_t GetChangeClass(CSSPropertyID property);
    // The longhands a shorthand stands for, in the order its declaration makes them: the
    // sides top, right, bottom, left; a border side's or the outline's width, colour, style;
    // the border's colours, styles, widths. Empty for a longhand.
    static std::span<const CSSPropertyID> GetLonghands(CSSPropertyID shorthand);
};
