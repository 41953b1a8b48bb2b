#pragma once

// UTF-8 and UTF-16, the two forms the program's text takes: length-prefixed and 8-bit
// strings hold UTF-8, the text layout service and the editors UTF-16.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One character read from UTF-8 by the strict rules: over-long forms, encoded surrogates and
// anything past U+10FFFF are not characters. Every decoder of the program reads through this,
// so that no byte pattern can turn into markup ("C0 BC" is not "<") or into a path separator.
struct UTF8Char {
    enum Kind : uint8_t {
        kValid,       // codePoint holds the character; length bytes make it up
        kInvalid,     // the first byte starts no character here: skip that one byte (length 1)
        kIncomplete,  // a well-formed start that the bytes end inside: wait for more
    };
    Kind kind = kInvalid;
    uint32_t length = 1;
    uint32_t codePoint = 0;
};
UTF8Char ReadUTF8Char(const uint8_t* inBytes, size_t inAvailable);

// Invalid or cut sequences are dropped.
std::u16string UTF8ToUTF16(std::string_view inText);
// An unpaired surrogate becomes U+FFFD.
std::string UTF16ToUTF8(std::u16string_view inText);

// Whether a character is punctuation that opens, closes, starts or ends a quotation, or other
// punctuation (Unicode's Ps, Pe, Pi, Pf and Po): the characters that join a first letter.
bool IsLetterPunctuation(uint32_t codePoint);
