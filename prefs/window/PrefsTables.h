#pragma once

// The settings tables of the preferences panels, each on one list of the settings store:
// folders or files (CPathsTable: the style sheets with user constant 1, else the search-path
// folders), search engines (CINetSearchTable, four columns edited in place), stored
// credentials (CAuthTable: host, user and realm; a password is never shown), the white list
// of international domains (CIDNTable) and the kiosk's site and form patterns (CKioskTable:
// the sites on table 24002, the forms on any other). Rows are the list's entries in order.
// The plug-in table (CPluginTable) lists the plug-in registry instead: which plug-in handles
// which type, switched by a check box in each row.

#include <utility>

#include "browser/controls/CDragAndDrop.h"
#include "userdata/listwindows/COutlineTable.h"

class FSSpecList;
class StringList;

class CPathsTable : public COutlineTable, public CDragAndDrop {
public:
    CPathsTable(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper);
    FSSpecList& GetList() const;
    bool IsStyleSheets() const { return GetUserCon() == 1; }

    SInt32 GetCount() override;
    bool AddRowSelf(TableIndexT inRow, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) override;
    void RemoveSelf(const STableCell& inCell) override;
    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    void ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                         Rect& inItemBounds) override;
};

// A row dragged up or down moves its engine: a grey outline of the row follows the mouse and a
// line marks where the engine will go (in front of the row under the outline's middle, after
// the last row below them all); the mouse above or below the table scrolls it, faster the
// farther away it is. On release the engine moves and the settings are saved.
class CINetSearchTable : public COutlineTable {
public:
    using COutlineTable::COutlineTable;
    SInt32 GetCount() override;
    bool AddRowSelf(TableIndexT inRow, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) override;
    void RemoveSelf(const STableCell& inCell) override;
    void TrackDrag(const STableCell& inCell, const SMouseDownEvent& inMouseDown) override;

    // Engine inFrom goes in front of engine inTo (0: after the last); the others keep their
    // order. False when that leaves the order as it is (inTo is inFrom or the one after it) or
    // a number is out of the list.
    static bool MoveEngine(UInt16 inFrom, UInt16 inTo);
    // The pixels the image scrolls in one step of a drag with the mouse at inV (local): up
    // (negative) above the frame, down below it, one more for every 6 pixels farther; 0 inside
    // and within a pixel of the frame.
    static SInt32 EdgeScrollStep(SInt32 inV, SInt32 inFrameTop, SInt32 inFrameBottom);
    // The band the insertion marker frames for row inRow (0: below the last row), 2 pixels
    // high across the frame; empty without rows.
    Rect InsertBand(TableIndexT inRow) const;
    // While a drag runs: the row the marker shows (0: after the last) and where the outline is.
    bool IsDraggingRow() const { return mDragging; }
    TableIndexT GetInsertRow() const { return mInsertRow; }
    Rect GetDragOutline() const;

protected:
    bool CanDrag() const override { return true; }
    void DrawSelf() override;
    // The dragged row's 2-pixel grey outline with its top at the mouse less the offset.
    void DrawRect(const Rect& inRow, SInt32 inOffset, SInt32 inMouseV);
    // The insertion marker before row inRow (0: after the last).
    void DrawInsert(const Rect& inFrame, TableIndexT inRow);

private:
    bool mDragging = false;
    Rect mDragRow{};          // the dragged row, across the frame (local)
    SInt32 mDragOffset = 0;   // the mouse below the row's top when the drag began
    SInt32 mDragMouseV = 0;   // the mouse now (local)
    TableIndexT mInsertRow = 0;
};

class CAuthTable : public COutlineTable {
public:
    using COutlineTable::COutlineTable;
    SInt32 GetCount() override;
    bool AddRowSelf(TableIndexT inRow, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) override;
    void RemoveSelf(const STableCell& inCell) override;
    // Each selected entry in the login editor (its password in a masked field); an entry
    // whose host and user stay non-empty is rewritten with the edited values.
    void ShowInfo(LCommander* inSuper);
};

class CIDNTable : public COutlineTable {
public:
    using COutlineTable::COutlineTable;
    SInt32 GetCount() override;
    bool AddRowSelf(TableIndexT inRow, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) override;
    void RemoveSelf(const STableCell& inCell) override;
};

class CKioskTable : public COutlineTable {
public:
    using COutlineTable::COutlineTable;
    StringList& GetList() const;
    SInt32 GetCount() override;
    bool AddRowSelf(TableIndexT inRow, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) override;
    void RemoveSelf(const STableCell& inCell) override;
};

// A row for each plug-in followed by a row for each of its types, a check box in the first
// column of each (pane id kBoxBase + plug-in index * 4096 + type index, both from 1; type 0 is
// the plug-in's own row). A type's box is on while the plug-in handles the type, a plug-in's
// while it handles any; a click goes to the registry, whose answer sets the other boxes it
// changed (a type is handled by one plug-in at a time), and the stored choice is rewritten.
class CPluginTable : public COutlineTable {
public:
    static constexpr PaneIDT kBoxBase = 0x42000000;
    static constexpr SInt32 kRowHeight = 19;

    using COutlineTable::COutlineTable;
    SInt32 GetCount() override;
    bool AddRowSelf(TableIndexT inRow, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) override;
    void ListenToMessage(MessageT inMessage, void* ioParam) override;

    // The (plug-in, type) of a row, both from 1 (type 0: the plug-in's row); {0, 0} past the end.
    static std::pair<UInt16, UInt16> RowEntry(TableIndexT inRow);
    // Whether the registry says the row's box is on.
    static bool RowIsOn(TableIndexT inRow);
    // Switches a row's box as a click would; false when it was already so.
    bool SetRow(TableIndexT inRow, bool inOn);

private:
    void Use(UInt16 inPlugin, UInt16 inType, bool inOn);
};

// The text of a search engine's cell as the table shows it: column 1 the shortcut letter, 2
// the name without its shortcut, 3 the URL prefix, 4 the POST prefix; " " for an empty text.
std::string SearchEngineCellText(UInt16 inEngine, TableIndexT inColumn);
// A finished edit of a search engine's cell written into the list.
void StoreSearchEngineCell(UInt16 inEngine, TableIndexT inColumn, const std::string& inText);

// Registers "PrPT", "PrST", "PrAT", "PrIT", "PrKT" and "PrPg".
void RegisterPrefsTables();
