#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>

// ASCII character sets and case for the program's readers and static tables (element names,
// CSS keywords, colour names); constexpr, so that a table's order can be checked when it is
// compiled.

// The sets take any character type, so that a UTF-16 unit is never narrowed to a byte first
// (U+0130 would pass as '0').
template <std::integral C>
constexpr bool IsAsciiDigit(C c) {
    return c >= '0' && c <= '9';
}
template <std::integral C>
constexpr bool IsSpaceOrTab(C c) {
    return c == ' ' || c == '\t';
}
// The five characters HTML and CSS call white space: tab, line feed, form feed, carriage
// return and space.
template <std::integral C>
constexpr bool IsHTMLSpace(C c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
// The six isspace takes in the "C" locale: the HTML five and the vertical tab.
template <std::integral C>
constexpr bool IsCLocaleSpace(C c) {
    return IsHTMLSpace(c) || c == '\v';
}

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
