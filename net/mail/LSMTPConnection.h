#pragma once

// Sends one mail message to a mail server over SMTP: greeting, EHLO (HELO for old servers),
// MAIL FROM, one RCPT TO per recipient, DATA with the message's lines dot-stuffed, QUIT.
//
// Listeners hear 601 before connecting, 602 once connected, 612 while the message is sent,
// 614 when the server took it, and 603 after disconnecting (with an SProgressMessage); 607
// with the reply code (long*) when the server refused the message. Replies are read as FTP's are (same form,
// same limits). A refusal throws kSMTPRefusedErr; Abort may be called from another thread.

#include <string>

#include "net/ftp/FTPReply.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/net/LInternetProtocol.h"
#include "platform/net/LTCPEndpoint.h"

class LMailMessage;

inline constexpr ExceptionCode kSMTPRefusedErr = 0x10000071;

enum : MessageT {
    msg_SMTPConnecting = 601,
    msg_SMTPConnected = 602,
    msg_SMTPDisconnected = 603,
    msg_SMTPRefused = 607,
    msg_SMTPSending = 612,
    msg_SMTPSent = 614,
};

class LSMTPConnection : public LInternetProtocol, public LBroadcaster {
public:
    static constexpr UInt32 kDefaultTimeout = 120;
    static constexpr UInt16 kDefaultPort = 25;

    // inServer: "host" or "host:port" (port 25 when none is given).
    void SendOneMessage(const std::string& inServer, const LMailMessage& inMessage);
    void Abort() override;
    const LFTPResponse& GetLastReply() const { return mLastReply; }

private:
    const LFTPResponse& ReadReply();
    const LFTPResponse& Command(const std::string& inLine);
    void Expect(long inCode);

    LTCPEndpoint mEndpoint;
    FTPReplyReader mReader;
    LFTPResponse mLastReply;
};
