/*
 * Answers two questions for a browser window from plain values, with no state kept between calls.
 * One switch maps a command number and a state snapshot to enabled or disabled. The other function
 * sorts a key press by its modifiers and character code into a window action or leaves it to the
 * page.
 */
#include "browser/window/WindowCommands.h"

#include "platform/framework/LCommander.h"

// On false outEnabled is left unwritten, so a caller must test the result before reading it.
bool GetWindowCommandStatus(CommandT inCommand, const WindowCommandState& s, bool& outEnabled) {
    switch (inCommand) {
        case cmd_OpenFile:
        case cmd_CloseWindow:
        case cmd_PageSetup: outEnabled = !s.kiosk; return true;
        case cmd_SaveAs:
        case cmd_PrintPage:
        case cmd_SelectAll: outEnabled = s.hasTab && !s.kiosk; return true;
        case cmd_Copy:
        case cmd_Clear: outEnabled = s.hasSelection; return true;
        case cmd_FocusLocation: outEnabled = !s.anyConfiguring && !s.sheetOpen; return true;
        case cmd_NewTab: outEnabled = s.tabsAllowed && (!s.kiosk || s.useTabs); return true;
        // With one tab and showSingleTab off these are disabled; a second tab or showSingleTab
        // enables them.
        case cmd_CloseTabAt:
        case cmd_TabIntoWindow:
        case cmd_TabIntoWindowBehind: outEnabled = s.tabsAllowed && (s.showSingleTab || s.tabCount > 1); return true;
        case cmd_CloseTab: outEnabled = s.tabsAllowed; return true;
        // Answering true with a disabled state stops the command here; false would send it up the
        // chain.
        case cmd_ConsumedOnly: outEnabled = false; return true;
        case cmd_Back: outEnabled = s.canGoBack; return true;
        case cmd_Forward: outEnabled = s.canGoForward; return true;
        case cmd_StopLoading: outEnabled = s.busy; return true;
        case cmd_Reload: outEnabled = true; return true;
        case cmd_ConfigureToolbar: outEnabled = !s.anyConfiguring && s.toolBar < 3; return true;
        case cmd_NextTab:
        case cmd_PreviousTab: outEnabled = s.tabCount > 1; return true;
        default: return false;
    }
}

namespace {

// The arrows as key events carry them.
constexpr int kLeftArrow = 28;
constexpr int kRightArrow = 29;
// Command-Option-Shift-F as the old keyboards typed it.
constexpr int kOptionShiftF = 236;

}  // namespace

WindowKey ClassifyWindowKey(const EventRecord& inKeyEvent, int inTabCount) {
    const int key = int(inKeyEvent.message & charCodeMask);
    const EventModifiers m = inKeyEvent.modifiers;
    const bool commandShift = (m & cmdKey) && (m & shiftKey);
    if (!commandShift) return WindowKey::kNotMine;
    if (key == kLeftArrow || key == kRightArrow) {
        // With fewer than two tabs there is nothing to switch to, yet the arrow is still kept from
        // the page.
        if (inTabCount < 2) return WindowKey::kConsumed;
        return key == kLeftArrow ? WindowKey::kPreviousTab : WindowKey::kNextTab;
    }
    // Option does not change the letter on these keyboards, so the F with all three keys is
    // the selection search as well.
    if (key == kOptionShiftF || ((m & optionKey) && (key == 'F' || key == 'f'))) {
        // Character 236 can arrive without Option held; then it is an ordinary character and goes
        // to the page.
        return (m & optionKey) ? WindowKey::kSearchSelection : WindowKey::kNotMine;
    }
    if (key == 'F' || key == 'f') return WindowKey::kSearchField;
    return WindowKey::kNotMine;
}
