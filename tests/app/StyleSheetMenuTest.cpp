// View > Style Sheets in the running program on the headless display: the menu offers the
// user's style-sheet files and the front page's alternate sheets, marks the ones in use, and a
// choice shows the page again with the sheets chosen (a picture per choice).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/AppMenus.h"
#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/FSSpecList.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "platform/graphics/GWorld.h"
#include "platform/graphics/GrafPort.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/XvfbBrowser.h"
#include "document/style/CSS2Parser.h"
#include "document/style/StyleSheet.h"

namespace {

constexpr ResIDT kStyleSheetMenu = 137;

class StyleSheetMenuTest : public ProgramInProcessTest {
protected:
    std::string Write(const std::string& inName, const std::string& inText) {
        const std::string path = mProfile.GetPath() + "/" + inName;
        std::ofstream(path) << inText;
        return path;
    }
    static Document* Page() {
        BrowserWindow* window = BrowserWindow::GetTopBrowser();
        BrowserArea* tab = window ? window->GetCurrentTab() : nullptr;
        return tab ? tab->GetDocument() : nullptr;
    }
    // The page's script gives it a new title at each load, so a load after a choice shows.
    static std::string Title() { return Page() ? UTF16ToUTF8(Page()->GetTitle()) : std::string(); }
    static bool Settled(const std::string& inOldTitle) {
        Document* page = Page();
        return page && page->IsLoadComplete() && !page->IsLayoutPending() && Title().starts_with("Sheets ") &&
               Title() != inOldTitle;
    }
    // Chooses a command of the menu as the user does, and waits for the page read again.
    void Choose(CommandT inCommand) {
        const std::string before = Title();
        mAppObject->ProcessCommand(inCommand);
        ASSERT_TRUE(WaitFor([&] { return Settled(before); })) << "the page did not come back after " << inCommand;
    }
    // The menu as the user sees it when it opens: each item's text, command and mark.
    std::vector<std::string> MenuItems() {
        LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
        EXPECT_NE(bar, nullptr);
        std::vector<std::string> items;
        if (!bar) return items;
        RebuildMenusBeforeOpening(*bar);
        LMenu* menu = bar->FetchMenu(kStyleSheetMenu);
        if (!menu) return items;
        menu->UpdateCommandStatus();
        for (SInt16 i = 1; i <= menu->CountItems(); ++i) {
            const SMenuItem* item = menu->GetItem(i);
            std::string text = item->text;
            if (item->command > 0) text += " " + std::to_string(item->command);
            if (!item->enabled) text += " grey";
            if (item->mark != noMark && item->mark != 0) text += " checked";
            items.push_back(text);
        }
        return items;
    }
    // The top left of the page as the window shows it.
    ::testing::AssertionResult PageMatches(const std::string& inGolden) {
        BrowserWindow* window = BrowserWindow::GetTopBrowser();
        window->UpdatePort();
        Rect frame{};
        window->GetCurrentTab()->CalcPortFrameRect(frame);
        constexpr SInt16 kWidth = 260, kHeight = 110;
        GrafPort part(kWidth, kHeight);
        const Rect from{frame.top, frame.left, SInt16(frame.top + kHeight), SInt16(frame.left + kWidth)};
        const Rect to{0, 0, kHeight, kWidth};
        CopyBits(window->GetWindowPort(), &part, &from, &to, srcCopy, nullptr);
        return MatchesGolden(part, inGolden);
    }
};

TEST_F(StyleSheetMenuTest, OffersTheUserAndAlternateSheetsAndShowsThePageWithTheOneChosen) {
    // A page with a sheet that always applies (a link and a style element), a preferred sheet
    // and an alternate one; the user has one style-sheet file.
    Write("base.css",
          "body { margin: 6px; background: white; font-family: \"DejaVu Sans\" } p { font-size: 18px; margin: 4px 0; "
          "padding: 4px }");
    Write("blue.css", "p { color: #00f; border: 4px solid #00f }");
    Write("green.css", "p { color: #080; background: #cfc }");
    const std::string user = Write("reader.css", "p { font-style: italic; padding-left: 40px }");
    const std::string page = Write("sheets.html",
                                   "<html><head><title>Sheets</title><link rel=stylesheet href=base.css>"
                                   "<link rel=stylesheet title=Blue href=blue.css>"
                                   "<link rel=\"alternate stylesheet\" title=\"Green\" href=green.css>"
                                   "<style>.box { width: 60px; height: 20px; background: #000 }</style>"
                                   "<script>document.title = 'Sheets ' + Math.random();</script>"
                                   "</head><body><p>Styled words</p><div class=box></div></body></html>");
    const FSSpec userFile(user);
    Preferences::sCSSPaths.RemoveAll();
    Preferences::sCSSPaths.Add(&userFile);
    ++Preferences::sCSSHashValue;
    Preferences::sDefaultCSS = 0;

    BrowserWindow* window = BrowserWindow::Open(CURL(("file://" + page).c_str()), true);
    ASSERT_NE(window, nullptr);
    window->Select();
    ASSERT_TRUE(WaitFor([] { return Settled(""); }));

    // The page's preferred sheet is in use, and no user sheet.
    EXPECT_EQ(MenuItems(), (std::vector<std::string>{
                               "User Style Sheet grey", "  None 5100 checked", "  reader.css 5101", "- grey",
                               "Page Style grey", "  Basic Page Style 5300", "  Blue 5301 checked", "  Green 5302"}));
    EXPECT_TRUE(PageMatches("style-sheets-preferred"));

    Choose(5302);
    EXPECT_EQ(Page()->ActivateAlternateStyleSheetIndex(), 2);
    EXPECT_TRUE(PageMatches("style-sheets-alternate"));

    // The basic page style: no titled sheet, the others still apply.
    Choose(5300);
    EXPECT_EQ(Page()->ActivateAlternateStyleSheetIndex(), 0);
    EXPECT_TRUE(PageMatches("style-sheets-basic"));

    // The user's sheet beside the page's choice, kept in the settings; the menu, rebuilt,
    // neither loses nor repeats an entry.
    Choose(5301);
    Choose(5101);
    EXPECT_EQ(Preferences::sDefaultCSS, 1);
    EXPECT_EQ(Page()->ActivateAlternateStyleSheetIndex(), 1);
    EXPECT_EQ(MenuItems(), (std::vector<std::string>{
                               "User Style Sheet grey", "  None 5100", "  reader.css 5101 checked", "- grey",
                               "Page Style grey", "  Basic Page Style 5300", "  Blue 5301 checked", "  Green 5302"}));
    EXPECT_TRUE(PageMatches("style-sheets-user"));

    // None takes the user's sheet away again.
    Choose(5100);
    EXPECT_EQ(Preferences::sDefaultCSS, 0);
    EXPECT_TRUE(PageMatches("style-sheets-preferred"));
}

// A page without alternate sheets offers only the basic page style, checked; a user sheet
// whose file is gone from the list is not offered.
TEST_F(StyleSheetMenuTest, APageWithoutAlternateSheetsOffersOnlyTheBasicStyle) {
    Preferences::sCSSPaths.RemoveAll();
    ++Preferences::sCSSHashValue;
    Preferences::sDefaultCSS = 0;
    const std::string page = Write("plain.html",
                                   "<html><head><title>Sheets</title><style>p { color: red }</style>"
                                   "<script>document.title = 'Sheets ' + Math.random();</script></head>"
                                   "<body><p>Plain</p></body></html>");
    BrowserWindow* window = BrowserWindow::Open(CURL(("file://" + page).c_str()), true);
    ASSERT_NE(window, nullptr);
    window->Select();
    ASSERT_TRUE(WaitFor([] { return Settled(""); }));
    EXPECT_EQ(MenuItems(), (std::vector<std::string>{"User Style Sheet grey", "  None 5100 checked", "- grey",
                                                     "Page Style grey", "  Basic Page Style 5300 checked"}));
    bool enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name = {0};
    for (CommandT absent : {5101, 5301}) {
        mAppObject->ProcessCommandStatus(absent, enabled, usesMark, mark, name);
        EXPECT_FALSE(enabled) << absent;
    }
}

// With Watch Local Files on, saving the user's style sheet in use shows the page again with
// it, also a page from the web.
TEST_F(StyleSheetMenuTest, AnEditedUserStyleSheetIsReadAgainAndThePageShownWithIt) {
    const std::string user = Write("reader.css", "p { color: red }");
    const FSSpec userFile(user);
    Preferences::sCSSPaths.RemoveAll();
    Preferences::sCSSPaths.Add(&userFile);
    ++Preferences::sCSSHashValue;
    Preferences::sDefaultCSS = 1;
    Preferences::sCheckFile = 1;
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/sheets.html",
         "<html><head><title>Sheets</title><script>document.title = 'Sheets ' + Math.random();</script></head>"
         "<body><p>Words</p></body></html>"}});
    BrowserWindow* window = BrowserWindow::Open(CURL(server.URL("/sheets.html").c_str()), true);
    ASSERT_NE(window, nullptr);
    window->Select();
    ASSERT_TRUE(WaitFor([] { return Settled(""); }));
    auto userText = [] {
        StyleSheet* sheet = Page() ? Page()->GetUserStyleSheet(1) : nullptr;
        const CSS2Parser* parser = sheet ? sheet->GetParser() : nullptr;
        return parser && parser->GetText()
                   ? UTF16ToUTF8(std::u16string(reinterpret_cast<const char16_t*>(parser->GetText()),
                                                size_t(parser->GetTextLength())))
                   : std::string();
    };
    EXPECT_EQ(userText(), "p { color: red }");

    const std::string before = Title();
    Write("reader.css", "p { color: blue }");
    ASSERT_TRUE(WaitFor([&] { return Settled(before); })) << "the page was not shown again";
    EXPECT_EQ(userText(), "p { color: blue }");
}

}  // namespace
