// The shared search-engine list, the search requests its engines build (query encoding checked
// against Python's urllib for UTF-8 and Latin-1 engines), and the search field on the headless
// display: Return runs the search, the recent searches are kept, pasted text is cleaned.

#include "browser/search/INSearchList.h"

#include <gtest/gtest.h>

#include "browser/controls/ControlClasses.h"
#include "browser/controls/ScrapTools.h"
#include "browser/search/SearchField.h"
#include "browser/window/WindowMessages.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/framework/LListener.h"
#include "platform/text/UTF.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"

namespace {

// One row of the included table: the query, the charset flag handed straight to EncodeQuery, and
// the exact text that must come back.
struct EncodingCase {
    std::u16string query;
    bool utf8;
    const char* expected;
};

const EncodingCase kEncodingCases[] = {
#include "tests/fixtures/search/query-encoding.inc"
};

TEST(SearchQueryEncoding, MatchesPythonsFormEncodingForBothCharsets) {
    for (const EncodingCase& c : kEncodingCases)
        EXPECT_EQ(INSearchList::EncodeQuery(c.query, c.utf8), c.expected)
            << UTF16ToUTF8(c.query) << (c.utf8 ? " (UTF-8)" : " (Latin-1)");
}

// A list of its own, so the settings store's engines stay as they are.
class EngineListTest : public ::testing::Test {
protected:
    // Declared before mEngines on purpose: members are built in declaration order, and mEngines
    // works on this list instead of the shared one.
    StringList mEntries;
    INSearchList mEngines{mEntries};

    // The three names cover the three ways a charset is chosen: engine 1 in braces encodes as
    // UTF-8, engine 2 in square brackets and engine 3 without a mark as Latin-1. Engine 3 also has
    // a POST prefix. A failing ASSERT_TRUE leaves only this helper; the test that called it goes
    // on.
    void AddThree() {
        ASSERT_TRUE(mEngines.Add({"{u}Unicode", "https://u.example/?q=", ""}));
        ASSERT_TRUE(mEngines.Add({"[l]Latin", "https://l.example/find?text=", ""}));
        ASSERT_TRUE(mEngines.Add({"Poster", "https://p.example/search", "lang=en&q="}));
    }
};

TEST_F(EngineListTest, EnginesAreThreeEntriesEachAndKeepTheirOrder) {
    AddThree();
    // Name, address and POST prefix each take one string, even when the prefix is empty: 3 engines
    // make 9 entries.
    EXPECT_EQ(mEntries.Count(), 9);
    EXPECT_EQ(mEngines.Count(), 3);
    SearchEngine engine;
    ASSERT_TRUE(mEngines.Get(3, engine));
    EXPECT_EQ(engine.name, "Poster");
    EXPECT_EQ(engine.postPrefix, "lang=en&q=");
    // Engines count from 1, so both 0 and one past the last are refused.
    EXPECT_FALSE(mEngines.Get(4, engine));
    EXPECT_FALSE(mEngines.Get(0, engine));

    // All three strings of the Latin engine must go together; the Poster engine then moves from
    // place 3 to place 2 with its fields still lined up.
    mEngines.Remove(2);
    ASSERT_EQ(mEngines.Count(), 2);
    ASSERT_TRUE(mEngines.Get(2, engine));
    EXPECT_EQ(engine.name, "Poster");
    mEngines.Remove(7);  // no such engine: nothing changes
    EXPECT_EQ(mEngines.Count(), 2);

    EXPECT_TRUE(mEngines.Set(1, {"[n]New", "https://n.example/?", ""}));
    // Set replaces an engine that exists and never appends: with two left, place 3 is refused.
    EXPECT_FALSE(mEngines.Set(3, {"x", "y", ""}));
    StringList copyEntries;
    INSearchList copy(copyEntries);
    copy.Set(mEngines);
    ASSERT_EQ(copy.Count(), 2);
    ASSERT_TRUE(copy.Get(1, engine));
    EXPECT_EQ(engine.name, "[n]New");
    // Emptying the target before reading the source would leave 0 engines here.
    copy.Set(copy);  // itself: unchanged
    EXPECT_EQ(copy.Count(), 2);
}

TEST_F(EngineListTest, ShortcutsAndShownNames) {
    EXPECT_EQ(INSearchList::ShortcutOf("[g]Search"), 'g');
    EXPECT_EQ(INSearchList::ShortcutOf("{w}Wiki"), 'w');
    // The closing mark has to match the opening one; 0 means that the name has no shortcut.
    EXPECT_EQ(INSearchList::ShortcutOf("[g}Mixed"), 0);
    EXPECT_EQ(INSearchList::ShortcutOf("Plain"), 0);
    EXPECT_EQ(INSearchList::DisplayName("[g]Search"), "Search");
    EXPECT_EQ(INSearchList::DisplayName("[g]"), "[g]");  // exactly three characters: shown whole
    EXPECT_EQ(INSearchList::DisplayName("Plain"), "Plain");
}

TEST_F(EngineListTest, RequestsEncodeByTheNamesCharsetAndPostWhenAsked) {
    AddThree();
    const std::u16string query = u"\u00e4 & b+c";
    CURL url;
    ASSERT_TRUE(mEngines.GetSearchURL(1, url, query));
    EXPECT_STREQ(url.GetURL(), "https://u.example/?q=%C3%A4+%26+b%2Bc");
    EXPECT_EQ(url.GetPostData(), nullptr);
    EXPECT_STREQ(url.GetFormEnctype(), "application/x-www-form-urlencoded");

    ASSERT_TRUE(mEngines.GetSearchURL(2, url, query));
    EXPECT_STREQ(url.GetURL(), "https://l.example/find?text=%E4+%26+b%2Bc");

    ASSERT_TRUE(mEngines.GetSearchURL(3, url, query));
    // With a POST prefix the address stays bare, and the encoded query follows the prefix in the
    // body.
    EXPECT_STREQ(url.GetURL(), "https://p.example/search");
    ASSERT_NE(url.GetPostData(), nullptr);
    // Built with the stated length, so a wrong GetPostLength fails here even if the bytes are
    // right.
    EXPECT_EQ(std::string(url.GetPostData(), size_t(url.GetPostLength())), "lang=en&q=%E4+%26+b%2Bc");
    EXPECT_STREQ(url.GetFormEnctype(), "application/x-www-form-urlencoded");

    // An empty query and a place past the last engine both fail, and the caller's URL must then
    // keep what it held.
    CURL untouched("http://before.example/");
    EXPECT_FALSE(mEngines.GetSearchURL(1, untouched, u""));
    EXPECT_FALSE(mEngines.GetSearchURL(4, untouched, u"x"));
    EXPECT_STREQ(untouched.GetURL(), "http://before.example/");
}

TEST(SearchFieldPaste, KeepsWordsWithSingleSpacesAndNoControlCharacters) {
    struct Case {
        std::u16string pasted, kept;
    };
    // Control characters are dropped, not turned into spaces, so "tab\there" closes up to
    // "tabhere". In the first case the space that is kept comes from the two after the line end,
    // not from the line end itself.
    const Case cases[] = {
        {u"two\r\n  words", u"two words"},
        {u"two  words", u"two words"},
        {u"  lead and trail  ", u"lead and trail"},
        {u"tab\there", u"tabhere"},
        {u"word \nnext", u"wordnext"},  // the space before a line end goes with it
        {u" \tlead", u"lead"},
        {u"\u00e4 \u00df", u"\u00e4 \u00df"},
    };
    for (const Case& c : cases) EXPECT_EQ(SearchField::FilterPastedText(c.pasted), c.kept) << UTF16ToUTF8(c.pasted);
}

// The settings the search field reads and writes, put back afterwards.
class SearchFieldTest : public HeadlessUITest, public LListener {
protected:
    // The settings are handed to Keep before anything below changes them, and the classes are
    // registered before MakeWindow has to build a "Srch" pane.
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        Keep(Preferences::sInternetSearch);
        Keep(Preferences::sSearchEngineKeywords);
        Keep(Preferences::sSearchEngine);
        INSearchList engines;
        engines.RemoveAll();
        engines.Add({"{a}Alpha", "https://alpha.example/?q=", ""});
        engines.Add({"[b]Beta", "https://beta.example/?s=", ""});
        Preferences::sSearchEngineKeywords.RemoveAll();
        // Counted from 1, so this selects Beta.
        Preferences::sSearchEngine = 2;
        mWindow = MakeWindow(R"({"class": "Srch", "id": 20, "frame": [10, 10, 300, 32]})");
        mField = dynamic_cast<SearchField*>(mWindow->FindPaneByID(20));
        ASSERT_NE(mField, nullptr);
        mField->AddListener(this);
        // Typed keys go to the current target, so the field must be it before a test types.
        LCommander::SwitchTarget(mField);
    }
    // The two vectors grow together: the same index in opened and newWindow describes one request.
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        if (inMessage == msg_OpenURL) {
            auto* message = static_cast<OpenURLMessage*>(ioParam);
            opened.push_back(message->url.GetURL());
            newWindow.push_back(message->newWin);
        }
    }
    // Reads the recent searches in stored order, oldest first. The list counts from 1, hence the
    // loop's bounds.
    std::vector<std::string> Keywords() {
        std::vector<std::string> out;
        for (UInt16 i = 1; i <= Preferences::sSearchEngineKeywords.Count(); ++i) {
            const UniChar* k = Preferences::sSearchEngineKeywords.Get(i);
            out.push_back(UTF16ToUTF8(reinterpret_cast<const char16_t*>(k)));
        }
        return out;
    }
    // RunPending handles the posted keys, so callers can check the results as soon as this
    // returns.
    void Search(const std::string& text, uint32_t modifiers = 0) {
        Type(mWindow, text);
        Key(mWindow, kKeyReturn, modifiers);
        RunPending();
    }

    TemporaryProfile mProfile;  // the recent searches are saved at once
    LWindow* mWindow = nullptr;
    SearchField* mField = nullptr;
    std::vector<std::string> opened;
    std::vector<UInt8> newWindow;
};

TEST_F(SearchFieldTest, ReturnSearchesWithTheSelectedEngineAndEmptiesTheField) {
    Search("rock & roll");
    ASSERT_EQ(opened, std::vector<std::string>{"https://beta.example/?s=rock+%26+roll"});
    EXPECT_EQ(newWindow.back(), 0);
    EXPECT_TRUE(mField->GetText().empty());
    Search("neu", kCmdKeyMask);  // Command: a new window
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(newWindow.back(), 1);
    // An empty field opens nothing.
    Key(mWindow, kKeyReturn);
    RunPending();
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(SearchFieldTest, TheSelectedEngineFallsBackToTheLastAndNoEngineOpensNothing) {
    // Only two engines exist, so 9 falls back to 2, and the corrected number is written back to
    // the setting.
    Preferences::sSearchEngine = 9;
    Search("x");
    ASSERT_EQ(opened, std::vector<std::string>{"https://beta.example/?s=x"});
    EXPECT_EQ(Preferences::sSearchEngine, 2);
    INSearchList().RemoveAll();
    Search("y");
    EXPECT_EQ(opened.size(), 1u);
    // With no engines left, the last one is number 0, which stands for no selection.
    EXPECT_EQ(Preferences::sSearchEngine, 0);
    EXPECT_TRUE(mField->GetText().empty());  // emptied all the same
}

TEST_F(SearchFieldTest, TheTenLastSearchesAreKeptWithoutRepeats) {
    for (int i = 1; i <= 11; ++i) Search("q" + std::to_string(i));
    std::vector<std::string> keywords = Keywords();
    ASSERT_EQ(keywords.size(), 10u);
    EXPECT_EQ(keywords.front(), "q2");  // the eleventh pushed the first out
    EXPECT_EQ(keywords.back(), "q11");
    // q5 is already in the list, so it moves to the end instead of being added: the count stays at
    // 10 and nothing else is pushed out.
    Search("q5");
    keywords = Keywords();
    ASSERT_EQ(keywords.size(), 10u);
    EXPECT_EQ(keywords.back(), "q5");
    EXPECT_EQ(std::count(keywords.begin(), keywords.end(), "q5"), 1);
    // Saved at once: the settings file holds the last search.
    Preferences::sSearchEngineKeywords.RemoveAll();
    // The list in memory was emptied just before, so a q5 found after loading can only have come
    // from the file.
    Preferences::Load();
    EXPECT_EQ(Keywords().back(), "q5");
}

TEST_F(SearchFieldTest, PastedTextIsCleanedAndTooLongTextOnlyBeeps) {
    ScrapTools::PutText("one\n two  three");
    mField->ObeyCommand(cmd_Paste);
    EXPECT_EQ(UTF16ToUTF8(mField->GetText()), "one two three");
    // One character over the limit: the whole paste is refused, not cut to fit, and the earlier
    // text stays.
    ScrapTools::PutText(std::string(SearchField::kMaxChars + 1, 'x'));
    mField->ObeyCommand(cmd_Paste);
    EXPECT_EQ(UTF16ToUTF8(mField->GetText()), "one two three");
}

}  // namespace
