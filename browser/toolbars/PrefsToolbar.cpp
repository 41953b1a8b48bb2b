/*
 * Keeps a row of buttons in numbered slots, with widths and target positions in parallel arrays,
 * and lets the user rearrange it by a drag. DragButton runs a drag from start to end: the
 * drop-area calls go through TrackDrag, which sets the matching button aside, works out where the
 * others should stand and slides them one step with IdleTime. ReceiveDragItem then commits the
 * drop, and DragButton settles the toolbars involved and clears the shared drag state. That state
 * is static, so it describes a single running drag. Changes to the row or its width end in
 * UpdateOverflow, which decides which buttons are shown.
 */
#include "browser/toolbars/PrefsToolbar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "browser/controls/CDragAndDrop.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LListener.h"
#include "platform/display/Display.h"
#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/graphics/GWorld.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/URegistrar.h"

// These pointers own nothing. They are set as a drag starts or moves, and DragButton clears them
// at its end; code that destroys a button or toolbar clears the matching pointer first.
PrefsButton* PrefsToolbar::sDraggedButton = nullptr;
PrefsToolbar* PrefsToolbar::sSourceToolbar = nullptr;
PrefsToolbar* PrefsToolbar::sDestToolbar = nullptr;
// Zero means that no drag runs, so it never matches in ItemIsAcceptable or ReceiveDragItem.
UInt64 PrefsToolbar::sDragToken = 0;
std::string PrefsToolbar::sPoofFile;
bool PrefsToolbar::sLock = false;

namespace {

// The poof image: a strip of five frames of this size.
constexpr SInt32 kPoofWidth = 42, kPoofHeight = 52, kPoofFrames = 5;
constexpr SInt16 kPoofIcon = 1000;
// The most a button slides in one step.
constexpr SInt32 kSlideStep = 8;

// Draws the number that identifies one drag. The generator is seeded once, on the first call, and
// a zero is drawn again because zero stands for "no drag".
UInt64 NewDragToken() {
    static std::random_device device;
    static std::mt19937_64 engine(device());
    UInt64 token = 0;
    while (token == 0) token = engine();
    return token;
}

}  // namespace

PrefsToolbar::PrefsToolbar(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LWindow* inDropWindow)
    : LView(inID, inFrame, inSuperView), LDragAndDrop(inDropWindow, this) {}

// DragButton reads sDestToolbar after the drag loop has returned, so a toolbar destroyed meanwhile
// must not stay in it.
PrefsToolbar::~PrefsToolbar() {
    if (sDestToolbar == this) sDestToolbar = nullptr;
    if (sSourceToolbar == this) sSourceToolbar = nullptr;
}

LPane* PrefsToolbar::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* toolbar = new PrefsToolbar(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                     inSuperView ? inSuperView->GetWindow() : nullptr);
    URegistrar::ApplyPaneData(*toolbar, inData);
    return toolbar;
}

// --- The row ---

bool PrefsToolbar::IsAllowed(PrefsButton* inButton) const {
    // Null counts as allowed here; AddButton turns it down by itself before asking.
    if (!inButton || inButton->MultipleItemsAllowed()) return true;
    // Buttons are told apart by message, not by pointer, so a palette template clashes with its
    // clone in the row. A button set aside by a drag is out of mButtons and does not count, which
    // lets a new clone of its kind land.
    for (SInt16 i = 1; i <= mCount; ++i)
        if (mButtons[i] && mButtons[i]->GetMessage() == inButton->GetMessage()) return false;
    return true;
}

// Adds up widths and gaps rather than reading the buttons' frames, so the answer is the resting
// position even while the row slides. With a gap of 10 and widths 30 and 40, slot 2 gives left 40
// and right 80. An index out of range means the last slot, and an empty row gives null and zeros.
PrefsButton* PrefsToolbar::GetEdges(SInt16 inIndex, SInt32& outLeft, SInt32& outRight) const {
    if (inIndex < 0 || inIndex > mCount) inIndex = mCount;
    outLeft = outRight = 0;
    if (inIndex == 0) return nullptr;
    const SInt32 gap = GetButtonGap();
    SInt32 x = 0;
    for (SInt16 i = 1; i < inIndex; ++i) x += mWidths[i] + gap;
    outLeft = x;
    outRight = x + mWidths[inIndex];
    return mButtons[inIndex];
}

// Refuses before changing anything, so false leaves the row as it was. Without inClone the row
// takes over the button itself and will delete it in RemoveButton or RemoveAllButtons. inNoShift
// leaves the later buttons where they stand, for a drop where they have already slid apart.
bool PrefsToolbar::AddButton(PrefsButton* inButton, SInt16 inAfter, bool inNoShift, bool inClone) {
    if (!inButton || !IsAllowed(inButton)) return false;
    // The row holds 50; a 51st is refused like a button that is not allowed.
    if (mCount >= kMaxButtons) return false;
    PrefsButton* button = inButton;
    if (inClone) {
        button = inButton->Clone();
        if (!button) return false;
    }
    if (inAfter < 0 || inAfter > mCount) inAfter = mCount;
    button->PutInside(this);
    // The place comes from the slot before the new one: with widths 30 and 40, a gap of 10 and
    // inAfter 1, the button goes to 40. The later buttons are moved while they still have their
    // old slot numbers, so InsertSlot has to come after that loop.
    SInt32 left = 0, right = 0;
    GetEdges(inAfter, left, right);
    button->PlaceInSuperImageAt(inAfter == 0 ? 0 : right + GetButtonGap(), 0, ERedraw::No);
    const SInt32 width = button->GetWidth();
    if (!inNoShift)
        for (SInt16 i = inAfter + 1; i <= mCount; ++i) mButtons[i]->MoveBy(width + GetButtonGap(), 0, ERedraw::No);
    InsertSlot(SInt16(inAfter + 1), button, width);
    // Buttons broadcast to their window.
    if (auto* listener = dynamic_cast<LListener*>(GetWindow())) button->SetListener(listener);
    button->Show();
    UpdateOverflow();
    if (mSuperView) mSuperView->Refresh();
    return true;
}

// The row owns its buttons, so the caller's pointer is dead afterwards. A set-aside button is in
// no slot: the loop then finds nothing and the button is just forgotten and deleted.
void PrefsToolbar::RemoveButton(PrefsButton* inButton) {
    if (!inButton) return;
    for (SInt16 i = 1; i <= mCount; ++i) {
        if (mButtons[i] != inButton) continue;
        const SInt32 shift = mWidths[i] + GetButtonGap();
        for (SInt16 j = i + 1; j <= mCount; ++j) mButtons[j]->MoveBy(-shift, 0, ERedraw::No);
        // Reading one entry past the count is within bounds, because the arrays have two entries
        // more than the 50 slots. That entry is empty, so the last slot ends up cleared.
        for (SInt16 j = i; j <= mCount; ++j) {
            mButtons[j] = mButtons[j + 1];
            mWidths[j] = mWidths[j + 1];
        }
        mButtons[mCount] = nullptr;
        mWidths[mCount] = 0;
        --mCount;
        break;
    }
    // Both pointers are dropped before the delete, otherwise the end of the drag would put a
    // destroyed button back into the row.
    if (inButton == mHiddenButton) ClearSetAside();
    if (inButton == sDraggedButton) sDraggedButton = nullptr;
    delete inButton;
    UpdateOverflow();
    if (mSuperView) mSuperView->Refresh();
}

void PrefsToolbar::RemoveAllButtons() {
    for (SInt16 i = 1; i <= mCount; ++i) {
        if (mButtons[i] == sDraggedButton) sDraggedButton = nullptr;
        delete mButtons[i];
    }
    // The set-aside button belongs to the row but is in no slot, so it needs its own delete and
    // cannot be deleted twice.
    if (mHiddenButton && mHiddenButton == sDraggedButton) sDraggedButton = nullptr;
    delete mHiddenButton;
    ClearSetAside();
    mButtons.fill(nullptr);
    mWidths.fill(0);
    mCount = 0;
    UpdateOverflow();
    if (mSuperView) mSuperView->Refresh();
}

// The count must be below kMaxButtons on entry, which the callers check; the entry after the last
// slot is then at most 51, the last of the arrays. Copying runs from the end down so that no slot
// is overwritten before it has moved on. Frames and mTargetLeft are left alone.
void PrefsToolbar::InsertSlot(SInt16 inSlot, PrefsButton* inButton, SInt32 inWidth) {
    ++mCount;
    for (SInt16 i = mCount; i > inSlot; --i) {
        mButtons[i] = mButtons[i - 1];
        mWidths[i] = mWidths[i - 1];
    }
    mButtons[inSlot] = inButton;
    mWidths[inSlot] = inWidth;
    mButtons[mCount + 1] = nullptr;
    mWidths[mCount + 1] = 0;
}

// Only forgets the button. Whoever calls this has put it back into a slot, deleted it or is about
// to delete it.
void PrefsToolbar::ClearSetAside() {
    mHiddenIndex = 0;
    mHiddenWidth = 0;
    mHiddenButton = nullptr;
}

// Works on mHiddenButton, whatever button is passed in. The other buttons are not moved here:
// during a drag they have already made room, and DragButton calls PlaceRow afterwards.
void PrefsToolbar::MoveButton(PrefsButton*, SInt16 inAfter) {
    if (mHiddenButton && mCount < kMaxButtons) {
        if (inAfter < 0 || inAfter > mCount) inAfter = mCount;
        InsertSlot(SInt16(inAfter + 1), mHiddenButton, mHiddenWidth);
        mHiddenButton->Show();
        SInt32 left = 0, right = 0;
        // Asking after the insertion is fine, since the edges of slot inAfter depend only on the
        // widths up to that slot.
        GetEdges(inAfter, left, right);
        mHiddenButton->PlaceInSuperImageAt(inAfter == 0 ? 0 : right + GetButtonGap(), 0, ERedraw::No);
    }
    ClearSetAside();
}

// Buttons hidden by the overflow keep their place in the sum, so they stand right when they are
// shown again. Only a button that is out of place is moved and redrawn.
void PrefsToolbar::PlaceRow() {
    SInt32 x = 0;
    for (SInt16 i = 1; i <= mCount; ++i) {
        if (!mButtons[i]) continue;
        if (mButtons[i]->GetFrameInSuper().left != x || mButtons[i]->GetFrameInSuper().top != 0)
            mButtons[i]->PlaceInSuperImageAt(x, 0, ERedraw::Yes);
        x += mWidths[i] + GetButtonGap();
    }
}

// The first byte is held free and filled in last, because empty slots are skipped. Pane ids 10, 12
// and 11 with a base of 9 give the bytes 3, 1, 3, 2.
std::string PrefsToolbar::RowBytes(SInt32 inBase) const {
    std::string bytes(1, '\0');
    for (SInt16 i = 1; i <= mCount; ++i) {
        if (!mButtons[i]) continue;
        bytes += char(UInt8(mButtons[i]->GetPaneID() - inBase));
    }
    bytes[0] = char(UInt8(bytes.size() - 1));
    return bytes;
}

void PrefsToolbar::UpdateToolbarPreferences() const {
    const std::string bytes = RowBytes(9);
    auto& list = Preferences::sPrefsButtons;
    // A row longer than the setting is cut to fit, and the count byte is then written again so
    // that it matches the buttons really stored.
    const size_t n = std::min(bytes.size(), sizeof list);
    std::memcpy(&list, bytes.data(), n);
    reinterpret_cast<UInt8*>(&list)[0] = UInt8(n - 1);
}

// --- Overflow ---

void PrefsToolbar::UpdateOverflow() {
    // A toolbar without such a button has no overflow handling: the function returns and the
    // buttons' visibility is not touched.
    auto* overflow = dynamic_cast<PrefsButtonOverflow*>(FindPaneByID(mOverflowID));
    if (!overflow) return;
    // The menu list is rebuilt from nothing on each call, so repeated calls do not list a button
    // twice.
    overflow->Reset();
    SDimension32 size;
    GetFrameSize(size);
    const SInt32 width = size.width, gap = GetButtonGap();
    SInt32 x = 0;
    bool overflowed = false;
    for (SInt16 i = 1; i <= mCount; ++i) {
        PrefsButton* button = mButtons[i];
        if (!button) continue;
        // x includes the gap after the button, so a button fits only if that gap fits too. Take
        // three buttons of 30 with a gap of 10. In a width of 100, x runs 40, 80, 120: the third
        // goes, and the second stays because 80 is not above 84. In a width of 90 the limit is 74,
        // so the second goes as well, and is listed first to keep the row's order.
        x += mWidths[i] + gap;
        if (x <= width) {
            button->Show();
            continue;
        }
        // The overflow button needs 16 pixels: the button before goes too when they are short.
        if (!overflowed && i >= 2 && x - mWidths[i] - gap > width - 16 && mButtons[i - 1]) {
            mButtons[i - 1]->Hide();
            overflow->Add(mButtons[i - 1]->GetDescriptor(), mButtons[i - 1]->GetPaneID(),
                          mButtons[i - 1]->GetSubmenuID());
        }
        overflow->Add(button->GetDescriptor(), button->GetPaneID(), button->GetSubmenuID());
        button->Hide();
        overflowed = true;
    }
    if (overflowed)
        overflow->Enable();
    else
        overflow->Disable();
    overflow->Refresh();
}

// Shows the whole row as a drag arrives, so that buttons listed in the menu take part in the slide
// too. UpdateOverflow hides them again when DragButton ends.
void PrefsToolbar::ResetOverflow() {
    auto* overflow = dynamic_cast<PrefsButtonOverflow*>(FindPaneByID(mOverflowID));
    if (!overflow || !overflow->IsEnabled()) return;
    overflow->Disable();
    for (SInt16 i = 1; i <= mCount; ++i)
        if (mButtons[i]) mButtons[i]->Show();
    if (mSuperView) mSuperView->Refresh();
}

void PrefsToolbar::ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) {
    LView::ResizeFrameBy(inWidthDelta, inHeightDelta, inRefresh);
    // What fits depends on the width, so the split between row and menu is worked out again after
    // each resize.
    UpdateOverflow();
}

// --- Dragging ---

bool PrefsToolbar::DragButton(PrefsToolbar* inSource, PrefsButton* inButton, const SMouseDownEvent& inMouseDown) {
    if (!inButton) return false;
    // The drag state has to be complete before DoDrag, because the drop-area methods called during
    // it compare the token and read the dragged button. The token is fresh for each drag.
    sDraggedButton = inButton;
    sSourceToolbar = inSource;
    sDestToolbar = nullptr;
    sDragToken = NewDragToken();
    bool removed = false;
    {
        CDragTask drag(inMouseDown.macEvent);
        if (inSource) inSource->mDragFromHere = true;
        Rect local;
        inButton->CalcLocalFrameRect(local);
        for (SInt16 k = 1; k <= inButton->GetButtonFlavorCount(); ++k) {
            const std::string data = inButton->GetButtonFlavorData(k);
            drag.AddItem(*inButton, local, 1, inButton->GetButtonFlavorType(k), data.data(), Size(data.size()));
        }
        drag.AddImage(*inButton);
        // ReceiveDragItem clears this flag on the toolbar that gets the drop. If it is still set
        // when DoDrag returns, this toolbar did not take its button back.
        if (inSource) inSource->mNotReceived = true;
        drag.DoDrag();
        if (sDestToolbar) sDestToolbar->FinishSlide();
        if (inSource && inSource->mNotReceived) {
            // Dropped where no toolbar took it: the button goes, in a puff of smoke.
            inSource->mNotReceived = false;
            inSource->RemoveButton(inButton);
            // Runs while the drag task still exists, since DrawPoof asks the current drag where
            // the mouse is.
            DrawPoof();
            removed = true;
        }
        // A palette template is only destroyed on a trash, which this desktop does not offer.
    }
    // Either pointer may be null: no toolbar was reached, or the button came from a palette. When
    // both are the same toolbar, the second pass finds nothing set aside and just lays out the row
    // again.
    for (PrefsToolbar* toolbar : {sDestToolbar, inSource}) {
        if (!toolbar) continue;
        // A button still set aside goes back to its slot: nothing is lost.
        if (toolbar->mHiddenButton) {
            // MoveButton takes the slot to insert after, hence the minus one: a button taken from
            // slot 3 goes after slot 2 and is slot 3 again.
            const SInt16 slot = toolbar->mHiddenIndex;
            toolbar->MoveButton(toolbar->mHiddenButton, SInt16(slot - 1));
        }
        // A dragged default set may have hidden the whole row. The buttons are shown here because
        // UpdateOverflow does nothing in a toolbar without an overflow button; where there is one,
        // it then hides those that do not fit.
        toolbar->mDefaultSetState = 0;
        for (SInt16 i = 1; i <= toolbar->mCount; ++i)
            if (toolbar->mButtons[i]) toolbar->mButtons[i]->Show();
        toolbar->PlaceRow();
        toolbar->UpdateOverflow();
        if (toolbar->mSuperView) toolbar->mSuperView->Refresh();
    }
    if (inSource) inSource->mDragFromHere = false;
    sDraggedButton = nullptr;
    sSourceToolbar = nullptr;
    sDestToolbar = nullptr;
    sDragToken = 0;
    return removed;
}

// Accepts only an item that carries the running drag's token, and only in the toolbar whose pane
// id the dragged button names. The length is checked before the copy, so short or long data is
// refused.
bool PrefsToolbar::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    if (!IsVisible() || !inDrag || !inDrag->HasFlavor(inItem, kToolbarButtonFlavor)) return false;
    std::string data;
    if (inDrag->GetFlavorData(inItem, kToolbarButtonFlavor, data) != noErr || data.size() != sizeof(UInt64))
        return false;
    UInt64 token = 0;
    std::memcpy(&token, data.data(), sizeof token);
    return token != 0 && token == sDragToken && sDraggedButton && sDraggedButton->GetToolbarID() == mPaneID;
}

void PrefsToolbar::EnterDropArea(DragReference inDrag, bool) {
    // Makes the first tracking step open the gap at the slot the dragged button was taken from, so
    // its neighbours do not jump as the drag begins.
    mGapReset = true;
    InsideDropArea(inDrag);
}

void PrefsToolbar::LeaveDropArea(DragReference inDrag) {
    // The drop itself leaves the area first while the mouse is still inside it: the row
    // stays as it is for the receive.
    if (inDrag && PointInDropArea(inDrag->GetMouse())) return;
    mGapReset = true;
    // Tracking without a drag closes the gaps. It also leaves this toolbar in sDestToolbar, so
    // DragButton still finishes its slide.
    TrackDrag(nullptr);
}

void PrefsToolbar::InsideDropArea(DragReference inDrag) { TrackDrag(inDrag); }

// Works out mTargetLeft for the whole row, with one gap open at the mouse, then takes one
// animation step. A call that arrives during a step is dropped.
void PrefsToolbar::TrackDrag(DragReference inDrag) {
    if (mInIdle) return;
    // Far left of each slot's range, so no gap opens when the drag has left.
    SInt32 mouseH = -32000;
    if (inDrag) {
        Point where = inDrag->GetMouse();
        if (LWindow* window = GetWindow()) window->GlobalToPortPoint(where);
        PortToLocalPoint(where);
        mouseH = where.h;
        // Comes before the gap reset, which needs the mHiddenIndex set here.
        DragHide();
        if (mGapReset)
            for (SInt16 i = 1; i <= mCount + 1; ++i) mGapAt[i] = i == mHiddenIndex;
    } else {
        DragShow();
        if (mGapReset) mGapAt.fill(false);
    }
    mGapReset = false;
    const SInt32 gap = GetButtonGap();
    SInt32 open = 50;
    if (sDraggedButton) {
        open = sDraggedButton->GetWidth();
    } else if (inDrag && inDrag->CountItems() > 0) {
        const Rect bounds = inDrag->GetItemBounds(inDrag->GetItemReference(1));
        open = std::min<SInt32>(bounds.right - bounds.left, 80);
    }
    const SInt32 G = open + gap;
    SInt32 x = 0;
    // Slot i is hit from the middle of the button before it to the middle of its own, and the
    // extra pass covers the place after the last one. Take two buttons of 40, a gap of 10, a
    // dragged width of 30 (G is 40) and the mouse at 35. Slot 1 reaches to 20 and stays at 0. Slot
    // 2 covers 20 to 70, so its button goes to 90, leaving 50 to 80 free for the drop.
    for (SInt16 i = 1; i <= mCount + 1; ++i) {
        const SInt32 lo = x - (mWidths[i - 1] / 2 + gap);
        const SInt32 opened = mGapAt[i] ? G : 0;
        const SInt32 hi = x + opened + mWidths[i] / 2;
        SInt32 left;
        if (lo <= mouseH && mouseH <= hi) {
            left = x + G;
            // A gap still open further left closes as this one opens, so the buttons after it move
            // back by G. In the same row with the gap at slot 1, the targets are 40 and 90; moving
            // the gap to the end gives 0 and 50.
            for (SInt16 j = 1; j < i; ++j) {
                if (!mGapAt[j]) continue;
                for (SInt16 k = j; k < i; ++k) mTargetLeft[k] -= G;
                left -= G;
            }
            for (SInt16 j = 1; j <= mCount + 1; ++j) mGapAt[j] = j == i;
        } else {
            left = x + opened;
        }
        mTargetLeft[i] = left;
        x = left + mWidths[i] + gap;
    }
    // Done once per arrival: the hidden buttons join the row, and DragButton learns which toolbar
    // to settle.
    if (sDestToolbar != this) {
        ResetOverflow();
        sDestToolbar = this;
    }
    IdleTime();
}

// Takes one step and tells whether anything changed, which is what FinishSlide loops on. sLock is
// shared by all toolbars and is held during a receive, so no row slides while slots are being
// changed.
bool PrefsToolbar::IdleTime() {
    if (sLock) return false;
    sLock = true;
    mInIdle = true;
    bool changed = false;
    // State 1 keeps the row hidden while a default set is over it, -1 shows it once more and falls
    // back to 0, and 0 is the normal slide.
    if (mDefaultSetState != 0) {
        for (SInt16 i = 1; i <= mCount; ++i) {
            PrefsButton* button = mButtons[i];
            if (!button) continue;
            if (mDefaultSetState < 0 && !button->IsShownSelf()) {
                button->Show();
                changed = true;
            } else if (mDefaultSetState > 0 && button->IsShownSelf()) {
                button->Hide();
                changed = true;
            }
        }
        if (mDefaultSetState < 0) mDefaultSetState = 0;
    } else {
        for (SInt16 i = 1; i <= mCount; ++i) {
            PrefsButton* button = mButtons[i];
            if (!button) continue;
            const SInt32 diff = mTargetLeft[i] - button->GetFrameInSuper().left;
            if (diff == 0) continue;
            // The last step is cut to what is left, so a button lands exactly on its target: a
            // distance of 20 takes steps of 8, 8 and 4.
            const SInt32 step = std::abs(diff) < kSlideStep ? diff : (diff > 0 ? kSlideStep : -kSlideStep);
            button->MoveBy(step, 0, ERedraw::Yes);
            changed = true;
        }
    }
    if (changed && mSuperView) mSuperView->Refresh();
    mInIdle = false;
    sLock = false;
    return changed;
}

void PrefsToolbar::FinishSlide() {
    // Each step moves a button 8 pixels at most: a row of 50 buttons settles well within this.
    for (int i = 0; i < 1000 && IdleTime(); ++i) {}
}

// Called on each tracking step, but does nothing once a button is set aside. The match is by
// message, so dragging a palette template sets aside the button of the same kind in this row.
void PrefsToolbar::DragHide() {
    if (mHiddenButton || !sDraggedButton || mDefaultSetState > 0) return;
    if (sDraggedButton->IsDefaultSet()) {
        mDefaultSetState = 1;
        return;
    }
    for (SInt16 i = 1; i <= mCount; ++i) {
        if (!mButtons[i] || mButtons[i]->GetMessage() != sDraggedButton->GetMessage()) continue;
        mHiddenIndex = i;
        mHiddenWidth = mWidths[i];
        mHiddenButton = mButtons[i];
        mHiddenButton->Hide();
        // The targets close up together with the slots; otherwise each later button would slide
        // towards its neighbour's place.
        for (SInt16 j = i; j <= mCount; ++j) {
            mButtons[j] = mButtons[j + 1];
            mWidths[j] = mWidths[j + 1];
            mTargetLeft[j] = mTargetLeft[j + 1];
        }
        mButtons[mCount] = nullptr;
        mWidths[mCount] = 0;
        --mCount;
        break;
    }
    if (!mInIdle && mSuperView) mSuperView->Refresh();
}

// The source toolbar keeps its button set aside, because a drop outside is meant to remove it. Any
// other toolbar gets its button back in the old slot.
void PrefsToolbar::DragShow() {
    if (mDefaultSetState > 0) {
        mDefaultSetState = -1;
    } else if (mHiddenButton && this != sSourceToolbar && mCount < kMaxButtons) {
        InsertSlot(std::clamp<SInt16>(mHiddenIndex, 1, SInt16(mCount + 1)), mHiddenButton, mHiddenWidth);
        mHiddenButton->Show();
        ClearSetAside();
    }
    if (!mInIdle && mSuperView) mSuperView->Refresh();
}

// Checks the token again before using sDraggedButton. The button itself is found through that
// pointer and not through the drag data.
void PrefsToolbar::ReceiveDragItem(DragReference inDrag, DragAttributes, ItemReference inItem, Rect&) {
    std::string data;
    UInt64 token = 0;
    if (inDrag && inDrag->GetFlavorData(inItem, kToolbarButtonFlavor, data) == noErr && data.size() == sizeof token)
        std::memcpy(&token, data.data(), sizeof token);
    PrefsButton* dragged = sDraggedButton;
    if (token == 0 || token != sDragToken || !dragged) {
        sDraggedButton = nullptr;
        mNotReceived = false;
        return;
    }
    Point where = inDrag->GetMouse();
    if (LWindow* window = GetWindow()) window->GlobalToPortPoint(where);
    PortToLocalPoint(where);
    // Each way out below has to release the lock: it is static, and left set it would stop the
    // slide in all toolbars.
    sLock = true;
    // A default set replaces the whole row. The dragged button is not used after RemoveAllButtons,
    // which destroys what the row holds.
    if (dragged->IsDefaultSet()) {
        mDefaultSetState = 0;
        RemoveAllButtons();
        AddDefaultButtons();
        sLock = false;
        sDraggedButton = nullptr;
        mNotReceived = false;
        return;
    }
    // The drop goes before the first button whose target lies right of the mouse. With targets 0
    // and 90 and the mouse at 35 that is slot 2, so after is 1. If there is none, -1 means the end
    // of the row.
    SInt16 after = -1;
    for (SInt16 i = 1; i <= mCount; ++i) {
        if (mTargetLeft[i] > where.h) {
            after = SInt16(i - 1);
            break;
        }
    }
    // No source toolbar means a palette: the template stays there and a clone lands. The
    // neighbours have already slid apart, so AddButton is told not to shift them.
    if (!sSourceToolbar) {
        PrefsButton* hidden = mHiddenButton;
        AddButton(dragged, after, true, dragged != hidden);
        // The new clone takes the place of the button of its kind that was set aside.
        if (hidden && hidden != dragged) {
            if (mHiddenButton == hidden) ClearSetAside();
            delete hidden;
        }
        ClearSetAside();
    } else {
        MoveButton(dragged, after);
    }
    sLock = false;
    sDraggedButton = nullptr;
    mNotReceived = false;
}

// --- The poof ---

void PrefsToolbar::SetPoofFile() {
    if (!sPoofFile.empty()) {
        const FSSpec made(sPoofFile);
        if (FSpExists(made)) return;
        sPoofFile.clear();  // removed meanwhile (a temporary folder cleaned): made again
    }
    std::string_view bytes;
    // Without the resource no file is made, sPoofFile stays empty and DrawPoof draws nothing.
    if (!GetResourceBytes(kColorIconType, kPoofIcon, bytes)) return;
    // In the user's private temporary folder, under a name nobody can guess or plant.
    FSSpec file;
    if (CreateTemporaryFileWith("poof", bytes, &file) != noErr) return;
    sPoofFile = file.GetPath();
    // The file goes when the program ends.
    static struct Remover {
        // Reads sPoofFile at exit, so it removes the latest file even if the image was made more
        // than once.
        ~Remover() {
            if (sPoofFile.empty()) return;
            const FSSpec poof(sPoofFile);
            (void)FSpDelete(&poof);
        }
    } remover;
}

void PrefsToolbar::DrawPoof() {
    SetPoofFile();
    if (sPoofFile.empty()) return;
    const std::unique_ptr<GrafPort> strip = GrafPort::ReadPNG(sPoofFile);
    LWindow* window = LWindow::GetFrontWindow();
    LDragTask* drag = LDragTask::GetCurrentDrag();
    // The strip must hold all five frames, 210 pixels across, or the later frames would be read
    // from beyond its edge.
    if (!strip || !window || strip->Width() < kPoofWidth * kPoofFrames) return;
    EventRecord now;
    UEventLoop::NextEvent(now, 0);
    Point where = drag ? drag->GetMouse() : now.where;
    window->GlobalToPortPoint(where);
    // Centred on the mouse: at h 100, v 100 the area runs from 79 to 121 across and from 74 to 126
    // down.
    const Rect area{SInt16(where.v - kPoofHeight / 2), SInt16(where.h - kPoofWidth / 2),
                    SInt16(where.v + kPoofHeight / 2), SInt16(where.h + kPoofWidth / 2)};
    for (SInt32 k = 0; k < kPoofFrames; ++k) {
        // The window is drawn anew for each frame, because the frames are blended over it and
        // would otherwise pile up.
        window->Draw(nullptr);
        window->FocusDraw();
        const Rect src{0, SInt16(kPoofWidth * k), kPoofHeight, SInt16(kPoofWidth * (k + 1))};
        CopyBits(strip.get(), window->GetMacPort(), &src, &area, srcAlphaOver, nullptr);
        GetDisplay().Present(window->GetDisplayWindow(), Region(area));
        // Five ticks a frame, with events looked at meanwhile (a bounded number of passes, so
        // a clock that stands still cannot hold the program).
        const UInt32 until = TickCount() + 5;
        // An event that turns up during the wait is put back, so the animation does not swallow
        // clicks or keys.
        EventRecord e;
        for (int pass = 0; pass < 5 && TickCount() < until; ++pass)
            if (UEventLoop::NextEvent(e, 1)) UEventLoop::PushBack(e);
    }
    window->Refresh();
}
