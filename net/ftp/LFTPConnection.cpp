/*
 * Runs an FTP session over two connections: mControl carries commands and replies in strict turn,
 * and mData is opened anew for each listing or file. Connect comes first, then folder changes and
 * transfers, then Disconnect. Each command goes through Command and ReadReply, which leave the
 * answer in mLastReply for the caller to inspect. Data is appended to the caller's buffer block by
 * block, with a message to the listeners after each. Unacceptable answers and network failures
 * leave as exceptions.
 */
#include "net/ftp/LFTPConnection.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/framework/LException.h"
#include "platform/net/LDynamicBuffer.h"
#include "platform/net/NetErrors.h"

UInt32 LFTPConnection::sTimeoutSeconds = LFTPConnection::kDefaultTimeout;

// The timeout is copied here, so a later change of sTimeoutSeconds reaches this object only when
// Disconnect copies it again.
LFTPConnection::LFTPConnection() : mTimeout(sTimeoutSeconds) {}

LFTPConnection::~LFTPConnection() = default;

// Both are aborted because a transfer waits now on one connection, now on the other.
void LFTPConnection::Abort() {
    mControl.AbortThreadOperation();
    mData.AbortThreadOperation();
}

// The reason stays in mLastReply. Callers that want to show it must copy it before Disconnect,
// whose QUIT can overwrite it.
void LFTPConnection::Refused() { ThrowOSErr(kFTPRefusedErr); }

// The result refers to mLastReply, so the next command changes it. If reading throws, mLastReply
// still holds the reply before.
const LFTPResponse& LFTPConnection::ReadReply() {
    mReader.Reset();
    std::vector<char> buffer(FTPReplyReader::kMaxLine);
    for (;;) {
        std::string line;
        size_t total = 0;
        for (;;) {
            UInt32 length = UInt32(buffer.size());
            const bool ended = mControl.ReceiveLine(buffer.data(), length, mTimeout);
            total += length;
            // Only the first 4096 bytes are kept, but the rest is still read, or it would be taken
            // for the next line of the reply.
            if (line.size() < FTPReplyReader::kMaxLine)
                line.append(buffer.data(), std::min<size_t>(length, FTPReplyReader::kMaxLine - line.size()));
            if (ended || length < buffer.size()) break;
            // A line longer than any reply may be is no reply.
            if (total > FTPReplyReader::kMaxReplyBytes) ThrowOSErr(kAssertErr);
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (mReader.AddLine(line)) break;
    }
    mLastReply = mReader.GetReply();
    return mLastReply;
}

// An empty argument also drops the blank, so LIST goes out as a bare "LIST".
const LFTPResponse& LFTPConnection::Command(const std::string& inCommand, const std::string& inArgument) {
    // A line end in an argument would end the command early and start another one.
    if (inArgument.find_first_of("\r\n") != std::string::npos || inArgument.find('\0') != std::string::npos)
        ThrowOSErr(kAssertErr);
    std::string line = inCommand;
    if (!inArgument.empty()) line += " " + inArgument;
    line += "\r\n";
    mControl.SendData(line.data(), UInt32(line.size()), mTimeout);
    return ReadReply();
}

void LFTPConnection::Connect(const std::string& inHost, const std::string& inUser, const std::string& inPassword,
                             const std::string& inAccount, UInt16 inPort) {
    mLoggedIn = false;
    // A new session knows nothing of the type set in an earlier one; a stale value would make
    // SetType skip its command.
    mType = 0;
    SProgressMessage progress;
    BroadcastMessage(msg_FTPConnecting, &progress);
    mControl.Connect(inHost.c_str(), inPort != 0 ? inPort : 21, mTimeout);
    // "120 ready in a moment" comes before the greeting.
    while (ReadReply().code == 120) {}
    if (mLastReply.code != 220) Refused();
    // The server chooses how far the login goes: 230 after USER needs no password, 331 asks for
    // one, and 332 after either step asks for an account. Without an account, 332 counts as a
    // refusal, which LogIn in FTPFetch.cpp can answer by asking for other credentials.
    long code = Command("USER", inUser).code;
    if (code == 331) code = Command("PASS", inPassword).code;
    if (code == 332) {
        if (inAccount.empty()) Refused();
        code = Command("ACCT", inAccount).code;
    }
    if (code != 230 && code != 202) Refused();
    mLoggedIn = true;
    BroadcastMessage(msg_FTPConnected, &progress);
}

// False leaves the session usable, so ChangeToTarget can try a name as a folder and then fetch it
// as a file. Codes outside 2xx, 4xx and 5xx throw.
bool LFTPConnection::ChangeDirectory(const std::string& inPath) {
    const long code = Command("CWD", inPath).code;
    if (code >= 200 && code <= 299) return true;
    if (code >= 400 && code <= 599) return false;
    Refused();
}

void LFTPConnection::SetType(char inType) {
    const char type = inType == 'A' ? 'A' : 'I';
    if (mType == type) return;
    if (Command("TYPE", std::string(1, type)).code / 100 != 2) Refused();
    // Set only once the server has agreed, so a refused TYPE is sent again next time.
    mType = type;
}

// Must run before the transfer command. Passive mode is connected on return; active mode only
// listens, and Transfer accepts the server's call after its first reply.
void LFTPConnection::OpenData(bool inPassive) {
    // A transfer that threw midway may have left its data connection open.
    mData.Disconnect();
    UInt16 controlPort = 0;
    const std::string peer = mControl.GetPeerAddress(&controlPort);
    const bool v6 = peer.find(':') != std::string::npos;
    if (inPassive) {
        UInt16 port = 0;
        std::string announced;
        // The server's own address in the answer is not used (see the header).
        if (v6 || !ParsePassiveReply(Command("PASV").text, announced, port) || mLastReply.code != 227) {
            // Reached when PASV gave no usable port, and at once for IPv6, whose addresses do not
            // fit PASV's four numbers.
            if (Command("EPSV").code != 229 || !ParseExtendedPassiveReply(mLastReply.text, port)) Refused();
        }
        mData.Connect(peer.c_str(), port, mTimeout);
        return;
    }
    const std::string local = mControl.GetLocalAddress();
    const UInt16 port = mData.Listen(local);
    if (!v6) {
        std::string numbers = local;
        std::replace(numbers.begin(), numbers.end(), '.', ',');
        // PORT takes the port as two bytes, high one first: 50000 becomes 195,80.
        numbers += "," + std::to_string(port >> 8) + "," + std::to_string(port & 0xFF);
        if (Command("PORT", numbers).code / 100 == 2) return;
    }
    // Used for IPv6 and when PORT was refused. The first field is the address family, 1 for IPv4
    // and 2 for IPv6.
    if (Command("EPRT", "|" + std::string(v6 ? "2" : "1") + "|" + local + "|" + std::to_string(port) + "|").code /
            100 !=
        2)
        Refused();
}

void LFTPConnection::Transfer(const std::string& inCommand, const std::string& inArgument, LDynamicBuffer& outBuffer,
                              bool inPassive, SInt64 inLimit) {
    OpenData(inPassive);
    const long code = Command(inCommand, inArgument).code;
    if (code != 150 && code != 125) {
        mData.Disconnect();
        Refused();
    }
    // Negative means SIZE gave nothing. The announced size is taken as what remains: a restart at
    // 1000 with 234 bytes announced makes a total of 1234. A listing's 0 stays as it is.
    if (mTransferTotal < 0) {
        const SInt64 announced = ParseTransferSize(mLastReply.text);
        if (announced >= 0) mTransferTotal = announced + mTransferStart;
    }
    if (!inPassive) {
        mData.AcceptOne(mTimeout);
        // Only the server may send the data.
        if (mData.GetPeerAddress() != mControl.GetPeerAddress()) {
            mData.Disconnect();
            ThrowOSErr(kEACCESErr);
        }
    }
    std::vector<char> block(kReceiveSize);
    SProgressMessage progress;
    progress.total = mTransferTotal > 0 ? long(mTransferTotal) : 0;
    progress.done = long(mTransferStart);
    SInt64 received = 0;
    for (;;) {
        UInt32 count = 0;
        try {
            count = mData.ReceiveData(block.data(), UInt32(block.size()), mTimeout);
        } catch (const LException& e) {
            // The server marks the end of the data by closing the connection; any other error is a
            // real failure.
            if (e.GetErrorCode() != kPeerClosedErr) throw;
            break;
        }
        received += count;
        // Checked before Append, so the block that crosses the limit never reaches the buffer. A
        // limit of 0 means none.
        if (inLimit > 0 && received > inLimit) ThrowOSErr(kAssertErr);
        outBuffer.Append(block.data(), count);
        progress.done = long(mTransferStart + received);
        // A listener may empty outBuffer during this call, as FileReader does, so a large file
        // need not pile up there.
        BroadcastMessage(msg_FTPReceiving, &progress);
    }
    mData.Disconnect();
    // A closed data connection does not prove the transfer whole; this second reply does. Left
    // unread, it would be taken for the answer to the next command.
    const long end = ReadReply().code;
    if (end / 100 != 2) Refused();
}

void LFTPConnection::ListFolder(LDynamicBuffer& outBuffer, bool inPassive) {
    SetType('A');
    mTransferStart = 0;
    mTransferTotal = 0;  // a listing has no size
    // LIST has no argument, so the folder is the one last entered with ChangeDirectory.
    Transfer("LIST", std::string(), outBuffer, inPassive, kMaxListingBytes);
}

void LFTPConnection::GetFile(const std::string& inName, LDynamicBuffer& outBuffer, bool inPassive, char inType,
                             SInt64 inRestartAt) {
    if (inName.find_first_of("\r\n") != std::string::npos) ThrowOSErr(kAssertErr);
    SetType(inType);
    mTransferTotal = -1;
    mTransferStart = 0;
    if (mType == 'I' && Command("SIZE", inName).code == 213) {
        const std::string& text = mLastReply.text;
        // The search starts behind the code: "213 1234" gives 1234, not 213. If no size is taken,
        // -1 stays and Transfer looks in the reply to RETR.
        const size_t digits = text.find_first_of("0123456789", 3);
        if (digits != std::string::npos && text.size() - digits <= 18)
            mTransferTotal = std::strtoll(text.c_str() + digits, nullptr, 10);
    }
    // A server that cannot restart sends the whole file.
    if (inRestartAt > 0 && Command("REST", std::to_string(inRestartAt)).code == 350) mTransferStart = inRestartAt;
    Transfer("RETR", inName, outBuffer, inPassive, 0);
}

// Failures of the goodbye are swallowed, so this can be called while another error is being
// handled. An aborted connection gets no QUIT.
void LFTPConnection::Disconnect() {
    mData.Disconnect();
    if (mControl.IsConnected() && !mControl.IsAborted()) {
        try {
            // A server that does not answer the goodbye is left soon.
            mTimeout = std::min<UInt32>(mTimeout, 5);
            Command("QUIT");
        } catch (const LException&) {}
    }
    mControl.Disconnect();
    // Undoes the cap of 5 seconds, which would otherwise hold for the next Connect.
    mTimeout = sTimeoutSeconds;
    mLoggedIn = false;
    SProgressMessage progress;
    BroadcastMessage(msg_FTPDisconnected, &progress);
}
