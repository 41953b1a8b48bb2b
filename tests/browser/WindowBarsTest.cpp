// The links bar of the browser window: the page's navigation links on the link buttons, and the
// window with the bar drawn by the real display against its golden.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/toolbars/LinkButtons.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowCommands.h"
#include "browser/window/WindowTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/views/LEditField.h"
#include "platform/views/UTextDrawing.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/support/TemporaryProfile.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/bookmarks/HotlistSaver.h"

namespace window_bars_test {

// The bookmark store emptied around each test, the bars' settings kept.
struct BarSettingsScope {
    BarSettingsScope() { Reset(); }
    ~BarSettingsScope() {
        Reset();
        Preferences::sTBFavorites = favourites;
        Preferences::sTBLINK = links;
        Preferences::sShowAddFavoriteDialog = askTitle;
    }
    static void Reset() {
        GlobalHotlist::Finalize();
        GlobalHotlist::sFavorites = nullptr;
        GlobalHotlist::sDirty = 0;
        GlobalHotlist::sSaver.StopIdling();
    }
    UInt8 favourites = Preferences::sTBFavorites, links = Preferences::sTBLINK,
          askTitle = Preferences::sShowAddFavoriteDialog;
};

class WindowBarsTest : public BrowserUITest {
protected:
    void SetUp() override {
        BrowserUITest::SetUp();
        Preferences::sTBLINK = 1;
    }
    BarSettingsScope mScope;
    TemporaryProfile mProfile;
};

TEST_F(WindowBarsTest, TheLinkButtonsOfferThePagesNavigationLinks) {
    const std::filesystem::path path = mDir / "chapter.html";
    std::ofstream(path) << "<html><head><title>Chapter</title><link rel=\"next\" href=\"next.html\" title=\"Chapter 3\">"
                           "<link rel=\"prev\" href=\"prev.html\"><link rev=\"contents\" href=\"toc.html\">"
                           "<link rel=\"contents\" href=\"toc2.html\" title=\"Index Page\"></head><body>x</body></html>";
    BrowserWindow* w = OpenBrowserWindow();
    auto button = [&](PaneIDT id) { return dynamic_cast<StdLinkButton*>(w->FindPaneByID(id)); };
    ASSERT_NE(button(StdLinkButton::kAllLinksButton), nullptr);
    EXPECT_FALSE(button(505)->IsEnabled()) << "an empty page has no links";
    w->OpenPage(("file://" + path.string()).c_str());
    ASSERT_TRUE(PumpUntil([&] { return TitleOf(w->GetCurrentTab()) == "Chapter" && button(505)->IsEnabled(); }));
    EXPECT_FALSE(button(501)->IsEnabled());
    ASSERT_EQ(button(505)->CountLinks(), 1u);
    EXPECT_EQ(button(505)->GetLinkTitle(0), u">Chapter 3");
    EXPECT_EQ(button(504)->GetLinkTitle(0), u">prev");
    // Contents: the rev link (positive direction) and the rel one, in the page's order.
    ASSERT_EQ(button(502)->CountLinks(), 2u);
    EXPECT_EQ(button(502)->GetLinkTitle(0), u"<contents");
    EXPECT_EQ(button(502)->GetLinkTitle(1), u">Index Page");
    EXPECT_EQ(button(StdLinkButton::kAllLinksButton)->CountLinks(), 4u);

    // Next opens its link at once.
    Rect next{};
    button(505)->CalcPortFrameRect(next);
    const std::filesystem::path target = mDir / "next.html";
    std::ofstream(target) << "<html><head><title>Next Chapter</title></head><body>y</body></html>";
    Click(w, (next.left + next.right) / 2, (next.top + next.bottom) / 2);
    EXPECT_TRUE(PumpUntil([&] { return TitleOf(w->GetCurrentTab()) == "Next Chapter"; }));
    EXPECT_FALSE(button(505)->IsEnabled()) << "the next page's links replace the last page's";
}

// The links bar with a page's links, drawn by the real display.
class WindowBarsDrawing : public RealDisplayDrawing {};

TEST_F(WindowBarsDrawing, TheWindowWithItsLinksBar) {
    BarSettingsScope scope;
    TemporaryProfile profile;
    Preferences::sTBLINK = 1;
    const std::filesystem::path page = std::filesystem::path(profile.GetPath()) / "bars.html";
    std::ofstream(page) << "<html><head><title>Bars</title><link rel=\"next\" href=\"n.html\"><link rel=\"prev\" "
                           "href=\"p.html\"><link rel=\"help\" href=\"h.html\"></head><body><p>The page.</p></body></html>";
    BrowserWindow* w = BrowserWindow::Open(CURL(("file://" + page.string()).c_str()), true);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 3000 && !(w->GetCurrentTab()->GetDocument() &&
                                  w->GetCurrentTab()->GetDocument()->IsLoadComplete() &&
                                  w->FindPaneByID(505)->IsEnabled());
         ++i)
        mApp->ProcessNextEvent();
    // The page's address lies in a temporary folder: the field shows a fixed one instead.
    if (auto* field = dynamic_cast<LEditField*>(w->FindPaneByID(BrowserWindow::kLocationField))) {
        LCommander::SwitchTarget(w->GetCurrentTab());
        field->SetDescriptor("file:///bars.html");
    }
    for (int i = 0; i < 30; ++i) mApp->ProcessNextEvent();
    w->Refresh();
    w->UpdatePort();
    GrafPort* port = w->GetWindowPort();
    GrafPort shot(port->Width(), port->Height());
    ASSERT_TRUE(GetDisplay().ReadScreenPixels(w->GetDisplayWindow(), shot));
    shot.Resize(shot.Width(), 150);  // the bars; the page's own drawing is tested elsewhere
    ASSERT_EQ(shot.WritePNG(ShotPath("window-bars")), noErr);
}

class WindowBarsShot : public ShotsUnderX {};

TEST_F(WindowBarsShot, UnderXMatchesItsGolden) {
    Draw("WindowBarsDrawing.TheWindowWithItsLinksBar");
    ExpectMatchesGolden("window-bars");
}

}  // namespace window_bars_test
