#pragma once

#include "foundation/AsciiCase.h"

// A Latin capital letter in small; every other character as it is (markup names and
// keywords compare so, ignoring case).
inline constexpr char16_t HTMLLower(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }
