#pragma once

// The menus filled from the stores. The Bookmarks menu (132) lists the bookmark tree after its
// own items: bookmarks and tab groups as items, separators as dividers, folders as submenus;
// every item carries its bookmark's command number (10001-19999). The History menu (131) has
// one submenu per day after Show History, with the day's pages newest first (commands 20000
// and on). Both are rebuilt before the menu bar opens a menu, and only after a change.

#include "platform/toolbox/Types.h"

class LMenuBar;

void SetupBookmarkMenu(LMenuBar& ioBar);
void SetupHistoryMenu(LMenuBar& ioBar);

struct HotlistEntry;

// Opens what a bookmark command names (a bookmark, or every bookmark of a folder or tab
// group) with the destination the modifier keys choose (65535: the keys held now). False
// when no item has that command.
bool OpenBookmarkCommand(CommandT inCommand, UInt16 inModifiers);
// The same for the item itself (the favourites bar's folders and tab groups).
bool OpenBookmarkItem(HotlistEntry* inItem, UInt16 inModifiers);
// Opens the page of a History menu command; false outside 20000-29899 or for a missing entry.
bool OpenHistoryCommand(CommandT inCommand, UInt16 inModifiers);

inline constexpr CommandT kFirstBookmarkCommand = 10001, kLastBookmarkCommand = 19999;
inline constexpr CommandT kFirstHistoryCommand = 20000, kLastHistoryCommand = 29899;
inline constexpr CommandT kFirstHistoryDay = 29900, kLastHistoryDay = 29913;
