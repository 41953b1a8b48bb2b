#include "net/http/CHTTPConnection.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/AsciiCase.h"
#include "foundation/cstringtools.h"
#include "net/url/CURL.h"
#include "platform/framework/LException.h"
#include "platform/net/LTCPEndpoint.h"
#include "platform/net/NetErrors.h"
#include "platform/toolbox/Clock.h"

namespace {

// A POST may keep the server busy for long, but not for ever.
constexpr UInt32 kPostTimeout = 3600;
constexpr int kMaxDroppedPieces = 32;
constexpr UInt32 kDroppedPieceSize = 255;

// The peer of a reply read from memory: it hands out the bytes in pieces, then closes.
class MemoryEndpoint final : public LTCPEndpoint {
public:
    MemoryEndpoint(const std::string& inBytes, size_t inPieceSize)
        : mBytes(inBytes), mPieceSize(std::max<size_t>(inPieceSize, 1)) {}
    void Connect(const char*, UInt16, UInt32) override {}
    void SendData(const void*, UInt32, UInt32) override {}
    void Disconnect() override {}

protected:
    UInt32 ReadSome(void* outBuffer, UInt32 inLength, UInt32) override {
        if (mAt >= mBytes.size()) ThrowOSErr(kPeerClosedErr);
        const size_t count = std::min({size_t(inLength), mPieceSize, mBytes.size() - mAt});
        std::memcpy(outBuffer, mBytes.data() + mAt, count);
        mAt += count;
        return UInt32(count);
    }

private:
    const std::string& mBytes;
    size_t mPieceSize;
    size_t mAt = 0;
};

bool StartsWithNoCase(const std::string& inText, const char* inStart) {
    const size_t first = inText.find_first_not_of(" \t");
    return first != std::string::npos && strnicmp(inText.c_str() + first, inStart, std::strlen(inStart)) == 0;
}

// Whether a Connection field names the token (a comma-separated list, any case).
bool ConnectionFieldHas(const char* inField, const char* inToken) {
    if (inField == nullptr) return false;
    const size_t length = std::strlen(inToken);
    for (const char* p = inField; *p != '\0';) {
        while (*p == ' ' || *p == '\t' || *p == ',') ++p;
        const char* end = p;
        while (*end != '\0' && *end != ',') ++end;
        const char* last = end;
        while (last > p && (last[-1] == ' ' || last[-1] == '\t')) --last;
        if (size_t(last - p) == length && strnicmp(p, inToken, length) == 0) return true;
        p = end;
    }
    return false;
}

// The connections kept between requests, newest last, each under the server it reaches.
struct IdleHTTPConnection {
    std::string key;
    std::unique_ptr<LTCPEndpoint> endpoint;
    std::chrono::steady_clock::time_point since;
};

std::mutex gIdleHTTPMutex;
std::vector<IdleHTTPConnection> gIdleHTTPConnections;
std::atomic<UInt64> gOpenedHTTPConnections{0};

// The newest idle connection to the server that is still open and quiet; the ones found
// closed or too old on the way are dropped.
std::unique_ptr<LTCPEndpoint> TakeIdleHTTPConnection(const std::string& inKey) {
    std::vector<std::unique_ptr<LTCPEndpoint>> dropped;  // closed once the lock is given back
    std::unique_ptr<LTCPEndpoint> found;
    {
        const std::lock_guard<std::mutex> lock(gIdleHTTPMutex);
        const auto oldest = std::chrono::steady_clock::now() - std::chrono::seconds(CHTTPConnection::kIdleSeconds);
        for (size_t i = gIdleHTTPConnections.size(); i-- > 0;) {
            IdleHTTPConnection& idle = gIdleHTTPConnections[i];
            const bool expired = idle.since < oldest;
            if (!expired && (found || idle.key != inKey)) continue;
            if (!expired && idle.endpoint->IsQuietAndOpen())
                found = std::move(idle.endpoint);
            else
                dropped.push_back(std::move(idle.endpoint));
            gIdleHTTPConnections.erase(gIdleHTTPConnections.begin() + std::ptrdiff_t(i));
        }
    }
    return found;
}

void KeepIdleHTTPConnection(const std::string& inKey, std::unique_ptr<LTCPEndpoint> inEndpoint) {
    std::vector<std::unique_ptr<LTCPEndpoint>> dropped;
    const std::lock_guard<std::mutex> lock(gIdleHTTPMutex);
    size_t same = 0;
    for (const IdleHTTPConnection& idle : gIdleHTTPConnections) same += idle.key == inKey ? 1 : 0;
    for (size_t i = 0; i < gIdleHTTPConnections.size() && same >= CHTTPConnection::kMaxIdlePerServer;) {
        if (gIdleHTTPConnections[i].key != inKey) {
            ++i;
            continue;
        }
        dropped.push_back(std::move(gIdleHTTPConnections[i].endpoint));
        gIdleHTTPConnections.erase(gIdleHTTPConnections.begin() + std::ptrdiff_t(i));
        --same;
    }
    while (gIdleHTTPConnections.size() >= CHTTPConnection::kMaxIdle) {
        dropped.push_back(std::move(gIdleHTTPConnections.front().endpoint));
        gIdleHTTPConnections.erase(gIdleHTTPConnections.begin());
    }
    gIdleHTTPConnections.push_back({inKey, std::move(inEndpoint), std::chrono::steady_clock::now()});
}

}  // namespace

// Decodes a chunked body as it arrives, in pieces of any size. Size lines may end in CR LF or
// a bare LF; extensions (quoted values may hold ";") and the trailer are dropped.
class CHTTPConnection::ChunkDecoder {
public:
    // Appends the data bytes of inData to outData; true once the last chunk has begun.
    bool Feed(const char* inData, size_t inLength, LDynamicBuffer& outData) {
        size_t i = 0;
        while (i < inLength && mState != kDone) {
            const char c = inData[i];
            switch (mState) {
                case kSize:
                    CountLineByte();
                    if (std::isxdigit(static_cast<unsigned char>(c))) {
                        if (mSize > (SInt64(1) << 56)) ThrowOSErr(kAssertErr);  // no body is that long
                        mSize = mSize * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
                        mSawDigit = true;
                    } else if (c == '\n') {
                        EndSizeLine();
                    } else if (c != '\r' && c != ' ' && c != '\t') {
                        mState = kExtension;
                    }
                    ++i;
                    break;
                case kExtension:
                    CountLineByte();
                    if (c == '"' || c == '\'') {
                        mQuote = c;
                        mState = kQuoted;
                    } else if (c == '\n') {
                        EndSizeLine();
                    }
                    ++i;
                    break;
                case kQuoted:
                    CountLineByte();
                    if (c == mQuote)
                        mState = kExtension;
                    else if (c == '\n')
                        EndSizeLine();
                    ++i;
                    break;
                case kData: {
                    const size_t count = size_t(std::min<SInt64>(mSize, SInt64(inLength - i)));
                    outData.Append(inData + i, SInt64(count));
                    mSize -= SInt64(count);
                    i += count;
                    if (mSize == 0) mState = kDataEnd;
                    break;
                }
                case kDataEnd:
                    if (c == '\r' || c == '\n') {
                        ++i;
                        if (c == '\n') Restart();
                    } else {
                        Restart();  // a size line right after the data: taken as it stands
                    }
                    break;
                case kDone: break;
            }
        }
        if (mState == kDone && !mTailSeen) {
            // The last chunk's line, then the empty line that ends the trailer and nothing
            // more: only then does the connection stand at the start of the next reply.
            mTailSeen = true;
            const size_t rest = inLength - i;
            mCleanEnd = (rest == 2 && inData[i] == '\r' && inData[i + 1] == '\n') || (rest == 1 && inData[i] == '\n');
        }
        return mState == kDone;
    }
    bool EndedCleanly() const { return mCleanEnd; }

private:
    enum EState { kSize, kExtension, kQuoted, kData, kDataEnd, kDone };

    void Restart() {
        mState = kSize;
        mSize = 0;
        mSawDigit = false;
        mLineLength = 0;
    }
    // A size line, with its extensions, has a length limit; so do the empty lines between chunks.
    void CountLineByte() {
        if (++mLineLength > kMaxChunkLine) ThrowOSErr(kAssertErr);
    }
    void EndSizeLine() {
        if (!mSawDigit)
            Restart();  // an empty line between chunks
        else
            mState = mSize == 0 ? kDone : kData;
    }

    EState mState = kSize;
    SInt64 mSize = 0;
    bool mSawDigit = false;
    char mQuote = 0;
    size_t mLineLength = 0;
    bool mTailSeen = false;
    bool mCleanEnd = false;
};

UInt32 CHTTPConnection::sTimeoutSeconds = CHTTPConnection::kDefaultTimeout;

SInt64 CHTTPConnection::ContentLength(const LInternetMessage& inReply) {
    const auto text = inReply.GetArbitraryField("Content-Length");
    if (!text) return -1;
    size_t at = 0;
    while (at < text->size() && ((*text)[at] == ' ' || (*text)[at] == '\t')) ++at;
    if (at == text->size() || !IsAsciiDigit((*text)[at])) return -1;
    SInt64 value = 0;
    for (; at < text->size() && IsAsciiDigit((*text)[at]); ++at)
        value = std::min(value * 10 + ((*text)[at] - '0'), kMaxContentLength);
    return value;
}

void CHTTPConnection::ReadReply(const std::string& inBytes, LHTTPResponse& ioResponse, EHTTPMethod inMethod,
                                size_t inPieceSize) {
    mEndpoint = std::make_unique<MemoryEndpoint>(inBytes, inPieceSize);
    mConnected = true;
    mMethod = inMethod;
    mReplyState = kReceiving;
    SProgressMessage progress;
    ioResponse.ResetResponse();
    try {
        WaitResponse(ioResponse, progress);
    } catch (...) {
        mEndpoint.reset();
        mConnected = false;
        throw;
    }
    mEndpoint.reset();
    mConnected = false;
}

void CHTTPConnection::CloseIdleConnections() {
    std::vector<IdleHTTPConnection> dropped;
    const std::lock_guard<std::mutex> lock(gIdleHTTPMutex);
    dropped.swap(gIdleHTTPConnections);
}

UInt64 CHTTPConnection::CountOpenedConnections() { return gOpenedHTTPConnections.load(); }

CHTTPConnection::CHTTPConnection() = default;

CHTTPConnection::~CHTTPConnection() = default;

std::unique_ptr<LTCPEndpoint> CHTTPConnection::CreateEndpoint() { return std::make_unique<LTCPEndpoint>(); }

void CHTTPConnection::Abort() {
    if (mReplyState <= kComplete) {
        mReplyState = kAborted;
        if (mEndpoint) mEndpoint->AbortThreadOperation();
    }
    mReplyState = kAborted;
}

void CHTTPConnection::Connect(const char* inHost, UInt16 inPort) {
    if (mConnected) return;
    mHost = inHost != nullptr ? inHost : "";
    mPort = inPort;
    mReused = false;
    // A POST never goes on a kept connection: were the server to close it as the request
    // arrives, nothing would tell whether it had acted on the request, and it may not be sent
    // again unasked.
    if (!mTunnel && !mFresh && !mConnectThrough && mMethod != kHTTPPost && mReplyState != kAborted) {
        if (std::unique_ptr<LTCPEndpoint> idle = TakeIdleHTTPConnection(IdleKey())) {
            mEndpoint = std::move(idle);
            mEndpoint->SetReplyState(&mReplyState);
            mReused = true;
            mConnected = true;
            return;
        }
    }
    ++gOpenedHTTPConnections;
    mEndpoint = CreateEndpoint();
    mEndpoint->SetReplyState(&mReplyState);
    if (mReplyState == kAborted) mEndpoint->AbortThreadOperation();
    mEndpoint->Connect(inHost, inPort, mTimeout);
    mConnected = true;
}

void CHTTPConnection::Disconnect() {
    if (mEndpoint) mEndpoint->Disconnect();
    mConnected = false;
}

std::string CHTTPConnection::IdleKey() const {
    // A TLS connection is kept under the name its certificate was checked for.
    return (mUseTLS ? "https " + mTLSServerName + " " : std::string("http ")) + mHost + ":" + std::to_string(mPort);
}

void CHTTPConnection::Release(bool inKeep) {
    if (inKeep && mEndpoint) {
        mEndpoint->SetReplyState(nullptr);
        KeepIdleHTTPConnection(IdleKey(), std::move(mEndpoint));
        mConnected = false;
        return;
    }
    Disconnect();
}

void CHTTPConnection::Open(const char* inHost, UInt16 inPort, SProgressMessage& ioProgress) {
    Connect(inHost, inPort);
    if (mReplyState != kReceiving) ThrowOSErr(kRequestAbortedErr);
    if (mReused) {
        // The route and the handshake were made for the first request; the listeners hear
        // of the connection and of its security as they would of a new one.
        BroadcastProgress(msg_HTTPConnected, ioProgress, true);
        if (mUseTLS) {
            if (mInspector && mEndpoint->GetTLSSession() != nullptr) mInspector(*mEndpoint->GetTLSSession());
            long secure = 1;
            BroadcastMessage(msg_HTTPSecure, &secure);
        }
    } else {
        if (mConnectThrough) mConnectThrough(*mEndpoint, mTimeout);
        BroadcastProgress(msg_HTTPConnected, ioProgress, true);
        if (mUseTLS) StartTLS();
    }
    if (mCertificateCheck) mCertificateCheck();
}

bool CHTTPConnection::MayKeepAlive(const LHTTPMessage& inRequest, LHTTPResponse& inResponse) const {
    if (mTunnel || mConnectThrough || mHeaderOnly || !mCleanEnd || mReplyState != kComplete || !mEndpoint ||
        !mEndpoint->IsQuietAndOpen())
        return false;
    // Only a request that asked to keep the connection keeps it (the settings choose the field).
    const char* asked = inRequest.GetArbitraryField("Connection");
    if (ConnectionFieldHas(asked, "close") || !ConnectionFieldHas(asked, "keep-alive")) return false;
    const std::optional<std::string> answered = inResponse.GetReturnMessage().GetArbitraryField("Connection");
    const char* answer = answered ? answered->c_str() : nullptr;
    if (ConnectionFieldHas(answer, "close")) return false;
    // An HTTP/1.0 answer, or one to an HTTP/1.0 request, keeps the connection only when it says so.
    const bool http11 = strnicmp(inResponse.GetResponse().c_str(), "HTTP/1.1", 8) == 0;
    return (http11 && mUseHTTP11) || ConnectionFieldHas(answer, "keep-alive");
}

void CHTTPConnection::BroadcastProgress(MessageT inMessage, SProgressMessage& ioProgress, bool inForce) {
    const UInt32 now = TickCount();
    if (!inForce && now - mLastBroadcast <= kMinBroadcastTicks) return;
    mLastBroadcast = now;
    BroadcastMessage(inMessage, &ioProgress);
}

void CHTTPConnection::Complete() {
    if (mReplyState == kReceiving) mReplyState = kComplete;
}

void CHTTPConnection::RequestResource(const char* inHost, const char* inPath, LHTTPMessage& inMessage,
                                      LHTTPResponse& outResponse, EHTTPMethod inMethod, UInt16 inPort, bool inHTTP11,
                                      bool inTunnel) {
    mUseHTTP11 = inHTTP11;
    if (inTunnel)
        DoProxyTunnel(inMethod, inHost, inPath, inMessage, outResponse, inPort);
    else
        DoHTTPMethod(inMethod, inHost, inPath, inMessage, outResponse, inPort);
}

void CHTTPConnection::BeginRequest(EHTTPMethod inMethod, const char* inPath) {
    if (mReplyState <= kComplete) mReplyState = kReceiving;
    if (inMethod < kHTTPGet || inMethod > kHTTPPut || inPath == nullptr || *inPath == '\0') ThrowOSErr(kAssertErr);
    // The path goes on the request line as it stands: a blank or control byte in it would
    // change what the server reads, so such a path is refused.
    for (const char* p = inPath; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) <= 0x20 || *p == 0x7F) ThrowOSErr(kAssertErr);
    mMethod = inMethod;
}

void CHTTPConnection::DoHTTPMethod(EHTTPMethod inMethod, const char* inHost, const char* inPath,
                                   LHTTPMessage& inMessage, LHTTPResponse& outResponse, UInt16 inPort) {
    BeginRequest(inMethod, inPath);
    if (inMethod == kHTTPPost) mTimeout = kPostTimeout;

    SProgressMessage progress;
    BroadcastProgress(msg_HTTPConnecting, progress, true);
    Open(inHost, inPort, progress);
    SendRequest(inPath, inMessage, outResponse, progress);
}

void CHTTPConnection::StartTLS() {
    mEndpoint->StartTLS(mTLSServerName.c_str(), mTimeout, mInspector);
    long secure = 1;
    BroadcastMessage(msg_HTTPSecure, &secure);
}

void CHTTPConnection::SendRequest(const char* inPath, LHTTPMessage& inMessage, LHTTPResponse& outResponse,
                                  SProgressMessage& ioProgress) {
    static const char* const kMethods[] = {"GET", "HEAD", "POST", "PUT"};
    std::string request = kMethods[mMethod];
    request += ' ';
    request += inPath;
    request += mUseHTTP11 ? " HTTP/1.1\r\n" : " HTTP/1.0\r\n";
    request += inMessage.GetMessage();
    for (;;) {
        outResponse.ResetResponse();
        ioProgress.total = long(request.size());
        ioProgress.done = 0;
        BroadcastProgress(msg_HTTPSending, ioProgress, false);
        bool closedMeanwhile = false;
        try {
            mEndpoint->SendData(request.data(), UInt32(request.size()), mTimeout);
        } catch (const LException& e) {
            const ExceptionCode code = e.GetErrorCode();
            if (!mReused || (code != kPeerDroppedErr && code != kPeerClosedErr)) throw;
            closedMeanwhile = true;
        }
        if (!closedMeanwhile) {
            WaitResponse(outResponse, ioProgress);
            closedMeanwhile = mReused && mReplyState != kAborted && !mAnswered;
        }
        if (!closedMeanwhile) break;
        // A kept connection the server closed before it read the request: the request goes
        // again on a new connection (never a kept one again).
        Disconnect();
        mFresh = true;
        if (mReplyState == kComplete) mReplyState = kReceiving;
        Open(mHost.c_str(), mPort, ioProgress);
    }

    const SInt32 code = outResponse.GetResponseCode();
    const bool keep = MayKeepAlive(inMessage, outResponse);
    BroadcastProgress(code >= 200 && code <= 299 ? msg_HTTPSucceeded : msg_HTTPFailed, ioProgress, true);
    Release(keep);
    BroadcastProgress(msg_HTTPDisconnected, ioProgress, true);
}

void CHTTPConnection::DoProxyTunnel(EHTTPMethod inMethod, const char* inProxyHost, const char* inURL,
                                    LHTTPMessage& inMessage, LHTTPResponse& outResponse, UInt16 inProxyPort) {
    BeginRequest(inMethod, inURL);
    CURL url(inURL);
    const char* host = url.GetHost();
    if (host == nullptr || *host == '\0') ThrowOSErr(kAssertErr);
    std::string path;
    url.GetPathForOnline(path);
    const UInt16 port = url.GetPort() != 0 ? url.GetPort() : 443;

    SProgressMessage progress;
    BroadcastProgress(msg_HTTPConnecting, progress, true);
    mTunnel = true;
    Connect(inProxyHost, inProxyPort);  // the leg to the proxy is plain
    if (mReplyState != kReceiving) ThrowOSErr(kRequestAbortedErr);
    BroadcastProgress(msg_HTTPConnected, progress, true);

    // The proxy learns the target and, when it asked for them, the proxy credentials; those
    // never travel inside the tunnel to the server.
    LHTTPMessage connect;
    if (const char* value = inMessage.GetArbitraryField("Host")) connect.SetArbitraryField("Host", value);
    connect.SetArbitraryField("Connection", "Keep-Alive");
    if (const char* value = inMessage.GetArbitraryField("Proxy-Authorization")) {
        connect.SetArbitraryField("Proxy-Authorization", value);
        inMessage.SetArbitraryField("Proxy-Authorization", nullptr);
    }
    std::string request = "CONNECT " + std::string(host) + ":" + std::to_string(port);
    request += mUseHTTP11 ? " HTTP/1.1\r\n" : " HTTP/1.0\r\n";
    request += connect.GetMessage();
    outResponse.ResetResponse();
    mHeaderOnly = true;
    try {
        mEndpoint->SendData(request.data(), UInt32(request.size()), mTimeout);
        WaitResponse(outResponse, progress);
    } catch (...) {
        mHeaderOnly = false;
        throw;
    }
    mHeaderOnly = false;
    const SInt32 code = outResponse.GetResponseCode();
    if (code < 200 || code > 299) {
        // The proxy's own answer (a 407 asking for credentials, say) is the response.
        mTunnelRefused = true;
        BroadcastProgress(msg_HTTPFailed, progress, true);
        Disconnect();
        BroadcastProgress(msg_HTTPDisconnected, progress, true);
        return;
    }
    StartTLS();
    if (mReplyState != kAborted) mReplyState = kReceiving;
    if (mCertificateCheck) mCertificateCheck();
    SendRequest(path.c_str(), inMessage, outResponse, progress);
}

std::string CHTTPConnection::ReadStatusLine(LHTTPResponse& ioResponse, bool& outNoStatusLine) {
    outNoStatusLine = false;
    char line[kLineSize + 1];
    UInt32 length = kLineSize;
    const bool ended = mEndpoint->ReceiveLine(line, length, mTimeout);
    mAnswered = length > 0;
    std::string text(line, length);

    // No status line: an HTML body from the first byte on (blank lines before it skipped).
    size_t start = 0;
    while (text.size() - start > 3 && (text[start] == '\r' || text[start] == '\n')) ++start;
    if (start < text.size() && text[start] == '<' && (start + 1 >= text.size() || text[start + 1] != '<')) {
        outNoStatusLine = true;
        ioResponse.SetResponse("HTTP/1.1 200 OK\r\n");
        return text.substr(start);
    }

    if (!ended && length == kLineSize) {
        // An over-long status line: the rest is dropped, in pieces, if it ends at all.
        for (int piece = 0;; ++piece) {
            if (piece == kMaxDroppedPieces) ThrowOSErr(kAssertErr);
            char dropped[kDroppedPieceSize];
            UInt32 count = kDroppedPieceSize;
            if (mEndpoint->ReceiveLine(dropped, count, mTimeout)) break;
            if (count < kDroppedPieceSize) ThrowOSErr(kAssertErr);
        }
        text += '\n';
    }
    ioResponse.SetResponse(text.c_str());
    // A status line whose code cannot be read is a malformed reply, not an answer.
    if (ioResponse.GetResponseCode() == 0 && strnicmp(text.c_str(), "HTTP/", 5) == 0) ThrowOSErr(kAssertErr);
    if (ioResponse.GetResponseCode() != 100) return std::string();

    // An interim reply: its fields are skipped up to the final status line.
    size_t skipped = 0;
    for (bool afterEmptyLine = false;;) {
        length = kLineSize;
        if (!mEndpoint->ReceiveLine(line, length, mTimeout)) ThrowOSErr(kAssertErr);
        skipped += length;
        if (skipped > kMaxHeaderBlock) ThrowOSErr(kAssertErr);
        line[length] = '\0';
        ioResponse.SetResponse(line);
        if (afterEmptyLine || ioResponse.GetResponseCode() > 199) break;
        afterEmptyLine = length == 2 && line[0] == '\r';
    }
    return std::string();
}

void CHTTPConnection::HeaderJustCompleted(LHTTPResponse& ioResponse, SProgressMessage& ioProgress) {
    mHeaderReceived = true;
    LInternetMessage& reply = ioResponse.GetReturnMessage();
    const SInt32 code = ioResponse.GetResponseCode();
    const std::optional<std::string> encoding = reply.GetArbitraryField("Transfer-Encoding");
    const bool chunked = encoding && StartsWithNoCase(*encoding, "chunked");
    if (const SInt64 length = ContentLength(reply); length >= 0 && !chunked) {
        ioProgress.total = long(length) + long(reply.GetInternalHeaderString().size());
        if (length == 0) Complete();
    }
    // These answers have no body whatever their fields say (bytes after them spoil the
    // connection for another request).
    if (code == 304 || code == 204 || mMethod == kHTTPHead) {
        if (reply.GetInternalMessageBody().GetBufferLength() > 0) mExcess = true;
        Complete();
    }
    // Bytes past the announced length that came with the header block are not the body's:
    // they go before the listeners see the body.
    if (!chunked && ioProgress.total != 0 && ioProgress.done > ioProgress.total) {
        LDynamicBuffer& body = reply.GetInternalMessageBody();
        const std::string bytes = body.GetBytes();
        const size_t excess = size_t(ioProgress.done - ioProgress.total);
        mExcess = true;
        body.ResetBuffer();
        body.Append(bytes.data(), SInt64(bytes.size() > excess ? bytes.size() - excess : 0));
        ioProgress.done = ioProgress.total;
    }
    if (mHeaderOnly) Complete();
    // Chunks that came with the header block are decoded before the listeners hear of the
    // header: they take what the body holds then, which must be data, not chunk lines.
    bool lastChunk = false;
    if (chunked && mReplyState == kReceiving) {
        mChunks = std::make_unique<ChunkDecoder>();
        LDynamicBuffer& body = reply.GetInternalMessageBody();
        const std::string pending = body.GetBytes();
        body.ResetBuffer();
        lastChunk = mChunks->Feed(pending.data(), pending.size(), body);
    }
    if (!mHeaderOnly) BroadcastMessage(msg_HTTPHeaderComplete, &ioResponse);
    if (lastChunk) Complete();
}

void CHTTPConnection::WaitResponse(LHTTPResponse& ioResponse, SProgressMessage& ioProgress) {
    LDynamicBuffer raw(kBufferMemoryLimit);
    ioProgress.total = 0;
    ioProgress.done = 0;
    mHeaderReceived = false;
    mCleanEnd = false;
    mExcess = false;
    mAnswered = false;
    mChunks.reset();
    LInternetMessage& reply = ioResponse.GetReturnMessage();
    reply.ResetMessage();
    reply.GetInternalMessageBody().SetMemoryLimit(kBufferMemoryLimit);

    // The header block can end only at a line end that follows an empty line: only then is
    // the block read again, so a reply that drips its header costs no more than one read of it.
    size_t lineLength = 0;
    bool atLineStart = true;
    const auto take = [&](const char* inData, size_t inLength) {
        ioProgress.done += long(inLength);
        LDynamicBuffer& body = reply.GetInternalMessageBody();
        if (!mHeaderReceived) {
            bool mayEnd = false;
            for (size_t i = 0; i < inLength && !mayEnd; ++i) {
                const char c = inData[i];
                if (c == '\n') {
                    mayEnd = atLineStart;
                    atLineStart = true;
                    lineLength = 0;
                } else if (c != '\r') {
                    atLineStart = false;
                    if (++lineLength > kMaxHeaderLine) ThrowOSErr(kAssertErr);
                }
            }
            raw.Append(inData, SInt64(inLength));
            if (mayEnd) {
                reply.SetPartialMessage(raw);
                if (reply.HasCustomHeader()) {
                    if (reply.GetInternalHeaderString().size() + ioResponse.GetResponse().size() > kMaxHeaderBlock)
                        ThrowOSErr(kAssertErr);
                    HeaderJustCompleted(ioResponse, ioProgress);
                }
            }
            if (!mHeaderReceived && raw.GetBufferLength() + ioResponse.GetResponse().size() > kMaxHeaderBlock)
                ThrowOSErr(kAssertErr);
        } else if (mChunks) {
            if (mChunks->Feed(inData, inLength, body)) Complete();
        } else {
            body.Append(inData, SInt64(inLength));
        }
        // The body is complete once its announced length is in; bytes after it are not its own.
        if (ioProgress.total != 0 && ioProgress.done >= ioProgress.total) {
            if (ioProgress.done > ioProgress.total && !mChunks && mHeaderReceived) {
                const std::string bytes = body.GetBytes();
                const size_t excess = size_t(ioProgress.done - ioProgress.total);
                mExcess = true;
                body.ResetBuffer();
                body.Append(bytes.data(), SInt64(bytes.size() > excess ? bytes.size() - excess : 0));
                ioProgress.done = ioProgress.total;
            }
            Complete();
        }
    };

    bool noStatusLine = false;
    bool endedByPeer = false;
    try {
        const std::string firstBytes = ReadStatusLine(ioResponse, noStatusLine);
        if (noStatusLine) {
            static const char kHTMLHeader[] = "Content-Type: text/html\r\n\r\n";
            take(kHTMLHeader, sizeof kHTMLHeader - 1);
            ioProgress.done = 0;
            take(firstBytes.data(), firstBytes.size());
        }
        // Large reads: loopback and fast links deliver far more than a packet per wake-up, and
        // every read is a system call and a pass through the listeners.
        const std::unique_ptr<char[]> block(new char[kReceiveSize]);
        while (mReplyState == kReceiving) {
            const UInt32 count = mEndpoint->ReceiveData(block.get(), kReceiveSize, mTimeout);
            take(block.get(), count);
            if (mHeaderOnly) continue;
            // A body piling up between two progress messages would spill to a temporary file:
            // once it fills the buffer's memory the listeners take it at once. While the bytes
            // keep coming the listeners hear of them once a second; when the server pauses
            // what came goes to them at once (a page sent in pieces shows as it arrives).
            const SInt64 held = reply.GetInternalMessageBody().GetBufferLength();
            bool now = held >= kBufferMemoryLimit / 2;
            if (!now && held > 0 && mReplyState == kReceiving && !mEndpoint->WaitForData(kPauseMilliseconds))
                now = true;
            BroadcastProgress(msg_HTTPReceiving, ioProgress, now);
        }
    } catch (const LException& e) {
        const ExceptionCode code = e.GetErrorCode();
        if (code == kRequestAbortedErr && mReplyState == kAborted) {
            // ended by Abort: the reply stays as far as it came
        } else if ((code == kPeerClosedErr || code == kPeerDroppedErr) && !mHeaderOnly) {
            endedByPeer = true;
            // The peer ended the reply: a header block it cut off is ended here.
            if (!mHeaderReceived) {
                // Only the line ends that are missing: no stray bytes become body.
                const std::string pending = raw.GetBytes();
                const char* end = pending.empty() || pending.back() == '\n' ? "\r\n" : "\r\n\r\n";
                raw.Append(end, SInt64(std::strlen(end)));
                ioProgress.done += long(std::strlen(end));
                reply.SetPartialMessage(raw);
                if (reply.HasCustomHeader()) {
                    mHeaderReceived = true;
                    BroadcastMessage(msg_HTTPHeaderComplete, &ioResponse);
                }
            }
            Complete();
        } else {
            // What arrived before the failure is the listeners' to take: a time-out after
            // part of a body leaves that part delivered.
            if (mHeaderReceived && !mHeaderOnly) BroadcastProgress(msg_HTTPReceiving, ioProgress, true);
            throw;
        }
    }
    mCleanEnd = !endedByPeer && !noStatusLine && !mExcess && mHeaderReceived && mReplyState == kComplete &&
                (!mChunks || mChunks->EndedCleanly());
    if (!mHeaderOnly) BroadcastProgress(msg_HTTPReceiving, ioProgress, true);
}
