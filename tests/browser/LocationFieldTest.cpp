// The location field and its completion list: what Return opens (engine shortcuts, addresses,
// completion), the suggestions from the history and the bookmarks (matching, order, duplicates,
// refused addresses, layout), the search in idle-time slices against a large history with a
// clock that moves as the search works, keys and the field's dirty flag on the headless
// display, and a typed address loaded into a browser window's tab.

#include "browser/search/LocationField.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "browser/controls/ControlClasses.h"
#include "browser/page/BrowserArea.h"
#include "browser/search/INSearchList.h"
#include "browser/search/URLCompletionPane.h"
#include "browser/toolbars/NavigationToolbar.h"
#include "browser/toolbars/WindowToolbars.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowMessages.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/framework/LListener.h"
#include "platform/text/TXNObject.h"
#include "platform/text/UTF.h"
#include "platform/views/UMenuTracking.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/XvfbBrowser.h"
#include "userdata/bookmarks/HotlistSaver.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/history/GlobalHistory.h"
#include "tests/support/Deadline.h"

namespace {

// The settings and stores these tests change, put back or emptied afterwards.
class LocationState {
public:
    LocationState() {
        mEngines.Set(&Preferences::sInternetSearch);
        INSearchList engines;
        engines.RemoveAll();
        engines.Add({"[g]Gee", "https://g.example/?q=", ""});
        engines.Add({"{w}Wiki", "https://w.example/search?x=", ""});
        engines.Add({"[G]Post", "https://p.example/post", "q="});
        engines.Add({"[g]Second", "https://g2.example/?q=", ""});
        ClearStores();
        GlobalHistory::sMaxCount = 200000;
    }
    ~LocationState() {
        Preferences::sInternetSearch.Set(&mEngines);
        Preferences::sURLAutoComplete = mAuto;
        Preferences::sURLAutoCompleteAutoSelect = mAutoSelect;
        Preferences::sURLAutoCompleteHistory = mHistory;
        Preferences::sURLAutoCompleteHotlist = mHotlist;
        Preferences::sURLAutoCompleteHotlistTitle = mTitles;
        Preferences::sOfflineMode = mOffline;
        ClearStores();
    }
    static void ClearStores() {
        GlobalHistory::RemoveAll();
        GlobalHistory::sModified = false;
        GlobalHistory::sTimeLastSaved = GetDateTime64();
        GlobalHotlist::Finalize();
        GlobalHotlist::sFavorites = nullptr;
        GlobalHotlist::sDirty = 0;
        GlobalHotlist::sSaver.StopIdling();
    }

private:
    StringList mEngines;
    UInt8 mAuto = Preferences::sURLAutoComplete, mAutoSelect = Preferences::sURLAutoCompleteAutoSelect,
          mHistory = Preferences::sURLAutoCompleteHistory, mHotlist = Preferences::sURLAutoCompleteHotlist,
          mTitles = Preferences::sURLAutoCompleteHotlistTitle, mOffline = Preferences::sOfflineMode;
};

// --- What Return opens ---

class ReturnDecision : public ::testing::Test {
protected:
    LocationState mState;
};

TEST_F(ReturnDecision, ShortcutsSearchesAndAddresses) {
    struct Case {
        std::u16string typed;
        bool autoComplete, offline;
        const char* url;    // nullptr: nothing opens
        const char* post;   // expected body, or nullptr for none
        const char* shown;  // what the field shows afterwards ("" unchanged)
    };
    const Case cases[] = {
        {u"g tolm browser", true, false, "https://g.example/?q=tolm+browser", nullptr,
         "https://g.example/?q=tolm+browser"},
        {u"g   spaced", true, false, "https://g.example/?q=spaced", nullptr, "https://g.example/?q=spaced"},
        {u"w \u00e4pfel", true, false, "https://w.example/search?x=%C3%A4pfel", nullptr,
         "https://w.example/search?x=%C3%A4pfel"},
        // The shortcut is case-sensitive: G is the POST engine.
        {u"G a+b", true, false, "https://p.example/post", "q=a%2Bb", "https://p.example/post"},
        {u"g\tquery", true, false, "https://g.example/?q=query", nullptr, "https://g.example/?q=query"},
        // No engine for x; a letter and spaces only builds no request: both open as addresses.
        {u"x query", false, true, "http://x query", nullptr, ""},
        {u"g   ", false, true, "http://g/", nullptr, ""},
        {u"g ", false, true, "http://g/", nullptr, ""},
        // Complete addresses open as typed; angle brackets and surrounding spaces go.
        {u"https://example.org/a?b=c", true, false, "https://example.org/a?b=c", nullptr, ""},
        {u"  <http://example.org/x>  ", true, false, "http://example.org/x", nullptr, ""},
        // Completion of a host name.
        {u"example.org", true, false, "http://example.org/", nullptr, "http://example.org"},
        {u"localhost", true, false, "http://localhost/", nullptr, "http://localhost/"},
        // Without completion and offline: no lookup, the web's scheme added.
        {u"intranet", false, true, "http://intranet/", nullptr, ""},
        // Control characters never reach the request.
        {u"http://exa\tmple.org/a\r\nb\u007f", true, false, "http://example.org/ab", nullptr, ""},
        {u"", true, false, nullptr, nullptr, ""},
        {u"\r\n", true, false, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(UTF16ToUTF8(c.typed));
        Preferences::sURLAutoComplete = c.autoComplete;
        Preferences::sOfflineMode = c.offline;
        CURL url;
        std::u16string shown;
        const bool opens = LocationField::DecideAddress(c.typed, url, shown);
        ASSERT_EQ(opens, c.url != nullptr);
        if (!opens) continue;
        EXPECT_STREQ(url.GetURL(), c.url);
        if (c.post)
            EXPECT_EQ(std::string(url.GetPostData() ? url.GetPostData() : ""), c.post);
        else
            EXPECT_EQ(url.GetPostData(), nullptr);
        EXPECT_EQ(UTF16ToUTF8(shown), c.shown);
    }
}

// --- The completion list on its own ---

class CompletionTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        Preferences::sURLAutoComplete = 1;
        Preferences::sURLAutoCompleteHistory = 1;
        Preferences::sURLAutoCompleteHotlist = 1;
        Preferences::sURLAutoCompleteHotlistTitle = 0;
        Preferences::sURLAutoCompleteAutoSelect = 1;
        mWindow = MakeWindow(R"({"class": "view", "id": 313, "frame": [0, 0, 10, 10], "visible": false,
                                 "panes": [{"class": "URLl", "id": 312, "frame": [1, 1, 9, 9], "bindings": "ltrb"}]},
                                {"class": "Loca", "id": 301, "frame": [40, 10, 340, 32], "urlList": 312})");
        mField = dynamic_cast<LocationField*>(mWindow->FindPaneByID(301));
        mList = dynamic_cast<URLCompletionPane*>(mWindow->FindPaneByID(312));
        mContainer = dynamic_cast<LView*>(mWindow->FindPaneByID(313));
        ASSERT_TRUE(mField && mList && mContainer);
        ASSERT_EQ(mField->GetCompletionList(), mList);
    }
    void TearDown() override { HeadlessUITest::TearDown(); }
    static void History(std::initializer_list<const char*> urls) {
        for (const char* url : urls) GlobalHistory::Add(url, u"", 0, false);
    }
    // Runs the search to its end.
    void Complete(const std::u16string& prefix) {
        mList->SetContent(reinterpret_cast<const UniChar*>(prefix.c_str()), SInt32(prefix.size()), mField);
        for (int i = 0; i < 10000 && mList->GetPhase() != URLCompletionPane::kDone; ++i)
            mList->SpendTime(EventRecord{});
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (SInt32 r = 1; r <= mList->CountRows(); ++r) {
            const std::u16string* title = mList->GetRowTitle(r);
            rows.push_back(*mList->GetRowAddress(r) + (title ? " | " + UTF16ToUTF8(*title) : ""));
        }
        return rows;
    }

    LocationState mState;
    LWindow* mWindow = nullptr;
    LocationField* mField = nullptr;
    URLCompletionPane* mList = nullptr;
    LView* mContainer = nullptr;
};

TEST_F(CompletionTest, RowsAreSortedFreeOfDuplicatesAndCleaned) {
    History({"http://www.example.org/path/page", "https://example.org/", "about:example", "About:example",
             "feed://example.org/rss", "FEED:http://example.org/", "http://user:pw@example.org/private",
             "ftp://example.org/file", "http://elsewhere.test/"});
    GlobalHotlist::Add(nullptr, -1, "http://www.example.org/path/page", u"Twice", nullptr, false);
    Complete(u"example");
    // Sorted by bytes with a leading "f" ignored: the ftp rows sort as "tp://...". Site roots
    // come with the addresses; the bookmark duplicates the history; no about: or feed: rows.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "http://example.org/",
                          "http://example.org/private",
                          "http://www.example.org/",
                          "http://www.example.org/path/page",
                          "https://example.org/",
                          "ftp://example.org/",
                          "ftp://example.org/file",
                      }));
}

TEST_F(CompletionTest, APrefixInThePathListsTheAddressButNotItsRoot) {
    History({"http://site.test/docs/guide", "http://docs.test/x"});
    Complete(u"docs");
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"http://docs.test/", "http://docs.test/x", "http://site.test/docs/guide"}));
}

TEST_F(CompletionTest, TitlesAreSearchedWhenAskedAndListedAfterTheAddresses) {
    GlobalHotlist::Add(nullptr, -1, "http://bm.test/example", u"An Example Page", nullptr, false);
    GlobalHotlist::Add(nullptr, -1, "http://other.test/", u"EXAMPLES galore", nullptr, false);
    Preferences::sURLAutoCompleteHotlistTitle = 1;
    Complete(u"example");
    // The first bookmark twice: by its address and by its title.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"http://bm.test/example", "http://bm.test/example | An Example Page",
                                                "http://other.test/ | EXAMPLES galore"}));
    mList->SetActiveRow(2);
    EXPECT_EQ(mList->GetActiveURL(true), nullptr);  // a title row is no address row
    EXPECT_STREQ(mList->GetActiveURL(false), "http://bm.test/example");
}

TEST_F(CompletionTest, WithEverySourceOffTheListStaysEmptyAndHidden) {
    History({"http://example.org/"});
    Preferences::sURLAutoCompleteHistory = 0;
    Preferences::sURLAutoCompleteHotlist = 0;
    LCommander::SwitchTarget(mField);
    Type(mWindow, "exam");
    RunPending();
    EXPECT_TRUE(mList->IsEmpty());
    EXPECT_FALSE(mContainer->IsVisible());
}

TEST_F(CompletionTest, TheContainerFollowsTheRowCountAndTheActiveRowScrolls) {
    History({"http://one.test/a", "http://one.test/b"});  // with the root: 3 rows
    Complete(u"one");
    ASSERT_EQ(mList->CountRows(), 3);
    Rect frame, field;
    mContainer->CalcPortFrameRect(frame);
    mField->CalcPortFrameRect(field);
    EXPECT_TRUE(mContainer->IsVisible());
    EXPECT_EQ(frame.bottom - frame.top, 50);
    EXPECT_EQ(frame.right - frame.left, field.right - field.left + 32);
    EXPECT_EQ(frame.left, field.left - 16);
    EXPECT_EQ(frame.top, field.bottom + 6);

    for (int i = 0; i < 20; ++i) GlobalHistory::Add("http://many.test/" + std::to_string(100 + i), u"", 0, false);
    Complete(u"many.test/1");
    ASSERT_EQ(mList->CountRows(), 20);
    mContainer->CalcPortFrameRect(frame);
    EXPECT_EQ(frame.bottom - frame.top, 114);
    for (int i = 0; i < 7; ++i) mList->MoveActive(1);
    SPoint32 scroll;
    mList->GetScrollPosition(scroll);
    EXPECT_EQ(scroll.v, 0);
    mList->MoveActive(1);  // row 8 becomes the last visible row
    mList->GetScrollPosition(scroll);
    EXPECT_EQ(mList->GetActiveRow(), 8);
    EXPECT_EQ(scroll.v, 16);
    for (int i = 0; i < 8; ++i) mList->MoveActive(-1);
    mList->GetScrollPosition(scroll);
    EXPECT_EQ(mList->GetActiveRow(), 0);
    EXPECT_EQ(scroll.v, 0);

    mList->SetContent(nullptr, 0, mField);  // emptied: hidden after the slice
    EXPECT_FALSE(mContainer->IsVisible());
}

TEST_F(CompletionTest, ClicksChooseRowsAndTellTheWindow) {
    struct Heard : LListener {
        std::vector<MessageT> messages;
        void ListenToMessage(MessageT m, void*) override { messages.push_back(m); }
    } heard;
    mList->AddListener(&heard);
    History({"http://one.test/a", "http://one.test/b"});
    Complete(u"one");
    mWindow->UpdatePort();
    Rect frame;
    mList->CalcPortFrameRect(frame);
    Click(mWindow, frame.left + 20, frame.top + 16 + 8);  // row 2
    RunPending();
    EXPECT_EQ(mList->GetActiveRow(), 2);
    EXPECT_EQ(heard.messages, std::vector<MessageT>{msg_RefreshLocation});
    Click(mWindow, frame.left + 20, frame.top + 16 + 8, 0, 2);  // the same row, double: open
    RunPending();
    EXPECT_EQ(heard.messages.back(), msg_StartLocation);
    Click(mWindow, frame.left + 20, frame.top + 8, kCmdKeyMask);
    RunPending();
    EXPECT_EQ(mList->GetActiveRow(), 0);
}

// A clock that moves one tick for every few looks at it, as if each look took time.
class WorkingClock final : public PlatformClock {
public:
    explicit WorkingClock(UInt64 inLooksPerTick) : mLooksPerTick(inLooksPerTick) {}
    UInt64 GetTicks() const override { return 1000 + mLooks++ / mLooksPerTick; }
    SInt64 GetUnixTime() const override { return 1700000000; }

private:
    UInt64 mLooksPerTick;
    mutable std::atomic<UInt64> mLooks{0};
};

TEST_F(CompletionTest, ALargeHistoryIsSearchedInSlicesThatNeverHoldAKeyLonger) {
    // 100,000 entries over five days, so the search resumes inside and across day groups.
    const SInt64 now = GetDateTime64();
    for (int i = 0; i < 100000; ++i)
        GlobalHistory::Add("http://site" + std::to_string(i) + ".example/p" + std::to_string(i % 3), u"",
                           now - SInt64(i % 5) * 86400, false);
    ASSERT_GE(GlobalHistory::Count(nullptr), 5);
    WorkingClock clock(200);
    StPlatformClock scope(clock);
    // Keys typed while the search runs: each runs one slice at most.
    LCommander::SwitchTarget(mField);
    Preferences::sURLAutoCompleteAutoSelect = 0;
    for (char c : std::string("site42")) {
        EventRecord key{};
        key.what = keyDown;
        key.message = UInt32(static_cast<unsigned char>(c));
        const UInt32 before = TickCount();
        mField->HandleKeyPress(key);
        EXPECT_LE(TickCount() - before, URLCompletionPane::kSliceTicks + 2) << "typing " << c;
    }
    ASSERT_EQ(UTF16ToUTF8(mField->GetText()), "site42");
    ASSERT_EQ(mList->GetPhase(), URLCompletionPane::kHistory);  // not done in one slice
    int slices = 0;
    while (mList->GetPhase() != URLCompletionPane::kDone) {
        const UInt32 before = TickCount();
        mList->SpendTime(EventRecord{});
        EXPECT_LE(TickCount() - before, URLCompletionPane::kSliceTicks + 2);
        ASSERT_LT(++slices, 100000);
    }
    EXPECT_GT(slices, 10);
    // Every entry was seen exactly once across the slices: the rows are what a plain scan gives.
    std::set<std::string> expected;
    for (int i = 0; i < 100000; ++i) {
        const std::string host = "http://site" + std::to_string(i) + ".example/";
        if (host.find("site42") == std::string::npos) continue;
        expected.insert(host);
        expected.insert(host + "p" + std::to_string(i % 3));
    }
    std::vector<std::string> rows = Rows();
    EXPECT_EQ(rows.size(), expected.size());
    EXPECT_EQ(rows, std::vector<std::string>(expected.begin(), expected.end()));
}

// --- The field on the display ---

class LocationKeysTest : public CompletionTest {
protected:
    void SetUp() override {
        CompletionTest::SetUp();
        mField->AddListener(&mHeard);
        LCommander::SwitchTarget(mField);
    }
    struct Heard : LListener {
        std::vector<std::string> opened;
        std::vector<MessageT> keys;
        void ListenToMessage(MessageT m, void* p) override {
            if (m == msg_OpenURL) opened.push_back(static_cast<OpenURLMessage*>(p)->url.GetURL());
            if (m == msg_FieldKey) keys.push_back(MessageT(static_cast<EventRecord*>(p)->message & charCodeMask));
        }
    } mHeard;
    std::pair<SInt32, SInt32> Selection() {
        SInt32 s, e;
        mField->GetTextEngine().GetSelection(s, e);
        return {s, e};
    }
};

TEST_F(LocationKeysTest, TypingCompletesInlineAndReturnOpensTheActiveRow) {
    History({"http://www.wikipedia.org/wiki/Main"});
    Type(mWindow, "wiki");
    RunPending();
    ASSERT_TRUE(mContainer->IsVisible());
    ASSERT_EQ(mList->GetActiveRow(), 1);  // auto-selected
    // The first row is the site root: shown from the typed word on, the rest selected.
    EXPECT_EQ(UTF16ToUTF8(mField->GetText()), "wikipedia.org/");
    EXPECT_EQ(Selection(), (std::pair<SInt32, SInt32>{4, 14}));
    Key(mWindow, kKeyDownArrow);
    RunPending();
    EXPECT_EQ(mList->GetActiveRow(), 2);
    EXPECT_EQ(UTF16ToUTF8(mField->GetText()), "wikipedia.org/wiki/Main");
    Key(mWindow, kKeyReturn);
    RunPending();
    EXPECT_EQ(mHeard.opened, std::vector<std::string>{"http://www.wikipedia.org/wiki/Main"});
    EXPECT_FALSE(mContainer->IsVisible());
    EXPECT_FALSE(mField->IsDirty());
}

TEST_F(LocationKeysTest, ShiftBackspaceForgetsTheSuggestionAndEscapeHides) {
    History({"http://gone.test/x"});
    Type(mWindow, "gone");
    RunPending();
    ASSERT_EQ(mList->GetActiveRow(), 1);
    Key(mWindow, kKeyDownArrow);  // the address itself, below its root
    RunPending();
    ASSERT_STREQ(mList->GetActiveURL(false), "http://gone.test/x");
    Key(mWindow, kKeyBackspace, kShiftKeyMask);
    RunPending();
    SInt32 index = 0;
    EXPECT_EQ(GlobalHistory::Contains("http://gone.test/x", index), nullptr);
    Type(mWindow, "gon");
    RunPending();
    Key(mWindow, kKeyEscape);
    RunPending();
    EXPECT_FALSE(mContainer->IsVisible());
}

TEST_F(LocationKeysTest, WindowKeysGoToTheWindowAndShiftArrowsStayInTheField) {
    mField->SetText(u"abcdef");
    mField->GetTextEngine().SetSelection(3, 3);
    Key(mWindow, kKeyHome);
    Key(mWindow, '[', kCmdKeyMask);
    Key(mWindow, 'x', kControlKeyMask);
    RunPending();
    EXPECT_EQ(mHeard.keys, (std::vector<MessageT>{0x01, '[', 'x'}));
    EXPECT_EQ(UTF16ToUTF8(mField->GetText()), "abcdef");
    // Command-Shift-Left with one tab (no browser window here) extends the selection.
    Key(mWindow, kKeyLeftArrow, kCmdKeyMask | kShiftKeyMask);
    RunPending();
    EXPECT_EQ(Selection(), (std::pair<SInt32, SInt32>{0, 3}));
    EXPECT_EQ(mHeard.keys.size(), 3u);
}

TEST_F(LocationKeysTest, APageAddressNeverOverwritesWhatIsBeingTyped) {
    mField->SetURL("http://user:secret@example.org/page");
    EXPECT_EQ(UTF16ToUTF8(mField->GetText()), "http://example.org/page");
    mField->SetURL("about:blank");
    EXPECT_TRUE(mField->GetText().empty());
    Type(mWindow, "typ");
    RunPending();
    ASSERT_TRUE(mField->IsDirty());
    mField->SetURL("http://example.org/next");
    EXPECT_EQ(UTF16ToUTF8(mField->GetText()), "typ");
    mField->SetDirtyFlag(false);
    mField->SetURL("http://example.org/next");
    EXPECT_EQ(UTF16ToUTF8(mField->GetText()), "http://example.org/next");
}

// --- In a browser window ---

// The two places of the fields: the location toolbar (301, 302) or the navigation toolbar's
// slots (203 in 835, 202 in 836, the location toolbar off); each with its buttons: the
// location's go, the search engines' menu and the search's go.
struct FieldPlace {
    const char* name;
    UInt8 locationBar;
    std::vector<UInt8> row;  // the stored navigation row (pane id - 692)
    PaneIDT location, search;
    PaneIDT locationGo, engines, searchGo;
};
const FieldPlace kFieldPlaces[] = {
    {"location toolbar",
     1,
     {128, 129, 136},
     BrowserWindow::kLocationField,
     BrowserWindow::kSearchField,
     WindowToolbars::kLocationGoButton,
     WindowToolbars::kEngineButton,
     WindowToolbars::kSearchGoButton},
    {"navigation toolbar",
     0,
     {128, 129, 143, 144, 136},
     BrowserWindow::kNavLocationField,
     BrowserWindow::kNavSearchField,
     NavigationURLButton::kGoButtonID,
     NavigationSearchButton::kEngineButtonID,
     NavigationSearchButton::kGoButtonID},
};

class LocationWindowTest : public BrowserUITest {
protected:
    void SetUp() override {
        BrowserUITest::SetUp();
        Keep(Preferences::sBrowserNavigationIcons);
        Keep(Preferences::sTBURL);
        Keep(Preferences::sToolBar) = 0;
    }
    bool PumpUntil(const std::function<bool()>& done) { return BrowserUITest::PumpUntil(done, 3000); }
    // A browser window built the normal way with the fields in that place.
    BrowserWindow* OpenWindow(const FieldPlace& inPlace) {
        Preferences::sTBURL = inPlace.locationBar;
        auto* list = reinterpret_cast<UInt8*>(&Preferences::sBrowserNavigationIcons);
        list[0] = UInt8(inPlace.row.size());
        std::memcpy(list + 1, inPlace.row.data(), inPlace.row.size());
        return OpenBrowserWindow();
    }
    static std::string TitleOf(BrowserWindow* inWindow) { return BrowserUITest::TitleOf(inWindow->GetCurrentTab()); }
    // A click in the middle of a button beside a field, as the user makes it; false when the
    // button is not there to click.
    bool ClickButton(BrowserWindow* inWindow, PaneIDT inID) {
        LPane* button = inWindow->FindPaneByID(inID);
        Rect frame{};
        if (!button || !button->IsVisible() || !button->CalcPortFrameRect(frame)) return false;
        Click(inWindow, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        return true;
    }

    LocationState mState;
};

TEST_F(LocationWindowTest, ATypedAddressLoadsInTheTabFromEitherBar) {
    const std::filesystem::path page = mDir / "typed.html";
    std::ofstream(page) << "<html><head><title>Typed page</title></head><body>typed</body></html>";
    for (const FieldPlace& place : kFieldPlaces) {
        SCOPED_TRACE(place.name);
        BrowserWindow* window = OpenWindow(place);
        ASSERT_NE(window, nullptr);
        auto* field = dynamic_cast<LocationField*>(window->FindPaneByID(place.location));
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->IsVisible());
        EXPECT_NE(field->GetCompletionList(), nullptr);
        // The other bar's field is out of sight, so the window talks to this one.
        const PaneIDT other = place.location == BrowserWindow::kLocationField ? BrowserWindow::kNavLocationField
                                                                              : BrowserWindow::kLocationField;
        if (LPane* hidden = window->FindPaneByID(other)) {
            EXPECT_FALSE(hidden->IsVisible());
        }
        window->ObeyCommand(cmd_FocusLocation);
        ASSERT_TRUE(field->IsTarget());
        Type(window, "file://" + page.string());
        Key(window, kKeyReturn);
        RunPending();
        ASSERT_TRUE(PumpUntil([&] { return TitleOf(window) == "Typed page"; })) << TitleOf(window);
        EXPECT_EQ(window->CountTabs(), 1);
        EXPECT_FALSE(field->IsDirty());
        EXPECT_EQ(UTF16ToUTF8(field->GetText()), window->GetCurrentURL());

        // The field's go button opens what the field holds.
        field->SetDirtyFlag(true);
        field->SetText(UTF8ToUTF16("data:text/html,<title>Second</title>"));
        ASSERT_TRUE(ClickButton(window, place.locationGo));
        RunPending();
        ASSERT_TRUE(PumpUntil([&] { return TitleOf(window) == "Second"; })) << TitleOf(window);
        delete window;
    }
}

TEST_F(LocationWindowTest, TheSearchFieldOpensTheEnginesRequestFromEitherBar) {
    INSearchList engines;
    engines.RemoveAll();
    const UInt8 selected = Preferences::sSearchEngine;
    EXPECT_EQ(SearchField::SelectedEngine(), 0);  // no engine to choose
    // An engine whose results page is the query itself: chosen again once it exists.
    engines.Add({"{f}Echo", "data:text/html,Results:", ""});
    for (const FieldPlace& place : kFieldPlaces) {
        SCOPED_TRACE(place.name);
        BrowserWindow* window = OpenWindow(place);
        ASSERT_NE(window, nullptr);
        auto* search = dynamic_cast<SearchField*>(window->FindPaneByID(place.search));
        ASSERT_NE(search, nullptr);
        EXPECT_TRUE(search->IsVisible());
        window->Select();
        LCommander::SwitchTarget(search);
        Type(window, "tolm f\u00fcr alle");
        RunPending();
        EXPECT_EQ(UTF16ToUTF8(search->GetText()), "tolm f\u00fcr alle");
        ASSERT_TRUE(ClickButton(window, place.searchGo));
        RunPending();
        const std::string expected = "data:text/html,Results:tolm+f%C3%BCr+alle";
        EXPECT_TRUE(PumpUntil([&] { return window->GetCurrentURL() == expected; })) << window->GetCurrentURL();
        EXPECT_EQ(window->CountTabs(), 1);
        EXPECT_TRUE(search->GetText().empty());
        delete window;
    }
    Preferences::sSearchEngine = selected;
}

// The engine button before the search field opens the menu of recent searches and engines
// on the press; its choices fill the field and choose the engine, and the go button after the
// field sends the search to that engine (a server on loopback).
TEST_F(LocationWindowTest, TheEngineButtonsMenuChoosesAndTheGoButtonSearches) {
    Keep(Preferences::sInternetSearch);
    Keep(Preferences::sSearchEngineKeywords);
    Keep(Preferences::sSearchEngine);
    LoopbackPageServer server({{"/alpha", "<title>Alpha</title>"}, {"/beta", "<title>Beta results</title>"}});
    INSearchList engines;
    engines.RemoveAll();
    engines.Add({"Alpha", server.URL("/alpha?q="), ""});
    engines.Add({"[b]Beta", server.URL("/beta?s="), ""});
    for (const FieldPlace& place : kFieldPlaces) {
        SCOPED_TRACE(place.name);
        Preferences::sSearchEngine = 1;
        Preferences::sSearchEngineKeywords.RemoveAll();
        Preferences::sSearchEngineKeywords.Add("older words");
        BrowserWindow* window = OpenWindow(place);
        ASSERT_NE(window, nullptr);
        window->Select();
        auto* search = dynamic_cast<SearchField*>(window->FindPaneByID(place.search));
        ASSERT_NE(search, nullptr);
        // The menu: a heading, the recent search, clear, a line, then the engines. The first
        // item that can be chosen is the recent search: it goes into the field.
        ASSERT_TRUE(ClickButton(window, place.engines));
        Key(window, kKeyDownArrow);
        Key(window, kKeyReturn);
        RunPending();
        EXPECT_EQ(UTF16ToUTF8(search->GetText()), "older words");
        EXPECT_TRUE(search->IsTarget());
        EXPECT_EQ(Preferences::sSearchEngine, 1);
        // Four steps down (past clear and the line) is the second engine, checked from now on.
        ASSERT_TRUE(ClickButton(window, place.engines));
        for (int step = 0; step < 4; ++step) Key(window, kKeyDownArrow);
        Key(window, kKeyReturn);
        RunPending();
        EXPECT_EQ(Preferences::sSearchEngine, 2);
        EXPECT_EQ(UMenuTracking::GetOpenMenu(), nullptr);
        // Go: the field's text to the chosen engine.
        ASSERT_TRUE(ClickButton(window, place.searchGo));
        RunPending();
        // The server answers in real time.
        const auto limit = TestDeadlineFromNow();
        while (TitleOf(window) != "Beta results" && std::chrono::steady_clock::now() < limit) mApp->ProcessNextEvent();
        EXPECT_EQ(TitleOf(window), "Beta results");
        EXPECT_EQ(window->GetCurrentURL(), server.URL("/beta?s=older+words"));
        EXPECT_FALSE(server.Requested("/alpha"));
        delete window;
    }
}

TEST_F(LocationWindowTest, TheFieldsFillTheirAreasAsTheWindowAndTheSplitChange) {
    BrowserWindow* window = OpenWindow(kFieldPlaces[0]);
    ASSERT_NE(window, nullptr);
    auto rightGap = [&](PaneIDT inField, PaneIDT inArea) {
        LPane* field = window->FindPaneByID(inField);
        LPane* area = window->FindPaneByID(inArea);
        const Rect f = field->GetFrameInSuper();
        SDimension32 size;
        area->GetFrameSize(size);
        EXPECT_GT(f.right - f.left, 40);
        return size.width - f.right;
    };
    const SInt32 locationGap = rightGap(WindowToolbars::kLocationField, WindowToolbars::kLocationArea);
    const SInt32 searchGap = rightGap(WindowToolbars::kSearchField, WindowToolbars::kSearchArea);
    // The go button stands in the gap at the field's right.
    const Rect go = window->FindPaneByID(WindowToolbars::kLocationGoButton)->GetFrameInSuper();
    EXPECT_GE(locationGap, go.right - go.left);
    EXPECT_LE(locationGap, go.right - go.left + 4);
    const Rect bounds = window->GetGlobalBounds();
    for (SInt32 width : {500, 1100}) {
        SCOPED_TRACE(width);
        window->DoSetBounds(Rect{bounds.top, bounds.left, bounds.bottom, SInt32(bounds.left + width)});
        EXPECT_EQ(rightGap(WindowToolbars::kLocationField, WindowToolbars::kLocationArea), locationGap);
        EXPECT_EQ(rightGap(WindowToolbars::kSearchField, WindowToolbars::kSearchArea), searchGap);
    }
}

TEST_F(LocationWindowTest, WhatTheFieldsHoldMovesWithThemBetweenTheBars) {
    BrowserWindow* window = OpenWindow(kFieldPlaces[1]);
    ASSERT_NE(window, nullptr);
    auto* typed = dynamic_cast<LocationField*>(window->FindPaneByID(BrowserWindow::kNavLocationField));
    ASSERT_NE(typed, nullptr);
    typed->SetText(u"half typed");
    dynamic_cast<SearchField&>(*window->FindPaneByID(BrowserWindow::kNavSearchField)).SetText(u"query");
    Preferences::sTBURL = 1;
    window->GetToolbars()->AdjustToolbars(false);
    EXPECT_EQ(window->FindPaneByID(BrowserWindow::kNavLocationField), nullptr);  // the slots left the row
    auto* location = dynamic_cast<LocationField*>(window->FindPaneByID(BrowserWindow::kLocationField));
    ASSERT_NE(location, nullptr);
    EXPECT_TRUE(location->IsVisible());
    EXPECT_EQ(location->GetText(), u"half typed");
    EXPECT_EQ(dynamic_cast<SearchField&>(*window->FindPaneByID(BrowserWindow::kSearchField)).GetText(), u"query");
    // And back: the navigation toolbar's new fields take it over.
    location->SetText(u"other");
    Preferences::sTBURL = 0;
    window->GetToolbars()->AdjustToolbars(false);
    auto* again = dynamic_cast<LocationField*>(window->FindPaneByID(BrowserWindow::kNavLocationField));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsVisible());
    EXPECT_EQ(again->GetText(), u"other");
}

}  // namespace
