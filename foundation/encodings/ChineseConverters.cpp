// The Chinese charsets: EUC-CN (GB 2312) and Mac Simplified Chinese, Big5 (Big5-HKSCS read
// and written as Big5) and Mac Traditional Chinese.
//
// Sequences are read as in the Japanese decoders: a lead waits for its trail; a trail that
// cannot follow the lead leaves the lead dropped alone and is read again; a complete pair
// without a character is dropped whole. The leads are those of the charsets' wider families
// (GBK, the Big5 vendor and Hong Kong rows), so that a character from an extension is dropped
// as one and its trail is never read as an ASCII letter. EUC-CN alone writes "?" for what it
// cannot read, once per character.

#include "foundation/encodings/CJKDecoding.h"
#include "foundation/encodings/CJKTables.h"
#include "foundation/encodings/CharsetConverters.h"

#include <iterator>

namespace {

// ---- GB 2312 ----

bool IsGBLead(UInt8 c) { return (c >= 0xA1 && c <= 0xA9) || (c >= 0xB0 && c <= 0xF7); }

bool IsGBByte(UInt8 c) { return c >= 0xA1 && c <= 0xFE; }

// Trails of GBK, the family that GB 2312 pages often are in fact.
bool IsGBKTrail(UInt8 t) { return t >= 0x40 && t <= 0xFE && t != 0x7F; }

// The six row-8 letters that Mac Simplified Chinese reads and writes but EUC-CN does not write.
bool IsMacRow8Addition(long index) {
    return index >= 7 * 94 + 26 && index <= 7 * 94 + 31;  // A8BB to A8C0
}

UniChar MacSimpChineseSingle(UInt8 c) {
    switch (c) {
        case 0x80: return 0x00FC;
        case 0x81: return 0xF880;
        case 0x82: return 0xF881;
        case 0xA0: return 0x00A0;
        case 0xFD: return 0x00A9;
        case 0xFE: return 0x2122;
        case 0xFF: return 0x2026;
        default: return 0;
    }
}

template <bool kMac>
void DecodeGB2312(DecodeStep& step) {
    DecodeDoubleBytes(
        step,
        [](UInt8 c, UniChar& unit) {
            if (kMac && (unit = MacSimpChineseSingle(c)) != 0) return CJKFirstByte::kCharacter;
            if (c == 0x80 || c == 0xFF) {
                unit = '?';
                return CJKFirstByte::kCharacter;
            }
            return CJKFirstByte::kLead;
        },
        IsGBKTrail,
        // The lead alone: nothing from a GB 2312 lead, "?" from any other byte.
        [](UInt8 c) { return IsGBLead(c) ? UniChar(0) : UniChar('?'); },
        [](UInt8 c, UInt8 t) {
            if (!IsGBLead(c)) return UniChar('?');
            return IsGBByte(t) ? kGB2312[(c - 0xA1) * 94 + (t - 0xA1)] : kNoCJKCharacter;
        });
}

const CJKInverse& GB2312Inverse() {
    static const CJKInverse inverse(kGB2312, std::size(kGB2312));
    return inverse;
}

template <bool kMac>
long EncodeGB2312(EncodeStep& step) {
    CJKByteWriter out(step.output, step.outputSize);
    const CJKInverse& inverse = GB2312Inverse();
    for (long i = step.first; i <= step.last; ++i) {
        const UniChar unit = step.text[i];
        bool fits;
        long index;
        UInt8 single = 0;
        if (kMac) {
            switch (unit) {
                case 0x00A0: single = 0xA0; break;
                case 0x00A9: single = 0xFD; break;
                case 0x2122: single = 0xFE; break;
                case 0x2026: single = 0xFF; break;
                case 0xF880: single = 0x81; break;
                case 0xF881: single = 0x82; break;
                default: break;
            }
        }
        if (unit < 0x80) {
            fits = out.Put(UInt8(unit));
        } else if (single) {
            fits = out.Put(single);
        } else if ((index = inverse.Find(unit)) >= 0 && (kMac || !IsMacRow8Addition(index))) {
            fits = out.Put(UInt8(0xA1 + index / 94), UInt8(0xA1 + index % 94));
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

// ---- Big5 ----

bool IsBig5Lead(UInt8 c) { return c >= 0x81 && c <= 0xFE; }

bool IsBig5Trail(UInt8 t) { return (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE); }

// The table index of a pair, or -1 outside the table (leads below A1, C8, FA and above).
long Big5Index(UInt8 c, UInt8 t) {
    if (c < 0xA1 || c == 0xC8 || c > 0xF9) {
        return -1;
    }
    const long index = (c - 0xA1) * 157 + (t < 0x80 ? t - 0x40 : t - 0x62);
    return index < long(std::size(kBig5)) ? index : -1;
}

UniChar MacTradChineseSingle(UInt8 c) {
    switch (c) {
        case 0x80: return 0x005C;
        case 0x81: return 0xF880;
        case 0x82: return 0xF881;
        case 0xA0: return 0x00A0;
        case 0xFD: return 0x00A9;
        case 0xFE: return 0x2122;
        case 0xFF: return 0x2026;
        default: return 0;
    }
}

template <bool kMac>
void DecodeBig5(DecodeStep& step) {
    DecodeDoubleBytes(
        step,
        [](UInt8 c, UniChar& unit) {
            if (kMac && (unit = MacTradChineseSingle(c)) != 0) return CJKFirstByte::kCharacter;
            return IsBig5Lead(c) ? CJKFirstByte::kLead : CJKFirstByte::kNothing;
        },
        IsBig5Trail, [](UInt8) { return UniChar(0); },
        [](UInt8 c, UInt8 t) {
            // Mac Traditional Chinese has no kana, Cyrillic or circled numbers in C6A1 to C7FC.
            if (kMac && (c == 0xC7 || (c == 0xC6 && t >= 0xA1))) return kNoCJKCharacter;
            const long index = Big5Index(c, t);
            return index >= 0 ? kBig5[index] : kNoCJKCharacter;
        });
}

template <bool kMac>
long EncodeBig5(EncodeStep& step) {
    static const CJKInverse inverse(kBig5, std::size(kBig5));
    CJKByteWriter out(step.output, step.outputSize);
    for (long i = step.first; i <= step.last; ++i) {
        const UniChar unit = step.text[i];
        bool fits;
        long index;
        UInt8 single = 0;
        if (kMac) {
            switch (unit) {
                case 0x00A0: single = 0xA0; break;
                case 0x00A9: single = 0xFD; break;
                case 0x2122: single = 0xFE; break;
                case 0xF880: single = 0x81; break;
                case 0xF881: single = 0x82; break;
                default: break;
            }
        }
        if (unit >= 0x01 && unit <= 0x9F) {
            fits = out.Put(UInt8(unit));  // the C1 controls pass as bytes too
        } else if (single) {
            fits = out.Put(single);
        } else if ((index = inverse.Find(unit)) >= 0 &&
                   !(kMac && (index / 157 == 0xC7 - 0xA1 || (index / 157 == 0xC6 - 0xA1 && index % 157 >= 63)))) {
            const long place = index % 157;
            fits = out.Put(UInt8(0xA1 + index / 157), UInt8(place < 63 ? place + 0x40 : place + 0x62));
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

}  // namespace

void GB2312_to_Unicode(DecodeStep& step) { DecodeGB2312<false>(step); }

void MacSimpChinese_to_Unicode(DecodeStep& step) { DecodeGB2312<true>(step); }

void Big5_to_Unicode(DecodeStep& step) { DecodeBig5<false>(step); }

void MacTradChinese_to_Unicode(DecodeStep& step) { DecodeBig5<true>(step); }

long Unicode_to_GB2312(EncodeStep& step) { return EncodeGB2312<false>(step); }

long Unicode_to_MacSimpChinese(EncodeStep& step) { return EncodeGB2312<true>(step); }

long Unicode_to_Big5(EncodeStep& step) { return EncodeBig5<false>(step); }

long Unicode_to_MacTradChinese(EncodeStep& step) { return EncodeBig5<true>(step); }
