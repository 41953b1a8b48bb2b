/*
 * Shows the bookmark tree of GlobalHotlist in a list window and turns edits, moves, searches and
 * commands on its rows into calls on that store. A row is named by its parent item and an index
 * counted from 1, with null standing for the root. Lookup turns that pair into an item and
 * remembers the last one, so code that adds, removes or reorders items must call Forget. Pages
 * open through OpenFolder, which carries its target window from one bookmark to the next. The
 * button panel only broadcasts commands, and a smaller data class lists just the folders, with row
 * numbers of its own.
 */
#include "userdata/listwindows/HotlistWindow.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "browser/controls/CDragAndDrop.h"
#include "browser/controls/ScrapTools.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "foundation/DateTools.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LControl.h"
#include "platform/views/URegistrar.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/listwindows/BookmarkDialogs.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/ListSearch.h"

namespace {

constexpr SInt16 kHotlistStrings = 132;
constexpr SInt16 kNewFolderTitle = 6;
constexpr SInt16 kNewBookmarkURL = 4;
constexpr SInt16 kNewBookmarkTitle = 5;
constexpr UInt32 kOnCommand = 0x1000000, kAtStart = 0x2000000, kPeriodically = 0x4000000;
// The limit is used by Cut for titles, addresses and comments alike.
constexpr SInt16 kSeparatorWidthLimit = 255;

std::string Indexed(SInt16 inList, SInt16 inIndex) {
    std::string text;
    GetIndexedString(inList, inIndex, text);
    return text;
}

HotlistEntry* Entry(void* inPointer) { return static_cast<HotlistEntry*>(inPointer); }

std::u16string DateText(SInt64 inDate) { return UTF8ToUTF16(ListDateText(inDate)); }

// Counts UTF-16 units: a text of 300 gives its first 255, a shorter one comes back whole.
std::u16string Cut(std::u16string_view inText) {
    return std::u16string(inText.substr(0, std::min<size_t>(inText.size(), kSeparatorWidthLimit)));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CHotlistListData

namespace {

// The order is that of the column numbers in GetData and Set, 0 for the title up to 5 for the
// comment.
SInt16* const kHotlistWidthSettings[] = {&Preferences::sHotlistTitleWidth,   &Preferences::sHotlistURLWidth,
                                         &Preferences::sHotlistCheckWidth,   &Preferences::sHotlistLastCheckWidth,
                                         &Preferences::sHotlistLastModWidth, &Preferences::sHotlistCommentWidth};

}  // namespace

CHotlistListData::CHotlistListData() {
    LoadColumnSettings(kHotlistWidthSettings, Preferences::sHotlistListHeaderOrder);
}

CHotlistListData::~CHotlistListData() {
    // Column settings are put into Preferences before Preferences::Save writes them out.
    SaveColumnSettings(kHotlistWidthSettings, Preferences::sHotlistListHeaderOrder);
    (void)GlobalHotlist::Save();
    (void)Preferences::Save();
}

void CHotlistListData::SetListWindow(LListener* inWindow) { GlobalHotlist::sNotify.AddListener(inWindow); }

// The cache is a bare item pointer with its row number. After a change to the tree the number may
// belong to another row, or the pointer to an item that is gone, so both are dropped.
void CHotlistListData::Forget() {
    mCacheParent = nullptr;
    mCacheIndex = 0;
    mCacheItem = nullptr;
}

// Walks the sibling links from the last item found if the parent is the same and the row is at
// most 256 away, and otherwise asks the store. With row 10 remembered, row 13 takes three steps
// forward and row 8 two steps back, while row 300 goes to the store.
HotlistEntry* CHotlistListData::Lookup(void* inParent, SInt32 inIndex) {
    if (inIndex < 1) return nullptr;
    HotlistEntry* item = nullptr;
    if (mCacheItem && mCacheParent == inParent && std::abs(inIndex - mCacheIndex) <= 256) {
        item = mCacheItem;
        // Only one of the two loops can run, and neither does for the remembered row itself.
        // Running off either end leaves item null, which means there is no such row.
        for (SInt32 i = mCacheIndex; item && i < inIndex; ++i) item = item->next;
        for (SInt32 i = mCacheIndex; item && i > inIndex; --i) item = item->previous;
    } else {
        item = GlobalHotlist::Get(Entry(inParent), inIndex);
    }
    // A miss leaves the remembered row as it was, so it still serves the next call.
    if (item) {
        mCacheParent = inParent;
        mCacheIndex = inIndex;
        mCacheItem = item;
    }
    return item;
}

SInt32 CHotlistListData::CountRowsInParent(void* inParent) {
    Forget();  // a count starts every rebuild: the rows are asked for anew
    return GlobalHotlist::Count(Entry(inParent));
}

void* CHotlistListData::GetDataPtr(void* inParent, SInt32 inIndex) { return Lookup(inParent, inIndex); }

bool CHotlistListData::CanExpand(void* inParent, SInt32 inIndex) {
    return GlobalHotlist::HasChilds(Lookup(inParent, inIndex));
}

bool CHotlistListData::IsExpanded(void* inParent, SInt32 inIndex) {
    const HotlistEntry* item = Lookup(inParent, inIndex);
    // The item may be null here, and its kind is read only after HasChilds accepted it, so
    // HasChilds has to answer false for null.
    return GlobalHotlist::HasChilds(item) && (item->kind & kHotlistOpenFolder);
}

void CHotlistListData::Expand(void* inParent, SInt32 inIndex) { GlobalHotlist::Open(Entry(inParent), inIndex); }

void CHotlistListData::Collapse(void* inParent, SInt32 inIndex) { GlobalHotlist::Close(Entry(inParent), inIndex); }

void CHotlistListData::GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32, std::u16string& outText,
                               bool& outEditable) {
    outText.clear();
    outEditable = false;
    const HotlistEntry* item = Lookup(inParent, inIndex);
    if (!item || !GetColumnVisibility(inPosition)) return;
    // Address and comment can be edited on a plain bookmark only; a title can be edited on a
    // folder too.
    const bool bookmark = !GlobalHotlist::HasChilds(item) && !GlobalHotlist::IsSeparator(item);
    // The switch goes by column number, not by place on screen, so the cells stay right after the
    // user reorders the columns.
    switch (GetColumnPosition(inPosition) - 1) {
        case 0:
            if (GlobalHotlist::IsSeparator(item)) {
                outText = u"----------";
                return;
            }
            outText = Cut(item->title);
            outEditable = true;
            return;
        case 1:
            outText = Cut(UTF8ToUTF16(CURL::WithoutCredentials(item->url)));
            outEditable = bookmark;
            return;
        case 2:
            if (!item->subscribe) return;
            // The flags are tested in turn and the first one set decides: an item with both
            // kAtStart and kPeriodically shows the text for kAtStart.
            if (item->flags & kOnCommand)
                outText = UTF8ToUTF16(Indexed(kHotlistStrings, 4));
            else if (item->flags & kAtStart)
                outText = UTF8ToUTF16(Indexed(kHotlistStrings, 6));
            else if (item->flags & kPeriodically)
                outText = UTF8ToUTF16(Indexed(kHotlistStrings, 5));
            return;
        case 3: outText = DateText(item->lastUpdate); return;
        case 4: outText = DateText(item->lastModified); return;
        case 5:
            outText = Cut(item->comment);
            outEditable = bookmark;
            return;
        default: return;
    }
}

IconSuiteRef CHotlistListData::GetIcon(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32) {
    const HotlistEntry* item = Lookup(inParent, inIndex);
    if (!item) return nullptr;
    if (inPosition == 1) {
        // A tab group is a folder as well, so it is tested first; after the HasChilds test it
        // would get the plain folder icon.
        if (GlobalHotlist::IsTabGroup(item)) return ListIcon(kIconTabGroup);
        if (GlobalHotlist::HasChilds(item)) return ListIcon(kIconFolder);
        if (GlobalHotlist::IsSeparator(item)) return nullptr;
        if (IsFileURL(item->url)) return ListIcon(kIconFile);
        if (!item->url.empty() && CURL::IsRemote(item->url.c_str())) return ListIcon(kIconRemote);
        // Reached when the address is empty or is neither a file nor remote; an item that has no
        // title either gets no icon.
        return item->title.empty() ? nullptr : ListIcon(kIconOther);
    }
    // This follows the last-modified column by its number. The first place has already returned
    // above, so the state icon is not shown while that column stands there.
    if (GetColumnPosition(inPosition) - 1 == 4 && !GlobalHotlist::HasChilds(item) &&
        !GlobalHotlist::IsSeparator(item)) {
        // The last result goes before a running check: a changed or failed bookmark keeps its icon
        // while checking is set.
        if (item->lastResult == kHotlistResultChanged) return ListIcon(kIconChanged);
        if (item->lastResult == kHotlistResultError) return ListIcon(kIconError);
        return ListIcon(item->checking ? kIconChecking : kIconUnchecked);
    }
    return nullptr;
}

void CHotlistListData::ReloadIcons() { mIcons.clear(); }

SInt32 CHotlistListData::GetWindowIndex(void* inRoot) {
    return inRoot ? GlobalHotlist::GetFolderIndex(Entry(inRoot)) : 0;
}

// Opens a bookmark, or everything inside a folder by calling itself for each child. The io values
// are shared along the whole walk: ioWindow is the window last used, ioNewPage tells whether the
// next bookmark needs a new page, and ioAlternate reverses the tabs-or-windows preference. A
// caller that opens several items passes the same variables to each call.
void CHotlistListData::OpenFolder(HotlistEntry* inItem, bool& ioNewPage, bool inBackground, bool& ioAlternate,
                                  BrowserWindow*& ioWindow) {
    if (!inItem) return;
    if (GlobalHotlist::HasChilds(inItem)) {
        const bool tabGroup = GlobalHotlist::IsTabGroup(inItem);
        bool restoreNewPage = false;
        // A tab group asked for as a new page clears ioNewPage, so that its first bookmark can be
        // told from the later ones. In the other cases its bookmarks all get new pages.
        if (tabGroup && ioNewPage && !ioAlternate) {
            ioNewPage = false;
            restoreNewPage = true;
        } else if (tabGroup) {
            ioNewPage = true;
        }
        const bool alternate = ioAlternate;
        if (tabGroup) ioAlternate = true;
        for (HotlistEntry* child = inItem->firstChild; child; child = child->next)
            OpenFolder(child, ioNewPage, inBackground, ioAlternate, ioWindow);
        // Set back by hand, because a group that opened nothing would otherwise leave ioNewPage
        // false for the items after it. ioAlternate was false on entry in this case, so false
        // restores it.
        if (restoreNewPage) {
            ioNewPage = true;
            ioAlternate = false;
        } else if (tabGroup) {
            ioAlternate = alternate;
        }
        return;
    }
    // Leaves the io values untouched, so the next real bookmark still counts as the first.
    if (GlobalHotlist::IsSeparator(inItem) || inItem->url.empty()) return;
    bool newPage = ioNewPage, alternate = ioAlternate;
    // Without a window there is nothing to add a tab to, so the first bookmark opens normally.
    // With sTabsInsteadWindows 0 and a tab group entered with ioNewPage set, the first page gets
    // alternate false and opens a window; the second finds ioWindow set and ioAlternate still
    // true, and becomes a tab. Only the local copies change, which is what keeps ioAlternate for
    // the second.
    if (!ioWindow && alternate && !newPage) {
        newPage = true;
        alternate = false;
    }
    const bool asTab = alternate ? Preferences::sTabsInsteadWindows == 0 : Preferences::sTabsInsteadWindows != 0;
    BrowserWindow* window = BrowserWindow::Open(CURL(inItem->url.c_str()), nullptr, nullptr, newPage, newPage && asTab,
                                                inBackground, ioWindow, nullptr);
    // When no window comes back the last good one is kept for the next bookmark.
    if (window) ioWindow = window;
    // Later bookmarks ask for a new page, otherwise each would take the place of the one before.
    ioNewPage = true;
}

void CHotlistListData::Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) {
    HotlistEntry* item = Lookup(inParent, inIndex);
    if (!item) return;
    // 1 marks the first row of a group and -1 the rows after it, which reuse the stored
    // destination and window. With another value the row stands alone and reads the modifiers
    // itself.
    if (mGroupOpen == 1) {
        // The first row of a group decides where the whole group goes.
        mGroupWindow = BrowserWindow::GetTopBrowser();
        WindowTools::GetDestination(inEvent.modifiers, mGroupNewPage, mGroupBackground, mGroupAlternate);
        mGroupOpen = -1;
    }
    if (mGroupOpen == -1) {
        OpenFolder(item, mGroupNewPage, mGroupBackground, mGroupAlternate, mGroupWindow);
    } else {
        bool newPage = false, background = false, alternate = false;
        WindowTools::GetDestination(inEvent.modifiers, newPage, background, alternate);
        BrowserWindow* window = BrowserWindow::GetTopBrowser();
        OpenFolder(item, newPage, background, alternate, window);
    }
}

void CHotlistListData::Save(void* inRoot) {
    // The shown folder as a bookmark file of its own, where the user says.
    (void)GlobalHotlist::Export(Entry(inRoot));
}

bool CHotlistListData::Remove(void* inParent, SInt32 inIndex, bool inNotify) {
    // Dropped before the removal, since the remembered item may be the very one that goes.
    Forget();
    GlobalHotlist::Remove(Entry(inParent), inIndex, inNotify);
    return true;
}

const char* CHotlistListData::GetURL(void* inParent, SInt32 inIndex) {
    const HotlistEntry* item = Lookup(inParent, inIndex);
    return item && !item->url.empty() ? item->url.c_str() : nullptr;
}

const char* CHotlistListData::GetTitle(void* inParent, SInt32 inIndex) {
    const HotlistEntry* item = Lookup(inParent, inIndex);
    if (!item || item->title.empty()) return nullptr;
    // Kept in mText because the caller gets a bare pointer; it holds until the next GetTitle.
    mText = UTF16ToUTF8(item->title);
    return mText.c_str();
}

void CHotlistListData::Set(void* inParent, SInt32 inIndex, SInt16 inPosition, std::u16string_view inText) {
    HotlistEntry* item = Lookup(inParent, inIndex);
    if (!item) return;
    // Columns 2 to 4 are not editable in GetData and are ignored here. An unchanged text is not
    // passed to the store.
    switch (GetColumnPosition(inPosition) - 1) {
        case 0:
            if (item->title != inText) GlobalHotlist::SetTitle(item, inText);
            break;
        case 1: {
            const std::string url = UTF16ToUTF8(inText);
            // The cell shows the URL without its credentials: the same text keeps them.
            if (url != item->url && url != CURL::WithoutCredentials(item->url))
                GlobalHotlist::SetURL(item, url.c_str());
            break;
        }
        case 5:
            if (item->comment != inText) GlobalHotlist::SetComment(item, inText);
            break;
        default: break;
    }
}

bool CHotlistListData::Search(void* inRoot, bool inAgain) {
    // inRoot may be null for the whole list, and firstChild is read from the result, so the real
    // folder item is needed.
    HotlistEntry* root = GlobalHotlist::GetFolder(Entry(inRoot));
    // A repeated search goes on with the item after the last hit. A search that finds nothing
    // clears mSearchPosition, so the next repeat starts again at the root's first child.
    HotlistEntry* item = inAgain && mSearchPosition ? GlobalHotlist::NextItem(root, mSearchPosition) : root->firstChild;
    for (; item; item = GlobalHotlist::NextItem(root, item)) {
        const std::string title = UTF16ToUTF8(item->title), comment = UTF16ToUTF8(item->comment);
        if (!ListRowMatches({item->url, title, comment})) continue;
        mSearchPosition = item;
        // Every folder between the root and the item opens.
        for (HotlistEntry* up = item->parent; up && up != root; up = up->parent) {
            // The store opens a folder by parent and index, so each one is located first. The root
            // is left out because its contents are the list itself.
            SInt32 index = 0;
            HotlistEntry* parent = GlobalHotlist::GetParentAndIndex(up, index);
            GlobalHotlist::Open(parent, index);
        }
        // The order matters: the cache goes, the list is rebuilt with the opened folders, and only
        // then does the row exist to be selected.
        Forget();
        BroadcastMessage(msg_ListReload, nullptr);
        SInt32 index = 0;
        HotlistEntry* parent = GlobalHotlist::GetParentAndIndex(item, index);
        // The list knows its top rows by the window's own root value, which may be null, so the
        // folder item is exchanged for it.
        ListRowRef row{parent == root ? Entry(inRoot) : parent, index};
        BroadcastMessage(msg_ListSelectRow, &row);
        return true;
    }
    mSearchPosition = nullptr;
    return false;
}

CommandT CHotlistListData::RemoveFromContextualMenu(bool inContainer, bool inSelection, bool inFirst) {
    // Asked until it answers 0: without a selection every item command goes; with one, Open
    // Here goes for a bookmark (Open already opens it where it is).
    if (inFirst) mMenuStep = 0;
    // Each call moves one step on, so a round of questions has to begin with inFirst set.
    const SInt32 step = mMenuStep++;
    if (inSelection) return step == 0 && !inContainer ? cmd_HotlistOpenHere : 0;
    static constexpr CommandT kItemCommands[] = {cmd_HotlistAttributes, cmd_ListOpenNew, cmd_ListOpen,
                                                 cmd_HotlistSchedule,   cmd_ListOpen,    cmd_HotlistOpenHere,
                                                 cmd_HotlistOpenAsTabs};
    if (step >= SInt32(std::size(kItemCommands))) return 0;
    const CommandT command = kItemCommands[step];
    // For a container -1 stands in for Open Here. A 0 would end the questions before
    // cmd_HotlistOpenAsTabs, the last entry, was given.
    return command == cmd_HotlistOpenHere && inContainer ? -1 : command;
}

void CHotlistListData::SortByIndex(void* inRoot, SInt16 inColumn) {
    Forget();
    GlobalHotlist::Sort(Entry(inRoot), inColumn);
}

bool CHotlistListData::IsToolbarVisible() { return Preferences::sHotlistToolbarOpen != 0; }

void CHotlistListData::SetToolbarVisible(bool inVisible) { Preferences::sHotlistToolbarOpen = inVisible ? 1 : 0; }

// A move takes three stages: InitMove begins it, Push adds each row, and DoMove puts them at the
// destination.
void CHotlistListData::InitMove() { GlobalHotlist::InitMove(); }

void CHotlistListData::Push(void* inParent, SInt32 inIndex) { GlobalHotlist::AddMoveItem(Entry(inParent), inIndex); }

bool CHotlistListData::DoMove(void* inParent, SInt32 inIndex) {
    Forget();
    HotlistEntry* parent = Entry(inParent);
    SInt32 index = inIndex;
    if (inIndex == -1) {
        // Into a container: the parent is the container's own item, appended at its end.
        index = -1;
    }
    GlobalHotlist::DoMove(parent, index);
    return true;
}

// Any negative index becomes -1, the end of the folder. Row 3 is passed on as 3, which counted
// from 0 is the place right after the third row, so nothing needs adjusting. A null address or
// title becomes empty text.
void CHotlistListData::Add(void* inParent, SInt32 inIndex, const char* inURL, const char* inTitle) {
    Forget();
    // The destination is "after row inIndex"; the store counts positions from 0.
    GlobalHotlist::Add(Entry(inParent), inIndex < 0 ? -1 : inIndex, inURL ? inURL : "",
                       UTF8ToUTF16(inTitle ? inTitle : ""), nullptr, true);
}

bool CHotlistListData::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    return DragDropTools::AcceptTextURLFSSpec(inDrag, inItem);
}

bool CHotlistListData::FindCommandStatus(void*, bool inSelection, CommandT inCommand, bool& outEnabled, bool&, UInt16&,
                                         Str255) {
    // Returning true settles the status here, false leaves it to the caller. The first group stays
    // enabled without a selection, and ObeyCommand deals with that case itself.
    switch (inCommand) {
        case cmd_Paste:
        case cmd_ListOpen:
        case cmd_HotlistNewFolder:
        case cmd_HotlistNewBookmark:
        case cmd_HotlistNewSeparator:
        case cmd_HotlistSetFavorites:
        case cmd_HotlistSchedule:
        case cmd_ListOpenNew: outEnabled = true; return true;
        case cmd_HotlistAttributes:
        case cmd_HotlistOpenAsTabs:
        case cmd_HotlistOpenHere: outEnabled = inSelection; return true;
        case cmd_HotlistAddPage: outEnabled = BrowserWindow::GetTopBrowser() != nullptr; return true;
        default: return false;
    }
}

void CHotlistListData::OpenSelection(const std::vector<ListRowRef>* inSelection, bool inNewPage, bool inBackground,
                                     bool inAlternate) {
    if (!inSelection) return;
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    bool newPage = inNewPage, alternate = inAlternate;
    std::vector<HotlistEntry*> items;
    // The rows become item pointers before the first page opens. A row without an item gives null,
    // which OpenFolder skips.
    for (const ListRowRef& row : *inSelection) items.push_back(Lookup(row.parent, row.index));
    for (HotlistEntry* item : items) OpenFolder(item, newPage, inBackground, alternate, window);
}

// Returns true when the command is dealt with, even if there was nothing to do. A null inSelection
// means no selection; one that is passed must hold at least one row, because front() is read at
// once.
bool CHotlistListData::ObeyCommand(void* inRoot, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                                   void*) {
    HotlistEntry* root = Entry(inRoot);
    // The selected row, or the root's end without a selection.
    HotlistEntry* parent = inSelection ? Entry(inSelection->front().parent) : root;
    const SInt32 index = inSelection ? inSelection->front().index : 0;
    switch (inCommand) {
        case cmd_Paste: {
            const std::string text = ScrapTools::GetText();
            if (text.empty()) return true;
            // FindURL is asked for the first, second and further address in the text until it
            // finds none. The list is refreshed once after the loop instead of for each address.
            for (short n = 1;; ++n) {
                const std::optional<std::string> url = CURL::FindURL(text.c_str(), long(text.size()), n, nullptr);
                if (!url) break;
                GlobalHotlist::Add(root, -1, url->c_str(), UTF8ToUTF16(*url), nullptr, false);
            }
            Forget();
            GlobalHotlist::RefreshWindow();
            return true;
        }
        case cmd_HotlistAddPage: {
            BrowserWindow* browser = BrowserWindow::GetTopBrowser();
            if (!browser) return true;
            const std::string url = browser->GetCurrentURL();
            if (url.empty()) return true;
            Forget();
            GlobalHotlist::Add(root, inSelection ? index : -1, url.c_str(), browser->GetCurrentTitle(), nullptr, true);
            return true;
        }
        case cmd_HotlistNewFolder:
        case cmd_HotlistNewBookmark:
        case cmd_HotlistNewSeparator: {
            // Add is not told which command was given, so the texts alone set the three apart: a
            // separator leaves both empty, a folder only the address. The fallbacks below keep a
            // missing string from turning one kind into another.
            std::string url, title;
            if (inCommand == cmd_HotlistNewFolder) title = Indexed(kInterfaceStrings, kNewFolderTitle);
            if (inCommand == cmd_HotlistNewBookmark) {
                url = Indexed(kInterfaceStrings, kNewBookmarkURL);
                title = Indexed(kInterfaceStrings, kNewBookmarkTitle);
            }
            if (inCommand == cmd_HotlistNewFolder && title.empty()) title = "New Folder";
            if (inCommand == cmd_HotlistNewBookmark && url.empty()) url = "http://";
            Forget();
            HotlistEntry* made =
                GlobalHotlist::Add(parent, inSelection ? index : -1, url.c_str(), UTF8ToUTF16(title), nullptr, true);
            PlayThemeSound(FOUR_CHAR_CODE("fnew"));
            // A separator has no properties to ask for, and a failed Add leaves nothing to select.
            if (!made || inCommand == cmd_HotlistNewSeparator) return true;
            // The new row is selected and its properties asked for; Cancel takes it out again.
            SInt32 at = 0;
            HotlistEntry* in = GlobalHotlist::GetParentAndIndex(made, at);
            // A top row must be named by the window's root value, as in Search, for the table to
            // find it.
            HotlistEntry* shownIn = in == GlobalHotlist::GetFolder(root) ? root : in;
            if (CListOutlineTable* table = GetTable()) table->Select(shownIn, at);
            if (EditBookmarkProperties({made}, GetWindow()) == msg_Cancel) {
                GlobalHotlist::Remove(shownIn, at, true);
                Forget();
                GlobalHotlist::RefreshWindow();
            }
            return true;
        }
        case cmd_HotlistAttributes:
        case cmd_HotlistSchedule: {
            if (!inSelection) return true;
            // The dialogs work on item pointers, so the rows are looked up first and those without
            // an item left out.
            std::vector<HotlistEntry*> items;
            for (const ListRowRef& row : *inSelection)
                if (HotlistEntry* item = Lookup(row.parent, row.index)) items.push_back(item);
            Forget();
            LCommander* super = GetWindow();
            if (inCommand == cmd_HotlistAttributes)
                EditBookmarkProperties(items, super);
            else
                EditBookmarkSchedule(items, super);
            // Dropped a second time, since rows may have been looked up again while the dialog was
            // open.
            Forget();
            return true;
        }
        case cmd_HotlistOpenAsTabs:
            // Gives tabs under either setting for a plain bookmark: with 0 alternate is true and
            // reverses windows into tabs, with 1 it is false and tabs are the normal choice.
            OpenSelection(inSelection, true, false, Preferences::sTabsInsteadWindows == 0);
            return true;
        case cmd_HotlistOpenHere: {
            bool newPage = false, background = false, alternate = false;
            // A menu command brings no event, so the modifier keys are read as they are now.
            WindowTools::GetDestination(WindowTools::kCurrentModifiers, newPage, background, alternate);
            OpenSelection(inSelection, newPage, background, alternate);
            return true;
        }
        case cmd_ListOpenNew:
            if (!inSelection) return false;
            // The opposite test to Open As Tabs: a plain bookmark gets a window of its own whether
            // the setting is 0 or 1.
            OpenSelection(inSelection, true, false, Preferences::sTabsInsteadWindows != 0);
            return true;
        case cmd_HotlistSetFavorites: {
            if (!inSelection) return true;
            HotlistEntry* item = Lookup(parent, index);
            // Favorites are a folder, so a plain bookmark stands for the folder that holds it. The
            // first GetParentAndIndex finds that folder, the second its own place, which
            // overwrites at.
            if (item && !GlobalHotlist::HasChilds(item)) {
                SInt32 at = 0;
                HotlistEntry* up = GlobalHotlist::GetParentAndIndex(item, at);
                if (!up) return true;
                HotlistEntry* upParent = GlobalHotlist::GetParentAndIndex(up, at);
                GlobalHotlist::SetFavorites(upParent, at);
            } else {
                GlobalHotlist::SetFavorites(parent, index);
            }
            Forget();
            GlobalHotlist::RefreshWindow();
            return true;
        }
        default: return false;
    }
}

// ---------------------------------------------------------------------------------------
// CHotlistStatusPanel

LPane* CHotlistStatusPanel::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* panel = new CHotlistStatusPanel(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                                          inSuperView, inData.GetInt("listView", 0), inData.GetBool("closed", true),
                                          SInt16(inData.GetInt("closedHeight", 16)), inData.GetInt("disclosure", 0),
                                          inData.GetInt("caption", 0));
    URegistrar::ApplyPaneData(*panel, inData);
    return panel;
}

void CHotlistStatusPanel::FinishCreateSelf() {
    CStatusPanel::FinishCreateSelf();
    // Buttons are found by number, and a number without a control in the view is passed over.
    for (PaneIDT id = 15; id <= 20; ++id)
        if (auto* control = dynamic_cast<LControl*>(FindPaneByID(id))) control->AddListener(this);
}

void CHotlistStatusPanel::Update() {
    const bool active = IsActive();
    for (PaneIDT id = 15; id <= 20; ++id) {
        LPane* button = FindPaneByID(id);
        if (!button) continue;
        // Buttons 15 to 17 act on the selected rows and need a selection; 18 to 20 need only an
        // active panel.
        const bool enable = active && (id >= 18 || !mSelection.empty());
        if (enable)
            button->Enable();
        else
            button->Disable();
    }
}

void CHotlistStatusPanel::ListenToMessage(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
        case cmd_Clear:
        case cmd_ListOpen:
        case cmd_HotlistAttributes:
        case cmd_HotlistNewFolder:
        case cmd_HotlistNewBookmark:
        case 4005:
        case cmd_HotlistNewSeparator:
        case cmd_HotlistSchedule:
        case 4008: {
            // The button's message is itself the command. It is wrapped in one msg_ListCommand,
            // and as the listener gets the address of a local, it must read it during the call.
            CommandT command = inMessage;
            BroadcastMessage(msg_ListCommand, &command);
            return;
        }
        default: CStatusPanel::ListenToMessage(inMessage, ioParam);
    }
}

// ---------------------------------------------------------------------------------------
// CHotlistWindow

LPane* CHotlistWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return CreateFromView<CHotlistWindow>(inData, inCommander, kHotlistWindowKind, kHotlistWindowID);
}

void CHotlistWindow::FinishCreateSelf() {
    // Set before the base class finishes, which then runs with the list data in place.
    SetListData(std::make_unique<CHotlistListData>());
    CListWindow::FinishCreateSelf();
}

// ---------------------------------------------------------------------------------------
// CAddHotlistListData

CAddHotlistListData::CAddHotlistListData() { mColumnWidths[0] = 400; }

namespace {

// Counts from 1 and skips whatever is not a folder: among bookmark, folder, bookmark, folder,
// index 2 gives the fourth child. Null means there are fewer folders than asked for.
HotlistEntry* NthFolder(HotlistEntry* inParent, SInt32 inIndex) {
    SInt32 n = 0;
    for (HotlistEntry* child = GlobalHotlist::FirstItem(inParent); child; child = child->next)
        if (GlobalHotlist::HasChilds(child) && ++n == inIndex) return child;
    return nullptr;
}

}  // namespace

// Must use the same test as NthFolder, otherwise the list would have rows without a folder or
// folders without a row.
SInt32 CAddHotlistListData::CountRowsInParent(void* inParent) {
    SInt32 n = 0;
    for (HotlistEntry* child = GlobalHotlist::FirstItem(Entry(inParent)); child; child = child->next)
        if (GlobalHotlist::HasChilds(child)) ++n;
    return n;
}

void* CAddHotlistListData::GetDataPtr(void* inParent, SInt32 inIndex) { return NthFolder(Entry(inParent), inIndex); }

void CAddHotlistListData::GetData(void* inParent, SInt32 inIndex, SInt16, UInt32, std::u16string& outText,
                                  bool& outEditable) {
    outEditable = false;
    // The column is ignored, as the title is the only text here, and a row without a folder shows
    // as empty.
    const HotlistEntry* folder = NthFolder(Entry(inParent), inIndex);
    outText = folder ? Cut(folder->title) : std::u16string();
}

const char* CAddHotlistListData::GetTitle(void* inParent, SInt32 inIndex) {
    const HotlistEntry* folder = NthFolder(Entry(inParent), inIndex);
    if (!folder) return nullptr;
    // As in the full list, the pointer returned holds only until the next call.
    mText = UTF16ToUTF8(folder->title);
    return mText.c_str();
}

IconSuiteRef CAddHotlistListData::GetIcon(void*, SInt32, SInt16, UInt32) { return ListIcon(kIconFolder); }

void RegisterHotlistWindowClasses() {
    // Must run before a view naming these classes is built.
    URegistrar::RegisterClass("HtWn", &CHotlistWindow::Create);
    URegistrar::RegisterClass("HtPn", &CHotlistStatusPanel::Create);
}
