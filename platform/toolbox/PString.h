#pragma once

// Length-prefixed strings meet std::string here. Their text is UTF-8, so a string that
// does not fit is cut before the character that would overflow, never inside it.

#include <string>
#include <string_view>

#include "platform/toolbox/Types.h"

// The longest prefix of inText, at most inMaxBytes long, that ends on a character boundary.
size_t FitUTF8(std::string_view inText, size_t inMaxBytes);

// Copies inText into a length-prefixed string that holds at most inCapacity characters
// (255 for a Str255, 63 for a Str63).
void SetPString(StringPtr outString, std::string_view inText, size_t inCapacity = 255);

inline std::string_view PStringView(ConstStringPtr inString) {
    if (inString == nullptr) return {};
    return std::string_view(reinterpret_cast<const char*>(inString + 1), inString[0]);
}
