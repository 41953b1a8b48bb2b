/*
 * Keeps a row of column buttons in step with a CListData source and turns presses on them into
 * changes of width, order, visibility or sort column. A button only classifies a press and
 * broadcasts it. The header, which listens to its buttons, tracks the mouse, writes the result to
 * the source, lays the buttons out again from the source and then broadcasts, so listeners find
 * the source already changed. mButtons is in display order and has to match the source's column
 * order, because one position indexes both. FinishCreateSelf has to collect the buttons before
 * SetListData can put them in that order.
 */
#include "userdata/listwindows/CListHeader.h"

#include <algorithm>

#include "browser/controls/CContextualMenu.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"
#include "userdata/listwindows/CListData.h"

namespace {

// Show All Columns has this number and natural column c has 1000 + c, so 1003 stands for column 3.
// cmd_ListOpen has the same value, but the two do not meet: ShowColumnMenu handles the choice
// itself and sends no command on.
constexpr CommandT kShowAllColumns = 1000;
// Pixels within which a press counts as on an edge. For a right edge at 200, TrackResize accepts
// 198 to 202, as both its comparisons are strict.
constexpr SInt32 kEdgeSlop = 3;

SInt32 Width(const LPane* inPane) {
    const Rect& frame = inPane->GetFrameInSuper();
    return frame.right - frame.left;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CListHeader

CListHeader::CListHeader(PaneIDT inID, const Rect& inFrame, LView* inSuperView, SInt16 inColumnMenu)
    : LView(inID, inFrame, inSuperView), mColumnMenu(inColumnMenu) {}

LPane* CListHeader::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* header = new CListHeader(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                   SInt16(inData.GetInt("columnMenu", 0)));
    URegistrar::ApplyPaneData(*header, inData);
    return header;
}

// The order of the subpanes becomes the natural column order, with the filler expected last.
// Subpanes of other classes stay in the view but take no part in the layout.
void CListHeader::FinishCreateSelf() {
    for (LPane* pane : GetSubPanes()) {
        auto* button = dynamic_cast<CListHeaderButton*>(pane);
        if (!button) continue;
        mButtons.push_back(button);
        button->AddListener(this);
        // A button away from the header's left end also resizes at its left edge. That press
        // belongs to the column before it, which TrackResize finds by position.
        if (button->IsResizable()) button->SetResizeEdges(button->GetFrameInSuper().left > 0, true);
    }
}

// Takes mButtons to be in the natural order FinishCreateSelf left it in. A null source detaches
// the header: the buttons stay where they are, and tracking, layout and the column menu do
// nothing.
void CListHeader::SetListData(CListData* inData) {
    mListData = inData;
    if (!inData) return;
    // The resource holds the buttons in natural column order; position i shows the button of
    // the column the source puts there. The filler stays last.
    const SInt16 count = std::min<SInt16>(inData->CountColumns(), SInt16(mButtons.size()));
    // The copy is needed because mButtons is overwritten while it is being read. If the source
    // answers 3, 1, 2 for positions 1 to 3, buttons A B C become C A B.
    std::vector<CListHeaderButton*> natural(mButtons.begin(), mButtons.begin() + count);
    for (SInt16 p = 1; p <= count; ++p) {
        const SInt16 column = inData->GetColumnPosition(p);
        // A column number outside 1 to count leaves the button of that position as it was.
        if (column >= 1 && column <= count) mButtons[size_t(p - 1)] = natural[size_t(column - 1)];
    }
    UpdateButtonPositions();
}

void CListHeader::UpdateButtonPositions() {
    if (!mListData) return;
    // The source may have more columns than there are buttons, or fewer, so that no position may
    // index past either.
    const SInt16 count = std::min<SInt16>(mListData->CountColumns(), SInt16(mButtons.size()));
    SInt32 x = 0;
    bool first = true;
    for (SInt16 p = 1; p <= count; ++p) {
        CListHeaderButton* button = mButtons[size_t(p - 1)];
        if (!mListData->GetColumnVisibility(p)) {
            button->Hide();
            continue;
        }
        button->Show();
        const SInt32 w = mListData->GetColumnWidth(p);
        const Rect& frame = button->GetFrameInSuper();
        if (first) {
            x = frame.left;
            first = false;
        } else {
            button->MoveBy(x - frame.left, 0, ERedraw::No);
        }
        if (Width(button) != w) button->ResizeFrameBy(w - Width(button), 0, ERedraw::No);
        // With a start of 0 and widths of 150 and 80, the next two visible buttons go to 150 and
        // 230. A hidden column has left the loop before this and takes no room.
        x += w;
    }
    // A button beyond the source's columns is the filler. It is moved up against the last visible
    // column but keeps its width.
    if (size_t(count) < mButtons.size()) {
        CListHeaderButton* filler = mButtons.back();
        filler->MoveBy(x - filler->GetFrameInSuper().left, 0, ERedraw::No);
    }
    // The moves above do not redraw, so one refresh here covers the whole new layout.
    Refresh();
}

// Gives the 1-based display position, or 0 for null or a button not in the list. Callers have to
// rule out 0 before using it as an index.
SInt16 CListHeader::PositionOf(const CListHeaderButton* inButton) const {
    const auto it = std::find(mButtons.begin(), mButtons.end(), inButton);
    return it == mButtons.end() ? 0 : SInt16(it - mButtons.begin() + 1);
}

// What ioParam points to depends on the message: the mouse event for a resize or the menu, the
// button itself for a click, a bool to fill in for the menu question, and the distance scrolled
// for 4213.
void CListHeader::ListenToMessage(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
        case msg_ListHeaderResize: TrackResize(*static_cast<const SMouseDownEvent*>(ioParam)); break;
        case msg_ListHeaderClick: TrackClick(static_cast<CListHeaderButton*>(ioParam), false); break;
        case msg_ListHeaderModifiedClick: TrackClick(static_cast<CListHeaderButton*>(ioParam), true); break;
        case msg_ListHeaderHasMenu: *static_cast<bool*>(ioParam) = mColumnMenu > 0; break;
        case msg_ListHeaderMenu: ShowColumnMenu(*static_cast<const SMouseDownEvent*>(ioParam)); break;
        case msg_ListScrolled: {
            // The buttons stay above their columns.
            const SInt32 amount = *static_cast<const SInt32*>(ioParam);
            SPoint32 position;
            GetScrollPosition(position);
            // The table sends a difference, not a position, so it is added to the header's own
            // offset. The vertical offset stays 0.
            ScrollImageTo(position.h + amount, 0, ERedraw::Yes);
            break;
        }
        default: break;
    }
}

// The message carries no button, and the press may have been on the left edge of the next one. The
// column is therefore found by the right edge near the press.
void CListHeader::TrackResize(const SMouseDownEvent& inEvent) {
    LWindow* window = GetWindow();
    if (!mListData || !window) return;
    Point local = inEvent.wherePort;
    PortToLocalPoint(local);
    CListHeaderButton* target = nullptr;
    // The loop runs to the end, so when two right edges are within reach the later one in display
    // order wins.
    for (CListHeaderButton* button : mButtons) {
        const Rect& frame = button->GetFrameInSuper();
        if (button->IsResizable() && button->IsVisible() && frame.right - kEdgeSlop < local.h &&
            local.h < frame.right + kEdgeSlop)
            target = button;
    }
    const SInt16 position = PositionOf(target);
    // Position 0 means no edge was near. A position above the source's count is the filler, which
    // has no width to store.
    if (!target || position < 1 || position > mListData->CountColumns()) return;
    SInt32 lastH = local.h;
    UEventLoop::TrackMouse(*window, inEvent.wherePort, [&](Point inPort) {
        Point now = inPort;
        PortToLocalPoint(now);
        SInt32 dx = now.h - lastH;
        const Rect& frame = target->GetFrameInSuper();
        const SInt32 width = frame.right - frame.left;
        // At width 60 and minimum 48, a move of -20 is cut to -12. A column already narrower than
        // its minimum gives 0 instead of jumping wider, because of the min with 0.
        if (width + dx < target->GetMinWidth()) dx = std::min<SInt32>(0, target->GetMinWidth() - width);
        if (dx == 0) return;
        // Advances by the distance applied, not by the mouse's. After the cut from -20 to -12 the
        // reference lies 8 pixels right of the mouse, and the column grows again only once the
        // mouse has come back past it.
        lastH += dx;
        // The source has to have the new width first: the layout on the next line and the
        // listeners of 4211 read it from there.
        mListData->SetColumnWidth(position, SInt16(width + dx));
        UpdateButtonPositions();
        BroadcastMessage(msg_ListColumnWidth, nullptr);
        window->UpdatePort();
    });
}

// One press ends as a sort, a move or nothing. It starts as a possible sort where the setting or a
// modifier allows it, and turning into a move rules the sort out for the rest of the press.
void CListHeader::TrackClick(CListHeaderButton* inButton, bool inModified) {
    LWindow* window = GetWindow();
    if (!inButton || !window || !mListData) return;
    bool sorting = inModified || Preferences::sSortOnlyWithModifierKey == 0;
    if (inButton->IsSortButton()) inButton->SetPressed(true);
    window->UpdatePort();
    bool moving = false;
    const Point start = inButton->GetClickPort();
    Point last = start;
    bool inside = true;
    const Point release = UEventLoop::TrackMouse(*window, start, [&](Point inPort) {
        inside = inButton->PointIsInFrame(inPort.h, inPort.v);
        // While the press may still sort, a drag can begin only inside the button. When it cannot
        // sort, it may also begin outside.
        if (!moving && std::abs(inPort.h - last.h) > 2 && (inside || !sorting) && inButton->IsMovable()) {
            moving = true;
            sorting = false;
            inButton->SetPressed(false);
        }
        if (sorting) inButton->SetPressed(inside && inButton->IsSortButton());
        last = inPort;
        window->UpdatePort();
    });
    // The release point decides, not the last point the tracking callback saw.
    inside = inButton->PointIsInFrame(release.h, release.v);
    inButton->SetPressed(false);
    Refresh();
    const SInt16 from = PositionOf(inButton);
    if (sorting && inside && inButton->IsSortButton()) {
        // Listeners get a pointer to this local, so it is good only during the broadcast.
        SInt32 position = from;
        BroadcastMessage(msg_ListSort, &position);
        return;
    }
    if (!moving || !inButton->IsMovable()) return;
    // The button lands where another movable, visible button is.
    CListHeaderButton* onto = nullptr;
    for (CListHeaderButton* button : mButtons)
        if (button != inButton && button->IsVisible() && button->IsMovable() &&
            button->PointIsInFrame(release.h, release.v))
            onto = button;
    const SInt16 to = PositionOf(onto);
    if (!onto || to < 1 || to > mListData->CountColumns() || from > mListData->CountColumns()) return;
    // Erasing first and inserting at to - 1 puts the button at position to in both directions. In
    // A B C D, moving 1 to 3 gives B C A D, and moving 4 to 2 gives A D B C. MoveColumn has to
    // reorder the source in the same way, or buttons and columns part.
    mButtons.erase(mButtons.begin() + (from - 1));
    mButtons.insert(mButtons.begin() + (to - 1), inButton);
    // Comes before the layout, which asks the source for width and visibility by the new
    // positions.
    mListData->MoveColumn(from, to);
    UpdateButtonPositions();
    BroadcastMessage(msg_ListColumnMoved, nullptr);
}

void CListHeader::ShowColumnMenu(const SMouseDownEvent& inEvent) {
    if (mColumnMenu <= 0 || !mListData) return;
    // The menu lists the columns by their buttons' titles, in natural order.
    LMenu menu(mColumnMenu, "");
    menu.InsertItem(SMenuItem{"Show All Columns", kShowAllColumns}, 0);
    menu.InsertItem(SMenuItem{"-"}, 1);
    const SInt16 count = mListData->CountColumns();
    for (SInt16 c = 1; c <= count; ++c) {
        std::string title;
        // The buttons are in display order and c is a natural column, so the position showing c
        // has to be searched for. Without a button or a title the item reads "Column 3" and so on.
        for (SInt16 p = 1; p <= count && size_t(p) <= mButtons.size(); ++p)
            if (mListData->GetColumnPosition(p) == c) title = mButtons[size_t(p - 1)]->GetTitle();
        SMenuItem item{title.empty() ? "Column " + std::to_string(c) : title, kShowAllColumns + c};
        if (mListData->GetColumnVisibilityByIndex(c)) item.mark = kCheckMarkChar;
        menu.InsertItem(item, menu.CountItems());
    }
    Point global = inEvent.wherePort;
    if (LWindow* window = GetWindow()) window->PortToGlobalPoint(global);
    UInt32 kind = 0;
    SInt16 menuID = 0, index = 0;
    // Goes on only when an item of this very menu was chosen.
    if (CContextualMenu::ShowMenu(&menu, global, kind, menuID, index) != noErr || kind != 1 || menuID != mColumnMenu)
        return;
    const CommandT command = menu.CommandFromIndex(index);
    // Position 0 sets all columns at once. A higher command toggles one column: 1003 flips natural
    // column 3. A command below 1000 returns without a layout or a broadcast.
    if (command == kShowAllColumns)
        mListData->SetColumnVisibility(0, true);
    else if (command > kShowAllColumns)
        mListData->SetColumnVisibilityByIndex(
            SInt16(command - kShowAllColumns),
            !mListData->GetColumnVisibilityByIndex(SInt16(command - kShowAllColumns)));
    else
        return;
    UpdateButtonPositions();
    BroadcastMessage(msg_ListColumnShown, nullptr);
}

// ---------------------------------------------------------------------------------------
// CListHeaderButton

CListHeaderButton::CListHeaderButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inTitle,
                                     bool inMovable, bool inResizable, SInt16 inIndent, SInt16 inMinWidth, bool inSorts)
    : LControl(inID, inFrame, inSuperView),
      mTitle(inTitle),
      mMovable(inMovable),
      mResizable(inResizable),
      mIndent(inIndent),
      mMinWidth(inMinWidth > 0 ? inMinWidth : 48),
      mSorts(inSorts) {}

LPane* CListHeaderButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* button = new CListHeaderButton(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                                         inSuperView, inData.GetString("title"), inData.GetBool("movable", true),
                                         inData.GetBool("resizable", true), SInt16(inData.GetInt("indent", 4)),
                                         SInt16(inData.GetInt("minWidth", 48)), inData.GetBool("sorts", true));
    URegistrar::ApplyPaneData(*button, inData);
    return button;
}

// The early return keeps TrackClick, which calls this on each mouse move, from redrawing a button
// whose look has not changed.
void CListHeaderButton::SetPressed(bool inPressed) {
    if (mPressed == inPressed) return;
    mPressed = inPressed;
    Refresh();
}

// Tests the inner side of the edges only. In a local frame from 0 to 100 the left edge takes
// points below 3 and the right edge points above 97, each only if SetResizeEdges turned it on.
bool CListHeaderButton::OverResizeEdge(Point inLocalPt) const {
    if (!mResizable) return false;
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return false;
    return (mResizeLeft && inLocalPt.h < frame.left + kEdgeSlop) ||
           (mResizeRight && inLocalPt.h > frame.right - kEdgeSlop);
}

// Control is tested before the edges, so a Control-click on an edge opens the menu and does not
// resize. The other modifiers count only away from the edges.
void CListHeaderButton::ClickSelf(const SMouseDownEvent& inMouseDown) {
    SMouseDownEvent event = inMouseDown;
    // Has to be set before the broadcast, because TrackClick starts its tracking from this point.
    mClickPort = inMouseDown.wherePort;
    if (inMouseDown.macEvent.modifiers & controlKey) {
        BroadcastMessage(msg_ListHeaderMenu, &event);
    } else if (OverResizeEdge(inMouseDown.whereLocal)) {
        BroadcastMessage(msg_ListHeaderResize, &event);
    } else {
        const bool modified = (inMouseDown.macEvent.modifiers & (cmdKey | shiftKey | optionKey)) != 0;
        BroadcastMessage(modified ? msg_ListHeaderModifiedClick : msg_ListHeaderClick, this);
    }
}

void CListHeaderButton::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    ThemeButtonDrawInfo info;
    info.state = mPressed ? kThemeStatePressed : (IsEnabled() && IsActive() ? kThemeStateActive : kThemeStateInactive);
    info.value = GetValue() != 0 ? kThemeButtonOn : kThemeButtonOff;
    DrawThemeButton(&frame, kThemeBevelButton, &info, nullptr, nullptr, nullptr, 0);
    if (mTitle.empty()) return;
    Rect text = frame;
    // The title gets the width left after the bevel and the indent, and is cut at its end to fit.
    // With no width left it is not drawn.
    InsetRect(&text, 1, 1);
    text.left += mIndent;
    if (text.right <= text.left) return;
    const TextStyle style = UTextDrawing::ThemeStyle(kThemeSmallSystemFont);
    const std::u16string title = UTextDrawing::TruncateEnd(UTF8ToUTF16(mTitle), text.right - text.left, style);
    UTextDrawing::DrawWithJustification(title, text, teFlushLeft, style);
}

// Has to run before a window whose description names these two classes is built.
void RegisterListHeaderClasses() {
    URegistrar::RegisterClass("LsHd", &CListHeader::Create);
    URegistrar::RegisterClass("LsHB", &CListHeaderButton::Create);
}
