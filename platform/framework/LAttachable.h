#pragma once

// An object that carries attachments. It deletes the attachments it owns when it goes.

#include <vector>

#include "platform/toolbox/Types.h"

class LAttachment;

class LAttachable {
public:
    LAttachable();
    LAttachable(const LAttachable&) = delete;
    LAttachable& operator=(const LAttachable&) = delete;
    virtual ~LAttachable();

    // Adds before inBefore (at the end when null or not attached here).
    virtual void AddAttachment(LAttachment* inAttachment, LAttachment* inBefore = nullptr,
                               bool inOwnsAttachment = true);
    // Takes an attachment off without deleting it.
    virtual void RemoveAttachment(LAttachment* inAttachment);
    void RemoveAllAttachments();  // deletes the owned ones
    bool HasAttachment(const LAttachment* inAttachment) const;

    // Gives the message to every attachment in order; false when one of them said the host
    // should not do its own handling. Attachments removed on the way are skipped.
    bool ExecuteAttachments(MessageT inMessage, void* ioParam);

private:
    struct Entry {
        LAttachment* attachment;
        bool owned;
    };
    std::vector<Entry> mAttachments;
};
