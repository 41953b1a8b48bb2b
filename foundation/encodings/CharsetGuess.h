#pragma once

// Charset guessing from the first bytes of a text: byte-order marks and the UTF-16 pattern of
// ASCII, and the Japanese guess between ISO-2022-JP, Shift-JIS and EUC-JP. Both look at the
// bytes from the first one, whatever has been decoded already.

#include "platform/toolbox/Types.h"

struct UTFGuess {
    const char* name = nullptr;  // the charset name to set, or null: no guess
    bool bigEndian = false;      // the text must be read big-endian, whatever the name says
};

UTFGuess GuessUTFBytes(const UInt8* bytes, long length);

// The menu indexes of the default encodings that let the Japanese guess trust its byte
// statistics: 8 Shift-JIS, 28 JIS, 48 EUC-JP.
bool IsJapaneseDefaultEncoding(SInt16 defaultEncoding);

// "JIS", "Shift-JIS", "EUC-JP" or null.
const char* GuessJapaneseBytes(const UInt8* bytes, long length, SInt16 defaultEncoding);
