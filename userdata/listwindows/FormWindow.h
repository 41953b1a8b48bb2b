#pragma once

// The form data window (view 229, window kind 99 for its size): what fills in web forms, on
// three panels chosen by the buttons 701-703 (the last one chosen comes back while the
// program runs): the strings offered while typing into a form field (table 22001, Add 22002,
// Remove 22004, the completion setting 22003), the personal data as name and value pairs
// (table 16001, Add 16003, Remove 16004) and the pages whose forms were saved (table 5001,
// Remove 5004, the fill-in-on-load setting 22005). An added row starts as "???" with its
// first cell open for typing; an emptied cell keeps "?". Text dropped on the strings table
// becomes a string.

#include "browser/controls/CDragAndDrop.h"
#include "platform/framework/LListener.h"
#include "platform/views/LWindow.h"
#include "userdata/listwindows/COutlineTable.h"

class ViewData;

inline constexpr SInt16 kFormWindowID = 229;
inline constexpr SInt16 kFormWindowKind = 99;

// The strings offered when completing form fields (Preferences::sFormStrings).
class CFormsTable : public COutlineTable, public CDragAndDrop {
public:
    CFormsTable(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper);
    SInt32 GetCount() override;
    bool AddRowSelf(TableIndexT inRow, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) override;
    void RemoveSelf(const STableCell& inCell) override;
    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    void ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                         Rect& inItemBounds) override;
};

// Name and value pairs (Preferences::sFormGeneralStrings: name 2r - 1, value 2r).
class CFormsGeneralTable : public COutlineTable {
public:
    using COutlineTable::COutlineTable;
    SInt32 GetCount() override;
    bool AddRowSelf(TableIndexT inRow, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) override;
    void RemoveSelf(const STableCell& inCell) override;
};

// The pages whose forms were saved, by address.
class CFormsSpecialTable : public COutlineTable {
public:
    using COutlineTable::COutlineTable;
    SInt32 GetCount() override;
    bool AddRowSelf(TableIndexT inRow, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) override;
    void RemoveSelf(const STableCell& inCell) override;
};

class CFormWindow : public LWindow, public LListener {
public:
    using LWindow::LWindow;
    ~CFormWindow() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Brings the window to the front, or makes it.
    static CFormWindow* Open();
    // The open window's tables are rebuilt from the settings (after forms were saved).
    static void Update();

    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    bool ObeyCommand(CommandT inCommand, void* ioParam) override;
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    // The panel shown: 701, 702 or 703.
    PaneIDT GetPanel() const { return mPanel; }

protected:
    void FinishCreateSelf() override;

private:
    void ShowPanel(PaneIDT inButton);
    void UpdateRemoveButtons();
    // A new row's first cell opened for typing.
    void EditNewRow(PaneIDT inTableID);
    void EndPendingEdit();

    LEditableOutlineItem* mEditing = nullptr;  // the row added last, while its edit may be open
    PaneIDT mPanel = 0;
};

void RegisterFormWindowClasses();
