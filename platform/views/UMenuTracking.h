#pragma once

// Pop-up and pull-down menus, drawn by the program over the window they open in and
// followed with the mouse or the keys. A menu opened with the button down chooses the item
// under the mouse where the button is released; released elsewhere before any item was
// reached, the menu stays open until the next click (as a click on a title opens it). Up
// and down arrows move through the enabled items, Return or Enter chooses, Escape closes;
// Right opens an item's submenu and Left goes back from one.

#include "platform/toolbox/Types.h"

class LMenu;
class LWindow;

// Menu geometry, in pixels.
inline constexpr SInt32 kMenuItemHeight = 20;
inline constexpr SInt32 kMenuSeparatorHeight = 9;

class UMenuTracking {
public:
    // Shows inMenu with item inPopUpItem (0: the menu's top) at the global point, follows
    // the mouse and answers (menu id << 16) | item, or 0 when nothing was chosen. Disabled
    // items and separators cannot be chosen.
    static SInt32 PopUpMenuSelect(LMenu& inMenu, SInt32 inTop, SInt32 inLeft, SInt16 inPopUpItem);

    // The same for a caller that knows whether the button is still down (false: a menu
    // opened by a key, which stays open until something is chosen or it is dismissed).
    // A menu bar passes outBarStep: Left (outside a submenu) and Right (on an item without a
    // submenu) then close the menu with nothing chosen and set it to -1 or 1, so that the bar
    // opens the menu beside it; it is 0 otherwise.
    static SInt32 TrackMenu(LMenu& inMenu, LWindow& inWindow, Point inPortTopLeft, SInt16 inPopUpItem,
                            bool inButtonDown, SInt16* outBarStep = nullptr);

    // The menu's frame in port coordinates when shown at a point (before it is kept inside
    // the window).
    static Rect MenuFrame(const LMenu& inMenu, Point inPortTopLeft);
    // The item at a port point of a menu shown in inFrame; 0 when none.
    static SInt16 ItemAt(const LMenu& inMenu, const Rect& inFrame, Point inPortPt);
    // Draws the menu in inFrame (port coordinates of the current port) with an item lit.
    static void DrawMenu(const LMenu& inMenu, const Rect& inFrame, SInt16 inHilited);

    // The menu on screen (tests look at it); null when none is open.
    static const LMenu* GetOpenMenu() { return sOpenMenu; }

private:
    static const LMenu* sOpenMenu;
};
