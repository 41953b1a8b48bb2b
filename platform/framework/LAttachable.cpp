/*
 * Keeps an ordered list of attachments and offers each message to them before the host acts. A
 * list entry and the attachment's owner-host pointer change together, so an attachment sits in one
 * host at a time and can take itself off when destroyed.
 */
#include "platform/framework/LAttachable.h"

#include <algorithm>

#include "platform/framework/LAttachment.h"

LAttachable::LAttachable() = default;

LAttachable::~LAttachable() { RemoveAllAttachments(); }

void LAttachable::AddAttachment(LAttachment* inAttachment, LAttachment* inBefore, bool inOwnsAttachment) {
    if (inAttachment == nullptr || HasAttachment(inAttachment)) return;
    // The old host's entry goes with its ownership flag, so from here on only inOwnsAttachment
    // decides who deletes the attachment.
    if (LAttachable* oldHost = inAttachment->GetOwnerHost()) oldHost->RemoveAttachment(inAttachment);
    auto it = std::find_if(mAttachments.begin(), mAttachments.end(),
                           [&](const Entry& e) { return inBefore != nullptr && e.attachment == inBefore; });
    mAttachments.insert(it, Entry{inAttachment, inOwnsAttachment});
    inAttachment->SetOwnerHost(this);
}

void LAttachable::RemoveAttachment(LAttachment* inAttachment) {
    auto it = std::find_if(mAttachments.begin(), mAttachments.end(),
                           [&](const Entry& e) { return e.attachment == inAttachment; });
    if (it == mAttachments.end()) return;
    mAttachments.erase(it);
    inAttachment->SetOwnerHost(nullptr);
}

void LAttachable::RemoveAllAttachments() {
    while (!mAttachments.empty()) {
        const Entry entry = mAttachments.back();
        // The entry is gone and the owner host cleared before the delete, so the attachment's
        // destructor does not call back into RemoveAttachment.
        mAttachments.pop_back();
        entry.attachment->SetOwnerHost(nullptr);
        if (entry.owned) delete entry.attachment;
    }
}

bool LAttachable::HasAttachment(const LAttachment* inAttachment) const {
    return std::any_of(mAttachments.begin(), mAttachments.end(),
                       [&](const Entry& e) { return e.attachment == inAttachment; });
}

bool LAttachable::ExecuteAttachments(MessageT inMessage, void* ioParam) {
    bool executeHost = true;
    // A snapshot, checked against the live list before each call: an attachment may remove
    // or delete itself or others while it runs.
    std::vector<LAttachment*> snapshot;
    snapshot.reserve(mAttachments.size());
    for (const Entry& e : mAttachments) snapshot.push_back(e.attachment);
    for (LAttachment* attachment : snapshot) {
        // HasAttachment comes first because the pointer may be dangling; it only compares
        // addresses. A refusal does not end the loop: later attachments still run.
        if (HasAttachment(attachment) && !attachment->Execute(inMessage, ioParam)) executeHost = false;
    }
    return executeHost;
}
