#pragma once

#include <cstddef>
#include <string_view>

// ASCII case for the names in the program's static tables (element names, CSS keywords,
// colour names); constexpr, so that a table's order can be checked when it is compiled.

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Compares without ASCII case, in the byte order of the lower-cased names: a table that is
// lower case and sorted in byte order stays searchable by halves with it.
constexpr int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const unsigned char x = static_cast<unsigned char>(AsciiLower(*a));
        const unsigned char y = static_cast<unsigned char>(AsciiLower(*b));
        if (x != y || x == 0) return int(x) - int(y);
    }
}

// Whether inText begins with inPrefix, ASCII letters in either case.
constexpr bool AsciiStartsWith(std::string_view inText, std::string_view inPrefix) {
    if (inText.size() < inPrefix.size()) return false;
    for (size_t i = 0; i < inPrefix.size(); ++i)
        if (AsciiLower(inText[i]) != AsciiLower(inPrefix[i])) return false;
    return true;
}
