/*
 * Converts between UTF-8 and UTF-16 one code point at a time. ReadUTF8Char classifies the bytes at
 * one position and says how many they are; UTF8ToUTF16 calls it in a loop and moves on by that
 * length, so invalid input costs one byte per step. UTF16ToUTF8 pairs surrogates itself. No state
 * outlives a call, and bad text is dropped or replaced without the caller being told.
 */
#include "platform/text/UTF.h"

#include <cstdint>

UTF8Char ReadUTF8Char(const uint8_t* b, size_t available) {
    UTF8Char result;
    // The defaults already say kInvalid with length 1, so a bare return means "skip one byte".
    // With nothing available, that length must not be added to a position.
    if (available == 0) return result;
    const uint8_t lead = b[0];
    if (lead < 0x80) {
        result.kind = UTF8Char::kValid;
        result.codePoint = lead;
        return result;
    }
    // The range of the second byte depends on the lead: the narrow ranges after E0, ED, F0
    // and F4 are what shuts out over-long forms, surrogates and values past U+10FFFF.
    uint32_t needed = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return result;  // a continuation byte, C0, C1 or F5 and above
    }
    uint32_t code = lead & (needed == 2 ? 0x1F : needed == 3 ? 0x0F : 0x07);
    for (uint32_t i = 1; i < needed; ++i) {
        // Bytes that are present are judged before the missing ones count: E2 82 at the end is
        // incomplete with length 2, but E2 41 is invalid.
        if (i >= available) {
            result.kind = UTF8Char::kIncomplete;
            result.length = uint32_t(available);
            return result;
        }
        const uint8_t c = b[i];
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return result;
        // Six more bits per byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = code << 6 | (c & 0x3F);
    }
    result.kind = UTF8Char::kValid;
    result.length = needed;
    result.codePoint = code;
    return result;
}

std::u16string UTF8ToUTF16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    for (size_t i = 0; i < s.size();) {
        const UTF8Char ch = ReadUTF8Char(bytes + i, s.size() - i);
        // Incomplete means that the text ran out, so nothing is left to read.
        if (ch.kind == UTF8Char::kIncomplete) break;
        i += ch.length;
        if (ch.kind != UTF8Char::kValid) continue;
        uint32_t cp = ch.codePoint;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::string UTF16ToUTF8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // i stays on this unit, so the one after it is still read for itself.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
