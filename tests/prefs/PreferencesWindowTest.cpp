// The preferences window on the headless display: which panel opens for an older panel
// number, the page keys, one setting changed through its control on every panel and read
// back from the settings store, Undo and Defaults per tab, the settings tables (the plug-in
// table's boxes switching the registry's types; the search engines edited in their cells and
// reordered by dragging their rows), the file written when a panel is left and read again as at
// the next start.

#include "prefs/window/PreferencesWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "browser/controls/ControlClasses.h"
#include "browser/controls/SmallControls.h"
#include "browser/search/INSearchList.h"
#include "browser/window/WindowTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "media/plugins/Plugins.h"
#include "net/store/WWWAuth.h"
#include "platform/files/Files.h"
#include "platform/text/UTF.h"
#include "platform/views/LControl.h"
#include "platform/views/LEditField.h"
#include "platform/views/LOutlineTable.h"
#include "prefs/Kiosk.h"
#include "prefs/window/PrefsTables.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

class PreferencesWindowTest : public HeadlessUITest {
public:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        RegisterListWindows();
        RegisterPreferencesWindowClasses();
        mSettings = Preferences::SaveToBytes();
        Preferences::sActivePane = 0;
    }
    void TearDown() override {
        HeadlessUITest::TearDown();
        Preferences::sInternetAuth.RemoveAll();
        Preferences::sInternetSearch.RemoveAll();
        WWWAuthList::DeleteCache();
        Preferences::LoadFromBytes(mSettings);
        Preferences::sActivePane = 0;
        Kiosk::RemoveAll();
        Plugins::RemoveAll();
    }

    PreferencesWindow* OpenWindow(SInt32 inPane = 0) {
        PreferencesWindow* window = PreferencesWindow::Open(inPane);
        if (window) window->UpdatePort();
        RunPending();
        return window;
    }
    // Shows a panel as its button would, and a tab of it.
    void ShowPanel(PreferencesWindow* inWindow, SInt32 inPanel, PaneIDT inTab = 0) {
        inWindow->ListenToMessage(PreferencesWindow::msg_ChoosePanel, &inPanel);
        inWindow->UpdatePort();
        if (inTab) ClickPane(inWindow, inTab);
    }
    void ClickPane(LWindow* inWindow, PaneIDT inID) {
        LPane* pane = inWindow->FindPaneByID(inID);
        ASSERT_NE(pane, nullptr) << inID;
        ASSERT_TRUE(pane->IsVisible()) << inID;
        Rect frame;
        pane->CalcPortFrameRect(frame);
        Click(inWindow, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        RunPending();
        inWindow->UpdatePort();
    }
    // Replaces a field's text by typing.
    void TypeInto(LWindow* inWindow, PaneIDT inID, const std::string& inText) {
        ClickPane(inWindow, inID);
        auto* field = dynamic_cast<LEditField*>(inWindow->FindPaneByID(inID));
        ASSERT_NE(field, nullptr) << inID;
        field->SelectAll();
        Key(inWindow, 8);  // the old text goes
        Type(inWindow, inText);
        RunPending();
    }
    // Chooses a pop-up's item as the menu would.
    static void Choose(LWindow* inWindow, PaneIDT inID, SInt32 inItem) {
        auto* control = dynamic_cast<LControl*>(inWindow->FindPaneByID(inID));
        ASSERT_NE(control, nullptr) << inID;
        control->SetValue(inItem);
    }
    static SInt32 Value(LWindow* inWindow, PaneIDT inID) { return WindowTools::GetValue(inWindow, inID); }
    static bool Enabled(LWindow* inWindow, PaneIDT inID) {
        LPane* pane = inWindow->FindPaneByID(inID);
        return pane && pane->IsEnabled();
    }

    TemporaryProfile mProfile;
    std::string mSettings;
};

TEST_F(PreferencesWindowTest, AnOlderPanelNumberChoosesThePanelOnOpeningAndSelecting) {
    Preferences::sActivePane = 10;
    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetCurrentPanel(), 613);
    EXPECT_EQ(Preferences::sActivePane, 613);
    // A panel id left from the last opening chooses nothing.
    window->Select();
    EXPECT_EQ(window->GetCurrentPanel(), 613);
    // The open window brought to the front with another number.
    Preferences::sActivePane = 4;
    window->Select();
    EXPECT_EQ(window->GetCurrentPanel(), 611);
    Preferences::sActivePane = 8;
    window->Select();
    EXPECT_EQ(window->GetCurrentPanel(), 600);
    delete window;

    for (SInt32 pane : {0, 613}) {
        Preferences::sActivePane = pane;
        window = OpenWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetCurrentPanel(), 600) << pane;
        delete window;
    }
    // The store's own entry, as the menus use it.
    Preferences::OpenPreferences(7);
    window = PreferencesWindow::Find();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetCurrentPanel(), 612);
    Preferences::OpenPreferences(0);
    EXPECT_EQ(PreferencesWindow::Find(), window) << "one window at a time";
}

TEST_F(PreferencesWindowTest, PageKeysStepThroughThePanelsAndWrap) {
    EXPECT_EQ(PreferencesWindow::StepPanel(620, true), 600);
    EXPECT_EQ(PreferencesWindow::StepPanel(600, false), 620);
    EXPECT_EQ(PreferencesWindow::StepPanel(623, true), 608);
    EXPECT_EQ(PreferencesWindow::StepPanel(608, true), 611);
    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    Key(window, 12);  // page down
    RunPending();
    EXPECT_EQ(window->GetCurrentPanel(), 608);
    Key(window, 11);
    Key(window, 11);
    RunPending();
    EXPECT_EQ(window->GetCurrentPanel(), 620);
}

// One setting of every panel, changed through its control as the user would.
struct PanelCase {
    SInt32 panel;
    PaneIDT tab;  // 0: the panel's first tab
    std::function<void(PreferencesWindowTest&, PreferencesWindow*)> change;
    std::function<bool()> stored;
    const char* what;
};

TEST_F(PreferencesWindowTest, EveryPanelStoresAChangeMadeThroughItsControl) {
    using T = PreferencesWindowTest;
    const std::vector<PanelCase> cases = {
        {601, 0, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 27001); },
         [] { return Preferences::sScript.mRunScripts == 0; }, "scripts off"},
        {601, 705, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 27022); },
         [] { return Preferences::sScript.mOpenPopups == 0; }, "no pop-ups"},
        {602, 0, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 16003); },
         [] {
             SearchEngine e;
             return INSearchList().Get(INSearchList().Count(), e) && e.name == "???" && e.urlPrefix == "http://";
         },
         "new engine"},
        {603, 0, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 11003); }, [] { return Preferences::sSecureSSL == 1; },
         "secure warning"},
        {603, 729, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 11103); },
         [] { return Preferences::sIDNSupport == 3; }, "IDN always"},
        {604, 0, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 24012); },
         [] { return Preferences::sKioskOffline == 1; }, "kiosk offline"},
        {604, 709,
         [](T& t, PreferencesWindow* w) {
             t.ClickPane(w, 24018);
             t.TypeInto(w, 24010, "25");
         },
         [] { return Preferences::sKioskHome == 1 && Preferences::sKioskIdleTime == 25; }, "kiosk idle minutes"},
        {605, 0, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 21006); },
         [] { return Preferences::sEmbed.mShowJava == 0; }, "no Java"},
        {606, 713, [](T& t, PreferencesWindow* w) { t.TypeInto(w, 14006, "2560"); },
         [] { return Preferences::sDownloadDataSize == 2621440; }, "kilobytes"},
        {607, 0, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 29002); },
         [] { return Preferences::sCSSdpi == 0 && Preferences::sDPICorrection == 1.0f; }, "72 dpi"},
        {608, 0, [](T&, PreferencesWindow* w) { Choose(w, 1030, 5); }, [] { return Preferences::sMouseWheel == 5; },
         "wheel"},
        {608, 727, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 18016); },
         [] { return Preferences::sShowSingleTab == 1; }, "inverted check"},
        {609, 0, [](T& t, PreferencesWindow* w) { t.TypeInto(w, 2001, "http://home.example/"); },
         [] { return Preferences::sHomePage && std::string(Preferences::sHomePage) == "http://home.example/"; },
         "home page"},
        {610, 0, [](T& t, PreferencesWindow* w) { t.TypeInto(w, 1023, "web"); },
         [] {
             return std::string(reinterpret_cast<const char*>(Preferences::sURLAutoCompleteFirst + 1),
                                Preferences::sURLAutoCompleteFirst[0]) == "web";
         },
         "prefix"},
        {611, 0, [](T&, PreferencesWindow* w) { Choose(w, 4004, 9); }, [] { return Preferences::sFontSize == 20; },
         "font size"},
        {612, 0, [](T&, PreferencesWindow* w) { Choose(w, 7004, 3); },
         [] { return Preferences::sCookies.mAcceptMode == 3; }, "cookie mode"},
        {613, 706,
         [](T& t, PreferencesWindow* w) {
             t.TypeInto(w, 27005, "10");
             t.TypeInto(w, 27008, "1");
         },
         [] { return Preferences::sScript.mVersion == 0x31300031; }, "packed version"},
        {614, 720, [](T&, PreferencesWindow* w) { Choose(w, 20002, 2); },
         [] {
             return Preferences::sNumConnection == 2 && Preferences::sNumResConnection == 3 &&
                    Preferences::sNumDLMConnection == 2;
         },
         "connections"},
        {615, 0, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 28001); },
         [] { return Preferences::sEmbed.mShowPlugins == 0; }, "no plug-ins"},
        {616, 0, [](T& t, PreferencesWindow* w) { t.TypeInto(w, 6002, "-5"); },
         [] { return Preferences::sCacheSize == 0; }, "negative size"},
        {617, 0, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 12006); },
         [] { return Preferences::sHotlistConnect == 1; }, "go online"},
        {618, 0, [](T& t, PreferencesWindow* w) { t.TypeInto(w, 6012, "50"); },
         [] { return Preferences::sHCacheSize == 50; }, "history size"},
        {619, 0, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 15011); },
         [] { return Preferences::sEmbed.mShowImages == 0; }, "no images"},
        {620, 0, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 17008); },
         [] { return Preferences::sEditorSelect == 1; }, "editor"},
        {621, 0, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 3022); },
         [] { return Preferences::sDefaultBorderFixed == 1; }, "margin fixed"},
        {621, 726, [](T& t, PreferencesWindow* w) { t.ClickPane(w, 23011); },
         [] { return Preferences::sCompatibility.mComP == 1; }, "strict sheets"},
        {622, 0, [](T& t, PreferencesWindow* w) { t.TypeInto(w, 13001, "42"); },
         [] { return Preferences::sMaxErrors == 42; }, "error cap"},
        {623, 0, [](T&, PreferencesWindow* w) { Choose(w, 8003, 1); },
         [] { return IConfigGetDefaultApp("http") == kTolmCreator && IConfigGetDefaultApp("https") == kTolmCreator; },
         "web browser"},
    };
    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.what);
        ShowPanel(window, c.panel, c.tab);
        ASSERT_EQ(window->GetCurrentPanel(), c.panel);
        c.change(*this, window);
        EXPECT_TRUE(c.stored());
    }
}

TEST_F(PreferencesWindowTest, ControlsShowTheStoredSettingsAndFollowTheirSwitches) {
    Preferences::sScript.mSwitches = 0xBF;
    Preferences::sJScriptUseTimeout = 0;
    Preferences::sJScriptTimeout = 30;
    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ShowPanel(window, 601);
    for (PaneIDT pane = 27040; pane <= 27047; ++pane) EXPECT_EQ(Value(window, pane), pane == 27046 ? 0 : 1) << pane;
    ShowPanel(window, 601, 707);
    EXPECT_FALSE(Enabled(window, 27014)) << "the timeout pop-up follows its switch";
    EXPECT_EQ(Value(window, 27014), 4) << "the item whose text is the stored number";
    ClickPane(window, 27036);
    EXPECT_TRUE(Enabled(window, 27014));

    // Turning the kiosk home off keeps the values it disables.
    Preferences::sKioskHome = 1;
    Preferences::sKioskIdleTime = 12;
    ShowPanel(window, 604, 709);
    EXPECT_TRUE(Enabled(window, 24010));
    ClickPane(window, 24018);
    EXPECT_FALSE(Enabled(window, 24010));
    EXPECT_EQ(Preferences::sKioskIdleTime, 12);
    EXPECT_EQ(WindowTools::GetText(window, 24010), "12");

    // The identity 43 shows the sixth button and the built-in text.
    Preferences::sNetwork.mIdentity = 43;
    ShowPanel(window, 613);
    EXPECT_EQ(Value(window, 10005), 1);
    EXPECT_FALSE(WindowTools::GetText(window, 10006).empty());
}

TEST_F(PreferencesWindowTest, UndoRestoresTheCurrentTabAndDefaultsAreThePanelsOwn) {
    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // Two tabs of the general panel changed; Undo on the second restores only its own.
    ShowPanel(window, 608);
    ClickPane(window, 1026);
    ASSERT_EQ(Preferences::sSortOnlyWithModifierKey, 0);
    ClickPane(window, 716);
    ClickPane(window, 18012);
    ASSERT_EQ(Preferences::sWindowStack, 0);
    window->ListenToMessage(PreferencesWindow::msg_Undo, nullptr);
    EXPECT_EQ(Preferences::sWindowStack, 1);
    EXPECT_EQ(Value(window, 18012), 1);
    EXPECT_EQ(Preferences::sSortOnlyWithModifierKey, 0);

    // The domain names' default is the panel's (2), not the store's first value (1).
    ShowPanel(window, 603, 729);
    EXPECT_EQ(Value(window, 11101), 1);
    window->ListenToMessage(PreferencesWindow::msg_Defaults, nullptr);
    EXPECT_EQ(Preferences::sIDNSupport, 2);
    EXPECT_EQ(Value(window, 11102), 1);

    // Colours go back to the panel's defaults; Undo brings the user's back.
    Preferences::sHTMLTextCol = RGBColor{0x1111, 0x2222, 0x3333};
    ShowPanel(window, 621);
    window->ListenToMessage(PreferencesWindow::msg_Defaults, nullptr);
    EXPECT_EQ(Preferences::sHTMLTextCol, (RGBColor{0, 0, 0}));
    auto* colour = dynamic_cast<CColorControl*>(window->FindPaneByID(3009));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetColor(), (RGBColor{0, 0, 0}));
    window->ListenToMessage(PreferencesWindow::msg_Undo, nullptr);
    EXPECT_EQ(Preferences::sHTMLTextCol, (RGBColor{0x1111, 0x2222, 0x3333}));

    // A home URL longer than 255 characters comes back from Undo cut to 255.
    const std::string longURL = "http://example.com/" + std::string(300, 'a');
    Preferences::sKioskHomeURL = strdup(longURL.c_str());
    ShowPanel(window, 604, 709);
    TypeInto(window, 24009, "http://other.example/");
    window->ListenToMessage(PreferencesWindow::msg_Undo, nullptr);
    ASSERT_NE(Preferences::sKioskHomeURL, nullptr);
    EXPECT_EQ(std::string(Preferences::sKioskHomeURL), longURL.substr(0, 255));
}

TEST_F(PreferencesWindowTest, KioskPatternsAreAddedEditedEmptiedAndBroughtBack) {
    Kiosk::mSite.Add("*.library.example");
    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ShowPanel(window, 604, 710);
    auto* sites = dynamic_cast<LOutlineTable*>(window->FindPaneByID(24002));
    ASSERT_NE(sites, nullptr);
    EXPECT_EQ(sites->CountRows(), 1u);
    EXPECT_FALSE(Enabled(window, 24004)) << "nothing selected";
    ClickPane(window, 24003);
    EXPECT_EQ(Kiosk::mSite.Count(), 2);
    Type(window, "*.museum.example\r");
    RunPending();
    EXPECT_STREQ(Kiosk::mSite.Get(2), "*.museum.example");
    ClickPane(window, 24007);
    EXPECT_EQ(Kiosk::mForm.Count(), 1);

    window->ListenToMessage(PreferencesWindow::msg_Defaults, nullptr);
    EXPECT_EQ(Kiosk::mSite.Count(), 0);
    EXPECT_EQ(Kiosk::mForm.Count(), 0);
    EXPECT_EQ(sites->CountRows(), 0u);
    window->ListenToMessage(PreferencesWindow::msg_Undo, nullptr);
    ASSERT_EQ(Kiosk::mSite.Count(), 1) << "the tab's snapshot was taken when it was shown";
    EXPECT_STREQ(Kiosk::mSite.Get(1), "*.library.example");
    EXPECT_EQ(sites->CountRows(), 1u);
}

TEST_F(PreferencesWindowTest, StoredCredentialsShowNoPasswordAndGoWithoutAskingWhenOneIsRemoved) {
    Preferences::sUseKeychainManager = 0;
    Preferences::sDelete = 1;
    ASSERT_TRUE(
        WWWAuthList::Add("intranet.example", "anne", "s3cret-word", "Staff", true, 8080, true, false, "http", ""));
    ASSERT_TRUE(WWWAuthList::Add("mail.example", "bob", "hunter2", "Mail", true, 0, true, false, "http", ""));
    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ShowPanel(window, 603, 701);
    auto* table = dynamic_cast<LOutlineTable*>(window->FindPaneByID(19001));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->CountRows(), 2u);
    for (TableIndexT row = 1; row <= 2; ++row)
        for (TableIndexT col = 1; col <= 4; ++col) {
            SOutlineDrawContents contents;
            table->FindItemForRow(row)->GetDrawContents(STableCell{row, col}, contents);
            const std::string text = UTF16ToUTF8(contents.outTextString);
            EXPECT_EQ(text.find("s3cret"), std::string::npos);
            EXPECT_EQ(text.find("hunter2"), std::string::npos);
            if (row == 1 && col == 1) {
                EXPECT_EQ(text, "intranet.example:8080");
            }
            if (row == 1 && col == 3) {
                EXPECT_EQ(text, "anne");
            }
        }
    EXPECT_FALSE(Enabled(window, 19004));
    table->SelectCell(STableCell{1, 1});
    window->ListenToMessage(19001, nullptr);
    EXPECT_TRUE(Enabled(window, 19004));
    ClickPane(window, 19004);  // one row: no question with "ask when several"
    EXPECT_EQ(window->GetSheet(), nullptr);
    EXPECT_EQ(WWWAuthList::CountEntries(), 1);
    EXPECT_EQ(table->CountRows(), 1u);

    // The keychain switch greys the list.
    ClickPane(window, 19005);
    EXPECT_EQ(Preferences::sUseKeychainManager, 1);
    EXPECT_FALSE(Enabled(window, 19001));
    EXPECT_FALSE(Enabled(window, 19002));
}

TEST_F(PreferencesWindowTest, LeavingAPanelSavesTheFileThatTheNextStartReads) {
    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ShowPanel(window, 619);
    ClickPane(window, 3028);
    ASSERT_EQ(Preferences::sImagesFitToWidth, 1);
    ShowPanel(window, 617);
    TypeInto(window, 12004, "5");
    Choose(window, 12005, 1);
    delete window;  // leaving the panel completes the interval and saves
    EXPECT_EQ(Preferences::sHotlistTime, 15);

    // The next start reads the file.
    Preferences::sImagesFitToWidth = 0;
    Preferences::sHotlistTime = 7;
    Preferences::sHotlistTimeUnit = 3;
    Preferences::Load();
    EXPECT_EQ(Preferences::sImagesFitToWidth, 1);
    EXPECT_EQ(Preferences::sHotlistTime, 15);
    EXPECT_EQ(Preferences::sHotlistTimeUnit, 1);
}

TEST_F(PreferencesWindowTest, TheErrorReportSwitchTellsTheWindowsOnceWhenThePanelIsLeft) {
    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ShowPanel(window, 622);
    ShowPanel(window, 600);
    EXPECT_EQ(std::count(mApp->obeyed.begin(), mApp->obeyed.end(), 40001), 0);
    ShowPanel(window, 622);
    ClickPane(window, 13000);
    EXPECT_FALSE(Enabled(window, 13001));
    ShowPanel(window, 600);
    EXPECT_EQ(std::count(mApp->obeyed.begin(), mApp->obeyed.end(), 40001), 1);
}

TEST_F(PreferencesWindowTest, ThePluginTableSwitchesTypesBetweenPluginsAndUndoBringsThemBack) {
    // Two plug-ins new to the settings for one type (the later one takes it) and one without types.
    const char* const plugins[][2] = {
        {"Movies", "video/x-a:a:Video A;video/x-b::Video B"}, {"Other", "video/x-a:a,aa:"}, {"Empty", ""}};
    for (const auto& [name, types] : plugins) {
        auto plugin = std::make_unique<PluginDescription>();
        plugin->name = name;
        plugin->file = FSSpec(std::string("/nowhere/") + name + ".so");
        Plugins::CheckResources(*plugin, types);
        Plugins::sPluginList.push_back(std::move(plugin));
    }
    Preferences::sPlugins.RemoveAll();
    Plugins::ValidateWithPrefs();

    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ShowPanel(window, 615);
    auto* table = dynamic_cast<CPluginTable*>(window->FindPaneByID(28003));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->CountRows(), 6u);
    auto box = [](UInt16 inPlugin, UInt16 inType) { return PaneIDT(0x42000000 + inPlugin * 4096 + inType); };
    // The boxes in row order: Movies, its two types, Other, its type, Empty.
    auto boxes = [&] {
        std::string states;
        for (const auto& [plugin, type] : {std::pair{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {3, 0}})
            states += Value(window, box(UInt16(plugin), UInt16(type))) ? '1' : '0';
        return states;
    };
    auto text = [&](TableIndexT inRow, TableIndexT inColumn) {
        auto* item = dynamic_cast<COutlineItem*>(table->FindItemForRow(inRow));
        return item ? UTF16ToUTF8(item->GetContent(STableCell{inRow, inColumn})) : std::string("(no row)");
    };
    EXPECT_EQ(boxes(), "101110");
    EXPECT_EQ(text(1, 2), "Movies");
    EXPECT_EQ(text(3, 2), "video/x-b");
    EXPECT_EQ(text(3, 3), "Video B");
    EXPECT_EQ(text(5, 3), "a,aa");
    EXPECT_EQ(text(6, 2), "Empty");
    // A type's box sits further in than its plug-in's, each in its row.
    Rect first, cell, frame, own;
    ASSERT_TRUE(table->GetLocalCellRect(STableCell{1, 1}, first));
    ASSERT_TRUE(table->GetLocalCellRect(STableCell{5, 1}, cell));
    ASSERT_TRUE(window->FindPaneByID(box(2, 1))->CalcLocalFrameRect(frame));
    ASSERT_TRUE(window->FindPaneByID(box(2, 0))->CalcLocalFrameRect(own));
    EXPECT_EQ(cell.top - first.top, 4 * 19);
    EXPECT_EQ(frame.left - cell.left, 20);
    EXPECT_EQ(frame.top, cell.top);
    ASSERT_TRUE(table->GetLocalCellRect(STableCell{4, 1}, cell));
    EXPECT_EQ(own.left - cell.left, 4);

    // The first plug-in takes the type back: the other's box for it goes off and so does its
    // plug-in row, which had no other type; the settings keep the choice.
    ClickPane(window, box(1, 1));
    EXPECT_EQ(boxes(), "111000");
    UInt16 type = 0;
    EXPECT_EQ(Plugins::FindPlugin(nullptr, "video/x-a", &type), Plugins::sPluginList[0].get());
    ASSERT_EQ(Preferences::sPlugins.Count(), 3);
    EXPECT_STREQ(Preferences::sPlugins.Get(1), "Movies11");
    EXPECT_STREQ(Preferences::sPlugins.Get(2), "Other0");
    // A plug-in's row stays on while one type is; a plug-in without types stays off.
    ClickPane(window, box(1, 2));
    EXPECT_EQ(boxes(), "110000");
    ClickPane(window, box(1, 1));
    ClickPane(window, box(3, 0));
    EXPECT_EQ(boxes(), "000000");
    EXPECT_EQ(Plugins::FindPlugin(nullptr, "video/x-b", &type), nullptr);
    // A plug-in's own row switches all its types on, taking a shared one from the other.
    ClickPane(window, box(2, 0));
    EXPECT_EQ(boxes(), "000110");
    ClickPane(window, box(1, 0));
    EXPECT_EQ(boxes(), "111000");

    // Undo: the boxes as the panel was shown, switched row by row through the registry.
    ClickPane(window, 28001);
    ASSERT_EQ(Preferences::sEmbed.mShowPlugins, 0);
    window->ListenToMessage(PreferencesWindow::msg_Undo, nullptr);
    EXPECT_EQ(Preferences::sEmbed.mShowPlugins, 1);
    EXPECT_EQ(boxes(), "101110");
    EXPECT_STREQ(Preferences::sPlugins.Get(1), "Movies01");
    EXPECT_STREQ(Preferences::sPlugins.Get(2), "Other1");
    // Defaults leave the table as it is.
    ClickPane(window, box(1, 1));
    window->ListenToMessage(PreferencesWindow::msg_Defaults, nullptr);
    EXPECT_EQ(boxes(), "111000");
}

// The engines' names in order, with their shortcuts.
std::string EngineNames() {
    INSearchList list;
    std::string names;
    for (UInt16 i = 1; i <= list.Count(); ++i) {
        SearchEngine engine;
        list.Get(i, engine);
        names += (names.empty() ? "" : " ") + engine.name;
    }
    return names;
}

void SetEngines(int inCount) {
    INSearchList list;
    list.RemoveAll();
    for (int i = 1; i <= inCount; ++i)
        list.Add({"E" + std::to_string(i), "https://e" + std::to_string(i) + ".example/?q=", ""});
}

TEST_F(PreferencesWindowTest, SearchEngineCellsFollowTheEditRules) {
    struct Case {
        const char* why;
        const char* name;  // the engine's name before
        TableIndexT column;
        const char* typed;
        const char* nameAfter, *urlAfter, *postAfter;
    };
    const Case cases[] = {
        {"a letter gives an engine its shortcut in square brackets", "Gee", 1, "g", "[g]Gee", "u ", "p"},
        {"an emptied shortcut cell takes the shortcut away", "[g]Gee", 1, "", "Gee", "u ", "p"},
        {"a space as the shortcut takes it away", "{w}Wiki", 1, " ", "Wiki", "u ", "p"},
        {"another letter keeps curly brackets", "{w}Wiki", 1, "x", "{x}Wiki", "u ", "p"},
        {"a space typed without a shortcut changes nothing", "Gee", 1, " ", "Gee", "u ", "p"},
        {"a new name keeps the shortcut before it", "[g]Gee", 2, "Search", "[g]Search", "u ", "p"},
        {"a name without a shortcut is the text", "Gee", 2, "[q]Quick", "[q]Quick", "u ", "p"},
        {"the URL prefix keeps its trailing spaces", "Gee", 3, "https://x.example/?s= ", "Gee",
         "https://x.example/?s= ", "p"},
        {"the POST prefix loses them", "Gee", 4, "q=  \t", "Gee", "u ", "q="},
    };
    INSearchList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        list.RemoveAll();
        ASSERT_TRUE(list.Add({c.name, "u ", "p"}));
        StoreSearchEngineCell(1, c.column, c.typed);
        SearchEngine engine;
        ASSERT_TRUE(list.Get(1, engine));
        EXPECT_EQ(engine.name, c.nameAfter);
        EXPECT_EQ(engine.urlPrefix, c.urlAfter);
        EXPECT_EQ(engine.postPrefix, c.postAfter);
    }
    // A row that is not in the list changes nothing.
    StoreSearchEngineCell(5, 2, "Nobody");
    EXPECT_EQ(EngineNames(), "Gee");

    // In the window: the name cell of a selected row, clicked on its text, takes a new name
    // typed there (the row can be dragged as well: a click that does not move edits).
    SetEngines(2);
    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ShowPanel(window, 602);
    auto* table = dynamic_cast<CINetSearchTable*>(window->FindPaneByID(16001));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->CountRows(), 2u);
    Rect cell;
    ASSERT_TRUE(table->GetLocalCellRect(STableCell{2, 2}, cell));
    Point onText{SInt16((cell.top + cell.bottom) / 2), SInt16(cell.left + 6)};
    table->LocalToPortPoint(onText);
    Click(window, onText.h, onText.v);  // selects the row
    RunPending();
    Click(window, onText.h, onText.v);  // edits the cell
    RunPending();
    Key(window, 8);
    Key(window, 8);
    Type(window, "Zed\r");
    RunPending();
    EXPECT_EQ(EngineNames(), "E1 Zed");
}

TEST_F(PreferencesWindowTest, SearchEnginesMoveByDraggingTheirRows) {
    EXPECT_EQ(CINetSearchTable::EdgeScrollStep(100, 100, 300), 0);
    EXPECT_EQ(CINetSearchTable::EdgeScrollStep(99, 100, 300), 0) << "a pixel above is still inside";
    EXPECT_EQ(CINetSearchTable::EdgeScrollStep(98, 100, 300), -1);
    EXPECT_EQ(CINetSearchTable::EdgeScrollStep(88, 100, 300), -3) << "one more for every 6 pixels";
    EXPECT_EQ(CINetSearchTable::EdgeScrollStep(302, 100, 300), 1);
    EXPECT_EQ(CINetSearchTable::EdgeScrollStep(340, 100, 300), 7);

    struct Case {
        const char* why;
        TableIndexT row;    // the row pressed, in its middle
        SInt32 toRowTop;    // released this far below the top of the row toRow
        TableIndexT toRow;  // 0: below the last row
        const char* order;
    };
    // Rows are 18 pixels high; the engine goes before the row under the outline's middle, which
    // is 9 pixels below the mouse when the press was in the middle of its row.
    const Case cases[] = {
        {"less than half a row down", 3, 9 + 5, 3, "E1 E2 E3 E4 E5"},
        {"the marker right below the dragged row", 3, 9 + 12, 3, "E1 E2 E3 E4 E5"},
        {"engine 5 onto row 2", 5, 2, 2, "E1 E5 E2 E3 E4"},
        {"engine 1 below the last row", 1, 20, 0, "E2 E3 E4 E5 E1"},
        {"engine 2 onto the lower half of row 4: in front of row 5", 2, 12, 4, "E1 E3 E4 E2 E5"},
        {"engine 4 onto the top of row 1", 4, 0, 1, "E4 E1 E2 E3 E5"},
    };
    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetEngines(5);
        ShowPanel(window, 601);
        ShowPanel(window, 602);  // the table rebuilt from the list
        auto* table = dynamic_cast<CINetSearchTable*>(window->FindPaneByID(16001));
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->CountRows(), 5u);
        Rect from, to;
        ASSERT_TRUE(table->GetLocalCellRect(STableCell{c.row, 2}, from));
        ASSERT_TRUE(table->GetLocalCellRect(STableCell{c.toRow == 0 ? 5 : c.toRow, 2}, to));
        Point press{SInt16((from.top + from.bottom) / 2), SInt16(from.left + 10)};
        Point release{SInt16(c.toRow == 0 ? to.bottom + c.toRowTop : to.top + c.toRowTop), SInt16(from.left + 10)};
        table->LocalToPortPoint(press);
        table->LocalToPortPoint(release);
        Drag(window, press, release);
        RunPending();
        EXPECT_FALSE(table->IsDraggingRow());
        EXPECT_EQ(EngineNames(), c.order);
        // The new order is in the file.
        Preferences::sInternetSearch.RemoveAll();  // gone from memory: only the file brings it back
        Preferences::Load();
        if (std::string(c.order) != "E1 E2 E3 E4 E5") EXPECT_EQ(EngineNames(), c.order) << "not saved";
    }

    // The marker: a 2-pixel band at a row's top, or across the last row's bottom edge.
    auto* table = dynamic_cast<CINetSearchTable*>(window->FindPaneByID(16001));
    ASSERT_NE(table, nullptr);
    Rect frame, row2, row5;
    table->CalcLocalFrameRect(frame);
    table->GetLocalRowRect(2, row2);
    table->GetLocalRowRect(5, row5);
    const Rect atTwo = table->InsertBand(2), atEnd = table->InsertBand(0);
    EXPECT_EQ(atTwo.top, row2.top);
    EXPECT_EQ(atTwo.bottom, row2.top + 2);
    EXPECT_EQ(atEnd.top, row5.bottom - 1);
    EXPECT_EQ(atEnd.bottom, row5.bottom + 1);
    EXPECT_EQ(atTwo.left, frame.left);
    EXPECT_EQ(atTwo.right, frame.right);
}

TEST_F(PreferencesWindowTest, ASearchEngineDraggedAboveTheTableScrollsItFasterFartherAway) {
    SetEngines(30);  // more rows than the table shows
    PreferencesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ShowPanel(window, 602);
    auto* table = dynamic_cast<CINetSearchTable*>(window->FindPaneByID(16001));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->CountRows(), 30u);
    Rect frame;
    table->CalcPortFrameRect(frame);
    // Held at a distance above the table for some steps (each a motion the drag reads), then
    // released there: the table scrolled by the steps, the order unchanged.
    auto scrolledBy = [&](SInt32 inAbove, int inSteps) {
        table->ScrollCellIntoFrame(STableCell{30, 1});  // at the bottom
        SPoint32 start;
        table->GetScrollPosition(start);
        const Point press{SInt16(frame.top + 9 + 18 * 4), SInt16(frame.left + 40)};
        const Point above{SInt16(frame.top - inAbove), SInt16(frame.left + 40)};
        auto event = [&](DisplayEventKind inKind, Point inWhere) {
            DisplayEvent e;
            e.kind = inKind;
            e.window = window->GetDisplayWindow();
            e.where = inWhere;
            mDisplay->PostEvent(e);
        };
        event(DisplayEventKind::MouseDown, press);
        // The first motion starts the drag; each one after it is a step of the scroll.
        for (int i = 0; i <= inSteps; ++i) event(DisplayEventKind::MouseMoved, Point{SInt16(above.v + (i % 2)), above.h});
        event(DisplayEventKind::MouseUp, above);
        RunPending();
        SPoint32 end;
        table->GetScrollPosition(end);
        return start.v - end.v;
    };
    const SInt32 near = scrolledBy(8, 3), far = scrolledBy(62, 3);
    EXPECT_GT(near, 0);
    EXPECT_GT(far, 2 * near) << "near " << near << ", far " << far;
    EXPECT_EQ(EngineNames(), "E1 E2 E3 E4 E5 E6 E7 E8 E9 E10 E11 E12 E13 E14 E15 E16 E17 E18 E19 E20 E21 E22 E23 E24 E25 "
                             "E26 E27 E28 E29 E30");
}

}  // namespace
