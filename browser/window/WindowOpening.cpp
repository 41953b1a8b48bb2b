/*
 * Works out how an opening request is carried out, as plain values that a browser window can act
 * on. DecideOpen turns a request's flags into a place, while a script's features string goes
 * through SetJavaScriptToolbarSettings, whose sizes and position are in the form
 * SetJavaScriptWindowSize takes, with -1 for what was not given. Only the Current and Apply
 * functions touch the shared Preferences fields; everything else works on its arguments, so new
 * toolbar settings take effect in Preferences only through Apply.
 */
#include "browser/window/WindowOpening.h"

#include <algorithm>
#include <cstring>

#include "foundation/AsciiCase.h"
#include "foundation/settings/Preferences.h"

TabSettings TabSettings::Current() {
    return TabSettings{Preferences::sUseTabs != 0, Preferences::sTabsInsteadWindows != 0,
                       Preferences::sOpenTabsInBG != 0};
}

// The tabsInsteadWindows setting reverses inAsTab: with it on, a plain request gets a tab and one
// that asks for a tab gets a window. Switching tabs off overrides that, and the kiosk rule comes
// last because it has to win over both.
OpenDecision DecideOpen(bool inNewWin, bool inAsTab, bool inInBack, const TabSettings& inSettings, bool inKiosk) {
    bool tab = inSettings.tabsInsteadWindows ? !inAsTab : inAsTab;
    if (!inSettings.useTabs) tab = false;
    // A kiosk has one window: whatever asks for a new one gets a tab.
    if (inNewWin && inKiosk) tab = true;
    bool inBack = inInBack;
    // openTabsInBG reverses inInBack as well, so with it on a request for "behind" brings the new
    // tab to the front. It is tested after the kiosk rule so that a tab forced by a kiosk follows
    // the same setting.
    if (tab && inSettings.openTabsInBG) inBack = !inBack;
    if (!inNewWin) return OpenDecision{OpenPlace::kThisWindow, inBack};
    return OpenDecision{tab ? OpenPlace::kNewTab : OpenPlace::kNewWindow, inBack};
}

bool IsReusableTab(int inTabCount, bool inBusy, const char* inURL) {
    return inTabCount == 1 && !inBusy && (inURL == nullptr || *inURL == 0 || std::strcmp(inURL, "about:blank") == 0);
}

// The values are matched to the fields by position and all six fields are UInt8, so a swapped pair
// would compile without complaint.
ScriptToolbarSettings ScriptToolbarSettings::Current() {
    return ScriptToolbarSettings{Preferences::sTBFavorites, Preferences::sTBURL,    Preferences::sToolBar,
                                 Preferences::sTBLINK,      Preferences::sTBStatus, Preferences::sShowSingleTab};
}

// Has to write the same six fields that Current reads: StScriptWindowSettings restores the
// settings through this pair, and a field missing from either would keep the script window's
// value.
void ScriptToolbarSettings::Apply() const {
    Preferences::sTBFavorites = tbFavorites;
    Preferences::sTBURL = tbURL;
    Preferences::sToolBar = toolBar;
    Preferences::sTBLINK = tbLink;
    Preferences::sTBStatus = tbStatus;
    Preferences::sShowSingleTab = showSingleTab;
}

namespace {

// The navigation toolbar's location item (site icon and location field).
constexpr unsigned char kLocationItem = 143;

// Folds only A to Z, so the result does not depend on the locale.
bool StartsWithNoCase(std::string_view inText, std::string_view inPrefix) {
    if (inText.size() < inPrefix.size()) return false;
    for (size_t i = 0; i < inPrefix.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(inText[i]) != lower(inPrefix[i])) return false;
    }
    return true;
}

// What an item means once its spelling is resolved; several spellings can share one value, as
// "left", "screenleft" and "screenX" do.
enum class Feature {
    kDirectories,
    kFullscreen,
    kHeight,
    kWidth,
    kLeft,
    kTop,
    kOuterHeight,
    kOuterWidth,
    kLocation,
    kResizable,
    kScrollbars,
    kStatus,
    kToolbar,
};

// Matched by prefix in this order; the first match wins.
constexpr std::pair<std::string_view, Feature> kFeatures[] = {
    {"directories", Feature::kDirectories},
    {"fullscreen", Feature::kFullscreen},
    {"height", Feature::kHeight},
    {"innerHeight", Feature::kHeight},
    {"width", Feature::kWidth},
    {"innerWidth", Feature::kWidth},
    {"screenleft", Feature::kLeft},
    {"left", Feature::kLeft},
    {"screenX", Feature::kLeft},
    {"screentop", Feature::kTop},
    {"top", Feature::kTop},
    {"screenY", Feature::kTop},
    {"outerHeight", Feature::kOuterHeight},
    {"outerWidth", Feature::kOuterWidth},
    {"location", Feature::kLocation},
    {"resizable", Feature::kResizable},
    {"scrollbars", Feature::kScrollbars},
    {"status", Feature::kStatus},
    {"toolbar", Feature::kToolbar},
};

}  // namespace

// Reads the items from left to right, so a later one overrides an earlier one for the same field.
// An empty string leaves the toolbars alone and scroll bars on; any other string has to name
// scroll bars to get them. "width=300,height=200" gives 300 by 200, no scroll bars and a position
// of -1, -1.
ScriptWindowFeatures SetJavaScriptToolbarSettings(std::string_view inFeatures, bool inApplyToolbars,
                                                  ScriptToolbarSettings& ioToolbars, const Rect& inMainScreen,
                                                  const unsigned char* inNavigationIcons) {
    ScriptWindowFeatures out;
    if (inFeatures.empty()) return out;
    out.scrollbars = false;
    // Kept before the fields are cleared, because the location test at the end needs the value
    // from before the call.
    const UInt8 locationBefore = ioToolbars.tbURL;
    if (inApplyToolbars) {
        out.toolbarsApplied = true;
        ioToolbars.tbLink = 0;
        // toolBar runs opposite to the other fields: 3 is off, and 0 is what a requested toolbar
        // gets.
        ioToolbars.toolBar = 3;
        ioToolbars.tbURL = 0;
        ioToolbars.tbFavorites = 0;
        ioToolbars.tbStatus = 0;
        ioToolbars.showSingleTab = 0;
    }
    size_t start = 0;
    while (start <= inFeatures.size()) {
        size_t end = inFeatures.find(',', start);
        if (end == std::string_view::npos) end = inFeatures.size();
        std::string item;
        for (size_t i = start; i < end && item.size() < 255; ++i)
            if (!IsCLocaleSpace(inFeatures[i])) item.push_back(inFeatures[i]);
        // Moved on before the match is looked up, since an unknown item leaves the loop body early
        // and would otherwise be read again forever.
        start = end + 1;
        const size_t equals = item.rfind('=');
        const std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
        // A bare name means on, as does a value that does not begin with 0, n or f: "status" and
        // "status=yes" are on, "status=no" is off.
        const bool flag = value.empty() || !std::strchr("0nNfF", value[0]);
        // Stays -1, meaning not given, unless the value begins with a digit: "left=-20" gives -1,
        // while "width=300px" gives 300.
        SInt32 number = -1;
        if (!value.empty() && IsAsciiDigit(value[0])) {
            number = 0;
            for (size_t i = 0; i < value.size() && IsAsciiDigit(value[i]); ++i)
                number = std::min<SInt32>(number * 10 + (value[i] - '0'), 1000000);  // far beyond any screen
        }
        // The whole item is compared, "=" and value included, which works because only its
        // beginning has to match.
        const auto* match = std::find_if(std::begin(kFeatures), std::end(kFeatures),
                                         [&item](const auto& f) { return StartsWithNoCase(item, f.first); });
        if (match == std::end(kFeatures)) continue;
        switch (match->second) {
            case Feature::kDirectories:
                if (inApplyToolbars) ioToolbars.tbFavorites = flag;
                break;
            case Feature::kFullscreen:
                // Only the outer size is set, so a width or height named in the same string still
                // goes first in SetJavaScriptWindowSize.
                out.left = inMainScreen.left;
                out.top = inMainScreen.top;
                out.outerWidth = inMainScreen.right - inMainScreen.left;
                out.outerHeight = inMainScreen.bottom - inMainScreen.top;
                break;
            case Feature::kHeight: out.height = number; break;
            case Feature::kWidth: out.width = number; break;
            case Feature::kLeft: out.left = number; break;
            case Feature::kTop: out.top = number; break;
            case Feature::kOuterHeight: out.outerHeight = number; break;
            case Feature::kOuterWidth: out.outerWidth = number; break;
            case Feature::kLocation:
                if (inApplyToolbars) ioToolbars.tbURL = flag;
                break;
            case Feature::kResizable: break;
            case Feature::kScrollbars: out.scrollbars = flag; break;
            case Feature::kStatus:
                if (inApplyToolbars) ioToolbars.tbStatus = flag;
                break;
            case Feature::kToolbar:
                if (inApplyToolbars) ioToolbars.toolBar = flag ? 0 : 3;
                break;
        }
    }
    // A location bar asked for where the navigation toolbar carries the location field shows
    // as that toolbar.
    if (!locationBefore && ioToolbars.tbURL && inNavigationIcons) {
        // The count byte bounds the search, and a count of 0 finds nothing. This is reached only
        // when the call itself turned the location bar on, so a bar that was already on stays as
        // it is.
        const unsigned char count = inNavigationIcons[0];
        if (std::find(inNavigationIcons + 1, inNavigationIcons + 1 + count, kLocationItem) !=
            inNavigationIcons + 1 + count) {
            ioToolbars.toolBar = 0;
            ioToolbars.tbURL = 0;
        }
    }
    return out;
}

ScriptWindowPlacement SetJavaScriptWindowSize(const ScriptWindowFrame& f, SInt32 inWidth, SInt32 inHeight,
                                              SInt32 inOuterWidth, SInt32 inOuterHeight, SInt32 inLeft, SInt32 inTop) {
    const SInt32 frameLeft = f.content.left - f.structure.left, frameRight = f.structure.right - f.content.right;
    const SInt32 frameTop = f.content.top - f.structure.top, frameBottom = f.structure.bottom - f.content.bottom;
    SInt32 left = inLeft, top = inTop;
    // A script gives the window's outer corner, but the result is the content's corner, so the
    // frame and menu bar are added. If only one coordinate is given, the other starts from the
    // window's present outer edge.
    if (left >= 0 || top >= 0) {
        if (left < 0) left = f.structure.left;
        if (top < 0) top = f.structure.top;
        left += frameLeft + 3;
        top += frameTop + 3 + f.menuBarHeight;
    }
    // Zero stands for a size not given. The inner size wins over the outer one; it grows by the
    // border on both sides, so a width of 300 with a border of 8 becomes 316.
    SInt32 width = 0, height = 0;
    if (inWidth >= 1)
        width = inWidth + 2 * f.border;
    else if (inOuterWidth >= 1)
        width = inOuterWidth - frameLeft - frameRight;
    if (inHeight >= 1)
        height = inHeight + 2 * f.border + f.chromeHeight;
    else if (inOuterHeight >= 1)
        height = inOuterHeight - frameTop - frameBottom;
    width = std::min(width, (f.screen.right - f.screen.left) - frameLeft - frameRight - 6);
    height = std::min(height, (f.screen.bottom - f.screen.top) - frameTop - frameBottom - f.menuBarHeight - 6);
    // Pulls the window back to leave 3 pixels at the edge: 300 wide at left 907, on a screen
    // ending at 1024, moves to 721.
    if (left + width >= f.screen.right - 3) left = f.screen.right - width - 3;
    if (top + height >= f.screen.bottom - 3) top = f.screen.bottom - height - 3;
    ScriptWindowPlacement out;
    if (left >= 0 && top >= 0) {
        out.move = true;
        out.left = left;
        out.top = top;
    }
    // Both sizes are needed, so a width without a height resizes nothing. The minimum is applied
    // last: a width of 40 comes out as 100.
    if (width > 0 && height > 0) {
        out.resize = true;
        out.width = std::max(width, 100);
        out.height = std::max(height, 100);
    }
    return out;
}

// The order matters: the URL's component is put in before the characters are replaced, so it gets
// the same treatment as a title, and the test for empty and dot names comes last to catch whatever
// either source left.
std::u16string SaveAsFileName(std::u16string_view inTitle, const char* inURL) {
    std::u16string name(inTitle.substr(0, 250));
    // Never half a character: a cut between the two halves of a pair drops the first.
    if (name.size() == 250 && name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();
    const auto isASCIIWord = [](std::u16string_view t) {
        if (t.size() != 5) return false;
        for (size_t i = 0; i < 5; ++i) {
            const char16_t c = t[i] >= u'a' && t[i] <= u'z' ? char16_t(t[i] - 32) : t[i];
            if (c != u"ASCII"[i]) return false;
        }
        return true;
    };
    if (isASCIIWord(name)) {
        std::string_view url = inURL ? inURL : "";
        // The query and fragment go first, so that a slash inside them is not taken for the last
        // path separator.
        url = url.substr(0, url.find_first_of("?#"));
        const size_t slash = url.rfind('/');
        // With no slash, or with one at the end, this is empty and the name becomes "Unnamed".
        const std::string_view last = slash == std::string_view::npos ? std::string_view() : url.substr(slash + 1);
        name.assign(last.begin(), last.end());  // URLs are ASCII: escapes stay as they are
    }
    for (char16_t& c : name)
        if (c == u':' || c == u'/' || c == 0) c = u'-';
    if (name.empty() || name == u"." || name == u"..") name = u"Unnamed";
    return name;
}
