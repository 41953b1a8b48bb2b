#pragma once

// COutlineTable: the simple outline table under the tables that edit short lists inside other
// windows (the form data window's three tables, and tables of settings panels). It has no data
// source: a subclass says how many rows there are (GetCount), makes the item of a row
// (AddRowSelf) and deletes what stands behind a row about to be removed (RemoveSelf). The base
// builds and rebuilds the rows, adds one, removes the selected ones (asking first when told to,
// as the delete setting says), copies the selected cells' text, moves the selection with the
// arrow keys, and scrolls a column header of its window (a CTableHeader) with it.
//
// It tells its owner, with its own pane id as the message and no data, after a click, after
// rows were removed and after AddRow selected a new row.
//
// COutlineItem and CEditableOutlineItem are the row bases (plain and editable in place): they
// say what text a cell holds (GetContent, which the copy uses).

#include <string>

#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LCommander.h"
#include "platform/framework/LListener.h"
#include "platform/views/LOutlineTable.h"

class COutlineTable : public LOutlineTable, public LCommander, public LListener, public LBroadcaster {
public:
    // inKeepMarquee: a marquee drawn in the table stays inside its width.
    COutlineTable(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper, bool inKeepMarquee);
    ~COutlineTable() override;

    void ListenToMessage(MessageT, void*) override {}
    // Inserts row inRow (made by AddRowSelf) after the row before it; with inSelect the new
    // row becomes the selection, is shown and the owner hears of it. Answers the item of the
    // row before (null for row 1).
    LOutlineItem* AddRow(TableIndexT inRow, bool inSelect);
    // Deletes every row and adds them again from GetCount, scrolled to the top.
    void UpdateAll();
    bool ManySelected() const { return CountSelectedRows() > 1; }
    bool IsSelected() const { return !GetFirstSelectedCell().IsNullCell(); }
    // Removes the selected rows; with inAsk the user confirms first (the delete setting decides
    // whether the dialog shows), and anything but OK removes nothing.
    void Remove(bool inAsk);
    // The text of the selected cells of columns inFirst..inLast: a tab between cells of one
    // row, a carriage return between rows.
    std::u16string GetSelection(TableIndexT inFirst, TableIndexT inLast) const;
    // Puts the text on the clipboard.
    static void ScrapCopy(const std::u16string& inText);

    // Hooks of the subclass.
    virtual SInt32 GetCount() { return 0; }
    virtual bool AddRowSelf(TableIndexT, LOutlineItem*, LOutlineItem*, bool) { return false; }
    virtual void RemoveSelf(const STableCell&) {}

    // Commander: Copy.
    bool ObeyCommand(CommandT inCommand, void* ioParam) override;
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    void Click(SMouseDownEvent& inMouseDown) override;
    void ScrollImageTo(SInt32 inLeftLocation, SInt32 inTopLocation, ERedraw inRefresh) override;
    bool WheelMoved(Point inPortPt, SInt32 inDeltaH, SInt32 inDeltaV) override;

    // The two row colours the subclass reads from its resource data.
    const RGBColor& GetRowColor(int inWhich) const { return mRowColors[inWhich & 1]; }
    void SetRowColors(const RGBColor& inColor) { mRowColors[0] = mRowColors[1] = inColor; }
    void SetRowColors(const RGBColor& inFirst, const RGBColor& inSecond) {
        mRowColors[0] = inFirst;
        mRowColors[1] = inSecond;
    }

protected:
    void FinishCreateSelf() override;
    void HiliteCell(const STableCell& inCell, bool inHilite) override;
    void DisableSelf() override;
    void ConstrainMouse(Point& ioLocalPt) const override;

private:
    RGBColor mRowColors[2] = {{0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF}};
    bool mKeepMarquee;
};

// The rows of a COutlineTable.
class COutlineItem : public LOutlineItem {
public:
    // The cell's text as the item shows it.
    virtual std::u16string GetContent(const STableCell& inCell);
};

class CEditableOutlineItem : public LEditableOutlineItem {
public:
    virtual std::u16string GetContent(const STableCell& inCell);
};
