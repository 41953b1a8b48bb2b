// UTF-8 read by the strict rules every decoder of the program shares: over-long forms, encoded
// surrogates and values past U+10FFFF are no characters.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/text/UTF.h"

// The valid rows sit at the edges of the encoded lengths, such as 0x80 for two bytes and 0x800 for
// three.
TEST(UTF, ReadsCharactersByTheStrictRules) {
    struct Case {
        std::string bytes;
        UTF8Char::Kind kind;
        // For an invalid sequence this is 1, so a reader steps over one byte and tries again at
        // the next; for an incomplete one it is the number of bytes present.
        uint32_t length;
        uint32_t codePoint;
    };
    const Case cases[] = {
        {"A", UTF8Char::kValid, 1, 0x41},
        {"\xC2\x80", UTF8Char::kValid, 2, 0x80},
        {"\xE0\xA0\x80", UTF8Char::kValid, 3, 0x800},
        {"\xED\x9F\xBF", UTF8Char::kValid, 3, 0xD7FF},
        {"\xF0\x90\x80\x80", UTF8Char::kValid, 4, 0x10000},
        {"\xF4\x8F\xBF\xBF", UTF8Char::kValid, 4, 0x10FFFF},
        {"\xC0\xBC", UTF8Char::kInvalid, 1, 0},  // over-long "<"
        {"\xC1\xBF", UTF8Char::kInvalid, 1, 0},
        {"\xE0\x80\xAF", UTF8Char::kInvalid, 1, 0},  // over-long "/"
        {"\xF0\x80\x80\xAF", UTF8Char::kInvalid, 1, 0},
        {"\xED\xA0\x80", UTF8Char::kInvalid, 1, 0},      // a surrogate
        {"\xF4\x90\x80\x80", UTF8Char::kInvalid, 1, 0},  // past U+10FFFF
        {"\xF5\x80\x80\x80", UTF8Char::kInvalid, 1, 0},
        {"\x80", UTF8Char::kInvalid, 1, 0},
        {"\xC3"
         "A",
         UTF8Char::kInvalid, 1, 0},
        {"\xE6\x97", UTF8Char::kIncomplete, 2, 0},  // whole so far: waits
        {"\xF0\x9F\x98", UTF8Char::kIncomplete, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const UTF8Char ch = ReadUTF8Char(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(ch.kind, c.kind);
        EXPECT_EQ(ch.length, c.length);
        // The other kinds carry no character, and the 0 in their rows is only a filler.
        if (c.kind == UTF8Char::kValid) {
            EXPECT_EQ(ch.codePoint, c.codePoint);
        }
    }
}

TEST(UTF, ConvertsToUTF16DroppingWhatIsNoCharacter) {
    // Both bytes of each over-long form vanish: the first is refused alone, then the second is
    // refused as a stray continuation byte.
    EXPECT_EQ(UTF8ToUTF16("\xC0\xBCscript\xC0\xBE"), u"script");
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" and
    // "c" are hex digits.
    EXPECT_EQ(UTF8ToUTF16("a\xE0\x80\xAF"
                          "b\xED\xA0\x80"
                          "c"),
              u"abc");
    EXPECT_EQ(UTF8ToUTF16("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(UTF8ToUTF16("x\xE6\x97"), u"x");  // cut at the end
}
