#pragma once

// Received Internet messages: the header block with its fields, the body, and the status
// line of an HTTP response. Data arrives in pieces; SetPartialMessage takes each piece once the
// header block is complete (through its empty line) and moves the rest into the body.

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/LDynamicBuffer.h"
#include "platform/toolbox/Types.h"

class LInternetMessage {
public:
    LInternetMessage();
    virtual ~LInternetMessage();

    // Takes what ioBuffer holds: nothing while the header block is incomplete (the buffer keeps
    // it for the next try); once it is complete, the block becomes the header, every byte after
    // it goes to the body, and the buffer is emptied.
    virtual void SetPartialMessage(LDynamicBuffer& ioBuffer);
    bool HasCustomHeader() const { return mHeaderComplete; }
    // The header block as received, through its empty line.
    const std::string& GetInternalHeaderString() const { return mHeader; }
    // A field's value (name compared without case, continuation lines joined, blanks around
    // it removed); nullopt when the header has no such field.
    std::optional<std::string> GetArbitraryField(std::string_view inName) const;
    LDynamicBuffer& GetInternalMessageBody() { return mBody; }
    void ResetMessage();

private:
    std::string mHeader;
    bool mHeaderComplete = false;
    LDynamicBuffer mBody;
};

class LHTTPResponse {
public:
    // The text up to the first LF becomes the status line and the number after its first blank
    // the code. A text without LF changes nothing; a line without blank keeps the code.
    void SetResponse(const char* inLine);
    SInt32 GetResponseCode() const { return mCode; }
    const std::string& GetResponse() const { return mStatusLine; }
    LInternetMessage& GetReturnMessage() { return mMessage; }
    void ResetResponse();

private:
    std::string mStatusLine;
    SInt32 mCode = 0;
    LInternetMessage mMessage;
};
