#include <gtest/gtest.h>

#include "foundation/encodings/CharsetGuess.h"
#include "tests/foundation/CharsetOracle.h"

#include <string>

namespace {

UTFGuess GuessUTF(const std::string& bytes) {
    return GuessUTFBytes(reinterpret_cast<const UInt8*>(bytes.data()), long(bytes.size()));
}

std::string GuessJapanese(const std::string& bytes, SInt16 defaultEncoding) {
    const char* name =
        GuessJapaneseBytes(reinterpret_cast<const UInt8*>(bytes.data()), long(bytes.size()), defaultEncoding);
    return name ? name : "";
}

// A Japanese sentence with kana and kanji, long enough for the byte statistics.
const std::string kJapanesePage =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x81\xA7\xE3\x81\x99\xE3\x80"
    "\x82\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE3\x81\xA7\xE3\x81\x99\xE3"
    "\x80\x82\n\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xA8\xE5\xA4\xA7\xE9\x98\xAA\xE3\x80\x82";

}  // namespace

TEST(CharsetGuess, FindsByteOrderMarksAndTheUTF16Pattern) {
    struct Case {
        std::string bytes;
        const char* name;
        bool bigEndian;
    };
    const Case cases[] = {
        {std::string("\xFE\xFF\0A", 4), "UTF-16", true},
        {std::string("\xFF\xFE"
                     "A\0",
                     4),
         "UTF-16", false},
        {"\xEF\xBB\xBF<", "UTF-8", false},
        {"\x0D\xEF\xBB\xBF<", "UTF-8", false},
        {"\x0A\xEF\xBB\xBF", "UTF-8", false},
        {"\x20\xEF\xBB\xBF", nullptr, false},
        {std::string("\0<\0h\0t\0m", 8), "UTF-16", true},
        {std::string("\0<\0?\0x\0m\0l", 10), "UTF-16", true},  // an XML declaration without a mark
        {std::string("\0<\0\x80\0t\0m", 8), nullptr, false},
        {std::string("\0<\0h\0t\0", 7), nullptr, false},  // the pattern needs eight bytes
        {"\xFE", nullptr, false},
        {"\xFE\xFE\xEF\xBB", nullptr, false},
        {"<?xml version=\"1.0\"?>", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const UTFGuess guess = GuessUTF(c.bytes);
        EXPECT_STREQ(guess.name, c.name);
        EXPECT_EQ(guess.bigEndian, c.bigEndian);
    }
}

TEST(CharsetGuess, TellsTheJapaneseEncodingsApartFromPythonsSamples) {
    auto samples = PythonEncode("<p>" + kJapanesePage + "</p>", {"iso2022_jp", "shift_jis", "euc_jp"});
    const std::string jis = samples["iso2022_jp"];
    const std::string shiftJIS = samples["shift_jis"];
    const std::string eucJP = samples["euc_jp"];
    ASSERT_FALSE(jis.empty());
    for (SInt16 defaultEncoding : {0, 8, 28, 48}) {
        SCOPED_TRACE(defaultEncoding);
        // An escape sequence is proof; the byte statistics count only for Japanese users.
        EXPECT_EQ(GuessJapanese(jis, defaultEncoding), "JIS");
        const bool japanese = defaultEncoding != 0;
        EXPECT_EQ(GuessJapanese(shiftJIS, defaultEncoding), japanese ? "Shift-JIS" : "");
        EXPECT_EQ(GuessJapanese(eucJP, defaultEncoding), japanese ? "EUC-JP" : "");
    }
}

TEST(CharsetGuess, JapaneseStatisticsThatFitBothEncodingsNeedAClearMajority) {
    // E0 to EF followed by A1 to FC is a valid pair both in EUC-JP and Shift-JIS.
    std::string both;
    for (int i = 0; i < 30; ++i) both += "\xE4\xA2";
    EXPECT_EQ(GuessJapanese(both + "abc", 8), "");
    EXPECT_EQ(GuessJapanese(both + "abc", 48), "");
    EXPECT_EQ(GuessJapanese(both + "abc", 28), "");  // equal scores
    // Shift-JIS pairs that are not EUC end EUC's count early; then only Shift-JIS counts.
    EXPECT_EQ(GuessJapanese("\x82\xA0" + both + "abc", 28), "Shift-JIS");
}

TEST(CharsetGuess, ControlCharactersEndTheJapaneseGuess) {
    std::string euc;
    for (int i = 0; i < 30; ++i) euc += "\xB0\xA1";
    EXPECT_EQ(GuessJapanese(euc + "\t\r\nabc", 48), "EUC-JP");
    EXPECT_EQ(GuessJapanese("\x01" + euc + "abc", 48), "");
    EXPECT_EQ(GuessJapanese("\xB0\xA1\x41", 48), "");  // three bytes are never scanned
    EXPECT_EQ(GuessJapanese("\x1B$Bxyz", 0), "JIS");
    EXPECT_EQ(GuessJapanese("\x1B"
                            "Axyz",
                            48),
              "");  // not a Japanese designation
}
