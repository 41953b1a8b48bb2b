#pragma once

// The numbered messages a browser window hears from its tabs, toolbars, fields, tab bar,
// configure panel and sheets, with what each carries. Every parameter is pointer-sized: a
// pointer to a record or value of the type named here (the framework's way: a control
// broadcasts a pointer to its value), never a number squeezed into the pointer.

#include <string>

#include "net/url/CURL.h"
#include "platform/toolbox/Types.h"

// The parameter of msg_OpenURL: the URL (with its target name) and where it opens. The
// sender sets the flags, normally from WindowTools::GetDestination.
struct OpenURLMessage {
    CURL url;
    UInt8 newWin = 0;
    UInt8 inBack = 0;
    UInt8 asTab = 0;
};

// Filled by the window on msg_GetDocumentInfo: the current page's address and title.
struct DocumentInfo {
    std::string url;
    std::u16string title;
};

// The page view's own messages (40037-40044, 40048, 40056-40058) are named with it
// (browser/page/BrowserArea.h); the sheets' (45000, 45001) with SheetWindow.
//
// Parameter kinds: "none" (null), "modifiers" (const UInt16*, the mouse-down's modifier keys;
// Shift chooses the alternative), "area" (the sending tab), "tab index" (const SInt32*,
// 1-based), "count" (const SInt32*).
enum : MessageT {
    msg_ShowCertificate = 101,         // none
    msg_BlockedPopupMenu = 103,        // none
    msg_FeedMenu = 104,                // none
    msg_ConfigureDone = 40005,         // none
    msg_ConfigureIcons = 40006,        // none
    msg_ConfigureNavigation = 40007,   // none
    msg_ConfigureIconSize = 40008,     // none
    msg_ConfigureLocationBar = 40009,  // none
    msg_OpenURL = 40010,               // OpenURLMessage* or null
    msg_StatusText = 40011,            // const char* (zero-terminated)
    msg_StartSearch = 40012,           // none
    msg_SearchEngineMenu = 40013,      // none
    msg_StartLocation = 40014,         // none
    msg_ErrorButton = 40016,           // modifiers
    msg_GetDocumentInfo = 40017,       // DocumentInfo*
    msg_ForwardTitles = 40018,         // UTF-16 string list to append to
    msg_BackTitles = 40019,            // UTF-16 string list to append to
    msg_GoBack = 40020,                // count
    msg_GoForward = 40021,             // count
    msg_Stop = 40022,                  // none
    msg_Reload = 40023,                // modifiers
    msg_Home = 40024,                  // none
    msg_SearchPage = 40025,            // none
    msg_OpenFile = 40026,              // none
    msg_FocusLocation = 40027,         // none
    msg_LargerText = 40028,            // modifiers
    msg_SmallerText = 40029,           // modifiers
    msg_Print = 40030,                 // modifiers
    msg_ViewSource = 40031,            // modifiers
    msg_Bookmarks = 40033,             // none
    msg_WebSearchSheet = 40034,        // none
    msg_OpenLocationSheet = 40035,     // none
    msg_RefreshLocation = 40036,       // none
    msg_SelectTab = 40045,             // tab index
    msg_CloseTab = 40046,              // tab index or null
    msg_KioskHome = 40047,             // none
    msg_NewTab = 40049,                // none
    msg_FieldKey = 40050,              // EventRecord* (set to a null event when the window used it)
    msg_DividerDrag = 40051,           // const Point* (the press, port coordinates)
    msg_CloseCurrentTab = 40052,       // none
    msg_LocationFocused = 40053,       // none
    msg_SearchFocused = 40054,         // none
    msg_FieldBlurred = 40055,          // none
    msg_OverflowItem = 55002,          // const PaneIDT* (0: none)
    msg_OverflowBookmark = 55003,      // const SInt32[2] (menu, item) or null
};
