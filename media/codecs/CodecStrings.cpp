// The layer's 16-bit strings: names of files and the texts of file-kind records in one of
// several string kinds, converted to UTF-16 for matching.

#include <cstring>

#include "foundation/encodings/EncodingCodes.h"
#include "foundation/encodings/SingleByteTables.h"
#include "media/codecs/CodecRegistry.h"

namespace {

// Converts file names and file-kind texts from several string kinds to zero-terminated UTF-16 and
// compares them without regard to case. The high half of a string kind decides the character
// width, and the length, size and conversion routines all branch on it. One-byte text goes through
// a Mac Roman or Atari ST mapping or is widened unchanged, while 16-bit text is copied. The
// helpers after the conversion work only on 16-bit text, so callers convert first. No output
// routine checks the room it is given.
const uint16_t* MacRomanUpperHalf() {
    for (int i = 0; i < kSingleByteCharsetCount; ++i) {
        if (kSingleByteCharsets[i].encoding == kEncodingMacRoman) return kSingleByteCharsets[i].decode;
    }
    return nullptr;
}

// The special forms are tested before the table lookup, so they win over whatever the shared table
// holds for those bytes. A missing table yields U+FFFD for the other upper bytes.
uint16_t MacRomanToUnicode(uint8_t inByte) {
    // The pre-euro table, with the layer's own forms of the control bytes and of the
    // ligatures and the Apple sign.
    if ((inByte >= 0x01 && inByte <= 0x1F) || inByte == 0x7F) return uint16_t(0xFF00 + inByte);
    if (inByte < 0x80) return inByte;
    switch (inByte) {
        case 0xBD: return 0x2126;
        case 0xDA: return 0x2215;
        case 0xDB: return 0x00A4;
        case 0xDE: return 0xF001;
        case 0xDF: return 0xF002;
        case 0xF0: return 0xF000;
        case 0xF7: return 0x02D6;
        default: break;
    }
    const uint16_t* table = MacRomanUpperHalf();
    return table ? table[inByte - 0x80] : 0xFFFD;
}

// The Atari ST character set, bytes 0x80 to 0xFF.
constexpr uint16_t kAtariSTUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x00DF, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x00E3, 0x00F5, 0x00D8, 0x00F8,
    0x0153, 0x0152, 0x00C0, 0x00C3, 0x00D5, 0x00A8, 0x00B4, 0x2020, 0x00B6, 0x00A9, 0x00AE, 0x2122, 0x0133,
    0x0132, 0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7, 0x05D8, 0x05D9, 0x05DB, 0x05DC,
    0x05DE, 0x05E0, 0x05E1, 0x05E2, 0x05E4, 0x05E6, 0x05E7, 0x05E8, 0x05E9, 0x05EA, 0x05DF, 0x05DA, 0x05DD,
    0x05E3, 0x05E5, 0x00A7, 0x2227, 0x221E, 0x03B1, 0x03B2, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x222E, 0x03D5, 0x2208, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x00B3, 0x00AF,
};

}  // namespace

// Anything in the high half means one-byte characters, so the kind 0x20000 has width 1.
uint32_t ustrcharsize(uint32_t inKind) { return (inKind >> 16) ? 1 : 2; }

// Answers bytes, not characters, without the terminator. For 16-bit text both bytes of a pair must
// be zero, since a plain letter already has one zero byte.
size_t ustrconvlen(uint32_t inKind, const void* inText) {
    if (ustrcharsize(inKind) == 1) return std::strlen(static_cast<const char*>(inText));
    const uint8_t* p = static_cast<const uint8_t*>(inText);
    size_t n = 0;
    while (p[n] || p[n + 1]) n += 2;
    return n;
}

// Measures the source, not the result: a one-byte "abc" gives 4, but ustrconv writes 4 units for
// it, which take 8 bytes.
size_t ustrconv_size(uint32_t inKind, const void* inText) { return ustrconvlen(inKind, inText) + ustrcharsize(inKind); }

void ustrconv(uint32_t inKind, uint16_t* outText, const void* inText) {
    const uint8_t* p = static_cast<const uint8_t*>(inText);
    if (ustrcharsize(inKind) == 2) {
        size_t n = ustrconvlen(inKind, inText) / 2;
        std::memcpy(outText, p, n * 2);
        outText[n] = 0;
        return;
    }
    uint32_t high = inKind >> 16;
    size_t i = 0;
    for (; p[i]; ++i) {
        uint8_t b = p[i];
        // Only the exact kind 0x10000 is mapped as Mac Roman; another kind with the same high half
        // is widened unchanged.
        if (inKind == 0x10000)
            outText[i] = MacRomanToUnicode(b);
        else if (high == 4 && b >= 0x80)
            outText[i] = kAtariSTUpperHalf[b - 0x80];
        else
            outText[i] = b;
    }
    outText[i] = 0;
}

size_t ustrlen(const uint16_t* inText) {
    size_t n = 0;
    while (inText[n]) ++n;
    return n;
}

void ustrcpy(uint16_t* outText, const uint16_t* inText) { std::memcpy(outText, inText, (ustrlen(inText) + 1) * 2); }

// The terminator ends the search before it is compared, so looking for 0 answers null.
const uint16_t* ustrrchr(const uint16_t* inText, uint16_t inUnit) {
    const uint16_t* found = nullptr;
    for (; *inText; ++inText) {
        if (*inText == inUnit) found = inText;
    }
    return found;
}

// Folds to upper case by arithmetic up to U+017E. In the first two accented ranges capitals are
// even (0x101 becomes 0x100), in the last they are odd (0x13A becomes 0x139). 0xF7 is the division
// sign and has no capital.
uint16_t ustrfold(uint16_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return uint16_t(c - 0x20);
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return uint16_t(c & ~1u);
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && !(c & 1)) return uint16_t(c - 1);
    return c;
}

int32_t ustricmp(const uint16_t* inA, const uint16_t* inB) {
    for (;; ++inA, ++inB) {
        int32_t a = ustrfold(*inA), b = ustrfold(*inB);
        if (a != b || !a) return a - b;
    }
}
