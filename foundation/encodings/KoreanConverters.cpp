// The Korean charsets: EUC-KR, ISO-2022-KR and Mac Korean, all over KS X 1001.
//
// Sequences are read as in the Japanese decoders: a lead waits for its trail; a trail that
// cannot follow the lead leaves the lead dropped alone and is read again; a complete pair
// without a character is dropped whole. EUC-KR's leads and trails are those of the unified
// Hangul code that many EUC-KR pages are in fact written in, so its extra syllables are
// dropped as one and never leave a stray ASCII letter behind.
//
// The encoders write every character of the decode table, the 2350 modern Hangul syllables
// of KS X 1001 included; other syllables have no code here and become "?".

#include "foundation/UnicodeText.h"
#include "foundation/encodings/CJKDecoding.h"
#include "foundation/encodings/CJKTables.h"
#include "foundation/encodings/CharsetConverters.h"

#include <iterator>

namespace {

constexpr UInt8 kShiftOut = 0x0E;
constexpr UInt8 kShiftIn = 0x0F;
constexpr UInt8 kDesignator[4] = {kEscape, '$', ')', 'C'};

// ISO-2022-KR carry state.
constexpr UInt32 kDesignated = 1u << 24;
constexpr UInt32 kShiftedOut = 1;

bool IsUHCTrail(UInt8 t) { return (t >= 0x41 && t <= 0x5A) || (t >= 0x61 && t <= 0x7A) || t >= 0x81; }

// A cell by 7-bit row and cell (0x21 to 0x7E).
UniChar KSCell(unsigned row, unsigned cell) {
    row -= 0x21;
    cell -= 0x21;
    return row < 93 && cell < 94 ? kKSX1001[row * 94 + cell] : kNoCJKCharacter;
}

}  // namespace

unsigned short UnicodeText::UniChar_to_KSC5601(unsigned short unit) {
    static const CJKInverse inverse(kKSX1001, std::size(kKSX1001));
    const long index = inverse.Find(unit);
    return index < 0 ? 0 : UInt16((index / 94 + 0x21) << 8 | (index % 94 + 0x21));
}

void EUCKR_to_Unicode(DecodeStep& step) {
    DecodeDoubleBytes(
        step, [](UInt8 c, UniChar&) { return c == 0x80 || c == 0xFF ? CJKFirstByte::kNothing : CJKFirstByte::kLead; },
        IsUHCTrail, [](UInt8) { return UniChar(0); },
        [](UInt8 c, UInt8 t) {
            return c >= 0xA1 && t >= 0xA1 && t <= 0xFE ? KSCell(c - 0x80, t - 0x80) : kNoCJKCharacter;
        });
}

void MacKorean_to_Unicode(DecodeStep& step) { EUCKR_to_Unicode(step); }

void ISO2022KR_to_Unicode(DecodeStep& step) {
    const UInt8* in = step.input;
    const long end = step.inputLength;
    long pos = step.readPos;
    UniChar* out = step.text + step.textLength;
    UInt32 state = step.carry;
    while (pos < end) {
        const UInt8 c = in[pos];
        if (c == kEscape) {
            // Decided by the first byte that differs from the designator; an unknown sequence
            // loses only its ESC.
            long matched = 1;
            while (matched < 4 && pos + matched < end && in[pos + matched] == kDesignator[matched]) {
                ++matched;
            }
            if (matched == 4) {
                state = kDesignated;
                pos += 4;
            } else if (pos + matched < end) {
                ++pos;
            } else {
                break;  // wait for the bytes that decide
            }
            continue;
        }
        if (c == kShiftOut) {
            if (state & kDesignated) {
                state |= kShiftedOut;
            }
            ++pos;
            continue;
        }
        if (c == kShiftIn) {
            state &= ~kShiftedOut;
            ++pos;
            continue;
        }
        if (!(state & kShiftedOut)) {
            if (c < 0x80) {
                *out++ = c;
            }
            ++pos;
            continue;
        }
        // Shifted out. Controls and the space stand for themselves between pairs, so line
        // breaks survive text that forgot to shift in.
        if (c <= 0x20) {
            *out++ = c;
            ++pos;
            continue;
        }
        if (pos + 1 >= end) {
            break;
        }
        const UInt8 t = in[pos + 1];
        if (t <= 0x20) {
            ++pos;  // a pair cut short: t (an SI, an ESC, a line break) is read again
            continue;
        }
        pos += 2;
        const UniChar unit = c < 0x80 && t < 0x7F ? KSCell(c, t) : kNoCJKCharacter;
        if (unit != kNoCJKCharacter) {
            *out++ = unit;
        }
    }
    step.readPos = pos;
    step.textLength = out - step.text;
    step.carry = state;
}

long Unicode_to_EUCKR(EncodeStep& step) {
    CJKByteWriter out(step.output, step.outputSize);
    for (long i = step.first; i <= step.last; ++i) {
        const UniChar unit = step.text[i];
        bool fits;
        UInt16 code;
        if (unit < 0x80) {
            fits = out.Put(UInt8(unit));
        } else if ((code = UnicodeText::UniChar_to_KSC5601(unit)) != 0) {
            fits = out.Put(UInt8(code >> 8 | 0x80), UInt8(code | 0x80));
        } else {
            fits = out.Put('?');
            step.replaced = step.replaced || fits;
        }
        if (!fits) {
            break;
        }
    }
    return out.Written();
}

// No table of Mac Korean's extension exists here: what the old encoder wrote for those
// characters no decoder read back, so they become "?" like any character EUC-KR lacks.
long Unicode_to_MacKorean(EncodeStep& step) { return Unicode_to_EUCKR(step); }

long Unicode_to_ISO2022KR(EncodeStep& step) {
    CJKByteWriter out(step.output, step.outputSize);
    bool designated = false;
    bool shiftedOut = false;
    for (long i = step.first; i <= step.last; ++i) {
        const UniChar unit = step.text[i];
        const UInt16 code = unit < 0x80 ? 0 : UnicodeText::UniChar_to_KSC5601(unit);
        if (code == 0) {
            const UInt8 byte = unit < 0x80 ? UInt8(unit) : '?';
            if (!out.Fits(shiftedOut ? 2 : 1)) {
                break;
            }
            if (shiftedOut) {
                out.Append(kShiftIn);
                shiftedOut = false;
            }
            out.Append(byte);
            step.replaced = step.replaced || unit >= 0x80;
            if (byte == '\r') {
                designated = false;  // the designator is repeated on every line
            }
            continue;
        }
        // The pair goes out with its designator and shift or not at all, and room stays for
        // the final shift in, so the output always ends in ASCII however small it is.
        const long need = (designated ? 0 : 4) + (shiftedOut ? 0 : 1) + 2 + 1;
        if (!out.Fits(need)) {
            break;
        }
        if (!designated) {
            for (UInt8 byte : kDesignator) {
                out.Append(byte);
            }
            designated = true;
        }
        if (!shiftedOut) {
            out.Append(kShiftOut);
            shiftedOut = true;
        }
        out.Append(UInt8(code >> 8));
        out.Append(UInt8(code));
    }
    if (shiftedOut) {
        out.Append(kShiftIn);
    }
    return out.Written();
}
