/*
 * Passes commands, status queries and keys up a chain of commanders and moves the target from one
 * chain to another. Each Process method runs the commander's attachments, then a virtual handler
 * whose default calls the same Process method on the supercommander, so attachments get their turn
 * at each level reached. SwitchTarget keeps the target, the on-duty flags and the latent subs in
 * step; the destructor and RestoreTarget go through it too.
 */
#include "platform/framework/LCommander.h"
#include "platform/framework/CommandStatusFilter.h"

#include <algorithm>

#include "platform/framework/LAttachment.h"

LCommander* LCommander::sTarget = nullptr;
LCommander* LCommander::sTopCommander = nullptr;
LCommander* LCommander::sDefaultCommander = nullptr;
bool LCommander::sUpdateCommandStatus = false;

namespace {
CommandStatusFilter sStatusFilter = nullptr;
}  // namespace

void SetCommandStatusFilter(CommandStatusFilter inFilter) { sStatusFilter = inFilter; }

LCommander::LCommander() : LCommander(sDefaultCommander) {}

LCommander::LCommander(LCommander* inSuper) { SetSuperCommander(inSuper); }

LCommander::~LCommander() {
    // This must come before the links are cut, because SwitchTarget climbs mSuperCommander to take
    // the old chain off duty. Overrides in derived classes no longer run for this object at this
    // point.
    if (mOnDuty) SwitchTarget(mSuperCommander);
    if (sTarget == this) sTarget = nullptr;  // the supercommander refused, or there is none: nobody has the focus
    // The pointers are cleared directly: SetSuperCommander would call RemoveSubCommander and
    // change the vector during this loop.
    for (LCommander* sub : mSubCommanders) sub->mSuperCommander = nullptr;
    mSubCommanders.clear();
    if (mSuperCommander != nullptr) mSuperCommander->RemoveSubCommander(this);
    if (sTopCommander == this) sTopCommander = nullptr;
    if (sDefaultCommander == this) sDefaultCommander = nullptr;
}

void LCommander::SetSuperCommander(LCommander* inSuper) {
    if (inSuper == mSuperCommander || inSuper == this) return;
    if (mSuperCommander != nullptr) mSuperCommander->RemoveSubCommander(this);
    mSuperCommander = inSuper;
    if (inSuper != nullptr) inSuper->AddSubCommander(this);
}

void LCommander::AddSubCommander(LCommander* inSub) {
    if (std::find(mSubCommanders.begin(), mSubCommanders.end(), inSub) == mSubCommanders.end())
        mSubCommanders.push_back(inSub);
}

void LCommander::RemoveSubCommander(LCommander* inSub) {
    mSubCommanders.erase(std::remove(mSubCommanders.begin(), mSubCommanders.end(), inSub), mSubCommanders.end());
    // RestoreTarget follows latent subs without checking them, so one that leaves must not stay
    // remembered.
    if (mLatentSub == inSub) mLatentSub = nullptr;
}

void LCommander::SetLatentSub(LCommander* inSub) {
    if (inSub == nullptr || std::find(mSubCommanders.begin(), mSubCommanders.end(), inSub) != mSubCommanders.end())
        mLatentSub = inSub;
}

void LCommander::SetTopCommander(LCommander* inCommander) { sTopCommander = inCommander; }

bool LCommander::ProcessCommand(CommandT inCommand, void* ioParam) {
    if (!ExecuteAttachments(inCommand, ioParam)) return true;  // an attachment handled it
    return ObeyCommand(inCommand, ioParam);
}

bool LCommander::ObeyCommand(CommandT inCommand, void* ioParam) {
    return mSuperCommander != nullptr && mSuperCommander->ProcessCommand(inCommand, ioParam);
}

void LCommander::ProcessCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                      Str255 outName) {
    // When the filter answers false, neither attachments nor FindCommandStatus run, and the mark
    // and name stay as the caller set them. A query that climbs meets the filter again at each
    // level.
    if (sStatusFilter != nullptr && !sStatusFilter(inCommand, outEnabled)) return;
    SCommandStatus status{inCommand, &outEnabled, &outUsesMark, &outMark, outName};
    if (ExecuteAttachments(msg_CommandStatus, &status))
        FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
}

void LCommander::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                   Str255 outName) {
    if (mSuperCommander != nullptr) {
        mSuperCommander->ProcessCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
        return;
    }
    outEnabled = false;
    outUsesMark = false;
}

bool LCommander::ProcessKeyPress(const EventRecord& inKeyEvent) {
    if (!ExecuteAttachments(msg_KeyPress, const_cast<EventRecord*>(&inKeyEvent))) return true;
    return HandleKeyPress(inKeyEvent);
}

bool LCommander::HandleInputArea(std::u16string_view inComposition, SInt32 inCursor) {
    return mSuperCommander != nullptr && mSuperCommander->HandleInputArea(inComposition, inCursor);
}

bool LCommander::HandleKeyPress(const EventRecord& inKeyEvent) {
    return mSuperCommander != nullptr && mSuperCommander->ProcessKeyPress(inKeyEvent);
}

bool LCommander::SwitchTarget(LCommander* inNewTarget) {
    if (inNewTarget == sTarget) return true;
    // Both questions come before any change, so a refusal leaves the chains as they were. A null
    // target skips the second question and takes the whole old chain off duty.
    if (sTarget != nullptr && !sTarget->AllowDontBeTarget(inNewTarget)) return false;
    if (inNewTarget != nullptr && !inNewTarget->AllowBeTarget(inNewTarget)) return false;

    // The new chain, from the new target up.
    std::vector<LCommander*> newChain;
    // Say fields A and B share window W under application P, and the target moves from A to B. The
    // new chain is B, W, P. Only A goes off duty, since W is already in the new chain. The
    // downward pass then finds P and W on duty, and only B gets PutOnDuty.
    for (LCommander* c = inNewTarget; c != nullptr; c = c->mSuperCommander) newChain.push_back(c);
    auto inNewChain = [&](LCommander* c) { return std::find(newChain.begin(), newChain.end(), c) != newChain.end(); };

    LCommander* oldTarget = sTarget;
    // Set before the notifications, so GetTarget already answers the new target inside
    // DontBeTarget.
    sTarget = inNewTarget;
    if (oldTarget != nullptr) oldTarget->DontBeTarget();

    // Off duty from the old target up to (not including) the shared commander; each one
    // above remembers which sub was on duty.
    for (LCommander* c = oldTarget; c != nullptr && !inNewChain(c); c = c->mSuperCommander) {
        c->mOnDuty = false;
        c->TakeOffDuty();
        if (c->mSuperCommander != nullptr) c->mSuperCommander->mLatentSub = c;
    }
    // On duty from the top down, so a window is on duty before its field.
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it) {
        LCommander* c = *it;
        // Replaces what the loop above stored in the shared commander: in the example W first
        // remembers A, then B.
        if (c->mSuperCommander != nullptr) c->mSuperCommander->mLatentSub = c;
        if (!c->mOnDuty) {
            c->mOnDuty = true;
            c->PutOnDuty(inNewTarget);
        }
    }
    if (inNewTarget != nullptr) inNewTarget->BeTarget();
    sUpdateCommandStatus = true;
    return true;
}

void LCommander::RestoreTarget() {
    LCommander* target = this;
    while (target->mLatentSub != nullptr) target = target->mLatentSub;
    SwitchTarget(target);
}

bool LCommander::AllowDontBeTarget(LCommander*) { return true; }

bool LCommander::AllowBeTarget(LCommander*) { return true; }

void LCommander::BeTarget() {}
void LCommander::DontBeTarget() {}
void LCommander::PutOnDuty(LCommander*) {}
void LCommander::TakeOffDuty() {}
