#pragma once

// UTF-8 and UTF-16, the two forms the program's text takes: length-prefixed and 8-bit
// strings hold UTF-8, the text layout service and the editors UTF-16.

#include <string>
#include <string_view>

// Invalid or cut sequences are dropped.
std::u16string UTF8ToUTF16(std::string_view inText);
// An unpaired surrogate becomes U+FFFD.
std::string UTF16ToUTF8(std::u16string_view inText);
