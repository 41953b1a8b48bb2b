/*
 * Builds menus from JSON resources, keeps their items in step with the commanders, and finds the
 * command for a typed key. A menu updates itself by asking the current target about each item's
 * command; for an item that only leads to a submenu, it looks the submenu up in the current bar.
 * The bar owns its menus in one list and the submenus in another, and lookups by id or key go
 * through the bar's list first. While a bar is current, the application reaches its key search
 * through a registered function.
 */
#include "platform/views/LMenu.h"

#include <cctype>

#include "platform/framework/LApplication.h"
#include "platform/framework/LCommander.h"
#include "platform/framework/LException.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/URegistrar.h"

LMenu::LMenu(ResIDT inMenuID) : mMenuID(inMenuID) {
    std::string_view bytes;
    if (!GetResourceBytes(kMenuType, inMenuID, bytes)) ThrowOSErr(resNotFound);
    ViewData data;
    std::string error;
    if (!ViewData::Parse(bytes, data, error)) ThrowOSErr(paramErr);
    mTitle = data.GetString("title");
    for (const ViewData* item : data.GetObjects("items")) {
        SMenuItem m;
        m.text = item->GetString("text");
        m.command = item->GetInt("command", 0);
        const std::string key = item->GetString("key");
        // Only a one-byte key counts; a longer string leaves the item without one. Upper case
        // matches what FindKeyCommand compares with, and the cast keeps toupper from getting a
        // negative value.
        if (key.size() == 1) m.cmdKey = char(std::toupper(static_cast<unsigned char>(key[0])));
        m.cmdShift = item->GetBool("shift", false);
        m.cmdOption = item->GetBool("option", false);
        m.submenuID = ResIDT(item->GetInt("submenu", 0));
        m.enabled = !m.IsSeparator() && item->GetBool("enabled", true);
        mItems.push_back(std::move(m));
    }
}

LMenu::LMenu(ResIDT inMenuID, std::string inTitle) : mMenuID(inMenuID), mTitle(std::move(inTitle)) {}

LMenu::~LMenu() = default;

SMenuItem* LMenu::GetItem(SInt16 inIndex) {
    if (inIndex < 1 || inIndex > CountItems()) return nullptr;
    return &mItems[size_t(inIndex - 1)];
}

const SMenuItem* LMenu::GetItem(SInt16 inIndex) const { return const_cast<LMenu*>(this)->GetItem(inIndex); }

SInt16 LMenu::InsertItem(const SMenuItem& inItem, SInt16 inAfter) {
    // With three items, -1 inserts at the front and answers 1, 2 answers 3, and 9 is cut to 3 and
    // answers 4.
    const SInt16 at = inAfter < 0 ? 0 : (inAfter > CountItems() ? CountItems() : inAfter);
    // The copy lets a separator be disabled without touching the caller's item, and keeps the
    // insert valid even if inItem is an element of this menu.
    SMenuItem item = inItem;
    if (item.IsSeparator()) item.enabled = false;
    mItems.insert(mItems.begin() + at, std::move(item));
    return SInt16(at + 1);
}

void LMenu::RemoveItem(SInt16 inIndex) {
    // Later items move down by one, which also changes their synthetic commands, as these are made
    // from the position. Don't keep such a command across an insertion or removal.
    if (inIndex >= 1 && inIndex <= CountItems()) mItems.erase(mItems.begin() + (inIndex - 1));
}

CommandT LMenu::CommandFromIndex(SInt16 inIndex) const {
    const SMenuItem* item = GetItem(inIndex);
    if (!item) return cmd_Nothing;
    return item->command != cmd_Nothing ? item->command : SyntheticCommand(mMenuID, inIndex);
}

SInt16 LMenu::IndexFromCommand(CommandT inCommand) const {
    ResIDT menu;
    SInt16 item;
    // A synthetic command of another menu, or one past the last item, gives 0. It never falls
    // through to the search below, where the first item with the command wins.
    if (IsSyntheticCommand(inCommand, menu, item)) return menu == mMenuID && item <= CountItems() ? item : 0;
    for (SInt16 i = 1; i <= CountItems(); ++i) {
        if (mItems[size_t(i - 1)].command == inCommand) return i;
    }
    return 0;
}

bool LMenu::IsSyntheticCommand(CommandT inCommand, ResIDT& outMenuID, SInt16& outItem) {
    if (inCommand >= 0) return false;
    // Undoes SyntheticCommand. Item 3 of menu 129 is -((129 << 16) | 3) = -8454147; negated, its
    // high part gives 129 and its low 16 bits give 3. This relies on menu ids not being negative,
    // since the command would then come out positive. Both outputs are written even when the item
    // is 0 and the answer is false.
    const CommandT packed = -inCommand;
    outMenuID = ResIDT(packed >> 16);
    outItem = SInt16(packed & 0xFFFF);
    return outItem > 0;
}

void LMenu::UpdateCommandStatus() {
    if (mKeepsOwnStatus) return;
    LCommander* target = LCommander::GetTarget() ? LCommander::GetTarget() : LCommander::GetTopCommander();
    for (SInt16 i = 1; i <= CountItems(); ++i) {
        SMenuItem& item = mItems[size_t(i - 1)];
        if (item.IsSeparator()) {
            item.enabled = false;
            continue;
        }
        // With nobody to ask, the item keeps the state it had.
        if (!target) continue;
        // An item that only leads to a submenu is enabled when the submenu has an enabled item.
        if (item.command == cmd_Nothing && item.submenuID != 0) {
            LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
            LMenu* submenu = bar ? bar->FetchMenu(item.submenuID) : nullptr;
            // Stays disabled when there is no current bar or the submenu isn't installed in it.
            item.enabled = false;
            // The submenu is updated first so that the flags read below are current. A menu that
            // leads to itself is skipped, as it would recurse without end.
            if (submenu && submenu != this) {
                submenu->UpdateCommandStatus();
                for (SInt16 k = 1; k <= submenu->CountItems(); ++k)
                    item.enabled = item.enabled || submenu->GetItem(k)->enabled;
            }
            continue;
        }
        bool enabled = false, usesMark = false;
        UInt16 mark = noMark;
        Str255 name = {0};
        // The target may answer with a mark and a new text. The mark changes only when usesMark is
        // set, so noMark with usesMark removes a check mark, while leaving usesMark false keeps
        // it.
        target->ProcessCommandStatus(CommandFromIndex(i), enabled, usesMark, mark, name);
        item.enabled = enabled;
        if (usesMark) item.mark = mark;
        // A Pascal string: the first byte is the length, and the text follows. An empty name means
        // the item keeps its text.
        if (name[0] != 0) item.text.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    }
}

LMenuBar* LMenuBar::sMenuBar = nullptr;

namespace {

// Looks the bar up at each call rather than holding a pointer to one, so it follows whichever bar
// is current.
CommandT FindCurrentKeyCommand(const EventRecord& inKeyEvent) {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    return bar ? bar->FindKeyCommand(inKeyEvent) : cmd_Nothing;
}

}  // namespace

LMenuBar::LMenuBar() {
    sMenuBar = this;
    LApplication::SetMenuKeyFinder(&FindCurrentKeyCommand);
}

LMenuBar::~LMenuBar() {
    // A bar that a newer one has replaced leaves the newer one and its key finder in place. When
    // the current bar goes, no earlier bar is restored.
    if (sMenuBar == this) {
        sMenuBar = nullptr;
        LApplication::SetMenuKeyFinder(nullptr);
    }
}

void LMenuBar::InstallMenu(std::unique_ptr<LMenu> inMenu, ResIDT inBeforeID) {
    if (!inMenu) return;
    auto at = mMenus.end();
    for (auto it = mMenus.begin(); it != mMenus.end(); ++it) {
        // Id 0 means "at the end", so it is ruled out before comparing and can't match a menu
        // whose id is 0.
        if (inBeforeID != 0 && (*it)->GetMenuID() == inBeforeID) {
            at = it;
            break;
        }
    }
    mMenus.insert(at, std::move(inMenu));
}

std::unique_ptr<LMenu> LMenuBar::RemoveMenu(ResIDT inMenuID) {
    for (auto it = mMenus.begin(); it != mMenus.end(); ++it) {
        if ((*it)->GetMenuID() == inMenuID) {
            // The menu is moved out before the erase, which would otherwise destroy it.
            std::unique_ptr<LMenu> menu = std::move(*it);
            mMenus.erase(it);
            return menu;
        }
    }
    for (auto it = mSubMenus.begin(); it != mSubMenus.end(); ++it) {
        if ((*it)->GetMenuID() == inMenuID) {
            std::unique_ptr<LMenu> menu = std::move(*it);
            mSubMenus.erase(it);
            return menu;
        }
    }
    return nullptr;
}

void LMenuBar::InstallSubMenu(std::unique_ptr<LMenu> inMenu) {
    // Ids aren't checked for duplicates; FetchMenu finds the first installed, and a menu of the
    // bar hides a submenu with the same id.
    if (inMenu) mSubMenus.push_back(std::move(inMenu));
}

std::unique_ptr<LMenu> LMenuBar::RemoveSubMenu(ResIDT inMenuID) {
    // Searches the submenus alone, so a menu of the bar that shares the id is left in place,
    // unlike with RemoveMenu.
    for (auto it = mSubMenus.begin(); it != mSubMenus.end(); ++it) {
        if ((*it)->GetMenuID() != inMenuID) continue;
        std::unique_ptr<LMenu> menu = std::move(*it);
        mSubMenus.erase(it);
        return menu;
    }
    return nullptr;
}

LMenu* LMenuBar::FetchMenu(ResIDT inMenuID) const {
    for (const auto& menu : mMenus) {
        if (menu->GetMenuID() == inMenuID) return menu.get();
    }
    for (const auto& menu : mSubMenus) {
        if (menu->GetMenuID() == inMenuID) return menu.get();
    }
    return nullptr;
}

LMenu* LMenuBar::GetMenu(SInt16 inIndex) const {
    return inIndex >= 1 && inIndex <= CountMenus() ? mMenus[size_t(inIndex - 1)].get() : nullptr;
}

CommandT LMenuBar::FindKeyCommand(const EventRecord& inKeyEvent, ResIDT* outMenuID) const {
    const char key = char(std::toupper(int(inKeyEvent.message & charCodeMask)));
    // Zero marks an item without a key, so letting it through would match the first such item.
    if (key == 0) return cmd_Nothing;
    const bool shift = (inKeyEvent.modifiers & shiftKey) != 0;
    const bool option = (inKeyEvent.modifiers & optionKey) != 0;
    // The menus of the bar first, then their submenus.
    for (const auto* menus : {&mMenus, &mSubMenus}) {
        for (const auto& menu : *menus) {
            for (SInt16 i = 1; i <= menu->CountItems(); ++i) {
                const SMenuItem* item = menu->GetItem(i);
                // All three must agree exactly: an item with plain C isn't found while Shift or
                // Option is held. The enabled state plays no part in the search, and the first
                // match wins.
                if (item->cmdKey != key || item->cmdShift != shift || item->cmdOption != option) continue;
                if (outMenuID) *outMenuID = menu->GetMenuID();
                return menu->CommandFromIndex(i);
            }
        }
    }
    return cmd_Nothing;
}

// Only records the id; it asks for no redraw.
void LMenuBar::SetHilitedMenu(ResIDT inMenuID) { mHilited = inMenuID; }
