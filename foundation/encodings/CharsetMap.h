#pragma once

// The charset alias table: normalised charset names (letters and digits, lower case, a
// leading "x-" dropped) and the encoding each names, sorted by name in byte order so that
// it can be binary-searched.

#include "platform/toolbox/Types.h"

struct CharsetMapEntry {
    const char* name;
    SInt32 encoding;
    SInt32 format;
};

extern const CharsetMapEntry CharsetMap[];
extern const UInt16 CharsetCount;

// The row for a normalised name, or null.
const CharsetMapEntry* FindCharsetMapEntry(const char* normalisedName);
