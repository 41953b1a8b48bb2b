/*
 * Checks the list-marker formatters of UnicodeText and the named counters of Counter against
 * written-out results. A formatter turns a number into a string of UTF-16 units, and a number its
 * style cannot express comes back in decimal digits. Counter keeps its entries in a linked list in
 * the order in which names were first added, and holds their values within 32 bits. The U16 and
 * Text helpers carry names into and out of it as UTF-16.
 */
#include "foundation/Counter.h"
#include "foundation/UnicodeText.h"
#include "tests/foundation/UTF16.h"

#include <gtest/gtest.h>

#include <string>

// The alphabetic styles count without a zero digit: 26 is "z", 27 is "aa", 702 is 26 times 26 plus
// 26 and so "zz", and 703 needs a third letter. The other alphabets differ in length: 24 letters
// for Greek, 48 for hiragana and katakana, 47 for iroha.
TEST(UnicodeTextMarkers, FormatsEveryListStyle) {
    using Format = UniChar* (*)(long);
    struct Case {
        const char* style;
        // A pointer to the formatter, so that one loop can run every style.
        Format format;
        long number;
        std::u16string expected;
    };
    // Several styles are tried at their last number and at the one after it: 3000 for Roman, 19999
    // for Georgian, 9999 for Armenian, 100 for Hebrew and 99 for the ideographic style. Hebrew 15
    // and 16 are built as 9 plus 6 and 9 plus 7 instead of starting from 10, and the ideographic
    // 10 has no "one" in front.
    const Case cases[] = {
        {"lower-latin", UnicodeText::LowerLatinNumber, 1, u"a"},
        {"lower-latin", UnicodeText::LowerLatinNumber, 26, u"z"},
        {"lower-latin", UnicodeText::LowerLatinNumber, 27, u"aa"},
        {"lower-latin", UnicodeText::LowerLatinNumber, 52, u"az"},
        {"lower-latin", UnicodeText::LowerLatinNumber, 53, u"ba"},
        {"lower-latin", UnicodeText::LowerLatinNumber, 702, u"zz"},
        {"lower-latin", UnicodeText::LowerLatinNumber, 703, u"aaa"},
        {"lower-latin", UnicodeText::LowerLatinNumber, 0, u"0"},
        {"lower-latin", UnicodeText::LowerLatinNumber, -3, u"-3"},
        {"upper-latin", UnicodeText::UpperLatinNumber, 28, u"AB"},
        {"lower-greek", UnicodeText::LowerGreekNumber, 1, u"α"},
        {"lower-greek", UnicodeText::LowerGreekNumber, 24, u"ω"},
        {"lower-greek", UnicodeText::LowerGreekNumber, 25, u"αα"},
        {"lower-greek", UnicodeText::LowerGreekNumber, 18, u"σ"},  // no final sigma
        {"hiragana", UnicodeText::HiraganaNumber, 1, u"あ"},
        {"hiragana", UnicodeText::HiraganaNumber, 49, u"ああ"},
        {"katakana", UnicodeText::KatakanaNumber, 48, u"ン"},
        {"hiragana-iroha", UnicodeText::HiraganaIrohaNumber, 3, u"は"},
        {"hiragana-iroha", UnicodeText::HiraganaIrohaNumber, 48, u"いい"},
        {"katakana-iroha", UnicodeText::KatakanaIrohaNumber, 47, u"ス"},
        {"lower-roman", UnicodeText::LowerRomanNumber, 4, u"iv"},
        {"lower-roman", UnicodeText::LowerRomanNumber, 14, u"xiv"},
        {"upper-roman", UnicodeText::UpperRomanNumber, 4, u"IV"},
        {"upper-roman", UnicodeText::UpperRomanNumber, 9, u"IX"},
        {"upper-roman", UnicodeText::UpperRomanNumber, 40, u"XL"},
        {"upper-roman", UnicodeText::UpperRomanNumber, 444, u"CDXLIV"},
        {"upper-roman", UnicodeText::UpperRomanNumber, 1999, u"MCMXCIX"},
        {"upper-roman", UnicodeText::UpperRomanNumber, 3000, u"MMM"},
        {"upper-roman", UnicodeText::UpperRomanNumber, 3001, u"3001"},
        {"upper-roman", UnicodeText::UpperRomanNumber, 0, u"0"},
        {"georgian", UnicodeText::GeorgianNumber, 1, u"\u10D0"},
        {"georgian", UnicodeText::GeorgianNumber, 8, u"\u10F1"},
        {"georgian", UnicodeText::GeorgianNumber, 10, u"\u10D8"},
        {"georgian", UnicodeText::GeorgianNumber, 1999, u"\u10E8\u10E7\u10DF\u10D7"},
        {"georgian", UnicodeText::GeorgianNumber, 10000, u"\u10EF"},
        {"georgian", UnicodeText::GeorgianNumber, 19999, u"\u10EF\u10F5\u10E7\u10DF\u10D7"},
        {"georgian", UnicodeText::GeorgianNumber, 20000, u"20000"},
        {"armenian", UnicodeText::ArmenianNumber, 1, u"\u0531"},
        {"armenian", UnicodeText::ArmenianNumber, 10, u"\u053A"},
        {"armenian", UnicodeText::ArmenianNumber, 1984, u"\u054C\u054B\u0541\u0534"},
        {"armenian", UnicodeText::ArmenianNumber, 9999, u"\u0554\u054B\u0542\u0539"},
        {"armenian", UnicodeText::ArmenianNumber, 10000, u"10000"},
        {"hebrew", UnicodeText::HebrewNumber, 1, u"א"},
        {"hebrew", UnicodeText::HebrewNumber, 10, u"י"},
        {"hebrew", UnicodeText::HebrewNumber, 11, u"יא"},
        {"hebrew", UnicodeText::HebrewNumber, 15, u"טו"},
        {"hebrew", UnicodeText::HebrewNumber, 16, u"טז"},
        {"hebrew", UnicodeText::HebrewNumber, 20, u"כ"},
        {"hebrew", UnicodeText::HebrewNumber, 99, u"צט"},
        {"hebrew", UnicodeText::HebrewNumber, 100, u"ק"},
        {"hebrew", UnicodeText::HebrewNumber, 101, u"101"},
        {"cjk-ideographic", UnicodeText::CJKIdeographicNumber, 7, u"七"},
        {"cjk-ideographic", UnicodeText::CJKIdeographicNumber, 10, u"十"},
        {"cjk-ideographic", UnicodeText::CJKIdeographicNumber, 11, u"十一"},
        {"cjk-ideographic", UnicodeText::CJKIdeographicNumber, 20, u"二十"},
        {"cjk-ideographic", UnicodeText::CJKIdeographicNumber, 99, u"九十九"},
        {"cjk-ideographic", UnicodeText::CJKIdeographicNumber, 100, u"100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.number);
        EXPECT_EQ(Take(c.format(c.number)), c.expected);
    }
}

// The extra zero goes only to a single digit other than 0, and behind the minus sign: -7 becomes
// "-07".
TEST(UnicodeTextMarkers, DecimalWithAndWithoutLeadingZero) {
    struct Case {
        long number;
        bool leadingZero;
        std::u16string expected;
    };
    // The last row is the lowest 32-bit value. Its positive counterpart does not fit in 32 bits,
    // so negating it in that width would overflow.
    const Case cases[] = {
        {7, true, u"07"},
        {0, true, u"0"},
        {-7, true, u"-07"},
        {12, true, u"12"},
        {12, false, u"12"},
        {7, false, u"7"},
        {-2147483647L - 1, false, u"-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(Take(UnicodeText::DecimalNumber(c.number, c.leadingZero)), c.expected);
    }
    const U16 binary(u"01");
    // The two symbols count as 1 and 2, so 7 is 4 plus 2 plus 1, three times the first symbol.
    EXPECT_EQ(Take(UnicodeText::MapNumber(binary, 2, 7)), u"000");  // bijective: 1 0, 2 1, 3 00, 6 11, 7 000
    // With no symbols to count in, the number falls back to decimal.
    EXPECT_EQ(Take(UnicodeText::MapNumber(binary, 0, 6)), u"6");
}

// Add returns the value the counter then holds. Adding a name again sets its value without making
// a second entry.
TEST(Counter, AddsSetsAndIncrementsNamedCountersInOrder) {
    Counter counters;
    EXPECT_EQ(counters.Add(U16(u"chapter"), 1), 1);
    EXPECT_EQ(counters.Add(U16(u"section"), 5), 5);
    counters.Increment(U16(u"section"), 2);
    EXPECT_EQ(counters.GetValue(U16(u"section")), 7);
    EXPECT_EQ(counters.Add(U16(u"chapter"), 10), 10);  // reset keeps its place
    // Stops the test on an empty list, since the lines below dereference the first entry.
    ASSERT_NE(counters.First(), nullptr);
    EXPECT_EQ(Text(counters.First()->name), u"chapter");
    EXPECT_EQ(counters.First()->value, 10);
    EXPECT_EQ(Text(counters.First()->next->name), u"section");
    // The list ends after two entries, which shows that the second Add of "chapter" appended
    // nothing.
    EXPECT_EQ(counters.First()->next->next, nullptr);

    counters.Increment(U16(u"figure"), 1);  // names not in the set create nothing
    counters.SetValue(U16(u"figure"), 3);
    EXPECT_EQ(counters.FindCounter(U16(u"figure")), nullptr);
    // A missing counter reads as 0, just like one whose value is 0; FindCounter tells them apart.
    EXPECT_EQ(counters.GetValue(U16(u"figure")), 0);
    EXPECT_EQ(counters.FindCounter(U16(u"Chapter")), nullptr);  // names compare exactly
    counters.SetValue(U16(u"chapter"), -4);
    EXPECT_EQ(counters.GetValue(U16(u"chapter")), -4);
}

// Values stop at the ends of the 32-bit range instead of wrapping to the other sign.
TEST(Counter, ValuesSaturateAtTheEndsOfTheRange) {
    Counter counters;
    counters.Add(U16(u"n"), 2147483647);
    counters.Increment(U16(u"n"), 1000);
    EXPECT_EQ(counters.GetValue(U16(u"n")), 2147483647);
    // The 1000 that did not fit is forgotten, so one step down starts from the limit itself.
    counters.Increment(U16(u"n"), -1);
    EXPECT_EQ(counters.GetValue(U16(u"n")), 2147483646);
    counters.SetValue(U16(u"n"), -2147483647);
    // Four too many: the sum would be -2147483652, and it stops at -2147483648.
    counters.Increment(U16(u"n"), -5);
    EXPECT_EQ(counters.GetValue(U16(u"n")), -2147483647L - 1);
    // The value must be limited before it is narrowed, as the low 32 bits of 2 to the power of 40
    // are all zero.
    EXPECT_EQ(counters.Add(U16(u"m"), 1L << 40), 2147483647);
}
