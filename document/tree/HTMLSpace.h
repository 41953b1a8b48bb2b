#pragma once

// The five characters HTML and CSS call white space: tab, line feed, form feed, carriage
// return and space.
inline constexpr bool IsHTMLSpace(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
