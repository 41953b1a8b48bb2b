// The Japanese charsets: Shift-JIS, EUC-JP, ISO-2022-JP and Mac Japanese, all over one
// JIS X 0208 table, with JIS X 0212 for EUC-JP and ISO-2022-JP and an extension table for
// Mac Japanese's rows 85 to 88.
//
// Every multi-byte decoder here reads sequences by one rule: a byte that starts a sequence
// waits for the bytes it needs (the read position stays before it until they arrive, and at
// the end of the data it produces nothing); when the next byte cannot continue the sequence,
// the first byte alone is dropped and the next one is read again, so the line break or letter
// after a broken character is never lost. A complete sequence without a character is dropped
// whole: its second byte belongs to it and is no character of its own.

#include "foundation/UnicodeText.h"
#include "foundation/encodings/CJKDecoding.h"
#include "foundation/encodings/CJKTables.h"
#include "foundation/encodings/CharsetConverters.h"

#include <iterator>

namespace {

constexpr UniChar kHalfwidthOffset = 0xFEC0;  // bytes A1-DF to U+FF61-U+FF9F
constexpr UniChar kPrivateUse = 0xE000;
constexpr long kPrivateUseCount = 10 * 188;  // Shift-JIS F040-F9FC, EUC-JP's two blocks

bool IsHalfwidthKatakanaByte(UInt8 c) { return c >= 0xA1 && c <= 0xDF; }

bool IsHalfwidthKatakana(UniChar unit) { return unit >= 0xFF61 && unit <= 0xFF9F; }

bool IsEUCByte(UInt8 c) { return c >= 0xA1 && c <= 0xFE; }

// Leads of the whole Shift-JIS family, vendor rows included: such a byte and a trail are one
// character even where no table here has it.
bool IsShiftJISLead(UInt8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool IsShiftJISTrail(UInt8 t) { return (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC); }

// The place of a trail among the 188 of a lead, 40-7E then 80-FC.
unsigned TrailPlace(UInt8 t) { return t - (t < 0x80 ? 0x40 : 0x41); }

// A table cell by 7-bit row and cell (0x21 to 0x7E).
UniChar JISCell(const UniChar* table, unsigned rows, unsigned row, unsigned cell) {
    row -= 0x21;
    cell -= 0x21;
    return row < rows && cell < 94 ? table[row * 94 + cell] : kNoCJKCharacter;
}

UniChar JISX0208(unsigned row, unsigned cell) { return JISCell(kJISX0208, 84, row, cell); }

UniChar JISX0212(unsigned row, unsigned cell) { return JISCell(kJISX0212, 77, row, cell); }

// The 7-bit code (row << 8 | cell) of a cell index.
UInt16 JISCode(long index) { return UInt16((index / 94 + 0x21) << 8 | (index % 94 + 0x21)); }

inline UniChar ShiftJISPair(UInt8 c, UInt8 t) {
    const unsigned place = TrailPlace(t);
    if (c >= 0xF0) {
        return c <= 0xF9 ? UniChar(kPrivateUse + (c - 0xF0) * 188 + place) : kNoCJKCharacter;
    }
    // Each lead covers two JIS rows, which follow each other in the table: the first 94
    // trails are the odd row, the rest the even one.
    const unsigned index = (c - (c < 0xA0 ? 0x81 : 0xC1)) * 188 + place;
    return index < std::size(kJISX0208) ? kJISX0208[index] : kNoCJKCharacter;
}

// Mac Japanese's own single bytes, or 0.
UniChar MacJapaneseSingle(UInt8 c) {
    switch (c) {
        case 0x80: return 0x005C;
        case 0xA0: return 0x00A0;
        case 0xFD: return 0x00A9;
        case 0xFE: return 0x2122;
        case 0xFF: return 0x2026;
        default: return 0;
    }
}

template <bool kMac>
void DecodeShiftJIS(DecodeStep& step) {
    DecodeDoubleBytes(
        step,
        [](UInt8 c, UniChar& unit) {
            if (IsHalfwidthKatakanaByte(c)) {
                unit = UniChar(c + kHalfwidthOffset);
                return CJKFirstByte::kCharacter;
            }
            if (kMac && (unit = MacJapaneseSingle(c)) != 0) return CJKFirstByte::kCharacter;
            return IsShiftJISLead(c) ? CJKFirstByte::kLead : CJKFirstByte::kNothing;
        },
        IsShiftJISTrail, [](UInt8) { return UniChar(0); },
        [](UInt8 c, UInt8 t) {
            UniChar unit = ShiftJISPair(c, t);
            if (kMac && unit == kNoCJKCharacter && c >= 0x85 && c <= 0x88 && t <= 0xFB)
                unit = kMacJapaneseExtension[(c - 0x85) * 188 + TrailPlace(t)];
            return unit;
        });
}

// ---- ISO-2022-JP ----

enum : UInt32 { kJISASCII = 0, kJISRoman = 1, kJISX0208State = 2, kJISX0212State = 3 };

// Reads the escape sequence at p: the bytes it takes (its state set), -1 for a sequence this
// decoder does not know (only the ESC is dropped), or 0 when the bytes that decide have not
// arrived yet.
long ReadJISEscape(const UInt8* p, long available, UInt32& state) {
    if (available < 2) {
        return 0;
    }
    if (p[1] != '(' && p[1] != '$') {
        return -1;
    }
    if (available < 3) {
        return 0;
    }
    if (p[1] == '(') {
        switch (p[2]) {
            case 'B': state = kJISASCII; return 3;
            case 'J': state = kJISRoman; return 3;
            default: return -1;
        }
    }
    if (p[2] == '@' || p[2] == 'B') {
        state = kJISX0208State;
        return 3;
    }
    if (p[2] != '(') {
        return -1;
    }
    if (available < 4) {
        return 0;
    }
    if (p[3] != 'D') {
        return -1;
    }
    state = kJISX0212State;
    return 4;
}

// ---- Encoding ----

const CJKInverse& JISX0208Inverse() {
    static const CJKInverse inverse(kJISX0208, std::size(kJISX0208));
    return inverse;
}

const CJKInverse& JISX0212Inverse() {
    static const CJKInverse inverse(kJISX0212, std::size(kJISX0212));
    return inverse;
}

// The Shift-JIS bytes of a 7-bit JIS X 0208 code.
UInt16 ShiftJISOfJIS(UInt16 code) {
    const unsigned row = code >> 8;
    const unsigned cell = code & 0xFF;
    const unsigned pairRow = (row - 0x21) >> 1;
    const unsigned lead = pairRow + (pairRow > 30 ? 0xC1 : 0x81);
    const unsigned d = (cell - 0x21) + ((row & 1) == 0 ? 94 : 0);
    const unsigned trail = d + (d < 63 ? 0x40 : 0x41);
    return UInt16(lead << 8 | trail);
}

UInt16 ShiftJISPrivateUse(UniChar unit) {
    const unsigned n = unit - kPrivateUse;
    const unsigned place = n % 188;
    return UInt16((0xF0 + n / 188) << 8 | (place + (place < 63 ? 0x40 : 0x41)));
}

bool PutQuestionMark(CJKByteWriter& out, EncodeStep& step) {
    if (!out.Put('?')) {
        return false;
    }
    step.replaced = true;
    return true;
}

template <bool kMac>
long EncodeShiftJIS(EncodeStep& step) {
    CJKByteWriter out(step.output, step.outputSize);
    for (long i = step.first; i <= step.last; ++i) {
        const UniChar unit = step.text[i];
        bool fits;
        UInt16 code;
        if (kMac ? unit < 0x80 || unit == 0x00A0 : unit >= 0x01 && unit < 0x80) {
            fits = out.Put(UInt8(unit));
        } else if (IsHalfwidthKatakana(unit)) {
            fits = out.Put(UInt8(unit - kHalfwidthOffset));
        } else if (kMac && (unit == 0x00A9 || unit == 0x2122 || unit == 0x2026)) {
            fits = out.Put(unit == 0x00A9 ? 0xFD : unit == 0x2122 ? 0xFE : 0xFF);
        } else if ((code = UnicodeText::UniChar_to_JISX208(unit)) != 0) {
            const UInt16 bytes = ShiftJISOfJIS(code);
            fits = out.Put(UInt8(bytes >> 8), UInt8(bytes));
        } else if (!kMac && unit >= kPrivateUse && unit < kPrivateUse + kPrivateUseCount) {
            const UInt16 bytes = ShiftJISPrivateUse(unit);
            fits = out.Put(UInt8(bytes >> 8), UInt8(bytes));
        } else if (kMac && (code = UnicodeText::UniChar_to_JISApple(unit)) != 0) {
            fits = out.Put(UInt8(code >> 8), UInt8(code));
        } else {
            fits = PutQuestionMark(out, step);
        }
        if (!fits) {
            break;
        }
    }
    return out.Written();
}

}  // namespace

// ---- Lookups ----

UniChar UnicodeText::JISX212_to_UniChar(unsigned short code) { return JISX0212(code >> 8, code & 0xFF); }

unsigned short UnicodeText::UniChar_to_JISX208(unsigned short unit) {
    if (unit == 0x005C) {
        return 0x2140;  // the reverse solidus cell, for callers that map ASCII too
    }
    const long index = JISX0208Inverse().Find(unit);
    return index < 0 ? 0 : JISCode(index);
}

unsigned short UnicodeText::UniChar_to_JISX212(unsigned short unit) {
    const long index = JISX0212Inverse().Find(unit);
    return index < 0 ? 0 : JISCode(index);
}

unsigned short UnicodeText::UniChar_to_JISApple(unsigned short unit) {
    static const CJKInverse inverse(kMacJapaneseExtension, std::size(kMacJapaneseExtension));
    const long index = inverse.Find(unit);
    if (index < 0) {
        return 0;
    }
    const unsigned place = index % 188;
    return UInt16((0x85 + index / 188) << 8 | (place + (place < 63 ? 0x40 : 0x41)));
}

// ---- Decoders ----

void ShiftJIS_to_Unicode(DecodeStep& step) { DecodeShiftJIS<false>(step); }

void MacJapanese_to_Unicode(DecodeStep& step) { DecodeShiftJIS<true>(step); }

void EUCJP_to_Unicode(DecodeStep& step) {
    const UInt8* in = step.input;
    const long end = step.inputLength;
    long pos = step.readPos;
    UniChar* out = step.text + step.textLength;
    while (pos < end) {
        const UInt8 c = in[pos];
        if (c < 0x80) {
            *out++ = c;
            ++pos;
            continue;
        }
        if (IsEUCByte(c)) {
            if (pos + 1 >= end) {
                break;
            }
            const UInt8 t = in[pos + 1];
            if (!IsEUCByte(t)) {
                ++pos;
                continue;
            }
            pos += 2;
            const UniChar unit =
                c < 0xF5 ? JISX0208(c - 0x80, t - 0x80) : UniChar(kPrivateUse + (c - 0xF5) * 94 + (t - 0xA1));
            if (unit != kNoCJKCharacter) {
                *out++ = unit;
            }
            continue;
        }
        if (c == 0x8E) {
            if (pos + 1 >= end) {
                break;
            }
            const UInt8 t = in[pos + 1];
            if (!IsEUCByte(t)) {
                ++pos;
                continue;
            }
            pos += 2;
            if (IsHalfwidthKatakanaByte(t)) {
                *out++ = UniChar(t + kHalfwidthOffset);
            }
            continue;
        }
        if (c == 0x8F) {
            if (pos + 1 >= end) {
                break;
            }
            const UInt8 t1 = in[pos + 1];
            if (!IsEUCByte(t1)) {
                ++pos;
                continue;
            }
            if (pos + 2 >= end) {
                break;
            }
            const UInt8 t2 = in[pos + 2];
            if (!IsEUCByte(t2)) {
                pos += 2;  // the 8F and its first byte; t2 is read again
                continue;
            }
            pos += 3;
            const UniChar unit = t1 < 0xF5 ? JISX0212(t1 - 0x80, t2 - 0x80)
                                           : UniChar(kPrivateUse + 940 + (t1 - 0xF5) * 94 + (t2 - 0xA1));
            if (unit != kNoCJKCharacter) {
                *out++ = unit;
            }
            continue;
        }
        ++pos;  // 80-8D, 90-A0, FF start nothing
    }
    step.readPos = pos;
    step.textLength = out - step.text;
}

void JIS_to_Unicode(DecodeStep& step) {
    const UInt8* in = step.input;
    const long end = step.inputLength;
    long pos = step.readPos;
    UniChar* out = step.text + step.textLength;
    UInt32 state = step.carry;
    while (pos < end) {
        const UInt8 c = in[pos];
        if (c == kEscape) {
            const long length = ReadJISEscape(in + pos, end - pos, state);
            if (length == 0) {
                break;
            }
            pos += length < 0 ? 1 : length;
            continue;
        }
        if (state == kJISASCII) {
            *out++ = c;
            ++pos;
            continue;
        }
        if (state == kJISRoman) {
            if (c < 0x80) {
                *out++ = c;
            } else if (IsHalfwidthKatakanaByte(c)) {
                *out++ = UniChar(c + kHalfwidthOffset);
            }
            ++pos;
            continue;
        }
        // Two-byte states. Controls and the space stand for themselves between pairs, so
        // line breaks survive text that forgot to return to ASCII.
        if (c <= 0x20) {
            *out++ = c;
            ++pos;
            continue;
        }
        if (c > 0x7E) {
            ++pos;
            continue;
        }
        if (pos + 1 >= end) {
            break;
        }
        const UInt8 t = in[pos + 1];
        if (t <= 0x20) {
            ++pos;  // a pair cut short: t (an ESC, a line break) is read again
            continue;
        }
        pos += 2;
        const UniChar unit = state == kJISX0208State ? JISX0208(c, t) : JISX0212(c, t);
        if (unit != kNoCJKCharacter) {
            *out++ = unit;
        }
    }
    step.readPos = pos;
    step.textLength = out - step.text;
    step.carry = state;
}

// ---- Encoders ----

long Unicode_to_ShiftJIS(EncodeStep& step) { return EncodeShiftJIS<false>(step); }

long Unicode_to_MacJapanese(EncodeStep& step) { return EncodeShiftJIS<true>(step); }

long Unicode_to_EUCJP(EncodeStep& step) {
    CJKByteWriter out(step.output, step.outputSize);
    for (long i = step.first; i <= step.last; ++i) {
        const UniChar unit = step.text[i];
        bool fits;
        UInt16 code;
        if (unit < 0x80) {
            fits = out.Put(UInt8(unit));
        } else if ((code = UnicodeText::UniChar_to_JISX208(unit)) != 0) {
            fits = out.Put(UInt8(code >> 8 | 0x80), UInt8(code | 0x80));
        } else if (IsHalfwidthKatakana(unit)) {
            fits = out.Put(0x8E, UInt8(unit - kHalfwidthOffset));
        } else if ((code = UnicodeText::UniChar_to_JISX212(unit)) != 0 ||
                   (unit >= kPrivateUse + 940 && unit < kPrivateUse + kPrivateUseCount)) {
            if (code == 0) {
                const unsigned n = unit - kPrivateUse - 940;
                code = UInt16((0x75 + n / 94) << 8 | (0x21 + n % 94));
            }
            fits = out.Fits(3);
            if (fits) {
                out.Append(0x8F);
                out.Append(UInt8(code >> 8 | 0x80));
                out.Append(UInt8(code | 0x80));
            }
        } else if (unit == 0x00A5 || unit == 0x203E) {
            fits = out.Put(unit == 0x00A5 ? 0x5C : 0x7E);
        } else if (unit >= kPrivateUse && unit < kPrivateUse + 940) {
            const unsigned n = unit - kPrivateUse;
            fits = out.Put(UInt8(0xF5 + n / 94), UInt8(0xA1 + n % 94));
        } else {
            fits = PutQuestionMark(out, step);
        }
        if (!fits) {
            break;
        }
    }
    return out.Written();
}

long Unicode_to_JIS(EncodeStep& step) {
    static constexpr UInt8 kDesignations[4][4] = {
        {kEscape, '(', 'B'}, {kEscape, '(', 'J'}, {kEscape, '$', 'B'}, {kEscape, '$', '(', 'D'}};
    CJKByteWriter out(step.output, step.outputSize);
    UInt32 state = kJISASCII;
    for (long i = step.first; i <= step.last; ++i) {
        const UniChar unit = step.text[i];
        UInt32 wanted;
        UInt8 bytes[2];
        long count = 1;
        bool replaced = false;
        UInt16 code;
        if (unit < 0x80) {
            wanted = kJISASCII;
            bytes[0] = UInt8(unit);
        } else if (IsHalfwidthKatakana(unit)) {
            wanted = kJISRoman;
            bytes[0] = UInt8(unit - kHalfwidthOffset);
        } else if ((code = UnicodeText::UniChar_to_JISX208(unit)) != 0) {
            wanted = kJISX0208State;
            bytes[0] = UInt8(code >> 8);
            bytes[1] = UInt8(code);
            count = 2;
        } else if ((code = UnicodeText::UniChar_to_JISX212(unit)) != 0) {
            wanted = kJISX0212State;
            bytes[0] = UInt8(code >> 8);
            bytes[1] = UInt8(code);
            count = 2;
        } else {
            wanted = kJISASCII;
            bytes[0] = '?';
            replaced = true;
        }
        // The character goes out with its designation or not at all, and room stays for the
        // return to ASCII, so the output always ends in ASCII however small it is.
        const long designation = wanted == state ? 0 : wanted == kJISX0212State ? 4 : 3;
        const long closing = wanted == kJISASCII ? 0 : 3;
        if (!out.Fits(designation + count + closing)) {
            break;
        }
        for (long d = 0; d < designation; ++d) {
            out.Append(kDesignations[wanted][d]);
        }
        for (long b = 0; b < count; ++b) {
            out.Append(bytes[b]);
        }
        state = wanted;
        step.replaced = step.replaced || replaced;
    }
    if (state != kJISASCII) {
        for (long d = 0; d < 3; ++d) {
            out.Append(kDesignations[kJISASCII][d]);
        }
    }
    return out.Written();
}
