/*
 * Checks the UnicodeText functions that work on zero-terminated strings of 16-bit units:
 * conversion to and from UTF-8, Latin-1, Str255 and named charsets, then searching, comparing,
 * case mapping, editing and menu titles. Many tests are tables of input and expected result, run
 * row by row under SCOPED_TRACE so that a failure names its row. Literals enter through U16, and
 * results are turned back into std::u16string by Text or Take before they are compared. The
 * editing test runs as one chain, each step working on the string the step before it left, so its
 * steps cannot be reordered.
 */
#include "foundation/UnicodeText.h"
#include "tests/foundation/UTF16.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The size is that of the whole buffer in bytes, terminator included, while the returned count
// leaves the terminator out. For "€" the call returns 3, and byte 3 must be the zero.
std::string ToUTF8(std::u16string_view text, long size = 64) {
    U16 units(text);
    std::vector<char> buffer(static_cast<size_t>(size));
    const long written = UnicodeText::UniCharToUTF8(units, units.size(), buffer.data(), size);
    EXPECT_EQ(buffer[static_cast<size_t>(written)], 0);
    return std::string(buffer.data(), static_cast<size_t>(written));
}

// Here the maximum counts units without the terminator, the opposite of the size in ToUTF8, so the
// buffer is one unit larger than the maximum passed on.
std::u16string FromUTF8(const std::string& bytes, long maximum = 64) {
    std::vector<UniChar> buffer(static_cast<size_t>(maximum) + 1);
    const long written =
        UnicodeText::UTF8ToUniChar(bytes.data(), static_cast<long>(bytes.size()), buffer.data(), maximum);
    EXPECT_EQ(buffer[static_cast<size_t>(written)], 0);
    return Text(buffer.data());
}

}  // namespace

TEST(UnicodeText, EncodesUTF8WithSurrogatePairsAsFourBytes) {
    struct Case {
        std::u16string text;
        std::string expected;
    };
    const Case cases[] = {
        {u"A", "A"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},  // the pair D83D DE00
        {u"a\U0001F44Db",
         "a\xF0\x9F\x91\x8D"
         "b"},
        {std::u16string(1, char16_t(0xD83D)) + u"x", "?x"},  // a lone high surrogate
        {std::u16string(1, char16_t(0xDE00)), "?"},          // a lone low surrogate
        {u"\uFFFD", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ToUTF8(c.text), c.expected);
    }
}

// Output ends at the last whole character that leaves room for the terminator, so a small buffer
// never ends in half a sequence.
TEST(UnicodeText, UTF8EncodingStopsBeforeACharacterThatWouldNotFit) {
    EXPECT_EQ(ToUTF8(u"ab\u20AC", 5), "ab");  // € needs 3 bytes and the terminator one more
    EXPECT_EQ(ToUTF8(u"ab\u20AC", 6), "ab\xE2\x82\xAC");
    // The emoji alone would fill all four bytes and leave none for the terminator, so nothing is
    // written; five is the least size that takes it.
    EXPECT_EQ(ToUTF8(u"\U0001F600", 4), "");
    char buffer[8];
    // The second argument limits the units read: "c" stays out although the buffer has room for
    // it.
    EXPECT_EQ(UnicodeText::UniCharToUTF8(U16(u"abc"), 2, buffer, 8), 2);
    EXPECT_STREQ(buffer, "ab");
}

// Ill-formed input is dropped without a replacement character, while the encoder writes "?" for a
// lone surrogate. Decoding goes on with the next usable byte.
TEST(UnicodeText, DecodesUTF8AndDropsWhatIsNotWellFormed) {
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    // The rejected sequences have the right bit pattern but a forbidden value: ED A0 80 would give
    // U+D800, E0 80 AF would give 0x2F in three bytes where one is enough, and F4 90 80 80 would
    // give 0x110000, one past the last code point.
    const Case cases[] = {
        {"\xC3\xA9", u"\u00E9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xED\xA0\x80", u""},  // an encoded surrogate
        {"\xEF\xBF\xBE"
         "a\xEF\xBF\xBF",
         u"a"},             // U+FFFE and U+FFFF
        {"\xC0\x80", u""},  // over-long zero
        {"\xC0\xAF", u""},  // over-long "/"
        {"\xE0\x80\xAF", u""},
        {"\xF0\x82\x82\xAC", u""},  // over-long €
        {"\xF4\x90\x80\x80", u""},  // beyond U+10FFFF
        {"\x80"
         "A",
         u"A"},  // a stray continuation byte loses only itself
        {"\xC3"
         "A",
         u"A"},
        {"a\xE2\x82", u"a"},  // the text ends inside a sequence
        {"x\xFFy", u"xy"},
        {"ab\0cd", u"ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FromUTF8(c.bytes), c.expected);
    }
    // The maximum cuts plain text at exactly three units. In the next check "ab" leaves one unit
    // free and the emoji needs two, so the pair is left out as a whole.
    EXPECT_EQ(FromUTF8("abcdef", 3), u"abc");
    EXPECT_EQ(FromUTF8("ab\xF0\x9F\x98\x80", 3), u"ab");  // no room for both halves of the pair
}

TEST(UnicodeText, UTF8RoundTripsKeepEveryCharacter) {
    const std::string samples[] = {
        "plain ASCII",
        "caf\xC3\xA9 \xE2\x82\xAC 5",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",                          // 日本語
        "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xB3\xEF\xB8\x8F",  // emoji, with a variation selector
        "\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",                             // first and last supplementary characters
    };
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        // A length of -1 means that the source is measured up to its zero byte.
        UniChar* units = UnicodeText::NewUniCharStringFromUTF8(sample.c_str(), -1);
        ASSERT_NE(units, nullptr);
        char* back = UnicodeText::UnicodeToUTF8(units);
        EXPECT_EQ(std::string(back), sample);
        std::free(back);
        // The system script is UTF-8, so this conversion must give the same bytes as
        // UnicodeToUTF8. Both char results are released with std::free, the unit string with
        // FreeUniCharString.
        char* system = UnicodeText::UnicodeToSystem(units);
        EXPECT_EQ(std::string(system), sample);
        std::free(system);
        UnicodeText::FreeUniCharString(units);
    }
    EXPECT_EQ(UnicodeText::UnicodeToUTF8(nullptr), nullptr);
}

// A Str255 keeps its length in byte 0 and at most 255 bytes of text after it. That length counts
// UTF-8 bytes, not characters, so the cut has to respect sequence boundaries.
TEST(UnicodeText, SystemScriptIsUTF8AndStr255CutsOnCharacterBoundaries) {
    EXPECT_STREQ(UnicodeText::GetSystemScript(), "UTF-8");
    Str255 out;
    Boolean replaced = false;
    UnicodeText::UnicodeToStr255(U16(u"na\u00EFve"), out, &replaced);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "na\xC3\xAFve");
    EXPECT_FALSE(replaced);
    std::u16string emoji;
    // 70 emoji make 280 bytes, more than the 255 that a length byte can express.
    for (int i = 0; i < 70; ++i) emoji += u"\U0001F600";
    UnicodeText::UnicodeToStr255(U16(emoji), out, &replaced);
    EXPECT_EQ(out[0], 252);  // 63 emoji; a 64th would need bytes 253 to 256
    // The unpaired surrogate has no UTF-8 form. It comes out as "?", and the flag reports the
    // loss; the é before it converts normally.
    UnicodeText::UnicodeToStr255(U16(u"\u00E9" + std::u16string(1, char16_t(0xD800))), out, &replaced);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "\xC3\xA9?");

    // This overload takes a unit count and no flag. Its result is read back on the next lines,
    // then emptied by setting only the length byte.
    UnicodeText::UnicodeToStr255(U16(u"abcdef"), 3, out);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(Take(UnicodeText::Str255ToUnicode(out)), u"abc");
    out[0] = 0;
    // An empty Str255 gives an allocated empty string here, whereas NewUniCharString returns null
    // for one.
    UniChar* empty = UnicodeText::Str255ToUnicode(out);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Take(empty), u"");
    EXPECT_EQ(Take(UnicodeText::SystemToUnicode("\xE2\x82\xAC!", -1)), u"€!");
    EXPECT_EQ(Take(UnicodeText::SystemToUnicode(nullptr, 4)), u"");
    char buffer[4];
    // One "€" and the terminator fill the four bytes, so the second "€" is dropped and 3 is
    // returned.
    EXPECT_EQ(UnicodeText::UnicodeToSystem(U16(u"\u20AC\u20AC"), -1, buffer, sizeof buffer), 3);
    // Without a buffer the function returns a new string, and for empty text that is null, so
    // callers must expect null for more than null input.
    EXPECT_EQ(UnicodeText::UnicodeToSystem(U16(u""), -1), nullptr);
    // The leading 4 counts bytes: "c", "a" and the two bytes of "é".
    Str255 pascal = {4, 'c', 'a', 0xC3, 0xA9};
    char* utf8 = UnicodeText::Str255ToUTF8(pascal);
    EXPECT_STREQ(utf8, "ca\xC3\xA9");
    std::free(utf8);
}

TEST(UnicodeText, StaticBufferHolds2040Units) {
    const std::string long3000(3000, 'q');
    // Only 2040 of the 3000 characters arrive, and the rest is dropped without an error. The
    // length is read before the next static conversion, which may reuse the buffer. The results
    // here are not freed.
    UniChar* units = UnicodeText::SystemToUnicodeStatic(long3000.c_str());
    EXPECT_EQ(UnicodeText::UniCharStringLength(units), 2040);
    EXPECT_EQ(Text(UnicodeText::SystemToUnicodeStatic(nullptr)), u"");
    Str255 pascal = {3, 'a', 'b', 'c'};
    EXPECT_EQ(Text(UnicodeText::Str255ToUnicodeStatic(pascal)), u"abc");
}

// In Latin-1 each byte is the unit of the same value, so widening cannot fail; narrowing writes
// "?" for what lies above 0xFF.
TEST(UnicodeText, Latin1ConversionsWidenAndReplaceWhatDoesNotFit) {
    EXPECT_EQ(Take(UnicodeText::NewUniCharString("caf\xE9", -1)), u"café");
    EXPECT_EQ(UnicodeText::NewUniCharString(static_cast<const char*>(nullptr), 3), nullptr);
    // An explicit length of 0 gives null, but an empty string measured with -1 gives an allocated
    // empty string, as the next lines check.
    EXPECT_EQ(UnicodeText::NewUniCharString("abc", 0), nullptr);
    UniChar* empty = UnicodeText::NewUniCharString("", -1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Take(empty), u"");
    char buffer[8];
    // Four bytes result from five units, because the surrogate pair becomes a single "?". The
    // limit of 7 leaves the terminator out, which is why the buffer has 8 bytes; ten letters
    // therefore return 7.
    EXPECT_EQ(UnicodeText::UniCharToLatin1(U16(u"\u00E9\u20AC\U0001F600z"), -1, buffer, 7), 4);
    EXPECT_STREQ(buffer, "\xE9??z");
    EXPECT_EQ(UnicodeText::UniCharToLatin1(U16(u"abcdefghij"), -1, buffer, 7), 7);
    // U+0100 is the first value that does not fit into one byte.
    char* c = UnicodeText::UnicodeToCString(U16(u"ab\u0100"));
    EXPECT_STREQ(c, "ab?");
    std::free(c);
    EXPECT_EQ(UnicodeText::UnicodeToCString(U16(u"ab"), 0), nullptr);
}

TEST(UnicodeText, CreationCopiesDropsZerosAndSwapsBigEndian) {
    EXPECT_EQ(Take(UnicodeText::NewUniCharString(UniChar(0x263A))), u"☺");
    Str255 pascal = {2, 'h', 'i'};
    EXPECT_EQ(Take(UnicodeText::NewUniCharString(pascal)), u"hi");
    pascal[0] = 0;
    EXPECT_EQ(UnicodeText::NewUniCharString(pascal), nullptr);
    const UniChar withZeros[] = {'a', 0, 'b', 0, 'c', 0};
    // The count of 5 covers a, 0, b, 0, c. With true the zeros are removed and the letters close
    // up; with false they stay, and the result reads as "a". With -1 the source ends at its first
    // zero, so dropping zeros has nothing left to join.
    EXPECT_EQ(Take(UnicodeText::NewUniCharString(withZeros, 5, true)), u"abc");
    EXPECT_EQ(Take(UnicodeText::NewUniCharString(withZeros, 5, false)), u"a");
    EXPECT_EQ(Take(UnicodeText::NewUniCharString(withZeros, -1, true)), u"a");
    const unsigned char bigEndian[] = {0x00, 'A', 0x20, 0xAC, 0, 0};
    UniChar native[3];
    // The bytes are copied as they are, in big-endian order whatever the machine. The function has
    // to turn them into native units, 20 AC into 0x20AC.
    std::memcpy(native, bigEndian, sizeof native);
    EXPECT_EQ(Take(UnicodeText::NewUniCharStringNative(native, 2)), u"A€");
}

TEST(UnicodeText, NamedCharsetsDecodeThroughTheDecoder) {
    struct Case {
        const char* charset;
        std::string bytes;
        std::u16string expected;
    };
    // The same two bytes C3 A9 are one character in UTF-8 and two in ISO-8859-1, so these rows
    // show that the name really selects the decoder. The second row checks that a leading space
    // and quote are skipped and that the hyphen may be absent.
    const Case cases[] = {
        {"UTF-8", "\xC3\xA9\xF0\x9F\x98\x80", u"é\U0001F600"},
        {" \"utf8", "\xC3\xA9", u"é"},
        {"ISO-8859-1", "\xC3\xA9", u"Ã©"},
        {"windows-1252", "\x80", u"€"},
        {"Shift_JIS", "\x82\xA0", u"あ"},
        {"no-such-charset", "\xE9", u"é"},  // unknown names mean ISO-8859-1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(Take(UnicodeText::NewUniCharString(c.bytes.c_str(), static_cast<long>(c.bytes.size()), c.charset)),
                  c.expected);
    }
    // A null charset is accepted and E9 decodes as it does in ISO-8859-1, but null bytes give null
    // whatever the charset.
    EXPECT_EQ(Take(UnicodeText::NewUniCharString("\xE9", 1, nullptr)), u"é");
    EXPECT_EQ(UnicodeText::NewUniCharString(nullptr, 3, "UTF-8"), nullptr);
}

// Results are unit indexes, or -1 when nothing is found. "World" starts at 6 and needs units 6 to
// 10, so a text length of 10 is one too short for it.
TEST(UnicodeText, SearchesByUnitWithOptionalCaseFolding) {
    const U16 text(u"Hello World");
    EXPECT_EQ(UnicodeText::Contains(text, U16(u"World")), 6);
    EXPECT_EQ(UnicodeText::Contains(text, U16(u"world")), -1);
    EXPECT_EQ(UnicodeText::Contains(text, U16(u"WORLD"), true), 6);
    EXPECT_EQ(UnicodeText::Contains(text, 10, U16(u"World")), -1);  // would end past 10 units
    EXPECT_EQ(UnicodeText::Contains(text, U16(u"")), -1);
    EXPECT_EQ(UnicodeText::Contains(text, "lo W"), 3);
    EXPECT_EQ(UnicodeText::Contains(U16(u"caf\u00E9"), "\xE9"), 3);  // 8-bit needles widen as Latin-1
    EXPECT_EQ(UnicodeText::Contains("xxHELLO", U16(u"hello"), true), 2);
    EXPECT_EQ(UnicodeText::Contains(static_cast<const UniChar*>(nullptr), U16(u"a")), -1);
    EXPECT_EQ(UnicodeText::UniCharStrChr(text, 'W'), static_cast<const UniChar*>(text) + 6);
    // Unlike strchr, a search for zero does not find the terminator.
    EXPECT_EQ(UnicodeText::UniCharStrChr(text, 0), nullptr);

    // Empty needles are treated differently by each function: Contains never finds one here,
    // BeginsWith accepts one only for an empty text, and EndsWith accepts one after "abc". Two
    // nulls match in both prefix and suffix tests, one null does not.
    EXPECT_FALSE(UnicodeText::BeginsWith(U16(u"abc"), U16(u"")));
    EXPECT_TRUE(UnicodeText::BeginsWith(U16(u""), U16(u"")));
    EXPECT_TRUE(UnicodeText::BeginsWith(U16(u"abc"), U16(u"AB"), true));
    EXPECT_FALSE(UnicodeText::BeginsWith(U16(u"ab"), U16(u"abc")));
    EXPECT_TRUE(UnicodeText::BeginsWith(nullptr, nullptr));
    EXPECT_FALSE(UnicodeText::BeginsWith(U16(u"a"), nullptr));
    EXPECT_TRUE(UnicodeText::EndsWith(U16(u"abc"), U16(u"")));
    EXPECT_TRUE(UnicodeText::EndsWith(U16(u"abc"), U16(u"BC"), true));
    EXPECT_FALSE(UnicodeText::EndsWith(U16(u"abc"), U16(u"BC")));
    EXPECT_FALSE(UnicodeText::EndsWith(U16(u"bc"), U16(u"abc")));
    EXPECT_FALSE(UnicodeText::EndsWith(U16(u"abc"), nullptr));
    EXPECT_TRUE(UnicodeText::EndsWith(nullptr, nullptr));
}

TEST(UnicodeText, ContainsWordFindsWholeItems) {
    struct Case {
        std::u16string text;
        std::u16string word;
        UniChar separator;
        bool ignoreCase;
        bool expected;
    };
    // A separator of 0 means white space, as the tab after "beta" shows. A match has to fill the
    // whole item, so "beta" is not found in "betamax".
    const Case cases[] = {
        {u"alpha beta\tgamma", u"beta", 0, false, true},
        {u"alpha betamax", u"beta", 0, false, false},
        {u"alpha beta", u"BETA", 0, true, true},
        {u"alpha beta", u"BETA", 0, false, false},
        {u"a, b, c", u"b", ',', false, true},  // spaces before an item are skipped
        {u"a,b ,c", u"b", ',', false, false},  // a space before the separator prevents the match
        {u"text/html;q=1", u"text/html", ';', false, true},
        {u"x", u"xy", 0, false, false},
        {u"", u"x", 0, false, false},
        {u"x", u"", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(static_cast<bool>(UnicodeText::ContainsWord(U16(c.text), U16(c.word), c.separator, c.ignoreCase)),
                  c.expected);
    }
}

TEST(UnicodeText, ComparesOrderNullsAndFoldCase) {
    struct Case {
        const char16_t* a;  // null stands for a null string
        const char16_t* b;
        short exact;
        short folded;
    };
    // Results are exactly -1, 0 or 1, not differences. "a" (0x61) sorts after "B" (0x42) exactly
    // but before it once case is folded. Null sorts before the empty string and equals only null.
    const Case cases[] = {
        {u"abc", u"abc", 0, 0},
        {u"abc", u"abd", -1, -1},
        {u"ab", u"abc", -1, -1},
        {u"a", u"B", 1, -1},
        {u"\u00E9t\u00E9", u"\u00C9T\u00C9", 1, 0},
        {u"\uFF00", u"a", 1, 1},  // units compare as unsigned values
        {nullptr, u"", -1, -1},
        {nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? "a" : "null") << " row " << (&c - cases));
        const U16 a(c.a ? c.a : u"");
        const U16 b(c.b ? c.b : u"");
        // The pointers refer to the storage of a and b, which must therefore live as long as the
        // comparisons; null rows keep a null pointer instead.
        const UniChar* pa = c.a ? static_cast<const UniChar*>(a) : nullptr;
        const UniChar* pb = c.b ? static_cast<const UniChar*>(b) : nullptr;
        EXPECT_EQ(UnicodeText::UniCharStringCompare(pa, pb), c.exact);
        EXPECT_EQ(UnicodeText::UniCharStringICompare(pa, pb), c.folded);
        EXPECT_EQ(UnicodeText::UniCharStringCompare(pb, pa), -c.exact);
    }
    // This variant treats null as empty, where the plain comparison gives -1.
    EXPECT_EQ(UnicodeText::UniCharStringCompareEmpty(nullptr, U16(u"")), 0);
    EXPECT_EQ(UnicodeText::UniCharStringNCompare(U16(u"abc"), U16(u"abd"), 2), 0);
    EXPECT_EQ(UnicodeText::UniCharStringNCompare(U16(u"abc"), U16(u"xbc"), 0),
              -1);  // n below 2 still compares one unit
    EXPECT_EQ(UnicodeText::UniCharStringNICompare(U16(u"ABc"), U16(u"abd"), 2), 0);
    EXPECT_EQ(UnicodeText::UniCharStringCompare("\xE9", U16(u"\u00E9")), 0);
    EXPECT_EQ(UnicodeText::UniCharStringNCompare("abX", U16(u"abY"), 2), 0);
    // 8-bit case folding sets bit 0x20, which also pairs "[" with "{".
    EXPECT_EQ(UnicodeText::UniCharStringICompare("[", U16(u"{")), 0);
    EXPECT_EQ(UnicodeText::UniCharStringICompare("a", U16(u"B")), -1);
    EXPECT_EQ(UnicodeText::UniCharStringICompare("TITLE", U16(u"title")), 0);
    EXPECT_EQ(UnicodeText::UniCharStringNICompare("TITLEx", U16(u"titley"), 5), 0);
}

TEST(UnicodeText, CaseMappingFollowsTheRangeTable) {
    struct Case {
        UniChar unit;
        UniChar upper;
        UniChar lower;
    };
    // The expected values are those of the function's ranges, not of full Unicode: 0x00FF stays as
    // it is although Unicode pairs it with 0x0178. The signs 0x00D7 and 0x00F7 lie among letters
    // but have no case. Upper case is even in 0x0100/0x0101 but odd in 0x0139/0x013A and
    // 0x04C1/0x04C2. Final sigma 0x03C2 maps to 0x03A3, not 0x20 lower like its neighbours.
    const Case cases[] = {
        {'a', 'A', 'a'},          {'Z', 'Z', 'z'},          {'1', '1', '1'},          {0x00E9, 0x00C9, 0x00E9},
        {0x00C9, 0x00C9, 0x00E9}, {0x00F7, 0x00F7, 0x00F7}, {0x00D7, 0x00D7, 0x00D7}, {0x00FF, 0x00FF, 0x00FF},
        {0x0101, 0x0100, 0x0101}, {0x0100, 0x0100, 0x0101}, {0x0130, 0x0130, 0x0131}, {0x013A, 0x0139, 0x013A},
        {0x0178, 0x0178, 0x0178}, {0x017F, 0x017F, 0x017F}, {0x01F1, 0x01F1, 0x01F1}, {0x01F0, 0x01F0, 0x01F0},
        {0x0221, 0x0221, 0x0221}, {0x03B1, 0x0391, 0x03B1}, {0x0391, 0x0391, 0x03B1}, {0x03C2, 0x03A3, 0x03C2},
        {0x0451, 0x0401, 0x0451}, {0x0401, 0x0401, 0x0451}, {0x0436, 0x0416, 0x0436}, {0x04C2, 0x04C1, 0x04C2},
        {0x1E01, 0x1E00, 0x1E01}, {0x1E96, 0x1E96, 0x1E96}, {0x1EFF, 0x1EFE, 0x1EFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.unit);
        EXPECT_EQ(UnicodeText::ToUpper(c.unit), c.upper);
        EXPECT_EQ(UnicodeText::ToLower(c.unit), c.lower);
    }
}

TEST(UnicodeText, MayWrapAfterBreakersAndInCJK) {
    for (UniChar unit : std::initializer_list<UniChar>{'-', ';', '?', '=', '\t', '\n', '\f', '\r', ' ', 0x0E01, 0x1100,
                                                       0x3042, 0x4E00, 0xAC00, 0xFAFF})
        EXPECT_TRUE(UnicodeText::MayWrap(unit)) << std::hex << unit;
    // 0xFB00 directly follows 0xFAFF, which does wrap, so the two fix the upper end of that range.
    // The no-break space and the en dash must not act like the space and the hyphen.
    for (UniChar unit : std::initializer_list<UniChar>{'a', ',', '.', 0x00A0, 0x2013, 0xFB00})
        EXPECT_FALSE(UnicodeText::MayWrap(unit)) << std::hex << unit;
}

TEST(UnicodeText, EditingGrowsInsertsAndDeletes) {
    // Appending and inserting return the string to use from then on, so the result always replaces
    // the old pointer. A null string is a valid start, and appending null leaves the text
    // unchanged.
    UniChar* text = UnicodeText::AppendUniCharString(nullptr, U16(u"ab"));
    text = UnicodeText::AppendUniCharString(text, "cd");
    text = UnicodeText::AppendUniCharString(text, U16(u"efgh"), 2);
    text = UnicodeText::AppendUniCharString(text, static_cast<const char*>(nullptr));
    EXPECT_EQ(Text(text), u"abcdef");
    // The count goes in as the units to append and comes back as the new total: 6 + 3 = 9.
    long count = 3;
    text = UnicodeText::AppendUniCharString(text, 6, U16(u"xyz!"), count);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(Text(text), u"abcdefxyz");
    text = UnicodeText::InsertUniCharString(text, 3, U16(u"--"));
    EXPECT_EQ(Text(text), u"abc--defxyz");
    // Positions outside the text are moved to the nearest end: 99 appends and -5 inserts at the
    // start.
    text = UnicodeText::InsertUniCharString(text, 99, U16(u"$"));
    text = UnicodeText::InsertUniCharString(text, -5, U16(u"^"));
    EXPECT_EQ(Text(text), u"^abc--defxyz$");
    UnicodeText::DeleteUniCharString(text, 4, 2);
    EXPECT_EQ(Text(text), u"^abcdefxyz$");
    UnicodeText::DeleteUniCharString(text, 10, 1000);  // the last unit only
    EXPECT_EQ(Text(text), u"^abcdefxyz");
    // The text now has 10 units, so position 10 is its terminator. This call, the negative
    // position and the zero count all change nothing.
    UnicodeText::DeleteUniCharString(text, 10, 1);
    UnicodeText::DeleteUniCharString(text, -1, 1);
    UnicodeText::DeleteUniCharString(text, 0, 0);
    EXPECT_EQ(Take(text), u"^abcdefxyz");

    EXPECT_EQ(UnicodeText::AppendUniCharString(nullptr, static_cast<const UniChar*>(nullptr)), nullptr);
    long none = 0;
    EXPECT_EQ(UnicodeText::AppendUniCharString(nullptr, 0, U16(u"a"), none), nullptr);
    EXPECT_EQ(none, 0);
}

TEST(UnicodeText, AlignedAllocationStillHoldsTheText) {
    // The alignment is a static shared by all callers, so it is set back to 0 before the check.
    // The 300 appends grow the text to 3000 units, far beyond one 512-byte step.
    UnicodeText::sMallocAlignment = 512;
    UniChar* text = nullptr;
    for (int i = 0; i < 300; ++i) text = UnicodeText::AppendUniCharString(text, U16(u"0123456789"));
    UnicodeText::sMallocAlignment = 0;
    EXPECT_EQ(UnicodeText::UniCharStringLength(text), 3000);
    UnicodeText::FreeUniCharString(text);
}

TEST(UnicodeText, MenuItemTextsAreCleanedAndShortened) {
    U16 text(u"0123456789");
    // The text is changed in place. With a limit of 5, three units stay and three dots follow; a
    // text of exactly five units, below, is left alone.
    UnicodeText::UniCharStringForMenuItem(text.data(), 5);
    EXPECT_EQ(Text(text.data()), u"012...");
    // A leading hyphen becomes an en dash and the tab becomes a space.
    U16 dash(u"-\tItem");
    UnicodeText::UniCharStringForMenuItem(dash.data());
    EXPECT_EQ(Text(dash.data()), u"\u2013 Item");
    U16 exact(u"abcde");
    UnicodeText::UniCharStringForMenuItem(exact.data(), 5);
    EXPECT_EQ(Text(exact.data()), u"abcde");
}
