#pragma once

// Outline tables: a view of rows and columns whose rows are items of a tree. A row that can
// expand shows a disclosure triangle in its first column, indented by its depth; expanding it
// asks the item for its sub-items (ExpandSelf inserts them), collapsing deletes them again.
// Rows are numbered from 1 in the order shown, columns from 1; cell (0, 0) is no cell.
//
// The table owns its items and draws them: each cell asks its item what to show
// (GetDrawContentsSelf: text, style, whether the cell shows the selection and can be edited
// in place). Selection is kept per row (several rows; a plain click selects one, Shift
// extends, Command toggles; a drag in empty space draws a marquee) or as one cell. Panes can
// be hosted in cells (the row checkboxes of list windows); they move with their rows.

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/LAttachment.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/graphics/IconSuite.h"
#include "platform/text/TextStyle.h"
#include "platform/views/LControl.h"
#include "platform/views/LEditField.h"
#include "platform/views/LView.h"
#include "platform/views/UTextDrawing.h"

class LOutlineItem;
class LEditableOutlineItem;

using TableIndexT = UInt32;

struct STableCell {
    TableIndexT row = 0;
    TableIndexT col = 0;
    bool IsNullCell() const { return row == 0 || col == 0; }
    friend bool operator==(const STableCell&, const STableCell&) = default;
};

inline constexpr SInt32 kOutlineIconSize = 16;

// What one cell shows; filled by the item for the cell, then laid out by the table.
struct SOutlineDrawContents {
    Rect ioCellBounds{};  // the cell's frame, in the table's local coordinates
    Rect prTextFrame{};   // where the text is drawn (set when prepared)
    std::u16string outTextString;
    TextStyle outTextTraits;  // starts as the theme's small system font
    SInt16 outTextJust = teFlushLeft;
    bool outShowSelection = false;  // the row's selection is shown as a highlight behind the text
    bool outCanDoInPlaceEdit = false;
    bool outDoTruncation = true;                          // a text wider than the cell ends in an ellipsis
    IconSuiteRef outIconSuite;                            // drawn before the text when set (16 x 16)
    IconTransformType outIconTransform = kTransformNone;  // selected is added for a selected row
    Rect prIconFrame{};                                   // where the icon is drawn (set when prepared)
};

class LOutlineTable : public LView {
public:
    enum class ESelection : uint8_t { Rows, SingleCell };

    LOutlineTable(PaneIDT inID, const Rect& inFrame, LView* inSuperView, ESelection inSelection = ESelection::Rows);
    ~LOutlineTable() override;  // deletes the items
    // "otab": "columns": [widths], "rowHeight" (default 18), "singleCell" (default false).
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // --- Columns and rows ---
    void InsertCols(TableIndexT inHowMany, TableIndexT inAfterCol, SInt32 inWidth);
    // Sets the widths of columns inFrom..inTo and redraws.
    void SetColWidth(SInt32 inWidth, TableIndexT inFrom, TableIndexT inTo);
    SInt32 GetColWidth(TableIndexT inCol) const;
    // Rows inserted later get the default height.
    void SetDefaultRowHeight(SInt32 inHeight) { mDefaultRowHeight = inHeight; }
    void SetRowHeight(SInt32 inHeight, TableIndexT inFrom, TableIndexT inTo);
    SInt32 GetRowHeight(TableIndexT inRow) const;
    TableIndexT CountRows() const { return TableIndexT(mRows.size()); }
    TableIndexT CountCols() const { return TableIndexT(mColWidths.size()); }
    // The horizontal space of one level of depth, and the space before the text of a
    // first-level row (room for the disclosure triangle).
    void SetLevelIndent(SInt32 inPixels) { mLevelIndent = inPixels; }
    SInt32 GetLevelIndent() const { return mLevelIndent; }
    SInt32 GetFirstLevelIndent() const { return kDisclosureWidth; }

    // --- Items ---
    // Inserts inItem under inSuperItem (null: a first-level row) after inAfterItem (null:
    // first among its siblings). The table owns it from now on. An item under a collapsed
    // item is kept but shows no row until the item above expands.
    void InsertItem(LOutlineItem* inItem, LOutlineItem* inSuperItem, LOutlineItem* inAfterItem,
                    ERedraw inRefresh = ERedraw::Yes, bool inAdjustImageSize = true);
    // Deletes the item and its sub-items.
    void RemoveItem(LOutlineItem* inItem, ERedraw inRefresh = ERedraw::Yes, bool inAdjustImageSize = true);
    // Deletes every item, last row first.
    void RemoveAllItems(ERedraw inRefresh = ERedraw::Yes);
    const std::vector<LOutlineItem*>& GetFirstLevelItems() const { return mFirstLevelItems; }
    LOutlineItem* FindItemForRow(TableIndexT inRow) const;
    TableIndexT FindRowForItem(const LOutlineItem* inItem) const;  // 0 when it shows no row

    // --- Geometry (local coordinates) ---
    bool GetCellHitBy(Point inLocalPt, STableCell& outCell) const;
    bool GetLocalCellRect(const STableCell& inCell, Rect& outRect) const;
    bool GetLocalRowRect(TableIndexT inRow, Rect& outRect) const;
    void ScrollCellIntoFrame(const STableCell& inCell);
    // The image becomes as large as the rows and columns.
    void AdjustImageSize(ERedraw inRefresh);
    void RefreshCell(const STableCell& inCell);
    void RefreshRow(TableIndexT inRow);

    // --- Selection ---
    ESelection GetSelectionMode() const { return mSelectionMode; }
    void SetSelectionMode(ESelection inMode);
    bool CellIsSelected(const STableCell& inCell) const;
    bool RowIsSelected(TableIndexT inRow) const;
    // Adds the cell (its row when rows are selected; in single-cell mode it replaces the selection).
    void SelectCell(const STableCell& inCell);
    void UnselectCell(const STableCell& inCell);
    void SelectAllCells();
    void UnselectAllCells();
    // Makes the cell's row (or the cell) the only selection.
    void SelectOnly(const STableCell& inCell);
    // The selected cell after ioCell in row order (from the start when ioCell is null); false at the end.
    bool GetNextSelectedCell(STableCell& ioCell) const;
    STableCell GetFirstSelectedCell() const;
    TableIndexT CountSelectedRows() const;

    // --- Hosted panes ---
    // The pane becomes a subpane of the table at inOffset from the cell's top-left and follows
    // the cell; it is deleted with its row.
    void HostPaneInCell(LPane* inPane, const STableCell& inCell, Point inOffset);
    LPane* GetHostedPane(const STableCell& inCell) const;

    void ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) override;

protected:
    friend class LOutlineItem;
    friend class LEditableOutlineItem;

    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;

    // Hooks.
    virtual void SelectionChanged() {}
    // A cell's highlight changes; the default redraws it.
    virtual void HiliteCell(const STableCell& inCell, bool inHilite);
    // A click on a row; the default selects by the modifier keys and passes the click to the item.
    virtual void ClickCell(const STableCell& inCell, const SMouseDownEvent& inMouseDown);
    // Whether a press on a selected row may start a drag, and the drag itself.
    virtual bool CanDrag() const { return false; }
    virtual void TrackDrag(const STableCell&, const SMouseDownEvent&) {}
    // A marquee point may be kept inside the table.
    virtual void ConstrainMouse(Point& ioLocalPt) const;
    virtual void DrawRowBackground(TableIndexT inRow, const Rect& inRowRect);

    void TrackMarquee(const SMouseDownEvent& inMouseDown);

    static constexpr SInt32 kDisclosureWidth = 16;

private:
    struct HostedPane {
        LPane* pane;
        LOutlineItem* item;
        TableIndexT col;
        Point offset;
    };

    void SetRowSelected(TableIndexT inRow, bool inSelected, TableIndexT inCol = 1);
    // The shown rows of the item's sub-items (and theirs), in order.
    void CollectShownSubItems(const LOutlineItem* inItem, std::vector<LOutlineItem*>& outRows) const;
    void ShowSubItems(LOutlineItem* inItem);
    size_t CountShownDescendants(const LOutlineItem* inItem) const;
    SInt32 RowTop(TableIndexT inRow) const;
    SInt32 ColLeft(TableIndexT inCol) const;
    void RowsChanged();
    void PlaceHostedPanes();
    void ForgetItem(LOutlineItem* inItem);
    bool DisclosureHit(const STableCell& inCell, Point inLocalPt) const;

    std::vector<LOutlineItem*> mFirstLevelItems;  // owned
    std::vector<LOutlineItem*> mRows;             // the items shown, in row order
    mutable std::vector<SInt32> mRowTops;         // cache, rebuilt when empty
    std::vector<SInt32> mColWidths;
    std::vector<HostedPane> mHostedPanes;
    SInt32 mDefaultRowHeight = 18;
    SInt32 mLevelIndent = 16;
    ESelection mSelectionMode;
    TableIndexT mSingleCol = 0;       // the selected column in single-cell mode
    LOutlineItem* mAnchor = nullptr;  // where Shift-clicks extend from
};

class LOutlineItem {
public:
    LOutlineItem();
    virtual ~LOutlineItem();  // deletes the sub-items
    LOutlineItem(const LOutlineItem&) = delete;
    LOutlineItem& operator=(const LOutlineItem&) = delete;

    LOutlineTable* GetOutlineTable() const { return mOutlineTable; }
    LOutlineItem* GetSuperItem() const { return mSuperItem; }
    const std::vector<LOutlineItem*>& GetSubItems() const { return mSubItems; }
    UInt32 GetIndentDepth() const;
    bool IsExpanded() const { return mExpanded; }
    bool IsSelected() const { return mSelected; }

    virtual bool CanExpand() const { return false; }
    // Shows the sub-items (ExpandSelf makes them); collapsing deletes them.
    void Expand();
    void Collapse();

    // What the cell shows: the reset contents (cell frame, default style), this item's
    // GetDrawContentsSelf, then the text frame laid out.
    void GetDrawContents(const STableCell& inCell, SOutlineDrawContents& outContents);
    virtual void DrawCell(const STableCell& inCell, const SOutlineDrawContents& inContents);
    // Behind the row's cells (shading); nothing by default.
    virtual void DrawRowAdornments(const Rect&) {}
    // Fills the row with a colour (for DrawRowAdornments).
    void ShadeRow(const RGBColor& inColor, const Rect& inRowRect);

    // A click without modifiers on a row already selected, released where it was pressed.
    virtual void SingleClick(const STableCell&, const SMouseDownEvent&, const SOutlineDrawContents&, bool) {}
    virtual void DoubleClick(const STableCell&, const SMouseDownEvent&, const SOutlineDrawContents&, bool) {}
    // Whether the marquee (local) touches the cell: by default its text frame.
    virtual bool CellHitByMarquee(const STableCell& inCell, const Rect& inMarquee);

protected:
    friend class LOutlineTable;

    virtual void GetDrawContentsSelf(const STableCell&, SOutlineDrawContents&) {}
    virtual void ExpandSelf() {}
    // Many sub-items are inserted fastest while the item counts as collapsed (each insert
    // then skips finding rows): an ExpandSelf may clear mExpanded, insert them, set it again
    // and call this once to give them their rows.
    void ShowInsertedSubItems();
    virtual void CollapseSelf() {}

    LOutlineTable* mOutlineTable = nullptr;
    LOutlineItem* mSuperItem = nullptr;
    std::vector<LOutlineItem*> mSubItems;  // owned
    SInt32 mRowHeight = 0;                 // set when the item gets its row
    bool mExpanded = false;
    bool mSelected = false;
};

class LInPlaceEditField;

// An item whose cells (those whose contents say so) can be edited in place: a click on the
// text of a cell of a row already selected opens a field over it; Return, Enter and Tab keep
// the text, Escape drops it, and so does moving the target elsewhere (which keeps it).
class LEditableOutlineItem : public LOutlineItem {
public:
    ~LEditableOutlineItem() override;

    virtual void StartInPlaceEdit(const STableCell& inCell);
    virtual void StopInPlaceEdit();
    // The field's limit of characters (0: none).
    virtual void ConfigureInPlaceEdit(const STableCell&, SInt32& outMaxChars) { outMaxChars = 255; }
    bool IsEditing() const;
    const STableCell& GetEditCell() const { return mEditCell; }
    LInPlaceEditField* GetEditField() const { return mEditField; }

    void SingleClick(const STableCell& inCell, const SMouseDownEvent& inMouseDown,
                     const SOutlineDrawContents& inContents, bool inHitText) override;

protected:
    LInPlaceEditField* mEditField = nullptr;  // a subpane of the table; kept hidden between edits
    STableCell mEditCell;
};

// The field of an in-place edit. It broadcasts every key (msg_KeyPress, the event) before
// handling it, and its value message (with itself) when an edit ends with the text kept.
class LInPlaceEditField : public LEditField, public LBroadcaster {
public:
    LInPlaceEditField(const Rect& inFrame, LView* inSuperView, LCommander* inSuper, LEditableOutlineItem* inItem);

    void SetValueMessage(MessageT inMessage) { mValueMessage = inMessage; }
    MessageT GetValueMessage() const { return mValueMessage; }
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    // Ends the edit: the text is announced when kept; the field hides and the target goes back.
    void EndEdit(bool inKeep);
    bool IsEditing() const { return mEditing; }
    void Begin() { mEditing = true; }

protected:
    void DontBeTarget() override;

private:
    LEditableOutlineItem* mItem;
    MessageT mValueMessage = msg_Nothing;
    bool mEditing = false;
    bool mLosingTarget = false;
    friend class LEditableOutlineItem;
};

// Moves the selection of an outline table with the arrow keys (Shift extends it); attached
// to the commander that takes the table's keys.
class LTableKeyAttachment : public LAttachment {
public:
    explicit LTableKeyAttachment(LOutlineTable* inTable);

protected:
    void ExecuteSelf(MessageT inMessage, void* ioParam) override;

private:
    LOutlineTable* mTable;
};
