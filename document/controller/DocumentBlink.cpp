// Blinking text and a script's stop: the document's timers beside the refresh.

#include "document/controller/DelayedActions.h"

#include "document/controller/Document.h"
#include "document/tree/Node.h"

namespace {

constexpr UInt32 kBlinkTicks = 50;

}  // namespace

BlinkTimer::BlinkTimer(Document* document) : Timeout(kBlinkTicks, true), mDocument(document) {}

void BlinkTimer::TimeoutAction() {
    mPhase ^= 1;
    if (mDocument != nullptr) mDocument->Blink(IsHiddenPhase());
}

// The constructor starts the timer itself, so making the object is enough to schedule the stop; a
// BlinkTimer waits for its owner to start it.
StopDocumentDelayed::StopDocumentDelayed(Document* document) : Timeout(0, false), mDocument(document) { StartIdling(); }

void StopDocumentDelayed::TimeoutAction() {
    if (mDocument != nullptr) mDocument->Stop(true);
}

void Document::Blink(bool hidden) {
    // Set before the nodes are refreshed, so that drawing them finds the new phase.
    mBlinkHidden = hidden;
    if (const std::vector<Node*>* blinking = GetNodeList(DocumentNodeList::kBlinking)) {
        for (Node* node : *blinking) RefreshNode(node, false);
    }
}

void Document::UpdateBlinkTimer() {
    const std::vector<Node*>* blinking = GetNodeList(DocumentNodeList::kBlinking);
    const bool any = blinking != nullptr && !blinking->empty();
    // Acts only when the first blinking element appears or the last one goes; calls in between
    // leave the running timer and its phase alone.
    if (any && !mBlinkTimer) {
        mBlinkTimer = std::make_unique<BlinkTimer>(this);
        mBlinkTimer->StartIdling();
    } else if (!any && mBlinkTimer) {
        // The last blinking element went: what stays is shown.
        mBlinkTimer.reset();
        mBlinkHidden = false;
    }
}

// A repeated call replaces the held timer, so the document owns at most one.
void Document::StopDelayed() { mPendingStop = std::make_unique<StopDocumentDelayed>(this); }
