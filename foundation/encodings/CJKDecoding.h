#pragma once

// The reading rule the double-byte CJK decoders share (Shift-JIS, GB 2312, Big5, EUC-KR and
// their Mac variants): bytes below 0x80 are ASCII; a byte from 0x80 up is read by the charset
// as a character of its own, nothing, or a lead. A lead waits for its trail (the read position
// stays before it until the trail arrives, and at the end of the data it produces nothing);
// when the next byte cannot be its trail, the lead alone gives what the charset says (often
// nothing) and the next byte is read again, so the letter or line break after a broken
// character is never lost. A complete pair without a character is dropped whole.

#include "foundation/encodings/CJKTables.h"
#include "foundation/encodings/CharsetConverters.h"

enum class CJKFirstByte { kLead, kCharacter, kNothing };

// The byte that starts an ISO-2022 designation (ESC).
inline constexpr UInt8 kEscape = 0x1B;

// inFirst(c, unit) → CJKFirstByte (setting unit for kCharacter); inIsTrail(t) → bool;
// inLoneLead(c) → the unit a lead without its trail gives, 0 for nothing; inPair(c, t) → the
// pair's unit, kNoCJKCharacter for nothing.
template <class First, class IsTrail, class LoneLead, class Pair>
inline void DecodeDoubleBytes(DecodeStep& step, First inFirst, IsTrail inIsTrail, LoneLead inLoneLead, Pair inPair) {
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
        UniChar unit = 0;
        const CJKFirstByte kind = inFirst(c, unit);
        if (kind != CJKFirstByte::kLead) {
            if (kind == CJKFirstByte::kCharacter) *out++ = unit;
            ++pos;
            continue;
        }
        if (pos + 1 >= end) break;  // wait for the trail
        const UInt8 t = in[pos + 1];
        if (!inIsTrail(t)) {
            if (const UniChar lone = inLoneLead(c)) *out++ = lone;
            ++pos;
            continue;
        }
        pos += 2;
        unit = inPair(c, t);
        if (unit != kNoCJKCharacter) *out++ = unit;
    }
    step.readPos = pos;
    step.textLength = out - step.text;
}
