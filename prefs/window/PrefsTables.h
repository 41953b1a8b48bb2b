#pragma once

// The settings tables of the preferences panels, each on one list of the settings store:
// folders or files (CPathsTable: the style sheets with user constant 1, else the search-path
// folders), search engines (CINetSearchTable, four columns edited in place), stored
// credentials (CAuthTable: host, user and realm; a password is never shown), the white list
// of international domains (CIDNTable) and the kiosk's site and form patterns (CKioskTable:
// the sites on table 24002, the forms on any other). Rows are the list's entries in order.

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

class CINetSearchTable : public COutlineTable {
public:
    using COutlineTable::COutlineTable;
    SInt32 GetCount() override;
    bool AddRowSelf(TableIndexT inRow, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) override;
    void RemoveSelf(const STableCell& inCell) override;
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

// The text of a search engine's cell as the table shows it: column 1 the shortcut letter, 2
// the name without its shortcut, 3 the URL prefix, 4 the POST prefix; " " for an empty text.
std::string SearchEngineCellText(UInt16 inEngine, TableIndexT inColumn);
// A finished edit of a search engine's cell written into the list.
void StoreSearchEngineCell(UInt16 inEngine, TableIndexT inColumn, const std::string& inText);

// Registers "PrPT", "PrST", "PrAT", "PrIT" and "PrKT".
void RegisterPrefsTables();
