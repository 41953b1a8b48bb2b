/*
 * Builds zero-terminated UTF-16 texts; a negative length means the input is itself
 * zero-terminated, and null gives just the terminator, so size() is never 0.
 */
#include "document/values/CSSValue.h"

CSSText MakeCSSText(const UniChar* text, long length) {
    CSSText out;
    if (text && length < 0)
        for (length = 0; text[length];) ++length;
    if (text && length > 0) out.assign(text, text + length);
    out.push_back(0);
    return out;
}

CSSText MakeCSSText(const char* ascii) {
    CSSText out;
    for (; ascii && *ascii; ++ascii) out.push_back(static_cast<unsigned char>(*ascii));
    out.push_back(0);
    return out;
}
