// The site-settings window on the headless display: a pattern's page shows and stores its
// record (the answers for its sites change, no other site's), pages follow the enabling rules,
// a protected configuration is read-only, simple mode shows only the configurations, and the
// configuration and pattern dialogs and the removal sheet do what they say.

#include "userdata/listwindows/FilterWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/controls/ControlClasses.h"
#include "browser/dialogs/SheetWindow.h"
#include "browser/dialogs/SiteSettingsDialogs.h"
#include "browser/toolbars/CStatusPanel.h"
#include "browser/window/WindowTools.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "platform/display/Display.h"
#include "platform/views/LControl.h"
#include "platform/views/LMenu.h"
#include "prefs/GlobalFilterManager.h"
#include "tests/support/DialogUser.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/userdata/ListWindowTestSupport.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/FilterListData.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

using GFM = GlobalFilterManager;

class FilterWindowTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        RegisterStatusPanelClasses();
        RegisterListWindows();
        GFM::Finalize();
        mExpert = Preferences::sFilterExpertMode;
        mDelete = Preferences::sDelete;
        Preferences::sFilterExpertMode = 1;
        Preferences::sDelete = 2;  // always ask
        mine = GFM::AddConfig("Mine", "me", "http://mine.example/", 0x0203, 2, 0, 1);
        for (UInt16 panel = 1; panel <= 6; ++panel) GFM::SetPrefsPanelEnabled(mine, panel, true);
        for (UInt16 panel = 1; panel <= 6; ++panel) GFM::AddURLRef(mine, panel, "http://site.example/*", true);
        GFM::AddURLRef(mine, GFM::kEmbed, "http://second.example/*", true);
        SiteSettingsUI::Install(true);
    }
    void TearDown() override {
        HeadlessUITest::TearDown();
        SiteSettingsUI::Install(false);
        GFM::Finalize();
        GFM::sModified = false;
        Preferences::sFilterExpertMode = mExpert;
        Preferences::sDelete = mDelete;
    }

    CFilterWindow* OpenWindow() {
        EXPECT_TRUE(OpenListWindowForCommand(kShowSiteSettings));
        CFilterWindow* window = CFilterWindow::Find();
        if (window) window->UpdatePort();
        return window;
    }
    // A click on a row of one of the window's tables, as the user selects it.
    void ClickRow(CFilterWindow* inWindow, PaneIDT inTable, TableIndexT inRow) {
        CListOutlineTable* table = inWindow->GetTable(inTable);
        ASSERT_NE(table, nullptr);
        ASSERT_LE(inRow, table->CountRows());
        Rect cell;
        table->GetLocalCellRect(STableCell{inRow, 1}, cell);
        Point where{SInt16((cell.top + cell.bottom) / 2), SInt16(cell.right - 20)};
        table->LocalToPortPoint(where);
        mDisplay->PostClick(inWindow->GetDisplayWindow(), where);
        RunPending();
    }
    void ClickPane(LWindow* inWindow, PaneIDT inID) {
        LPane* pane = inWindow->FindPaneByID(inID);
        ASSERT_NE(pane, nullptr) << inID;
        ASSERT_TRUE(pane->IsVisible()) << inID;
        Rect frame{};
        pane->CalcPortFrameRect(frame);
        mDisplay->PostClick(inWindow->GetDisplayWindow(), Point{SInt16(frame.top + 8), SInt16(frame.left + 8)});
        RunPending();
    }
    // Chooses a pop-up's item as the user's choice does: the control broadcasts it.
    static void Choose(LWindow* inWindow, PaneIDT inID, SInt32 inItem) {
        auto* control = dynamic_cast<LControl*>(inWindow->FindPaneByID(inID));
        ASSERT_NE(control, nullptr) << inID;
        control->SetValue(inItem);
    }
    static bool Enabled(LWindow* inWindow, PaneIDT inID) {
        LPane* pane = inWindow->FindPaneByID(inID);
        return pane && pane->IsEnabled();
    }
    static bool Shown(LWindow* inWindow, PaneIDT inID) {
        LPane* pane = inWindow->FindPaneByID(inID);
        return pane && pane->IsVisible();
    }
    // The middle of a table's row (port coordinates), moved down or up by inDv.
    Point RowPoint(CFilterWindow* inWindow, PaneIDT inTable, TableIndexT inRow, SInt16 inDv) {
        CListOutlineTable* table = inWindow->GetTable(inTable);
        Rect cell{};
        if (table) table->GetLocalCellRect(STableCell{inRow, 1}, cell);
        Point where{SInt16((cell.top + cell.bottom) / 2 + inDv), SInt16(cell.right - 20)};
        if (table) table->LocalToPortPoint(where);
        return where;
    }
    // A row dragged onto a row of a table, below its middle (inDv > 0) or above it.
    void DragRow(CFilterWindow* inWindow, PaneIDT inFrom, TableIndexT inRow, PaneIDT inTo, TableIndexT inOnto,
                 SInt16 inDv) {
        Drag(inWindow, RowPoint(inWindow, inFrom, inRow, 0), RowPoint(inWindow, inTo, inOnto, inDv));
        RunPending();
    }
    // Configuration 1, a panel and the pattern of that row selected by clicks.
    void SelectPattern(CFilterWindow* inWindow, UInt16 inPanel, TableIndexT inRow = 1) {
        ClickRow(inWindow, kFilterConfigTable, 1);
        ClickRow(inWindow, kFilterPanelTable, inPanel);
        ClickRow(inWindow, kFilterURLTable, inRow);
    }

    TemporaryProfile mProfile;
    Configuration* mine = nullptr;
    UInt8 mExpert = 0, mDelete = 0;
};

TEST_F(FilterWindowTest, ChangesOnAPatternsPagesChangeTheAnswersForItsSitesAndNoOthers) {
    CFilterWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ColumnTexts(*window->GetTable(kFilterConfigTable), 1), std::vector<std::string>{"Mine"});

    // Images off for the site.
    SelectPattern(window, GFM::kEmbed);
    EXPECT_EQ(ColumnTexts(*window->GetTable(kFilterURLTable), 1),
              (std::vector<std::string>{"http://site.example/*", "http://second.example/*"}));
    ASSERT_EQ(window->GetPageID(), PaneIDT(1002));
    EXPECT_EQ(WindowTools::GetValue(window, 1200), 1);
    WindowTools::SetValue(window, 1201, 0);  // its own switches, not the global ones
    ClickPane(window, 1200);
    EXPECT_EQ(WindowTools::GetValue(window, 1200), 0);
    // Pop-ups off, and scripts on for the site.
    ClickRow(window, kFilterPanelTable, GFM::kScript);
    ClickRow(window, kFilterURLTable, 1);
    ASSERT_EQ(window->GetPageID(), PaneIDT(1003));
    Choose(window, 1300, 2);
    ClickPane(window, 1326);
    // Cookies: ask.
    ClickRow(window, kFilterPanelTable, GFM::kCookie);
    ClickRow(window, kFilterURLTable, 1);
    ASSERT_EQ(window->GetPageID(), PaneIDT(1005));
    Choose(window, 1500, 3);
    window->DoClose();  // the page shown is stored as the window closes

    PrefsEmbed embed;
    GFM::GetPreferences("http://site.example/page", embed);
    EXPECT_EQ(embed.mShowImages, 0);
    EXPECT_EQ(embed.mSiteSwitch, 0);
    GFM::FreePreferences(embed);
    PrefsScript script;
    GFM::GetPreferences("http://site.example/page", script);
    EXPECT_EQ(script.mOpenPopups, 0);
    EXPECT_EQ(script.mRunScripts, 1);
    EXPECT_EQ(script.mOpenWindows, Preferences::sScript.mOpenWindows);
    PrefsCookie cookie;
    GFM::GetPreferences("http://site.example/page", cookie);
    EXPECT_EQ(cookie.mAcceptMode, 2);
    // Another site keeps the global answers.
    PrefsScript other;
    GFM::GetPreferences("http://elsewhere.example/", other);
    EXPECT_EQ(other.mOpenPopups, Preferences::sScript.mOpenPopups);
    PrefsEmbed second;
    GFM::GetPreferences("http://second.example/", second);
    EXPECT_EQ(second.mShowImages, Preferences::sEmbed.mShowImages);
    GFM::FreePreferences(second);
}

TEST_F(FilterWindowTest, PagesFollowTheEnablingRules) {
    CFilterWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    SelectPattern(window, GFM::kEmbed);
    WindowTools::SetValue(window, 1201, 0);
    EXPECT_TRUE(Enabled(window, 1200));
    EXPECT_TRUE(Enabled(window, 1202));
    WindowTools::SetValue(window, 1200, 0);  // no images: their two switches go grey
    EXPECT_FALSE(Enabled(window, 1202));
    EXPECT_FALSE(Enabled(window, 1203));
    EXPECT_TRUE(Enabled(window, 1205));
    WindowTools::SetValue(window, 1201, 1);  // the global switches: none of the site's own
    for (PaneIDT id : {1200, 1204, 1206, 1208, 1209}) EXPECT_FALSE(Enabled(window, id)) << id;
    EXPECT_TRUE(Enabled(window, 1210));

    ClickRow(window, kFilterPanelTable, GFM::kScript);
    ClickRow(window, kFilterURLTable, 1);
    for (const SInt32 item : {1, 3}) {
        Choose(window, 1300, item);
        EXPECT_FALSE(Enabled(window, 1326)) << item;
        EXPECT_FALSE(Enabled(window, 1301)) << item;
        EXPECT_FALSE(Enabled(window, 1306)) << item;
        EXPECT_FALSE(Enabled(window, 1308)) << item;
        EXPECT_TRUE(Enabled(window, 1300)) << item;
    }
    Choose(window, 1300, 2);
    EXPECT_TRUE(Enabled(window, 1326));
    EXPECT_TRUE(Enabled(window, 1306));
    EXPECT_TRUE(Enabled(window, 1308));
    // A panel without patterns says so and shows a read-only page of the global values.
    ClickRow(window, kFilterPanelTable, GFM::kCookie);
    GFM::RemoveURLRef(mine, GFM::GetURLRef(mine, GFM::kCookie, 1));
    window->ListenToMessage(msg_ListRowChanged, nullptr);
    window->SetPanel();
    EXPECT_TRUE(Shown(window, kFilterNoURLsNote));
    EXPECT_FALSE(Enabled(window, 1501));
}

// The script page's three versions: typed as major and minor text, put back by their
// buttons, stored with the page.
TEST_F(FilterWindowTest, TheScriptPagesVersionsAreShownTypedAndPutBack) {
    URLRef* ref = GFM::GetURLRef(mine, GFM::kScript, 1);
    PrefsScript record;
    GFM::GetPrefs(ref, record);
    record.mRunScripts = 1;
    record.mVersion = Preferences::GetJSVersion();
    record.mVersionThird = 0x31303230;  // "10.20"
    ASSERT_TRUE(GFM::SetPrefs(ref, record));
    CFilterWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    SelectPattern(window, GFM::kScript);
    ASSERT_EQ(window->GetPageID(), PaneIDT(1003));
    EXPECT_EQ(WindowTools::GetText(window, 1306) + "." + WindowTools::GetText(window, 1307), "5.0");
    EXPECT_EQ(WindowTools::GetText(window, 1310) + "." + WindowTools::GetText(window, 1311), "10.20");
    WindowTools::SetText(window, 1302, "7");
    WindowTools::SetText(window, 1303, "");
    WindowTools::SetText(window, 1306, "9");
    WindowTools::SetText(window, 1307, "12");
    ClickPane(window, 1312);  // the third back to 6.0
    EXPECT_EQ(WindowTools::GetText(window, 1310) + "." + WindowTools::GetText(window, 1311), "6.0");
    ClickRow(window, kFilterPanelTable, GFM::kCookie);  // the page is stored as it is left

    GFM::GetPrefs(ref, record);
    EXPECT_EQ(record.mVersion, 0x00370030u) << "7 and an empty minor part: 7.0";
    EXPECT_EQ(record.mVersionSecond, 0x00393132u) << "9.12";
    EXPECT_EQ(record.mVersionThird, kPackedVersion60);
    // The first one's button puts the program's own version back.
    ClickRow(window, kFilterPanelTable, GFM::kScript);
    ClickRow(window, kFilterURLTable, 1);
    ClickPane(window, 1304);
    ClickRow(window, kFilterPanelTable, GFM::kCookie);
    GFM::GetPrefs(ref, record);
    EXPECT_EQ(record.mVersion, Preferences::GetJSVersion());
}

TEST_F(FilterWindowTest, AProtectedConfigurationIsReadOnlyAndItsPatternsAreNotDeleted) {
    GFM::SetConfigProtected(mine, 1);
    CFilterWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    SelectPattern(window, GFM::kEmbed);
    EXPECT_FALSE(Enabled(window, 1200));
    WindowTools::SetValue(window, 1200, 0);  // as a script would: the page is never stored
    ClickRow(window, kFilterPanelTable, GFM::kDisplay);
    PrefsEmbed embed;
    GFM::GetPreferences("http://site.example/", embed);
    EXPECT_EQ(embed.mShowImages, 1);
    GFM::FreePreferences(embed);
    // Delete on a protected configuration's pattern: nothing is asked, nothing goes.
    ClickRow(window, kFilterURLTable, 1);
    window->ProcessCommand(cmd_FilterDelete, nullptr);
    RunPending();
    EXPECT_EQ(GFM::CountURLRefs(mine, GFM::kDisplay), 1);
    // The configuration's lock shows in its row.
    CListOutlineTable* configs = window->GetTable(kFilterConfigTable);
    EXPECT_NE(configs->GetListData()->GetIcon(nullptr, 1, 1, 1), nullptr);
}

TEST_F(FilterWindowTest, SimpleModeShowsTheConfigurationsAndAPageAboutTheChosenOne) {
    Preferences::sFilterExpertMode = 0;
    GFM::SetConfigComment(mine, 0, "Rules for my sites");
    CFilterWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Shown(window, kFilterPanelColumn));
    EXPECT_FALSE(Shown(window, kFilterURLColumn));
    EXPECT_EQ(window->GetPageID(), PaneIDT(kFilterNoConfigSimplePage));
    ClickRow(window, kFilterConfigTable, 1);
    EXPECT_EQ(window->GetPageID(), PaneIDT(kFilterConfigPage));
    EXPECT_EQ(WindowTools::GetText(window, 903), "Mine");
    EXPECT_EQ(WindowTools::GetText(window, 906), "2.3");
    EXPECT_EQ(WindowTools::GetText(window, 911), "Rules for my sites");
    EXPECT_TRUE(Enabled(window, 908));
    // Editing and new configurations are for expert mode.
    bool enabled = true, usesMark = false;
    UInt16 mark = 0;
    Str255 name = {0};
    window->GetConfigs()->FindCommandStatus(nullptr, true, cmd_FilterNewConfig, enabled, usesMark, mark, name);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(window->GetConfigs()->Edit(1));
    SDimension32 simple, expert;
    window->FindPaneByID(kFilterConfigColumn)->GetFrameSize(simple);
    ClickPane(window, kFilterExpertButton);
    EXPECT_EQ(Preferences::sFilterExpertMode, 1);
    EXPECT_TRUE(Shown(window, kFilterPanelColumn));
    window->FindPaneByID(kFilterConfigColumn)->GetFrameSize(expert);
    EXPECT_EQ(expert.width, 160);
    EXPECT_GT(simple.width, expert.width);
}

TEST_F(FilterWindowTest, TheDialogsAddAPatternEditAConfigurationAndTheSheetDeletesAPattern) {
    CFilterWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    SelectPattern(window, GFM::kEmbed);
    // A new pattern: the pick list offers the patterns in use; one is chosen, then changed.
    std::vector<std::string> offered;
    {
        // One step a pass of the dialog's loop, and a pass between a choice and the look at
        // its result: the loop hands on a choice after the pass it was made in.
        const auto wait = [](LWindow&) {};
        DialogUser user(kFilterURLDialogID, {[](LWindow& dialog) { WindowTools::SetValue(&dialog, 5, 1); }, wait,
                                             [&](LWindow& dialog) {
                                                 offered.push_back(WindowTools::GetText(&dialog, 10));
                                                 WindowTools::SetValue(&dialog, 5, 2);
                                             },
                                             wait,
                                             [&](LWindow& dialog) {
                                                 offered.push_back(WindowTools::GetText(&dialog, 10));
                                                 WindowTools::SetText(&dialog, 10, "http://third.example/*");
                                                 Key(&dialog, kKeyReturn);
                                             }});
        ClickPane(window, cmd_FilterNewURL);
        EXPECT_TRUE(user.Answered());
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"http://site.example/*", "http://second.example/*"}));
    ASSERT_EQ(GFM::CountURLRefs(mine, GFM::kEmbed), 3);
    EXPECT_STREQ(GFM::GetURLRefURL(GFM::GetURLRef(mine, GFM::kEmbed, 3)), "http://third.example/*");

    // The configuration dialog: version 2.3 shown, 1.10 stored; protection bits 1-3 cleared.
    GFM::SetConfigProtected(mine, 0x40);
    std::string major, minor;
    {
        DialogUser user(kFilterConfigDialogID, [&](LWindow& dialog) {
            major = WindowTools::GetText(&dialog, 13);
            minor = WindowTools::GetText(&dialog, 14);
            WindowTools::SetText(&dialog, 13, "1");
            WindowTools::SetText(&dialog, 14, "10");
            WindowTools::SetText(&dialog, 10, "");
            Key(&dialog, kKeyReturn);
        });
        ClickRow(window, kFilterURLTable, 1);
        window->GetTable(kFilterURLTable)->UnselectAllCells();
        RunPending();
        ClickPane(window, cmd_FilterEdit);
        EXPECT_TRUE(user.Answered());
    }
    EXPECT_EQ(major, "2");
    EXPECT_EQ(minor, "3");
    EXPECT_EQ(GFM::GetConfigVersion(mine), 0x010A);
    EXPECT_STREQ(GFM::GetConfigName(mine), "---");
    EXPECT_EQ(GFM::GetConfigProtected(mine), 0x40);

    // Delete on a selected pattern asks on a sheet; OK removes it and its page is not stored.
    ClickRow(window, kFilterURLTable, 2);
    window->ProcessCommand(cmd_FilterDelete, nullptr);
    RunPending();
    auto* sheet = dynamic_cast<SheetWindow*>(LWindow::GetFrontWindow());
    ASSERT_NE(sheet, nullptr);
    Key(sheet, kKeyReturn);
    RunPending();
    EXPECT_EQ(GFM::CountURLRefs(mine, GFM::kEmbed), 2);
    EXPECT_STREQ(GFM::GetURLRefURL(GFM::GetURLRef(mine, GFM::kEmbed, 2)), "http://third.example/*");
}

// The image page's rule lists: a new address rule whose dialog gives no pattern gets
// "http://*", a size rule blocks objects of its size on the pattern's sites, Delete takes a
// rule out without asking, and a protected configuration's rules cannot be changed.
TEST_F(FilterWindowTest, TheImagePagesRulesBlockObjectsOfThePatternsSites) {
    CFilterWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    SelectPattern(window, GFM::kEmbed);
    WindowTools::SetValue(window, 1201, 0);
    {
        DialogUser user(kFilterRuleDialogID, [&](LWindow& dialog) {
            WindowTools::SetText(&dialog, 10, "");
            Key(&dialog, kKeyReturn);
        });
        ClickPane(window, 1222);
        EXPECT_TRUE(user.Answered());
    }
    {
        DialogUser user(kFilterRuleDialogID, [&](LWindow& dialog) {
            WindowTools::SetText(&dialog, 10, "http://ads.example/*");
            Key(&dialog, kKeyReturn);
        });
        ClickPane(window, 1222);
    }
    {
        DialogUser user(kFilterSizeDialogID, [&](LWindow& dialog) {
            WindowTools::SetText(&dialog, 10, "468");
            WindowTools::SetText(&dialog, 11, "60");
            Key(&dialog, kKeyReturn);
        });
        ClickPane(window, 1224);
    }
    EXPECT_EQ(ColumnTexts(*window->GetTable(kFilterURLRuleTable), 1),
              (std::vector<std::string>{"http://*", "http://ads.example/*"}));
    EXPECT_EQ(ColumnTexts(*window->GetTable(kFilterURLRuleTable), 2), (std::vector<std::string>{"Block", "Block"}));
    EXPECT_EQ(ColumnTexts(*window->GetTable(kFilterSizeRuleTable), 1), std::vector<std::string>{"468"});
    EXPECT_FALSE(Enabled(window, 1223));  // nothing selected to delete
    // The catch-all rule goes again; Delete asks nobody.
    ClickRow(window, kFilterURLRuleTable, 1);
    EXPECT_TRUE(Enabled(window, 1223));
    ClickPane(window, 1223);
    EXPECT_EQ(ColumnTexts(*window->GetTable(kFilterURLRuleTable), 1), std::vector<std::string>{"http://ads.example/*"});

    PrefsEmbed embed;
    GFM::GetPreferences("http://site.example/news", embed);
    EXPECT_FALSE(GFM::ShowObject(PrefsEmbed::kImage, "http://site.example/news", "http://ads.example/b.gif", nullptr,
                                 10, 10, embed));
    EXPECT_FALSE(GFM::ShowObject(PrefsEmbed::kImage, "http://site.example/news", "http://site.example/top.gif", nullptr,
                                 468, 60, embed));
    EXPECT_TRUE(GFM::ShowObject(PrefsEmbed::kImage, "http://site.example/news", "http://site.example/logo.gif", nullptr,
                                120, 40, embed));
    GFM::FreePreferences(embed);

    // Protected: the lists show, their buttons do not work.
    GFM::SetConfigProtected(mine, 1);
    window->SetPanel();
    EXPECT_EQ(window->GetTable(kFilterURLRuleTable)->CountRows(), 1u);
    EXPECT_FALSE(Enabled(window, 1222));
    window->ListenToMessage(1222, nullptr);  // as a click that came through
    EXPECT_EQ(window->GetTable(kFilterURLRuleTable)->CountRows(), 1u);
}

// Rules are put in another order by dragging them; a pattern dragged onto a rule list starts
// a rule for it where it fell, and a rule dragged onto the pattern list becomes a pattern.
TEST_F(FilterWindowTest, RulesMoveByDragAndDroppedLinksBecomeRulesAndPatterns) {
    CFilterWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    SelectPattern(window, GFM::kEmbed);
    WindowTools::SetValue(window, 1201, 0);
    for (const char* pattern : {"http://a.example/*", "http://b.example/*", "http://c.example/*"}) {
        DialogUser user(kFilterRuleDialogID, [&](LWindow& dialog) {
            WindowTools::SetText(&dialog, 10, pattern);
            Key(&dialog, kKeyReturn);
        });
        ClickPane(window, 1222);
    }
    const auto rules = [&] { return ColumnTexts(*window->GetTable(kFilterURLRuleTable), 1); };
    ASSERT_EQ(rules(), (std::vector<std::string>{"http://a.example/*", "http://b.example/*", "http://c.example/*"}));
    // Below the second rule; above the first; just below its own predecessor (no move).
    DragRow(window, kFilterURLRuleTable, 1, kFilterURLRuleTable, 2, +4);
    EXPECT_EQ(rules(), (std::vector<std::string>{"http://b.example/*", "http://a.example/*", "http://c.example/*"}));
    DragRow(window, kFilterURLRuleTable, 3, kFilterURLRuleTable, 1, -4);
    EXPECT_EQ(rules(), (std::vector<std::string>{"http://c.example/*", "http://b.example/*", "http://a.example/*"}));
    DragRow(window, kFilterURLRuleTable, 3, kFilterURLRuleTable, 2, +4);
    EXPECT_EQ(rules(), (std::vector<std::string>{"http://c.example/*", "http://b.example/*", "http://a.example/*"}));

    // The pattern shown dropped below the first rule: the rule dialog starts with it.
    std::string offered;
    {
        DialogUser user(kFilterRuleDialogID, [&](LWindow& dialog) {
            offered = WindowTools::GetText(&dialog, 10);
            Key(&dialog, kKeyReturn);
        });
        DragRow(window, kFilterURLTable, 1, kFilterURLRuleTable, 1, +4);
        EXPECT_TRUE(user.Answered());
    }
    EXPECT_EQ(offered, "http://site.example/*");
    EXPECT_EQ(rules(), (std::vector<std::string>{"http://c.example/*", "http://site.example/*", "http://b.example/*",
                                                 "http://a.example/*"}));
    // A rule dropped above the first pattern becomes the panel's first pattern (the store's
    // new order shows afresh, without a selection).
    DragRow(window, kFilterURLRuleTable, 4, kFilterURLTable, 1, -4);
    ASSERT_EQ(GFM::CountURLRefs(mine, GFM::kEmbed), 3);
    EXPECT_STREQ(GFM::GetURLRefURL(GFM::GetURLRef(mine, GFM::kEmbed, 1)), "http://a.example/*");
    EXPECT_STREQ(GFM::GetURLRefURL(GFM::GetURLRef(mine, GFM::kEmbed, 2)), "http://site.example/*");

    // A protected configuration's lists take nothing.
    GFM::SetConfigProtected(mine, 1);
    SelectPattern(window, GFM::kEmbed, 2);
    ASSERT_EQ(rules().size(), 4u);
    DragRow(window, kFilterURLRuleTable, 1, kFilterURLRuleTable, 3, +4);
    EXPECT_EQ(rules().front(), "http://c.example/*");
}

// "Copy to" in a pattern's contextual menu lists the configurations that are not protected and
// copies the pattern there.
TEST_F(FilterWindowTest, CopyToCopiesAPatternIntoAnotherConfiguration) {
    Configuration* other = GFM::AddConfig("Other", "", "", 256, 2, 0, 1);
    (void)GFM::AddConfig("Locked", "", "", 256, 2, 1, 1);
    LMenuBar bar;  // the submenu hangs from the program's menu bar
    CFilterWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    SelectPattern(window, GFM::kEmbed, 2);
    std::vector<std::string> offered;
    const Point row = RowPoint(window, kFilterURLTable, 2, 0);
    Click(window, row.h, row.v, kControlKeyMask);
    // Help, Edit, New Address, Copy to: its submenu; the second entry.
    for (int i = 0; i < 4; ++i) Key(window, 0x1F);
    Key(window, 0x1D);
    Key(window, 0x1F);
    Key(window, 0x1F);
    Key(window, 0x0D);
    RunPending();
    ASSERT_EQ(GFM::CountURLRefs(other, GFM::kEmbed), 1);
    EXPECT_STREQ(GFM::GetURLRefURL(GFM::GetURLRef(other, GFM::kEmbed, 1)), "http://second.example/*");
    EXPECT_EQ(GFM::CountURLRefs(mine, GFM::kEmbed), 2);
    EXPECT_EQ(bar.FetchMenu(cmd_FilterCopyTo), nullptr) << "the submenu stays after the menu closed";
}

// The page context menu's shortcuts: a script rule and an image rule for a page, stored in the
// default configuration; the global settings keep their script switches.
TEST_F(FilterWindowTest, ThePageRuleDialogsStoreRulesInTheDefaultConfiguration) {
    const PrefsScript globalScript = Preferences::sScript;
    const PrefsEmbed globalEmbed = Preferences::sEmbed;
    const UInt8 showObject = Preferences::sFilterShowObject;
    const auto wait = [](LWindow&) {};
    bool permissionsOff = true, engineOn = false, permissionsBack = false;
    {
        DialogUser user(kNewScriptRuleDialogID,
                        {[&](LWindow& dialog) {
                             EXPECT_EQ(WindowTools::GetText(&dialog, 3), "http://news.example/today.html");
                             WindowTools::SetValue(&dialog, 10, 0);
                         },
                         wait,
                         [&](LWindow& dialog) {
                             for (PaneIDT box = 11; box <= 20; ++box)
                                 permissionsOff &= !dialog.FindPaneByID(box)->IsEnabled();
                             engineOn = dialog.FindPaneByID(21)->IsEnabled() && dialog.FindPaneByID(23)->IsEnabled();
                             WindowTools::SetValue(&dialog, 10, 1);
                         },
                         wait,
                         [&](LWindow& dialog) {
                             permissionsBack = dialog.FindPaneByID(11)->IsEnabled();
                             WindowTools::SetValue(&dialog, 11, 0);  // no pop-ups
                             WindowTools::SetText(&dialog, 3, "http://news.example/*");
                             Key(&dialog, kKeyReturn);
                         }});
        EXPECT_EQ(NewScriptRuleDialog("http://news.example/today.html", nullptr), msg_OK);
        EXPECT_TRUE(user.Answered());
    }
    EXPECT_TRUE(permissionsOff) << "the permissions follow the master switch";
    EXPECT_TRUE(engineOn) << "the engine's own switches do not";
    EXPECT_TRUE(permissionsBack);
    PrefsScript site;
    GFM::GetPreferences("http://news.example/page", site);
    EXPECT_EQ(site.mOpenPopups, 0);
    EXPECT_EQ(site.mRunScripts, 1);
    EXPECT_EQ(Preferences::sScript.mOpenPopups, globalScript.mOpenPopups) << "the global switches stay";

    // The image rule with only the name kind on: one rule by the image's name, none by address
    // or size; the choice to hide such images is kept for the next time.
    std::string width, height, name;
    {
        DialogUser user(kNewImageRuleDialogID, [&](LWindow& dialog) {
            width = WindowTools::GetText(&dialog, 6);
            height = WindowTools::GetText(&dialog, 7);
            name = WindowTools::GetText(&dialog, 5);
            for (PaneIDT box = 8; box <= 16; ++box) WindowTools::SetValue(&dialog, box, box == 12 ? 1 : 0);
            WindowTools::SetValue(&dialog, 18, 1);  // do not show them
            Key(&dialog, kKeyReturn);
        });
        EXPECT_EQ(NewImageRuleDialog("http://news.example/*", 88, 31, "http://ads.example/b.gif",
                                     "http://ads.example/go", nullptr),
                  msg_OK);
        EXPECT_TRUE(user.Answered());
    }
    EXPECT_EQ(width + "x" + height, "88x31");
    EXPECT_EQ(name, "http://ads.example/go");
    URLRef* ref = nullptr;
    for (UInt16 c = 1; c <= GFM::CountConfigs() && !ref; ++c)
        for (UInt16 n = 1; n <= GFM::CountURLRefs(GFM::GetConfig(c), GFM::kEmbed) && !ref; ++n)
            if (URLRef* r = GFM::GetURLRef(GFM::GetConfig(c), GFM::kEmbed, n);
                std::string(GFM::GetURLRefURL(r)) == "http://news.example/*")
                ref = r;
    ASSERT_NE(ref, nullptr);
    ASSERT_NE(ref->mEmbed.mNameRules, nullptr);
    EXPECT_STREQ(ref->mEmbed.mNameRules->mPattern, "http://ads.example/go");
    EXPECT_EQ(ref->mEmbed.mNameRules->mAllow, 0);
    EXPECT_EQ(ref->mEmbed.mNameRules->mNext, nullptr);
    EXPECT_EQ(ref->mEmbed.mURLRules, nullptr);
    EXPECT_EQ(ref->mEmbed.mSizeRules, nullptr);
    EXPECT_EQ(Preferences::sFilterShowObject, 1);
    EXPECT_EQ(Preferences::sEmbed.mURLRulesImages, 0);
    Preferences::sScript = globalScript;
    Preferences::sEmbed = globalEmbed;
    Preferences::sFilterShowObject = showObject;
}

TEST(FilterPickList, LongAndDashPatternsAreShownSoInThePickList) {
    EXPECT_EQ(FilterPickListText("-ads-*"), " -ads-*");
    const std::string text = FilterPickListText("http://" + std::string(73, 'a'));
    EXPECT_EQ(text, "http://" + std::string(42, 'a') + "\u2026");
    EXPECT_EQ(FilterPickListText("http://a/*"), "http://a/*");
}

}  // namespace
