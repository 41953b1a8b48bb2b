#pragma once

// The bars of a browser window: which of them show for the settings, how they stack above
// the content pane (each overlapping the one above by a pixel) with the status bar below it,
// the display mode the toolbar button steps through, the buttons' enabled states following
// the current tab, and the split of the location toolbar's width between the location area
// and the search area. The window owns one WindowToolbars and calls it where its state
// changes; the rules themselves are plain functions, below, so they can be checked alone.
//
// Panes of window 1200: 200 the navigation strip (holding the navigation toolbar 201), 300
// the location toolbar (location area 320, divider 321, search area 322), 400 favourites,
// 500 links, 600 the tab bar, 700 the content pane, 100 the status bar. The toolbars and the
// tab bar show the toolbar tint behind their contents.

#include <functional>
#include <string>
#include <vector>

#include "browser/window/WindowCommands.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/toolbox/Types.h"
#include "platform/views/LPane.h"
#include "platform/views/LView.h"

class LView;
class LWindow;
class NavigationToolbar;
class ViewData;
class LCommander;

// The window's display flags.
struct ToolbarFlags {
    bool showToolbars = true;
    bool largeIcons = true;
    bool showText = true;
    bool showIcons = true;
    bool showNavigationBar = true;
    bool showLocationBar = true;
    bool showFavoritesBar = false;
    bool showLinksBar = false;
    bool showStatusBar = true;
    bool showSingleTab = false;
    bool tabsAllowed = true;
    SInt16 errorStatus = 0;
};

struct BarsShown {
    bool navigation = false, location = false, favorites = false, links = false, tabs = false, status = false;
    friend bool operator==(const BarsShown&, const BarsShown&) = default;
};

// Which bars show.
BarsShown BarsToShow(const ToolbarFlags& inFlags, bool inConfiguring, int inTabCount);
// The navigation strip's height before its 2-pixel frame; -1 with neither icons nor text
// (the height is left as it is).
SInt32 NavigationStripHeight(const ToolbarFlags& inFlags);
// Reads the display settings into the flags (icons, text, navigation bar, the bars).
void ReadToolbarSettings(ToolbarFlags& ioFlags);

// The display mode after the current one (the toolbar button with the Command key): the
// setting sToolBar (0 icons and text, 1 text only, 2 icons only) and the large-icon flag.
// Icon set 0 cycles through five modes, any other set through three.
struct ToolbarMode {
    UInt8 toolBar = 0;
    bool largeIcons = true;
    friend bool operator==(const ToolbarMode&, const ToolbarMode&) = default;
};
ToolbarMode NextToolbarMode(SInt16 inIconSet, const ToolbarFlags& inFlags);

// The change of the location area's width that gives it its share of the location and
// search areas together (total pixels from the location area's left edge to the search
// area's right edge), keeping the location area at least 80 and the search area at least 70.
SInt32 LocationWidthChange(SInt32 inTotal, float inShare, SInt32 inLocationWidth, SInt32 inSearchWidth);
// Dragging the divider dx pixels from the press: whether the widths at the press allow it
// (the location area stays wider than 80, the search area wider than 70).
bool DividerMoveAllowed(SInt32 inLocationAtPress, SInt32 inSearchAtPress, SInt32 inDx);

// The enabled state of the navigation buttons the window drives, by pane id, for a state.
struct NavigationEnabling {
    bool back, forward, home, stop, searchPage, newTab, closeTab;
};
NavigationEnabling NavigationButtonStates(const WindowCommandState& inState, bool inHomeSet, bool inSearchPageSet);

// The window's frame in configure mode, in its port coordinates: at least as wide as the
// panel and as high as the panel under the bars (inToolbarHeight), moved back onto the
// available screen area when the growth (measured on the global frame) runs past it, but
// never past the area's left or top edge.
Rect ConfigureFrame(const Rect& inPortFrame, const Rect& inGlobalFrame, SDimension32 inPanel, SInt32 inToolbarHeight,
                    const Rect& inAvailable);
// The zoom animation: its length in ticks for the changes of size and place, and the eased
// share (0 to 1) of the way after inTicks of it.
UInt32 ZoomDuration(SInt32 inDW, SInt32 inDH, SInt32 inDX, SInt32 inDY);
double ZoomEase(UInt32 inTicks, UInt32 inDuration);

// The search-engine menu: a heading, the recent searches newest first (each after a space),
// the item that clears them (disabled without any), a separator, then the engines by name
// without their shortcut, the default one checked.
struct SearchMenuItem {
    std::string text;
    bool enabled = true;
    bool checked = false;
};
std::vector<SearchMenuItem> SearchEngineMenuItems(const std::vector<std::u16string>& inRecentOldestFirst,
                                                  const std::vector<std::string>& inEngineNames, UInt16 inDefault);

// The divider between the location and search areas ("UsDv"): a press broadcasts
// msg_DividerDrag with the press point (port coordinates) for the window to follow.
class URLSearchDivider : public LPane, public LBroadcaster {
public:
    URLSearchDivider(PaneIDT inID, const Rect& inFrame, LView* inSuperView);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void DrawSelf() override;
};

// The toolbar tint (Preferences::sEasterEggColor) fills the rectangle of the current port;
// false, with nothing drawn, while no tint is chosen (all three parts 0).
bool FillWithToolbarTint(const Rect& inRect);

// A bar of the browser window ("TbSt"): a view whose ground shows the toolbar tint.
class ToolbarStrip : public LView {
public:
    ToolbarStrip(PaneIDT inID, const Rect& inFrame, LView* inSuperView);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    void DrawSelf() override;
};

class WindowToolbars {
public:
    static constexpr PaneIDT kNavigationStrip = 200, kNavigationToolbar = 201, kLocationToolbar = 300,
                             kFavoritesToolbar = 400, kLinksToolbar = 500, kTabBar = 600, kContentPane = 700,
                             kStatusBar = 100, kLocationArea = 320, kDivider = 321, kSearchArea = 322,
                             kLocationField = 301, kSearchField = 302, kNavLocationField = 203, kNavSearchField = 202;
    // The location toolbar's buttons beside its fields: search engines, search, open.
    static constexpr PaneIDT kEngineButton = 303, kSearchGoButton = 304, kLocationGoButton = 307;
    // The navigation toolbar's print and source buttons.
    static constexpr PaneIDT kPrintButton = 823, kSourceButton = 826;
    // The page-error buttons of the location toolbar and of the navigation toolbar.
    static constexpr PaneIDT kErrorButton = 311, kNavErrorButton = 834;
    // The room the content pane leaves for the status bar.
    static constexpr SInt32 kStatusHeight = 16;

    static constexpr PaneIDT kConfigurePanel = 800, kPanelDisplayMode = 802, kPanelIconSet = 803,
                             kPanelSmallIcons = 804, kPanelDone = 805, kPanelLocationBar = 806, kPanelFieldSlots = 807,
                             kPanelFieldsHere = 850, kPanelFieldsThere = 851;

    // inState gives the window's state when the buttons follow it again after configuring.
    WindowToolbars(LWindow& inWindow, std::function<WindowCommandState()> inState);
    ~WindowToolbars();

    // At the window's creation: the flags from the settings, the navigation toolbar's row,
    // the bars stacked, the location and search split.
    void Initialize(bool inTabsAllowed);
    ToolbarFlags& Flags() { return mFlags; }
    NavigationToolbar* GetNavigationToolbar() const;

    void ShowHideToolbars();
    // Settings changed: the flags again, the bars again, the icons for the display mode.
    void AdjustToolbars(bool inForce);
    // The toolbar button: hides or shows the bars; with Command, the next display mode.
    void ToggleToolbar(UInt16 inModifiers);
    // The navigation buttons follow the window's state.
    void SetButtonStatus(const WindowCommandState& inState);
    void AdjustIcons();
    // The error buttons show the page's error level (ToolbarFlags::errorStatus): a tick when
    // the page is clean, a warning or an error sign, nothing while errors are not collected.
    void AdjustErrorIcon();
    // The window changed size: bars stacked again, the split again.
    void WindowResized();

    void SetSizeURLSearch();
    // The divider was pressed at a port point: follows the mouse, then stores the share.
    void ResizeURLSearch(Point inPressPort);
    void GetSizeURLSearch();

    // Configure mode (one window at a time): the page is put away, the window grows to show
    // the configure panel under the bars, and the navigation toolbar takes drags from the
    // panel's templates without the Command key. inRemember: entering (the window's bounds
    // are kept for leaving); false redoes the layout after a settings change.
    void StartConfigureToolbar(bool inRemember);
    void FinishConfigureToolbar();
    // 1 icons and text, 2 icons only, 3 text only; 0 reads the display mode, icon set and
    // icon size from the panel.
    void ChangeToolbarIcons(SInt32 inMode);
    // Moves the panel's button icons to the current icon set (null: the whole panel).
    void AdjustConfigIcons(LView* inView);
    // Animates the window to a frame in its port coordinates, eased, to the exact end.
    void ZoomWindowTo(const Rect& inPortFrame);

    // The search field's engine button: the menu of recent searches and engines.
    void SetSearchEngine();

    // Messages of the bars the window passes on; true when handled here.
    bool ListenToMessage(MessageT inMessage, void* ioParam);
    bool IsConfiguring() const { return mConfiguring; }

private:
    void ShowHideToolbar(PaneIDT inPaneID, bool inShow, SInt32& ioTop);
    // Sends a command to every browser window through the application (this one alone
    // when the application does not relay it).
    void SendToWindows(CommandT inCommand);
    SInt32 MenuBarBottom() const;
    // Configure mode: the bars' height above the panel, and the panel placed under them,
    // filling the window.
    SInt32 ConfigureBarsHeight() const;
    void PlaceConfigurePanel();
    // The text and selection of the fields go to the bar that shows them now.
    void MoveFieldContents(bool inToLocationBar);

    LWindow& mWindow;
    std::function<WindowCommandState()> mState;
    ToolbarFlags mFlags;
    bool mConfiguring = false;
    int mTabCount = 1;
    Rect mBoundsBeforeConfigure{};
    SDimension32 mConfigPanelSize{};
};
