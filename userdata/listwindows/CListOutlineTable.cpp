/*
 * Shows a CListData source as an outline and turns clicks, keys and commands into calls on that
 * source. Each row item stores a (parent, index) pair and asks the source for its text, icon and
 * state when they are needed. Commands go to the source first, and the table handles only those it
 * declines. A rebuild deletes all items and makes new ones, so code that calls the source in a
 * loop keeps pairs and looks the item up again. Two statics tie objects together: sParent gives a
 * new table its root, and sRemoveFlag silences rows that are being removed.
 */
#include "userdata/listwindows/CListOutlineTable.h"

#include <algorithm>

#include "browser/controls/CContextualMenu.h"
#include "browser/controls/ScrapTools.h"
#include "browser/dialogs/SheetWindow.h"
#include "browser/window/WindowTools.h"
#include "foundation/StringTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LEditField.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "platform/views/URegistrar.h"
#include "browser/toolbars/CStatusPanel.h"
#include "userdata/listwindows/CListWindow.h"

// The root for the next table to be constructed. A window is opened by its ID alone, so
// OpenChildWindow leaves the container here and the constructor picks it up.
void* CListOutlineTable::sParent = nullptr;
CListOutlineTable* CListOutlineTable::sDragSource = nullptr;
// While true, a collapsing row does not tell the source. Without it, clearing the table could mark
// open containers as collapsed, and the rebuild that follows would show them closed.
bool CListOutlineItem::sRemoveFlag = false;

// ---------------------------------------------------------------------------------------
// CListOutlineTable

CListOutlineTable::CListOutlineTable(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper,
                                     bool inSingleRow, const RGBColor& inContainerShade, const RGBColor& inShade,
                                     SInt16 inMenuID)
    : LOutlineTable(inID, inFrame, inSuperView, inSingleRow ? ESelection::SingleCell : ESelection::Rows),
      LCommander(inSuper),
      CDragAndDrop(inSuperView ? inSuperView->GetWindow() : nullptr, this),
      mShade(inShade),
      mContainerShade(inContainerShade),
      mMenuID(inMenuID),
      mRoot(sParent) {
    // Cleared at once so that a table made later starts at the top level and not in this
    // container.
    sParent = nullptr;
    SetLevelIndent(16);
    LCommander::AddAttachment(new LTableKeyAttachment(this));
    // The table takes the keys when its window comes to the front.
    if (inSuper) inSuper->SetLatentSub(this);
}

CListOutlineTable::~CListOutlineTable() {
    // The static must not keep pointing at a destroyed table.
    if (sDragSource == this) sDragSource = nullptr;
    CListOutlineItem::sRemoveFlag = true;  // rows going with the table tell the source nothing
    // Done here and not left to the base class, because each item's destructor broadcasts through
    // this object, which has to be a whole CListOutlineTable still.
    RemoveAllItems(ERedraw::No);
    CListOutlineItem::sRemoveFlag = false;
}

// "userCon" of 1 limits the selection to a single cell; with other values whole rows are selected.
// A shade that is not given is white, and a menu of 0 means no contextual menu.
LPane* CListOutlineTable::Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    auto* table =
        new CListOutlineTable(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                              inCommander, inData.GetInt("userCon", 0) == 1, inData.GetColor("shadeContainer", white),
                              inData.GetColor("shade", white), SInt16(inData.GetInt("menu", 0)));
    URegistrar::ApplyPaneData(*table, inData);
    return table;
}

void CListOutlineTable::SetListData(CListData* inData) {
    mListData = inData;
    if (!inData) return;
    // Columns are inserted only into a table that has none. The width of 150 is provisional: the
    // rebuild below replaces it with the source's widths.
    if (CountCols() == 0) InsertCols(TableIndexT(inData->CountColumns()), 0, 150);
    SetDefaultRowHeight(inData->GetRowHeight());
    if (CountRows() > 0) SetRowHeight(inData->GetRowHeight(), 1, CountRows());
    UpdateAllListData();
    inData->SetTable(this);
}

// Adds the rows of one container in index order, each after the one before it. A null inSuper
// makes them top-level rows.
void CListOutlineTable::AddRows(LOutlineItem* inSuper, void* inParent) {
    const SInt32 count = mListData->CountRowsInParent(inParent);
    LOutlineItem* previous = nullptr;
    for (SInt32 i = 1; i <= count; ++i) {
        auto* item = new CListOutlineItem(mListData, inParent, i);
        InsertItem(item, inSuper, previous, ERedraw::No, false);
        previous = item;
        // Comes after the insertion because expanding needs the item to be in a table. It adds the
        // children in turn, so all containers the source holds open are filled here.
        if (mListData->IsExpanded(inParent, i)) item->Expand();
    }
}

// Replaces all items by new ones read from the source. Item pointers held across this call are
// dead afterwards; only (parent, index) pairs can be used to find a row again.
void CListOutlineTable::UpdateAllListData() {
    // The calls below reach the source and the items, which may ask for a rebuild themselves. Such
    // a nested request is dropped, as it would delete the rows being added.
    if (mRebuilding || !mListData) return;
    mRebuilding = true;
    mSelectionCache = -1;
    CListOutlineItem::sRemoveFlag = true;
    RemoveAllItems(ERedraw::No);
    CListOutlineItem::sRemoveFlag = false;
    AddRows(nullptr, mRoot);
    // The order matters: the widths determine the image size, and the scroll position is then
    // limited by that size.
    UpdateCellDimensions();
    AdjustImageSize(ERedraw::No);
    // A rebuild with fewer rows must not leave the view scrolled past them.
    SPoint32 position;
    GetScrollPosition(position);
    // Asking for the present position is enough, since the override limits it. With 18-pixel rows
    // and a frame 300 high, going from 100 rows to 20 shrinks the image from 1800 to 360, and a
    // scroll position of 1500 becomes 60.
    ScrollImageTo(position.h, position.v, ERedraw::No);
    Refresh();
    mRebuilding = false;
}

void CListOutlineTable::UpdateCellDimensions() {
    if (!mListData) return;
    const SInt16 count = mListData->CountColumns();
    // A hidden column gets width 0 and is not removed, so table column p stays display position p.
    for (SInt16 p = 1; p <= count && TableIndexT(p) <= CountCols(); ++p)
        SetColWidth(mListData->GetColumnVisibility(p) ? mListData->GetColumnWidth(p) : 0, TableIndexT(p),
                    TableIndexT(p));
    Refresh();
}

// Looks through the rows the table has now, one by one, and returns false when none has this pair.
// The selection is then left as it was.
bool CListOutlineTable::Select(void* inParent, SInt32 inIndex) {
    for (TableIndexT r = 1; r <= CountRows(); ++r) {
        auto* item = static_cast<CListOutlineItem*>(FindItemForRow(r));
        if (item->GetParent() == inParent && item->GetIndex() == inIndex) {
            SelectOnly(STableCell{r, 1});
            ScrollCellIntoFrame(STableCell{r, 1});
            return true;
        }
    }
    return false;
}

void CListOutlineTable::RefreshElement(void* inParent, SInt32 inIndex) {
    for (TableIndexT r = 1; r <= CountRows(); ++r) {
        auto* item = static_cast<CListOutlineItem*>(FindItemForRow(r));
        if (item->GetParent() == inParent && item->GetIndex() == inIndex) {
            RefreshRow(r);
            return;
        }
    }
}

// The cache is -1 for unknown, 0 for no selection and 1 for some. SelectionChanged and a rebuild
// reset it, and the next call works it out again.
bool CListOutlineTable::HasSelection() {
    if (mSelectionCache < 0) mSelectionCache = GetFirstSelectedCell().IsNullCell() ? 0 : 1;
    return mSelectionCache == 1;
}

// Returns the pairs from the top row down. RemoveSelection relies on that order.
std::vector<ListRowRef> CListOutlineTable::GetSelectedRows() const {
    std::vector<ListRowRef> rows;
    for (TableIndexT r = 1; r <= CountRows(); ++r) {
        if (!RowIsSelected(r)) continue;
        auto* item = static_cast<CListOutlineItem*>(FindItemForRow(r));
        rows.push_back(ListRowRef{item->GetParent(), item->GetIndex()});
    }
    return rows;
}

// Without inForce the sDelete setting decides whether to ask: 0 does not ask, 1 asks when
// ManySelected says so, other values ask each time. Asking only puts up the sheet and removes
// nothing; the removal is left to a later call with inForce.
void CListOutlineTable::RemoveSelection(bool inForce) {
    if (!mListData || !HasSelection()) return;
    if (!inForce) {
        const UInt8 setting = Preferences::sDelete;
        const bool ask = setting == 0 ? false : setting == 1 ? ManySelected() : true;
        if (ask) {
            auto* window = dynamic_cast<CListWindow*>(mListData->GetWindow());
            // The sheet needs a list window to hang on. Without one nothing is removed.
            if (!window) return;
            window->ShowSheet(SheetWindow::Create(kRemoveConfirmSheet, window, kRemoveConfirmSheet));
            return;
        }
    }
    const std::vector<ListRowRef> rows = GetSelectedRows();
    // Goes from the last row to the first so that the indexes still waiting stay right. If rows 3
    // and 5 of a folder were removed in rising order, the old 5 would already be 4 when its turn
    // came. Selected children also go before their container. The first false ends the loop, and
    // the rebuild below shows whatever was removed until then.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (!mListData->Remove(it->parent, it->index, false)) break;
    UpdateAllListData();
}

// Writes one line for each selected row: the URL, a tab, the title and a carriage return. Without
// a title the tab is left out too, and without a URL the line starts with the tab.
void CListOutlineTable::ScrapCopy() {
    if (!mListData) return;
    std::string text;
    for (const ListRowRef& row : GetSelectedRows()) {
        const char* url = mListData->GetURL(row.parent, row.index);
        const char* title = mListData->GetTitle(row.parent, row.index);
        if (url) text += url;
        if (title) {
            text += '\t';
            text += title;
        }
        text += '\r';
    }
    if (!text.empty()) ScrapTools::PutText(text);
}

void CListOutlineTable::GetBackgroundColor(RGBColor& outColor, bool inContainer) const {
    outColor = inContainer ? mContainerShade : mShade;
}

void CListOutlineTable::DrawSelf() {
    LOutlineTable::DrawSelf();
    // Drawn after the rows so that the drop mark lies on top of them.
    if (mDropShown && mDropRow >= 0) DrawDragDestination();
}

void CListOutlineTable::DrawRowBackground(TableIndexT inRow, const Rect& inRowRect) {
    LOutlineTable::DrawRowBackground(inRow, inRowRect);
}

void CListOutlineTable::HiliteCell(const STableCell& inCell, bool inHilite) {
    LOutlineTable::HiliteCell(inCell, inHilite);
    // The status panel keeps the selected rows as (parent, index) pairs.
    auto* item = static_cast<CListOutlineItem*>(FindItemForRow(inCell.row));
    StatusSelection pair;
    if (item) pair = StatusSelection{reinterpret_cast<uintptr_t>(item->GetParent()), item->GetIndex()};
    BroadcastMessage(inHilite ? msg_ListRowHilite : msg_ListRowUnhilite, &pair);
}

void CListOutlineTable::SelectionChanged() {
    // Reset before the broadcast, so that a listener asking HasSelection gets the new state.
    mSelectionCache = -1;
    BroadcastMessage(msg_ListRowChanged, nullptr);
}

void CListOutlineTable::ScrollImageTo(SInt32 inLeftLocation, SInt32 inTopLocation, ERedraw inRefresh) {
    // Kept within the image: no scrolling past the last row or column.
    Rect frame;
    SDimension32 image;
    GetImageSize(image);
    if (CalcLocalFrameRect(frame)) {
        const SInt32 width = frame.right - frame.left, height = frame.bottom - frame.top;
        // If the image is narrower than the frame, the inner limit is negative and the outer max
        // makes it 0: an image of 200 in a frame of 300 gives -100, then 0. The next line does the
        // same for the height.
        inLeftLocation = std::max<SInt32>(0, std::min<SInt32>(inLeftLocation, image.width - width));
        inTopLocation = std::max<SInt32>(0, std::min<SInt32>(inTopLocation, image.height - height));
    }
    SPoint32 before;
    GetScrollPosition(before);
    LOutlineTable::ScrollImageTo(inLeftLocation, inTopLocation, inRefresh);
    // Measured from the limited position, so the header moves exactly as far as the table. At 40
    // with a limit of 60, a request for 100 sends 20. A purely vertical scroll sends nothing.
    SInt32 moved = inLeftLocation - before.h;
    if (moved != 0) BroadcastMessage(msg_ListScrolled, &moved);
}

// ScrollImageTo limits the sum, so the deltas need no check here. The wheel counts as handled even
// when the list is already at its end.
bool CListOutlineTable::WheelMoved(Point, SInt32 inDeltaH, SInt32 inDeltaV) {
    SPoint32 position;
    GetScrollPosition(position);
    ScrollImageTo(position.h + inDeltaH, position.v + inDeltaV, ERedraw::Yes);
    return true;
}

void CListOutlineTable::Click(SMouseDownEvent& inMouseDown) {
    // The table becomes the target of its window, so that keys and commands reach it.
    if (!IsTarget()) LCommander::SwitchTarget(this);
    inMouseDown.whereLocal = inMouseDown.wherePort;
    PortToLocalPoint(inMouseDown.whereLocal);
    // A table without a menu passes a Control-click on as an ordinary click.
    if (mMenuID != 0 && ((inMouseDown.macEvent.modifiers & controlKey) != 0 || CContextualMenu::ShouldShowMenu(true))) {
        ShowContextualMenu(inMouseDown);
        return;
    }
    // A row's check box switches at once and leaves the selection as it is; the source hears
    // its message with the new value.
    STableCell cell;
    Point local = inMouseDown.whereLocal;
    if (mListData && GetCellHitBy(local, cell) && cell.col == 1) {
        auto* item = static_cast<CListOutlineItem*>(FindItemForRow(cell.row));
        Rect box;
        SInt32 message = 0;
        const SInt8 value = item->GetCheckbox(box, message);
        if (value >= 0 && PtInRect(local, &box)) {
            // A negative message marks a disabled box. The click is still used up, so it neither
            // switches the box nor selects the row.
            if (message >= 0) {
                SInt32 now = value ? 0 : 1;
                // The box's message serves as the command. No rows are passed, and ioParam points
                // to the new value: 1 for a box that was off, 0 for one that was on.
                mListData->ObeyCommand(mRoot, nullptr, message, &now);
                RefreshRow(cell.row);
            }
            return;
        }
    }
    LOutlineTable::Click(inMouseDown);
}

// Builds the menu afresh for each click, so items can be taken out freely. It goes from the
// general to the special: items that do not fit the row, items the source does not want, stray
// separators, and then the source's own additions.
void CListOutlineTable::ShowContextualMenu(const SMouseDownEvent& inMouseDown) {
    std::unique_ptr<LMenu> menu;
    try {
        menu = std::make_unique<LMenu>(mMenuID);
    } catch (...) {
        // If the menu cannot be made, the click ends without one.
        return;
    }
    const auto removeCommand = [&menu](CommandT inCommand) {
        // An index of 0 means the command is not in the menu, so a command may be taken out twice
        // without effect.
        if (const SInt16 item = menu->IndexFromCommand(inCommand)) menu->RemoveItem(item);
    };
    // The row under the click becomes the selection unless it is part of it already.
    STableCell cell;
    Point local = inMouseDown.whereLocal;
    bool container = false;
    if (GetCellHitBy(local, cell)) {
        if (!RowIsSelected(cell.row)) {
            SelectOnly(STableCell{cell.row, 1});
            // Draws the new selection now, before the menu takes over the mouse.
            if (LWindow* window = GetWindow()) window->UpdatePort();
        }
        auto* item = static_cast<CListOutlineItem*>(FindItemForRow(cell.row));
        container = item->CanExpand();
        const bool hasURL = mListData && mListData->GetURL(item->GetParent(), item->GetIndex()) != nullptr;
        if (container) {
            removeCommand(cmd_ListOpenNew);
            // An expanded container keeps the collapse item and loses Open; a collapsed one keeps
            // Open and loses the collapse item.
            removeCommand(item->IsExpanded() ? cmd_ListOpen : cmd_ListToggleRow);
        }
        // A container with a URL loses the collapse item even when it is expanded.
        if (hasURL || !container) removeCommand(cmd_ListToggleRow);
    } else {
        for (CommandT command :
             {CommandT(cmd_ListOpenNew), CommandT(cmd_ListOpen), CommandT(cmd_ListToggleRow), cmd_Clear})
            removeCommand(command);
    }
    if (mListData) {
        // The source is told which call is the first, so it can start its list of commands over
        // for each menu. It has to answer 0 in the end, as nothing else stops the loop; a negative
        // answer removes nothing and goes on.
        for (bool first = true;; first = false) {
            const CommandT command = mListData->RemoveFromContextualMenu(container, HasSelection(), first);
            if (command == 0) break;
            if (command > 0) removeCommand(command);
        }
    }
    // Separators left at either end or next to each other say nothing.
    for (SInt16 i = menu->CountItems(); i >= 1; --i) {
        const bool separator = menu->GetItem(i)->IsSeparator();
        const bool edge = i == 1 || i == menu->CountItems();
        if (separator && (edge || menu->GetItem(i - 1)->IsSeparator())) menu->RemoveItem(i);
    }
    menu->UpdateCommandStatus();
    // The source may add its own items (a submenu made for this showing) and takes them back
    // after the choice is carried out.
    if (mListData) mListData->SetupMenu(menu.get());
    // A destructor does this so that FinishMenu runs on all ways out below, the early returns
    // included, and after the chosen command has been carried out.
    struct Finish {
        CListData* data;
        ~Finish() {
            if (data) data->FinishMenu();
        }
    } finish{mListData};
    Point global = inMouseDown.wherePort;
    if (LWindow* window = GetWindow()) window->PortToGlobalPoint(global);
    UInt32 kind = 0;
    SInt16 menuID = 0, index = 0;
    if (CContextualMenu::ShowMenu(menu.get(), global, kind, menuID, index) != noErr) return;
    if (kind == 3) {
        if (LCommander* top = LCommander::GetTopCommander()) top->ProcessCommand(cmd_ListHelp, nullptr);
        return;
    }
    if (kind != 1) return;
    if (menuID == mMenuID) {
        CommandT command = menu->CommandFromIndex(index);
        // The menu's number for collapsing is swapped for the one ObeyCommand acts on.
        if (command == cmd_ListToggleRow) command = cmd_ListCollapse;
        ProcessCommand(command, nullptr);
    } else {
        // A choice from another menu, such as a submenu the source added, goes out with the menu's
        // ID as the command and a pointer to the item number.
        SInt32 item = index;
        ProcessCommand(menuID, &item);
    }
}

void CListOutlineTable::MouseWithin(Point inPortPt, const EventRecord& inEvent) {
    LOutlineTable::MouseWithin(inPortPt, inEvent);
    // Only each fourth call looks up the row, which keeps the work small while the mouse moves.
    if (++mCursorCounter % 4 != 0) return;
    Point local = inPortPt;
    PortToLocalPoint(local);
    STableCell cell;
    const char* status = nullptr;
    if (mListData && GetCellHitBy(local, cell)) {
        auto* item = static_cast<CListOutlineItem*>(FindItemForRow(cell.row));
        status = mListData->GetStatus(item->GetParent(), item->GetIndex());
    }
    // Null is sent too, when there is no row or no URL, so listeners can drop the old text. The
    // text is good only until the source's next GetStatus, so a listener that keeps it has to copy
    // it.
    BroadcastMessage(msg_ListStatusText, const_cast<char*>(status));
}

bool CListOutlineTable::HandleKeyPress(const EventRecord& inKeyEvent) {
    if (!(inKeyEvent.modifiers & (cmdKey | controlKey))) {
        switch (inKeyEvent.message & charCodeMask) {
            case 0x08:  // Backspace
            case 0x7F:  // forward Delete
                // The keys go through ProcessCommand like the menu items, so the source can take
                // them over too. With Command or Control held they are left to the base class.
                return ProcessCommand(cmd_Clear, nullptr);
            case 0x03:  // Enter
            case 0x0D:  // Return
                return ProcessCommand(cmd_ListOpen, nullptr);
            default: break;
        }
    }
    return LCommander::HandleKeyPress(inKeyEvent);
}

void CListOutlineTable::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                          Str255 outName) {
    // If the source answers true, its result is final. Otherwise the table settles the commands it
    // knows and passes the rest up the chain.
    if (mListData &&
        mListData->FindCommandStatus(mRoot, HasSelection(), inCommand, outEnabled, outUsesMark, outMark, outName))
        return;
    switch (inCommand) {
        case cmd_ListSaveAs: outEnabled = mListData != nullptr && mListData->CanSave(); return;
        // A list is not printed: the printer lays out documents, not tables, so the item is
        // grey rather than offered and doing nothing.
        case cmd_ListPrint: outEnabled = false; return;
        case cmd_Cut:
        case cmd_Copy:
        case cmd_Clear: outEnabled = HasSelection(); return;
        case cmd_SelectAll: outEnabled = CountRows() > 0; return;
        default: LCommander::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
    }
}

bool CListOutlineTable::ObeyCommand(CommandT inCommand, void* ioParam) {
    if (mListData) {
        // The source sees each command before the table does, Cut and Clear included, and its true
        // ends the matter. Having no selection is passed as null, not as an empty vector.
        const std::vector<ListRowRef> rows = GetSelectedRows();
        if (mListData->ObeyCommand(mRoot, rows.empty() ? nullptr : &rows, inCommand, ioParam)) return true;
    }
    switch (inCommand) {
        case cmd_Clear: RemoveSelection(false); return true;
        case cmd_Cut:
            // Copies first, while the rows can still be read. If the removal then asks with a
            // sheet, the text is already on the clipboard whatever the answer.
            ScrapCopy();
            RemoveSelection(false);
            return true;
        case cmd_Copy: ScrapCopy(); return true;
        case cmd_SelectAll: SelectAllCells(); return true;
        case cmd_ListSaveAs:
            if (mListData) mListData->Save(mRoot);
            return true;
        case cmd_ListCollapse:
            // Runs from the bottom because collapsing a row takes away rows below it and leaves
            // the numbers of those above unchanged.
            for (TableIndexT r = CountRows(); r >= 1; --r)
                if (RowIsSelected(r)) FindItemForRow(r)->Collapse();
            return true;
        case cmd_ListOpen:
        case cmd_ListOpenNew: {
            if (!mListData) break;
            bool enabled = false, usesMark = false;
            UInt16 mark = 0;
            Str255 name = {0};
            // Opening needs the source to know the command and to enable it. Otherwise, or without
            // a selection, the command goes up the chain.
            const bool handled =
                mListData->FindCommandStatus(mRoot, true, inCommand, enabled, usesMark, mark, name) && enabled;
            if (!HasSelection() || !handled) break;
            OpenSelection(inCommand);
            return true;
        }
        default: break;
    }
    return LCommander::ObeyCommand(inCommand, ioParam);
}

// Opens the selected rows in row order, between one OpenStarted and one OpenFinished. Containers
// are expanded in place, whereas DoubleClick opens them in windows of their own.
void CListOutlineTable::OpenSelection(CommandT inCommand) {
    std::vector<CListOutlineItem*> items;
    for (TableIndexT r = 1; r <= CountRows(); ++r)
        if (RowIsSelected(r)) items.push_back(static_cast<CListOutlineItem*>(FindItemForRow(r)));
    // The item pointers are collected before this call and turned into pairs before the first
    // open, after which they may be dead.
    mListData->OpenStarted();
    EventRecord event{};
    event.what = mouseDown;
    event.modifiers = inCommand == cmd_ListOpenNew ? cmdKey : 0;
    // Rows are rebuilt when an open changes the store: each row is found again by its pair.
    std::vector<std::pair<ListRowRef, bool>> rows;
    for (CListOutlineItem* item : items)
        rows.push_back({ListRowRef{item->GetParent(), item->GetIndex()}, item->CanExpand()});
    for (const auto& [row, container] : rows) {
        if (container) {
            for (TableIndexT r = 1; r <= CountRows(); ++r) {
                auto* item = static_cast<CListOutlineItem*>(FindItemForRow(r));
                if (item->GetParent() == row.parent && item->GetIndex() == row.index) {
                    item->Expand();
                    break;
                }
            }
        } else {
            mListData->Open(row.parent, row.index, event);
            // The first opened row gets the command's own modifiers and the later ones get cmdKey
            // as well. For cmd_ListOpen with three plain rows that is 0, cmdKey, cmdKey.
            event.modifiers |= cmdKey;
        }
    }
    mListData->OpenFinished();
}

// Acts on all selected rows, not just the one clicked. As in OpenSelection, the rows are copied
// out first and each container is looked up again by its pair.
void CListOutlineTable::DoubleClick(const SMouseDownEvent& inMouseDown) {
    if (!mListData) return;
    struct Triple {
        void* parent;
        SInt32 index;
        bool container;
    };
    std::vector<Triple> rows;
    for (TableIndexT r = 1; r <= CountRows(); ++r) {
        if (!RowIsSelected(r)) continue;
        auto* item = static_cast<CListOutlineItem*>(FindItemForRow(r));
        rows.push_back(Triple{item->GetParent(), item->GetIndex(), item->CanExpand()});
    }
    mListData->OpenStarted();
    EventRecord event = inMouseDown.macEvent;
    for (const Triple& row : rows) {
        if (row.container) {
            for (TableIndexT r = 1; r <= CountRows(); ++r) {
                auto* item = static_cast<CListOutlineItem*>(FindItemForRow(r));
                if (item->GetParent() == row.parent && item->GetIndex() == row.index) {
                    item->DoubleClickSelf(event);
                    // Leaves the search at once, because the double click may have changed the
                    // rows and the item may be gone.
                    break;
                }
            }
        } else {
            mListData->Open(row.parent, row.index, event);
            event.modifiers |= cmdKey;
        }
    }
    mListData->OpenFinished();
    const EventModifiers mods = event.modifiers;
    if ((mods & optionKey) && !(mods & (cmdKey | shiftKey | controlKey)))
        if (LWindow* window = GetWindow()) window->AttemptClose();
}

// Shows a container in a window of its own. An ID of 0 means the source has no such windows. A
// window already showing the same element comes to the front, and CanOpenChildWindow is asked only
// when a new one is needed.
void CListOutlineTable::OpenChildWindow(void* inParent, SInt32 inIndex, const EventRecord&) {
    if (!mListData) return;
    const SInt16 id = mListData->GetWindowID();
    if (id == 0) return;
    void* element = mListData->GetDataPtr(inParent, inIndex);
    if (CListWindow* open = CListWindow::FindWindow(id, element)) {
        open->Select();
        return;
    }
    if (!mListData->CanOpenChildWindow()) return;
    const char* title = mListData->GetTitle(inParent, inIndex);
    // The title's characters belong to the source, so they are copied before the window opens.
    const std::string rowTitle = title ? title : "";
    // Set just before the window is built, so that its table takes this container as root. It is
    // cleared afterwards as well: if no table was made, the next one anywhere would take it.
    sParent = element;
    LWindow* window = WindowTools::Open(id, nullptr);
    sParent = nullptr;
    if (window && !rowTitle.empty()) window->SetDescriptor(window->GetDescriptor() + " (" + rowTitle + ")");
}

// Messages from controls the table listens to reach the source as commands, without rows. Whether
// the source took one is not looked at.
void CListOutlineTable::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (mListData) mListData->ObeyCommand(mRoot, nullptr, inMessage, ioParam);
}

// ---------------------------------------------------------------------------------------
// CListOutlineItem

CListOutlineItem::CListOutlineItem(CListData* inData, void* inParent, SInt32 inIndex)
    : mParent(inParent),
      mElement(inData ? inData->GetDataPtr(inParent, inIndex) : nullptr),
      mIndex(inIndex),
      mListData(inData) {}

// Sends the unhilite for each row, selected or not, so a listener that collects selected pairs is
// not left with one for a row that is gone.
CListOutlineItem::~CListOutlineItem() {
    if (CListOutlineTable* table = Table()) {
        StatusSelection pair{reinterpret_cast<uintptr_t>(mParent), mIndex};
        table->BroadcastMessage(msg_ListRowUnhilite, &pair);
    }
}

// The cast holds as long as these items are inserted only into a CListOutlineTable.
CListOutlineTable* CListOutlineItem::Table() const { return static_cast<CListOutlineTable*>(mOutlineTable); }

bool CListOutlineItem::CanExpand() const { return mListData && mListData->CanExpand(mParent, mIndex); }

void CListOutlineItem::GetDrawContentsSelf(const STableCell& inCell, SOutlineDrawContents& ioContents) {
    if (!mListData) return;
    ioContents.outShowSelection = inCell.col == 1;
    // Set before GetDataTextTraits, so the source can still change the bold of a container.
    if (CanExpand()) ioContents.outTextTraits.bold = true;
    bool editable = false;
    const UInt32 row = mOutlineTable ? mOutlineTable->FindRowForItem(this) : 0;
    mListData->GetData(mParent, mIndex, SInt16(inCell.col), row, ioContents.outTextString, editable);
    ioContents.outCanDoInPlaceEdit = editable;
    mListData->GetDataTextTraits(mParent, mIndex, SInt16(inCell.col), row, ioContents.outTextTraits);
    mListData->DrawCellData(mParent, mIndex, SInt16(inCell.col), row, ioContents.ioCellBounds);
    // A null icon leaves what ioContents already had.
    if (IconSuiteRef icon = mListData->GetIcon(mParent, mIndex, SInt16(inCell.col), row))
        ioContents.outIconSuite = icon;
}

void CListOutlineItem::DrawRowAdornments(const Rect& inRowRect) {
    if (!mListData || !mListData->ShadeRow() || !Table()) return;
    RGBColor colour{0xFFFF, 0xFFFF, 0xFFFF};
    Table()->GetBackgroundColor(colour, CanExpand());
    ShadeRow(colour, inRowRect);
}

namespace {

// A box of 14 pixels and a gap of 4 make up the 18 by which the icon and text move right.
constexpr SInt16 kCheckboxSize = 14, kCheckboxSpace = 18;

}  // namespace

// Gives the value of the box and its frame, or -1 for a row without one. DrawCell and the table's
// Click both take the frame from here, so the box is hit exactly where it is drawn.
SInt8 CListOutlineItem::GetCheckbox(Rect& outFrame, SInt32& outMessage) {
    outMessage = 0;
    if (!mListData) return -1;
    const SInt8 value = mListData->GetCheckboxValue(mParent, mIndex, outMessage);
    if (value < 0 || !mOutlineTable) return -1;
    SOutlineDrawContents contents;
    GetDrawContents(STableCell{mOutlineTable->FindRowForItem(this), 1}, contents);
    // The box takes the place of the icon, or of the text in a row without one; DrawCell moves
    // those aside.
    const SInt16 left = SInt16(contents.outIconSuite ? contents.prIconFrame.left : contents.prTextFrame.left);
    const Rect& cell = contents.ioCellBounds;
    // Centres the box in the row: with a top of 36 and a height of 18, it runs from 38 to 52.
    const SInt16 top = SInt16(cell.top + (cell.bottom - cell.top - kCheckboxSize) / 2);
    outFrame = Rect{top, left, SInt16(top + kCheckboxSize), SInt16(left + kCheckboxSize)};
    return value;
}

void CListOutlineItem::DrawCell(const STableCell& inCell, const SOutlineDrawContents& inContents) {
    Rect box;
    SInt32 message = 0;
    const SInt8 value = inCell.col == 1 ? GetCheckbox(box, message) : -1;
    if (value < 0) {
        LEditableOutlineItem::DrawCell(inCell, inContents);
        return;
    }
    ThemeButtonDrawInfo info;
    info.state = message < 0 || !mOutlineTable->IsActive() ? kThemeStateInactive : kThemeStateActive;
    info.value = value ? kThemeButtonOn : kThemeButtonOff;
    DrawThemeButton(&box, kThemeCheckBox, &info, nullptr, nullptr, nullptr, 0);
    SOutlineDrawContents shifted = inContents;
    shifted.prIconFrame.left += kCheckboxSpace;
    shifted.prIconFrame.right += kCheckboxSpace;
    // Stops at the right edge, so a narrow column gives an empty text frame, not a reversed one:
    // left 20 and right 30 become 30 and 30.
    shifted.prTextFrame.left = std::min<SInt32>(shifted.prTextFrame.left + kCheckboxSpace, shifted.prTextFrame.right);
    LEditableOutlineItem::DrawCell(inCell, shifted);
}

// The children's parent is mElement, the pointer the source gave for this row, and not mParent,
// which is the container this row itself lies in.
void CListOutlineItem::AddChildren() {
    CListOutlineTable* table = Table();
    const SInt32 count = mListData->CountRowsInParent(mElement);
    LOutlineItem* previous = nullptr;
    for (SInt32 i = 1; i <= count; ++i) {
        auto* item = new CListOutlineItem(mListData, mElement, i);
        table->InsertItem(item, this, previous, ERedraw::No, false);
        previous = item;
        if (mListData->IsExpanded(mElement, i) && item->CanExpand()) {
            item->AddChildren();  // shown with this row's children, not one by one
            // Set after the nested children are in, so they too are inserted while their row
            // counts as collapsed.
            item->mExpanded = true;
        }
    }
}

void CListOutlineItem::ExpandSelf() {
    if (!mListData || !CanExpand()) return;
    // A container is shown either inline or in a window of its own.
    if (CListWindow* window = CListWindow::FindWindow(mListData->GetWindowID(), mElement)) window->AttemptClose();
    // Rows the source already holds open come through here during a rebuild, and it is not told
    // again.
    if (!mListData->IsExpanded(mParent, mIndex)) mListData->Expand(mParent, mIndex);
    // The children are inserted while the row counts as collapsed, then shown at once.
    mExpanded = false;
    AddChildren();
    mExpanded = true;
    ShowInsertedSubItems();
}

void CListOutlineItem::CollapseSelf() {
    if (!sRemoveFlag && mListData) mListData->Collapse(mParent, mIndex);
}

void CListOutlineItem::DoubleClick(const STableCell&, const SMouseDownEvent& inMouseDown, const SOutlineDrawContents&,
                                   bool) {
    // The table handles it so that the whole selection opens. Nothing may follow this call, since
    // opening can rebuild the rows and delete this item.
    if (CListOutlineTable* table = Table()) table->DoubleClick(inMouseDown);
}

void CListOutlineItem::DoubleClickSelf(const EventRecord& inEvent) {
    CListOutlineTable* table = Table();
    if (!table || !mListData) return;
    if (!CanExpand()) {
        mListData->Open(mParent, mIndex, inEvent);
        return;
    }
    // A container without a window of its own does nothing on a double click.
    if (mListData->GetWindowID() == 0) return;
    // The pair is copied because collapsing calls the source, and a rebuild from there would
    // delete this item.
    void* parent = mParent;
    const SInt32 index = mIndex;
    // Collapsed first, so that the container is not shown inline and in its own window at once.
    if (IsExpanded()) Collapse();
    table->OpenChildWindow(parent, index, inEvent);
}

void CListOutlineItem::StartInPlaceEdit(const STableCell& inCell) {
    if (mOutlineTable) mOutlineTable->ScrollCellIntoFrame(inCell);
    // The message that ends the edit does not name the column, so it is kept here for Set.
    mEditColumn = SInt16(inCell.col);
    mTabbed = false;
    LEditableOutlineItem::StartInPlaceEdit(inCell);
    // The field exists only after the base class has started the edit, so the listener is added
    // here.
    if (LInPlaceEditField* field = GetEditField()) {
        field->AddListener(this);
        field->SetValueMessage(msg_EditDone);
    }
}

// Passes the edited text to the source and notes a Tab. Moving to the next cell waits for
// StopInPlaceEdit, when this edit is over.
void CListOutlineItem::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (inMessage == msg_EditDone && mListData) {
        auto* field = static_cast<LInPlaceEditField*>(ioParam);
        mListData->Set(mParent, mIndex, mEditColumn, field->GetText());
    } else if (inMessage == msg_KeyPress && ioParam) {
        const auto* event = static_cast<const EventRecord*>(ioParam);
        if ((event->message & charCodeMask) == 0x09) mTabbed = true;
    }
}

void CListOutlineItem::StopInPlaceEdit() {
    const bool tabbed = mTabbed;
    mTabbed = false;
    // Read before the base class ends the edit, as the cell belongs to the edit under way.
    const STableCell edited = GetEditCell();
    LEditableOutlineItem::StopInPlaceEdit();
    if (!tabbed || !mOutlineTable || edited.IsNullCell()) return;
    // Tab moves on to the next cell, in table order, that can be edited.
    LOutlineTable* table = mOutlineTable;
    STableCell cell = edited;
    for (;;) {
        // Steps right, then to the first column of the next row: with 3 columns, row 2 column 3
        // leads to row 3 column 1. After the last row the search ends without a new edit.
        if (++cell.col > table->CountCols()) {
            cell.col = 1;
            if (++cell.row > table->CountRows()) return;
        }
        auto* item = dynamic_cast<CListOutlineItem*>(table->FindItemForRow(cell.row));
        // A width of 0 marks a hidden column, where an edit field could not be seen.
        if (!item || table->GetColWidth(cell.col) == 0) continue;
        SOutlineDrawContents contents;
        item->GetDrawContents(cell, contents);
        if (!contents.outCanDoInPlaceEdit) continue;
        table->SelectOnly(cell);
        item->StartInPlaceEdit(cell);
        return;
    }
}

// Has to run before a window with a table of this class is built from its description.
void RegisterListTableClasses() { URegistrar::RegisterClass("LsTb", &CListOutlineTable::Create); }
