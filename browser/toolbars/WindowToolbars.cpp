#include "browser/toolbars/WindowToolbars.h"

#include <algorithm>
#include <string>
#include <vector>

#include "browser/toolbars/NavigationToolbar.h"
#include "browser/window/WindowMessages.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LApplication.h"
#include "platform/framework/LListener.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/LWindow.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/URegistrar.h"

namespace {

// The application's command that opens the bookmarks window.
constexpr CommandT kShowBookmarks = 4001;

}  // namespace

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

SInt32 NavigationStripHeight(const ToolbarFlags& f) {
    if (f.showIcons && f.showText) return f.largeIcons ? 53 : 45;
    if (f.showText) return 21;
    if (f.showIcons) return f.largeIcons ? 39 : 31;
    return -1;
}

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

ToolbarMode NextToolbarMode(SInt16 inIconSet, const ToolbarFlags& f) {
    // Each mode: the setting and the large-icon flag (kept as it is with another icon set).
    if (inIconSet == 0) {
        static const ToolbarMode kModes[5] = {{0, true}, {0, false}, {2, true}, {2, false}, {1, true}};
        int current = 0;
        if (!f.showIcons) current = 4;
        else if (!f.showText) current = f.largeIcons ? 2 : 3;
        else current = f.largeIcons ? 0 : 1;
        return kModes[(current + 1) % 5];
    }
    static const UInt8 kModes[3] = {0, 2, 1};
    int current = 0;
    if (!f.showIcons) current = 2;
    else if (!f.showText) current = 1;
    return ToolbarMode{kModes[(current + 1) % 3], f.largeIcons};
}

SInt32 LocationWidthChange(SInt32 inTotal, float inShare, SInt32 inLocationWidth, SInt32 inSearchWidth) {
    const SInt32 w = SInt32(float(inTotal) * inShare);
    if (w <= 80) return 80 - inLocationWidth;
    SInt32 d = w - inLocationWidth;
    if (inSearchWidth - d < 70) d = inSearchWidth - 70;
    return d;
}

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
    e.closeTab = s.tabsAllowed && s.showSingleTab ? s.tabCount >= 1 : s.tabCount >= 2;
    return e;
}

// --- The divider ---

URLSearchDivider::URLSearchDivider(PaneIDT inID, const Rect& inFrame, LView* inSuperView)
    : LPane(inID, inFrame, inSuperView) {}

LPane* URLSearchDivider::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* divider = new URLSearchDivider(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                                         inSuperView);
    URegistrar::ApplyPaneData(*divider, inData);
    return divider;
}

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
    const SInt16 mid = SInt16((frame.top + frame.bottom) / 2);
    for (SInt16 dv : {-4, 0, 4}) {
        MoveTo(SInt16(frame.left + 2), SInt16(mid + dv));
        LineTo(SInt16(frame.right - 3), SInt16(mid + dv));
    }
    RGBForeColor(&black);
}

// --- The window's bars ---

WindowToolbars::WindowToolbars(LWindow& inWindow) : mWindow(inWindow) {}

NavigationToolbar* WindowToolbars::GetNavigationToolbar() const {
    return dynamic_cast<NavigationToolbar*>(mWindow.FindPaneByID(kNavigationToolbar));
}

void WindowToolbars::Initialize(bool inTabsAllowed) {
    ReadToolbarSettings(mFlags);
    mFlags.tabsAllowed = inTabsAllowed;
    if (NavigationToolbar* toolbar = GetNavigationToolbar()) {
        toolbar->Initialize();
        toolbar->AdjustIcons();
    }
    ShowHideToolbars();
    SetSizeURLSearch();
}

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
        bar->Hide();
        bar->PlaceInSuperImageAt(-1, -100, ERedraw::No);
    }
}

namespace {
constexpr PaneIDT kMenuBarPane = 150;
}  // namespace

void WindowToolbars::ShowHideToolbars() {
    // The bars stack under the window's menu bar (pane 150), when it has one.
    SInt32 base = 0;
    if (LPane* menuBar = mWindow.FindPaneByID(kMenuBarPane); menuBar && menuBar->IsShownSelf())
        base = menuBar->GetFrameInSuper().bottom;
    SInt32 top = base - 3;
    const BarsShown shown = BarsToShow(mFlags, mConfiguring, mTabCount);
    if (LPane* strip = mWindow.FindPaneByID(kNavigationStrip); strip && (shown.navigation || mConfiguring)) {
        const SInt32 height = NavigationStripHeight(mFlags);
        SDimension32 size;
        strip->GetFrameSize(size);
        if (height >= 0 && size.height != height + 2) strip->ResizeFrameTo(size.width, height + 2, ERedraw::Yes);
    }
    ShowHideToolbar(kNavigationStrip, shown.navigation, top);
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
            content->PlaceInSuperImageAt(-8000, -8000, ERedraw::No);
        } else {
            content->PlaceInSuperImageAt(-1, top, ERedraw::No);
            SInt32 height = windowSize.height - top + 1;
            if (shown.status) height -= kStatusHeight;
            // One pixel under the status bar's top edge, as the bars above overlap.
            const SInt32 frameHeight = shown.status ? height + 1 : height;
            if (size.height != frameHeight || size.width != windowSize.width + 2)
                content->ResizeFrameTo(windowSize.width + 2, frameHeight, ERedraw::Yes);
            top += height;
        }
        content->Refresh();
    }
    ShowHideToolbar(kStatusBar, shown.status, top);
}

void WindowToolbars::AdjustToolbars(bool inForce) {
    const bool hadLocationBar = mFlags.showLocationBar;
    ReadToolbarSettings(mFlags);
    ShowHideToolbars();
    NavigationToolbar* toolbar = GetNavigationToolbar();
    // The location and search slots move between the bars with the location toolbar.
    if ((inForce || hadLocationBar != mFlags.showLocationBar) && toolbar) toolbar->Initialize();
    AdjustIcons();
    mWindow.Refresh();
}

void WindowToolbars::ToggleToolbar(UInt16 inModifiers) {
    if (mConfiguring) return;
    if (inModifiers == 65535) inModifiers = DisplayEventSource::GetKeyModifiers();
    if (!(inModifiers & cmdKey)) {
        mFlags.showToolbars = !mFlags.showToolbars;
    } else {
        const ToolbarMode next = NextToolbarMode(Preferences::sIconSet, mFlags);
        if (Preferences::sIconSet == 0) Preferences::sLargeIcons = next.largeIcons ? 1 : 0;
        Preferences::sToolBar = next.toolBar;
    }
    const bool showToolbars = mFlags.showToolbars;
    AdjustToolbars(true);
    mFlags.showToolbars = showToolbars;
    ShowHideToolbars();
    mWindow.Refresh();
    // A settings file that cannot be written keeps the choice for this run.
    (void)Preferences::Save();
}

void WindowToolbars::AdjustIcons() {
    NavigationToolbar* toolbar = GetNavigationToolbar();
    if (!toolbar) return;
    toolbar->AdjustIcons();
}

void WindowToolbars::SetButtonStatus(const WindowCommandState& inState) {
    if (mConfiguring) return;
    if (inState.tabCount != mTabCount || inState.tabsAllowed != mFlags.tabsAllowed) {
        mTabCount = inState.tabCount;
        mFlags.tabsAllowed = inState.tabsAllowed;
        ShowHideToolbars();
    }
    NavigationToolbar* toolbar = GetNavigationToolbar();
    if (!toolbar) return;
    const char* home = Preferences::HomePage();
    const char* search = Preferences::SearchPage();
    const NavigationEnabling e = NavigationButtonStates(inState, home && *home, search && *search);
    const std::pair<PaneIDT, bool> states[] = {{820, e.back},     {821, e.forward},    {822, e.home},
                                               {828, e.stop},     {830, e.searchPage}, {838, e.newTab},
                                               {841, e.closeTab}};
    for (const auto& [id, enabled] : states) {
        if (NavigationButton* button = toolbar->FindButton(id)) {
            if (enabled) button->Enable();
            else button->Disable();
            button->Refresh();
        }
    }
    if (auto* busy = dynamic_cast<NavigationBusyButton*>(toolbar->FindButton(837))) busy->SetBusy(inState.busy);
}

void WindowToolbars::WindowResized() {
    ShowHideToolbars();
    SetSizeURLSearch();
}

void WindowToolbars::SetSizeURLSearch() {
    LPane* location = mWindow.FindPaneByID(kLocationArea);
    LPane* divider = mWindow.FindPaneByID(kDivider);
    LPane* search = mWindow.FindPaneByID(kSearchArea);
    if (!location || !divider || !search) return;
    const Rect l = location->GetFrameInSuper(), s = search->GetFrameInSuper();
    const SInt32 d =
        LocationWidthChange(s.right - l.left, Preferences::sURLSearchSize, l.right - l.left, s.right - s.left);
    if (d == 0) return;
    location->ResizeFrameBy(d, 0, ERedraw::Yes);
    search->MoveBy(d, 0, ERedraw::Yes);
    search->ResizeFrameBy(-d, 0, ERedraw::Yes);
    divider->MoveBy(d, 0, ERedraw::Yes);
    if (LPane* bar = mWindow.FindPaneByID(kLocationToolbar)) bar->Refresh();
}

void WindowToolbars::ResizeURLSearch(Point inPressPort) {
    LPane* location = mWindow.FindPaneByID(kLocationArea);
    LPane* divider = mWindow.FindPaneByID(kDivider);
    LPane* search = mWindow.FindPaneByID(kSearchArea);
    if (!location || !divider || !search) return;
    const SInt32 locationAtPress = location->GetFrameInSuper().right - location->GetFrameInSuper().left;
    const SInt32 searchAtPress = search->GetFrameInSuper().right - search->GetFrameInSuper().left;
    UEventLoop::TrackMouse(mWindow, inPressPort, [&](Point inPort) {
        const SInt32 dx = inPort.h - inPressPort.h;
        if (!DividerMoveAllowed(locationAtPress, searchAtPress, dx)) return;
        const SInt32 change = locationAtPress + dx - (location->GetFrameInSuper().right - location->GetFrameInSuper().left);
        if (change == 0) return;
        location->ResizeFrameBy(change, 0, ERedraw::Yes);
        search->MoveBy(change, 0, ERedraw::Yes);
        divider->MoveBy(change, 0, ERedraw::Yes);
        search->ResizeFrameBy(-change, 0, ERedraw::Yes);
    });
    GetSizeURLSearch();
    (void)Preferences::Save();
}

void WindowToolbars::GetSizeURLSearch() {
    LPane* location = mWindow.FindPaneByID(kLocationArea);
    LPane* search = mWindow.FindPaneByID(kSearchArea);
    if (!location || !search) return;
    const Rect l = location->GetFrameInSuper(), s = search->GetFrameInSuper();
    if (s.right - l.left <= 0) return;
    Preferences::sURLSearchSize = float(l.right - l.left) / float(s.right - l.left);
}

bool WindowToolbars::ListenToMessage(MessageT inMessage, void* ioParam) {
    auto* listener = dynamic_cast<LListener*>(&mWindow);
    switch (inMessage) {
        case msg_OverflowItem: {
            // A button chosen from the overflow menu does what its click does, without keys.
            const PaneIDT id = ioParam ? *static_cast<const PaneIDT*>(ioParam) : 0;
            NavigationToolbar* toolbar = GetNavigationToolbar();
            NavigationButton* button = toolbar && id ? toolbar->FindButton(id) : nullptr;
            if (!button || !listener || button->GetMessage() == 0 || !button->IsEnabled()) return true;
            if (dynamic_cast<NavigationPopupButton*>(button)) {
                SInt32 one = 1;
                listener->ListenToMessage(button->GetMessage(), &one);
            } else {
                UInt16 none = 0;
                listener->ListenToMessage(button->GetMessage(), &none);
            }
            return true;
        }
        case msg_Bookmarks:
            if (LApplication* app = LApplication::GetApplication()) app->ProcessCommand(kShowBookmarks);
            return true;
        case msg_DividerDrag:
            if (ioParam) ResizeURLSearch(*static_cast<const Point*>(ioParam));
            return true;
        default: return false;
    }
}
