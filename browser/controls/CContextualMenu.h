#pragma once

// Contextual menus: an attachment of the application that notes whether the last mouse
// event asks for a context menu (the secondary button, or a click with Control held), and
// the pop-up that shows one with a help item ("Help", string list 129 item 34) and a
// separator above the caller's items. In kiosk mode no menu is shown.

#include "platform/framework/LAttachment.h"
#include "platform/toolbox/Events.h"

class LMenu;

class CContextualMenu : public LAttachment {
public:
    CContextualMenu();

    // With inWait, a click that is still held answers true only when the mouse stays still
    // for the context-menu delay.
    static bool ShouldShowMenu(bool inWait);
    // Control held: the contextual-menu cursor is shown and true answered.
    static bool ShowCursor(const EventRecord& inEvent);
    // Shows the menu (or an empty one) at a global point. Answers 0 when something was chosen
    // (outKind 1 with the menu id and item of the caller's menu or of a submenu it leads to,
    // outKind 3 for the help item), -128 when nothing was, -108 when no menu could be made,
    // -1 in kiosk mode.
    static OSStatus ShowMenu(LMenu* inMenu, Point inGlobal, UInt32& outKind, SInt16& outMenuID, SInt16& outItem);

    static bool sHaveCMM;  // a desktop contextual-menu service: none here
    static bool sShouldShowMenu;

protected:
    void ExecuteSelf(MessageT inMessage, void* ioParam) override;
};
