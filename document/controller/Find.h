#pragma once

// Find: the matching of the search words of the settings (the keyword string of the find
// dialog, with the case switch) in a text. Keywords are words parted by spaces, or phrases in
// double or single quotes; a text matches at the earliest occurrence of any of them.

#include <string>

#include "platform/toolbox/Types.h"

class Find {
public:
    // The next keyword of a length-prefixed string from a 1-based index (below 1: 1), which
    // moves past it; its length, 0 at the end. An unclosed quote runs to the end.
    static int GetKeyword(const unsigned char* keywords, int& index, std::string& keyword);

    // The earliest occurrence of any keyword of the settings in text[start, length): its
    // position and length. On equal positions the earlier keyword wins. False when none occurs
    // or there are no keywords.
    static bool FindNext(const UniChar* text, long length, long start, long& position, long& hitLength);
    // The latest occurrence that lies wholly in text[start, length), for searching backward.
    static bool FindPrev(const UniChar* text, long length, long start, long& position, long& hitLength);
};
