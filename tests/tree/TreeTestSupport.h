#pragma once

// Small helpers for the tree's tests: UTF-16 text from ASCII literals, and owned UTF-16 results.

#include "foundation/UnicodeText.h"
#include "platform/toolbox/Types.h"

#include <memory>
#include <string>
#include <vector>

// A zero-terminated UTF-16 copy of an ASCII or UTF-8 literal.
class U16 {
public:
    U16(const char* utf8) {  // implicit on purpose: U16("abc") reads like the text it is
        UniChar* text = UnicodeText::NewUniCharStringFromUTF8(utf8, -1);
        for (UniChar* c = text; c && *c; ++c) mUnits.push_back(*c);
        mUnits.push_back(0);
        UnicodeText::FreeUniCharString(text);
    }
    const UniChar* get() const { return mUnits.data(); }
    operator const UniChar*() const { return mUnits.data(); }
    long length() const { return long(mUnits.size()) - 1; }

private:
    std::vector<UniChar> mUnits;
};

// UTF-8 of a UTF-16 string (null gives "<null>"), for comparing results.
inline std::string Narrow(const UniChar* text, long length = -1) {
    if (!text) return "<null>";
    char* bytes = UnicodeText::UnicodeToUTF8(text, length);
    std::string s = bytes ? bytes : "";
    std::free(bytes);
    return s;
}

// Takes ownership of a UTF-16 string made by the library and gives its UTF-8.
inline std::string Take(UniChar* text) {
    std::string s = Narrow(text);
    UnicodeText::FreeUniCharString(text);
    return s;
}
