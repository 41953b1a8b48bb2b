/*
 * Builds the menu bar, refreshes its changing parts and opens its menus from the keyboard.
 * BuildMenuBar installs the menus, then their submenus, then the keys, since a key can only be set
 * on an item already in the bar. Just before a menu opens, the window, history, bookmark and
 * style-sheet entries are set up again. Key handling and the Ctrl-W setup look up the current menu
 * bar and do nothing without one.
 */
#include "app/shell/AppMenus.h"

#include <cctype>
#include <string>
#include <utility>

#include "app/shell/AppCommands.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "document/style/StyleSheet.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LCommander.h"
#include "platform/display/Display.h"
#include "platform/views/LMenuBarView.h"
#include "platform/views/LWindow.h"
#include "userdata/listwindows/StoreMenus.h"

namespace {

// Has to match the Window menu's item count in the resource file: RebuildWindowMenu removes
// everything after this position, so an item added there without raising the number is lost at the
// first rebuild.
constexpr SInt16 kFixedWindowItems = 11;  // the Window menu's own items, before the windows
constexpr CommandT kCloseWindow = 4, kCloseTab = 1014;

// Finds the front window's menu bar view: the first one in its pane tree.
LMenuBarView* FindMenuBarView(LView& inView) {
    for (LPane* pane : inView.GetSubPanes()) {
        if (auto* bar = dynamic_cast<LMenuBarView*>(pane)) return bar;
        if (auto* view = dynamic_cast<LView*>(pane))
            if (LMenuBarView* found = FindMenuBarView(*view)) return found;
    }
    return nullptr;
}

}  // namespace

// Menus are installed in this order, so F10 opens File. Help is listed for its Alt letter,
// although BuildMenuBar does not install it.
const std::vector<MenuBarEntry>& MenuBarEntries() {
    static const std::vector<MenuBarEntry> entries = {
        {kFileMenu, 'f'},      {kEditMenu, 'e'},   {kViewMenu, 'v'}, {kHistoryMenu, 's'},
        {kBookmarksMenu, 'b'}, {kWindowMenu, 'w'}, {kHelpMenu, 'h'},
    };
    return entries;
}

const std::vector<MenuKey>& MenuKeyTable() {
    static const std::vector<MenuKey> keys = {
        {kFileMenu, 1021, 'S', true, false},    // save the window session
        {kWindowMenu, 6009, '7', false, true},  // previous tab
        {kWindowMenu, 6008, '1', false, true},  // next tab
        {kHistoryMenu, cmd_AppSearch, 0, false, false},
        {kHistoryMenu, cmd_AppHome, 'H', true, false},
        {kImagesMenu, cmd_AppShowImages, 'Y', true, false},
        {kBookmarksMenu, 4000, 'D', true, false},  // bookmark at once; Ctrl-D opens the dialog
    };
    return keys;
}

std::unique_ptr<LMenuBar> BuildMenuBar() {
    auto bar = std::make_unique<LMenuBar>();
    // The Help menu is put in by the application's help-menu attachment.
    for (const MenuBarEntry& entry : MenuBarEntries())
        if (entry.menuID != kHelpMenu) bar->InstallMenu(std::make_unique<LMenu>(entry.menuID));
    // The submenus the menus name (text size, encodings, style sheets, identities).
    for (const MenuBarEntry& entry : MenuBarEntries()) {
        // Help is not in the bar yet and comes back null, which ends the item loop at once. A
        // submenu named by two items is installed once.
        LMenu* menu = bar->FetchMenu(entry.menuID);
        for (SInt16 i = 1; menu && i <= menu->CountItems(); ++i)
            if (const ResIDT sub = menu->GetItem(i)->submenuID; sub != 0 && !bar->FetchMenu(sub))
                bar->InstallSubMenu(std::make_unique<LMenu>(sub));
    }
    for (const MenuKey& key : MenuKeyTable()) {
        LMenu* menu = bar->FetchMenu(key.menuID);
        const SInt16 index = menu ? menu->IndexFromCommand(key.command) : 0;
        SMenuItem* item = menu ? menu->GetItem(index) : nullptr;
        if (!item) continue;  // a command this menu does not offer
        item->cmdKey = key.key;
        item->cmdShift = key.key && key.shift;
        item->cmdOption = key.key && key.option;
    }
    // This works on the current menu bar, not on a passed one, so the new bar must already be
    // current here.
    SetupCmdWShortcut(0);
    return bar;
}

void SetupCmdWShortcut(unsigned char inForce) {
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    LMenu* menu = bar ? bar->FetchMenu(kFileMenu) : nullptr;
    if (!menu) return;
    LWindow* front = LWindow::GetFrontWindow();
    const bool browserInFront = inForce || (front && front->IsActive() && dynamic_cast<BrowserWindow*>(front));
    const bool tabHasW = Preferences::sUseTabs && Preferences::sCmdWClosesTab && browserInFront;
    // The two never share plain Ctrl-W. With tabs and the setting on and a browser window active
    // or forced, Close Tab takes it and Close Window gets Shift; otherwise it is the other way
    // round.
    for (const auto& [command, hasW] : {std::pair{kCloseTab, tabHasW}, std::pair{kCloseWindow, !tabHasW}}) {
        SMenuItem* item = menu->GetItem(menu->IndexFromCommand(command));
        if (!item) continue;
        item->cmdKey = 'W';
        item->cmdShift = !hasW;
        item->cmdOption = false;
    }
    LCommander::SetUpdateCommandStatus(true);
}

void RebuildMenusBeforeOpening(LMenuBar& ioBar) {
    RebuildWindowMenu(ioBar);
    SetupHistoryMenu(ioBar);
    SetupBookmarkMenu(ioBar);
    // The style sheets offered are the front page's.
    std::vector<std::u16string> titles;
    BrowserWindow* browser = BrowserWindow::GetTopBrowser();
    BrowserArea* tab = browser ? browser->GetCurrentTab() : nullptr;
    if (Document* page = tab ? tab->GetDocument() : nullptr)
        for (long n = 1; n <= page->AlternativeStyleSheetCount(); ++n)
            titles.push_back(ToU16String(page->AlternativeStyleSheetTitle(n)));
    StyleSheet::SetupCSSMenu(ioBar, titles);
}

void RebuildWindowMenu(LMenuBar& ioBar) {
    LMenu* menu = ioBar.FetchMenu(kWindowMenu);
    if (!menu) return;
    while (menu->CountItems() > kFixedWindowItems) menu->RemoveItem(menu->CountItems());
    const std::vector<LWindow*>& windows = LWindow::GetWindowList();
    if (windows.empty()) return;
    // The separator becomes item 12 and the windows follow from 13; the next rebuild removes them
    // together, from the end.
    menu->InsertItem(SMenuItem{"-"}, menu->CountItems());
    // The highest command given out is one below cmd_AppWindowMenuLast; windows beyond that are
    // not listed.
    for (size_t i = 0; i < windows.size() && i < size_t(cmd_AppWindowMenuLast - cmd_AppWindowMenuFirst); ++i) {
        SMenuItem item;
        // A window without a title is named by the program and its place in the list.
        item.text = windows[i]->GetDescriptor().empty() ? "Tolm " + std::to_string(i + 1) : windows[i]->GetDescriptor();
        // The command holds the window's place in the list at this moment, not the window itself:
        // the first gets 30001, the second 30002.
        item.command = cmd_AppWindowMenuFirst + CommandT(i);
        if (i == 0) item.mark = kCheckMarkChar;
        menu->InsertItem(item, menu->CountItems());
    }
}

// False leaves the event to the caller for normal dispatch, so a key is used up only when a menu
// was opened.
bool OpenMenuByKey(const EventRecord& inKeyEvent) {
    if (inKeyEvent.what != keyDown || (inKeyEvent.modifiers & (cmdKey | controlKey))) return false;
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    LWindow* window = LWindow::GetFrontWindow();
    if (!bar || !window) return false;
    const char key = char(inKeyEvent.message & charCodeMask);
    LMenu* menu = nullptr;
    if (key == char(kKeyF10) && !(inKeyEvent.modifiers & optionKey)) {
        menu = bar->GetMenu(1);
    } else if (inKeyEvent.modifiers & optionKey) {
        // tolower is undefined for negative values, which a char above 127 can have, hence the
        // cast. Lower case lets Alt-Shift-F find File too.
        const char letter = char(std::tolower(static_cast<unsigned char>(key)));
        for (const MenuBarEntry& entry : MenuBarEntries())
            if (entry.mnemonic == letter) menu = bar->FetchMenu(entry.menuID);
    }
    if (!menu) return false;
    LMenuBarView* view = FindMenuBarView(*window);
    if (!view) return false;
    view->OpenMenu(*menu, false);
    return true;
}
