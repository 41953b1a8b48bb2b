// The character classes that need ICU's property tables, apart from the conversions of UTF.cpp:
// a program that only converts (the script shell) then links without ICU.

#include "platform/text/UTF.h"

#include <unicode/uchar.h>

bool IsLetterPunctuation(uint32_t codePoint) {
    switch (u_charType(UChar32(codePoint))) {
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
        case U_OTHER_PUNCTUATION: return true;
        default: return false;
    }
}
