#pragma once

// The browser window's command numbers with the rule that enables each, and the keys the
// window takes before the page: tab switching with Command-Shift and the arrows, the search
// field with Command-Shift-F, and a web search for the selection with Command-Option-Shift-F.

#include "platform/toolbox/Events.h"
#include "platform/toolbox/Types.h"

enum : CommandT {
    cmd_OpenFile = 3,
    cmd_CloseWindow = 4,
    cmd_SaveAs = 6,
    cmd_PageSetup = 8,
    cmd_PrintPage = 9,
    cmd_ConsumedOnly = 2004,
    cmd_FocusLocation = 1000,
    cmd_ViewSource = 1001,  // the application's: the source button is enabled as it is
    cmd_NewTab = 1010,
    cmd_CloseTabAt = 1011,
    cmd_TabIntoWindow = 1012,
    cmd_TabIntoWindowBehind = 1013,
    cmd_CloseTab = 1014,
    cmd_AllTabsIntoWindowsBehind = 1015,
    cmd_AllTabsIntoWindows = 1016,
    cmd_KeepOnlyTab = 1017,
    cmd_BookmarkTab = 1018,
    cmd_BookmarkAllTabs = 1019,
    cmd_Back = 3003,
    cmd_Forward = 3004,
    cmd_StopLoading = 3005,
    cmd_Reload = 3006,
    cmd_ConfigureToolbar = 5023,
    cmd_ToolbarIconsAndText = 5025,
    cmd_ToolbarIconsOnly = 5026,
    cmd_ToolbarTextOnly = 5027,
    cmd_NextTab = 6008,
    cmd_PreviousTab = 6009,
    cmd_RefreshIcons = 9989,
    cmd_StandardTextSize = 9991,
    cmd_RedrawWindow = 9994,
    cmd_RefreshToolbarIcons = 40000,
    cmd_ToolbarsChanged = 40001,
    cmd_RefreshFavorites = 40002,
    cmd_ToggleToolbars = 40003,
    cmd_OnlineChanged = 40004,
};

// What the enabling rules look at.
struct WindowCommandState {
    bool kiosk = false;  // the window was made in kiosk mode
    bool hasTab = false;
    int tabCount = 0;
    bool tabsAllowed = true;
    bool useTabs = true;         // the settings' tabs switch
    bool showSingleTab = false;  // the tab bar shows a lone tab
    bool hasSelection = false;   // the current page has a selection
    bool busy = false;           // the current page is loading
    bool canGoBack = false, canGoForward = false;
    bool anyConfiguring = false;  // some window is in toolbar configure mode
    bool sheetOpen = false;
    int toolBar = 0;  // the navigation toolbar setting: 3 hidden
    // The current page's error level: -1 errors are not collected, 0 none, 1 warnings, 2 errors.
    int errorStatus = -1;
};

// Whether the window itself decides the command's state; when it does, outEnabled says it.
// Commands it leaves alone go up the commander chain.
bool GetWindowCommandStatus(CommandT inCommand, const WindowCommandState& inState, bool& outEnabled);

enum class WindowKey {
    kNotMine,   // the page's
    kConsumed,  // taken, with no effect
    kNextTab,
    kPreviousTab,
    kSearchField,      // the search field takes the focus
    kSearchSelection,  // a web search for the page's selection
};

// What the window does with a key before the page sees it.
WindowKey ClassifyWindowKey(const EventRecord& inKeyEvent, int inTabCount);
