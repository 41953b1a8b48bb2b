/*
 * Decides whether a click asks for a context menu, then shows the menu and reports the choice.
 * ExecuteSelf records the answer in a static flag as events pass through the attachment, so it
 * must see the mouse-down before ShouldShowMenu is asked. ShowMenu adds two rows to the menu for
 * the time of the tracking and translates the chosen row back to the caller's numbering.
 */
#include "browser/controls/CContextualMenu.h"

#include <cstdlib>
#include <memory>

#include "foundation/OnlineTools.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LMenu.h"
#include "platform/views/UCursor.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/UMenuTracking.h"

bool CContextualMenu::sHaveCMM = false;
bool CContextualMenu::sShouldShowMenu = false;

namespace {

constexpr SInt16 kContextMenuCursor = 132;
constexpr ResIDT kOwnMenuID = 6666;
constexpr UInt32 kContextDelayTicks = 30;

}  // namespace

CContextualMenu::CContextualMenu() : LAttachment(msg_Event, true) {}

void CContextualMenu::ExecuteSelf(MessageT, void* ioParam) {
    // Cleared on every event, so a Control-click counts only until the next event arrives.
    sShouldShowMenu = false;
    const auto* event = static_cast<const EventRecord*>(ioParam);
    if (event && event->what == mouseDown) sShouldShowMenu = (event->modifiers & controlKey) != 0;
}

bool CContextualMenu::ShouldShowMenu(bool inWait) {
    if (!inWait || sShouldShowMenu) return sShouldShowMenu;
    // A long press asks for the menu too: the button held still for the delay.
    // Events looked at meanwhile stay for the click's own tracking.
    EventRecord e;
    // When no event is waiting, e still carries the current mouse position, button state and time,
    // which the checks below read.
    if (UEventLoop::NextEvent(e, 0)) {
        UEventLoop::PushBack(e);
        return false;
    }
    if ((e.modifiers & btnState) == 0) return false;
    const Point start = e.where;
    const UInt32 began = e.when;
    while (true) {
        if (UEventLoop::NextEvent(e, 1)) {
            UEventLoop::PushBack(e);
            return false;
        }
        if ((e.modifiers & btnState) == 0) return false;
        // From a start at 100, a move to 102 is tolerated and one to 103 ends the wait, on either
        // axis.
        if (std::abs(e.where.h - start.h) >= 3 || std::abs(e.where.v - start.v) >= 3) return false;
        if (e.when - began >= kContextDelayTicks) return true;
    }
}

bool CContextualMenu::ShowCursor(const EventRecord& inEvent) {
    if ((inEvent.modifiers & controlKey) == 0) return false;
    UCursor::Set(kContextMenuCursor);
    return true;
}

OSStatus CContextualMenu::ShowMenu(LMenu* inMenu, Point inGlobal, UInt32& outKind, SInt16& outMenuID, SInt16& outItem) {
    outKind = 0;
    outMenuID = 0;
    outItem = 0;
    if (GetOnlineToolsHost().IsKioskMode()) return -1;
    UCursor::SetArrow();
    std::string help;
    if (!GetIndexedString(kInterfaceStrings, 34, help) || help.empty()) help = "Help";
    std::unique_ptr<LMenu> own;
    LMenu* menu = inMenu;
    if (!menu) {
        own = std::make_unique<LMenu>(kOwnMenuID, std::string());
        menu = own.get();
    }
    SMenuItem helpItem;
    helpItem.text = help;
    SMenuItem separator;
    separator.text = "-";
    menu->InsertItem(helpItem, 0);
    menu->InsertItem(separator, 1);
    // Below the click, not with an item under it: the release of a quick click chooses nothing.
    const SInt32 result = UMenuTracking::PopUpMenuSelect(*menu, inGlobal.v + 1, inGlobal.h, 0);
    // Removing the help item moves the separator up to row 1, hence the same number twice. This
    // comes before any return, so the caller's menu gets its own rows back even when nothing was
    // chosen.
    menu->RemoveItem(1);
    menu->RemoveItem(1);
    if (result == 0) return -128;
    const SInt16 item = SInt16(result & 0xFFFF);
    const ResIDT chosenMenu = ResIDT(result >> 16);
    // The high 16 bits name the menu, the low 16 the row. Submenus got no added rows, so their
    // item numbers pass through unchanged.
    if (chosenMenu != menu->GetMenuID()) {
        // Chosen in a submenu the caller's menu leads to: that menu's item.
        outKind = 1;
        outMenuID = chosenMenu;
        outItem = item;
        return 0;
    }
    if (item == 1) {
        outKind = 3;
        return 0;
    }
    outKind = 1;
    outMenuID = menu->GetMenuID();
    // Help and the separator took rows 1 and 2, so row 5 is the caller's item 3.
    outItem = SInt16(item - 2);
    return 0;
}
