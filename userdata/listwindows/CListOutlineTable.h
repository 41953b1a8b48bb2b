#pragma once

// CListOutlineTable: the outline table of every list window. It turns the rows of a CListData
// source into outline rows (CListOutlineItem), draws them shaded, with icons and bold
// containers, keeps the selection, tells the status panel and the header what happens
// (4213 scrolled, 4215 status text, 4216/4217 row (un)highlighted, 4223 selection changed),
// edits cells in place, and carries out the list commands: open (1000, 9997), remove (15),
// cut (12), copy (13), save (6), collapse (11111). Rows dragged inside the table, or between
// tables of the same kind of list, move in the store; URLs dropped from elsewhere are added.
//
// The rows are rebuilt from the source whenever the store changes (UpdateAllListData): row
// objects never outlive a store message, and what must survive (expansion) is asked again.

#include <string>
#include <vector>

#include "browser/controls/CDragAndDrop.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LCommander.h"
#include "platform/framework/LListener.h"
#include "platform/views/LOutlineTable.h"
#include "userdata/listwindows/CListData.h"

class ViewData;

class CListOutlineTable : public LOutlineTable,
                          public LCommander,
                          public CDragAndDrop,
                          public LBroadcaster,
                          public LListener {
public:
    // A table whose user constant is 1 selects one row at a time.
    CListOutlineTable(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper, bool inSingleRow,
                      const RGBColor& inContainerShade, const RGBColor& inShade, SInt16 inMenuID);
    ~CListOutlineTable() override;
    // The view class "LsTb": "shadeContainer" and "shade" colours, "menu" (contextual menu id).
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void SetListData(CListData* inData);
    CListData* GetListData() const { return mListData; }
    void* GetRoot() const { return mRoot; }
    void UpdateAllListData();
    void UpdateCellDimensions();
    // Makes the row (parent, index) the only selected one and shows it; false when no row matches.
    bool Select(void* inParent, SInt32 inIndex);
    void RefreshElement(void* inParent, SInt32 inIndex);
    bool HasSelection();
    bool ManySelected() const { return CountSelectedRows() > 1; }
    // Removes the selected rows, asking first as the delete setting says unless forced.
    void RemoveSelection(bool inForce);
    void ScrapCopy();
    // The selected rows, in row order.
    std::vector<ListRowRef> GetSelectedRows() const;
    virtual void GetBackgroundColor(RGBColor& outColor, bool inContainer) const;
    void DoubleClick(const SMouseDownEvent& inMouseDown);
    // Opens a container row in a list window of its own.
    void OpenChildWindow(void* inParent, SInt32 inIndex, const EventRecord& inEvent);

    // Commander.
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    bool ObeyCommand(CommandT inCommand, void* ioParam) override;
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    void ListenToMessage(MessageT inMessage, void* ioParam) override;

    void ScrollImageTo(SInt32 inLeftLocation, SInt32 inTopLocation, ERedraw inRefresh) override;
    bool WheelMoved(Point inPortPt, SInt32 inDeltaH, SInt32 inDeltaV) override;
    void Click(SMouseDownEvent& inMouseDown) override;
    void MouseWithin(Point inPortPt, const EventRecord& inEvent) override;

    // Drop area.
    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    void EnterDropArea(DragReference inDrag, bool inDragHasLeftSender) override;
    void InsideDropArea(DragReference inDrag) override;
    void LeaveDropArea(DragReference inDrag) override;
    void DoDragReceive(DragReference inDrag) override;
    void ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                         Rect& inItemBounds) override;
    // Where a drop at a local point goes: after row (0: before the first) at a level (1: the top),
    // or into the container row when the level is negative.
    void GetDragDestination(Point inLocalPt, SInt16& outRow, SInt16& outLevel) const;
    // The (parent, index) of the current drop position: index 0 is the start of the container,
    // -1 into the container itself.
    void* GetDropDestination(SInt32& outIndex) const;
    SInt16 GetDropRow() const { return mDropRow; }
    SInt16 GetDropLevel() const { return mDropLevel; }

    // The root of the next table made (a container shown in a window of its own).
    static void* sParent;
    // The table a drag was started from, while it runs.
    static CListOutlineTable* sDragSource;

protected:
    void HiliteCell(const STableCell& inCell, bool inHilite) override;
    void SelectionChanged() override;
    void DrawSelf() override;
    bool CanDrag() const override;
    void TrackDrag(const STableCell& inCell, const SMouseDownEvent& inMouseDown) override;
    void DrawRowBackground(TableIndexT inRow, const Rect& inRowRect) override;

private:
    void AddRows(LOutlineItem* inSuper, void* inParent);
    void OpenSelection(CommandT inCommand);
    // The list's contextual menu at a click: the commands that make no sense for the row
    // under it (or for none) are taken out, and so are those the source names.
    void ShowContextualMenu(const SMouseDownEvent& inMouseDown);
    void DrawDragDestination();

    RGBColor mShade;
    RGBColor mContainerShade;
    SInt16 mMenuID;
    CListData* mListData = nullptr;  // not owned
    void* mRoot;
    SInt8 mSelectionCache = -1;
    bool mRebuilding = false;
    SInt16 mDropRow = -1;
    SInt16 mDropLevel = -1;
    bool mDropShown = false;
    UInt32 mCursorCounter = 0;
};

// One row of a list table.
class CListOutlineItem : public LEditableOutlineItem, public LListener {
public:
    static constexpr MessageT msg_EditDone = 500000;

    CListOutlineItem(CListData* inData, void* inParent, SInt32 inIndex);
    ~CListOutlineItem() override;

    void* GetParent() const { return mParent; }
    SInt32 GetIndex() const { return mIndex; }
    void* GetElement() const { return mElement; }
    bool CanExpand() const override;
    // A container opens its own window; any other row is opened by the source.
    virtual void DoubleClickSelf(const EventRecord& inEvent);
    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    void DoubleClick(const STableCell& inCell, const SMouseDownEvent& inMouseDown,
                     const SOutlineDrawContents& inContents, bool inHitText) override;
    void StartInPlaceEdit(const STableCell& inCell) override;
    void StopInPlaceEdit() override;
    void DrawRowAdornments(const Rect& inRowRect) override;
    // Column 1 of a row with a check box draws it before the icon and text.
    void DrawCell(const STableCell& inCell, const SOutlineDrawContents& inContents) override;
    // The row's check box (the source's GetCheckboxValue): its value, -1 without one, with its
    // frame in the table's local coordinates and the message it sends (negative: disabled).
    SInt8 GetCheckbox(Rect& outFrame, SInt32& outMessage);

    // Set while the table deletes its rows for a rebuild: the source hears of no collapse.
    static bool sRemoveFlag;

protected:
    void GetDrawContentsSelf(const STableCell& inCell, SOutlineDrawContents& ioContents) override;
    void ExpandSelf() override;
    void CollapseSelf() override;

private:
    friend class CListOutlineTable;
    CListOutlineTable* Table() const;
    // Inserts this row's children (and theirs, when they are expanded).
    void AddChildren();

    void* mParent;
    void* mElement;
    SInt32 mIndex;
    CListData* mListData;
    SInt16 mEditColumn = 0;
    bool mTabbed = false;
};

void RegisterListTableClasses();
