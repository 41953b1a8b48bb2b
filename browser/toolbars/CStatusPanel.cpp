/*
 * Runs a strip of tool buttons above a list view and shares the height between the two. Messages
 * drive it: the triangle's own message leads to Open or Close, while selection messages change
 * mSelection and then call Update, where subclasses set their buttons. Open and Close move the
 * triangle themselves, so mChanging keeps its message from starting a second change. Both need the
 * list view, a pane beside the panel, and do nothing without it.
 */
#include "browser/toolbars/CStatusPanel.h"

#include <algorithm>
#include <cstring>

#include "browser/toolbars/CTabButton.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/views/LCaption.h"
#include "platform/views/LControl.h"
#include "platform/views/URegistrar.h"

CStatusPanel::CStatusPanel(PaneIDT inID, const Rect& inFrame, LView* inSuperView, PaneIDT inListViewID, bool inClosed,
                           SInt16 inClosedHeight, PaneIDT inDisclosureID, PaneIDT inCaptionID)
    : LView(inID, inFrame, inSuperView),
      mCaptionID(inCaptionID),
      mListViewID(inListViewID),
      mClosed(inClosed),
      mClosedHeight(inClosedHeight),
      mOpenHeight(SInt16(inFrame.bottom - inFrame.top)),
      mDisclosureID(inDisclosureID) {}

LPane* CStatusPanel::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* panel = new CStatusPanel(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                   inData.GetInt("listView", 0), inData.GetBool("closed", true),
                                   SInt16(inData.GetInt("closedHeight", 16)), inData.GetInt("disclosure", 0),
                                   inData.GetInt("caption", 0));
    URegistrar::ApplyPaneData(*panel, inData);
    return panel;
}

void CStatusPanel::FinishCreateSelf() {
    // Done after creation because the triangle is a pane inside the panel and must exist to be
    // found.
    if (auto* triangle = dynamic_cast<LControl*>(FindInside(mDisclosureID))) triangle->AddListener(this);
}

LPane* CStatusPanel::FindInside(PaneIDT inID) { return inID != 0 ? FindPaneByID(inID) : nullptr; }

LPane* CStatusPanel::FindListView() const { return mSuperView ? mSuperView->FindPaneByID(mListViewID) : nullptr; }

bool CStatusPanel::IsSlideMode() const {
    // Tests the triangle's own visibility flag, so hiding the panel around it does not switch the
    // mode. Without a triangle the panel grows and shrinks.
    LPane* triangle = const_cast<CStatusPanel*>(this)->FindInside(mDisclosureID);
    return triangle && !triangle->IsShownSelf();
}

void CStatusPanel::ChangeSizeBy(LPane& inListView, SInt32 inDelta) {
    // With heights of 60 open and 16 closed, opening passes 44: the panel gains 44 at the bottom
    // or moves down by 44, and the list loses 44 in height and starts 44 lower.
    if (IsSlideMode())
        MoveBy(0, inDelta, ERedraw::Yes);
    else
        ResizeFrameBy(0, inDelta, ERedraw::Yes);
    // The list view keeps its bottom where it is.
    inListView.ResizeFrameBy(0, -inDelta, ERedraw::Yes);
    inListView.MoveBy(0, inDelta, ERedraw::Yes);
}

void CStatusPanel::Open() {
    LPane* list = FindListView();
    if (!list || mChanging) return;
    // Set before the triangle is touched, since SetValue can send its message straight back to
    // ListenToMessage.
    mChanging = true;
    // Without a caption nothing of the closed panel stays visible; Close hides it completely.
    if (mCaptionID == 0) Show();
    if (auto* triangle = dynamic_cast<LControl*>(FindInside(mDisclosureID)); triangle && triangle->GetValue() == 0)
        triangle->SetValue(1);
    SDimension32 size;
    GetFrameSize(size);
    const bool slide = IsSlideMode();
    // The present geometry decides, not mClosed, so a panel already open is not enlarged twice.
    // When sliding with heights 60 and 16, closed means a top of -44, which is below -16, and the
    // move by 44 brings it to 0.
    if ((!slide && size.height < mOpenHeight) || (slide && mFrame.top < -mClosedHeight))
        ChangeSizeBy(*list, mOpenHeight - mClosedHeight);
    // mClosed still has its old value here, so an Update that asks IsClosed sees the state before
    // the change.
    Update();
    if (mListData) mListData->SetToolbarVisible(true);
    mClosed = false;
    mChanging = false;
}

void CStatusPanel::Close() {
    LPane* list = FindListView();
    if (!list || mChanging) return;
    mChanging = true;
    if (auto* triangle = dynamic_cast<LControl*>(FindInside(mDisclosureID)); triangle && triangle->GetValue() != 0)
        triangle->SetValue(0);
    SDimension32 size;
    GetFrameSize(size);
    const bool slide = IsSlideMode();
    // The counterpart of the test in Open: a sliding panel at top 0 is above -16 and moves up by
    // 44; one already at -44 stays.
    if ((!slide && size.height == mOpenHeight) || (slide && mFrame.top > -mClosedHeight))
        ChangeSizeBy(*list, mClosedHeight - mOpenHeight);
    if (mListData) mListData->SetToolbarVisible(false);
    mClosed = true;
    if (mCaptionID == 0) Hide();
    mChanging = false;
}

void CStatusPanel::Add(const StatusSelection& inPair) {
    // An item reported twice is kept once, so a single Remove is enough to drop it. Update runs in
    // either case.
    if (std::find(mSelection.begin(), mSelection.end(), inPair) == mSelection.end()) mSelection.push_back(inPair);
    Update();
}

void CStatusPanel::Remove(const StatusSelection& inPair) {
    const auto it = std::find(mSelection.begin(), mSelection.end(), inPair);
    if (it == mSelection.end()) return;
    mSelection.erase(it);
    Update();
}

void CStatusPanel::SelectButton(LPane* inPane) {
    // The pane is not owned, and DrawSelf calls it on every drawing, so pass null before the
    // selected pane is destroyed.
    mSelectedButton = inPane;
    Refresh();
}

void CStatusPanel::ActivateSelf() {
    Update();
    Refresh();
}

void CStatusPanel::DeactivateSelf() {
    Update();
    Refresh();
}

void CStatusPanel::ListenToMessage(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
        case msg_StatusCaption: {
            const char* text = static_cast<const char*>(ioParam);
            if (!text) break;
            // Reads at most 255 bytes, so a longer text is cut and its end is never looked for.
            const std::string cut(text, strnlen(text, 255));
            auto* caption = dynamic_cast<LCaption*>(FindInside(mCaptionID));
            if (caption && caption->GetDescriptor() != cut) caption->SetDescriptor(cut);
            break;
        }
        case msg_StatusSelect:
            if (ioParam) Add(*static_cast<const StatusSelection*>(ioParam));
            break;
        case msg_StatusDeselect:
            if (ioParam) Remove(*static_cast<const StatusSelection*>(ioParam));
            break;
        case msg_StatusUpdate: Update(); break;
        default:
            // The triangle has to send its own pane id as its value message to be recognised here.
            if (mDisclosureID != 0 && inMessage == MessageT(mDisclosureID) && !mChanging) {
                auto* triangle = dynamic_cast<LControl*>(FindInside(mDisclosureID));
                if (!triangle) break;
                // Acts only when triangle and panel disagree; a message that repeats the present
                // state changes nothing.
                if (!mClosed && triangle->GetValue() == 0)
                    Close();
                else if (mClosed && triangle->GetValue() != 0)
                    Open();
            }
            break;
    }
}

SInt32 CStatusPanel::SeparatorTop() const {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return 0;
    // With heights 60 and 16 and the frame's top at 0, the line is at 41 for a sliding panel with
    // a caption and at 17 for a growing one. Without a caption it is at 58 when open and at -2,
    // outside the frame, when closed.
    if (mCaptionID != 0) return IsSlideMode() ? frame.top + mOpenHeight - 19 : frame.top + mClosedHeight + 1;
    return mClosed ? frame.top - 2 : frame.top + mOpenHeight - 2;
}

void CStatusPanel::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const RGBColor fill = GreyRamp(1);
    RGBForeColor(&fill);
    PaintRect(&frame);
    if (mSelectedButton && mSelectedButton->IsVisible()) {
        Rect button;
        if (mSelectedButton->CalcPortFrameRect(button)) {
            // The button reports its frame in port coordinates, while the panel draws in its own,
            // so both corners are converted first. The lit area is 3 pixels wider than the button
            // on each side.
            Point topLeft{button.top, button.left}, bottomRight{button.bottom, button.right};
            PortToLocalPoint(topLeft);
            PortToLocalPoint(bottomRight);
            const Rect lit{frame.top, topLeft.h - 3, frame.bottom - 2, bottomRight.h + 3};
            const RGBColor shade = GreyRamp(2);
            RGBForeColor(&shade);
            PaintRect(&lit);
            const RGBColor edge = GreyRamp(4);
            RGBForeColor(&edge);
            MoveTo(lit.left, lit.top);
            LineTo(lit.left, lit.bottom - 2);
            MoveTo(lit.right - 1, lit.top);
            LineTo(lit.right - 1, lit.bottom - 2);
        }
    }
    const SInt32 y = SeparatorTop();
    const RGBColor line = GreyRamp(6);
    RGBForeColor(&line);
    MoveTo(frame.left, y);
    LineTo(frame.right - 1, y);
    const RGBColor black{0, 0, 0};
    // Black goes back in as the pen colour so that later drawing does not inherit the grey.
    RGBForeColor(&black);
}

void RegisterStatusPanelClasses() { URegistrar::RegisterClass("StPn", &CStatusPanel::Create); }
