/*
 * Filters messages for one attachment and reports whether the host should go on.
 */
#include "platform/framework/LAttachment.h"

#include "platform/framework/LAttachable.h"

LAttachment::LAttachment(MessageT inMessage, bool inExecuteHost) : mMessage(inMessage), mExecuteHost(inExecuteHost) {}

LAttachment::~LAttachment() {
    if (mOwnerHost != nullptr) mOwnerHost->RemoveAttachment(this);
}

bool LAttachment::Execute(MessageT inMessage, void* ioParam) {
    if (mMessage != msg_AnyMessage && mMessage != inMessage) return true;
    ExecuteSelf(inMessage, ioParam);
    // Read after ExecuteSelf, so a change made there counts for this message.
    return mExecuteHost;
}
