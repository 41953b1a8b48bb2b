#pragma once

// One FTP session on its control connection: log in, change directory, list a folder and
// fetch a file over a data connection in passive mode (the client connects) or active mode
// (the server connects back), with a restart offset for resumed downloads, and log out.
//
// Listeners hear 601 before connecting, 602 once logged in, 605 with an SProgressMessage each
// time data arrived in the buffer of the transfer under way (they may drain it then), and 603
// after disconnecting.
//
// What a server sends is bounded: every reply (FTPReplyReader) and a listing
// (kMaxListingBytes) end with kAssertErr when they grow past their limits, and each read has
// the time-out. A passive answer's address is not followed: the data connection goes to the
// control connection's peer, so a server cannot point the client at a third host, and in
// active mode only a connection from that peer is taken. Names and paths that hold a line end
// are refused before anything is sent (they would be a second command).
//
// A refusal by the server throws kFTPRefusedErr; GetLastReply then holds the reply. Abort may
// be called from another thread: the wait under way ends with kRequestAbortedErr.

#include <string>

#include "net/ftp/FTPReply.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/net/LInternetProtocol.h"
#include "platform/net/LTCPEndpoint.h"

class LDynamicBuffer;

// The server refused what was asked (the reply is the connection's last).
inline constexpr ExceptionCode kFTPRefusedErr = 0x10000070;

enum : MessageT {
    msg_FTPConnecting = 601,
    msg_FTPConnected = 602,
    msg_FTPDisconnected = 603,
    msg_FTPReceiving = 605,
};

class LFTPConnection : public LInternetProtocol, public LBroadcaster {
public:
    static constexpr UInt32 kDefaultTimeout = 300;  // seconds, for connect and every read
    static constexpr SInt64 kMaxListingBytes = SInt64(16) << 20;
    static constexpr UInt32 kReceiveSize = 65536;
    // The time-out each new connection starts with (kDefaultTimeout); the tests shorten it.
    static UInt32 sTimeoutSeconds;

    LFTPConnection();
    ~LFTPConnection() override;

    // Connects and logs in (an account only when the server asks for one).
    void Connect(const std::string& inHost, const std::string& inUser, const std::string& inPassword,
                 const std::string& inAccount, UInt16 inPort);
    // True when the server took the directory; false when it refused it.
    bool ChangeDirectory(const std::string& inPath);
    // The listing of the current directory ("LIST") into the buffer.
    void ListFolder(LDynamicBuffer& outBuffer, bool inPassive);
    // The file, from inRestartAt on when the server takes that offset, in the transfer type
    // ('I' image, 'A' ASCII). Before the first data arrives, GetTransferStart tells where the
    // data starts (0 when the server would not restart) and GetTransferTotal the file's full
    // size when the server told it (else -1).
    void GetFile(const std::string& inName, LDynamicBuffer& outBuffer, bool inPassive, char inType, SInt64 inRestartAt);
    SInt64 GetTransferStart() const { return mTransferStart; }
    SInt64 GetTransferTotal() const { return mTransferTotal; }
    // Logs out politely and closes.
    void Disconnect();
    void Abort() override;

    const LFTPResponse& GetLastReply() const { return mLastReply; }
    bool IsLoggedIn() const { return mLoggedIn; }

private:
    const LFTPResponse& ReadReply();
    const LFTPResponse& Command(const std::string& inCommand, const std::string& inArgument = std::string());
    [[noreturn]] void Refused();
    void SetType(char inType);
    // Opens the data side before the transfer command: connected (passive) or listening (active).
    void OpenData(bool inPassive);
    // Sends the transfer command and reads the data into the buffer up to inLimit bytes.
    void Transfer(const std::string& inCommand, const std::string& inArgument, LDynamicBuffer& outBuffer,
                  bool inPassive, SInt64 inLimit);

    LTCPEndpoint mControl;
    LTCPEndpoint mData;
    FTPReplyReader mReader;
    LFTPResponse mLastReply;
    UInt32 mTimeout;
    SInt64 mTransferStart = 0;
    SInt64 mTransferTotal = -1;
    char mType = 0;
    bool mLoggedIn = false;
};
