#pragma once

// ASCII case for the names in the program's static tables (element names, CSS keywords,
// colour names); constexpr, so that a table's order can be checked when it is compiled.

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Compares without ASCII case, in the byte order of the lower-cased names: a table that is
// lower case and sorted in byte order stays searchable by halves with it.
constexpr int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const unsigned char x = static_cast<unsigned char>(AsciiLower(*a));
        const unsigned char y = static_cast<unsigned char>(AsciiLower(*b));
        if (x != y || x == 0)
            return int(x) - int(y);
    }
}
