#pragma once

// CListData: the data source behind every list window (bookmarks, history, and later cookies,
// page files, downloads and site settings). The window, its outline table and its column
// header never touch a store: they ask the source for columns, rows, cell texts, icons and
// expansion, and hand every user action (open, remove, move, drop, sort, search, commands)
// back to it. A source that overrides only a few operations is a read-only flat list of one
// column.
//
// Rows are (parent, index) pairs: parent is an opaque pointer the source gives out for a
// container (null, or the window's root, for the top level), index the 1-based position in
// it. Indexes are 32-bit: a folder of 100,000 bookmarks stays addressable. Columns are seen
// as natural columns (the source's own numbering, 0-based; 1-based in the ...ByIndex
// operations) and display positions (1-based, where the user shows them now).
//
// Column settings live across runs in the settings in one form shared by every list window:
// a signed width per natural column (negative: hidden) and an order string whose count byte N
// is followed by the natural columns of display positions 2 to N+1 (position 1 always shows
// column 0). LoadColumnSettings and SaveColumnSettings read and write that form.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/LBroadcaster.h"
#include "platform/graphics/IconSuite.h"
#include "platform/text/TextStyle.h"
#include "platform/toolbox/Events.h"
#include "platform/views/LDragAndDrop.h"
#include "platform/toolbox/Types.h"

class CListOutlineTable;
class LListener;
class LMenu;
class LWindow;
class SheetWindow;

// Messages between a list window's parts.
enum : MessageT {
    msg_ListHeaderResize = 4201,
    msg_ListHeaderClick = 4202,
    msg_ListHeaderModifiedClick = 4203,
    msg_ListHeaderHasMenu = 4204,
    msg_ListHeaderMenu = 4205,
    msg_ListColumnWidth = 4211,
    msg_ListColumnMoved = 4212,
    msg_ListScrolled = 4213,
    msg_ListColumnShown = 4214,
    msg_ListStatusText = 4215,
    msg_ListRowHilite = 4216,
    msg_ListRowUnhilite = 4217,
    msg_ListSelectRow = 4218,
    msg_ListRemoved = 4219,
    msg_ListAdded = 4220,
    msg_ListReload = 4221,
    msg_ListSort = 4222,
    msg_ListRowChanged = 4223,
    msg_ListCommand = 4224,
    msg_ListEnableCheckboxes = 4225,
};

// Commands of the list windows.
enum : CommandT {
    cmd_ListToggleRow = 4,  // contextual menus only: collapse the row (performed as 11111)
    cmd_ListSaveAs = 6,
    cmd_ListPrint = 9,
    cmd_ListOpen = 1000,
    cmd_ListFind = 2000,
    cmd_ListFindAgain = 2001,
    cmd_ListHelp = 9500,
    cmd_ListReloadIcons = 9989,
    cmd_ListRedraw = 9994,
    cmd_ListOpenNew = 9997,
    cmd_ListCollapse = 11111,
    cmd_ListToggleToolbar = 40003,
};

inline constexpr SInt32 kRemoveConfirmSheet = 221;

// The record of 4218 and 4223: a row.
struct ListRowRef {
    void* parent;
    SInt32 index;
};

class CListData : public LBroadcaster {
public:
    static constexpr int kMaxColumns = 16;

    CListData();
    ~CListData() override;
    CListData(const CListData&) = delete;
    CListData& operator=(const CListData&) = delete;

    // --- Columns ---
    virtual SInt16 CountColumns() { return 1; }
    // The natural column (1-based) shown at a display position.
    virtual SInt16 GetColumnPosition(SInt16 inPosition);
    virtual SInt16 GetColumnWidth(SInt16 inPosition);
    virtual void SetColumnWidth(SInt16 inPosition, SInt16 inWidth);
    virtual bool GetColumnVisibility(SInt16 inPosition);
    virtual bool GetColumnVisibilityByIndex(SInt16 inColumn);
    // Position (or column) 0 sets all sixteen.
    virtual void SetColumnVisibility(SInt16 inPosition, bool inVisible);
    virtual void SetColumnVisibilityByIndex(SInt16 inColumn, bool inVisible);
    virtual void MoveColumn(SInt16 inFrom, SInt16 inTo);
    virtual SInt16 GetRowHeight() { return 18; }

    // --- Rows ---
    virtual void SetListWindow(LListener*) {}
    virtual SInt32 CountRowsInParent(void*) { return 0; }
    // -1: no checkbox; else its value, with the message it sends (negative: disabled).
    virtual SInt8 GetCheckboxValue(void*, SInt32, SInt32& outMessage) {
        outMessage = 0;
        return -1;
    }
    virtual void SetCheckboxValue(void*, SInt32, bool) {}
    // The text of a cell (by display position) and whether it may be edited in place.
    virtual void GetData(void*, SInt32, SInt16, UInt32, std::u16string& outText, bool& outEditable) {
        outText.clear();
        outEditable = false;
    }
    virtual void GetDataTextTraits(void*, SInt32, SInt16, UInt32, TextStyle&) {}
    virtual void DrawCellData(void*, SInt32, SInt16, UInt32, const Rect&) {}
    virtual IconSuiteRef GetIcon(void*, SInt32, SInt16, UInt32) { return nullptr; }
    virtual void ReloadIcons() {}
    virtual bool CanExpand(void*, SInt32) { return false; }
    virtual void* GetDataPtr(void*, SInt32) { return nullptr; }
    virtual bool IsExpanded(void*, SInt32) { return false; }
    virtual void Expand(void*, SInt32) {}
    virtual void Collapse(void*, SInt32) {}
    virtual bool AllowDrag() { return true; }
    virtual SInt16 GetWindowID() { return 0; }
    // The window that holds the attached table.
    virtual LWindow* GetWindow();
    virtual bool CanOpenChildWindow() { return true; }
    virtual SInt32 GetWindowIndex(void*) { return 0; }
    virtual void Open(void*, SInt32, const EventRecord&) {}
    virtual void Save(void*) {}
    // Whether Save writes the list somewhere (File > Save As is grey where it does not).
    virtual bool CanSave() { return false; }
    // False stops a removal loop.
    virtual bool Remove(void*, SInt32, bool) { return true; }
    virtual const char* GetURL(void*, SInt32) { return nullptr; }
    virtual const char* GetTitle(void*, SInt32) { return nullptr; }
    // The URL without a user name and password; null without URL. Valid until the next call.
    virtual const char* GetStatus(void* inParent, SInt32 inIndex);
    virtual void Set(void*, SInt32, SInt16, std::u16string_view) {}
    virtual bool Search(void*, bool) { return false; }
    // Commands to take out of a contextual menu, asked until it answers 0.
    virtual CommandT RemoveFromContextualMenu(bool, bool, bool) { return 0; }
    virtual void SetupMenu(LMenu*) {}
    virtual void FinishMenu() {}
    // Sorts by the column shown at a display position (through SortByIndex).
    virtual void Sort(void* inRoot, SInt16 inPosition);
    virtual void SortByIndex(void*, SInt16) {}
    virtual bool IsToolbarVisible() { return false; }
    virtual void SetToolbarVisible(bool) {}
    virtual bool ShadeRow() { return true; }
    virtual void SetTable(CListOutlineTable* inTable) { mTable = inTable; }
    virtual void UpdateTable();
    virtual void InitMove() {}
    virtual bool DoMove(void*, SInt32) { return false; }
    virtual void Push(void*, SInt32) {}
    virtual void OpenStarted() {}
    virtual void OpenFinished() {}
    virtual void Add(void*, SInt32, const char*, const char*) {}
    virtual bool FindCommandStatus(void*, bool, CommandT, bool&, bool&, UInt16&, Str255) { return false; }
    // The selected rows in row order (null without selection). A vector, not the 16-bit
    // pointer list: selecting all of 100,000 rows must not overflow it.
    virtual bool ObeyCommand(void*, const std::vector<ListRowRef>*, CommandT, void*) { return false; }
    // A foreign drag item may be dropped here.
    virtual bool ItemIsAcceptable(DragReference, ItemReference) { return false; }
    virtual bool OwnItemsAreAcceptable() { return false; }
    // A sheet over the list window was confirmed.
    virtual void GetSheetData(SheetWindow* inSheet, SInt32 inSheetID);

    CListOutlineTable* GetTable() const { return mTable; }

protected:
    // The shared form of the column settings (see the file comment).
    void LoadColumnSettings(const SInt16* const* inWidths, const unsigned char* inOrder);
    void SaveColumnSettings(SInt16* const* outWidths, unsigned char* outOrder);

    std::array<UInt16, kMaxColumns> mColumnWidths;
    std::array<UInt16, kMaxColumns> mColumnOrder;  // natural column (0-based) by display position
    std::array<UInt8, kMaxColumns> mColumnVisible;
    std::string mScratch;
    CListOutlineTable* mTable = nullptr;  // not owned
};

// The list icons every list window draws: 16-pixel colour icons (resources/cicns) at 2000 +
// the icon's number.
enum : SInt16 {
    kIconFile = 0,
    kIconFolder = 1,
    kIconRemote = 2,
    kIconOther = 3,
    kIconTabGroup = 6,
    kIconChanged = 20,
    kIconError = 21,
    kIconChecking = 22,
    kIconUnchecked = 23,
    kIconProtected = 24,
};
// The icon of that number; null when the resources lack it.
IconSuiteRef ListIcon(SInt16 inIcon);
// A date column's text (the date and time, short form); empty for no date (0).
std::string ListDateText(SInt64 inDate);
