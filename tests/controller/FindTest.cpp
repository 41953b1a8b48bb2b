// The search words of the find dialog: keywords parted by spaces, phrases in quotes, the
// earliest or latest occurrence of any of them in a text, the boolean match with AND and NOT
// words, the description of a search and the numbered result pages.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/controller/Find.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/FSSpec.h"
#include "tests/support/TemporaryProfile.h"

namespace {

// Checks the keyword search in two ways: with word lists passed in directly, and with the lists
// and case flag that the find functions read from the preferences. Words travel as Pascal strings,
// a length byte followed by the characters, which one small helper packs. Because the preferences
// are shared by the whole program, the fixture copies them before a test and puts them back
// afterwards. The last test follows result pages from numbering and writing to their removal,
// inside a temporary profile.
void SetP(Str255 out, const std::string& text) {
    // The length byte holds at most 255, so callers must pass no longer text. No terminating zero
    // is written; readers have to go by the length.
    out[0] = static_cast<unsigned char>(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

std::vector<std::string> Keywords(const std::string& words) {
    Str255 pstr = {0};
    SetP(pstr, words);
    std::vector<std::string> out;
    std::string keyword;
    // The loop never changes index itself: it relies on GetKeyword moving it past the word just
    // read. A result of zero or less ends the list, so a string of spaces gives an empty vector.
    for (int index = 0; Find::GetKeyword(pstr, index, keyword) > 0;) out.push_back(keyword);
    return out;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps the carriage returns that the page test compares. A file that can't be
    // opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FindTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(mSaved, Preferences::sSearchKeyword, sizeof(Str255));
        std::memcpy(mSavedAND, Preferences::sSearchKeywordAND, sizeof(Str255));
        std::memcpy(mSavedNOT, Preferences::sSearchKeywordNOT, sizeof(Str255));
        mSavedCase = Preferences::sSearchCase;
    }
    // Runs even when a failed ASSERT has ended the test early, so changed search words don't leak
    // into later tests.
    void TearDown() override {
        std::memcpy(Preferences::sSearchKeyword, mSaved, sizeof(Str255));
        std::memcpy(Preferences::sSearchKeywordAND, mSavedAND, sizeof(Str255));
        std::memcpy(Preferences::sSearchKeywordNOT, mSavedNOT, sizeof(Str255));
        Preferences::sSearchCase = mSavedCase;
    }
    // Leaves the AND and NOT lists alone; a test whose result depends on them has to set them too.
    static void Set(const std::string& words, bool exactCase) {
        SetP(Preferences::sSearchKeyword, words);
        Preferences::sSearchCase = exactCase;
    }
    Str255 mSaved = {0}, mSavedAND = {0}, mSavedNOT = {0};
    UInt8 mSavedCase = 0;
};

TEST_F(FindTest, KeywordsArePartedBySpacesWithPhrasesInQuotes) {
    EXPECT_EQ(Keywords("\"new york\" museum"), (std::vector<std::string>{"new york", "museum"}));
    // Either kind of quote mark opens a phrase, and the closing one ends it without needing a
    // space: d is a keyword of its own here.
    EXPECT_EQ(Keywords("  a  'b c'd"), (std::vector<std::string>{"a", "b c", "d"}));
    EXPECT_EQ(Keywords("x \"unclosed phrase"), (std::vector<std::string>{"x", "unclosed phrase"}));
    EXPECT_EQ(Keywords("   "), std::vector<std::string>{});
}

TEST_F(FindTest, TheEarliestOccurrenceOfAnyKeywordWins) {
    const std::u16string cab = u"cab", ab = u"ab";
    long at = -1, length = 0;
    // In "cab" the first keyword, b, is at 2 and the second, a, at 1. The result is 1, so position
    // in the text decides, not order in the list.
    Set("b a", false);
    ASSERT_TRUE(Find::FindNext(reinterpret_cast<const UniChar*>(cab.data()), 3, 0, at, length));
    EXPECT_EQ(at, 1);
    EXPECT_EQ(length, 1);
    ASSERT_TRUE(Find::FindNext("cab", 3, 0, at, length));  // the same on 8-bit text
    EXPECT_EQ(at, 1);
    Set("a b", false);
    ASSERT_TRUE(Find::FindNext(reinterpret_cast<const UniChar*>(ab.data()), 2, 0, at, length));
    EXPECT_EQ(at, 0);

    const std::u16string text = u"Tea, tea and TEA";
    const auto* t = reinterpret_cast<const UniChar*>(text.data());
    Set("tea", false);
    // Starting at 1 passes over the "Tea" at 0, which leaves "tea" at 5 as the next match without
    // regard to case.
    ASSERT_TRUE(Find::FindNext(t, long(text.size()), 1, at, length));
    EXPECT_EQ(at, 5);
    ASSERT_TRUE(Find::FindNext("Tea, tea and TEA", 16, 6, at, length));
    EXPECT_EQ(at, 13);
    // Searching backward with a limit of 0 gives the latest match, the one at 13.
    ASSERT_TRUE(Find::FindPrev(t, long(text.size()), 0, at, length));
    EXPECT_EQ(at, 13);
    ASSERT_TRUE(Find::FindPrev(t, 15, 0, at, length));  // the last one does not fit wholly
    EXPECT_EQ(at, 5);
    // With 15 characters the "TEA" at 13 would need to reach 16, so nothing is left to find after
    // 6.
    EXPECT_FALSE(Find::FindNext("Tea, tea and TEA", 15, 6, at, length));
    Set("tea", true);
    ASSERT_TRUE(Find::FindNext(t, long(text.size()), 0, at, length));
    EXPECT_EQ(at, 5);
    EXPECT_FALSE(Find::FindNext(t, long(text.size()), 6, at, length));
    EXPECT_FALSE(Find::FindNext("Tea, tea and TEA", 16, 6, at, length));
    // An empty list finds nothing here, whereas KeyMatch takes empty lists as a match.
    Set("", false);
    EXPECT_FALSE(Find::FindNext(t, long(text.size()), 0, at, length));

    Str255 cell = {0};
    SetP(cell, "www.Example.org");
    Set("nothing example", false);
    // One keyword is enough: "nothing" is missing, but "example" is found in "Example" until exact
    // case is asked for.
    EXPECT_TRUE(Find::ContainsKeywords(cell));
    Set("nothing example", true);
    EXPECT_FALSE(Find::ContainsKeywords(cell));
}

TEST_F(FindTest, KeyMatchNeedsEveryANDWordNoNOTWordAndOneKeyword) {
    struct Case {
        const char* text;
        const char* keywords;
        const char* andWords;
        const char* notWords;
        bool exactCase;
        bool matches;
    };
    // Exact case applies to the NOT words as well: "COFFEE" does not count as "coffee", so that
    // row still matches. A phrase is compared with its spaces, so two spaces in the text defeat
    // "new york". An empty keyword list asks for nothing, and even an empty text passes if no AND
    // word is missing.
    const Case cases[] = {
        {"Green Tea only", "", "tea", "coffee", false, true},
        {"Green Tea only", "", "tea", "coffee", true, false},
        {"tea and coffee", "", "tea", "coffee", false, false},
        {"tea and COFFEE", "", "tea", "coffee", true, true},
        {"a museum in new york", "\"new york\" paris", "", "", false, true},
        {"a museum in new  york", "\"new york\" paris", "", "", false, false},
        {"one two three", "four five", "", "", false, false},
        {"one two three", "four two", "one three", "", false, true},
        {"one two three", "four two", "one seven", "", false, false},
        {"anything at all", "", "", "", false, true},
        {"", "", "", "x", false, true},
        {"ab", "abc", "", "", false, false},  // a word longer than the text
    };
    for (const Case& c : cases) {
        Str255 keywords = {0}, andWords = {0}, notWords = {0};
        SetP(keywords, c.keywords);
        SetP(andWords, c.andWords);
        SetP(notWords, c.notWords);
        EXPECT_EQ(Find::KeyMatch(c.text, keywords, andWords, notWords, c.exactCase), c.matches)
            << c.text << " / " << c.keywords << " / " << c.andWords << " / " << c.notWords;
    }
}

TEST_F(FindTest, TheKeyStringDescribesTheSearch) {
    Set("a", false);
    SetP(Preferences::sSearchKeywordAND, "b");
    SetP(Preferences::sSearchKeywordNOT, "c");
    EXPECT_EQ(Find::GetKeyString(), "a b \u00AC[c]");
    SetP(Preferences::sSearchKeywordAND, "");
    EXPECT_EQ(Find::GetKeyString(), "a \u00AC[c]");
    // With both extra lists empty the description is just the keywords, with no space left at the
    // end.
    SetP(Preferences::sSearchKeywordNOT, "");
    Str255 out = {0};
    Find::GetKeyString(out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), "a");
}

TEST_F(FindTest, ResultPagesAreNumberedEscapedAndRemovedAtTheEnd) {
    TemporaryProfile profile;
    Set("<b>", false);
    SetP(Preferences::sSearchKeywordAND, "");
    SetP(Preferences::sSearchKeywordNOT, "");
    // The caller advances this count, so starting from zero makes the third file number 2.
    Find::sSearchResultFileCount = 0;
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        FSSpec file;
        ASSERT_TRUE(Find::GetSearchResultFile(Find::sSearchResultFileCount++, file));
        paths.push_back(file.GetPath());
        EXPECT_TRUE(std::filesystem::exists(file.GetPath()));
    }
    EXPECT_EQ(std::filesystem::path(paths[2]).filename(), "search-results2.html");

    FSSpec first(paths[0]);
    std::ofstream(paths[0]) << "old content that must go";
    // Opening replaces what the file held; the old text written above must be gone from the page.
    // Zero would mean that the file could not be opened.
    const SInt16 ref = Find::OpenResultFile(first);
    ASSERT_NE(ref, 0);
    Find::WriteResult(ref, Find::EscapeHTML("x < y & \"z\" > w"));
    Find::CloseResultFile(ref);
    Find::CloseResultFile(ref);  // closed already: nothing
    const std::string page = ReadFile(paths[0]);
    // A search from the end limited to position 0 can only match at the start, so this tests the
    // page's first bytes.
    EXPECT_EQ(page.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r<!--Tolm-->\r", 0), 0u);
    EXPECT_EQ(page.find("old content"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;"), std::string::npos);  // the search words, as text
    EXPECT_EQ(page.find("<b><"), std::string::npos);
    EXPECT_NE(page.find("x &lt; y &amp; &quot;z&quot; &gt; w"), std::string::npos);
    // The test writes no closing tag itself, so the page is completed by the open and close calls.
    EXPECT_NE(page.find("</html>"), std::string::npos);

    // Removes each numbered page and sets the count back to zero, so numbering can begin again.
    Find::Finalize();
    for (const std::string& path : paths) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(Find::sSearchResultFileCount, 0);
    EXPECT_EQ(Find::OpenResultFile(FSSpec(profile.GetPath() + "/no/such/folder/page.html")), 0);
}

}  // namespace
