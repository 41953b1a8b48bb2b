#pragma once

// One HTTP/1.0 or HTTP/1.1 request on one TCP connection: connect, send the request line, the
// message's header block and body, read the whole response into an LHTTPResponse while the
// body goes to the listeners piece by piece, and close. A connection object serves one
// request; the TCP connection under it is kept for the next request to the same server when
// the request asked to keep it alive, the server did not refuse, and the reply ended cleanly
// at its length or last chunk (persistent
// connections): at most kMaxIdlePerServer a server and kMaxIdle in all wait, each at most
// kIdleSeconds. A request on a kept connection that the server closed before answering goes
// once more on a new connection; a POST always opens a new one, so it is never sent twice.
//
// Listeners hear, with the SProgressMessage: 601 before connecting, 602 when connected, 604
// while sending, 605 while receiving (at most once a second, and once forced at the end),
// 608 for a final status 200-299 or 609 for any other, 603 after disconnecting; and 700 with
// the LHTTPResponse once the response's header block is complete. A listener takes the body
// bytes out of the reply's body buffer at every 605.
//
// The response reader copes with replies without status line (an HTML body is taken as
// "200 OK", text/html), interim "100" replies, over-long status lines, chunked bodies (with
// extensions, trailers and lines ended by a bare LF), replies that end when their length is
// reached, and replies that end when the peer closes the connection.
//
// Abort may be called from another thread: the wait under way ends and the reply stays
// aborted. Failures are LExceptions with the codes of platform/net/NetErrors.h.

#include <functional>
#include <memory>
#include <string>

#include "platform/framework/LBroadcaster.h"
#include "platform/net/LHTTPMessage.h"
#include "platform/net/LInternetMessage.h"
#include "platform/net/LInternetProtocol.h"
#include "platform/toolbox/Types.h"

class LTCPEndpoint;
class LTLSSession;

enum EHTTPMethod : SInt16 { kHTTPGet = 0, kHTTPHead = 1, kHTTPPost = 2, kHTTPPut = 3 };

// Numbers of the connection's messages.
enum : MessageT {
    msg_HTTPConnecting = 601,
    msg_HTTPConnected = 602,
    msg_HTTPDisconnected = 603,
    msg_HTTPSending = 604,
    msg_HTTPReceiving = 605,
    msg_HTTPSucceeded = 608,
    msg_HTTPFailed = 609,
    msg_HTTPHeaderComplete = 700,
    msg_HTTPSecure = 5537,  // long*: 1, once the TLS handshake is done
};

class CHTTPConnection : public LInternetProtocol, public LBroadcaster {
public:
    static constexpr UInt32 kDefaultTimeout = 300;         // seconds, for connect and every read
    static constexpr UInt32 kReceiveSize = 65536;          // bytes of every body read
    static constexpr UInt32 kLineSize = 513;               // a status or header line
    static constexpr SInt64 kBufferMemoryLimit = 0x40000;  // the body buffer stays in memory
    static constexpr UInt32 kMinBroadcastTicks = 60;
    // A body that stops arriving for this long goes to the listeners without waiting.
    static constexpr UInt32 kPauseMilliseconds = 50;
    // A reply's header block (status line included), each of its lines, and a chunk-size line
    // may not be longer: beyond, the reply is malformed.
    static constexpr size_t kMaxHeaderBlock = 65536;
    static constexpr size_t kMaxHeaderLine = 16384;
    static constexpr size_t kMaxChunkLine = 4096;
    // A Content-Length is taken up to this; no body is longer, and sums with it cannot overflow.
    static constexpr SInt64 kMaxContentLength = SInt64(1) << 50;

    // The reply's Content-Length clamped to kMaxContentLength; -1 when it has none that reads
    // as a number.
    static SInt64 ContentLength(const LInternetMessage& inReply);

    enum EReplyState : SInt8 { kReceiving = 0, kComplete = 1, kAborted = 2 };

    // A server keeps as many as the scheduler may run requests at once (32 at most): a page's
    // pictures come in waves of that many, and each wave finds the last one's connections.
    static constexpr size_t kMaxIdlePerServer = 32;
    static constexpr size_t kMaxIdle = 32;
    static constexpr UInt32 kIdleSeconds = 30;
    // Closes every connection kept for reuse.
    static void CloseIdleConnections();
    // TCP connections opened since the program started (reuse shows as fewer of them).
    static UInt64 CountOpenedConnections();

    // The time-out each new connection starts with (kDefaultTimeout); the tests shorten it.
    static UInt32 sTimeoutSeconds;

    CHTTPConnection();
    ~CHTTPConnection() override;

    // Connects to inHost:inPort (the origin server, or a proxy) and asks for inPath (a path, or
    // a whole URL for a proxy). inHTTP11 chooses the version on the request line. With
    // inTunnel the proxy is asked to CONNECT to the URL's server, and the request goes through
    // that tunnel over TLS.
    void RequestResource(const char* inHost, const char* inPath, LHTTPMessage& inMessage, LHTTPResponse& outResponse,
                         EHTTPMethod inMethod, UInt16 inPort, bool inHTTP11, bool inTunnel = false);
    void DoHTTPMethod(EHTTPMethod inMethod, const char* inHost, const char* inPath, LHTTPMessage& inMessage,
                      LHTTPResponse& outResponse, UInt16 inPort);
    // A proxy's answer other than 2xx to the CONNECT is left in outResponse as the answer.
    void DoProxyTunnel(EHTTPMethod inMethod, const char* inProxyHost, const char* inURL, LHTTPMessage& inMessage,
                       LHTTPResponse& outResponse, UInt16 inProxyPort);

    // Makes the connection a TLS one to the named server (SNI and the host check use it).
    void UseTLS(const char* inServerName) {
        mTLSServerName = inServerName != nullptr ? inServerName : "";
        mUseTLS = true;
    }
    bool UsesTLS() const { return mUseTLS; }

    // Run once the connection is open and before the first request byte is written; it throws
    // to refuse the server.
    void SetCertificateCheck(std::function<void()> inCheck) { mCertificateCheck = std::move(inCheck); }
    // Reads the TLS session once its handshake is done, before the session's own verdict on
    // the server (which refuses an untrusted one whatever the inspector does).
    void SetCertificateInspector(std::function<void(const LTLSSession&)> inInspect) {
        mInspector = std::move(inInspect);
    }

    // Run right after the connection opens, before TLS and the request: a SOCKS route asks
    // its firewall here to reach the server. It throws to fail the request.
    void SetConnectThrough(std::function<void(LTCPEndpoint&, UInt32 inTimeout)> inOpen) {
        mConnectThrough = std::move(inOpen);
    }

    void Abort() override;
    SInt8 GetReplyState() const { return mReplyState; }
    // True when the response is a proxy's refusal of the tunnel, not the server's answer.
    bool TunnelRefused() const { return mTunnelRefused; }
    UInt32 GetTimeoutSeconds() const { return mTimeout; }
    void SetTimeoutSeconds(UInt32 inSeconds) { mTimeout = inSeconds; }
    LTCPEndpoint* GetEndpoint() const { return mEndpoint.get(); }

    // Reads a response on the open connection (public for the request sender and the tests).
    void WaitResponse(LHTTPResponse& ioResponse, SProgressMessage& ioProgress);

    // Reads a whole reply from bytes in memory as it would from the connection, the bytes
    // arriving in pieces of inPieceSize: the status line, the header block, the body (chunked,
    // or up to its length, or to the end of the bytes). Listeners hear the same messages. The
    // reply parsers' entry point for tests and fuzzing; throws what a connection would.
    void ReadReply(const std::string& inBytes, LHTTPResponse& ioResponse, EHTTPMethod inMethod = kHTTPGet,
                   size_t inPieceSize = 65536);

protected:
    // A new endpoint for Connect; a TLS connection makes its own kind.
    virtual std::unique_ptr<LTCPEndpoint> CreateEndpoint();

private:
    class ChunkDecoder;

    void Connect(const char* inHost, UInt16 inPort);
    // Connects as Connect does, then runs the route, TLS and certificate steps of a new
    // connection (an idle one taken for reuse has had them).
    void Open(const char* inHost, UInt16 inPort, SProgressMessage& ioProgress);
    // Whether the connection may serve another request once this reply is read.
    bool MayKeepAlive(const LHTTPMessage& inRequest, LHTTPResponse& inResponse) const;
    // Hands the connection to the idle ones, or closes it.
    void Release(bool inKeep);
    std::string IdleKey() const;
    void BeginRequest(EHTTPMethod inMethod, const char* inPath);
    void StartTLS();
    void SendRequest(const char* inPath, LHTTPMessage& inMessage, LHTTPResponse& outResponse,
                     SProgressMessage& ioProgress);
    void Disconnect();
    void BroadcastProgress(MessageT inMessage, SProgressMessage& ioProgress, bool inForce);
    void Complete();
    // The status line, after interim replies; answers the body bytes of a reply without one.
    std::string ReadStatusLine(LHTTPResponse& ioResponse, bool& outNoStatusLine);
    void HeaderJustCompleted(LHTTPResponse& ioResponse, SProgressMessage& ioProgress);

    std::unique_ptr<LTCPEndpoint> mEndpoint;
    std::function<void()> mCertificateCheck;
    std::function<void(const LTLSSession&)> mInspector;
    std::function<void(LTCPEndpoint&, UInt32)> mConnectThrough;
    std::string mTLSServerName;
    std::string mHost;  // where Connect went, and the idle connections' key for it
    UInt16 mPort = 0;
    bool mReused = false;    // the TCP connection served an earlier request
    bool mTunnel = false;    // a CONNECT tunnel through a proxy: never kept
    bool mFresh = false;     // take no kept connection: the last one was closed
    bool mCleanEnd = false;  // the reply ended at its length, nothing after it
    bool mExcess = false;    // bytes came after the reply's end
    bool mAnswered = false;  // the reply's first line brought a byte
    bool mUseTLS = false;
    std::unique_ptr<ChunkDecoder> mChunks;
    UInt32 mTimeout = sTimeoutSeconds;
    UInt32 mLastBroadcast = 0;
    volatile SInt8 mReplyState = kComplete;
    bool mConnected = false;
    bool mHeaderReceived = false;
    bool mHeaderOnly = false;
    bool mTunnelRefused = false;
    bool mUseHTTP11 = true;
    EHTTPMethod mMethod = kHTTPGet;
};
