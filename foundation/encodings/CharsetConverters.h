#pragma once

// The program's own converters, behind the UnicodeText decoder object. A decoder works on
// the object's input from its read position and appends to its text; an encoder writes a
// range of UTF-16 text into a byte buffer.

#include "platform/toolbox/Types.h"

// The soft hyphen: text the encoders may drop without loss.
constexpr UniChar kSoftHyphen = 0x00AD;

// One decoding step of an own decoder.
struct DecodeStep {
    const UInt8* input;  // every byte added so far
    long inputLength;
    long readPos;     // in and out: the first byte not yet decoded
    UniChar* text;    // room for at least inputLength - readPos more units
    long textLength;  // in and out
    UInt32 carry;     // in and out: state of the stateful decoders between chunks
    SInt32 format;    // in and out: a UTF-16 decoder changes it by a byte-order mark
};

// One call of an own encoder: the units first to last (inclusive, within the text).
struct EncodeStep {
    const UniChar* text;
    long first;
    long last;
    UInt8* output;
    long outputSize;
    bool replaced = false;  // out: some unit was written as "?"
};

using OwnDecoder = void (*)(DecodeStep&);
using OwnEncoder = long (*)(EncodeStep&);  // returns the bytes written

// The own converters of an encoding, or null where the program has none.
OwnDecoder FindOwnDecoder(SInt32 encoding, SInt32 format);
OwnEncoder FindOwnEncoder(SInt32 encoding, SInt32 format);

// ---- Unicode forms (UnicodeForms.cpp) ----

void UTF8_to_Unicode(DecodeStep& step);
void UTF16_to_Unicode(DecodeStep& step);
void UTF16Inv_to_Unicode(DecodeStep& step);
void UTF7_to_Unicode(DecodeStep& step);
long Unicode_to_UTF8(EncodeStep& step);
long Unicode_to_UTF16(EncodeStep& step);
long Unicode_to_UTF16Inv(EncodeStep& step);
long Unicode_to_UTF7(EncodeStep& step);

// ---- Single-byte charsets (SingleByteConverters.cpp) ----

struct SingleByteCharset;

// The table set of a single-byte encoding, or null. ISO-8859-8-I shares ISO-8859-8's.
const SingleByteCharset* FindSingleByteCharset(SInt32 encoding);

// Upper-half table: bytes below 0x80 as themselves except NUL; no-character and soft
// hyphen dropped.
void SmallMap_to_Unicode(DecodeStep& step, const UniChar* table);
// Full table: every byte through the table; no-character and soft hyphen dropped.
void FullMap_to_Unicode(DecodeStep& step, const UniChar* table);

// The Windows-1252 character of a byte 0x80 to 0xFF (only the low 7 bits are used); 0 where
// the table has none.
UniChar Win1252ToUniChar(UniChar byte);

// ---- Japanese charsets (JapaneseConverters.cpp) ----

void ShiftJIS_to_Unicode(DecodeStep& step);
void EUCJP_to_Unicode(DecodeStep& step);
void JIS_to_Unicode(DecodeStep& step);  // ISO-2022-JP; the carry is the designated set
void MacJapanese_to_Unicode(DecodeStep& step);
long Unicode_to_ShiftJIS(EncodeStep& step);
long Unicode_to_EUCJP(EncodeStep& step);
long Unicode_to_JIS(EncodeStep& step);
long Unicode_to_MacJapanese(EncodeStep& step);

// ---- Chinese charsets (ChineseConverters.cpp) ----

void GB2312_to_Unicode(DecodeStep& step);  // EUC-CN
void MacSimpChinese_to_Unicode(DecodeStep& step);
void Big5_to_Unicode(DecodeStep& step);  // Big5 and Big5-HKSCS
void MacTradChinese_to_Unicode(DecodeStep& step);
long Unicode_to_GB2312(EncodeStep& step);
long Unicode_to_MacSimpChinese(EncodeStep& step);
long Unicode_to_Big5(EncodeStep& step);
long Unicode_to_MacTradChinese(EncodeStep& step);

// ---- Korean charsets (KoreanConverters.cpp) ----

void EUCKR_to_Unicode(DecodeStep& step);
void ISO2022KR_to_Unicode(DecodeStep& step);  // the carry holds the designator and shift
void MacKorean_to_Unicode(DecodeStep& step);
long Unicode_to_EUCKR(EncodeStep& step);
long Unicode_to_ISO2022KR(EncodeStep& step);
long Unicode_to_MacKorean(EncodeStep& step);
