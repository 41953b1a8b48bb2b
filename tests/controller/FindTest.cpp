// The search words of the find sheet: keywords parted by spaces, phrases in quotes, and the
// earliest or latest occurrence of any of them in a text.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/controller/Find.h"
#include "foundation/settings/Preferences.h"

namespace {

std::vector<std::string> Keywords(const std::string& words) {
    unsigned char pstr[256] = {static_cast<unsigned char>(words.size())};
    std::memcpy(pstr + 1, words.data(), words.size());
    std::vector<std::string> out;
    std::string keyword;
    for (int index = 0; Find::GetKeyword(pstr, index, keyword) > 0;) out.push_back(keyword);
    return out;
}

class FindTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(mSaved, Preferences::sSearchKeyword, sizeof(Str255));
        mSavedCase = Preferences::sSearchCase;
    }
    void TearDown() override {
        std::memcpy(Preferences::sSearchKeyword, mSaved, sizeof(Str255));
        Preferences::sSearchCase = mSavedCase;
    }
    static void Set(const std::string& words, bool exactCase) {
        Preferences::sSearchKeyword[0] = static_cast<unsigned char>(words.size());
        std::memcpy(Preferences::sSearchKeyword + 1, words.data(), words.size());
        Preferences::sSearchCase = exactCase;
    }
    Str255 mSaved = {0};
    UInt8 mSavedCase = 0;
};

TEST_F(FindTest, KeywordsArePartedBySpacesWithPhrasesInQuotes) {
    EXPECT_EQ(Keywords("\"new york\" museum"), (std::vector<std::string>{"new york", "museum"}));
    EXPECT_EQ(Keywords("  a  'b c'd"), (std::vector<std::string>{"a", "b c", "d"}));
    EXPECT_EQ(Keywords("x \"unclosed phrase"), (std::vector<std::string>{"x", "unclosed phrase"}));
    EXPECT_EQ(Keywords("   "), std::vector<std::string>{});
}

TEST_F(FindTest, TheEarliestOccurrenceOfAnyKeywordWins) {
    const std::u16string cab = u"cab", ab = u"ab";
    long at = -1, length = 0;
    Set("b a", false);
    ASSERT_TRUE(Find::FindNext(reinterpret_cast<const UniChar*>(cab.data()), 3, 0, at, length));
    EXPECT_EQ(at, 1);
    EXPECT_EQ(length, 1);
    Set("a b", false);
    ASSERT_TRUE(Find::FindNext(reinterpret_cast<const UniChar*>(ab.data()), 2, 0, at, length));
    EXPECT_EQ(at, 0);

    const std::u16string text = u"Tea, tea and TEA";
    const auto* t = reinterpret_cast<const UniChar*>(text.data());
    Set("tea", false);
    ASSERT_TRUE(Find::FindNext(t, long(text.size()), 1, at, length));
    EXPECT_EQ(at, 5);
    ASSERT_TRUE(Find::FindPrev(t, long(text.size()), 0, at, length));
    EXPECT_EQ(at, 13);
    ASSERT_TRUE(Find::FindPrev(t, 15, 0, at, length));  // the last one does not fit wholly
    EXPECT_EQ(at, 5);
    Set("tea", true);
    ASSERT_TRUE(Find::FindNext(t, long(text.size()), 0, at, length));
    EXPECT_EQ(at, 5);
    EXPECT_FALSE(Find::FindNext(t, long(text.size()), 6, at, length));
    Set("", false);
    EXPECT_FALSE(Find::FindNext(t, long(text.size()), 0, at, length));
}

}  // namespace
