#pragma once

// Pop-up and pull-down menus, drawn by the program in windows of their own over the others
// (so a menu may reach past the window it opens from, to the screen's edges) and followed
// with the mouse or the keys. A menu opened with the button down chooses the item under the
// mouse where the button is released; released where it was pressed, or elsewhere before any
// item was reached, the menu stays open until the next click (as a click on a title opens
// it). Up and down arrows move through the enabled items, Return or Enter chooses, Escape
// closes; Right opens an item's submenu and Left goes back from one; resting on an item with
// a submenu opens it. A menu taller than the screen's room scrolls: the mouse over the arrow
// at an end moves it, and so does lighting an item out of sight.

#include <functional>
#include <vector>

#include "platform/toolbox/Types.h"

class LMenu;
class LWindow;

// Menu geometry, in pixels.
inline constexpr SInt32 kMenuItemHeight = 20;
inline constexpr SInt32 kMenuSeparatorHeight = 9;
inline constexpr SInt32 kMenuScrollArrowHeight = 14;

// The titles of a menu bar (port coordinates of the window the menu opens in) and which of
// them is the open menu's. The open title is never covered by its menu, a release on it
// chooses nothing, and the mouse on another title moves to that menu.
struct SMenuBarTitles {
    std::vector<Rect> titles;
    size_t open = 0;
};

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
    // opens the menu beside it; the mouse on another of inBar's titles sets it to that
    // title's distance from the open one. It is 0 otherwise.
    static SInt32 TrackMenu(LMenu& inMenu, LWindow& inWindow, Point inPortTopLeft, SInt16 inPopUpItem,
                            bool inButtonDown, SInt16* outBarStep = nullptr, const SMenuBarTitles* inBar = nullptr);

    // The menu's frame, whole, when shown at a point.
    static Rect MenuFrame(const LMenu& inMenu, Point inPortTopLeft);
    // Where a menu of inWhole's size (wanted at inWhole's place) is shown on a screen's
    // room: where it was wanted when it fits, else moved onto the room; a menu opened from
    // a title (inTitle) goes below it, or above it when only there it fits, or else on the
    // side with more room. A menu taller than its room is cut to it (and scrolls).
    static Rect PlaceMenu(const Rect& inWhole, const Rect& inRoom, const Rect* inTitle);
    // The item at a point of a menu shown in inFrame; 0 when none.
    static SInt16 ItemAt(const LMenu& inMenu, const Rect& inFrame, Point inPortPt);
    // Draws the menu in inFrame (coordinates of the current port) with an item lit.
    static void DrawMenu(const LMenu& inMenu, const Rect& inFrame, SInt16 inHilited);

    // The menu on screen (tests look at it); null when none is open.
    static const LMenu* GetOpenMenu() { return sOpenMenu; }
    // Where the open menu is shown, in global coordinates (empty when none is open).
    static Rect GetOpenMenuBounds() { return sOpenBounds; }

private:
    // What a menu knows of those it opened from (global coordinates).
    struct Nested {
        const std::vector<Rect>* barTitles = nullptr;
        size_t barOpen = 0;
        const Rect* parentShown = nullptr;  // the menu whose item opened this one
        SInt16 parentItem = 0;
        std::function<SInt16(Point)> parentItemAt;
    };
    // TrackMenu in global coordinates; outBack is set when the mouse went back to another
    // item of the menu this one opened from.
    static SInt32 Track(LMenu& inMenu, LWindow& inWindow, Point inTopLeft, SInt16 inPopUpItem, bool inButtonDown,
                        SInt16* outBarStep, const Nested& inFrom, bool* outBack);

    static const LMenu* sOpenMenu;
    static Rect sOpenBounds;
};
