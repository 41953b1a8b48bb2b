#include "browser/controls/CHelpMenuAttachment.h"

#include "platform/framework/LCommander.h"
#include "platform/framework/LException.h"
#include "platform/views/LPane.h"

namespace {

// Where a mapped command goes: the target, or the top commander when nothing is.
LCommander* CurrentTarget() {
    return LCommander::GetTarget() ? LCommander::GetTarget() : LCommander::GetTopCommander();
}

}  // namespace

CHelpMenuAttachment::CHelpMenuAttachment(ResIDT inMenuID) : LAttachment(msg_AnyMessage), mMenuID(inMenuID) {
    try {
        mMenu = std::make_unique<LMenu>(inMenuID);
    } catch (const LException&) {
        ThrowOSErr(err_NilPointer);
    }
    SetUpHelpMenu();
}

CHelpMenuAttachment::~CHelpMenuAttachment() {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    if (bar && mInstalled && bar->FetchMenu(mMenuID) == mInstalled) bar->RemoveMenu(mMenuID);
}

LMenu* CHelpMenuAttachment::GetHelpMenuHandle() {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    return bar ? bar->FetchMenu(kSystemHelpMenuID) : nullptr;
}

void CHelpMenuAttachment::SetUpHelpMenu() {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    if (!bar) return;  // no menu bar: the menu is kept for the commands only
    LMenu* help = GetHelpMenuHandle();
    if (!help) {
        mInstalled = mMenu.get();
        bar->InstallMenu(std::move(mMenu));
        return;
    }
    mHelpItemCount = help->CountItems();
    for (SInt16 i = 1; i <= mMenu->CountItems(); ++i) {
        SMenuItem item = *mMenu->GetItem(i);
        item.command = 0;  // a choice comes back as the Help menu's own item command
        help->InsertItem(item, help->CountItems());
    }
}

bool CHelpMenuAttachment::IsHelpCommand(CommandT inCommand, CommandT& outCommand) const {
    const LMenu* own = mInstalled ? mInstalled : mMenu.get();
    if (!own) return false;
    ResIDT menuID = 0;
    SInt16 item = 0;
    if (LMenu::IsSyntheticCommand(inCommand, menuID, item) && menuID == mMenuID) {
        if (item > own->CountItems()) return false;
        outCommand = own->CommandFromIndex(item);
        return true;
    }
    // The Help menu's id is negative, so its items' commands are compared rather than decoded.
    if (GetHelpMenuHandle() == nullptr) return false;
    for (SInt16 i = 1; i <= own->CountItems(); ++i) {
        if (inCommand == LMenu::SyntheticCommand(kSystemHelpMenuID, SInt16(mHelpItemCount + i))) {
            outCommand = own->CommandFromIndex(i);
            return true;
        }
    }
    return false;
}

void CHelpMenuAttachment::ExecuteSelf(MessageT inMessage, void* ioParam) {
    SetExecuteHost(true);
    switch (inMessage) {
        case msg_Event:
        case msg_DrawOrPrint:
        case msg_Click:
        case msg_KeyPress: return;
        case msg_CommandStatus: {
            // An appended item is as enabled as the command it stands for.
            auto* status = static_cast<SCommandStatus*>(ioParam);
            CommandT mapped = 0;
            if (!status || !IsHelpCommand(status->command, mapped) || mapped == status->command) return;
            if (LCommander* target = CurrentTarget())
                target->ProcessCommandStatus(mapped, *status->enabled, *status->usesMark, *status->mark, status->name);
            SetExecuteHost(false);
            return;
        }
        default: break;
    }
    CommandT mapped = 0;
    if (!IsHelpCommand(inMessage, mapped) || mapped == inMessage) return;
    SetExecuteHost(false);
    if (LCommander* target = CurrentTarget()) target->ObeyCommand(mapped, ioParam);
}
