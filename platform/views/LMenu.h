#pragma once

// Menus and the menu bar. A menu is a titled list of items; an item has a text ("-" is a
// separator), a command number, an optional command key (a letter typed with the
// accelerator), a mark and an enabled state. Items are numbered from 1. An item without a
// command number stands for the synthetic command -((menu id << 16) | item).
//
// Menus come from resources/menus/NNN.json ('MENU'):
//   {"title": "Edit", "items": [{"text": "Copy", "command": 13, "key": "C"}, {"text": "-"}]}
// An item may add "shift": true or "option": true to its key, and "enabled": false.
//
// The menu bar is the program's own (drawn by LMenuBarView at the top of a window); one is
// current, and its command keys reach the commanders from the event loop.

#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/Events.h"
#include "platform/toolbox/Types.h"

using ResIDT = SInt16;

inline constexpr UInt16 kCheckMarkChar = 0x12;
inline constexpr UInt16 noMark = 0;

struct SMenuItem {
    std::string text;  // UTF-8
    CommandT command = 0;
    char cmdKey = 0;  // upper case; 0 for none
    bool cmdShift = false;
    bool cmdOption = false;
    UInt16 mark = noMark;
    bool enabled = true;
    ResIDT submenuID = 0;  // a hierarchical item: the menu it leads to (installed as a submenu)

    bool IsSeparator() const { return text == "-"; }
};

class LMenu {
public:
    // From the menu resource; throws resNotFound when it is missing, paramErr when malformed.
    explicit LMenu(ResIDT inMenuID);
    LMenu(ResIDT inMenuID, std::string inTitle);
    ~LMenu();

    ResIDT GetMenuID() const { return mMenuID; }
    const std::string& GetTitle() const { return mTitle; }
    SInt16 CountItems() const { return SInt16(mItems.size()); }
    // Item inIndex (from 1); null when there is no such item.
    SMenuItem* GetItem(SInt16 inIndex);
    const SMenuItem* GetItem(SInt16 inIndex) const;

    // Inserts after item inAfter (0: first; past the end: last); answers the new index.
    SInt16 InsertItem(const SMenuItem& inItem, SInt16 inAfter);
    void RemoveItem(SInt16 inIndex);
    void RemoveAllItems() { mItems.clear(); }

    // The command of an item: its own, or the synthetic one.
    CommandT CommandFromIndex(SInt16 inIndex) const;
    // The item of a command (own or synthetic); 0 when none.
    SInt16 IndexFromCommand(CommandT inCommand) const;
    static CommandT SyntheticCommand(ResIDT inMenuID, SInt16 inItem) {
        return -((CommandT(inMenuID) << 16) | CommandT(UInt16(inItem)));
    }
    static bool IsSyntheticCommand(CommandT inCommand, ResIDT& outMenuID, SInt16& outItem);

    // Enabled state and marks from the command status of the current target (the top
    // commander when none); separators stay disabled. A menu whose maker sets its items'
    // states itself (a contextual menu's submenu) keeps them.
    void UpdateCommandStatus();
    void SetKeepsOwnStatus(bool inKeeps) { mKeepsOwnStatus = inKeeps; }

private:
    ResIDT mMenuID;
    std::string mTitle;
    std::vector<SMenuItem> mItems;
    bool mKeepsOwnStatus = false;
};

class LMenuBar {
public:
    // Becomes the current menu bar.
    LMenuBar();
    ~LMenuBar();
    LMenuBar(const LMenuBar&) = delete;
    LMenuBar& operator=(const LMenuBar&) = delete;

    static LMenuBar* GetCurrentMenuBar() { return sMenuBar; }

    // Takes ownership; before the menu with id inBeforeID, at the end when 0 or not found.
    void InstallMenu(std::unique_ptr<LMenu> inMenu, ResIDT inBeforeID = 0);
    // Gives the menu back to the caller.
    std::unique_ptr<LMenu> RemoveMenu(ResIDT inMenuID);
    // Menus that items lead to (hierarchical menus): not in the bar, found by FetchMenu.
    void InstallSubMenu(std::unique_ptr<LMenu> inMenu);
    // Gives a submenu back to the caller; null when the bar has none of that id.
    std::unique_ptr<LMenu> RemoveSubMenu(ResIDT inMenuID);
    // The menu of the bar or the submenu with that id.
    LMenu* FetchMenu(ResIDT inMenuID) const;
    SInt16 CountMenus() const { return SInt16(mMenus.size()); }
    LMenu* GetMenu(SInt16 inIndex) const;  // from 1

    // The command of a key event typed with the accelerator, or cmd_Nothing: the items of the
    // bar's menus and of their submenus. An item whose key needs Shift or Option matches only
    // with it; a plain one only without Option.
    CommandT FindKeyCommand(const EventRecord& inKeyEvent, ResIDT* outMenuID = nullptr) const;

    // Which menu title is highlighted (0: none); the view draws it.
    ResIDT GetHilitedMenu() const { return mHilited; }
    void SetHilitedMenu(ResIDT inMenuID);

private:
    static LMenuBar* sMenuBar;

    std::vector<std::unique_ptr<LMenu>> mMenus;
    std::vector<std::unique_ptr<LMenu>> mSubMenus;
    ResIDT mHilited = 0;
};
