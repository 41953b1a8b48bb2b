/*
 * Runs one TCP connection, plain or under TLS, on non-blocking sockets, so that waiting happens in
 * poll, where an abort event can end it. Connect resolves the name on a worker thread and tries
 * the addresses in turn; Listen and AcceptOne take an incoming connection instead. StartTLS may
 * then wrap the socket, after which sending and reading go through the session. Received bytes not
 * yet asked for stay in mPending and are handed out first. Failures are thrown as error codes, and
 * the long waits release the baton so that other threads can run.
 */
#include "platform/net/LTCPEndpoint.h"

#include "platform/net/LTLSSession.h"

#include <fcntl.h>
#include <netdb.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/framework/LException.h"
#include "platform/framework/StUnlockBaton.h"
#include "platform/net/DNSCache.h"
#include "platform/net/LInternetProtocol.h"
#include "platform/net/NetErrors.h"

namespace {

constexpr SInt8 kReplyAborted = 2;

// poll takes milliseconds in an int, so seconds are capped at 2147483 to keep the product in
// range; -1 makes it wait without limit.
int PollTimeout(UInt32 inSeconds) {
    return inSeconds == LTCPEndpoint::kNoTimeout ? -1 : int(std::min<UInt32>(inSeconds, 0x7FFFFFFF / 1000) * 1000);
}

// One lookup, shared by the waiting endpoint and the worker: whoever finishes last frees it.
struct Lookup {
    // Host and port are copies because the worker may outlive the Connect call that started it.
    std::string host;
    std::string port;
    int doneEvent = -1;
    int result = 0;
    addrinfo* addresses = nullptr;
    // Runs when the last shared_ptr goes, on either thread, so the event cannot be closed while
    // the worker still has to signal it.
    ~Lookup() {
        if (addresses != nullptr) freeaddrinfo(addresses);
        if (doneEvent >= 0) close(doneEvent);
    }
};

ExceptionCode LookupError(int inResult) {
    switch (inResult) {
        case EAI_MEMORY: return kENOMEMErr;
        case EAI_SYSTEM: return TransportErrorFromErrno(errno);
        default: return kOTBadNameErr;  // no such name, no address, no answer from the resolver
    }
}

}  // namespace

std::atomic<LTCPEndpoint::NameResolver> LTCPEndpoint::sResolver{&getaddrinfo};

// Returns the resolver that was in use, so that a caller can put it back; null selects
// getaddrinfo.
LTCPEndpoint::NameResolver LTCPEndpoint::SetNameResolver(NameResolver inResolver) {
    return sResolver.exchange(inResolver != nullptr ? inResolver : &getaddrinfo);
}

LTCPEndpoint::LTCPEndpoint() {
    mAbortEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (mAbortEvent < 0) ThrowOSErr(TransportErrorFromErrno(errno));
}

LTCPEndpoint::~LTCPEndpoint() {
    Disconnect();
    close(mAbortEvent);
}

void LTCPEndpoint::AbortThreadOperation() {
    // The flag is set before the event, so a thread woken by the event finds it set. The waits do
    // not drain the event: it stays readable, and later polls return at once too.
    mAborted.store(true);
    const uint64_t one = 1;
    (void)!write(mAbortEvent, &one, sizeof one);
}

void LTCPEndpoint::ThrowIfAborted() const {
    if (mAborted.load()) ThrowOSErr(kRequestAbortedErr);
}

// Returns when the socket is ready or has an error of its own; the caller learns which by
// repeating its socket call. The time-out covers this one wait, not the whole transfer, so a slow
// peer that keeps sending does not run into it.
void LTCPEndpoint::Wait(short inEvents, UInt32 inTimeoutSeconds) {
    ThrowIfAborted();
    pollfd fds[2] = {{mSocket, inEvents, 0}, {mAbortEvent, POLLIN, 0}};
    int ready = 0;
    {
        StUnlockBaton unlocked;
        do {
            ready = poll(fds, 2, PollTimeout(inTimeoutSeconds));
        } while (ready < 0 && errno == EINTR);
    }
    // Checked before the time-out, so that an abort is reported as one; the abort event alone also
    // makes ready positive.
    ThrowIfAborted();
    if (ready == 0) ThrowOSErr(kReadTimedOutErr);
    if (ready < 0) ThrowOSErr(TransportErrorFromErrno(errno));
}

// Leaves a connected, non-blocking socket in mSocket or throws. An earlier connection is closed
// first, even when the endpoint has been aborted.
void LTCPEndpoint::Connect(const char* inHost, UInt16 inPort, UInt32 inTimeoutSeconds) {
    Disconnect();
    ThrowIfAborted();

    const std::string host = inHost != nullptr ? inHost : "";
    const std::string port = std::to_string(inPort);
    std::vector<DNSCacheAddress> addresses;
    if (!DNSCache::Find(host, port, addresses)) {
        auto lookup = std::make_shared<Lookup>();
        lookup->host = host;
        lookup->port = port;
        lookup->doneEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (lookup->doneEvent < 0) ThrowOSErr(TransportErrorFromErrno(errno));
        const NameResolver resolver = sResolver.load();
        std::thread([lookup, resolver] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            // One socket type keeps the resolver from listing the same address once for each type.
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_ADDRCONFIG;
            lookup->result = resolver(lookup->host.c_str(), lookup->port.c_str(), &hints, &lookup->addresses);
            // Signalled last, so that a waiter woken by the event finds the result and the
            // addresses complete.
            const uint64_t one = 1;
            (void)!write(lookup->doneEvent, &one, sizeof one);
        }).detach();
        // A name server that never answers must not hold the connection for ever: the lookup
        // has the connection's time-out (or the usual one when the connection has none), and
        // running out of it is the name's failure; the abandoned worker frees what it finds.
        const UInt32 limit = inTimeoutSeconds == kNoTimeout ? kLookupTimeoutSeconds : inTimeoutSeconds;
        int ready = 0;
        {
            pollfd fds[2] = {{lookup->doneEvent, POLLIN, 0}, {mAbortEvent, POLLIN, 0}};
            StUnlockBaton unlocked;
            // A fixed deadline keeps interrupted polls from stretching the limit: each round waits
            // only for what is left.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
            do {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                // The floor of 0 matters: poll would take a negative remainder as a wait without
                // end.
                ready = poll(fds, 2, int(std::max<long long>(0, std::min<long long>(left.count(), 0x7FFFFFFF))));
            } while (!mAborted.load() && ready < 0 && errno == EINTR);
        }
        ThrowIfAborted();
        if (ready == 0) {
            // When the reply state says the operation was aborted, the failed lookup is reported
            // as an abort and not as a bad name.
            if (mReplyState != nullptr && *mReplyState == kReplyAborted) ThrowOSErr(kRequestAbortedErr);
            ThrowOSErr(kOTBadNameErr);
        }
        if (lookup->result != 0) {
            if (mReplyState != nullptr && *mReplyState == kReplyAborted) ThrowOSErr(kRequestAbortedErr);
            ThrowOSErr(LookupError(lookup->result));
        }
        DNSCache::Store(host, port, lookup->addresses, addresses);
    }

    // Stands if the address list is empty; otherwise the last address that failed decides the
    // error.
    ExceptionCode failure = kOTBadNameErr;
    for (const DNSCacheAddress& address : addresses) {
        mSocket = socket(address.family, address.socketType | SOCK_NONBLOCK | SOCK_CLOEXEC, address.protocol);
        if (mSocket < 0) {
            failure = TransportErrorFromErrno(errno);
            continue;
        }
        if (connect(mSocket, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) break;
        // A non-blocking connect normally ends up here: it goes on in the background, and the
        // socket becomes writable once it has succeeded or failed.
        if (errno == EINPROGRESS) {
            try {
                Wait(POLLOUT, inTimeoutSeconds);
            } catch (...) {
                // A time-out or an abort ends the whole attempt without trying further addresses;
                // the half-open socket must not remain in mSocket.
                Disconnect();
                throw;
            }
            int error = 0;
            socklen_t size = sizeof error;
            // Writable does not mean connected: SO_ERROR holds the outcome. It is copied into
            // errno so that one line below translates both immediate and delayed failures.
            getsockopt(mSocket, SOL_SOCKET, SO_ERROR, &error, &size);
            if (error == 0) break;
            errno = error;
        }
        // Translated before Disconnect, whose close may change errno.
        failure = errno == ECONNRESET ? kOTCanceledErr : TransportErrorFromErrno(errno);
        Disconnect();
    }
    // Every failed address leaves mSocket negative, so this holds exactly when none could be
    // reached.
    if (mSocket < 0) {
        DNSCache::Forget(host, port);  // the next try asks the resolver again
        ThrowOSErr(failure);
    }
    // Small writes go out at once instead of waiting to be merged with later ones.
    const int on = 1;
    setsockopt(mSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Needs a connected socket. Each Handshake call goes as far as it can and names the direction it
// waits for, until it needs no more waiting.
void LTCPEndpoint::StartTLS(const char* inServerName, UInt32 inTimeoutSeconds,
                            std::function<void(const LTLSSession&)> inInspect) {
    ThrowIfAborted();
    if (mSocket < 0) ThrowOSErr(kENOTCONNErr);
    mTLS = std::make_unique<LTLSSession>(mSocket, inServerName, std::move(inInspect));
    for (;;) {
        ThrowIfAborted();
        const short wait = mTLS->Handshake();
        if (wait == LTLSSession::kNoWait) return;
        Wait(wait == LTLSSession::kWaitRead ? POLLIN : POLLOUT, inTimeoutSeconds);
    }
}

// Returns only when all bytes are handed over; if it throws, part of them may already have gone
// out, so the caller cannot simply repeat the call.
void LTCPEndpoint::SendData(const void* inData, UInt32 inLength, UInt32 inTimeoutSeconds) {
    const char* data = static_cast<const char*>(inData);
    while (inLength > 0) {
        ThrowIfAborted();
        if (mSocket < 0) ThrowOSErr(kENOTCONNErr);
        if (mTLS) {
            short wait = 0;
            const UInt32 sent = mTLS->Write(data, inLength, wait);
            data += sent;
            inLength -= sent;
            // A TLS write may have to wait for incoming data, so the session and not the direction
            // of the call chooses the event.
            if (wait != LTLSSession::kNoWait) Wait(wait == LTLSSession::kWaitRead ? POLLIN : POLLOUT, inTimeoutSeconds);
            continue;
        }
        // MSG_NOSIGNAL makes a closed peer show up as EPIPE, handled below, instead of a SIGPIPE
        // that would end the process.
        const ssize_t sent = send(mSocket, data, inLength, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            inLength -= UInt32(sent);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            Wait(POLLOUT, inTimeoutSeconds);
        } else if (errno != EINTR) {
            ThrowOSErr(errno == EPIPE || errno == ECONNRESET ? kPeerDroppedErr : TransportErrorFromErrno(errno));
        }
    }
}

// Returns as soon as at least one byte is there, which may be fewer than inLength; the end of the
// stream is thrown as an error, not returned as 0.
UInt32 LTCPEndpoint::ReadSome(void* outBuffer, UInt32 inLength, UInt32 inTimeoutSeconds) {
    for (;;) {
        ThrowIfAborted();
        if (mSocket < 0) ThrowOSErr(kENOTCONNErr);
        if (mTLS) {
            short wait = 0;
            const UInt32 count = mTLS->Read(outBuffer, inLength, wait);
            if (count > 0) return count;
            Wait(wait == LTLSSession::kWaitWrite ? POLLOUT : POLLIN, inTimeoutSeconds);
            continue;
        }
        const ssize_t count = recv(mSocket, outBuffer, inLength, 0);
        if (count > 0) return UInt32(count);
        if (count == 0) ThrowOSErr(kPeerClosedErr);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            Wait(POLLIN, inTimeoutSeconds);
        else if (errno != EINTR)
            ThrowOSErr(errno == ECONNRESET ? kPeerDroppedErr : TransportErrorFromErrno(errno));
    }
}

UInt32 LTCPEndpoint::ReceiveData(void* outBuffer, UInt32 inLength, UInt32 inTimeoutSeconds) {
    // recv asked for 0 bytes returns 0, which ReadSome would take for a close by the peer.
    if (inLength == 0) return 0;
    // Bytes that ReceiveLine read too far come first, to keep the stream in order. With 10 pending
    // and 100 asked for, 10 are returned without touching the socket.
    if (!mPending.empty()) {
        const UInt32 count = std::min<UInt32>(inLength, UInt32(mPending.size()));
        std::memcpy(outBuffer, mPending.data(), count);
        mPending.erase(0, count);
        return count;
    }
    return ReadSome(outBuffer, inLength, inTimeoutSeconds);
}

// ioLength is the capacity on entry and the count of stored bytes on return, LF included; no
// terminating zero is added. A full buffer returns false and the rest stays pending: with capacity
// 5, "HELLO\r\n" gives "HELLO", then "\r\n" on the next call.
bool LTCPEndpoint::ReceiveLine(char* outBuffer, UInt32& ioLength, UInt32 inTimeoutSeconds) {
    const UInt32 capacity = ioLength;
    ioLength = 0;
    while (ioLength < capacity) {
        if (mPending.empty()) {
            char block[4096];
            try {
                // Reading a block at a time saves a system call per byte; what follows the line
                // stays in mPending.
                mPending.assign(block, ReadSome(block, sizeof block, inTimeoutSeconds));
            } catch (const LException& e) {
                if (e.GetErrorCode() == kPeerClosedErr && ioLength > 0)
                    return false;  // the peer ended the line by closing
                throw;
            }
        }
        // Bytes are taken up to the LF only; the rest waits for the next read.
        const size_t lf = mPending.find('\n');
        const size_t take = std::min<size_t>(capacity - ioLength, lf == std::string::npos ? mPending.size() : lf + 1);
        std::memcpy(outBuffer + ioLength, mPending.data(), take);
        mPending.erase(0, take);
        ioLength += UInt32(take);
        if (outBuffer[ioLength - 1] == '\n') return true;
    }
    return false;
}

bool LTCPEndpoint::WaitForData(UInt32 inMilliseconds) {
    ThrowIfAborted();
    // Bytes held in mPending or in the TLS session have already left the socket, so poll would not
    // report them.
    if (mSocket < 0 || !mPending.empty() || (mTLS && mTLS->HasBufferedData()))
        return true;  // a read answers at once (a closed socket with its error)
    pollfd fds[2] = {{mSocket, POLLIN, 0}, {mAbortEvent, POLLIN, 0}};
    // Bytes already waiting are seen without letting go of the baton: on a fast link they
    // nearly always are, and each hand-off waits for the other threads' turn.
    int ready = 0;
    do {
        ready = poll(fds, 2, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0 && inMilliseconds > 0) {
        StUnlockBaton unlocked;
        do {
            ready = poll(fds, 2, int(std::min<UInt32>(inMilliseconds, 0x7FFFFFFF)));
        } while (ready < 0 && errno == EINTR);
    }
    ThrowIfAborted();
    // A socket error or a close by the peer counts as ready as well, and the next read reports it.
    return ready != 0;
}

// An idle connection is quiet only if the socket is not readable: unexpected bytes and a close by
// the peer both make poll return 1, and so false here.
bool LTCPEndpoint::IsQuietAndOpen() const {
    if (mSocket < 0 || mAborted.load() || !mPending.empty()) return false;
    pollfd fd{mSocket, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&fd, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready == 0;
}

// May be called repeatedly. The TLS session goes first, while its descriptor is still open, and
// mPending is emptied so that no old bytes reach the next connection. The abort flag stays as it
// is.
void LTCPEndpoint::Disconnect() {
    mTLS.reset();
    if (mSocket >= 0) {
        close(mSocket);
        mSocket = -1;
    }
    mPending.clear();
}

namespace {

// A family other than IPv4 or IPv6 gives an empty text and port 0; ntohs turns the port from
// network into host order.
std::string NumericAddress(const sockaddr_storage& inAddress, UInt16* outPort) {
    char text[INET6_ADDRSTRLEN] = {};
    UInt16 port = 0;
    if (inAddress.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(inAddress);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (inAddress.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(inAddress);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    if (outPort != nullptr) *outPort = port;
    return text;
}

}  // namespace

std::string LTCPEndpoint::GetLocalAddress(UInt16* outPort) const {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    // On failure outPort is left untouched, so the caller should test for the empty string.
    if (mSocket < 0 || getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return std::string();
    return NumericAddress(address, outPort);
}

std::string LTCPEndpoint::GetPeerAddress(UInt16* outPort) const {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (mSocket < 0 || getpeername(mSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return std::string();
    return NumericAddress(address, outPort);
}

// The port is left at 0 in the address, so the system picks a free one; the return value tells the
// caller which to announce to the peer.
UInt16 LTCPEndpoint::Listen(const std::string& inLocalAddress) {
    Disconnect();
    ThrowIfAborted();
    sockaddr_storage address{};
    socklen_t size = 0;
    if (inLocalAddress.find(':') != std::string::npos) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        if (inet_pton(AF_INET6, inLocalAddress.c_str(), &v6.sin6_addr) != 1) ThrowOSErr(kOTBadAddressErr);
        size = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        if (inet_pton(AF_INET, inLocalAddress.c_str(), &v4.sin_addr) != 1) ThrowOSErr(kOTBadAddressErr);
        size = sizeof v4;
    }
    mSocket = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (mSocket < 0) ThrowOSErr(TransportErrorFromErrno(errno));
    if (bind(mSocket, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(mSocket, 1) != 0) {
        // Saved because the close inside Disconnect may overwrite errno.
        const int error = errno;
        Disconnect();
        ThrowOSErr(TransportErrorFromErrno(error));
    }
    UInt16 port = 0;
    GetLocalAddress(&port);
    return port;
}

void LTCPEndpoint::AcceptOne(UInt32 inTimeoutSeconds) {
    if (mSocket < 0) ThrowOSErr(kENOTCONNErr);
    for (;;) {
        const int accepted = accept4(mSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted >= 0) {
            // The accepted connection replaces the listening socket, so no second peer gets in and
            // the send and receive methods work on mSocket as after Connect.
            close(mSocket);
            mSocket = accepted;
            const int on = 1;
            setsockopt(mSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return;
        }
        // ECONNABORTED means that a peer gave up before it was accepted; the wait goes on for
        // another.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED)
            Wait(POLLIN, inTimeoutSeconds);
        else if (errno != EINTR)
            ThrowOSErr(TransportErrorFromErrno(errno));
    }
}

LInternetProtocol::~LInternetProtocol() = default;
