#pragma once

// An outgoing HTTP request message: its header fields and body, and the header block they
// make on the wire. The block is, in this order: the arbitrary fields in the order of their
// last setting, then Content-Type, User-Agent and If-Modified-Since when set, then
// Content-Length when the body is not empty; each field as "Name: value" and CR LF.

#include <string>
#include <utility>
#include <vector>

#include "platform/toolbox/Types.h"

class LHTTPMessage {
public:
    // Removes every field of that name (compared without case) and, unless inValue is null,
    // appends the new one at the end. CR, LF and other control bytes in the value become
    // blanks, so that no value can start a field or a request of its own.
    void SetArbitraryField(const char* inName, const char* inValue);
    // The value of the field, or null when it is not set.
    const char* GetArbitraryField(const char* inName) const;

    void SetContentType(const char* inType) { mContentType = Clean(inType); }
    const std::string& GetContentType() const { return mContentType; }
    void SetUserAgent(const char* inAgent) { mUserAgent = Clean(inAgent); }
    // The If-Modified-Since date in seconds since 1970 GMT; 0 for none.
    void SetModSince(SInt64 inSecondsGMT) { mModSince = inSecondsGMT; }
    void SetMessageBody(const char* inData, size_t inLength) { mBody.assign(inData, inLength); }
    const std::string& GetMessageBody() const { return mBody; }

    std::string BuildHeader() const;
    // The header block, the empty line and the body.
    std::string GetMessage() const;

    // An RFC 1123 date ("Sun, 06 Nov 1994 08:49:37 GMT").
    static std::string FormatDate(SInt64 inSecondsGMT);

private:
    static std::string Clean(const char* inText);

    std::vector<std::pair<std::string, std::string>> mFields;
    std::string mContentType;
    std::string mUserAgent;
    SInt64 mModSince = 0;
    std::string mBody;
};
