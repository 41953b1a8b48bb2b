// The preferences window in the running program: Preferences… (command 2002) opens it, and
// leaving a display panel tells the browser windows, whose open page is drawn again in the
// new font size and text colour.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/shell/CPPStarterApp.h"
#include "browser/controls/SmallControls.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/graphics/GrafPort.h"
#include "platform/views/LControl.h"
#include "prefs/window/PreferencesWindow.h"
#include "tests/support/ProgramInProcess.h"

namespace {

// Loads a page from the profile folder into a browser window, changes two settings by sending the
// preferences window its messages directly, and checks that the open page follows. The settings
// are statics of Preferences, checked as soon as each control changes. The page is checked last,
// through its document's font size and its pixels, with the test itself turning the event loop in
// between.
class PreferencesAppTest : public ProgramInProcessTest {
protected:
    // The limit is 3000 turns of the event loop, not a length of time. The condition is asked once
    // more after the loop, so it must stay true when asked twice.
    bool PumpUntil(const std::function<bool()>& inDone) {
        for (int i = 0; i < 3000 && !inDone(); ++i) mAppObject->ProcessNextEvent();
        return inDone();
    }
    // Pixels of the window drawn in exactly this colour.
    static size_t CountPixels(LWindow* inWindow, const RGBColor& inColour) {
        inWindow->Refresh();
        inWindow->UpdatePort();
        // Colours have 16 bits a channel and pixels 8 under a full alpha byte, so red {0xFFFF, 0,
        // 0} becomes 0xFFFF0000. Blended shades at the edges of letters do not match.
        const uint32_t want = 0xFF000000u | (uint32_t(inColour.red >> 8) << 16) | (uint32_t(inColour.green >> 8) << 8) |
                              uint32_t(inColour.blue >> 8);
        size_t count = 0;
        for (uint32_t pixel : inWindow->GetWindowPort()->CopyPixels()) count += pixel == want;
        return count;
    }
};

TEST_F(PreferencesAppTest, LeavingADisplayPanelRedrawsOpenPagesInTheNewFontAndColour) {
    const std::filesystem::path page = std::filesystem::path(getenv("TOLM_PROFILE")) / "page.html";
    std::ofstream(page) << "<html><body><p>Settings change what pages look like: MMMM WWWW</p></body></html>";
    BrowserWindow* browser = BrowserWindow::Open(CURL(("file://" + page.string()).c_str()), true);
    ASSERT_NE(browser, nullptr);
    BrowserArea* area = browser->GetCurrentTab();
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return area->GetDocument() && area->GetDocument()->IsLoadComplete(); }));
    const RGBColor red{0xFFFF, 0, 0};
    // No red at the start means that red found at the end comes from the new text colour.
    EXPECT_EQ(CountPixels(browser, red), 0u);
    const short sizeBefore = area->GetDocument()->GetDefaultFontSize();

    // Edit > Preferences…
    mAppObject->ProcessCommand(2002);
    PreferencesWindow* prefs = PreferencesWindow::Find();
    ASSERT_NE(prefs, nullptr);
    SInt32 panel = 611;
    prefs->ListenToMessage(PreferencesWindow::msg_ChoosePanel, &panel);
    auto* size = dynamic_cast<LControl*>(prefs->FindPaneByID(4004));
    ASSERT_NE(size, nullptr);
    // The control's value is a position in its list, not the size itself.
    size->SetValue(10);  // "24"
    ASSERT_EQ(Preferences::sFontSize, 24);
    panel = 621;
    prefs->ListenToMessage(PreferencesWindow::msg_ChoosePanel, &panel);
    auto* text = dynamic_cast<CColorControl*>(prefs->FindPaneByID(3009));
    ASSERT_NE(text, nullptr);
    text->SetColor(red);
    // The message carries no colour, so the one set on the control has to be read from there.
    prefs->ListenToMessage(3009, nullptr);  // the control reports the colour picked
    ASSERT_EQ(Preferences::sHTMLTextCol, red);
    // Moving on to a third panel is what leaves the colour panel.
    panel = 600;
    prefs->ListenToMessage(PreferencesWindow::msg_ChoosePanel, &panel);

    EXPECT_TRUE(PumpUntil([&] { return area->GetDocument()->GetDefaultFontSize() == 24; })) << sizeBefore;
    // Each try redraws the window, as CountPixels refreshes it before counting.
    EXPECT_TRUE(PumpUntil([&] { return CountPixels(browser, red) > 20; }));
}

}  // namespace
