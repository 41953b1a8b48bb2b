#pragma once

// A behaviour added to an object (an LAttachable) from outside: before the host handles
// an event, a key, a command or a status query, each attachment that answers to the message
// runs first and may tell the host not to do its own handling.

#include "platform/toolbox/Types.h"

class LAttachable;

// Messages that hosts send to their attachments. Command numbers are messages too: a
// command goes to the attachments under its own number before the commander obeys it.
inline constexpr MessageT msg_AnyMessage = -2;
inline constexpr MessageT msg_Event = -810;          // ioParam: EventRecord*, before dispatch
inline constexpr MessageT msg_KeyPress = -814;       // ioParam: const EventRecord*
inline constexpr MessageT msg_CommandStatus = -815;  // ioParam: SCommandStatus*

struct SCommandStatus {
    CommandT command;
    bool* enabled;
    bool* usesMark;
    UInt16* mark;
    StringPtr name;
};

class LAttachment {
public:
    explicit LAttachment(MessageT inMessage = msg_AnyMessage, bool inExecuteHost = true);
    LAttachment(const LAttachment&) = delete;
    LAttachment& operator=(const LAttachment&) = delete;
    virtual ~LAttachment();  // leaves its host

    // Runs ExecuteSelf when the message is ours; answers whether the host should go on.
    virtual bool Execute(MessageT inMessage, void* ioParam);

    MessageT GetMessage() const { return mMessage; }
    void SetMessage(MessageT inMessage) { mMessage = inMessage; }
    bool GetExecuteHost() const { return mExecuteHost; }
    void SetExecuteHost(bool inExecuteHost) { mExecuteHost = inExecuteHost; }
    LAttachable* GetOwnerHost() const { return mOwnerHost; }
    void SetOwnerHost(LAttachable* inHost) { mOwnerHost = inHost; }

protected:
    // The attachment's work. It may change the execute-host answer for this message.
    virtual void ExecuteSelf(MessageT inMessage, void* ioParam) = 0;

private:
    MessageT mMessage;
    bool mExecuteHost;
    LAttachable* mOwnerHost = nullptr;  // not owned
};
