#pragma once

// The menu bar drawn at the top of every browser window, built from the menus of the
// application's resource file in the order users of Linux desktops expect: File, Edit, View,
// History, Bookmarks, Window and Help. Preferences sit at the end of Edit, Quit at the end of
// File and About in Help. The keys that need Shift or Alt with Ctrl are set by command after
// the menus are read (the key table); F10 opens the first menu and Alt with a menu's letter
// opens that menu, both then followed with the arrow keys.

#include <memory>
#include <vector>

#include "platform/toolbox/Events.h"
#include "platform/views/LMenu.h"

struct MenuBarEntry {
    ResIDT menuID;
    char mnemonic;  // the letter that opens it with Alt, lower case
};

inline constexpr ResIDT kFileMenu = 129, kEditMenu = 130, kHistoryMenu = 131, kBookmarksMenu = 132, kViewMenu = 133,
                        kWindowMenu = 140, kHelpMenu = 141;
// View > Images: showing pictures, loading the missing ones, their animations.
inline constexpr ResIDT kImagesMenu = 157;

const std::vector<MenuBarEntry>& MenuBarEntries();

struct MenuKey {
    ResIDT menuID;
    CommandT command;
    char key;  // 0 removes the item's key
    bool shift, option;
};
const std::vector<MenuKey>& MenuKeyTable();

// The application's menu bar, made current.
std::unique_ptr<LMenuBar> BuildMenuBar();

// Ctrl-W for close tab or close window (Preferences::SetupCmdWShortcut): close tab has it
// when tabs are on, the setting asks for it and a browser window is in front or coming there
// (inForce); the other command takes Ctrl-Shift-W. Asks for the command status again.
void SetupCmdWShortcut(unsigned char inForce);

// Before a menu opens: the Window menu lists the open windows, front first, after its fixed
// items (commands 30001 and on).
void RebuildWindowMenu(LMenuBar& ioBar);
// Before a menu opens: the Window menu, the History and Bookmarks menus from their stores, and
// the style-sheet menu from the settings and the front page.
void RebuildMenusBeforeOpening(LMenuBar& ioBar);

// F10 or Alt with a menu's letter (without Ctrl): opens the menu in the front window's menu
// bar and answers true.
bool OpenMenuByKey(const EventRecord& inKeyEvent);
