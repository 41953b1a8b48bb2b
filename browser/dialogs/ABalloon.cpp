/*
 * Keeps the balloons in one shared list and, as events arrive, picks the one under the mouse,
 * waits out a delay and shows its text as a help tag. Constructing a balloon registers it, which
 * also makes the list and the single helper on first use. The helper's SpendTime finds a
 * candidate, sets a deadline when the mouse point changes and calls DoBalloon once that has
 * passed. DoBalloon lets the listeners answer, chooses a text by the pane's state and hands it to
 * UHelpTag. The last point and the deadline are shared by all balloons, so at most one tag is
 * pending.
 */
#include "browser/dialogs/ABalloon.h"

#include <algorithm>

#include "browser/toolbars/TabPreview.h"
#include "platform/graphics/Region.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LControl.h"
#include "platform/views/LWindow.h"
#include "platform/views/UHelpTag.h"

ABalloonHelper* ABalloonHelper::sTheHelper = nullptr;
std::vector<ABalloon*>* ABalloonHelper::sBalloonAttachments = nullptr;

namespace {

// The tag side used when a listener asks for another than the default.
constexpr SInt16 kOtherSide = UHelpTag::kOtherSide;

// Starts at an extreme point so that the first real mouse position counts as a move and sets a
// deadline.
Point sLastPoint{-32768, -32768};
UInt32 sTimeout = 0;

// 0 off-disabled, 1 off-enabled, 2 on-disabled, 3 on-enabled.
int StateOf(const LPane& inPane) {
    // A pane that is not a control has no value and counts as off. An enabled control with value 1
    // gives 2 + 1 = 3.
    const auto* control = dynamic_cast<const LControl*>(&inPane);
    const bool on = control && control->GetValue() != 0;
    return (on ? 2 : 0) + (inPane.IsEnabled() ? 1 : 0);
}

bool FrameInGlobal(const LPane& inPane, Rect& outFrame) {
    LWindow* window = inPane.GetWindow();
    if (!window || !inPane.CalcPortFrameRect(outFrame)) return false;
    Point topLeft{outFrame.top, outFrame.left}, bottomRight{outFrame.bottom, outFrame.right};
    window->PortToGlobalPoint(topLeft);
    window->PortToGlobalPoint(bottomRight);
    outFrame = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    return true;
}

}  // namespace

// --- Attachment ---

ABalloon::ABalloon(SInt16 inListID, SInt16 inOffDisabled, SInt16 inOffEnabled, SInt16 inOnDisabled, SInt16 inOnEnabled)
    : LAttachment(0, true), mListID(inListID), mIndexes{inOffDisabled, inOffEnabled, inOnDisabled, inOnEnabled} {
    Register();
}

ABalloon::ABalloon(const std::string& inOffDisabled, const std::string& inOffEnabled, const std::string& inOnDisabled,
                   const std::string& inOnEnabled)
    : LAttachment(0, true), mTexts{inOffDisabled, inOffEnabled, inOnDisabled, inOnEnabled} {
    Register();
}

void ABalloon::Register() {
    ABalloonHelper::CreateABalloonHelper();
    ABalloonHelper::sBalloonAttachments->push_back(this);
}

ABalloon::~ABalloon() {
    // The helper walks raw pointers in this list, so a balloon must leave it before its memory
    // goes.
    if (auto* list = ABalloonHelper::sBalloonAttachments)
        list->erase(std::remove(list->begin(), list->end(), this), list->end());
}

LPane* ABalloon::GetOwnerPane() const { return dynamic_cast<LPane*>(GetOwnerHost()); }

void ABalloon::HideBalloons() {
    TabPreview::HidePreview();
    if (UHelpTag::IsShowing()) UHelpTag::Hide();
}

SInt16 ABalloon::ComputeStringIndex(const LPane& inPane) const { return mIndexes[StateOf(inPane)]; }

std::string ABalloon::ComputeString(const LPane& inPane) const { return mTexts[StateOf(inPane)]; }

Point ABalloon::ComputeTip(const Rect& inRect) {
    return Point{SInt32(inRect.top + (inRect.bottom - inRect.top) / 2),
                 SInt32(inRect.left + (inRect.right - inRect.left) / 2)};
}

// Listeners answer by changing the record in place during the broadcast, so its flags are read
// only afterwards. The side is stored before the veto is checked, because ShowBalloon reads it
// from the member. A list id of 0 selects the texts given in code.
void ABalloon::DoBalloon() {
    LPane* pane = GetOwnerPane();
    Rect frame;
    if (!pane || !FrameInGlobal(*pane, frame)) return;
    BalloonShowRecord record;
    record.frame = frame;
    BroadcastMessage(msg_BalloonWillShow, &record);
    mDefaultSide = record.defaultSide != 0;
    if (!record.show) return;
    if (mListID != 0)
        ShowBalloon(ComputeStringIndex(*pane), frame);
    else
        ShowBalloon(ComputeString(*pane), frame);
}

void ABalloon::ShowBalloon(SInt16 inIndex, const Rect& inGlobal) {
    std::string text;
    if (!GetIndexedString(mListID, inIndex, text)) return;
    ShowBalloon(text, inGlobal);
}

void ABalloon::ShowBalloon(const std::string& inText, const Rect& inGlobal) {
    std::string text = inText.substr(0, 255);
    UHelpTag::Show(text, inGlobal, mDefaultSide ? 0 : kOtherSide);
}

// --- Watcher ---

ABalloonHelper::ABalloonHelper() { StartRepeating(); }

void ABalloonHelper::CreateABalloonHelper() {
    if (sTheHelper) return;
    sBalloonAttachments = new std::vector<ABalloon*>;
    sTheHelper = new ABalloonHelper;
}

UInt32 ABalloonHelper::GetTimeout() { return sTimeout; }

ABalloon* ABalloonHelper::FindCandidate(Point inGlobal) {
    LWindow* window = LWindow::FindWindowAt(inGlobal);
    if (!window || !window->IsActive() || !window->IsEnabled() || !sBalloonAttachments) return nullptr;
    Point port = inGlobal;
    window->GlobalToPortPoint(port);
    // Only the pane the mouse is over and the views around it: a pane covered by another
    // (the tab bar under the address completion list) shows no tag.
    const LPane* under = window->FindDeepSubPaneContaining(port.h, port.v);
    // Walks up from the deepest pane under the mouse through its superviews. With no pane there,
    // nothing matches and no balloon is chosen.
    auto isUnderMouse = [under](const LPane* inPane) {
        for (const LPane* p = under; p; p = p->GetSuperView())
            if (p == inPane) return true;
        return false;
    };
    ABalloon* candidate = nullptr;
    Rect candidateFrame{};
    for (ABalloon* balloon : *sBalloonAttachments) {
        LPane* pane = balloon->GetOwnerPane();
        Rect frame;
        if (!pane || pane->GetWindow() != window || !pane->IsVisible() || !pane->CalcPortFrameRect(frame) ||
            !PtInRect(port, &frame) || !isUnderMouse(pane))
            continue;
        if (candidate) {
            // Only a pane inside the candidate's frame takes over: the innermost wins.
            Rect both;
            // The union equals the candidate's frame only if the new frame lies within it: 10..20
            // inside 0..100 takes over, 90..120 does not. Of two equal frames, the one registered
            // later wins.
            UnionRect(&candidateFrame, &frame, &both);
            if (!(both == candidateFrame)) continue;
        }
        candidate = balloon;
        candidateFrame = frame;
    }
    return candidate;
}

void ABalloonHelper::SpendTime(const EventRecord& inMacEvent) {
    if (UHelpTag::IsShowing() && inMacEvent.what != nullEvent && inMacEvent.what != updateEvt) {
        ABalloon::HideBalloons();
        return;
    }
    ABalloon* candidate = FindCandidate(inMacEvent.where);
    if (!candidate) return;
    // Only a changed point sets a new deadline. While the mouse rests, the old one stands, and a
    // tag that was shown or taken down does not come back at the same point.
    if (!(inMacEvent.where == sLastPoint)) {
        sLastPoint = inMacEvent.where;
        SInt32 delay = UHelpTag::GetDelay();
        if (delay < 0) delay = -delay / 1000;  // microseconds
        // A tick is about 17 ms. A delay of -500000 microseconds becomes 500 ms, then 29 ticks, or
        // 14 when a listener asks for half.
        UInt32 ticks = UInt32(delay / 17);
        SInt32 halve = 0;
        candidate->BroadcastMessage(msg_BalloonDelay, &halve);
        if (halve) ticks /= 2;
        sTimeout = inMacEvent.when + ticks;
        // 0 means that nothing is pending, so a sum that wraps to exactly 0 is moved to 1.
        if (sTimeout == 0) sTimeout = 1;
    }
    // The signed difference keeps the comparison right when the tick counter wraps: time 5 against
    // deadline 0xFFFFFFF0 gives 21, which is due.
    if (sTimeout != 0 && SInt32(inMacEvent.when - sTimeout) >= 0) {
        sTimeout = 0;
        candidate->DoBalloon();
    }
}
