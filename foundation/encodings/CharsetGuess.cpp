#include "foundation/encodings/CharsetGuess.h"

UTFGuess GuessUTFBytes(const UInt8* b, long length) {
    UTFGuess guess;
    if (!b || length < 2) {
        return guess;
    }
    if (b[0] == 0xFE && b[1] == 0xFF) {
        guess.name = "UTF-16";
        guess.bigEndian = true;
    } else if (b[0] == 0xFF && b[1] == 0xFE) {
        guess.name = "UTF-16";  // the machine's order, as the name gives it
    } else if ((length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ||
               (length >= 4 && (b[0] == 0x0A || b[0] == 0x0D) && b[1] == 0xEF && b[2] == 0xBB && b[3] == 0xBF)) {
        guess.name = "UTF-8";
    } else if (length >= 8) {
        // ASCII in big-endian UTF-16 without a mark: "<?xml" or "<html" as 00 3C 00 ...
        bool pattern = true;
        for (int i = 0; i < 8; i += 2) {
            if (b[i] != 0 || b[i + 1] < 1 || b[i + 1] > 127) {
                pattern = false;
            }
        }
        if (pattern) {
            guess.name = "UTF-16";
            guess.bigEndian = true;
        }
    }
    return guess;
}

bool IsJapaneseDefaultEncoding(SInt16 defaultEncoding) {
    return defaultEncoding == 8 || defaultEncoding == 28 || defaultEncoding == 48;
}

const char* GuessJapaneseBytes(const UInt8* b, long length, SInt16 defaultEncoding) {
    if (!b || length < 2) {
        return nullptr;
    }
    constexpr SInt32 kRuledOut = -10000000;
    SInt32 jis = 0;
    SInt32 shiftJIS = 0;
    SInt32 euc = 0;
    // The last three bytes are never looked at as a first byte, so an escape always has its
    // two designation bytes and a lead byte its trail.
    for (long i = 0; i < length - 3; ++i) {
        const UInt8 c = b[i];
        const UInt8 n = b[i + 1];
        if (c == 0x1B) {
            const UInt8 f = b[i + 2];
            if ((n == '$' && (f == '@' || f == 'B' || f == '(')) ||
                (n == '(' && (f == 'J' || f == 'H' || f == 'B' || f == 'I'))) {
                ++jis;
            }
            shiftJIS = kRuledOut;
            euc = kRuledOut;
            if (jis != 0) {
                break;  // a Japanese designation, or nothing left in the running
            }
        } else if (c >= 0x80) {
            if (c >= 0xA1 && c <= 0xFE && n >= 0xA1 && n <= 0xFE) {
                ++euc;
            } else {
                euc = kRuledOut;
            }
            if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF)) &&
                ((n >= 0x40 && n <= 0x7E) || (n >= 0x80 && n <= 0xFC))) {
                ++shiftJIS;
            } else {
                shiftJIS = kRuledOut;
            }
            if (euc > 0 || shiftJIS > 0) {
                ++i;  // the trail byte is not a first byte
            }
            jis = kRuledOut;
            if (euc < 0 && shiftJIS < 0) {
                break;
            }
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            jis = shiftJIS = euc = kRuledOut;
            break;
        }
        if (euc > 100 || shiftJIS > 100) {
            break;
        }
    }

    const bool japaneseDefault = IsJapaneseDefaultEncoding(defaultEncoding);
    if (jis > 0 && euc <= 0) {
        return shiftJIS <= 0 ? "JIS" : nullptr;
    }
    if (shiftJIS > 0 && euc > 0) {
        // Text valid both ways: only a user who reads JIS by default gets a guess, and only
        // from a clear majority.
        if (jis > 0 || defaultEncoding != 28) {
            return nullptr;
        }
        if (euc < (shiftJIS >> 1)) {
            return "Shift-JIS";
        }
        if (shiftJIS < (euc >> 1)) {
            return "EUC-JP";
        }
        return nullptr;
    }
    if (shiftJIS > 0) {
        return jis <= 0 && japaneseDefault ? "Shift-JIS" : nullptr;
    }
    if (euc > 0) {
        return jis <= 0 && japaneseDefault ? "EUC-JP" : nullptr;
    }
    return nullptr;
}
