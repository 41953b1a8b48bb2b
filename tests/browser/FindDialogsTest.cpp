// The find, form-search, font-size and about dialogs, answered by a scripted user on the
// headless display: what each shows and what its answers store.

#include "browser/dialogs/Dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/controls/ControlClasses.h"
#include "browser/search/INSearchList.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Find.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "platform/views/LMenu.h"
#include "platform/views/LPane.h"
#include "platform/views/LStdPopupMenu.h"
#include "platform/views/LWindow.h"
#include "tests/support/DialogUser.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"

namespace {

// Each test puts known values into the shared search settings, starts a DialogUser with a dialog
// number and one or more steps, and then makes the Dialog call that the steps answer. The steps
// read panes by number, change them and post keys or clicks. What they saw is copied into locals
// and checked once the call has returned, together with its answer and the settings it left. As
// those settings and the engine list are static, the fixture keeps a copy and puts it back after
// each test.
std::string PText(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Writes the length byte and then the characters, so "old" becomes 3, 'o', 'l', 'd'; bytes after
// the text keep their former content. The text must not exceed 255 bytes, as the length byte holds
// no more and the copy is not clipped.
void SetPText(Str255 out, const std::string& text) {
    out[0] = static_cast<unsigned char>(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

// A pane that does not exist counts as disabled, so a false answer alone does not prove that the
// pane is there.
bool PaneEnabled(LWindow& w, PaneIDT id) {
    LPane* pane = w.FindPaneByID(id);
    return pane != nullptr && pane->IsEnabled();
}

// Returns the item texts in menu order, or an empty list when the pane is missing, is no popup or
// has no menu. Callers check the size before indexing.
std::vector<std::string> PopupItems(LWindow& w, PaneIDT id) {
    std::vector<std::string> items;
    auto* popup = dynamic_cast<LStdPopupMenu*>(w.FindPaneByID(id));
    if (!popup || !popup->GetMacMenu()) return items;
    // Menu items count from 1 and the vector from 0: item 1 ends up in items[0].
    for (SInt16 i = 1; i <= popup->GetMacMenu()->CountItems(); ++i)
        items.push_back(popup->GetMacMenu()->GetItem(i)->text);
    return items;
}

class FindDialogsTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        // The whole array is copied, length byte included, so that TearDown restores the text
        // exactly whatever its length.
        std::memcpy(mWords, Preferences::sSearchKeyword, sizeof(Str255));
        std::memcpy(mAND, Preferences::sSearchKeywordAND, sizeof(Str255));
        std::memcpy(mNOT, Preferences::sSearchKeywordNOT, sizeof(Str255));
        mTarget = Preferences::sSearchTarget;
        mCase = Preferences::sSearchCase;
        mEngine = Preferences::sSearchEngine;
        mEngineMore = Preferences::sSearchEngineMore;
        // A default-made INSearchList works on the shared engine list, so its content has to be
        // copied to the fixture's own list before RemoveAll below empties it.
        mEngines.Set(INSearchList());
        INSearchList engines;
        engines.RemoveAll();
        // The two entries differ on purpose: one has a shortcut in braces before its name and the
        // query inside its address, the other has no shortcut and keeps "q=" apart.
        engines.Add({"{g}Gamma", "http://gamma.test/?q=", ""});
        engines.Add({"Delta", "http://delta.test/find", "q="});
    }
    void TearDown() override {
        std::memcpy(Preferences::sSearchKeyword, mWords, sizeof(Str255));
        std::memcpy(Preferences::sSearchKeywordAND, mAND, sizeof(Str255));
        std::memcpy(Preferences::sSearchKeywordNOT, mNOT, sizeof(Str255));
        Preferences::sSearchTarget = mTarget;
        Preferences::sSearchCase = mCase;
        Preferences::sSearchEngine = mEngine;
        Preferences::sSearchEngineMore = mEngineMore;
        // The temporary stands for the shared list again, so this writes the saved engines back
        // over Gamma and Delta.
        INSearchList().Set(mEngines);
        HeadlessUITest::TearDown();
    }

    void Press(LWindow& w, int32_t key) { mDisplay->PostKey(w.GetDisplayWindow(), key); }
    // The click is only posted here, so its effect can't be seen before a later step. If the pane
    // is missing, the ASSERT leaves this helper alone: no click is posted and the calling step
    // goes on.
    void ClickPane(LWindow& w, PaneIDT id) {
        LPane* pane = w.FindPaneByID(id);
        ASSERT_NE(pane, nullptr) << id;
        Rect frame{};
        pane->CalcPortFrameRect(frame);
        mDisplay->PostClick(w.GetDisplayWindow(), Point{(frame.top + 4), (frame.left + 6)});
    }

    TemporaryProfile mProfile;  // the dialog saves the settings
    Str255 mWords = {0}, mAND = {0}, mNOT = {0};
    UInt8 mTarget = 0, mCase = 0, mEngine = 0, mEngineMore = 0;
    StringList mEngineList;
    // Built on mEngineList, which must stay declared above it because members are initialised in
    // the order of declaration.
    INSearchList mEngines{mEngineList};
};

TEST_F(FindDialogsTest, WithoutAWindowTheWebIsProposedAndTheWordsDecideTheAnswer) {
    Preferences::sSearchTarget = kSearchFrontWindow;
    // The popup values count from 1. Here 2 is Delta in the first menu, while 3 is Gamma in the
    // second, where two other items come before the engines.
    Preferences::sSearchEngine = 2;
    Preferences::sSearchEngineMore = 3;
    SetPText(Preferences::sSearchKeyword, "");
    SetPText(Preferences::sSearchKeywordAND, "");
    SetPText(Preferences::sSearchKeywordNOT, "old");
    // Each flag starts as the opposite of what is expected, so the checks fail if the step never
    // runs.
    bool frontWindowOffered = true, webChosen = false, notFieldEnabled = false;
    std::vector<std::string> engines, moreEngines;
    SInt32 engine = 0, more = 0;
    {
        // The inner block ends this user before another one is made for the same dialog further
        // down.
        DialogUser user(131, [&](LWindow& w) {
            frontWindowOffered = PaneEnabled(w, 4);
            webChosen = WindowTools::GetValue(&w, 7) != 0;
            notFieldEnabled = PaneEnabled(w, 10);
            engines = PopupItems(w, 12);
            moreEngines = PopupItems(w, 13);
            engine = WindowTools::GetValue(&w, 12);
            more = WindowTools::GetValue(&w, 13);
            EXPECT_EQ(WindowTools::GetText(&w, 10), "old");
            EXPECT_FALSE(w.FindPaneByID(11)->IsVisible());
            Press(w, kKeyReturn);  // only the NOT words: a search of the web all the same
        });
        EXPECT_EQ(Dialog::Find(nullptr), msg_OK);
        EXPECT_TRUE(user.Answered());
    }
    EXPECT_FALSE(frontWindowOffered);
    EXPECT_TRUE(webChosen);
    EXPECT_TRUE(notFieldEnabled);
    // The engines without their shortcuts, around the menus' own items.
    ASSERT_GE(engines.size(), 2u);
    EXPECT_EQ(engines[0], "Gamma");
    EXPECT_EQ(engines[1], "Delta");
    ASSERT_GE(moreEngines.size(), 4u);
    EXPECT_EQ(moreEngines[2], "Gamma");
    EXPECT_EQ(moreEngines[3], "Delta");
    EXPECT_EQ(engine, 2);
    EXPECT_EQ(more, 3);
    // The stored target was the front window; confirming the proposed web search has replaced it.
    EXPECT_EQ(Preferences::sSearchTarget, kSearchInternet);

    // Every field emptied: nothing to search.
    DialogUser user(131, [&](LWindow& w) {
        // The field still holds "old" from the first run and the other two word fields were set
        // empty, so clearing this one leaves no words at all.
        WindowTools::SetText(&w, 10, "");
        Press(w, kKeyReturn);
    });
    EXPECT_EQ(Dialog::Find(nullptr), msg_Cancel);
    // Although the answer is msg_Cancel, Return has stored the emptied field. Leaving with Escape
    // stores nothing, as the next test shows.
    EXPECT_EQ(PText(Preferences::sSearchKeywordNOT), "");
}

TEST_F(FindDialogsTest, WithAWindowTheFrontWindowNeedsKeywordsAndOKStoresEverything) {
    // This open window is what makes choice 4 available; the test before runs without one and
    // finds it disabled.
    LWindow* page = MakeWindow("");
    page->SetPaneID(1200);
    Preferences::sSearchTarget = kSearchFrontWindow;
    Preferences::sSearchCase = 0;
    bool wordListsEnabled = true, wordListsAfterChoosingFiles = false;
    {
        // Clicks are posted and handled later, so empty steps after each one give the dialog time
        // to react before the next step looks at the fields.
        const DialogUser::Step wait = [](LWindow&) {};
        DialogUser user(131, {[&](LWindow& w) {
                                  EXPECT_TRUE(PaneEnabled(w, 4));
                                  EXPECT_NE(WindowTools::GetValue(&w, 4), 0);
                                  wordListsEnabled = PaneEnabled(w, 9);
                                  ClickPane(w, 5);  // files in folders: the AND and NOT fields open
                              },
                              wait, wait,
                              [&](LWindow& w) {
                                  wordListsAfterChoosingFiles = PaneEnabled(w, 9) && PaneEnabled(w, 10);
                                  ClickPane(w, 4);
                              },
                              wait, wait,
                              [&](LWindow& w) {
                                  WindowTools::SetText(&w, 3, "\"green tea\"");
                                  // The AND words are stored even though the target goes back to
                                  // the front window, for which this field was closed when the
                                  // dialog opened.
                                  WindowTools::SetText(&w, 9, "cup");
                                  WindowTools::SetValue(&w, 8, 1);
                                  Press(w, kKeyReturn);
                              }});
        EXPECT_EQ(Dialog::Find(nullptr), msg_OK);
    }
    EXPECT_FALSE(wordListsEnabled);
    EXPECT_TRUE(wordListsAfterChoosingFiles);
    EXPECT_EQ(PText(Preferences::sSearchKeyword), "\"green tea\"");
    EXPECT_EQ(PText(Preferences::sSearchKeywordAND), "cup");
    EXPECT_EQ(Preferences::sSearchCase, 1);
    EXPECT_EQ(Preferences::sSearchTarget, kSearchFrontWindow);

    {
        // The front window without keywords: nothing to find there.
        DialogUser user(131, [&](LWindow& w) {
            // The stored AND word "cup" is still there, but for this target it does not replace
            // the keywords. A web search, in contrast, goes ahead with NOT words alone.
            WindowTools::SetText(&w, 3, "");
            Press(w, kKeyReturn);
        });
        EXPECT_EQ(Dialog::Find(nullptr), msg_Cancel);
    }
    // Cancelled, the dialog stores nothing.
    DialogUser canceller(131, [&](LWindow& w) {
        WindowTools::SetText(&w, 9, "changed");
        Press(w, kKeyEscape);
    });
    EXPECT_EQ(Dialog::Find(nullptr), msg_Cancel);
    EXPECT_EQ(PText(Preferences::sSearchKeywordAND), "cup");
}

TEST_F(FindDialogsTest, FormSearchProposesTheHostAndMarksTheShortcut) {
    struct Case {
        const char* url;
        const char* shortcut;
        bool utf8;
        std::string proposed;
        std::string name;
    };
    // The proposed name is the host, cut at the "?" or "/" after it, and empty when the address
    // has none. The shortcut goes before it, in braces when the utf8 flag is set and in square
    // brackets otherwise. With no shortcut typed, a space takes its place: "{ }find.example.org".
    const Case cases[] = {
        {"http://find.example.org?q=", "", true, "find.example.org", "{ }find.example.org"},
        {"https://example.net/search/go?x=1&q=", "e", false, "example.net", "[e]example.net"},
        {"no-authority", "é", true, "", "{é}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string proposed, shownURL, shownPrompt;
        DialogUser user(157, [&](LWindow& w) {
            proposed = WindowTools::GetText(&w, 3);
            shownURL = WindowTools::GetText(&w, 4);
            shownPrompt = WindowTools::GetText(&w, 5);
            WindowTools::SetText(&w, 6, c.shortcut);
            Press(w, kKeyReturn);
        });
        Str255 name = {0};
        EXPECT_EQ(Dialog::FormSearch(c.url, "q=", name, c.utf8, nullptr), msg_OK);
        EXPECT_EQ(proposed, c.proposed);
        EXPECT_EQ(shownURL, c.url);
        EXPECT_EQ(shownPrompt, "q=");
        EXPECT_EQ(PText(name), c.name);
    }
    DialogUser user(157, [&](LWindow& w) { Press(w, kKeyEscape); });
    Str255 name = {0};
    // The name is filled beforehand to show that cancelling empties it instead of leaving the
    // caller's text.
    SetPText(name, "kept?");
    EXPECT_EQ(Dialog::FormSearch("http://a.example/", "", name, false, nullptr), msg_Cancel);
    EXPECT_EQ(PText(name), "");
}

TEST_F(FindDialogsTest, FontSizeTakesOnlyAPositiveNumber) {
    struct Case {
        const char* typed;
        SInt16 result;
    };
    for (const Case& c : {Case{"18", 18}, Case{"0", 12}, Case{"big", 12}, Case{"-3", 12}, Case{"", 12}}) {
        SCOPED_TRACE(c.typed);
        std::string shown;
        DialogUser user(152, [&](LWindow& w) {
            shown = WindowTools::GetText(&w, 3);
            WindowTools::SetText(&w, 3, c.typed);
            Press(w, kKeyReturn);
        });
        // The size goes in and comes out through the same variable: 12 is what the field first
        // shows and what remains when the typed text is no positive number.
        SInt16 size = 12;
        // The answer is msg_OK for unusable input too, so a caller can't tell from it whether the
        // size has changed.
        EXPECT_EQ(Dialog::FontSize(size, nullptr), msg_OK);
        EXPECT_EQ(shown, "12");
        EXPECT_EQ(size, c.result);
    }
}

}  // namespace
