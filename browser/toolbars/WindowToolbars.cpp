/*
 * Lays out and runs the toolbars of a browser window. Free functions turn plain values into
 * decisions about visibility, sizes, button states and animation steps, and WindowToolbars applies
 * them to panes it looks up in the window by ID, skipping work whose panes are absent. Shared
 * settings live in Preferences, from which ReadToolbarSettings fills mFlags; ShowHideToolbars then
 * stacks the bars from those flags. Messages from controls come in through ListenToMessage, while
 * window state comes in through SetButtonStatus and WindowResized. Configure mode replaces the
 * page content with a panel: StartConfigureToolbar remembers the window bounds that
 * FinishConfigureToolbar later restores, and mConfiguring changes how several methods behave in
 * between.
 */
#include "browser/toolbars/WindowToolbars.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/search/INSearchList.h"
#include "browser/controls/CCicnButton.h"
#include "browser/search/SearchField.h"
#include "browser/toolbars/FavoritesToolbar.h"
#include "browser/toolbars/LinkButtons.h"
#include "browser/toolbars/NavigationToolbar.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowMessages.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LApplication.h"
#include "platform/framework/LListener.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/LControl.h"
#include "platform/views/LMenu.h"
#include "platform/views/LMenuBarView.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/UMenuTracking.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UScreens.h"

namespace {

// The application's command that opens the bookmarks window.
constexpr CommandT kShowBookmarks = 4001;

}  // namespace

// Configure mode forces the navigation bar on, lets the location bar follow its own setting, and
// drops the rest. The tab and status bars do not depend on showToolbars, so hiding the toolbars
// leaves them alone. With showSingleTab off, one tab gives no tab bar and a second one brings it
// up.
BarsShown BarsToShow(const ToolbarFlags& f, bool inConfiguring, int inTabCount) {
    BarsShown shown;
    shown.navigation = (f.showToolbars && f.showNavigationBar) || inConfiguring;
    shown.location = (f.showToolbars || inConfiguring) && f.showLocationBar;
    shown.favorites = f.showToolbars && f.showFavoritesBar && !inConfiguring;
    shown.links = f.showToolbars && f.showLinksBar && !inConfiguring;
    shown.tabs = f.tabsAllowed && !inConfiguring && (f.showSingleTab || inTabCount >= 2);
    shown.status = f.showStatusBar && !inConfiguring;
    return shown;
}

// Gives the height for the chosen mix of icons and text; ShowHideToolbars adds 2 to it for the
// pane's frame. With neither icons nor text the result is -1, which tells the caller to leave the
// strip's height as it is.
SInt32 NavigationStripHeight(const ToolbarFlags& f) {
    if (f.showIcons && f.showText) return f.largeIcons ? 53 : 45;
    if (f.showText) return 21;
    if (f.showIcons) return f.largeIcons ? 39 : 31;
    return -1;
}

// Decodes the toolbar mode: 0 is icons and text, 1 text, 2 icons, 3 no navigation bar. Mode 3
// leaves both showText and showIcons false. showToolbars, tabsAllowed and errorStatus are not
// touched, since they belong to the one window and must survive a reread of the settings.
void ReadToolbarSettings(ToolbarFlags& f) {
    const UInt8 mode = Preferences::sToolBar;
    f.showText = mode == 0 || mode == 1;
    f.showIcons = mode == 0 || mode == 2;
    f.showNavigationBar = mode != 3;
    f.largeIcons = Preferences::sLargeIcons != 0;
    f.showLocationBar = Preferences::sTBURL != 0;
    f.showFavoritesBar = Preferences::sTBFavorites != 0;
    f.showLinksBar = Preferences::sTBLINK != 0;
    f.showStatusBar = Preferences::sTBStatus != 0;
    f.showSingleTab = Preferences::sShowSingleTab != 0;
}

// Finds the current mode's place in a fixed cycle and returns the one after it, wrapping at the
// end. Nothing is stored here; ToggleToolbar writes the result to Preferences.
ToolbarMode NextToolbarMode(SInt16 inIconSet, const ToolbarFlags& f) {
    // Each mode: the setting and the large-icon flag (kept as it is with another icon set).
    if (inIconSet == 0) {
        // The order is icons with text, icons alone, then text alone, with large before small
        // where icons show. Icons alone and large is place 2, so the next is place 3, {2, false};
        // text alone is place 4 and wraps to {0, true}.
        static const ToolbarMode kModes[5] = {{0, true}, {0, false}, {2, true}, {2, false}, {1, true}};
        int current = 0;
        // Having no icons counts as text alone, even when text is off too, so stepping on from a
        // hidden navigation bar leads to icons with text.
        if (!f.showIcons)
            current = 4;
        else if (!f.showText)
            current = f.largeIcons ? 2 : 3;
        else
            current = f.largeIcons ? 0 : 1;
        return kModes[(current + 1) % 5];
    }
    // The same cycle without the size steps: 0, 2, 1 and back to 0.
    static const UInt8 kModes[3] = {0, 2, 1};
    int current = 0;
    if (!f.showIcons)
        current = 2;
    else if (!f.showText)
        current = 1;
    return ToolbarMode{kModes[(current + 1) % 3], f.largeIcons};
}

// Returns how much to add to the location area's width, not the width itself. inTotal spans both
// areas and the divider between them. With total 600, share 0.5, location 200 and search 390, the
// target is 300 and the result 100.
SInt32 LocationWidthChange(SInt32 inTotal, float inShare, SInt32 inLocationWidth, SInt32 inSearchWidth) {
    const SInt32 w = SInt32(float(inTotal) * inShare);
    // A small share is raised to the location area's minimum of 80, before the search area's
    // minimum is looked at.
    if (w <= 80) return 80 - inLocationWidth;
    SInt32 d = w - inLocationWidth;
    // Keeps 70 for the search area. With total 600, share 0.9, location 200 and search 390, the
    // target 540 asks for 340 and would leave 50, so the change is cut to 320.
    if (inSearchWidth - d < 70) d = inSearchWidth - 70;
    return d;
}

// inDx is the whole distance since the press, so it has to be paired with the widths at the press
// and not the current ones. Both limits are exclusive: from a location width of 100, a move of -19
// is allowed and -20, which gives exactly 80, is refused.
bool DividerMoveAllowed(SInt32 inLocationAtPress, SInt32 inSearchAtPress, SInt32 inDx) {
    return inLocationAtPress + inDx > 80 && inSearchAtPress - inDx > 70;
}

NavigationEnabling NavigationButtonStates(const WindowCommandState& s, bool inHomeSet, bool inSearchPageSet) {
    NavigationEnabling e{};
    e.back = s.canGoBack;
    e.forward = s.canGoForward;
    e.home = inHomeSet;
    e.stop = s.busy;
    e.searchPage = inSearchPageSet;
    e.newTab = s.tabsAllowed;
    // The conditional applies to the whole of the && test: with tabs allowed and the single-tab
    // bar on, one tab is enough to enable closing; in the other cases it takes two.
    e.closeTab = s.tabsAllowed && s.showSingleTab ? s.tabCount >= 1 : s.tabCount >= 2;
    return e;
}

// Works out the window frame configure mode needs, in the window's own port coordinates. The
// global copy grows alongside just to measure how far the window would pass the usable area. For a
// window 400 wide at global left 100, a panel 600 wide and a usable area from 0 to 640, the right
// edge lands at 700, so the result runs from -60 to 540.
Rect ConfigureFrame(const Rect& inPortFrame, const Rect& inGlobalFrame, SDimension32 inPanel, SInt32 inToolbarHeight,
                    const Rect& inAvailable) {
    Rect r = inPortFrame, g = inGlobalFrame;
    if (r.right - r.left < inPanel.width) {
        const SInt32 grow = inPanel.width - (r.right - r.left);
        r.right += grow;
        g.right += grow;
    }
    if (r.bottom - r.top < inPanel.height + inToolbarHeight) {
        const SInt32 grow = inPanel.height + inToolbarHeight - (r.bottom - r.top);
        r.bottom += grow;
        g.bottom += grow;
    }
    // Back onto the usable area, but never beyond its left or top edge.
    if (g.right > inAvailable.right) {
        // The shift is limited to the room on the left: with 60 too much on the right but 20 free
        // on the left, the window moves 20. The inner max keeps the shift from turning negative
        // when the window already starts left of the area.
        const SInt32 shift =
            std::min<SInt32>(g.right - inAvailable.right, std::max<SInt32>(0, g.left - inAvailable.left));
        r.left -= shift;
        r.right -= shift;
    }
    if (g.bottom > inAvailable.bottom) {
        const SInt32 shift =
            std::min<SInt32>(g.bottom - inAvailable.bottom, std::max<SInt32>(0, g.top - inAvailable.top));
        r.top -= shift;
        r.bottom -= shift;
    }
    return r;
}

// Scales the length of the zoom, in ticks, with the largest of the four changes, so a long move
// takes longer than a short one. A change of 450 gives 58 ticks, and the added 8 is the minimum.
UInt32 ZoomDuration(SInt32 inDW, SInt32 inDH, SInt32 inDX, SInt32 inDY) {
    const SInt32 most = std::max({std::abs(inDW), std::abs(inDH), std::abs(inDX), std::abs(inDY)});
    return UInt32(most / 9 + 8);
}

// Maps elapsed time to a fraction of the way along half a sine wave, slow at both ends. A quarter
// of the time gives about 0.15, half gives 0.5 and the full time gives 1.
double ZoomEase(UInt32 inTicks, UInt32 inDuration) {
    // Avoids dividing by zero; a zoom without length is already finished.
    if (inDuration == 0) return 1.0;
    const double f = double(std::min(inTicks, inDuration)) / double(inDuration);
    const double e = (std::sin(f * 3.14159265 - 1.5707963) + 1.0) / 2.0;
    return std::clamp(e, 0.0, 1.0);
}

// Builds the menu in an order that SetSearchEngine decodes by position. With k recent searches,
// item 1 is the heading, 2 to k + 1 are the searches, k + 2 clears them, k + 3 is the separator
// and the engines start at k + 4. Adding or moving an item here means changing the arithmetic
// there.
std::vector<SearchMenuItem> SearchEngineMenuItems(const std::vector<std::u16string>& inRecentOldestFirst,
                                                  const std::vector<std::string>& inEngineNames, UInt16 inDefault) {
    std::vector<SearchMenuItem> items;
    std::string heading, clear;
    // The built-in English text stands in when the string resource is absent or empty, so the item
    // keeps both a title and its place in the numbering.
    if (!GetIndexedString(kInterfaceStrings, 63, heading) || heading.empty()) heading = "Recent Searches";
    if (!GetIndexedString(kInterfaceStrings, 72, clear) || clear.empty()) clear = "Clear Recent Searches";
    items.push_back({heading, false, false});
    // Walks the list backwards to put the newest search on top. SetSearchEngine reverses this when
    // it turns an item number back into an index.
    for (auto it = inRecentOldestFirst.rbegin(); it != inRecentOldestFirst.rend(); ++it)
        items.push_back({" " + UTF16ToUTF8(*it), true, false});
    // The item stays in the menu when there is nothing to clear, merely disabled, so the positions
    // after it do not depend on that case.
    items.push_back({clear, !inRecentOldestFirst.empty(), false});
    items.push_back({"-", false, false});
    for (size_t i = 0; i < inEngineNames.size(); ++i) {
        std::string name(INSearchList::DisplayName(inEngineNames[i]));
        // A name that reads as a separator still shows as an engine.
        if (name.empty() || name == "-") name = " " + name;
        // inDefault counts from 1, hence i + 1; a value of 0 or one past the last engine leaves
        // the engines without a check mark.
        items.push_back({name, true, i + 1 == inDefault});
    }
    return items;
}

// --- The divider ---

URLSearchDivider::URLSearchDivider(PaneIDT inID, const Rect& inFrame, LView* inSuperView)
    : LPane(inID, inFrame, inSuperView) {}

// Builds the divider from its view data. The saved pane settings are applied after construction
// because they need an existing pane to work on.
LPane* URLSearchDivider::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* divider =
        new URLSearchDivider(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*divider, inData);
    return divider;
}

// Passes the address of a local point, so a listener has to read it before the broadcast returns.
// WindowToolbars copies it by value and runs the drag from there.
void URLSearchDivider::ClickSelf(const SMouseDownEvent& inMouseDown) {
    Point press = inMouseDown.wherePort;
    BroadcastMessage(msg_DividerDrag, &press);
}

void URLSearchDivider::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    // A grip of three short lines.
    const RGBColor grey{0x9999, 0x9999, 0x9999}, black{0, 0, 0};
    RGBForeColor(&grey);
    // The lines are centred on the frame's height: in a frame from 0 to 20 they fall at 6, 10 and
    // 14.
    const SInt16 mid = SInt16((frame.top + frame.bottom) / 2);
    for (SInt16 dv : {-4, 0, 4}) {
        MoveTo(SInt16(frame.left + 2), SInt16(mid + dv));
        LineTo(SInt16(frame.right - 3), SInt16(mid + dv));
    }
    // Puts the pen back to black, so drawing that follows does not inherit the grey.
    RGBForeColor(&black);
}

// --- The toolbar tint ---

bool FillWithToolbarTint(const Rect& inRect) {
    const RGBColor& tint = Preferences::sEasterEggColor;
    // Pure black stands for "no tint" and therefore cannot be used as one. The false result tells
    // the caller that nothing was painted.
    if (tint.red == 0 && tint.green == 0 && tint.blue == 0) return false;
    // The port's foreground colour is shared drawing state, so it is saved here and put back after
    // the fill.
    RGBColor fore;
    GetForeColor(&fore);
    RGBForeColor(&tint);
    PaintRect(&inRect);
    RGBForeColor(&fore);
    return true;
}

ToolbarStrip::ToolbarStrip(PaneIDT inID, const Rect& inFrame, LView* inSuperView) : LView(inID, inFrame, inSuperView) {}

LPane* ToolbarStrip::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* strip = new ToolbarStrip(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyViewData(*strip, inData);
    return strip;
}

// The result is dropped on purpose: without a tint the strip paints nothing of its own.
void ToolbarStrip::DrawSelf() {
    Rect frame;
    if (CalcLocalFrameRect(frame)) (void)FillWithToolbarTint(frame);
}

// --- The window's bars ---

WindowToolbars::WindowToolbars(LWindow& inWindow, std::function<WindowCommandState()> inState)
    : mWindow(inWindow), mState(std::move(inState)) {}

// The shared pointer is cleared when it refers to this window and left alone when another window
// is being configured. A pointer left behind here would dangle and also make StartConfigureToolbar
// refuse to open configure mode elsewhere.
WindowToolbars::~WindowToolbars() {
    // A window closed in configure mode ends it.
    if (BrowserWindow::sConfiguringToolbar && static_cast<LWindow*>(BrowserWindow::sConfiguringToolbar) == &mWindow)
        BrowserWindow::sConfiguringToolbar = nullptr;
}

// Gives null when the pane is absent or of another type; callers have to check.
NavigationToolbar* WindowToolbars::GetNavigationToolbar() const {
    return dynamic_cast<NavigationToolbar*>(mWindow.FindPaneByID(kNavigationToolbar));
}

// Connects the bars to the window and brings them to their first state. The flags are filled
// first, because the error icon and the layout further down are worked out from them.
void WindowToolbars::Initialize(bool inTabsAllowed) {
    ReadToolbarSettings(mFlags);
    mFlags.tabsAllowed = inTabsAllowed;
    // Status -1 means the error button is hidden; 0 shows it in its neutral state until
    // SetButtonStatus reports something else.
    mFlags.errorStatus = Preferences::sErrProtocol ? 0 : -1;
    auto* listener = dynamic_cast<LListener*>(&mWindow);
    // The location toolbar's fields talk to the window.
    if (listener)
        for (PaneIDT id :
             {kLocationField, kSearchField, kErrorButton, kEngineButton, kSearchGoButton, kLocationGoButton})
            if (auto* field = dynamic_cast<LBroadcaster*>(mWindow.FindPaneByID(id))) field->AddListener(listener);
    if (NavigationToolbar* toolbar = GetNavigationToolbar()) {
        // The toolbar's contextual menu sends its commands to the window.
        if (listener) toolbar->AddListener(listener);
        toolbar->Initialize();
        toolbar->AdjustIcons();
    }
    AdjustErrorIcon();
    // The configure panel's controls talk to the window.
    for (PaneIDT id : {kPanelDisplayMode, kPanelIconSet, kPanelSmallIcons, kPanelDone, kPanelLocationBar})
        if (auto* control = dynamic_cast<LControl*>(mWindow.FindPaneByID(id)); control && listener)
            control->AddListener(listener);
    ShowHideToolbars();
    SetSizeURLSearch();
}

// Places one bar at ioTop and moves ioTop on to where the next one starts. A bar 30 high placed at
// 20 leaves ioTop at 49. A hidden or missing bar leaves ioTop alone, so the next bar closes the
// gap; callers must therefore go from top to bottom.
void WindowToolbars::ShowHideToolbar(PaneIDT inPaneID, bool inShow, SInt32& ioTop) {
    LPane* bar = mWindow.FindPaneByID(inPaneID);
    if (!bar) return;
    SDimension32 size;
    bar->GetFrameSize(size);
    // A bar nobody has built yet takes no room.
    if (inShow && size.height > 0) {
        bar->PlaceInSuperImageAt(-1, ioTop, ERedraw::No);
        bar->Show();
        ioTop += size.height - 1;  // neighbouring bars share their edge
        bar->Refresh();
    } else {
        // Besides being hidden, the bar is moved above the window's top edge, out of the way of
        // the bars that take its place.
        bar->Hide();
        bar->PlaceInSuperImageAt(-1, -100, ERedraw::No);
    }
}

namespace {
constexpr PaneIDT kMenuBarPane = 150;
}  // namespace

// The offset the bars start from: the bottom of the menu bar, or 0 when the window has none or it
// is hidden.
SInt32 WindowToolbars::MenuBarBottom() const {
    if (LPane* menuBar = mWindow.FindPaneByID(kMenuBarPane); menuBar && menuBar->IsShownSelf())
        return menuBar->GetFrameInSuper().bottom;
    return 0;
}

// Recomputes the whole stack from mFlags, mConfiguring and mTabCount, so those must be up to date
// before the call. It can be repeated freely, since positions are worked out afresh and not from
// the previous layout.
void WindowToolbars::ShowHideToolbars() {
    // The bars stack under the window's menu bar (pane 150), when it has one.
    const SInt32 base = MenuBarBottom();
    // The navigation strip starts 3 above the base. With no menu bar and a strip 47 high, it sits
    // at -3 and the next bar at 43.
    SInt32 top = base - 3;
    const BarsShown shown = BarsToShow(mFlags, mConfiguring, mTabCount);
    if (LPane* strip = mWindow.FindPaneByID(kNavigationStrip); strip && (shown.navigation || mConfiguring)) {
        const SInt32 height = NavigationStripHeight(mFlags);
        SDimension32 size;
        strip->GetFrameSize(size);
        // A height of -1 means there is no mode to size for. The comparison avoids a redraw when
        // the strip already has the right height.
        if (height >= 0 && size.height != height + 2) strip->ResizeFrameTo(size.width, height + 2, ERedraw::Yes);
    }
    ShowHideToolbar(kNavigationStrip, shown.navigation, top);
    // Matters when the navigation strip is hidden: top is then still base - 3, and the next bar
    // should start at base - 1 so that just its shared edge goes under.
    top = std::max<SInt32>(top, base - 1);
    ShowHideToolbar(kLocationToolbar, shown.location, top);
    ShowHideToolbar(kFavoritesToolbar, shown.favorites, top);
    ShowHideToolbar(kLinksToolbar, shown.links, top);
    ShowHideToolbar(kTabBar, shown.tabs, top);
    if (LPane* content = mWindow.FindPaneByID(kContentPane)) {
        SDimension32 windowSize, size;
        mWindow.GetFrameSize(windowSize);
        content->GetFrameSize(size);
        if (mConfiguring) {
            // While configuring, the content is parked far outside the window and keeps its size.
            // The status bar is hidden in this mode, so it does not matter that top is not moved
            // on.
            content->PlaceInSuperImageAt(-8000, -8000, ERedraw::No);
        } else {
            content->PlaceInSuperImageAt(-1, top, ERedraw::No);
            // The extra pixel puts the bottom edge just outside the window: for a window 600 high
            // and top at 100, the height is 501 and the content ends at 601.
            SInt32 height = windowSize.height - top + 1;
            if (shown.status) height -= kStatusHeight;
            // One pixel under the status bar's top edge, as the bars above overlap.
            const SInt32 frameHeight = shown.status ? height + 1 : height;
            // Resizes when something differs, sparing the page a new layout. The width is 2 more
            // than the window's because the pane starts at -1, which pushes both side edges out of
            // sight.
            if (size.height != frameHeight || size.width != windowSize.width + 2)
                content->ResizeFrameTo(windowSize.width + 2, frameHeight, ERedraw::Yes);
            // Moves on by the height without the overlap pixel, so the status bar covers the last
            // row of the content.
            top += height;
        }
        content->Refresh();
    }
    ShowHideToolbar(kStatusBar, shown.status, top);
}

// Brings this window in line with Preferences after settings have changed. inForce sets the
// navigation toolbar up again even if the location bar's setting is the same as before.
void WindowToolbars::AdjustToolbars(bool inForce) {
    // Has to be taken before the settings are read again, which overwrites the flag; the
    // comparison below detects the switch.
    const bool hadLocationBar = mFlags.showLocationBar;
    ReadToolbarSettings(mFlags);
    ShowHideToolbars();
    NavigationToolbar* toolbar = GetNavigationToolbar();
    // The location and search slots move between the bars with the location toolbar, and
    // what the fields hold moves with them.
    if ((inForce || hadLocationBar != mFlags.showLocationBar) && toolbar) {
        // The order depends on the direction. Going to the location bar, the navigation toolbar's
        // fields are read before Initialize sets that toolbar up again; coming back, they are
        // written after it, when its fields are in place.
        const bool toLocationBar = mFlags.showLocationBar;
        if (toLocationBar) MoveFieldContents(true);
        toolbar->Initialize();
        if (!toLocationBar) MoveFieldContents(false);
    }
    AdjustIcons();
    // The panel's layout follows the settings that changed.
    if (mConfiguring) StartConfigureToolbar(false);
    mWindow.Refresh();
}

// Carries the search and location text from one bar's fields to the other's. true copies from the
// navigation toolbar to the location bar, false the other way. A pair with either field missing is
// skipped.
void WindowToolbars::MoveFieldContents(bool inToLocationBar) {
    const std::pair<PaneIDT, PaneIDT> pairs[] = {{kSearchField, kNavSearchField}, {kLocationField, kNavLocationField}};
    for (const auto& [bar, nav] : pairs) {
        auto* to = dynamic_cast<SearchField*>(mWindow.FindPaneByID(inToLocationBar ? bar : nav));
        auto* from = dynamic_cast<SearchField*>(mWindow.FindPaneByID(inToLocationBar ? nav : bar));
        if (to && from) to->CopyContent(*from);
    }
}

// A plain click shows or hides this window's bars; with the Command key it steps to the next
// display mode instead. It does nothing while the window is being configured, where the panel
// decides the mode.
void WindowToolbars::ToggleToolbar(UInt16 inModifiers) {
    if (mConfiguring) return;
    // 65535 means the caller has no modifiers to pass on, so the current state of the keys is
    // asked for.
    if (inModifiers == 65535) inModifiers = DisplayEventSource::GetKeyModifiers();
    if (!(inModifiers & cmdKey)) {
        mFlags.showToolbars = !mFlags.showToolbars;
    } else {
        const ToolbarMode next = NextToolbarMode(Preferences::sIconSet, mFlags);
        // Icon size can be chosen for set 0 alone; with another set the stored size is left as it
        // is.
        if (Preferences::sIconSet == 0) Preferences::sLargeIcons = next.largeIcons ? 1 : 0;
        Preferences::sToolBar = next.toolBar;
    }
    const bool showToolbars = mFlags.showToolbars;
    // The new mode has so far gone to Preferences alone; this call reads it back into mFlags and
    // applies it, so it must follow the assignments above.
    AdjustToolbars(true);
    mFlags.showToolbars = showToolbars;
    ShowHideToolbars();
    mWindow.Refresh();
    // A settings file that cannot be written keeps the choice for this run.
    (void)Preferences::Save();
}

// Applies the current icon set to the bars. It is run again after each settings change, so buttons
// may already carry icons of an earlier set.
void WindowToolbars::AdjustIcons() {
    // The favourites and links bars' buttons are made in code: their icons move here.
    if (auto* favorites = dynamic_cast<FavoritesToolbar*>(mWindow.FindPaneByID(FavoritesToolbar::kPaneID)))
        favorites->RefreshIcons();
    for (PaneIDT id = StdLinkButton::kFirstButton; id <= StdLinkButton::kAllLinksButton; ++id)
        if (auto* button = dynamic_cast<StdLinkButton*>(mWindow.FindPaneByID(id))) button->RefreshIcon();
    // The ids passed in are the ones the button has now, perhaps from an earlier pass, so
    // IconInSet must also accept ids that it returned itself.
    for (PaneIDT id : {kEngineButton, kSearchGoButton, kLocationGoButton})
        if (auto* button = dynamic_cast<CCicnButton*>(mWindow.FindPaneByID(id)))
            button->SetCicns(IconInSet(button->GetNormalIcon(), Preferences::sIconSet),
                             IconInSet(button->GetPushedIcon(), Preferences::sIconSet));
    // The error button is handled apart because its icon depends on the error status as well as on
    // the set.
    AdjustErrorIcon();
    NavigationToolbar* toolbar = GetNavigationToolbar();
    if (!toolbar) return;
    toolbar->AdjustIcons();
}

// Picks the icon pair from the status: 234 for both at 0, 200 and 207 at 1, and 146 and 147
// otherwise. The button in the location toolbar and the one in the navigation toolbar are updated
// together, so they agree whichever bar is in sight.
void WindowToolbars::AdjustErrorIcon() {
    SInt16 normal = 146, pushed = 147;
    if (mFlags.errorStatus == 0)
        normal = pushed = 234;
    else if (mFlags.errorStatus == 1)
        normal = 200, pushed = 207;
    // At -1 the icon pair is still set, but the buttons are hidden.
    const bool shown = mFlags.errorStatus != -1;
    NavigationToolbar* toolbar = GetNavigationToolbar();
    PrefsButton* buttons[] = {dynamic_cast<PrefsButton*>(mWindow.FindPaneByID(kErrorButton)),
                              toolbar ? toolbar->FindButton(kNavErrorButton) : nullptr};
    for (PrefsButton* button : buttons) {
        if (!button) continue;
        if (PrefsButtonIcon* icon = button->GetIcon()) {
            icon->SetCicns(IconInSet(normal, Preferences::sIconSet), IconInSet(pushed, Preferences::sIconSet));
            icon->Refresh();
        }
        if (shown)
            button->Show();
        else
            button->Hide();
        button->Refresh();
    }
}

// Brings the buttons in line with the state the window reports. It ignores calls in configure
// mode, where the toolbar's buttons are meant to stay enabled; FinishConfigureToolbar calls it
// afterwards with fresh state to catch up.
void WindowToolbars::SetButtonStatus(const WindowCommandState& inState) {
    if (mConfiguring) return;
    // A new layout is needed just when the tab bar might appear or go. The stored values are
    // updated first because ShowHideToolbars reads them.
    if (inState.tabCount != mTabCount || inState.tabsAllowed != mFlags.tabsAllowed) {
        mTabCount = inState.tabCount;
        mFlags.tabsAllowed = inState.tabsAllowed;
        ShowHideToolbars();
    }
    NavigationToolbar* toolbar = GetNavigationToolbar();
    if (!toolbar) return;
    const char* home = Preferences::HomePage();
    const char* search = Preferences::SearchPage();
    // A page counts as set when its string is neither null nor empty.
    const NavigationEnabling e = NavigationButtonStates(inState, home && *home, search && *search);
    const std::pair<PaneIDT, bool> states[] = {{820, e.back},       {821, e.forward}, {822, e.home},    {828, e.stop},
                                               {830, e.searchPage}, {838, e.newTab},  {841, e.closeTab}};
    // The toolbar need not hold each of these buttons; an id that is not found is passed over.
    for (const auto& [id, enabled] : states) {
        if (NavigationButton* button = toolbar->FindButton(id)) {
            if (enabled)
                button->Enable();
            else
                button->Disable();
            button->Refresh();
        }
    }
    if (auto* busy = dynamic_cast<NavigationBusyButton*>(toolbar->FindButton(837))) busy->SetBusy(inState.busy);
    // The icons are redone when the status differs from the stored one, not on each call.
    if (inState.errorStatus != mFlags.errorStatus) {
        mFlags.errorStatus = SInt16(inState.errorStatus);
        AdjustErrorIcon();
    }
    // Buttons that stand for a window command are enabled as the command is.
    for (const auto& [id, command] : {std::pair<PaneIDT, CommandT>{kPrintButton, cmd_PrintPage},
                                      std::pair<PaneIDT, CommandT>{kSourceButton, cmd_ViewSource}}) {
        NavigationButton* button = toolbar->FindButton(id);
        if (!button) continue;
        // enabled starts as false, so a command the window gives no answer for leaves its button
        // disabled.
        bool enabled = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name{};
        mWindow.ProcessCommandStatus(command, enabled, usesMark, mark, name);
        if (enabled)
            button->Enable();
        else
            button->Disable();
        button->Refresh();
    }
}

// The bars are laid out before the widths of the two field areas are divided again, and the
// configure panel comes last because its position depends on the bars' heights.
void WindowToolbars::WindowResized() {
    ShowHideToolbars();
    SetSizeURLSearch();
    // The window resized by the user in configure mode: the panel fills it again.
    if (mConfiguring) PlaceConfigurePanel();
}

// Divides the width between the location and search areas by the stored share. It has to run again
// after a resize, since the share stays the same while the total changes.
void WindowToolbars::SetSizeURLSearch() {
    LPane* location = mWindow.FindPaneByID(kLocationArea);
    LPane* divider = mWindow.FindPaneByID(kDivider);
    LPane* search = mWindow.FindPaneByID(kSearchArea);
    if (!location || !divider || !search) return;
    const Rect l = location->GetFrameInSuper(), s = search->GetFrameInSuper();
    // The total runs from the location area's left edge to the search area's right edge, the same
    // span GetSizeURLSearch measures, so a share survives being stored and applied again.
    const SInt32 d =
        LocationWidthChange(s.right - l.left, Preferences::sURLSearchSize, l.right - l.left, s.right - s.left);
    if (d == 0) return;
    // The search area moves by d and shrinks by d, which keeps its right edge in place while the
    // location area grows towards it. For d = 20, the divider moves 20 along with them.
    location->ResizeFrameBy(d, 0, ERedraw::Yes);
    search->MoveBy(d, 0, ERedraw::Yes);
    search->ResizeFrameBy(-d, 0, ERedraw::Yes);
    divider->MoveBy(d, 0, ERedraw::Yes);
    if (LPane* bar = mWindow.FindPaneByID(kLocationToolbar)) bar->Refresh();
}

// Follows the mouse from the press on the divider until tracking ends, then stores the new share.
void WindowToolbars::ResizeURLSearch(Point inPressPort) {
    LPane* location = mWindow.FindPaneByID(kLocationArea);
    LPane* divider = mWindow.FindPaneByID(kDivider);
    LPane* search = mWindow.FindPaneByID(kSearchArea);
    if (!location || !divider || !search) return;
    // The widths at the press are kept fixed as the reference for the whole drag; the live frames
    // change with each step.
    const SInt32 locationAtPress = location->GetFrameInSuper().right - location->GetFrameInSuper().left;
    const SInt32 searchAtPress = search->GetFrameInSuper().right - search->GetFrameInSuper().left;
    UEventLoop::TrackMouse(mWindow, inPressPort, [&](Point inPort) {
        const SInt32 dx = inPort.h - inPressPort.h;
        // A step past a limit is ignored as a whole, so after a quick move the divider stays where
        // the last allowed step put it.
        if (!DividerMoveAllowed(locationAtPress, searchAtPress, dx)) return;
        // dx counts from the press, so what was already applied must be taken off. With 200 at the
        // press, dx 30 and a current width of 220, the remaining change is 10.
        const SInt32 change =
            locationAtPress + dx - (location->GetFrameInSuper().right - location->GetFrameInSuper().left);
        if (change == 0) return;
        location->ResizeFrameBy(change, 0, ERedraw::Yes);
        search->MoveBy(change, 0, ERedraw::Yes);
        divider->MoveBy(change, 0, ERedraw::Yes);
        search->ResizeFrameBy(-change, 0, ERedraw::Yes);
    });
    // Turns the final widths into a share, so the next SetSizeURLSearch keeps the user's choice.
    GetSizeURLSearch();
    (void)Preferences::Save();
}

// The reverse of SetSizeURLSearch: a location width of 300 in a span of 600 is stored as 0.5.
void WindowToolbars::GetSizeURLSearch() {
    LPane* location = mWindow.FindPaneByID(kLocationArea);
    LPane* search = mWindow.FindPaneByID(kSearchArea);
    if (!location || !search) return;
    const Rect l = location->GetFrameInSuper(), s = search->GetFrameInSuper();
    // An empty span has no share; leaving here also avoids dividing by zero.
    if (s.right - l.left <= 0) return;
    Preferences::sURLSearchSize = float(l.right - l.left) / float(s.right - l.left);
}

// --- Configure mode ---

namespace {

// Stops a listener for a scope and puts back what it did before.
class StListenerOff {
public:
    // Accepts null and then does nothing. The earlier state is read before listening stops, which
    // lets scopes nest: an inner one finds the listener already off and leaves it off for the
    // outer one.
    explicit StListenerOff(LListener* inListener)
        : mListener(inListener), mWas(inListener && inListener->IsListening()) {
        if (mListener) mListener->StopListening();
    }
    ~StListenerOff() {
        if (mListener && mWas) mListener->StartListening();
    }
    // A copy would start the listener again while the first object still expects it to be quiet.
    StListenerOff(const StListenerOff&) = delete;
    StListenerOff& operator=(const StListenerOff&) = delete;

private:
    LListener* mListener;
    bool mWas;
};

void SetControl(LWindow& inWindow, PaneIDT inID, SInt32 inValue) {
    if (auto* control = dynamic_cast<LControl*>(inWindow.FindPaneByID(inID))) control->SetValue(inValue);
}

// inMissing is what the caller wants to assume when the panel has no such control.
SInt32 ControlValue(LWindow& inWindow, PaneIDT inID, SInt32 inMissing) {
    auto* control = dynamic_cast<LControl*>(inWindow.FindPaneByID(inID));
    return control ? control->GetValue() : inMissing;
}

void ShowPane(LWindow& inWindow, PaneIDT inID, bool inShow) {
    if (LPane* pane = inWindow.FindPaneByID(inID)) {
        if (inShow)
            pane->Show();
        else
            pane->Hide();
    }
}

// The location and search fields of both bars.
constexpr PaneIDT kFieldIDs[] = {302, 301, 202, 203};

// Used to switch the fields off for the length of configure mode and on again at its end.
void EnableFields(LWindow& inWindow, bool inEnable) {
    for (PaneIDT id : kFieldIDs) {
        if (LPane* field = inWindow.FindPaneByID(id)) {
            if (inEnable)
                field->Enable();
            else
                field->Disable();
        }
    }
}

}  // namespace

// Offers the command to the application first, so that it can reach other windows. This window
// obeys it directly when there is no application or the application does not take the command.
void WindowToolbars::SendToWindows(CommandT inCommand) {
    LApplication* app = LApplication::GetApplication();
    if (!app || !app->ProcessCommand(inCommand)) mWindow.ObeyCommand(inCommand);
}

// Enters configure mode, or lays it out again while it is running. inRemember is true on entry;
// AdjustToolbars passes false after a settings change, so the remembered bounds are not replaced
// by those of the enlarged window.
void WindowToolbars::StartConfigureToolbar(bool inRemember) {
    // One window at a time can be configured; a new entry is refused while the shared pointer is
    // set, whereas a relayout goes on.
    if (BrowserWindow::sConfiguringToolbar && inRemember) return;
    // The controls set below would answer to the window.
    const StListenerOff quiet(dynamic_cast<LListener*>(&mWindow));
    auto* panel = dynamic_cast<LView*>(mWindow.FindPaneByID(kConfigurePanel));
    LPane* strip = mWindow.FindPaneByID(kNavigationStrip);
    LPane* content = mWindow.FindPaneByID(kContentPane);
    // Checked before anything is changed, so a window without these panes stays in its normal
    // state.
    if (!panel || !strip || !content) return;

    // The values 1, 2 and 3 stand for both, icons alone and text alone; ChangeToolbarIcons reads
    // them back with the same meaning.
    SetControl(mWindow, kPanelDisplayMode, mFlags.showText && mFlags.showIcons ? 1 : mFlags.showIcons ? 2 : 3);
    // The control counts from 1 and the setting from 0, so set 0 is shown as value 1.
    SetControl(mWindow, kPanelIconSet, Preferences::sIconSet + 1);
    Preferences::sLargeIcons = mFlags.largeIcons ? 1 : 0;
    if (auto* small = dynamic_cast<LControl*>(mWindow.FindPaneByID(kPanelSmallIcons))) {
        small->SetValue(mFlags.largeIcons ? 0 : 1);
        if (Preferences::sIconSet == 0) {
            small->Enable();
        } else {
            small->SetValue(0);
            small->Disable();
        }
    }
    SetControl(mWindow, kPanelLocationBar, mFlags.showLocationBar ? 1 : 0);
    // With the location bar off, the panel offers the fields as items for the navigation toolbar;
    // with it on, it shows the pane for the other case.
    ShowPane(mWindow, kPanelFieldSlots, !mFlags.showLocationBar);
    ShowPane(mWindow, kPanelFieldsHere, !mFlags.showLocationBar);
    ShowPane(mWindow, kPanelFieldsThere, mFlags.showLocationBar);
    EnableFields(mWindow, false);

    AdjustConfigIcons(nullptr);
    BrowserWindow::sConfiguringToolbar = dynamic_cast<BrowserWindow*>(&mWindow);
    // Set before ShowHideToolbars, which relies on it to show just the configurable bars and to
    // park the content.
    mConfiguring = true;
    content->Hide();
    ShowHideToolbars();

    SDimension32 windowSize;
    mWindow.GetFrameSize(windowSize);
    const Rect global = mWindow.GetGlobalBounds();
    // Both values are taken once, on entry. Later the window has its configure size and the panel
    // has been stretched to fill it, so neither could be measured again.
    if (inRemember) {
        mBoundsBeforeConfigure = global;
        panel->GetFrameSize(mConfigPanelSize);
    }
    // Taken after ShowHideToolbars, because it depends on the strip's new height and on whether
    // the location bar is visible.
    const SInt32 barsHeight = ConfigureBarsHeight();
    // Measured against the panel's own size: the panel stretched to an earlier frame would
    // make every relayout grow the window again.
    const Rect portFrame{0, 0, SInt16(windowSize.height), SInt16(windowSize.width)};
    const Rect available = UScreens::GetAvailableBounds(UScreens::FindScreenFor(global));
    const Rect wanted = ConfigureFrame(portFrame, global, mConfigPanelSize, barsHeight, available);
    ZoomWindowTo(wanted);

    if (NavigationToolbar* toolbar = GetNavigationToolbar()) {
        toolbar->SetConfigureView(panel);
        // Buttons count from 1. Those the current state had hidden or disabled are shown and
        // enabled too, so that the user can arrange them.
        for (SInt16 i = 1; i <= toolbar->CountButtons(); ++i) {
            PrefsButton* button = toolbar->GetButton(i);
            button->Show();
            button->Enable();
            if (auto* busy = dynamic_cast<NavigationBusyButton*>(button)) busy->SetBusy(true);
        }
        toolbar->AdjustWidths();
        toolbar->UpdateOverflow();
    }
    // Follows the zoom because the panel is sized from the window's final frame.
    PlaceConfigurePanel();
    panel->Show();
    mWindow.Refresh();
}

// Adds up the bars that remain in configure mode. A strip 47 high counts as 45 and the location
// bar as its height less 1; PlaceConfigurePanel relies on these exact amounts.
SInt32 WindowToolbars::ConfigureBarsHeight() const {
    // Each bar shares its edge with the next; all under the menu bar.
    SInt32 height = MenuBarBottom();
    SDimension32 size;
    if (LPane* strip = mWindow.FindPaneByID(kNavigationStrip)) {
        strip->GetFrameSize(size);
        height += size.height - 2;
    }
    if (LPane* location = mWindow.FindPaneByID(kLocationToolbar); location && location->IsShownSelf()) {
        location->GetFrameSize(size);
        height += size.height - 1;
    }
    return height;
}

void WindowToolbars::PlaceConfigurePanel() {
    LPane* panel = mWindow.FindPaneByID(kConfigurePanel);
    if (!panel) return;
    SDimension32 windowSize;
    mWindow.GetFrameSize(windowSize);
    const SInt32 barsHeight = ConfigureBarsHeight();
    // Taking off 2 gives the place where ShowHideToolbars would put the next bar. With no menu bar
    // and a strip 47 high, the sum is 45 and the panel starts at 43.
    panel->PlaceInSuperImageAt(-1, barsHeight - 2, ERedraw::No);
    // The added 3 brings the panel's bottom to one pixel below the window, hiding its edge: from
    // 43 in a window 600 high it is 558 high and ends at 601. The max keeps a very low window from
    // giving a negative height.
    panel->ResizeFrameTo(windowSize.width + 2, std::max<SInt32>(0, windowSize.height - barsHeight + 3), ERedraw::No);
    panel->Refresh();
}

// Leaves configure mode and puts the window back. A call outside the mode does nothing.
void WindowToolbars::FinishConfigureToolbar() {
    if (!mConfiguring) return;
    // Both marks are cleared before the panes are checked, so the mode ends even if one is absent.
    // It must also come before ShowHideToolbars and SetButtonStatus, which act differently while
    // configuring.
    BrowserWindow::sConfiguringToolbar = nullptr;
    mConfiguring = false;
    auto* panel = dynamic_cast<LView*>(mWindow.FindPaneByID(kConfigurePanel));
    LPane* strip = mWindow.FindPaneByID(kNavigationStrip);
    LPane* content = mWindow.FindPaneByID(kContentPane);
    if (!panel || !strip || !content) return;
    panel->Hide();
    panel->PlaceInSuperImageAt(-1000, -1000, ERedraw::No);
    // Gives the panel its own size back, which the next entry measures to decide how large the
    // window must be.
    panel->ResizeFrameTo(mConfigPanelSize.width, mConfigPanelSize.height, ERedraw::No);
    ShowPane(mWindow, kPanelFieldSlots, true);
    EnableFields(mWindow, true);
    if (NavigationToolbar* toolbar = GetNavigationToolbar()) {
        toolbar->SetConfigureView(nullptr);
        toolbar->AdjustWidths();
        toolbar->UpdateOverflow();
        toolbar->Refresh();
    }
    const Rect global = mWindow.GetGlobalBounds();
    Rect back = mBoundsBeforeConfigure;
    // The bounds were remembered in global coordinates, but ZoomWindowTo expects them relative to
    // the window's present corner. If the left edge was at 100 and is now at 40, the result starts
    // at 60, a move to the right.
    OffsetRect(&back, SInt16(-global.left), SInt16(-global.top));
    ZoomWindowTo(back);
    ShowHideToolbars();
    // State changes reported during configure mode were ignored, so the current state is fetched
    // and applied now.
    if (mState) SetButtonStatus(mState());
    content->Show();
    mWindow.Refresh();
    (void)Preferences::Save();
}

// A mode of 1 or more comes from a command and changes the display mode alone. Anything lower
// means the panel's controls are read, for the icon set and size as well.
void WindowToolbars::ChangeToolbarIcons(SInt32 inMode) {
    const bool fromPanel = inMode < 1;
    // A missing control yields 0, which matches no branch below and keeps the display mode as it
    // is.
    if (fromPanel) inMode = ControlValue(mWindow, kPanelDisplayMode, 0);
    if (inMode == 2) {
        mFlags.showIcons = true;
        mFlags.showText = false;
        Preferences::sToolBar = kToolbarIconsOnly;
    } else if (inMode == 3) {
        mFlags.showIcons = false;
        mFlags.showText = true;
        Preferences::sToolBar = kToolbarTextOnly;
    } else if (inMode != 0) {
        mFlags.showIcons = mFlags.showText = true;
        Preferences::sToolBar = kToolbarIconsAndText;
    }
    if (fromPanel) {
        // Turns the control's count from 1 into a set number from 0. A missing control, or a value
        // of 0, ends up as set 0.
        Preferences::sIconSet = SInt16(std::max<SInt32>(0, ControlValue(mWindow, kPanelIconSet, 1) - 1));
        auto* small = dynamic_cast<LControl*>(mWindow.FindPaneByID(kPanelSmallIcons));
        // The checkbox asks for small icons, so unchecked means large; without a checkbox the
        // icons are large as well.
        const bool large = !small || small->GetValue() == 0;
        Preferences::sLargeIcons = large ? 1 : 0;
        mFlags.largeIcons = large;
        if (Preferences::sIconSet == 0) {
            if (small) small->Enable();
        } else {
            // Only the built-in set has small icons.
            Preferences::sLargeIcons = 1;
            mFlags.largeIcons = true;
            if (small) {
                // Unchecking the box from code should not come back to the window as if the user
                // had clicked it.
                const StListenerOff quiet(dynamic_cast<LListener*>(&mWindow));
                small->SetValue(0);
                small->Disable();
            }
        }
    }
    AdjustConfigIcons(nullptr);
    // Sent after the settings and flags are complete, since windows that respond work from the
    // shared Preferences.
    SendToWindows(cmd_RefreshToolbarIcons);
    SendToWindows(cmd_RefreshFavorites);
    SendToWindows(cmd_ToolbarsChanged);
    mWindow.Refresh();
}

// Walks the panel's views recursively and gives the button icons their versions in the current
// set. Null starts at the configure panel; nested views are passed in by the method itself.
void WindowToolbars::AdjustConfigIcons(LView* inView) {
    if (!inView) inView = dynamic_cast<LView*>(mWindow.FindPaneByID(kConfigurePanel));
    if (!inView) return;
    const std::vector<LPane*> panes = inView->GetSubPanes();
    for (auto it = panes.rbegin(); it != panes.rend(); ++it) {
        if (auto* icon = dynamic_cast<PrefsButtonIcon*>(*it)) {
            // An icon marked 16 keeps its own ids.
            if (icon->GetUserCon() == 16) continue;
            const SInt16 set = Preferences::sIconSet;
            const SInt16 disabled = icon->GetDisabledID();
            // A disabled id of 0 means there is no such icon, so it stays 0 and is not mapped into
            // the set.
            icon->SetCicns(IconInSet(icon->GetEnabledID(), set), IconInSet(icon->GetPushedID(), set),
                           disabled ? IconInSet(disabled, set) : SInt16(0));
            icon->Refresh();
        } else if (auto* view = dynamic_cast<LView*>(*it)) {
            AdjustConfigIcons(view);
        }
    }
}

// Animates the window to a frame given relative to its present top left corner, so the frame's
// left and top are the distances to move. It returns once the final frame has been reached.
void WindowToolbars::ZoomWindowTo(const Rect& inPortFrame) {
    SDimension32 size;
    mWindow.GetFrameSize(size);
    const SInt32 dW = (inPortFrame.right - inPortFrame.left) - size.width;
    const SInt32 dH = (inPortFrame.bottom - inPortFrame.top) - size.height;
    const SInt32 dx = inPortFrame.left, dy = inPortFrame.top;
    if (dW == 0 && dH == 0 && dx == 0 && dy == 0) {
        mWindow.Refresh();
        return;
    }
    const Rect start = mWindow.GetGlobalBounds();
    mWindow.Refresh();
    mWindow.UpdatePort();
    const UInt32 duration = ZoomDuration(dW, dH, dx, dy);
    const UInt32 began = TickCount();
    SInt32 lastX = 0, lastY = 0, lastW = 0, lastH = 0;
    // Steps follow the clock; a clock that does not move (no event source) still ends,
    // after as many steps as the animation has ticks, at the exact frame.
    for (UInt32 pass = 0;; ++pass) {
        // The unsigned subtraction stays right when the tick counter wraps, and the min stops the
        // count at the end of the animation.
        const UInt32 elapsed = std::min(TickCount() - began, duration);
        const double e = pass >= duration ? 1.0 : ZoomEase(elapsed, duration);
        const SInt32 x = SInt32(dx * e), y = SInt32(dy * e), w = SInt32(dW * e), h = SInt32(dH * e);
        // Steps that round to the same whole pixels are skipped, which saves moving and drawing
        // the window for nothing.
        if (x != lastX || y != lastY || w != lastW || h != lastH) {
            // Computed from the starting bounds and not from the last step, so rounding does not
            // add up and a fraction of 1 gives exactly the wanted frame.
            const Rect bounds{SInt16(start.top + y), SInt16(start.left + x), SInt16(start.bottom + y + h),
                              SInt16(start.right + x + w)};
            mWindow.DoSetBounds(bounds);
            lastX = x, lastY = y, lastW = w, lastH = h;
            // A growing window is drawn at once so that the newly uncovered area does not stay
            // blank during the zoom.
            if (w > 0 || h > 0) mWindow.UpdatePort();
        }
        if (e >= 1.0) break;
        EventRecord event;
        // The event is put back for the normal loop, so a click or key during the zoom is not
        // lost.
        if (UEventLoop::NextEvent(event, 1)) UEventLoop::PushBack(event);
    }
    mWindow.Refresh();
}

// --- The search-engine menu ---

void WindowToolbars::SetSearchEngine() {
    // The field in sight: the location toolbar's stays in the window while that bar is hidden.
    SearchField* field = nullptr;
    // Both fields are tried, the location toolbar's first, and the first visible one wins.
    for (PaneIDT id : {kSearchField, kNavSearchField}) {
        auto* candidate = dynamic_cast<SearchField*>(mWindow.FindPaneByID(id));
        if (!field && candidate && candidate->IsVisible()) field = candidate;
    }
    if (!field) return;
    std::vector<std::u16string> recent;
    const UnicodeList& keywords = Preferences::sSearchEngineKeywords;
    for (UInt16 i = 1; i <= keywords.Count(); ++i) {
        const UniChar* text = keywords.Get(i);
        // An entry without text becomes an empty string and is not skipped, because the item
        // numbers below depend on the count and order of the list.
        recent.push_back(text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string());
    }
    const INSearchList engines;
    std::vector<std::string> names;
    for (UInt16 i = 1; i <= engines.Count(); ++i) {
        SearchEngine engine;
        engines.Get(i, engine);
        names.push_back(engine.name);
    }
    LMenu menu(666, " ");
    for (const SearchMenuItem& item : SearchEngineMenuItems(recent, names, SearchField::SelectedEngine())) {
        SMenuItem entry;
        entry.text = item.text;
        entry.enabled = item.enabled;
        if (item.checked) entry.mark = kCheckMarkChar;
        // Inserts after the current last item, which keeps the menu's numbering the same as the
        // order of the list.
        menu.InsertItem(entry, menu.CountItems());
    }
    Rect frame;
    field->CalcPortFrameRect(frame);
    Point at{SInt16(frame.top + 4), SInt16(frame.left - 14)};
    mWindow.PortToGlobalPoint(at);
    const SInt32 chosen = UMenuTracking::PopUpMenuSelect(menu, at.v, at.h, 1);
    // The result holds the menu's id in the high 16 bits and the item, counted from 1, in the low
    // 16.
    if ((chosen >> 16) != 666 || (chosen & 0xFFFF) == 0) return;  // dismissed: nothing changes
    const SInt32 item = chosen & 0xFFFF;
    const SInt32 k = SInt32(recent.size());
    LCommander::SwitchTarget(field);
    // With three recent searches, items 2 to 4 are the searches, 5 clears them, 6 is the separator
    // and 7 is the first engine.
    if (item == k + 2) {
        Preferences::sSearchEngineKeywords.RemoveAll();
        (void)Preferences::Save();
    } else if (item > k + 3) {
        // Engines are stored counting from 1: with k = 3, item 7 gives 1.
        Preferences::sSearchEngine = UInt8(item - k - 3);
        (void)Preferences::Save();
    } else if (item >= 2 && item <= k + 1) {
        // Undoes the newest-first order: with k = 3, item 2 gives index 2, the newest, and item 4
        // gives index 0, the oldest. The text is put in the field; no search is started here.
        field->SetText(recent[size_t(k - (item - 1))]);
    }
    field->Refresh();
}

// Returns true for the messages dealt with here, even if a missing pane or parameter meant nothing
// was done, and false for the rest so that the caller can handle them.
bool WindowToolbars::ListenToMessage(MessageT inMessage, void* ioParam) {
    auto* listener = dynamic_cast<LListener*>(&mWindow);
    switch (inMessage) {
        case cmd_ConfigureToolbar:
        case cmd_ToolbarIconsAndText:
        case cmd_ToolbarIconsOnly:
        case cmd_ToolbarTextOnly:
            // The panel's and the contextual menu's commands do what the menu commands do.
            mWindow.ObeyCommand(inMessage, ioParam);
            return true;
        case msg_ConfigureDone: FinishConfigureToolbar(); return true;
        case msg_ConfigureIcons:
        case msg_ConfigureIconSize: ChangeToolbarIcons(0); return true;
        case msg_ConfigureNavigation:
            // The new mode must be stored before the toolbar is initialized again, so that it is
            // set up with the new choice.
            ChangeToolbarIcons(0);
            if (NavigationToolbar* toolbar = GetNavigationToolbar()) toolbar->Initialize();
            return true;
        case msg_ConfigureLocationBar:
            // If the checkbox is missing, the present setting is used as the fallback and stays as
            // it is.
            Preferences::sTBURL = ControlValue(mWindow, kPanelLocationBar, Preferences::sTBURL) != 0 ? 1 : 0;
            SendToWindows(cmd_ToolbarsChanged);
            return true;
        case msg_SearchEngineMenu: SetSearchEngine(); return true;
        case msg_OverflowItem: {
            // A button chosen from the overflow menu does what its click does, without keys.
            const PaneIDT id = ioParam ? *static_cast<const PaneIDT*>(ioParam) : 0;
            auto* favorites = dynamic_cast<FavoritesToolbar*>(mWindow.FindPaneByID(FavoritesToolbar::kPaneID));
            // The id is looked for among the favourites first and in the navigation toolbar after
            // that. An id of 0, from a null parameter, matches neither.
            if (auto* favorite = favorites && id ? dynamic_cast<FavoriteButton*>(favorites->FindPaneByID(id)) : nullptr) {
                favorite->Open(0, true);
                return true;
            }
            NavigationToolbar* toolbar = GetNavigationToolbar();
            NavigationButton* button = toolbar && id ? toolbar->FindButton(id) : nullptr;
            // A button that has no message or is disabled does nothing from the overflow menu,
            // just as when it is in the bar.
            if (!button || !listener || button->GetMessage() == 0 || !button->IsEnabled()) return true;
            // The parameter's type depends on the kind of button: a popup's message carries a
            // 32-bit item number, here 1, and the others a 16-bit set of modifier keys, here none.
            // The receiver gets just a void pointer, so the two must not be mixed up.
            if (dynamic_cast<NavigationPopupButton*>(button)) {
                SInt32 one = 1;
                listener->ListenToMessage(button->GetMessage(), &one);
            } else {
                UInt16 none = 0;
                listener->ListenToMessage(button->GetMessage(), &none);
            }
            return true;
        }
        case msg_OverflowBookmark: {
            // A bookmark of a folder's submenu in the favourites' overflow menu: as chosen from
            // the Bookmarks menu, where the menu comes from.
            const auto* choice = static_cast<const SInt32*>(ioParam);
            LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
            // The parameter is a pair: the menu's id, then the item in it. Without a parameter, a
            // menu bar or the menu, the command is 0 and nothing is sent.
            LMenu* menu = choice && bar ? bar->FetchMenu(ResIDT(choice[0])) : nullptr;
            const CommandT command = menu ? menu->CommandFromIndex(SInt16(choice[1])) : 0;
            if (command > 0) (void)LMenuBarView::SendMenuCommand(command);
            return true;
        }
        case msg_Bookmarks:
            if (LApplication* app = LApplication::GetApplication()) app->ProcessCommand(kShowBookmarks);
            return true;
        case msg_DividerDrag:
            // The point belongs to the divider's click handler, so it is copied by value before
            // the drag begins.
            if (ioParam) ResizeURLSearch(*static_cast<const Point*>(ioParam));
            return true;
        default: return false;
    }
}
