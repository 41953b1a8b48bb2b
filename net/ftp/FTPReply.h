#pragma once

// The server's side of an FTP control connection, as text: replies (one line "220 text", or
// several, "220-text" up to a line "220 text") and the addresses of passive-mode answers.
// Everything here is read from a server that may be hostile: a reply is refused (kAssertErr)
// when it is not a reply, or when it grows past kMaxReplyBytes or kMaxReplyLines without its
// last line; the lines themselves come cut at kMaxLine by the connection.

#include <string>
#include <string_view>

#include "platform/toolbox/Types.h"

// One complete reply: the three-digit code and the text of all its lines, joined by CR LF.
struct LFTPResponse {
    long code = 0;
    std::string text;

    bool IsPositive() const { return code >= 100 && code <= 399; }
};

class FTPReplyReader {
public:
    static constexpr size_t kMaxLine = 4096;
    static constexpr size_t kMaxReplyBytes = 65536;
    static constexpr size_t kMaxReplyLines = 1000;

    // Takes one line without its line end; true when it was the reply's last. Throws
    // kAssertErr for a first line that is no reply and for a reply that does not end in time.
    bool AddLine(std::string_view inLine);
    const LFTPResponse& GetReply() const { return mReply; }
    void Reset();

private:
    LFTPResponse mReply;
    size_t mLines = 0;
    bool mMultiLine = false;
};

// The address of "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": the host as dotted text and
// the port. False when the text holds no such six numbers of 0 to 255.
bool ParsePassiveReply(std::string_view inText, std::string& outHost, UInt16& outPort);
// The port of "229 Entering Extended Passive Mode (|||port|)"; false when there is none.
bool ParseExtendedPassiveReply(std::string_view inText, UInt16& outPort);
// The size announced by a "150 Opening BINARY mode data connection for f (1234 bytes)" reply;
// -1 when it names none.
SInt64 ParseTransferSize(std::string_view inText);
