#pragma once

// A customisable toolbar ("PrTb"): an ordered row of PrefsButtons (at most 50) that the user
// rearranges by dragging: inside the row, in from a palette of templates (a clone lands),
// and out of the row (the button is removed, with a puff of smoke at the mouse). While a
// drag is over the row the buttons slide apart, at most 8 pixels a step, to open a gap where
// the button would land. Buttons that do not fit are hidden and listed in the menu of the
// overflow button (pane 5 of the toolbar).
//
// Slots are numbered from 1; slot i starts at the right edge of slot i-1 plus the gap
// (GetButtonGap). A dragged button travels as the drag's token (a fresh random number per
// drag), compared with the running drag's: data of another drag or program never names a
// button, and nothing in the drag data is ever taken for an address.

#include <array>
#include <string>

#include "browser/toolbars/ToolbarButtons.h"
#include "platform/views/LDragAndDrop.h"
#include "platform/views/LView.h"

class PrefsToolbar : public LView, public LDragAndDrop {
public:
    static constexpr int kMaxButtons = 50;
    static constexpr PaneIDT kOverflowID = 5;

    PrefsToolbar(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LWindow* inDropWindow);
    ~PrefsToolbar() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Inserts the button (a clone of it with inClone) as the slot after inAfter (0 first,
    // negative last). False when it is not allowed, no clone can be made or the row is full.
    virtual bool AddButton(PrefsButton* inButton, SInt16 inAfter, bool inNoShift, bool inClone);
    // Takes the button out of the row, closes its gap and destroys it (also when it was not
    // in the row).
    virtual void RemoveButton(PrefsButton* inButton);
    void RemoveAllButtons();
    // Puts the set-aside button back as the slot after inAfter (negative: last).
    void MoveButton(PrefsButton* inButton, SInt16 inAfter);
    // The button in slot inIndex (negative: the last) and the slot's edges; 0 gives 0, 0.
    PrefsButton* GetEdges(SInt16 inIndex, SInt32& outLeft, SInt32& outRight) const;
    bool IsAllowed(PrefsButton* inButton) const;
    void UpdateOverflow();
    void ResetOverflow();
    // Writes the row into the preferences window's setting (pane id - 9 per slot).
    void UpdateToolbarPreferences() const;

    // The pane id of the toolbar's overflow button.
    PaneIDT GetOverflowID() const { return mOverflowID; }
    SInt16 CountButtons() const { return mCount; }
    PrefsButton* GetButton(SInt16 inIndex) const {
        return inIndex >= 1 && inIndex <= mCount ? mButtons[inIndex] : nullptr;
    }
    SInt32 GetSlotWidth(SInt16 inIndex) const { return inIndex >= 0 && inIndex <= kMaxButtons ? mWidths[inIndex] : 0; }
    // The row as stored: a count byte, then each slot's pane id minus inBase.
    std::string RowBytes(SInt32 inBase) const;

    // Runs the whole drag of one button; true when the button was removed or destroyed by
    // it. inSource is the toolbar the button sits in, null for a palette.
    static bool DragButton(PrefsToolbar* inSource, PrefsButton* inButton, const SMouseDownEvent& inMouseDown);
    static PrefsButton* GetDraggedButton() { return sDraggedButton; }
    // The token the running drag carries (0 when none runs).
    static UInt64 GetDragToken() { return sDragToken; }

    // Drop area.
    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    void EnterDropArea(DragReference inDrag, bool inDragHasLeftSender) override;
    void LeaveDropArea(DragReference inDrag) override;
    void InsideDropArea(DragReference inDrag) override;
    void ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                         Rect& inItemBounds) override;
    void HiliteDropArea(DragReference) override {}
    void UnhiliteDropArea(DragReference) override {}

    // Hooks.
    virtual bool AllowDrag(UInt16 /*inModifiers*/) { return true; }
    virtual SInt32 GetButtonGap() const { return 10; }
    virtual void AddDefaultButtons() {}
    // Called as the overflow menu opens, before it reads its list.
    virtual void PrepareOverflowMenu() {}

    // One animation step; true when a button moved.
    bool IdleTime();
    // Steps until every button reached its target (the slide's end).
    void FinishSlide();
    bool IsDragFromHere() const { return mDragFromHere; }

    // The poof image's file (a strip of five 42 x 52 frames); empty until made. Made once in
    // the user's private temporary folder (0700), with a name nobody can guess.
    static const std::string& GetPoofFile() { return sPoofFile; }
    static void SetPoofFile();

    void ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) override;

protected:
    void DragHide();
    void DragShow();
    // The tracking of a drag over the toolbar (null: the drag left).
    void TrackDrag(DragReference inDrag);
    void ClearSetAside();
    // Makes inButton slot inSlot, the later slots one place on (the count rises).
    void InsertSlot(SInt16 inSlot, PrefsButton* inButton, SInt32 inWidth);
    // Puts every slot's button at its row position.
    void PlaceRow();
    static void DrawPoof();

    PaneIDT mOverflowID = kOverflowID;
    bool mNotReceived = false;
    bool mDragFromHere = false;
    bool mGapReset = false;
    std::array<bool, kMaxButtons + 2> mGapAt{};
    SInt16 mHiddenIndex = 0;
    SInt32 mHiddenWidth = 0;
    PrefsButton* mHiddenButton = nullptr;
    SInt16 mCount = 0;
    std::array<PrefsButton*, kMaxButtons + 2> mButtons{};
    std::array<SInt32, kMaxButtons + 2> mWidths{};
    std::array<SInt32, kMaxButtons + 2> mTargetLeft{};
    bool mInIdle = false;
    SInt8 mDefaultSetState = 0;

    static PrefsButton* sDraggedButton;
    static PrefsToolbar* sSourceToolbar;
    static PrefsToolbar* sDestToolbar;
    static UInt64 sDragToken;
    static std::string sPoofFile;
    static bool sLock;
};
