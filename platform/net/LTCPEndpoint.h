#pragma once

// A TCP connection for the network clients: non-blocking socket, waits through poll() with
// the cooperative baton given up (so other threads run while this one waits), a time-out on
// connect and on every read, and an abort that any thread may call to end the wait under way
// at once. Failures are LExceptions with the codes of platform/net/NetErrors.h:
//   kReadTimedOutErr   nothing arrived (or no connection came) within the time-out
//   kRequestAbortedErr AbortThreadOperation was called (also for a lookup that failed after it)
//   kPeerClosedErr     the peer closed the connection (a read found its end)
//   kPeerDroppedErr    the peer reset the connection
//   kOTCanceledErr     the connection was reset while it was being opened
//   kOTBadNameErr      the host name does not resolve, or its lookup outlasted the time-out
//   kECONNREFUSEDErr and the other errno codes for the rest.
//
// Name lookups run getaddrinfo on a worker thread, so that an abort need not wait for the
// resolver; an abandoned lookup finishes on its own and frees what it found.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/toolbox/Types.h"

class LTLSSession;
struct addrinfo;

class LTCPEndpoint {
public:
    static constexpr UInt32 kNoTimeout = 0xFFFFFFFF;  // wait as long as it takes
    // A name lookup of a connection without a time-out still ends after this long.
    static constexpr UInt32 kLookupTimeoutSeconds = 300;

    // The resolver lookups call, getaddrinfo's signature; null puts getaddrinfo back. Returns the
    // one it replaces (tests put in a name server that never answers).
    using NameResolver = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static NameResolver SetNameResolver(NameResolver inResolver);

    LTCPEndpoint();
    LTCPEndpoint(const LTCPEndpoint&) = delete;
    LTCPEndpoint& operator=(const LTCPEndpoint&) = delete;
    virtual ~LTCPEndpoint();

    // The owner's reply state: a lookup that fails while it reads 2 (aborted) is reported as aborted.
    void SetReplyState(const volatile SInt8* inState) { mReplyState = inState; }

    // Looks the host up and connects to the first address that answers, within the time-out.
    virtual void Connect(const char* inHost, UInt16 inPort, UInt32 inTimeoutSeconds);
    // Sends everything (waiting while the socket is full).
    virtual void SendData(const void* inData, UInt32 inLength, UInt32 inTimeoutSeconds = kNoTimeout);
    // What has arrived, at most inLength bytes, waiting for at least one.
    virtual UInt32 ReceiveData(void* outBuffer, UInt32 inLength, UInt32 inTimeoutSeconds);
    // Bytes up to and including LF, or until the buffer is full; ioLength is its size in and the
    // count read out. True only when the LF was read. A line the peer ends by closing is
    // returned (false) when it is not empty.
    bool ReceiveLine(char* outBuffer, UInt32& ioLength, UInt32 inTimeoutSeconds);
    virtual void Disconnect();
    // The numeric address of this side or of the peer of an open connection ("127.0.0.1",
    // "::1"); empty when there is none. outPort, when given, gets the port.
    std::string GetLocalAddress(UInt16* outPort = nullptr) const;
    std::string GetPeerAddress(UInt16* outPort = nullptr) const;
    // Makes this endpoint wait for one connection on inLocalAddress (a numeric address, as
    // GetLocalAddress gives) at a port the system picks: the port is answered. AcceptOne then
    // takes the first connection that comes within the time-out and stops listening; the
    // endpoint is then connected to it. AbortThreadOperation ends the wait as any other.
    UInt16 Listen(const std::string& inLocalAddress);
    void AcceptOne(UInt32 inTimeoutSeconds);
    bool IsConnected() const { return mSocket >= 0; }
    // Whether an open connection between requests is fit for another one: nothing read ahead,
    // not aborted, and the peer neither closed it nor sent anything unasked.
    bool IsQuietAndOpen() const;
    // Whether bytes wait to be read or arrive within inMilliseconds (a read would not wait);
    // AbortThreadOperation ends the wait with kRequestAbortedErr.
    bool WaitForData(UInt32 inMilliseconds);

    // Runs the TLS handshake on the open connection; from then on every send and receive is
    // encrypted. A server whose certificate is not trusted for inServerName is refused with its
    // certificate error; inInspect, when given, reads the session before that verdict.
    void StartTLS(const char* inServerName, UInt32 inTimeoutSeconds,
                  std::function<void(const LTLSSession&)> inInspect = nullptr);
    // The TLS session, or null on a plain connection.
    LTLSSession* GetTLSSession() const { return mTLS.get(); }

    // From any thread: the wait under way, and every later one, fails with kRequestAbortedErr.
    void AbortThreadOperation();
    bool IsAborted() const { return mAborted.load(); }

protected:
    // What has arrived, at most inLength bytes, waiting for at least one; every read goes
    // through here (an endpoint over bytes in memory takes its own).
    virtual UInt32 ReadSome(void* outBuffer, UInt32 inLength, UInt32 inTimeoutSeconds);

private:
    // Waits until the socket is ready for inEvents (POLLIN, POLLOUT) or the time-out passes.
    void Wait(short inEvents, UInt32 inTimeoutSeconds);
    void ThrowIfAborted() const;

    static std::atomic<NameResolver> sResolver;

    int mSocket = -1;
    int mAbortEvent = -1;  // an eventfd: written by AbortThreadOperation
    std::atomic<bool> mAborted{false};
    const volatile SInt8* mReplyState = nullptr;
    std::string mPending;  // read ahead by ReceiveLine
    std::unique_ptr<LTLSSession> mTLS;
};
