#pragma once

// The encoding codes of the decoder: the platform's text-encoding numbers, the program's own
// negative codes, and the Unicode forms chosen by a format.

#include "platform/toolbox/Types.h"

#include <bit>

enum : SInt32 {
    kEncodingMacRoman = 0,
    kEncodingMacJapanese = 1,
    kEncodingMacTradChinese = 2,
    kEncodingMacKorean = 3,
    kEncodingMacArabic = 4,
    kEncodingMacHebrew = 5,
    kEncodingMacGreek = 6,
    kEncodingMacCyrillic = 7,
    kEncodingMacDevanagari = 9,
    kEncodingMacGurmukhi = 10,
    kEncodingMacGujarati = 11,
    kEncodingMacThai = 21,
    kEncodingMacSimpChinese = 25,
    kEncodingMacCentralEurRoman = 29,
    kEncodingMacSymbol = 33,
    kEncodingMacDingbats = 34,
    kEncodingMacTurkish = 35,
    kEncodingMacCroatian = 36,
    kEncodingMacIcelandic = 37,
    kEncodingMacRomanian = 38,
    kEncodingUnicodeV1_1 = 257,  // the decode target of the platform path
    kEncodingUnicodeDefault = 256,
    kEncodingISOLatin1 = 513,  // ISO-8859-n is 513 + n - 1 for n 1 to 10 and 13 to 15
    kEncodingISOLatinHebrew = 520,
    kEncodingDOSCyrillic = 1051,
    kEncodingWindowsLatin1 = 1280,  // then 1250, 1251, 1253 to 1258 as 1281 to 1288
    kEncodingUSASCII = 1536,
    kEncodingISO2022JP = 2080,
    kEncodingISO2022CN = 2096,
    kEncodingISO2022KR = 2112,
    kEncodingEUCJP = 2336,
    kEncodingEUCCN = 2352,
    kEncodingEUCKR = 2368,
    kEncodingShiftJIS = 2561,
    kEncodingKOI8R = 2562,
    kEncodingBig5 = 2563,
    kEncodingBig5HKSCS = 2566,
    kEncodingKOI8U = 2568,
    kEncodingGBK = 1585,  // these three only the platform converter reads and writes
    kEncodingGB18030 = 1586,
    kEncodingHZ = 2565,
    kEncodingISO885911 = -2,  // the program's own codes
    kEncodingISO885916 = -3,
    kEncodingISO88598I = -4,
    kEncodingUnknown = 65535,
};

// Formats of the Unicode codes.
enum : SInt32 {
    kFormatUTF16 = 0,          // the machine's byte order
    kFormatUTF16Inverse = -1,  // the opposite byte order
    kFormatUTF7 = 1,
    kFormatUTF8 = 2,
};

// The formats that read UTF-16 in a given byte order on this machine.
constexpr SInt32 kFormatUTF16BigEndian = std::endian::native == std::endian::big ? kFormatUTF16 : kFormatUTF16Inverse;
constexpr SInt32 kFormatUTF16LittleEndian =
    std::endian::native == std::endian::little ? kFormatUTF16 : kFormatUTF16Inverse;

constexpr bool IsUnicodeEncoding(SInt32 encoding) {
    return encoding == 126 || encoding == 256 || encoding == 257 || (encoding >= 259 && encoding <= 262);
}
