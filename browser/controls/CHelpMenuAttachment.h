#pragma once

// The program's Help menu. When the menu bar holds a system Help menu (id -16490), the items
// of our own menu are appended to it and our menu leaves the bar; a choice among the
// appended items (which carry no command numbers of their own) is turned into the command of
// our item and sent to the current target. Without one, our menu stays in the menu bar.
// The application makes one with menu 141 and attaches it to itself.

#include <memory>

#include "platform/framework/LAttachment.h"
#include "platform/views/LMenu.h"

inline constexpr ResIDT kSystemHelpMenuID = -16490;
inline constexpr ExceptionCode err_NilPointer = FOUR_CHAR_CODE("nilP");

class CHelpMenuAttachment : public LAttachment {
public:
    // Throws err_NilPointer when the menu resource is missing.
    explicit CHelpMenuAttachment(ResIDT inMenuID);
    ~CHelpMenuAttachment() override;  // takes our menu out of the bar when it is still there

    // The command a Help menu choice stands for; false when inCommand is no help command.
    bool IsHelpCommand(CommandT inCommand, CommandT& outCommand) const;
    // The system Help menu of the current menu bar, or null.
    static LMenu* GetHelpMenuHandle();
    // How many items the system Help menu had before ours were appended.
    SInt16 GetFirstItemCount() const { return mHelpItemCount; }

protected:
    void SetUpHelpMenu();
    void ExecuteSelf(MessageT inMessage, void* ioParam) override;

private:
    ResIDT mMenuID;
    std::unique_ptr<LMenu> mMenu;  // ours while it is not in the menu bar
    LMenu* mInstalled = nullptr;   // in the menu bar, owned by it
    SInt16 mHelpItemCount = 0;
};
