#pragma once

// Test helpers: UTF-16 literals as zero-terminated UniChar strings, and library strings back
// as std::u16string for comparison (freed on the way).

#include "foundation/UnicodeText.h"

#include <string>
#include <string_view>
#include <vector>

class U16 {
public:
    U16(std::u16string_view text) : mUnits(text.begin(), text.end()) { mUnits.push_back(0); }
    operator const UniChar*() const { return mUnits.data(); }
    UniChar* data() { return mUnits.data(); }
    long size() const { return static_cast<long>(mUnits.size()) - 1; }

private:
    std::vector<UniChar> mUnits;
};

inline std::u16string Text(const UniChar* text) {
    std::u16string result;
    for (const UniChar* p = text; p && *p; ++p) result.push_back(static_cast<char16_t>(*p));
    return result;
}

// Takes ownership of a string made by the library.
inline std::u16string Take(UniChar* text) {
    std::u16string result = Text(text);
    UnicodeText::FreeUniCharString(text);
    return result;
}
