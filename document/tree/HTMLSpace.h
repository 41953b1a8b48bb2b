#pragma once

// The five characters HTML and CSS call white space: tab, line feed, form feed, carriage
// return and space.
inline constexpr bool IsHTMLSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A Latin capital letter in small; every other character as it is (markup names and
// keywords compare so, ignoring case).
inline constexpr char16_t HTMLLower(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }
