#pragma once

// Small helpers shared by the URL tests.

#include "platform/toolbox/Types.h"

#include <cstdio>
#include <string>
#include <string_view>

inline std::string FromPascal(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

inline void ToPascal(std::string_view text, unsigned char* out) {
    out[0] = static_cast<unsigned char>(text.size());
    for (size_t i = 0; i < text.size() && i < 255; ++i) out[i + 1] = static_cast<unsigned char>(text[i]);
}

inline std::u16string U16(const char16_t* s) { return std::u16string(s); }

inline const UniChar* Units(const std::u16string& s) { return reinterpret_cast<const UniChar*>(s.c_str()); }

inline std::string Text(const char* s) { return s ? s : "(null)"; }

// Keeps the settings the URL code reads, and puts them back when the test ends; the white
// list and the search folders start and end empty.
class URLPrefsGuard {
public:
    URLPrefsGuard();
    ~URLPrefsGuard();

private:
    UInt8 mBytes[8];
    Str15 mFirst;
    Str15 mLast;
};

// A fresh private folder under /tmp, removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return mPath; }
    // Writes a file (and the folders on its way) and returns its full path.
    std::string Make(const std::string& relative, const std::string& content = "x") const;

private:
    std::string mPath;
};

// Runs a command with the given text on its standard input and returns what it prints.
std::string RunWithInput(const std::string& command, const std::string& input, int* status = nullptr);

// ASCII text widened to UTF-16.
inline std::u16string FromUTF8ForTest(const char* s) {
    return std::u16string(s, s + std::char_traits<char>::length(s));
}
