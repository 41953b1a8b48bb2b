// The single-byte charsets: table decoders and encoders, the Mac Indic pairs, and the
// choice of own converter for every encoding code (the multi-byte ones included).

#include "foundation/encodings/CharsetConverters.h"
#include "foundation/encodings/EncodingCodes.h"
#include "foundation/encodings/SingleByteTables.h"

#include <algorithm>
#include <array>

namespace {

// Marks a byte without a character in the decode tables; the table decoders drop it, so it never
// reaches the text.
constexpr UniChar kNoCharacter = 0xFFFD;
constexpr UniChar kZeroWidthNonJoiner = 0x200C;
constexpr UniChar kZeroWidthJoiner = 0x200D;
// These two are byte values in the Mac Indic charsets, not characters. The virama's character
// differs by script and is kept in IndicScript.
constexpr UInt8 kNukta = 0xE9;
constexpr UInt8 kVirama = 0xE8;

// ---- Mac Indic ----

struct IndicPair {
    UInt8 first;
    UniChar unit;  // the character of first + nukta
};

struct IndicScript {
    SInt32 encoding;
    UniChar virama;
    // Unused places here and in nuktaPairs are zero. The whole arrays are searched, but only for
    // bytes of 0x80 and up, so the zeros never match.
    std::array<UInt8, 9> pairStarts;  // bytes that may start a pair; 0 ends the list
    std::array<IndicPair, 8> nuktaPairs;
};

// A nukta pair needs its first byte in both lists: DecodeIndic looks for a pair only after a byte
// found in pairStarts. 0xE8, the virama, stands in pairStarts alone because its pairs are handled
// in code. Devanagari fills both arrays, so another entry there needs a larger array.
constexpr IndicScript kIndicScripts[] = {
    {kEncodingMacDevanagari,
     0x094D,
     {0xA1, 0xA6, 0xA7, 0xAA, 0xDB, 0xDC, 0xDF, 0xE8, 0xEA},
     {{{0xA1, 0x0950},
       {0xA6, 0x090C},
       {0xA7, 0x0961},
       {0xAA, 0x0960},
       {0xDB, 0x0962},
       {0xDC, 0x0963},
       {0xDF, 0x0944},
       {0xEA, 0x093D}}}},
    {kEncodingMacGurmukhi, 0x0A4D, {0xE8}, {}},
    {kEncodingMacGujarati, 0x0ACD, {0xA1, 0xAA, 0xDF, 0xE8}, {{{0xA1, 0x0AD0}, {0xAA, 0x0AE0}, {0xDF, 0x0AC4}}}},
};

// Null means the charset is not one of the Indic ones; DecodeTable and EncodeSingleByte use that
// as their test.
const IndicScript* FindIndicScript(SInt32 encoding) {
    for (const IndicScript& script : kIndicScripts) {
        if (script.encoding == encoding) {
            return &script;
        }
    }
    return nullptr;
}

// Takes the longest match at each position: a virama pair, then a nukta pair, then the single byte
// through the table, which covers 0x80 to 0xFF. No path stores more units than it reads bytes, so
// room for one unit per byte is enough.
void DecodeIndic(DecodeStep& step, const UniChar* table, const IndicScript& script) {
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
        if (std::find(script.pairStarts.begin(), script.pairStarts.end(), c) != script.pairStarts.end()) {
            if (pos + 1 >= end) {
                break;  // the pair's second byte decides; wait for it
            }
            const UInt8 next = in[pos + 1];
            // E8 E9 becomes the virama and a joiner, E8 E8 the virama and a non-joiner. This keeps
            // the request for a joined or separate form in the text, and EncodeSingleByte turns it
            // back into the same two bytes.
            if (c == kVirama && (next == kNukta || next == kVirama)) {
                *out++ = script.virama;
                *out++ = next == kNukta ? kZeroWidthJoiner : kZeroWidthNonJoiner;
                pos += 2;
                continue;
            }
            // In Devanagari, A1 E9 gives the one character U+0950. A first byte without an entry
            // for this script falls through to the table.
            if (next == kNukta) {
                const IndicPair* pair = std::find_if(script.nuktaPairs.begin(), script.nuktaPairs.end(),
                                                     [c](const IndicPair& p) { return p.first == c; });
                if (pair != script.nuktaPairs.end()) {
                    *out++ = pair->unit;
                    pos += 2;
                    continue;
                }
            }
        }
        // Only c is used up here. The byte after it is looked at afresh, as it may start a pair of
        // its own.
        const UniChar unit = table[c - 0x80];
        if (unit != kNoCharacter) {
            *out++ = unit;
        }
        ++pos;
    }
    // When the input ends in a byte that may start a pair, this stays on that byte, so the next
    // call must be given it again together with what follows.
    step.readPos = pos;
    step.textLength = out - step.text;
}

// ---- Encoding ----

// The bytes of a unit in a charset's encode table, or 0.
UInt16 LookUp(const SingleByteCharset& charset, UniChar unit) {
    // The binary search needs the encode table sorted by rising unit. Out of order, entries would
    // be missed without any error and their characters written as "?".
    const SingleByteEncodePair* begin = charset.encode;
    const SingleByteEncodePair* end = charset.encode + charset.encodeCount;
    const SingleByteEncodePair* found =
        std::lower_bound(begin, end, unit, [](const SingleByteEncodePair& p, UniChar u) { return p.unit < u; });
    return found != end && found->unit == unit ? found->bytes : 0;
}

// Writes the units from first to last, both included, until the output is full, and returns the
// number of bytes written. The replaced flag is only ever set here, never cleared, so it gathers
// over calls that share a step.
long EncodeSingleByte(EncodeStep& step, const SingleByteCharset& charset) {
    const IndicScript* indic = FindIndicScript(charset.encoding);
    UInt8* out = step.output;
    const long size = step.outputSize;
    long written = 0;
    for (long i = step.first; i <= step.last && written < size; ++i) {
        const UniChar unit = step.text[i];
        UInt16 bytes;
        // The test against step.last keeps the look-ahead inside the range. A virama that is the
        // last unit is looked up alone, as is a joiner without a virama before it.
        if (indic && unit == indic->virama && i < step.last &&
            (step.text[i + 1] == kZeroWidthNonJoiner || step.text[i + 1] == kZeroWidthJoiner)) {
            // Two bytes travel in one value with the first in the high half: 0xE8E9 for the
            // joiner, 0xE8E8 for the non-joiner. The joiner is used up with the virama, hence the
            // extra step of i.
            bytes = step.text[i + 1] == kZeroWidthJoiner ? kVirama << 8 | kNukta : kVirama << 8 | kVirama;
            ++i;
        } else if (unit < 0x80 && !charset.fullTable) {
            // The shortcut is barred for full tables, where a byte below 0x80 need not be the
            // ASCII character of that number.
            bytes = unit;
        } else {
            bytes = LookUp(charset, unit);
            // Byte 0 is a real character only in the full tables, which never encode U+0000.
            if (bytes == 0) {
                bytes = '?';
                step.replaced = true;
            }
        }
        if (bytes > 0xFF) {
            out[written++] = UInt8(bytes >> 8);
            if (written < size) {
                out[written++] = UInt8(bytes);
            }
        } else {
            out[written++] = UInt8(bytes);
        }
    }
    return written;
}

// ISO-8859-1 writes every unit up to U+00FF as its own byte, the C1 controls included,
// although its decoder reads 80 to 9F as Windows-1252.
long EncodeISO88591(EncodeStep& step) {
    long written = 0;
    for (long i = step.first; i <= step.last && written < step.outputSize; ++i) {
        const UniChar unit = step.text[i];
        // The test is made per UTF-16 unit, so a character kept as a surrogate pair comes out as
        // two question marks.
        if (unit <= 0xFF) {
            step.output[written++] = UInt8(unit);
        } else {
            step.output[written++] = '?';
            step.replaced = true;
        }
    }
    return written;
}

// One decoder and encoder per charset, so the table is found once per call, not per byte.
template <SInt32 kEncoding>
void DecodeTable(DecodeStep& step) {
    // Each instantiation has its own static, filled on the first call. The pointer is used
    // unchecked, so a code may be put in kSingleByteConverters only if FindSingleByteCharset knows
    // it.
    static const SingleByteCharset* const charset = FindSingleByteCharset(kEncoding);
    // The Indic test comes first because those charsets need pairs read, which neither of the
    // plain map loops does.
    if (const IndicScript* indic = FindIndicScript(kEncoding)) {
        DecodeIndic(step, charset->decode, *indic);
    } else if (charset->fullTable) {
        FullMap_to_Unicode(step, charset->decode);
    } else {
        SmallMap_to_Unicode(step, charset->decode);
    }
}

template <SInt32 kEncoding>
long EncodeTable(EncodeStep& step) {
    static const SingleByteCharset* const charset = FindSingleByteCharset(kEncoding);
    return EncodeSingleByte(step, *charset);
}

// Either function may be null where a charset is converted in one direction only, as the DOS
// Cyrillic row is.
struct OwnConverters {
    SInt32 encoding;
    OwnDecoder decoder;
    OwnEncoder encoder;
};

// Using one code for the key and both template arguments keeps a row from pairing a charset with
// another's table. Rows that differ on purpose are written out.
#define TOLM_SINGLE_BYTE(code) \
    { code, DecodeTable<code>, EncodeTable<code> }

constexpr OwnConverters kSingleByteConverters[] = {
    {kEncodingISOLatin1, DecodeTable<kEncodingISOLatin1>, EncodeISO88591},
    TOLM_SINGLE_BYTE(514),
    TOLM_SINGLE_BYTE(515),
    TOLM_SINGLE_BYTE(516),
    TOLM_SINGLE_BYTE(517),
    TOLM_SINGLE_BYTE(518),
    TOLM_SINGLE_BYTE(519),
    TOLM_SINGLE_BYTE(520),
    TOLM_SINGLE_BYTE(521),
    TOLM_SINGLE_BYTE(522),
    TOLM_SINGLE_BYTE(525),
    TOLM_SINGLE_BYTE(526),
    TOLM_SINGLE_BYTE(527),
    TOLM_SINGLE_BYTE(kEncodingISO885911),
    TOLM_SINGLE_BYTE(kEncodingISO885916),
    {kEncodingISO88598I, DecodeTable<kEncodingISOLatinHebrew>, EncodeTable<kEncodingISOLatinHebrew>},
    TOLM_SINGLE_BYTE(1280),
    TOLM_SINGLE_BYTE(1281),
    TOLM_SINGLE_BYTE(1282),
    TOLM_SINGLE_BYTE(1283),
    TOLM_SINGLE_BYTE(1284),
    TOLM_SINGLE_BYTE(1285),
    TOLM_SINGLE_BYTE(1286),
    TOLM_SINGLE_BYTE(1287),
    TOLM_SINGLE_BYTE(1288),
    TOLM_SINGLE_BYTE(kEncodingKOI8R),
    {kEncodingDOSCyrillic, DecodeTable<kEncodingDOSCyrillic>, nullptr},
    TOLM_SINGLE_BYTE(kEncodingMacRoman),
    TOLM_SINGLE_BYTE(kEncodingMacCentralEurRoman),
    TOLM_SINGLE_BYTE(kEncodingMacCroatian),
    TOLM_SINGLE_BYTE(kEncodingMacCyrillic),
    TOLM_SINGLE_BYTE(kEncodingMacGreek),
    TOLM_SINGLE_BYTE(kEncodingMacIcelandic),
    TOLM_SINGLE_BYTE(kEncodingMacRomanian),
    TOLM_SINGLE_BYTE(kEncodingMacTurkish),
    TOLM_SINGLE_BYTE(kEncodingMacThai),
    TOLM_SINGLE_BYTE(kEncodingMacHebrew),
    TOLM_SINGLE_BYTE(kEncodingMacArabic),
    TOLM_SINGLE_BYTE(kEncodingMacDevanagari),
    TOLM_SINGLE_BYTE(kEncodingMacGurmukhi),
    TOLM_SINGLE_BYTE(kEncodingMacGujarati),
    TOLM_SINGLE_BYTE(kEncodingMacSymbol),
    TOLM_SINGLE_BYTE(kEncodingMacDingbats),
};

#undef TOLM_SINGLE_BYTE

constexpr OwnConverters kMultiByteConverters[] = {
    {kEncodingShiftJIS, ShiftJIS_to_Unicode, Unicode_to_ShiftJIS},
    {kEncodingEUCJP, EUCJP_to_Unicode, Unicode_to_EUCJP},
    {kEncodingISO2022JP, JIS_to_Unicode, Unicode_to_JIS},
    {kEncodingMacJapanese, MacJapanese_to_Unicode, Unicode_to_MacJapanese},
    {kEncodingEUCCN, GB2312_to_Unicode, Unicode_to_GB2312},
    {kEncodingMacSimpChinese, MacSimpChinese_to_Unicode, Unicode_to_MacSimpChinese},
    {kEncodingBig5, Big5_to_Unicode, Unicode_to_Big5},
    {kEncodingBig5HKSCS, Big5_to_Unicode, Unicode_to_Big5},  // its Hong Kong rows have no table
    {kEncodingMacTradChinese, MacTradChinese_to_Unicode, Unicode_to_MacTradChinese},
    {kEncodingEUCKR, EUCKR_to_Unicode, Unicode_to_EUCKR},
    {kEncodingISO2022KR, ISO2022KR_to_Unicode, Unicode_to_ISO2022KR},
    {kEncodingMacKorean, MacKorean_to_Unicode, Unicode_to_MacKorean},
};

// The single-byte rows are searched first, so they would win if a code stood in both tables.
const OwnConverters* FindOwnConverters(SInt32 encoding) {
    for (const OwnConverters& converters : kSingleByteConverters) {
        if (converters.encoding == encoding) {
            return &converters;
        }
    }
    for (const OwnConverters& converters : kMultiByteConverters) {
        if (converters.encoding == encoding) {
            return &converters;
        }
    }
    return nullptr;
}

}  // namespace

const SingleByteCharset* FindSingleByteCharset(SInt32 encoding) {
    // ISO-8859-8-I has no table of its own. The charset returned for it carries the code
    // kEncodingISOLatinHebrew, not the one asked for.
    if (encoding == kEncodingISO88598I) {
        encoding = kEncodingISOLatinHebrew;
    }
    for (int i = 0; i < kSingleByteCharsetCount; ++i) {
        if (kSingleByteCharsets[i].encoding == encoding) {
            return &kSingleByteCharsets[i];
        }
    }
    return nullptr;
}

void SmallMap_to_Unicode(DecodeStep& step, const UniChar* table) {
    const UInt8* in = step.input + step.readPos;
    const UInt8* end = step.input + step.inputLength;
    UniChar* out = step.text + step.textLength;
    // Every unit is stored and the position only moves past the ones kept: no branch per
    // byte on what to drop. The text has room for one unit per byte.
    for (; in < end; ++in) {
        const UInt8 c = *in;
        const UniChar unit = c < 0x80 ? UniChar(c) : table[c - 0x80];
        *out = unit;
        // The comparison adds 1 to keep the unit or 0 to let the next one overwrite it. Bytes 41
        // 00 42 store A, then 0, then B over the 0, giving "AB". A dropped last unit stays in
        // memory just past textLength, where it does not count.
        out += unit != 0 && unit != kNoCharacter && unit != kSoftHyphen;
    }
    // One byte is one character here, so nothing is left waiting, unlike in DecodeIndic.
    step.readPos = step.inputLength;
    step.textLength = out - step.text;
}

// The table has an entry for all 256 bytes, ASCII range included. Zero is not dropped as in
// SmallMap_to_Unicode, so a byte to be skipped must be marked U+FFFD in the table.
void FullMap_to_Unicode(DecodeStep& step, const UniChar* table) {
    const UInt8* in = step.input + step.readPos;
    const UInt8* end = step.input + step.inputLength;
    UniChar* out = step.text + step.textLength;
    for (; in < end; ++in) {
        const UniChar unit = table[*in];
        *out = unit;
        out += unit != kNoCharacter && unit != kSoftHyphen;
    }
    step.readPos = step.inputLength;
    step.textLength = out - step.text;
}

UniChar Win1252ToUniChar(UniChar byte) {
    static const SingleByteCharset* const charset = FindSingleByteCharset(kEncodingWindowsLatin1);
    // The mask turns 0x80 to 0xFF into indexes 0 to 127 and keeps any argument inside the table.
    // It also means that 0x41 reads the entry of 0xC1, so callers should pass only values from
    // 0x80 to 0xFF.
    const UniChar unit = charset->decode[byte & 0x7F];
    // Here 0 stands for "no character", so callers need not know the table's marker.
    return unit == kNoCharacter ? 0 : unit;
}

// The format matters only for the Unicode encodings; for other codes it is ignored. Null means
// there is no converter here for the request.
OwnDecoder FindOwnDecoder(SInt32 encoding, SInt32 format) {
    if (IsUnicodeEncoding(encoding)) {
        switch (format) {
            // This choice does not settle the byte order: both UTF-16 decoders go by step.format,
            // which a byte-order mark at the start of the input may change.
            case kFormatUTF16: return UTF16_to_Unicode;
            case kFormatUTF16Inverse: return UTF16Inv_to_Unicode;
            case kFormatUTF7: return UTF7_to_Unicode;
            case kFormatUTF8: return UTF8_to_Unicode;
            default: return nullptr;
        }
    }
    const OwnConverters* converters = FindOwnConverters(encoding);
    return converters ? converters->decoder : nullptr;
}

// Ask for each direction separately: a charset with a decoder may still give null here, as
// kEncodingDOSCyrillic does.
OwnEncoder FindOwnEncoder(SInt32 encoding, SInt32 format) {
    if (IsUnicodeEncoding(encoding)) {
        switch (format) {
            // Unlike the decoders, the UTF-16 encoders fix the order themselves: this one writes
            // the machine's own, the inverse one the opposite. Neither adds a byte-order mark.
            case kFormatUTF16: return Unicode_to_UTF16;
            case kFormatUTF16Inverse: return Unicode_to_UTF16Inv;
            case kFormatUTF7: return Unicode_to_UTF7;
            case kFormatUTF8: return Unicode_to_UTF8;
            default: return nullptr;
        }
    }
    const OwnConverters* converters = FindOwnConverters(encoding);
    return converters ? converters->encoder : nullptr;
}
