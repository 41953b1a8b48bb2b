#pragma once

// The clipboard (the scrap), by flavour: 'TEXT' holds UTF-8 text (the system script's
// encoding here), 'utxt' UTF-16 text, and any other flavour bytes that only this program
// reads back. Text put here also goes to the desktop's clipboard through the display; when
// another program has put text there since, that text is what the scrap holds ('TEXT' and
// 'utxt'), and the program's own other flavours are gone.

#include <string>

#include "platform/toolbox/Types.h"

inline constexpr OSType kScrapFlavorTypeText = FOUR_CHAR_CODE("TEXT");
inline constexpr OSType kScrapFlavorTypeUnicode = FOUR_CHAR_CODE("utxt");

enum : OSStatus {
    noScrapErr = -100,
    noTypeErr = -102,
};

OSStatus ClearCurrentScrap();
// Adds a flavour (replacing one of the same type).
OSStatus PutScrapFlavor(OSType inType, const void* inData, Size inSize);
// noTypeErr when the scrap has no such flavour.
OSStatus GetScrapFlavorSize(OSType inType, Size* outSize);
// Copies at most *ioSize bytes; *ioSize becomes the number copied.
OSStatus GetScrapFlavorData(OSType inType, Size* ioSize, void* outData);
