// The favourites and links bars of the browser window: the favourites folder as buttons, a
// click that opens a favourite, a dropped link that becomes one where it fell, a button moved
// along the bar; the page's navigation links on the link buttons; and the window with both bars
// drawn by the real display against its golden.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/controls/CCicnButton.h"
#include "browser/controls/CDragAndDrop.h"
#include "browser/toolbars/FavoritesToolbar.h"
#include "browser/toolbars/LinkButtons.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowCommands.h"
#include "browser/window/WindowTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/views/LEditField.h"
#include "platform/views/UCursor.h"
#include "platform/views/UTextDrawing.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/TemporaryProfile.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/bookmarks/HotlistSaver.h"

namespace window_bars_test {

// The bookmark store emptied around each test, the bars' settings kept.
struct FavouritesScope {
    // The settings below are read by their initializers before this body runs, so they hold the
    // values from before the test.
    FavouritesScope() { Reset(); }
    ~FavouritesScope() {
        Reset();
        Preferences::sTBFavorites = favourites;
        Preferences::sTBLINK = links;
        Preferences::sShowAddFavoriteDialog = askTitle;
    }
    // Finalize is followed by clearing what is kept beside the store: the favourites folder, the
    // mark of unsaved changes and the saver's idle work. Otherwise a later test could start with
    // the last one's folder or have its bookmarks saved.
    static void Reset() {
        GlobalHotlist::Finalize();
        GlobalHotlist::sFavorites = nullptr;
        GlobalHotlist::sDirty = 0;
        GlobalHotlist::sSaver.StopIdling();
    }
    UInt8 favourites = Preferences::sTBFavorites, links = Preferences::sTBLINK,
          askTitle = Preferences::sShowAddFavoriteDialog;
};

// A favourites folder: a bookmark whose title starts with hyphens, a separator, a folder, a
// tab group and a local file.
HotlistEntry* MakeFavourites() {
    // The items become buttons in the order they are added, and the tests rely on their places: 1
    // Daily News, 2 the separator, 3 Work, 4 Morning, 5 My Notes. Position -1 appends. With no
    // address, an empty title gives the separator and a real one a folder.
    HotlistEntry* folder = GlobalHotlist::Add(nullptr, -1, nullptr, u"Favourites", nullptr, false);
    // The folder is named by its place, first at the top level, so the store has to be empty
    // before this function is called.
    GlobalHotlist::SetFavorites(nullptr, 1);
    GlobalHotlist::Add(folder, -1, "http://daily.example/", u"--Daily News", nullptr, false);
    GlobalHotlist::Add(folder, -1, nullptr, u"", nullptr, false);
    HotlistEntry* work = GlobalHotlist::Add(folder, -1, nullptr, u"Work", nullptr, false);
    // Lies inside Work, so it gets no button of its own: the bar shows only the folder's direct
    // children.
    GlobalHotlist::Add(work, -1, "http://intranet.example/", u"Intranet", nullptr, false);
    HotlistEntry* group = GlobalHotlist::Add(folder, -1, nullptr, u"Morning", nullptr, false);
    GlobalHotlist::SetTabGroup(group, true);
    GlobalHotlist::Add(group, -1, "http://mail.example/", u"Mail", nullptr, false);
    GlobalHotlist::Add(folder, -1, "file:///home/user/notes.html", u"My Notes", nullptr, false);
    return folder;
}

// One string for each direct child, separators and folders included, so places match the bar's,
// counted from 0 here and from 1 there: element 2 belongs to button 3.
std::vector<std::string> FolderURLs(HotlistEntry* inFolder) {
    std::vector<std::string> urls;
    for (HotlistEntry* item = inFolder->firstChild; item; item = item->next) urls.push_back(item->url);
    return urls;
}

class WindowBarsTest : public BrowserUITest {
protected:
    // The settings are turned on before a test opens its window, so the window starts with both
    // bars. mScope has already kept the old values, as members are built before SetUp.
    void SetUp() override {
        BrowserUITest::SetUp();
        Preferences::sTBFavorites = 1;
        Preferences::sTBLINK = 1;
    }
    // The window's favourites bar, rebuilt as the program does after the folder changed.
    FavoritesToolbar* Bar(BrowserWindow* inWindow) {
        // The cast gives null both for a missing pane and for one of another class. The
        // expectation records the failure but does not stop the test, so callers assert on the
        // result before using it.
        auto* bar = dynamic_cast<FavoritesToolbar*>(inWindow->FindPaneByID(FavoritesToolbar::kPaneID));
        EXPECT_NE(bar, nullptr);
        return bar;
    }
    void Refresh(BrowserWindow* inWindow) {
        inWindow->ObeyCommand(cmd_RefreshFavorites);
        // The condition is never true, so the loop is turned up to the limit of 20, which lets
        // work that the command left for later be done.
        PumpUntil([] { return false; }, 20);
    }

    // Members outlive TearDown, so the store is emptied and the settings are put back only after
    // it. The profile, declared second, goes first.
    FavouritesScope mScope;
    TemporaryProfile mProfile;
};

TEST_F(WindowBarsTest, TheFavouritesBarShowsTheFolderAsButtons) {
    HotlistEntry* folder = MakeFavourites();
    // A title too long for a label.
    GlobalHotlist::Add(folder, -1, "http://long.example/", u"A very long title of a page that goes on and on and on",
                       nullptr, false);
    BrowserWindow* w = OpenBrowserWindow();
    FavoritesToolbar* bar = Bar(w);
    ASSERT_NE(bar, nullptr);
    // Five items from MakeFavourites and the long one. The count has to hold before the buttons
    // are taken by number.
    ASSERT_EQ(bar->CountButtons(), 6);
    EXPECT_TRUE(bar->IsVisible());
    auto label = [&](SInt16 i) { return bar->GetButton(i)->GetDescriptor(); };
    // The title was added as "--Daily News": the leading hyphens are left off the label.
    EXPECT_EQ(label(1), "Daily News");
    EXPECT_EQ(bar->GetButton(2)->GetText(), nullptr) << "a separator has no label";
    EXPECT_EQ(bar->GetSlotWidth(2), 16);
    EXPECT_EQ(label(3), "Work");
    EXPECT_EQ(label(5), "My Notes");
    const TextStyle style = UTextDrawing::ThemeStyle(kThemeSmallSystemFont);
    // The limit is a width in the label's own font, not a number of characters, so the text is
    // measured as the theme draws it. Labels are UTF-8 and the measuring takes UTF-16.
    EXPECT_LE(UTextDrawing::MeasureText(UTF8ToUTF16(label(6)), style), FavoritesToolbar::kMaxLabelWidth);
    // The label must be a plain beginning of the title, with nothing such as dots added where it
    // was cut.
    EXPECT_TRUE(std::string("A very long title of a page that goes on and on and on").starts_with(label(6)));
    // An empty label would pass the two checks above, so a fair part of the title is asked for
    // too.
    EXPECT_GT(label(6).size(), 10u);
    // Pane IDs follow the buttons' places, 401 for the first and 406 for the sixth.
    for (SInt16 i = 1; i <= bar->CountButtons(); ++i) EXPECT_EQ(bar->GetButton(i)->GetPaneID(), 400 + i);

    // No more than 49 buttons.
    for (int i = 0; i < 60; ++i)
        GlobalHotlist::Add(folder, -1, ("http://site" + std::to_string(i) + ".example/").c_str(), u"Site", nullptr,
                           false);
    // The folder now holds 66 items, the 6 from before and 60 more, so the bar has to stop at its
    // limit.
    Refresh(w);
    EXPECT_EQ(bar->CountButtons(), FavoritesToolbar::kMaxButtons);
    // Without the setting the bar is not shown.
    Preferences::sTBFavorites = 0;
    // The command makes the open window take up the changed setting. The bar is hidden, not
    // removed: the same pointer is asked again.
    w->ObeyCommand(cmd_ToolbarsChanged);
    EXPECT_FALSE(bar->IsVisible());
}

TEST_F(WindowBarsTest, AFavouriteOpensItsPageAndADroppedLinkBecomesOneWhereItFell) {
    HotlistEntry* folder = MakeFavourites();
    const std::string page = TitledPage("favourite", "Favourite Page");
    // The first favourite gets the address of a page that the test wrote, so the click has
    // something real to load.
    GlobalHotlist::SetURL(folder->firstChild, page.c_str());
    BrowserWindow* w = OpenBrowserWindow();
    FavoritesToolbar* bar = Bar(w);
    ASSERT_NE(bar, nullptr);
    auto* first = dynamic_cast<FavoriteButton*>(bar->GetButton(1));
    ASSERT_NE(first, nullptr);
    Rect frame{};
    first->CalcPortFrameRect(frame);
    // Click takes the horizontal place first, unlike the Point values below, which start with the
    // vertical one.
    Click(w, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    EXPECT_TRUE(PumpUntil([&] { return TitleOf(w->GetCurrentTab()) == "Favourite Page"; }));

    // A link dropped just before the third button, without the title sheet, goes there, under
    // its host's name.
    Preferences::sShowAddFavoriteDialog = 0;
    Rect third{};
    bar->GetButton(3)->CalcPortFrameRect(third);
    // A Point is vertical first. For a button with left 100, top 40 and bottom 60 this gives 50
    // and 99, one pixel before its left edge. The casts are needed because the sums are ints and
    // braces allow no narrowing.
    Point drop{SInt16((third.top + third.bottom) / 2), SInt16(third.left - 1)};
    // The frame was in the window's port coordinates while an event's place is global, so the
    // point is converted in place before it goes into the event.
    w->PortToGlobalPoint(drop);
    EventRecord down{};
    down.what = mouseDown;
    down.where = drop;
    LDragTask link(down);
    const std::string dropped = "http://dropped.example/page.html";
    // Text is the only flavour offered, an address with no title, so the favourite's name has to
    // be made from the address. The length leaves out the string's closing zero.
    link.AddFlavor(1, kFlavorTypeText, dropped.data(), Size(dropped.size()));
    ASSERT_TRUE(bar->ItemIsAcceptable(&link, 1));
    Rect bounds{};
    // The rectangle is all zeros and so tells nothing about the place, which has to come from the
    // point the drag was made with.
    bar->ReceiveDragItem(&link, 0, 1, bounds);
    PumpUntil([] { return false; }, 20);
    Refresh(w);
    const std::vector<std::string> urls = FolderURLs(folder);
    // The five items of MakeFavourites and the dropped link.
    ASSERT_EQ(urls.size(), 6u);
    EXPECT_EQ(urls[2], dropped) << "the link was added elsewhere";
    // Get counts from 1, so item 3 here is urls[2] above.
    EXPECT_EQ(GlobalHotlist::Get(folder, 3)->title, u"dropped.example");
    ASSERT_EQ(bar->CountButtons(), 6) << "the bar was not rebuilt";
    EXPECT_EQ(bar->GetButton(3)->GetDescriptor(), "dropped.example");

    // With the sheet, the title the user confirms names it.
    Preferences::sShowAddFavoriteDialog = 1;
    const std::string other = "http://other.example/";
    // The same event is used again. The first two buttons have not changed, so the point still
    // lies just before the third, which is now dropped.example.
    LDragTask second(down);
    second.AddFlavor(1, kFlavorTypeText, other.data(), Size(other.size()));
    bar->ReceiveDragItem(&second, 0, 1, bounds);
    // The sheet comes up through the event loop, not within ReceiveDragItem, so it has to be
    // waited for.
    ASSERT_TRUE(PumpUntil([&] { return w->GetSheet() != nullptr; }));
    EXPECT_EQ(w->GetSheet()->GetPaneID(), BrowserWindow::kFavoriteSheet);
    // The title field starts with the host's name, the same name that the drop without a sheet
    // used.
    EXPECT_EQ(WindowTools::GetText(w->GetSheet(), 3), "other.example");
    WindowTools::SetText(w->GetSheet(), 3, "Other Site");
    // Return confirms the sheet, and the pending work is then run so that the favourite exists
    // before the bar is refreshed.
    Key(w->GetSheet(), kKeyReturn);
    RunPending();
    Refresh(w);
    // The new link takes place 3 and pushes the earlier dropped one along.
    EXPECT_EQ(GlobalHotlist::Get(folder, 3)->url, other);
    EXPECT_EQ(GlobalHotlist::Get(folder, 3)->title, u"Other Site");
}

TEST_F(WindowBarsTest, AFavouriteDraggedAlongTheBarMovesInItsFolder) {
    HotlistEntry* folder = MakeFavourites();
    BrowserWindow* w = OpenBrowserWindow();
    FavoritesToolbar* bar = Bar(w);
    ASSERT_NE(bar, nullptr);
    const std::vector<std::string> before = FolderURLs(folder);
    // The last favourite dragged to the front of the bar.
    Rect last{}, first{};
    // Buttons count from 1, so the count is also the number of the last one, here 5.
    bar->GetButton(bar->CountButtons())->CalcPortFrameRect(last);
    bar->GetButton(1)->CalcPortFrameRect(first);
    // Both points are vertical first. The drag starts in the middle of the last button and ends
    // one pixel inside the left edge of the first, which means a place before it.
    Drag(w, Point{SInt16((last.top + last.bottom) / 2), SInt16((last.left + last.right) / 2)},
         Point{SInt16((first.top + first.bottom) / 2), SInt16(first.left + 1)});
    PumpUntil([] { return false; }, 40);
    const std::vector<std::string> after = FolderURLs(folder);
    // An equal size shows that the favourite was moved and not copied.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.front(), before.back());
    // The old first item is now second, so the others shifted along. Had the two ends been
    // exchanged, the separator would still be here.
    EXPECT_EQ(after[1], before.front());
}

TEST_F(WindowBarsTest, ANewIconSetMovesTheFavouriteAndStatusIconsAtOnce) {
    const SInt16 savedSet = Preferences::sIconSet;
    // Set before the window opens, so the buttons get their first icons from set 3 and the later
    // change to set 1 can be seen.
    Preferences::sIconSet = 3;
    MakeFavourites();
    BrowserWindow* w = OpenBrowserWindow();
    FavoritesToolbar* bar = Bar(w);
    ASSERT_NE(bar, nullptr);
    PrefsButtonIcon* folder = bar->GetButton(3)->GetIcon();
    ASSERT_NE(folder, nullptr);
    // The thousands of an icon number are the set: 3243 in set 3 becomes 1243 in set 1.
    EXPECT_EQ(folder->GetEnabledID(), 3243);
    auto* online = dynamic_cast<COnlineButton*>(w->FindPaneByID(102));  // the status line's online switch
    ASSERT_NE(online, nullptr);
    // The favourite is held down while the set changes: it stays pushed, in the new set.
    bar->GetButton(1)->SetPushed(1);
    Preferences::sIconSet = 1;
    w->ObeyCommand(cmd_RefreshToolbarIcons);  // what the configure panel sends every window
    // Asked of the icon pointer taken before the change: the icons are renumbered in place, not
    // replaced by new ones.
    EXPECT_EQ(folder->GetEnabledID(), 1243);
    EXPECT_EQ(folder->GetPushedID(), 1242);
    // Zero means that there is no such icon, so it must not be moved into the new set's numbers as
    // the others are.
    EXPECT_EQ(folder->GetDisabledID(), 0) << "no disabled icon is still none";
    PrefsButtonIcon* held = bar->GetButton(1)->GetIcon();
    EXPECT_EQ(held->GetNormalID(), 1235) << "the held button shows its pushed icon";
    bar->GetButton(1)->SetPushed(0);
    // Released, the button goes back to its plain icon, and that one is from the new set too.
    EXPECT_EQ(held->GetNormalID(), 1231);
    // Whole division leaves only the set, so the check holds whichever of its icons the switch
    // shows.
    EXPECT_EQ(online->GetNormalIcon() / 1000, 1);
    Preferences::sIconSet = savedSet;
}

TEST_F(WindowBarsTest, OverAFavouriteOrALinkButtonItsAddressShowsWithItsCursor) {
    MakeFavourites();
    const std::filesystem::path path = mDir / "chapter.html";
    // The links are absolute, so the status text expected below is exactly the address written
    // here.
    std::ofstream(path) << "<html><head><title>Chapter</title><link rel=\"next\" href=\"http://next.example/\">"
                           "<link rel=\"index\" href=\"http://index.example/\"></head><body>x</body></html>";
    BrowserWindow* w = OpenBrowserWindow();
    w->OpenPage(("file://" + path.string()).c_str());
    auto link = [&](PaneIDT id) { return dynamic_cast<StdLinkButton*>(w->FindPaneByID(id)); };
    // The button is enabled once the page's links have arrived, so this waits for them and not
    // just for the window. The pane is checked first, as it may not be found.
    ASSERT_TRUE(PumpUntil([&] { return link(505) && link(505)->IsEnabled(); }));
    FavoritesToolbar* bar = Bar(w);
    ASSERT_NE(bar, nullptr);
    // The mouse over a button's label (or icon), with keys held.
    auto moveOver = [&](LPane* inButton, bool inOnIcon, uint32_t inModifiers) {
        Rect frame{};
        inButton->CalcPortFrameRect(frame);
        DisplayEvent moved;
        moved.kind = DisplayEventKind::MouseMoved;
        moved.window = w->GetDisplayWindow();
        // Vertical first again. For a frame from 100 to 180 the mouse lands at 108 on the icon or
        // at 168 on the label.
        moved.where =
            Point{SInt16((frame.top + frame.bottom) / 2), SInt16(inOnIcon ? frame.left + 8 : frame.right - 12)};
        moved.modifiers = inModifiers;
        // Posted to the display and run through the event loop, so the move takes the path of a
        // real mouse move, from the window down to the button.
        mDisplay->PostEvent(moved);
        RunPending();
    };
    auto* daily = dynamic_cast<FavoriteButton*>(bar->GetButton(1));
    ASSERT_NE(daily, nullptr);
    moveOver(daily, false, 0);
    EXPECT_TRUE(daily->IsHovered());
    EXPECT_EQ(w->GetStatusText(), "http://daily.example/");
    EXPECT_EQ(UCursor::GetCurrent(), kButtonLinkCursor);
    struct Case {
        const char* why;
        SInt16 button;
        bool onIcon;
        uint32_t modifiers;
        SInt16 cursor;
    };
    // The order counts: the last case leaves the mouse over My Notes, and the checks after the
    // loop read that favourite's address in the status text. A folder has no address of its own,
    // so it keeps the arrow.
    const Case cases[] = {
        {"a bookmark's icon, Command held", 1, true, kCmdKeyMask, kButtonOtherPlaceCursor},
        {"a bookmark, Control held", 5, false, kControlKeyMask, kButtonMenuCursor},
        {"a folder", 3, false, 0, kArrowCursor},
        {"a local file", 5, true, 0, kButtonLinkCursor},
    };
    for (const Case& c : cases) {
        // Names the case in a failure's message, since all of them share the check below.
        SCOPED_TRACE(c.why);
        moveOver(bar->GetButton(c.button), c.onIcon, c.modifiers);
        EXPECT_EQ(UCursor::GetCurrent(), c.cursor);
    }
    EXPECT_FALSE(daily->IsHovered()) << "the mouse left it";
    EXPECT_EQ(w->GetStatusText(), "file:///home/user/notes.html");

    // Next opens its link at once: its address and the link cursor; Index offers a menu and
    // leaves the cursor as it was.
    moveOver(link(505), false, 0);
    EXPECT_EQ(w->GetStatusText(), "http://next.example/");
    EXPECT_EQ(UCursor::GetCurrent(), kButtonLinkCursor);
    moveOver(link(505), false, kCmdKeyMask);
    EXPECT_EQ(UCursor::GetCurrent(), kButtonOtherPlaceCursor);
    // The Command step before this left the other-place cursor, which differs from the link cursor
    // and the arrow, so a button that set either of those would be noticed.
    moveOver(link(508), false, 0);
    EXPECT_EQ(UCursor::GetCurrent(), kButtonOtherPlaceCursor);
}

TEST_F(WindowBarsTest, TheLinkButtonsOfferThePagesNavigationLinks) {
    const std::filesystem::path path = mDir / "chapter.html";
    // Four links for three buttons: one next, one previous and two for contents, one by rev and
    // one by rel. Some have a title and some do not, so both ways of naming a link are covered.
    std::ofstream(path)
        << "<html><head><title>Chapter</title><link rel=\"next\" href=\"next.html\" title=\"Chapter 3\">"
           "<link rel=\"prev\" href=\"prev.html\"><link rev=\"contents\" href=\"toc.html\">"
           "<link rel=\"contents\" href=\"toc2.html\" title=\"Index Page\"></head><body>x</body></html>";
    BrowserWindow* w = OpenBrowserWindow();
    auto button = [&](PaneIDT id) { return dynamic_cast<StdLinkButton*>(w->FindPaneByID(id)); };
    ASSERT_NE(button(StdLinkButton::kAllLinksButton), nullptr);
    EXPECT_FALSE(button(505)->IsEnabled()) << "an empty page has no links";
    w->OpenPage(("file://" + path.string()).c_str());
    ASSERT_TRUE(PumpUntil([&] { return TitleOf(w->GetCurrentTab()) == "Chapter" && button(505)->IsEnabled(); }));
    // The page names no link for this button, so it stays off while others are turned on.
    EXPECT_FALSE(button(501)->IsEnabled());
    ASSERT_EQ(button(505)->CountLinks(), 1u);
    // The sign is the direction, ">" for rel and "<" for rev. The link's title follows if it has
    // one, otherwise the relation's name, as in ">prev" below.
    EXPECT_EQ(button(505)->GetLinkTitle(0), u">Chapter 3");
    EXPECT_EQ(button(504)->GetLinkTitle(0), u">prev");
    // Contents: the rev link (positive direction) and the rel one, in the page's order.
    ASSERT_EQ(button(502)->CountLinks(), 2u);
    EXPECT_EQ(button(502)->GetLinkTitle(0), u"<contents");
    EXPECT_EQ(button(502)->GetLinkTitle(1), u">Index Page");
    // The button for all links holds every one of them: 1 next, 1 previous and 2 contents.
    EXPECT_EQ(button(StdLinkButton::kAllLinksButton)->CountLinks(), 4u);

    // Next opens its link at once.
    Rect next{};
    button(505)->CalcPortFrameRect(next);
    const std::filesystem::path target = mDir / "next.html";
    // Written before the click, beside chapter.html, because the relative address next.html is
    // resolved against that page's folder.
    std::ofstream(target) << "<html><head><title>Next Chapter</title></head><body>y</body></html>";
    Click(w, (next.left + next.right) / 2, (next.top + next.bottom) / 2);
    EXPECT_TRUE(PumpUntil([&] { return TitleOf(w->GetCurrentTab()) == "Next Chapter"; }));
    EXPECT_FALSE(button(505)->IsEnabled()) << "the next page's links replace the last page's";
}

// Both bars with the favourites and a page's links, drawn by the real display.
class WindowBarsDrawing : public RealDisplayDrawing {};

TEST_F(WindowBarsDrawing, TheWindowWithBothBars) {
    // This class is not built on WindowBarsTest, so the test makes its own scope and profile, in
    // the same order, and turns both bars on itself.
    FavouritesScope scope;
    TemporaryProfile profile;
    Preferences::sTBFavorites = 1;
    Preferences::sTBLINK = 1;
    MakeFavourites();
    const std::filesystem::path page = std::filesystem::path(profile.GetPath()) / "bars.html";
    std::ofstream(page)
        << "<html><head><title>Bars</title><link rel=\"next\" href=\"n.html\"><link rel=\"prev\" "
           "href=\"p.html\"><link rel=\"help\" href=\"h.html\"></head><body><p>The page.</p></body></html>";
    BrowserWindow* w = BrowserWindow::Open(CURL(("file://" + page.string()).c_str()), true);
    ASSERT_NE(w, nullptr);
    // At most 3000 events are processed, so a page that never finishes cannot hang the drawing.
    // The document is checked for null because the tab may not have one yet, and the Next button
    // is waited for so that the link buttons are drawn as enabled.
    for (int i = 0;
         i < 3000 && !(w->GetCurrentTab()->GetDocument() && w->GetCurrentTab()->GetDocument()->IsLoadComplete() &&
                       w->FindPaneByID(505)->IsEnabled());
         ++i)
        mApp->ProcessNextEvent();
    // The page's address lies in a temporary folder: the field shows a fixed one instead.
    if (auto* field = dynamic_cast<LEditField*>(w->FindPaneByID(BrowserWindow::kLocationField))) {
        // The tab is made the target first, so the field is not the one being edited when its text
        // is set and the window drawn.
        LCommander::SwitchTarget(w->GetCurrentTab());
        field->SetDescriptor("file:///bars.html");
    }
    // The picture's name is the one that the golden comparison below asks for, so the two must
    // change together.
    Shoot(w, "window-bars", 0, 150);  // the bars; the page's own drawing is tested elsewhere
}

class WindowBarsShot : public ShotsUnderX {};

TEST_F(WindowBarsShot, UnderXMatchesItsGolden) {
    // The drawing test is chosen by its full name in a string, which the compiler does not check:
    // renaming that class or test means changing this line too.
    Draw("WindowBarsDrawing.TheWindowWithBothBars");
    ExpectMatchesGolden("window-bars");
}

}  // namespace window_bars_test
