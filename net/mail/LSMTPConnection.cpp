/*
 * Runs one SMTP session from connecting to disconnecting and tells listeners how far it got.
 * SendOneMessage drives the dialogue in strict steps: Command sends a line and reads the answer
 * through ReadReply into mLastReply, and Expect checks that answer before the next step. A refusal
 * or a network error leaves by an exception, and the local Closer disconnects on that path as on
 * the normal one.
 */
#include "net/mail/LSMTPConnection.h"

#include <cstdlib>

#include <vector>

#include "net/mail/LMailMessage.h"
#include "platform/framework/LException.h"
#include "platform/net/NetErrors.h"

void LSMTPConnection::Abort() { mEndpoint.AbortThreadOperation(); }

const LFTPResponse& LSMTPConnection::ReadReply() {
    mReader.Reset();
    std::vector<char> buffer(FTPReplyReader::kMaxLine);
    for (;;) {
        UInt32 length = UInt32(buffer.size());
        const bool ended = mEndpoint.ReceiveLine(buffer.data(), length, kDefaultTimeout);
        // length goes in as the room in the buffer and comes back as the bytes received, so a full
        // buffer without a line end means an overlong line.
        if (!ended && length == buffer.size()) ThrowOSErr(kAssertErr);  // no reply line is this long
        std::string line(buffer.data(), length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (mReader.AddLine(line)) break;
    }
    // The copy outlives the reader's next Reset. Callers get a reference to it, which the next
    // reply overwrites.
    mLastReply = mReader.GetReply();
    return mLastReply;
}

const LFTPResponse& LSMTPConnection::Command(const std::string& inLine) {
    // The server would read text after a line end as a second command, so such a line is refused
    // before anything is sent.
    if (inLine.find_first_of("\r\n") != std::string::npos) ThrowOSErr(kAssertErr);
    const std::string line = inLine + "\r\n";
    mEndpoint.SendData(line.data(), UInt32(line.size()), kDefaultTimeout);
    return ReadReply();
}

void LSMTPConnection::Expect(long inCode) {
    // Just the first digit counts: 251 passes where 250 is expected, 550 does not.
    if (mLastReply.code / 100 != inCode / 100) {
        long code = mLastReply.code;
        BroadcastMessage(msg_SMTPRefused, &code);
        ThrowOSErr(kSMTPRefusedErr);
    }
}

void LSMTPConnection::SendOneMessage(const std::string& inServer, const LMailMessage& inMessage) {
    std::string host = inServer;
    UInt16 port = kDefaultPort;
    // "mail:2525" gives port 2525, and "mail:0" keeps port 25. Text with more than one colon, such
    // as a bare IPv6 address, is left whole.
    if (const size_t colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
        const long value = std::strtol(host.c_str() + colon + 1, nullptr, 10);
        if (value > 0 && value <= 65535) port = UInt16(value);
        host.erase(colon);
    }
    SProgressMessage progress;
    struct Closer {
        LSMTPConnection& connection;
        ~Closer() {
            connection.mEndpoint.Disconnect();
            SProgressMessage none;
            connection.BroadcastMessage(msg_SMTPDisconnected, &none);
        }
    } closer{*this};
    BroadcastMessage(msg_SMTPConnecting, &progress);
    mEndpoint.Connect(host.c_str(), port, kDefaultTimeout);
    ReadReply();
    Expect(220);
    BroadcastMessage(msg_SMTPConnected, &progress);
    // The client names itself by its address, as a client without a known domain name does.
    const std::string local = mEndpoint.GetLocalAddress();
    const std::string name = local.empty()                          ? "localhost"
                             : local.find(':') != std::string::npos ? "[IPv6:" + local + "]"
                                                                    : "[" + local + "]";
    if (Command("EHLO " + name).code / 100 != 2) Command("HELO " + name);
    Expect(250);
    const std::string sender = inMessage.GetSender();
    Command("MAIL FROM:<" + sender + ">");
    Expect(250);
    const std::vector<std::string> recipients = inMessage.GetRecipients();
    if (recipients.empty()) ThrowOSErr(kAssertErr);
    // One refused recipient throws before DATA, so the message then goes to nobody.
    for (const std::string& recipient : recipients) {
        Command("RCPT TO:<" + recipient + ">");
        Expect(250);
    }
    Command("DATA");
    Expect(354);
    BroadcastMessage(msg_SMTPSending, &progress);
    // A line that starts with "." gets a second one, so it cannot end the message early.
    const std::string text = inMessage.Format();
    std::string data;
    data.reserve(text.size() + text.size() / 64 + 8);
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && c == '.') data += '.';
        data += c;
        lineStart = c == '\n';
    }
    // Format ends its text with CR LF, so this "." stands on a line of its own.
    data += ".\r\n";
    mEndpoint.SendData(data.data(), UInt32(data.size()), kDefaultTimeout);
    ReadReply();
    Expect(250);
    BroadcastMessage(msg_SMTPSent, &progress);
    try {
        Command("QUIT");
    } catch (const LException&) {
        // The message is sent; a server that drops the goodbye changes nothing.
    }
}
