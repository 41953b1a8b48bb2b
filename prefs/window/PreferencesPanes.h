#pragma once

// The panes of the preferences panels that the window's own code answers to, and the sheets it
// opens, shared by the window (PreferencesWindow.cpp) and its panels' work
// (PreferencesPanelWork.cpp).

#include "platform/toolbox/Types.h"
#include "platform/views/LPane.h"

namespace prefs_window {

// Sheets: confirm removing rows, the font size, the screen resolution, clearing the caches
// and the history.
constexpr SInt16 kDeleteSheet = 221, kSizeSheet = 196, kResolutionSheet = 209, kClearCacheSheet = 136,
                 kClearHistorySheet = 170;

// Panes the panels' own code answers to.
enum : PaneIDT {
    kSearchTable = 16001,
    kAddEngine = 16003,
    kRemoveEngines = 16004,
    kPathsTable = 5001,
    kAddPath = 5002,
    kRemovePaths = 5004,
    kCSSTable = 29008,
    kAddCSS = 29007,
    kRemoveCSS = 29006,
    kMeasure = 29005,
    kCustomDPI = 29009,
    kAuthTable = 19001,
    kAddAuth = 19002,
    kShowAuth = 19003,
    kRemoveAuth = 19004,
    kKeyring = 19006,
    kKeychainSwitch = 19005,
    kAuthNote = 19007,
    kIDNTable = 11111,
    kPluginTable = 28003,
    kRemoveIDN = 11104,
    kKioskSites = 24002,
    kAddSite = 24003,
    kRemoveSites = 24004,
    kKioskForms = 24006,
    kAddForm = 24007,
    kRemoveForms = 24008,
    kKioskShortcut = 24029,
    kDownloadPath = 14028,
    kChooseDownloads = 14029,
    kDesktopDownloads = 14030,
    kWheel = 1030,
    kTabsFirst = 18017,
    kHomeField = 2001,
    kSearchField = 2002,
    kHelpField = 2003,
    kAcceptMode = 7004,
    kRememberCookies = 7011,
    kShowCookies = 7002,
    kIdentityCustom = 10005,
    kUserAgent = 10006,
    kConnections = 20002,
    kResConnections = 20003,
    kDLMConnections = 20009,
    kAutoProxy = 10012,
    kTrafficPath = 20006,
    kChooseTraffic = 20007,
    kEmptyTraffic = 20008,
    kCachePath = 6001,
    kChooseCache = 6003,
    kClearCache = 6007,
    kCacheUsage = 6014,
    kImageUsage = 6011,
    kEmptyImages = 6010,
    kClearHistory = 6015,
    kHistorySize = 6012,
    kHotlistTime = 12004,
    kHotlistMark = 12014,
    kEditorPath = 17009,
    kChooseEditor = 17011,
};

// The tables whose rows the user adds and removes, with the button that removes the selected
// rows (none for the passwords: their buttons follow the keychain as well).
struct EditableTable {
    PaneIDT table;
    PaneIDT removeButton;
};
inline constexpr EditableTable kEditableTables[] = {
    {kSearchTable, kRemoveEngines}, {kPathsTable, kRemovePaths}, {kCSSTable, kRemoveCSS},     {kAuthTable, 0},
    {kIDNTable, kRemoveIDN},        {kKioskSites, kRemoveSites}, {kKioskForms, kRemoveForms},
};

constexpr bool IsEditableTable(PaneIDT inPane) {
    for (const EditableTable& row : kEditableTables)
        if (row.table == inPane) return true;
    return false;
}

}  // namespace prefs_window
