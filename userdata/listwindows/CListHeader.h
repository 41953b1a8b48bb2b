#pragma once

// CListHeader: the row of column buttons above a list window's table. It lays the buttons out
// from the source's widths, order and visibility, lets the user resize a column by dragging a
// button's right edge, move a column by dragging its button onto another, sort by clicking a
// button (with a modifier key, unless the sort-with-modifier setting is off), and show or hide
// columns from a menu (a click with Control); it follows the table's horizontal scrolling.
// Changes go to the window: 4211 width, 4212 moved, 4214 shown or hidden, 4222 sort.

#include <string>
#include <vector>

#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/views/LControl.h"
#include "platform/views/LView.h"

class CListData;
class CListHeaderButton;
class LCommander;
class ViewData;

class CListHeader : public LView, public LListener, public LBroadcaster {
public:
    CListHeader(PaneIDT inID, const Rect& inFrame, LView* inSuperView, SInt16 inColumnMenu);
    // The view class "LsHd": "columnMenu" (0: none).
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void SetListData(CListData* inData);
    void UpdateButtonPositions();
    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    // The buttons by display position; the last one is the filler.
    const std::vector<CListHeaderButton*>& GetButtons() const { return mButtons; }

protected:
    void FinishCreateSelf() override;

private:
    void TrackResize(const SMouseDownEvent& inEvent);
    void TrackClick(CListHeaderButton* inButton, bool inModified);
    void ShowColumnMenu(const SMouseDownEvent& inEvent);
    SInt16 PositionOf(const CListHeaderButton* inButton) const;

    std::vector<CListHeaderButton*> mButtons;  // not owned: subpanes
    CListData* mListData = nullptr;            // not owned
    SInt16 mColumnMenu;
};

// One header button. A button whose maximum value is above its minimum sorts.
class CListHeaderButton : public LControl {
public:
    CListHeaderButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inTitle, bool inMovable,
                      bool inResizable, SInt16 inIndent, SInt16 inMinWidth, bool inSorts);
    // "LsHB": "title", "movable", "resizable", "indent", "minWidth", "sorts".
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    bool IsMovable() const { return mMovable; }
    bool IsResizable() const { return mResizable; }
    bool IsSortButton() const { return mSorts; }
    SInt16 GetMinWidth() const { return mMinWidth; }
    const std::string& GetTitle() const { return mTitle; }
    void SetResizeEdges(bool inLeft, bool inRight) {
        mResizeLeft = inLeft;
        mResizeRight = inRight;
    }
    void SetPressed(bool inPressed);
    bool IsPressed() const { return mPressed; }
    // Whether a local point lies on an edge that resizes.
    bool OverResizeEdge(Point inLocalPt) const;
    // Where the click that the header now follows was pressed (port coordinates).
    Point GetClickPort() const { return mClickPort; }

protected:
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;

private:
    std::string mTitle;
    bool mMovable;
    bool mResizable;
    SInt16 mIndent;
    SInt16 mMinWidth;
    bool mSorts;
    bool mPressed = false;
    bool mResizeLeft = false;
    bool mResizeRight = false;
    Point mClickPort{};
};

void RegisterListHeaderClasses();
