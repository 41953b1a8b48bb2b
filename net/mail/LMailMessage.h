#pragma once

// A plain mail message as the program sends it: the header fields it sets, and the text of
// the whole message (header block, an empty line, the body) as it goes over SMTP.
//
// Header values come from pages and links (a mailto: URL's query): a line end in one would
// start a header of the sender's choosing, so every CR and LF in a value becomes a blank.

#include <string>
#include <vector>

#include "platform/toolbox/Types.h"

class LMailMessage {
public:
    // The date (platform seconds, local time) and the offset of local time from GMT in seconds.
    void SetDate(SInt64 inDate, SInt32 inGMTOffset) {
        mDate = inDate;
        mGMTOffset = inGMTOffset;
    }
    void SetFrom(const std::string& inFrom) { mFrom = inFrom; }
    void SetTo(const std::string& inTo) { mTo = inTo; }
    void SetCc(const std::string& inCc) { mCc = inCc; }
    void SetBcc(const std::string& inBcc) { mBcc = inBcc; }
    void SetSubject(const std::string& inSubject) { mSubject = inSubject; }
    void SetMessageID(const std::string& inID) { mMessageID = inID; }
    void SetContentType(const std::string& inType) { mContentType = inType; }
    // Any other field ("Reply-To", "X-Mailer"); a field set again replaces the earlier value.
    void SetHeader(const std::string& inName, const std::string& inValue);
    // Extra header lines as the user's settings give them ("Name: value" lines).
    void AddHeaderLines(const std::string& inLines);
    void SetBody(const std::string& inBody) { mBody = inBody; }

    const std::string& GetFrom() const { return mFrom; }
    const std::string& GetTo() const { return mTo; }
    const std::string& GetSubject() const { return mSubject; }
    const std::string& GetBody() const { return mBody; }
    // The addresses of To, Cc and Bcc, each bare ("a@b", from "Name <a@b>" too).
    std::vector<std::string> GetRecipients() const;
    // The address of From, bare.
    std::string GetSender() const;
    // Whether the message can be sent: a sender and at least one recipient.
    bool IsReady() const;

    // The message as it is sent: header block (Bcc left out), an empty line, the body; line
    // ends are CR LF.
    std::string Format() const;

    // "Wed, 16 Dec 2026 07:12:42 +0100" for the date and offset.
    static std::string FormatDate(SInt64 inDate, SInt32 inGMTOffset);
    // The bare addresses of a list ("a@b, Name <c@d>"); entries holding no "@" are dropped.
    static std::vector<std::string> SplitAddresses(const std::string& inList);

private:
    SInt64 mDate = 0;
    SInt32 mGMTOffset = 0;
    std::string mFrom, mTo, mCc, mBcc, mSubject, mMessageID, mContentType, mBody;
    std::vector<std::pair<std::string, std::string>> mHeaders;
};
