/*
 * Fills the Bookmarks and History menus from their stores and opens what a chosen item stands for.
 * Each setup call returns early while the store is unchanged and the bar is the one last filled;
 * otherwise it takes out the old items and submenus and builds them anew. Command numbers are the
 * link between the halves: bookmarks carry their own, looked up in the tree, while history numbers
 * are computed from day and position, so building and opening must use the same arithmetic.
 */
#include "userdata/listwindows/StoreMenus.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "document/controller/HistoryDocument.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/history/GlobalHistory.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

constexpr ResIDT kBookmarksMenuID = 132;
constexpr ResIDT kHistoryMenuID = 131;
constexpr CommandT kBookmarkDivider = 10000;  // the line between the menu's own items and the tree
// The counter is raised before use, so the IDs run from 62204 to 65203. Cast to SInt16 they become
// negative: 62204 gives -3332 and 65203 gives -333.
constexpr SInt32 kFirstSubmenu = 62203, kLastSubmenu = 65203;
constexpr ResIDT kFirstDayMenu = 161;
constexpr size_t kMenuTextUnits = 55;
constexpr size_t kDayItems = 400;

// A title for a menu item: at most 55 characters, on one line.
std::string MenuText(std::u16string_view inText) {
    std::u16string text(inText.substr(0, std::min(inText.size(), kMenuTextUnits)));
    std::replace_if(
        text.begin(), text.end(), [](char16_t c) { return c < 0x20; }, u' ');
    return UTF16ToUTF8(text);
}

// The bar the menus were last built for: a new bar is built anew.
const LMenuBar* sBookmarkBar = nullptr;
std::vector<ResIDT> sBookmarkSubmenus;
const LMenuBar* sHistoryBar = nullptr;
std::vector<ResIDT> sHistorySubmenus;

// Appends one folder's items to a menu and calls itself for subfolders. The counter is shared by
// reference through the whole recursion, so no two folders get the same ID.
void AddFolderToMenu(LMenuBar& ioBar, HotlistEntry* inFolder, LMenu& ioMenu, SInt32& ioCounter) {
    for (HotlistEntry* item = GlobalHotlist::FirstItem(inFolder); item; item = item->next) {
        SMenuItem entry;
        // Separators get their number too: the next rebuild knows the items to remove by their
        // commands.
        entry.command = item->command;
        if (GlobalHotlist::IsSeparator(item)) {
            entry.text = "-";
        } else if (GlobalHotlist::HasChilds(item) && !GlobalHotlist::IsTabGroup(item)) {
            // Skipping the folder here also leaves out everything below it.
            if (ioCounter >= kLastSubmenu) continue;  // beyond 3,000 folders: left out
            ++ioCounter;
            const ResIDT id = ResIDT(SInt16(ioCounter));
            item->submenuID = id;
            entry.text = MenuText(item->title);
            entry.submenuID = id;
            auto submenu = std::make_unique<LMenu>(id, entry.text);
            // The submenu is filled before it is installed, because the move gives it away. Inner
            // folders are therefore installed and listed ahead of the folder that holds them.
            AddFolderToMenu(ioBar, item, *submenu, ioCounter);
            ioBar.InstallSubMenu(std::move(submenu));
            sBookmarkSubmenus.push_back(id);
        } else {
            entry.text = MenuText(item->title.empty() ? UTF8ToUTF16(item->url) : std::u16string_view(item->title));
        }
        ioMenu.InsertItem(entry, ioMenu.CountItems());
    }
}

// Walks the tree from the root's first child, folders included, and returns null when no item has
// the number.
HotlistEntry* FindByCommand(CommandT inCommand) {
    HotlistEntry* root = GlobalHotlist::GetFolder(nullptr);
    for (HotlistEntry* item = root->firstChild; item; item = GlobalHotlist::NextItem(root, item))
        if (item->command == inCommand) return item;
    return nullptr;
}

}  // namespace

void SetupBookmarkMenu(LMenuBar& ioBar) {
    LMenu* menu = ioBar.FetchMenu(kBookmarksMenuID);
    // Without the menu the change flag stays set, so the rebuild is still due at a later call.
    if (!menu || (!GlobalHotlist::sMenuChanged && sBookmarkBar == &ioBar)) return;
    GlobalHotlist::sMenuChanged = 0;
    // The IDs were installed in the remembered bar, so they are removed only if this is that bar.
    // Going backwards takes outer folders out before their inner ones.
    if (sBookmarkBar == &ioBar)
        for (auto it = sBookmarkSubmenus.rbegin(); it != sBookmarkSubmenus.rend(); ++it) (void)ioBar.RemoveMenu(*it);
    sBookmarkSubmenus.clear();
    sBookmarkBar = &ioBar;
    // Old items are stripped from the end until one with a command of 9999 or less appears. The
    // divider, 10000, goes with them, and the menu's own items stay.
    while (menu->CountItems() > 0 && menu->GetItem(menu->CountItems())->command > 9999)
        menu->RemoveItem(menu->CountItems());
    // An empty store gets no divider.
    if (GlobalHotlist::Count(nullptr) == 0) return;
    SMenuItem divider{"-"};
    divider.command = kBookmarkDivider;
    menu->InsertItem(divider, menu->CountItems());
    SInt32 counter = kFirstSubmenu;
    AddFolderToMenu(ioBar, nullptr, *menu, counter);
}

bool OpenBookmarkCommand(CommandT inCommand, UInt16 inModifiers) {
    return OpenBookmarkItem(FindByCommand(inCommand), inModifiers);
}

// True means the item was dealt with, even if nothing opened, as for a bookmark without a URL;
// only a null item gives false.
bool OpenBookmarkItem(HotlistEntry* item, UInt16 inModifiers) {
    if (!item) return false;
    bool newPage = false, background = false, alternate = false;
    WindowTools::GetDestination(inModifiers, newPage, background, alternate);
    const bool command = newPage;
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    if (!GlobalHotlist::HasChilds(item)) {
        if (item->url.empty()) return true;
        std::unique_ptr<HistoryDocument> frames;
        // The new page gets its own copy of the saved frames, so the bookmark keeps its own for
        // the next opening.
        if (item->framePage) frames = item->framePage->Clone();
        BrowserWindow::Open(CURL(item->url.c_str()), "", nullptr, newPage, alternate, background, window,
                            std::move(frames));
        return true;
    }
    // A folder or tab group: each of its bookmarks, always as a new page; a tab group's as
    // tabs. Without Command the first goes to the front window, each further one to the
    // window the one before it went to.
    const bool tabGroup = GlobalHotlist::IsTabGroup(item);
    if (tabGroup && !command) alternate = true;
    bool first = true;
    for (HotlistEntry* child = item->firstChild; child; child = child->next) {
        // Subfolders are skipped, not descended into: only direct children open.
        if (GlobalHotlist::HasChilds(child) || GlobalHotlist::IsSeparator(child) || child->url.empty()) continue;
        const bool asTab = tabGroup ? true : alternate;
        // Three bookmarks without Command pass false, true, true as the new-page argument; with
        // Command all three pass true.
        BrowserWindow* used = BrowserWindow::Open(CURL(child->url.c_str()), "", nullptr, !first || command, asTab,
                                                  background, window, nullptr);
        // If no window comes back, the next bookmark still aims at the last known one.
        if (used) window = used;
        if (first && tabGroup) alternate = true;
        first = false;
    }
    return true;
}

void SetupHistoryMenu(LMenuBar& ioBar) {
    LMenu* menu = ioBar.FetchMenu(kHistoryMenuID);
    if (!menu) return;
    // A change in one day rebuilds them all, so the flags are cleared together.
    const bool dirty =
        std::any_of(GlobalHistory::sDirty.begin(), GlobalHistory::sDirty.end(), [](bool d) { return d; });
    if (!dirty && sHistoryBar == &ioBar) return;
    GlobalHistory::sDirty.fill(false);
    // The day items follow Show History; every one is made anew (there are at most 14).
    if (sHistoryBar == &ioBar)
        for (ResIDT id : sHistorySubmenus) (void)ioBar.RemoveMenu(id);
    sHistorySubmenus.clear();
    sHistoryBar = &ioBar;
    const SInt16 at = menu->IndexFromCommand(kShowHistory);
    // Zero means that Show History is not in the menu, which leaves no place for the days.
    if (at == 0) return;
    // Removing an item moves the next one up, so the same position is tested until a command
    // outside the day range turns up.
    while (menu->CountItems() > at && menu->GetItem(at + 1)->command >= kFirstHistoryDay &&
           menu->GetItem(at + 1)->command <= kLastHistoryDay)
        menu->RemoveItem(at + 1);
    SInt16 place = at;
    for (int g = 0; g < GlobalHistory::kGroups; ++g) {
        const auto& list = GlobalHistory::sHistory[size_t(g)];
        if (list.empty()) continue;
        const ResIDT id = ResIDT(kFirstDayMenu + g);
        SMenuItem day;
        day.command = kFirstHistoryDay + g;
        day.submenuID = id;
        day.text = GlobalHistory::GetGroupTitle(g + 1);
        auto submenu = std::make_unique<LMenu>(id, day.text);
        // Only the last 400 entries of a day are shown. With 450, skipped is 50 and k runs from
        // 449 down to 50.
        const size_t skipped = list.size() > kDayItems ? list.size() - kDayItems : 0;
        for (size_t k = list.size(); k-- > skipped;) {  // newest first
            const HistoryEntry& entry = *list[k];
            SMenuItem page;
            // Each day owns 500 numbers and uses at most 400, so days cannot overlap. Entry 60 of
            // group 2, with 50 skipped, gets 20000 + 1000 + 10 = 21010.
            page.command = kFirstHistoryCommand + 500 * g + CommandT(k - skipped);
            page.text = entry.title.empty() ? MenuText(UTF8ToUTF16(entry.url)) : MenuText(entry.title);
            if (page.text.empty()) page.text = "?";
            submenu->InsertItem(page, submenu->CountItems());
        }
        ioBar.InstallSubMenu(std::move(submenu));
        sHistorySubmenus.push_back(id);
        // Each day goes in after the one before, which keeps them in group order.
        place = menu->InsertItem(day, place);
    }
}

// Undoes the numbering of the History menu: 21010 leaves 1010, which is group 2 and position 10,
// and with 50 skipped that is entry 60 again.
bool OpenHistoryCommand(CommandT inCommand, UInt16 inModifiers) {
    const CommandT c = inCommand - kFirstHistoryCommand;
    if (c < 0 || c > kLastHistoryCommand - kFirstHistoryCommand) return false;
    const int g = int(c / 500);
    const size_t k = size_t(c - 500 * g);
    if (g >= GlobalHistory::kGroups) return false;
    const auto& list = GlobalHistory::sHistory[size_t(g)];
    const size_t skipped = list.size() > kDayItems ? list.size() - kDayItems : 0;
    // This bound also turns away the unused numbers, 400 to 499 of each day.
    if (k + skipped >= list.size() || list[k + skipped]->url.empty()) return false;
    bool newWin = false, background = false, asTab = false;
    // The order differs between the calls: background comes before the tab flag here, but after it
    // in Open.
    WindowTools::GetDestination(inModifiers, newWin, background, asTab);
    BrowserWindow::Open(CURL(list[k + skipped]->url.c_str()), "", nullptr, newWin, asTab, background, nullptr, nullptr);
    return true;
}
