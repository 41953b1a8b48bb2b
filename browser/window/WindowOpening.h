#pragma once

// The rules by which a browser window decides where a page opens, apart from the windows
// themselves: the current tab, a new tab or a new window from the request's flags, the tab
// settings and kiosk mode; which lone tab may be reused; what a script's window.open
// features string asks for (sizes, position, scroll bars and toolbars); and where such a
// window is put on the screen. The browser window carries them out.

#include <string>
#include <string_view>

#include "platform/toolbox/Types.h"

// --- Where a request opens ---

enum class OpenPlace : UInt8 {
    kThisWindow,  // the window's own target resolution (the current or a named tab)
    kNewTab,      // a tab of the front (or given) window; a lone idle blank tab is reused
    kNewWindow,
};

struct OpenDecision {
    OpenPlace place = OpenPlace::kThisWindow;
    bool inBack = false;
};

// The settings the decision reads (Preferences by default).
struct TabSettings {
    bool useTabs = true;              // tabs are used at all
    bool tabsInsteadWindows = false;  // new windows become tabs
    bool openTabsInBG = false;        // new tabs open behind the current one
    static TabSettings Current();
};

// newWin: open elsewhere than here; asTab: as a tab rather than a window (or the reverse,
// by the settings); inBack: behind.
OpenDecision DecideOpen(bool inNewWin, bool inAsTab, bool inInBack, const TabSettings& inSettings, bool inKiosk);

// A window's current tab may take a new-tab request when it is the only tab, it is not
// loading, and it shows nothing or exactly "about:blank".
bool IsReusableTab(int inTabCount, bool inBusy, const char* inURL);

// --- Script windows ---

// What a window.open features string asks for; -1 where a size or position is not given.
struct ScriptWindowFeatures {
    SInt32 width = -1, height = -1;
    SInt32 outerWidth = -1, outerHeight = -1;
    SInt32 left = -1, top = -1;
    bool scrollbars = true;
    bool toolbarsApplied = false;
};

// The toolbar settings a script window is made with (copies of the Preferences fields).
struct ScriptToolbarSettings {
    UInt8 tbFavorites = 0, tbURL = 0, toolBar = 0, tbLink = 0, tbStatus = 0, showSingleTab = 0;
    static ScriptToolbarSettings Current();
    void Apply() const;
    friend bool operator==(const ScriptToolbarSettings&, const ScriptToolbarSettings&) = default;
};

// Reads a features string. With inApplyToolbars (the page may set a new window's toolbars)
// any features string turns every toolbar off and then on again as it names them;
// ioToolbars holds the settings before the call and takes the new ones. inMainScreen is what
// "fullscreen" fills; inNavigationIcons the navigation toolbar's row (a count byte, then
// item numbers), which decides whether a location bar shows as the navigation toolbar.
ScriptWindowFeatures SetJavaScriptToolbarSettings(std::string_view inFeatures, bool inApplyToolbars,
                                                  ScriptToolbarSettings& ioToolbars, const Rect& inMainScreen,
                                                  const unsigned char* inNavigationIcons);

// The six toolbar settings as they were, put back however the creation of a script window
// ends (returned, failed or thrown), so a new window's toolbars never stay in the settings.
class StScriptWindowSettings {
public:
    StScriptWindowSettings() : mSaved(ScriptToolbarSettings::Current()) {}
    ~StScriptWindowSettings() { mSaved.Apply(); }
    StScriptWindowSettings(const StScriptWindowSettings&) = delete;
    StScriptWindowSettings& operator=(const StScriptWindowSettings&) = delete;
    const ScriptToolbarSettings& GetSaved() const { return mSaved; }

private:
    ScriptToolbarSettings mSaved;
};

// Where a script window goes: the window's content and frame rectangles and the screen's
// (global), the height the page leaves to the window's bars (content height minus the
// current tab's height), the menu bar's height and the page border setting.
struct ScriptWindowFrame {
    Rect screen;
    Rect content;
    Rect structure;
    SInt32 chromeHeight = 0;
    SInt32 menuBarHeight = 0;
    SInt32 border = 0;
};

struct ScriptWindowPlacement {
    bool move = false;
    SInt32 left = 0, top = 0;  // the content's new top-left corner
    bool resize = false;
    SInt32 width = 0, height = 0;  // at least 100 by 100
};

ScriptWindowPlacement SetJavaScriptWindowSize(const ScriptWindowFrame& inFrame, SInt32 inWidth, SInt32 inHeight,
                                              SInt32 inOuterWidth, SInt32 inOuterHeight, SInt32 inLeft, SInt32 inTop);

// --- Save As ---

// The name a page is offered under: its title (at most 250 UTF-16 units), "Unnamed" for an
// untitled page, the URL's last path component for a page titled "ASCII" (any case); ":",
// "/" and NUL become "-", and "." or ".." alone give "Unnamed", so the name stays one plain
// file name in the chosen folder.
std::u16string SaveAsFileName(std::u16string_view inTitle, const char* inURL);
