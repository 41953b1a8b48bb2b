// List-marker numbering: the marker texts of the CSS list styles, as new UTF-16 strings.
// Every style falls back to plain decimal outside the range it can write.

#include "foundation/UnicodeText.h"

#include <cstdio>

namespace {

// Alphabet tables, in marker order. The count of each is the radix of its bijective numbering.
// abcdefghijklmnopqrstuvwxyz
const UniChar listStyleMap_LowerLatin[26] = {
    0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D,
    0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A,
};
// ABCDEFGHIJKLMNOPQRSTUVWXYZ
const UniChar listStyleMap_UpperLatin[26] = {
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
};
// αβγδεζηθικλμνξοπρστυφχψω
const UniChar listStyleMap_LowerGreek[24] = {
    0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7, 0x03C8, 0x03C9,
};
// あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわゐゑをん
const UniChar listStyleMap_Hiragana[48] = {
    0x3042, 0x3044, 0x3046, 0x3048, 0x304A, 0x304B, 0x304D, 0x304F, 0x3051, 0x3053, 0x3055, 0x3057,
    0x3059, 0x305B, 0x305D, 0x305F, 0x3061, 0x3064, 0x3066, 0x3068, 0x306A, 0x306B, 0x306C, 0x306D,
    0x306E, 0x306F, 0x3072, 0x3075, 0x3078, 0x307B, 0x307E, 0x307F, 0x3080, 0x3081, 0x3082, 0x3084,
    0x3086, 0x3088, 0x3089, 0x308A, 0x308B, 0x308C, 0x308D, 0x308F, 0x3090, 0x3091, 0x3092, 0x3093,
};
// アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヰヱヲン
const UniChar listStyleMap_Katakana[48] = {
    0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7,
    0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD,
    0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F0, 0x30F1, 0x30F2, 0x30F3,
};
// いろはにほへとちりぬるをわかよたれそつねならむうゐのおくやまけふこえてあさきゆめみしゑひもせす
const UniChar listStyleMap_HiraganaIroha[47] = {
    0x3044, 0x308D, 0x306F, 0x306B, 0x307B, 0x3078, 0x3068, 0x3061, 0x308A, 0x306C, 0x308B, 0x3092,
    0x308F, 0x304B, 0x3088, 0x305F, 0x308C, 0x305D, 0x3064, 0x306D, 0x306A, 0x3089, 0x3080, 0x3046,
    0x3090, 0x306E, 0x304A, 0x304F, 0x3084, 0x307E, 0x3051, 0x3075, 0x3053, 0x3048, 0x3066, 0x3042,
    0x3055, 0x304D, 0x3086, 0x3081, 0x307F, 0x3057, 0x3091, 0x3072, 0x3082, 0x305B, 0x3059,
};
// イロハニホヘトチリヌルヲワカヨタレソツネナラムウヰノオクヤマケフコエテアサキユメミシヱヒモセス
const UniChar listStyleMap_KatakanaIroha[47] = {
    0x30A4, 0x30ED, 0x30CF, 0x30CB, 0x30DB, 0x30D8, 0x30C8, 0x30C1, 0x30EA, 0x30CC, 0x30EB, 0x30F2,
    0x30EF, 0x30AB, 0x30E8, 0x30BF, 0x30EC, 0x30BD, 0x30C4, 0x30CD, 0x30CA, 0x30E9, 0x30E0, 0x30A6,
    0x30F0, 0x30CE, 0x30AA, 0x30AF, 0x30E4, 0x30DE, 0x30B1, 0x30D5, 0x30B3, 0x30A8, 0x30C6, 0x30A2,
    0x30B5, 0x30AD, 0x30E6, 0x30E1, 0x30DF, 0x30B7, 0x30F1, 0x30D2, 0x30E2, 0x30BB, 0x30B9,
};
// ivxlcdm
const UniChar listStyleMap_LowerRoman[7] = {
    0x0069, 0x0076, 0x0078, 0x006C, 0x0063, 0x0064, 0x006D,
};
// IVXLCDM
const UniChar listStyleMap_UpperRoman[7] = {
    0x0049, 0x0056, 0x0058, 0x004C, 0x0043, 0x0044, 0x004D,
};
// אבגדהוזחטיכלמנסעפצקרשת
const UniChar listStyleMap_Hebrew[22] = {
    0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7, 0x05D8, 0x05D9, 0x05DB,
    0x05DC, 0x05DE, 0x05E0, 0x05E1, 0x05E2, 0x05E4, 0x05E6, 0x05E7, 0x05E8, 0x05E9, 0x05EA,
};
// Units 1 to 9, tens, hundreds, thousands, ten thousand.
const UniChar listStyleMap_Georgian[37] = {
    0x10D0, 0x10D1, 0x10D2, 0x10D3, 0x10D4, 0x10D5, 0x10D6, 0x10F1, 0x10D7, 0x10D8, 0x10D9, 0x10DA, 0x10DB,
    0x10DC, 0x10F2, 0x10DD, 0x10DE, 0x10DF, 0x10E0, 0x10E1, 0x10E2, 0x10E3, 0x10F3, 0x10E4, 0x10E5, 0x10E6,
    0x10E7, 0x10E8, 0x10E9, 0x10EA, 0x10EB, 0x10EC, 0x10ED, 0x10EE, 0x10F4, 0x10F5, 0x10EF,
};
// 一二三四五六七八九十
const UniChar listStyleMap_CJKIdeographic[10] = {
    0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D, 0x5341,
};

// The length is deduced from the array type, so the radix passed to MapNumber follows the table
// when letters are added or removed. A plain pointer does not match the parameter and fails to
// compile.
template <size_t N>
constexpr long CountOf(const UniChar (&)[N]) {
    return static_cast<long>(N);
}

// The unit arrays built here carry no terminating zero, so the count has to go along with the
// pointer.
UniChar* NewFromUnits(const UniChar* units, long count) { return UnicodeText::NewUniCharString(units, count); }

// Writes the letters of an additive numbering (Georgian, Armenian): one letter per non-zero
// decimal digit, from the highest position down.
template <typename LetterFn>
UniChar* Additive(long number, LetterFn letter) {
    // Five positions give at most five letters, so eight units are enough. The loop looks at five
    // decimal digits only and anything above 99999 would lose its leading part, which is why the
    // callers check the range first.
    UniChar units[8];
    long count = 0;
    long divisor = 10000;
    for (int position = 4; position >= 0; --position, divisor /= 10) {
        const long digit = (number / divisor) % 10;
        // A zero digit writes nothing, because each letter already carries its position: 1250
        // calls letter with (3, 1), (2, 2) and (1, 5). The number 0 would give no letters at all.
        if (digit) units[count++] = letter(position, digit);
    }
    return NewFromUnits(units, count);
}

}  // namespace

// Also the fallback of the other styles for numbers they cannot write. The leading zero pads
// single digits only: 7 becomes "07" and -7 becomes "-07", while 0 stays "0" and 10 stays "10".
UniChar* UnicodeText::DecimalNumber(long number, Boolean leadingZero) {
    char text[32];
    if (leadingZero && number >= 1 && number <= 9)
        std::snprintf(text, sizeof text, "0%ld", number);
    else if (leadingZero && number <= -1 && number >= -9)
        std::snprintf(text, sizeof text, "-0%ld", -number);
    else
        std::snprintf(text, sizeof text, "%ld", number);
    return NewUniCharString(text, -1);
}

// Numbers in the manner of spreadsheet columns: there is no zero letter, so after the last letter
// comes the first one doubled. With 26 letters, 26 gives "z", 27 gives "aa" and 703 gives "aaa".
// Zero and negative numbers have no such form and are written in decimal.
UniChar* UnicodeText::MapNumber(const UniChar* alphabet, long count, long number) {
    if (!alphabet || count < 1 || number < 1) return DecimalNumber(number);
    // Bijective base k: at most 64 letters for any long, even with k = 2.
    UniChar units[64];
    // The lowest letter is found first, so the buffer is filled from its end and the text begins
    // at start.
    long start = 64;
    while (number > 0 && start > 0) {
        // Taking one off before the division shifts the digits 1 to count onto the table indexes 0
        // to count - 1. For 28 with 26 letters: 27 % 26 = 1 gives "b", 27 / 26 = 1 remains, which
        // becomes 0 and gives "a", so the result is "ab". Without this step 26 would come out as
        // "a" plus the first letter.
        --number;
        units[--start] = alphabet[number % count];
        number /= count;
    }
    return NewFromUnits(units + start, 64 - start);
}

// Writes the thousands by repetition, then the hundreds, tens and ones by one common pattern: 1994
// becomes M, CM, XC, IV. The letters table must hold seven entries. The longest text in the
// accepted range is that of 2888, with 14 letters, so a higher limit has to be checked against the
// 16 units.
UniChar* UnicodeText::RomanNumber(const UniChar* letters, long number) {
    if (!letters || number < 1 || number > 3000) return DecimalNumber(number);
    // letters: one, five, ten, fifty, hundred, five hundred, thousand.
    UniChar units[16];
    long count = 0;
    for (long m = number / 1000; m > 0; --m) units[count++] = letters[6];
    long rest = number % 1000;
    for (int decade = 2; decade >= 0; --decade) {
        long divisor = decade == 2 ? 100 : decade == 1 ? 10 : 1;
        const long digit = rest / divisor;
        rest %= divisor;
        // The table alternates ones and fives, so each decade starts two entries after the one
        // below. The "ten" of a decade is the "one" of the next; for the hundreds it is
        // letters[6], the last entry.
        const UniChar one = letters[2 * decade];
        const UniChar five = letters[2 * decade + 1];
        const UniChar ten = letters[2 * decade + 2];
        if (digit == 9) {
            units[count++] = one;
            units[count++] = ten;
        } else if (digit == 4) {
            units[count++] = one;
            units[count++] = five;
        } else {
            // Covers 0 to 3 and 5 to 8: 7 gives five, one, one, and 0 writes nothing.
            if (digit >= 5) units[count++] = five;
            for (long i = 0; i < digit % 5; ++i) units[count++] = one;
        }
    }
    return NewFromUnits(units, count);
}

UniChar* UnicodeText::LowerLatinNumber(long number) {
    return MapNumber(listStyleMap_LowerLatin, CountOf(listStyleMap_LowerLatin), number);
}

UniChar* UnicodeText::UpperLatinNumber(long number) {
    return MapNumber(listStyleMap_UpperLatin, CountOf(listStyleMap_UpperLatin), number);
}

// The table has 24 letters because it leaves out the final sigma (03C2), so the doubled letters
// start at 25.
UniChar* UnicodeText::LowerGreekNumber(long number) {
    return MapNumber(listStyleMap_LowerGreek, CountOf(listStyleMap_LowerGreek), number);
}

UniChar* UnicodeText::HiraganaNumber(long number) {
    return MapNumber(listStyleMap_Hiragana, CountOf(listStyleMap_Hiragana), number);
}

UniChar* UnicodeText::KatakanaNumber(long number) {
    return MapNumber(listStyleMap_Katakana, CountOf(listStyleMap_Katakana), number);
}

UniChar* UnicodeText::HiraganaIrohaNumber(long number) {
    return MapNumber(listStyleMap_HiraganaIroha, CountOf(listStyleMap_HiraganaIroha), number);
}

UniChar* UnicodeText::KatakanaIrohaNumber(long number) {
    return MapNumber(listStyleMap_KatakanaIroha, CountOf(listStyleMap_KatakanaIroha), number);
}

UniChar* UnicodeText::LowerRomanNumber(long number) { return RomanNumber(listStyleMap_LowerRoman, number); }

UniChar* UnicodeText::UpperRomanNumber(long number) { return RomanNumber(listStyleMap_UpperRoman, number); }

UniChar* UnicodeText::GeorgianNumber(long number) {
    // The upper limit comes from the table: 10000 uses its last entry, index 9 * 4 + 1 - 1 = 36,
    // and 20000 would read past the end.
    if (number < 1 || number > 19999) return DecimalNumber(number);
    // Each position owns nine consecutive entries, and digit is never 0 here. For 1250 the indexes
    // are 27, 19 and 13.
    return Additive(number, [](int position, long digit) { return listStyleMap_Georgian[9 * position + digit - 1]; });
}

UniChar* UnicodeText::ArmenianNumber(long number) {
    if (number < 1 || number > 9999) return DecimalNumber(number);
    // The letters are computed, as the Armenian capitals follow each other in Unicode in numeric
    // order: 1 gives 0531 and the 9 of 9000 gives 0530 + 27 + 9 = 0554. Up to 9999 the
    // ten-thousands digit is always 0, so position 4 never asks for a letter.
    return Additive(number,
                    [](int position, long digit) { return static_cast<UniChar>(0x0530 + 9 * position + digit); });
}

UniChar* UnicodeText::HebrewNumber(long number) {
    if (number < 1 || number > 100) return DecimalNumber(number);
    UniChar units[2];
    long count = 0;
    if (number <= 10) {
        units[count++] = listStyleMap_Hebrew[number - 1];
    } else if (number == 15 || number == 16) {
        // Written as nine plus six and nine plus seven: ten plus five or six would spell a name of God.
        units[count++] = listStyleMap_Hebrew[8];
        // The index is one less than the value: 15 takes index 5, the letter for six, and 16 takes
        // index 6, the letter for seven.
        units[count++] = listStyleMap_Hebrew[number - 10];
    } else {
        // The tens follow the nine units in the table, so 10 sits at index 9 and 100 at index 18.
        // 42 takes index 12 for forty, then index 1 for two; round tens are a single letter.
        units[count++] = listStyleMap_Hebrew[8 + number / 10];
        if (number % 10) units[count++] = listStyleMap_Hebrew[number % 10 - 1];
    }
    return NewFromUnits(units, count);
}

// Writes the tens digit, the sign for ten and the ones digit, at most three units.
UniChar* UnicodeText::CJKIdeographicNumber(long number) {
    if (number < 1 || number > 99) return DecimalNumber(number);
    const UniChar ten = listStyleMap_CJKIdeographic[9];
    UniChar units[3];
    long count = 0;
    const long tens = number / 10;
    const long ones = number % 10;
    // A single ten is written without a digit before it: 15 is ten, five, while 42 is four, ten,
    // two. Round tens end with the sign for ten, as no zero is written.
    if (tens > 1) units[count++] = listStyleMap_CJKIdeographic[tens - 1];
    if (tens >= 1) units[count++] = ten;
    if (ones) units[count++] = listStyleMap_CJKIdeographic[ones - 1];
    return NewFromUnits(units, count);
}
