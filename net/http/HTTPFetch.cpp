#include "net/http/HTTPFetch.h"
#include "foundation/AsciiCase.h"
#include "net/http/ProtocolFile.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <memory>
#include <cstdlib>
#include <cstring>

#include "foundation/cstringtools.h"
#include "net/http/CHTTPConnection.h"
#include "net/http/GUnZip.h"
#include "net/http/HTTPStores.h"
#include "net/http/MultipartReader.h"
#include "net/http/SiteNetwork.h"
#include "net/load/Download.h"
#include "net/load/LoadServices.h"
#include "net/load/RequestHelper.h"
#include "net/store/Proxy.h"
#include "foundation/DateTools.h"
#include "foundation/OnlineTools.h"
#include "platform/toolbox/Resources.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LStream.h"
#include "platform/framework/LThread.h"
#include "platform/toolbox/Clock.h"
#include "platform/net/LTCPEndpoint.h"
#include "platform/net/LTLSSession.h"
#include "platform/net/NetErrors.h"
#include "platform/framework/LException.h"
#include "platform/framework/LListener.h"

namespace {

constexpr SInt16 kLanguageCodes = 129;
constexpr SInt16 kLanguageCodesItem = 14;
constexpr SInt16 kCustomHeaders = 180;
constexpr SInt16 kKioskRefusedAlert = 179;
constexpr SInt16 kRefusedErrorKind = 4;  // "Access to … was refused."

const char* SkipNonLetters(const char* inText) {
    while (*inText != '\0' && !std::isalpha(static_cast<unsigned char>(*inText))) ++inText;
    return inText;
}

// Turns what the connection reads into the request's state and messages: the status and type
// at header time, then every body piece as a data block. Answers that hand over to a redirect
// or a credentials request deliver no body.
// The reason phrase of a status line: what follows "HTTP/1.x", the code and the blanks.
std::string ReasonPhrase(const std::string& inStatusLine) {
    size_t at = 0;
    if (inStatusLine.size() >= 9 && strnicmp(inStatusLine.c_str(), "http/1.", 7) == 0) at = 9;
    while (at < inStatusLine.size() && (inStatusLine[at] == ' ' || inStatusLine[at] == '\t')) ++at;
    while (at < inStatusLine.size() && IsAsciiDigit(inStatusLine[at])) ++at;
    while (at < inStatusLine.size() && (inStatusLine[at] == ' ' || inStatusLine[at] == '\t')) ++at;
    size_t end = inStatusLine.find_first_of("\r\n", at);
    return inStatusLine.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

class AnswerReader : public LListener, private MultipartReader::Parts {
public:
    AnswerReader(Download& ioDownload, LHTTPResponse& inResponse, HTTPCacheEntry* inEntry, bool inHead)
        : mDownload(ioDownload), mResponse(inResponse), mEntry(inHead ? nullptr : inEntry) {}

    // Nothing may be thrown through the connection's broadcast: a failure is kept, decoding
    // stops, and Finish raises it once the connection is done.
    void ListenToMessage(MessageT inMessage, void*) override {
        if (mFailure != 0) return;
        try {
            if (inMessage == msg_HTTPHeaderComplete)
                HeaderComplete();
            else if (inMessage == msg_HTTPReceiving)
                BodyArrived();
        } catch (const LException& e) {
            mFailure = e.GetErrorCode();
        }
    }
    bool Began() const { return mBegan; }
    // False when the answer's header never reached the listeners (a proxy's refusal of a tunnel).
    bool HeaderSeen() const { return mHeaderSeen; }

private:
    void HeaderComplete() {
        mHeaderSeen = true;
        ProtocolFile::Write(Download::sDownloads.GetIndex(&mDownload), mResponse);
        LInternetMessage& reply = mResponse.GetReturnMessage();
        long code = mResponse.GetResponseCode();
        if (code == 300 && !reply.GetArbitraryField("Location"))
            code = 200;  // a choice without a target is shown as a page
        mDownload.SetStatusCode(code);
        mDownload.BroadcastStatus(code);
        const std::string reason = ReasonPhrase(mResponse.GetResponse());
        if (!reason.empty()) mDownload.BroadcastMessage(msg_DownloadReason, const_cast<char*>(reason.c_str()));
        if (code == 204) return;
        const bool handOver = (code >= 300 && code <= 399 && code != 304) || code == 401 || code == 407;
        if (!handOver)
            mDownload.BroadcastMessage(msg_DownloadHeaders, const_cast<char*>(reply.GetInternalHeaderString().c_str()));
        const auto type = reply.GetArbitraryField("Content-Type");
        mDownload.SetContentType(type ? SkipNonLetters(type->c_str()) : nullptr);
        if (const auto style = reply.GetArbitraryField("Default-Style"))
            mDownload.BroadcastMessage(msg_DownloadDefaultStyle, const_cast<char*>(style->c_str()));
        if (const auto link = reply.GetArbitraryField("Link")) mDownload.SetLinkHeader(link->c_str());
        // The modification date: the server's, when it can be read, else now.
        SInt64 modified = 0;
        if (const auto date = reply.GetArbitraryField("Last-Modified")) modified = GMTDate2MacDate(date->c_str());
        modified = modified != 0 ? modified + GMTOffset() : GetDateTime64();
        mDownload.SetLastModified(modified);
        if (!handOver) mDownload.BroadcastMessage(msg_DownloadLastModified, &modified);
        if (const auto tag = reply.GetArbitraryField("ETag")) {
            mDownload.SetETag(tag->c_str());
            if (!handOver) mDownload.BroadcastMessage(msg_DownloadETag, const_cast<char*>(tag->c_str()));
        }
        if (const auto disposition = reply.GetArbitraryField("Content-Disposition")) {
            unsigned char name[256];
            if (Download::CreateLegalFilename(disposition->c_str(), name)) {
                const std::string fileName(reinterpret_cast<const char*>(name + 1), name[0]);
                mDownload.SetAttachment(strcasestr(disposition->c_str(), "attachment") != nullptr);
                mDownload.SetAttachmentName(fileName.c_str());
                if (!handOver) mDownload.BroadcastMessage(msg_DownloadFileName, const_cast<char*>(fileName.c_str()));
            }
        }
        // Told with the body's start, once the URL it belongs to is known: a redirect's own
        // Refresh is none of the target's.
        const auto refresh = reply.GetArbitraryField("Refresh");
        mDownload.SetRefreshHeader(refresh && !handOver ? refresh->c_str() : nullptr);
        if (mEntry != nullptr && code != 304) KeepFields(reply, modified);
        StoreCookies(reply);
        if (code == 304 || handOver) return;
        BeginBody();
    }

    void BeginBody() {
        LInternetMessage& reply = mResponse.GetReturnMessage();
        const std::string received = reply.GetInternalMessageBody().GetBytes();
        reply.GetInternalMessageBody().ResetBuffer();
        mPartial = mResponse.GetResponseCode() == 206;
        GUnZip::EFormat format = GUnZip::kGzip;
        if (const auto encoding = reply.GetArbitraryField("Content-Encoding");
            encoding && GUnZip::FormatOf(encoding->c_str(), format))
            mGzip = std::make_unique<GUnZip>(format);
        if (const auto type = reply.GetArbitraryField("Content-Type");
            type && strnicmp(SkipNonLetters(type->c_str()), "multipart/", 10) == 0) {
            const std::string boundary = MultipartReader::BoundaryOf(type->c_str());
            if (!boundary.empty()) mParts = std::make_unique<MultipartReader>(boundary);
        }
        // A body that fails to decode has begun all the same: what decoded before the fault is
        // delivered and the fault ends the answer as it would in a later read, however the
        // reads happened to split the body.
        std::string body = received;
        ExceptionCode decodeFailure = 0;
        if (mGzip) {
            body.clear();
            try {
                mGzip->AddCompressed(received.data(), long(received.size()), body);
            } catch (const LException& e) {
                decodeFailure = e.GetErrorCode();
            }
        }
        Keep(body);
        mBegan = true;
        if (mParts) {
            // Each part begins its own data when its header block is in.
            Deliver(body.data(), body.size());
            if (decodeFailure != 0) ThrowOSErr(decodeFailure);
            return;
        }
        if (mPartial)
            BeginPartial();
        else
            mDownload.BeginSendData(Download::GetSampleData(body.data(), long(body.size())));
        // The announced length is that of the body as sent, so a compressed one has none here.
        if (const SInt64 length = CHTTPConnection::ContentLength(reply); length > 0 && !mGzip) {
            const long value = long(length);
            {
                const long expected = mDownload.GetBytesDone() + value;
                mDownload.SetExpectedLength(expected);
                mDownload.BroadcastLong(msg_DownloadExpectedLength, expected);
            }
        }
        Deliver(body.data(), body.size());
        if (decodeFailure != 0) ThrowOSErr(decodeFailure);
    }

    // A 206 answer goes on from an offset: the one its Content-Range names, else what the
    // download-manager item or the cache entry already holds. A cached beginning is delivered
    // first.
    void BeginPartial() {
        long offset = 0;
        if (const auto range = mResponse.GetReturnMessage().GetArbitraryField("Content-Range"))
            offset = ContentRangeStart(range->c_str());
        if (offset <= 0) {
            if (mDownload.IsDownloadManager()) {
                DownloadResumeQuery resume;
                mDownload.BroadcastMessage(msg_DownloadResume, &resume);
                offset = resume.partialSize;
            } else {
                offset = mEntry != nullptr ? long(mEntry->GetFileSize()) : 0;
            }
        }
        std::unique_ptr<LStream> stored;
        if (mEntry != nullptr && !mDownload.IsDownloadManager() && offset > 0) stored = mEntry->OpenData();
        mDownload.BeginSendData(stored ? Download::GetSampleData(stored.get()) : nullptr);
        if (stored) {
            stored->SetMarker(0, streamFrom_Start);
            std::string block(size_t(Download::kStreamBlockSize), '\0');
            for (long at = 0; at < offset && !mDownload.IsAborted();) {
                SInt64 count = std::min<SInt64>(Download::kStreamBlockSize, offset - at);
                stored->GetBytes(block.data(), count);
                if (count <= 0) break;
                mDownload.ReceiveBuffer(block.data(), long(count), at);
                at += long(count);
            }
        }
        mDownload.SetBytesDone(offset);
    }

    // The first byte a Content-Range names ("bytes 500-999/1000"); 0 when there is none
    // ("bytes */1000") or it is 0.
    static long ContentRangeStart(const char* inValue) {
        const char* at = inValue;
        while (*at != '\0' && !IsAsciiDigit(*at)) {
            if (*at == '-' || *at == '/') return 0;
            ++at;
        }
        return std::strtol(at, nullptr, 10);
    }

    // Decoded body bytes: split into parts, or handed on.
    void Deliver(const char* inData, size_t inLength) {
        if (inLength == 0) return;
        if (mParts)
            mParts->Feed(inData, inLength, *this);
        else
            mDownload.ReceiveBuffer(inData, long(inLength), -1);
    }

    void BodyArrived() {
        if (!mBegan) return;
        LDynamicBuffer& body = mResponse.GetReturnMessage().GetInternalMessageBody();
        // The bytes go on from where they lie (a fast download moves a gigabyte through here)
        // and the buffer is emptied once they have, whether or not they were taken.
        struct Emptied {
            LDynamicBuffer& buffer;
            ~Emptied() { buffer.ResetBuffer(); }
        } emptied{body};
        std::string spilled;
        const std::string_view bytes = body.ViewBytes(spilled);
        if (bytes.empty()) return;
        if (mGzip) {
            std::string decoded;
            mGzip->AddCompressed(bytes.data(), long(bytes.size()), decoded);
            Keep(decoded);
            Deliver(decoded.data(), decoded.size());
            return;
        }
        Keep(bytes);
        Deliver(bytes.data(), bytes.size());
    }

    // The cache keeps the body as the page gets it, decoded: whoever reads the cache file
    // (a search of the cache, Save As, a copy of a cached page) reads the page itself.
    void Keep(std::string_view inBody) {
        if (mEntry != nullptr && !mPartial && !inBody.empty()) mEntry->Write(inBody.data(), long(inBody.size()));
    }

    // Each part of a multipart answer reaches the listeners as a data sequence of its own,
    // with its own type.
    void PartBegin(const std::string& inHeaderBlock) override {
        LInternetMessage part;
        LDynamicBuffer buffer;
        const std::string block = inHeaderBlock + "\r\n\r\n";
        buffer.Append(block.data(), SInt64(block.size()));
        part.SetPartialMessage(buffer);
        mDownload.EndSendData();
        mDownload.BroadcastMessage(msg_DownloadHeaders, const_cast<char*>(part.GetInternalHeaderString().c_str()));
        const auto type = part.GetArbitraryField("Content-Type");
        mDownload.SetContentType(type ? SkipNonLetters(type->c_str()) : "text/plain");
        mDownload.BeginSendData(nullptr);
    }
    void PartData(const char* inData, size_t inLength) override { mDownload.ReceiveBuffer(inData, long(inLength), -1); }
    void PartEnd() override { mDownload.EndSendData(); }

public:
    // A 401 or 407 answer that gets no further pass is the content after all: its body, held
    // back while credentials might have been found, goes to the listeners.
    void DeliverHeldBody() {
        if (mBegan || mFailure != 0) return;
        try {
            BeginBody();
            BodyArrived();
        } catch (const LException& e) {
            mFailure = e.GetErrorCode();
        }
    }

    // A compressed body must have ended whole; a multipart one ends its last part.
    void Finish() {
        if (mFailure != 0) ThrowOSErr(mFailure);
        if (mGzip) mGzip->Finish();
        if (mParts) mParts->Finish(*this);
    }
    // A 206 answer is only the rest of a body: the cache entry cannot keep it as a whole.
    bool IsPartial() const { return mPartial; }

private:
    // Every non-empty "Set-Cookie" goes to the cookie store on the main thread; the request
    // waits until they are stored. A silent request (a prefetch) stores none.
    void StoreCookies(const LInternetMessage& inReply) {
        if (mDownload.IsSilent()) return;
        const std::string& header = inReply.GetInternalHeaderString();
        Request* request = nullptr;
        const std::string url = mDownload.GetURL().GetURL() != nullptr ? mDownload.GetURL().GetURL() : "";
        for (size_t at = 0; at < header.size();) {
            size_t end = header.find('\n', at);
            if (end == std::string::npos) end = header.size();
            std::string line = header.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() <= 11 || strnicmp(line.c_str(), "Set-Cookie:", 11) != 0) continue;
            const size_t value = line.find_first_not_of(" \t", 11);
            if (value == std::string::npos) continue;
            request = mDownload.AddRequest(request, kRequestStoreCookies, url.c_str(), line.c_str() + value,
                                           long(line.size() - value));
        }
        if (request != nullptr) mDownload.Suspend();
    }

    void KeepFields(const LInternetMessage& inReply, SInt64 inModified) {
        if (mDownload.GetContentType() != nullptr) mEntry->SetContentType(mDownload.GetContentType());
        mEntry->SetLastModifiedDate(inModified);
        // An encoding the fetch decodes is not the stored body's (nor is one an earlier answer
        // named); one it does not know is.
        GUnZip::EFormat format = GUnZip::kGzip;
        const auto encoding = inReply.GetArbitraryField("Content-Encoding");
        mEntry->SetContentEncoding(encoding && !GUnZip::FormatOf(encoding->c_str(), format) ? encoding->c_str()
                                                                                             : nullptr);
        if (const auto value = inReply.GetArbitraryField("ETag")) mEntry->SetEtag(value->c_str());
        if (const auto value = inReply.GetArbitraryField("Content-Disposition"))
            mEntry->SetContentDisposition(value->c_str());
        if (const auto value = inReply.GetArbitraryField("Refresh")) mEntry->SetRefresh(value->c_str());
        if (const auto value = inReply.GetArbitraryField("Location")) mEntry->SetLocation(value->c_str());
    }

    Download& mDownload;
    LHTTPResponse& mResponse;
    HTTPCacheEntry* mEntry;
    std::unique_ptr<GUnZip> mGzip;
    std::unique_ptr<MultipartReader> mParts;
    ExceptionCode mFailure = 0;
    bool mPartial = false;
    bool mBegan = false;
    bool mHeaderSeen = false;
};

// The header lines a script added to its request: each merged into a field of the same name
// (which moves to the end), or set.
void SetUserHeader(const std::string& inLines, LHTTPMessage& ioMessage) {
    size_t at = 0;
    auto blank = [&](size_t i) { return i < inLines.size() && (inLines[i] == ' ' || inLines[i] == '\t'); };
    auto lineEnd = [&](size_t i) { return i < inLines.size() && (inLines[i] == '\r' || inLines[i] == '\n'); };
    while (at < inLines.size()) {
        while (blank(at)) ++at;
        const size_t nameStart = at;
        while (at < inLines.size() && inLines[at] != ':' && !blank(at) && !lineEnd(at)) ++at;
        const std::string name = inLines.substr(nameStart, at - nameStart);
        while (blank(at)) ++at;
        if (at >= inLines.size() || inLines[at] != ':') {
            while (at < inLines.size() && !lineEnd(at)) ++at;
            while (lineEnd(at)) ++at;
            continue;
        }
        ++at;
        while (blank(at)) ++at;
        const size_t valueStart = at;
        while (at < inLines.size() && !lineEnd(at)) ++at;
        std::string value = inLines.substr(valueStart, at - valueStart);
        while (lineEnd(at)) ++at;
        if (name.empty() || IsForbiddenRequestHeader(name)) continue;
        if (stricmp(name.c_str(), "Content-Type") == 0) {
            ioMessage.SetContentType(value.c_str());
            continue;
        }
        const char* existing = ioMessage.GetArbitraryField(name.c_str());
        if (!value.empty() && existing != nullptr && *existing != '\0') value = std::string(existing) + ", " + value;
        ioMessage.SetArbitraryField(name.c_str(), value.c_str());
    }
}

// The conditional and range fields: a resumed download asks for the rest of its file, a
// complete cached copy makes the request conditional. Never for a reload, a form or a request
// with script headers.
void SetModificationHeader(Download& ioDownload, LHTTPMessage& ioMessage, HTTPCacheEntry* inEntry) {
    CURL& url = ioDownload.GetURL();
    if (ioDownload.GetReloadLevel() > 1 || url.GetPostData() != nullptr ||
        (url.GetFormEnctype() != nullptr && *url.GetFormEnctype() != '\0') || !url.GetRequestHeaders().empty())
        return;
    std::string tag;
    long size = 0;
    SInt64 date = 0;
    bool dateValid = false;
    if (inEntry != nullptr && inEntry->GetStatus() == HTTPCacheEntry::kKept && inEntry->GetFileSize() != 0) {
        tag = inEntry->GetEtag();
        size = long(inEntry->GetFileSize());
        date = inEntry->GetLastModifiedDate();
        dateValid = true;
    } else {
        DownloadResumeQuery resume;
        ioDownload.BroadcastMessage(msg_DownloadResume, &resume);
        tag = resume.eTag != nullptr ? resume.eTag : "";
        size = resume.partialSize;
        date = resume.lastModified;
        dateValid = !resume.isPartial;
    }
    if (ioDownload.IsDownloadManager() && !tag.empty() && size > 0) {
        ioMessage.SetArbitraryField("If-Range", tag.c_str());
        // An HTTP date servers read: the "16-Dec-2026" form made them refuse every resume (412).
        if (date != 0)
            ioMessage.SetArbitraryField("If-Unmodified-Since",
                                        LHTTPMessage::FormatDate(PlatformSecondsToUnixTime(date)).c_str());
        ioMessage.SetArbitraryField("Range", ("bytes=" + std::to_string(size) + "-").c_str());
    } else if (date != 0 && dateValid) {
        ioMessage.SetModSince(PlatformSecondsToUnixTime(date));
    }
}

// The site network record of a request's URL, freed with the pass.
struct SiteNetworkRecord {
    explicit SiteNetworkRecord(CURL& inURL) { GetSiteNetwork(inURL.GetURL(), record); }
    ~SiteNetworkRecord() { FreePrefsNetwork(record); }
    SiteNetworkRecord(const SiteNetworkRecord&) = delete;
    SiteNetworkRecord& operator=(const SiteNetworkRecord&) = delete;
    PrefsNetwork record;
};

// The header block of a request of the request's URL, in the order servers have always seen.
void SetHeaders(Download& ioDownload, LHTTPMessage& ioMessage, bool inPost, HTTPCacheEntry* inEntry) {
    CURL& url = ioDownload.GetURL();
    HTTPStores& stores = GetHTTPStores();
    std::string host = url.GetHost() != nullptr ? url.GetHost() : "";
    for (char& c : host) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (url.GetPort() != 0) host += ":" + std::to_string(url.GetPort());
    ioMessage.SetArbitraryField("Host", host.c_str());
    ioMessage.SetArbitraryField("Accept",
                                "image/png;q=0.7, image/jpeg;q=0.6, image/pjpeg;q=0.6, image/gif;q=0.5, "
                                "image/x-xbitmap;q=0.4, image/xbm;q=0.4, text/html;q=0.9, application/xhtml+xml;q=0.7, "
                                "text/plain;q=0.6, */*;q=0.1");
    ioMessage.SetArbitraryField("Accept-Charset", "utf-8;q=0.9, utf-16;q=0.5, utf-7;q=0.2, ISO-8859-1;q=0.7, *;q=0.6");
    std::string languages;
    const size_t language = Preferences::sLanguage;
    if (language > 0 && GetIndexedString(kLanguageCodes, kLanguageCodesItem, languages) &&
        3 * language <= languages.size())
        ioMessage.SetArbitraryField("Accept-Language", (languages.substr(3 * language - 3, 2) + ", *;q=0.5").c_str());
    SetModificationHeader(ioDownload, ioMessage, inEntry);
    if (ioDownload.GetReloadLevel() == 2) {
        ioMessage.SetArbitraryField("Pragma", "no-cache");
        ioMessage.SetArbitraryField("Cache-Control", "no-cache");
    }
    std::string cookies;
    if (!ioDownload.IsSilent() && stores.GetCookies(url, cookies) && !cookies.empty())
        ioMessage.SetArbitraryField("Cookie", cookies.c_str());
    // The site settings of the URL choose the referrer policy and the user agent.
    SiteNetworkRecord site(url);
    // The referrer never carries the user's name or password, and goes only where the
    // settings let it go.
    if (const char* referer = ioDownload.GetReferer()) {
        CURL refererURL;
        refererURL.SetURL(referer, long(std::strlen(referer)));
        const UInt8 policy = site.record.mReferrer;
        if (refererURL.IsRemote() && policy != 2 && (policy != 1 || CURL::IsSameDomain(refererURL, url))) {
            std::string text;
            refererURL.GetURLForOnline(text, 0);
            ioMessage.SetArbitraryField("Referer", text.c_str());
        }
    }
    stores.SetProxyAuthHeader(ioDownload, ioMessage);
    stores.SetAuthHeader(ioDownload, ioMessage);
    Str255 agent = {0};
    GetUserAgentName(agent, -1, &site.record);
    if (agent[0] != 0) ioMessage.SetUserAgent(std::string(reinterpret_cast<const char*>(agent + 1), agent[0]).c_str());
    for (SInt16 pair = 1; pair <= 12; ++pair) {
        std::string name;
        std::string value;
        if (!GetIndexedString(kCustomHeaders, SInt16(2 * pair - 1), name) || name.empty() ||
            !GetIndexedString(kCustomHeaders, SInt16(2 * pair), value) || value.empty())
            break;
        ioMessage.SetArbitraryField(name.c_str(), value.c_str());
    }
    // Setting 1 sends no Connection field (HTTP/1.1 keeps the connection by default), 2 asks
    // for it to close, 3 to keep it; a kept one serves the next request to the same server.
    if (Preferences::sHTTPConnection == 1)
        ioMessage.SetArbitraryField("Connection", nullptr);
    else
        ioMessage.SetArbitraryField("Connection", Preferences::sHTTPConnection == 2 ? "close" : "Keep-Alive");
    if (inPost) {
        const char* type = url.GetFormEnctype();
        ioMessage.SetContentType(type != nullptr && *type != '\0' ? type : "application/x-www-form-urlencoded");
    }
    SetUserHeader(url.GetRequestHeaders(), ioMessage);
    if (inPost) {
        if (url.GetPostLength() > 0)
            ioMessage.SetMessageBody(url.GetPostData(), size_t(url.GetPostLength()));
        else
            ioMessage.SetArbitraryField("Content-Length", "0");
    }
}

constexpr UInt16 kSOCKSPort = 1080;

// Where the connection goes and what the request line names; true through an HTTP proxy,
// which gets the whole URL. A SOCKS firewall only carries the connection: the request is the
// server's own, and outSOCKS says where the server is.
bool GetHostPortPath(Download& ioDownload, std::string& outHost, UInt16& outPort, std::string& outPath,
                     HTTPProxyChoice& outSOCKS) {
    CURL& url = ioDownload.GetURL();
    const HTTPProxyChoice proxy = GetHTTPStores().FindProxy(url);
    const bool viaProxy = proxy.kind == HTTPProxyChoice::kHTTPProxy;
    const UInt16 defaultPort = url.GetSchemeType() == kURLHTTPS ? 443 : 80;
    outSOCKS = HTTPProxyChoice();
    if (viaProxy) {
        outHost = proxy.host;
        outPort = proxy.port;
        url.GetURLForOnline(outPath, 0);
    } else {
        outHost = url.GetHost() != nullptr ? url.GetHost() : "";
        outPort = url.GetPort();
        url.GetPathForOnline(outPath);
        if (proxy.kind == HTTPProxyChoice::kSOCKS) {
            outSOCKS.kind = HTTPProxyChoice::kSOCKS;
            outSOCKS.host = outHost;
            outSOCKS.port = outPort != 0 ? outPort : defaultPort;
            outHost = proxy.host;
            outPort = proxy.port != 0 ? proxy.port : kSOCKSPort;
        }
    }
    if (outPort == 0) outPort = defaultPort;
    return viaProxy;
}

// Follows a 3xx answer's Location: true when the request now names a new URL.
bool Redirect(Download& ioDownload, LHTTPResponse& inResponse, bool& outRefused) {
    outRefused = false;
    const long code = inResponse.GetResponseCode();
    if (code < 300 || code > 399 || code == 304) return false;
    auto location = inResponse.GetReturnMessage().GetArbitraryField("Location");
    if (!location || location->empty()) return false;
    CURL target;
    const std::string base = ioDownload.GetURL().GetURL() != nullptr ? ioDownload.GetURL().GetURL() : "";
    if (*location == ".") {
        // The same URL again, without its query.
        target.SetURL(base.c_str(), long(base.size()));
        target.SetSearchPart(nullptr);
    } else {
        std::string text = *location;
        if (text.size() >= 7 && strnicmp(text.c_str(), "http%3a", 7) == 0) text = "http:" + text.substr(7);
        target.SetURL(base.c_str(), text.c_str());
    }
    const EURLType scheme = target.GetSchemeType();
    if (scheme != kURLHTTP && scheme != kURLHTTPS && scheme != kURLFTP && scheme != kURLFeed) {
        outRefused = true;  // a server may not send the browser to a local file or a script
        return false;
    }
    LoadServices& services = GetLoadServices();
    if (GetOnlineToolsHost().IsKioskMode() && !services.KioskContainsSite(target)) {
        services.DialogDo(kKioskRefusedAlert);
        return false;
    }
    ioDownload.GetURL().SetURL(target);
    // Every redirect becomes a plain GET without form data or script headers.
    ioDownload.GetURL().SetPost(nullptr, 0);
    ioDownload.GetURL().SetFormEnctype("", 0);
    ioDownload.GetURL().SetRequestHeaders("");
    ioDownload.BroadcastMessage(msg_DownloadURLChanged, &ioDownload.GetURL());
    ioDownload.SetReloadLevel(2);
    return true;
}

// The chain for the certificate windows (75043): the cipher, then sixteen texts for every
// certificate the server sent and for the root of the store that issued the last of them.
void MakeCertificateChain(const LTLSSession& inSession, DownloadSSLChain& outChain) {
    const int sent = inSession.GetCertificateChainLength();
    outChain.count = sent + 1;
    outChain.texts.Add(inSession.GetCipher().c_str());
    for (int i = 0; i <= sent; ++i) {
        const CertificateTexts texts = inSession.GetCertificateTexts(i);
        for (const std::string& part : texts.subject) outChain.texts.Add(part.c_str());
        for (const std::string& part : texts.issuer) outChain.texts.Add(part.c_str());
        for (const std::string* text :
             {&texts.version, &texts.signature, &texts.fingerprint, &texts.serial, &texts.notBefore, &texts.notAfter})
            outChain.texts.Add(text->c_str());
    }
}

// The chain for the listeners that ask for it (75042, 75043), read from the completed
// handshake before the session's verdict: a refused server's chain is shown too.
void AnnounceChain(Download& ioDownload, const LTLSSession& inSession) {
    long wanted = 0;
    ioDownload.BroadcastMessage(msg_DownloadWantChain, &wanted);
    if (wanted == 0) return;
    DownloadSSLChain chain;
    MakeCertificateChain(inSession, chain);
    ioDownload.BroadcastMessage(msg_DownloadChain, &chain);
}

// The index of the error's text in string list 144 (7 shows the code itself). A refused or
// timed-out connection is a server that does not answer, and a reset one a lost connection:
// the user reads the host and the reason instead of a bare number.
SInt16 ErrorKind(long inCode) {
    switch (inCode) {
        case kOTBadNameErr: return 1;
        case kEHOSTDOWNErr:
        case kEHOSTUNREACHErr:
        case -23033:
        case -23046:
        case kReadTimedOutErr: return 2;
        case kECONNREFUSEDErr:
        case kETIMEDOUTErr: return 2;
        case kECONNRESETErr:
        case kECONNABORTEDErr: return 6;
        case kOTBadAddressErr:
        case kOTNoAddressErr:
        case kEFAULTErr: return 3;
        case kEPERMErr:
        case kEACCESErr: return 4;
        case kENXIOErr:
        case kENETDOWNErr:
        case kENETUNREACHErr:
        case kENETRESETErr: return 5;
        case kOTNoDataErr:
        case kOTCanceledErr:
        case kOTPortLostConnection:
        case -23008:
        case kPeerClosedErr: return 6;
        case -10: return 9;
        case kCertUntrustedErr:
        case kCertBadSignatureErr:
        case -15: return 10;
        case kCertExpiredErr: return 11;
        case kCertInvalidErr: return 12;
        case kCertSelfSignedErr: return 13;
        default: break;
    }
    if (inCode >= 0x10000000 && inCode <= 0x1000FFFF) return 0;
    return inCode == kAssertErr ? 0 : 7;
}

// Whether a cached answer may be kept, by the answer's "Pragma" or "Cache-Control", or else
// its "Expires".
bool MayKeep(LInternetMessage& inReply) {
    auto directive = inReply.GetArbitraryField("Pragma");
    if (!directive) directive = inReply.GetArbitraryField("Cache-Control");
    if (directive) {
        for (const char* word : {"no-cache", "no-store", "private"})
            if (strnicmp(directive->c_str(), word, std::strlen(word)) == 0 ||
                directive->find(word) != std::string::npos)
                return false;
        return true;
    }
    const auto expires = inReply.GetArbitraryField("Expires");
    if (expires && !expires->empty()) {
        const SInt64 date = GMTDate2MacDate(expires->c_str());
        return date != 0 && date + GMTOffset() >= GetDateTime64();  // an unreadable date counts as past
    }
    return true;
}

// Serves the cached copy; false when it cannot be read. Bodies are kept decoded; an entry that
// still names an encoding was kept compressed by an earlier version and is decoded here.
bool Serve(Download& ioDownload, HTTPCacheEntry& inEntry) {
    std::unique_ptr<LStream> data = inEntry.OpenData();
    if (!data) return false;
    const std::string type = inEntry.GetContentType();
    if (!type.empty()) ioDownload.SetContentType(type.c_str());
    GUnZip::EFormat format = GUnZip::kGzip;
    const std::string encoding = inEntry.GetContentEncoding();
    if (encoding.empty() || !GUnZip::FormatOf(encoding.c_str(), format)) {
        ioDownload.SendData(data.get());
        return true;
    }
    // Decoded whole before any of it goes out: a stored body that does not decode is no copy
    // to serve, and nothing of it is shown.
    GUnZip decoder(format);
    std::string block(size_t(Download::kStreamBlockSize), '\0');
    std::string decoded;
    try {
        data->SetMarker(0, streamFrom_Start);
        for (;;) {
            SInt64 count = Download::kStreamBlockSize;
            data->GetBytes(block.data(), count);
            if (count <= 0) break;
            decoder.AddCompressed(block.data(), long(count), decoded);
        }
        decoder.Finish();
    } catch (const LException&) {
        return false;
    }
    ioDownload.SendData(decoded.data(), long(decoded.size()));
    return true;
}

// A pass served from the cache when the network cannot or need not be asked; null when the
// network must be asked.
std::optional<bool> ServeCached(Download& ioDownload, HTTPCacheEntry* inEntry, bool inQuery) {
    if (inEntry == nullptr || inEntry->MustFetch()) return std::nullopt;
    bool serve;
    if (ioDownload.PrefersCache())
        serve = true;
    else if (ioDownload.GetReloadLevel() != 0 || inQuery ||
             (ioDownload.IsDownloadManager() && !ioDownload.IsFromCachePage()))
        serve = false;
    else if (ioDownload.NoRevalidate())
        serve = true;
    else
        serve = !inEntry->ShouldCheckForUpdate();
    if (!serve) return std::nullopt;
    const bool served = Serve(ioDownload, *inEntry);
    ioDownload.SetStatusCode(served ? 200 : 404);
    return true;
}

// Offline: the cached copy or nothing. Null when the listeners chose to go online.
std::optional<bool> Offline(Download& ioDownload) {
    HTTPStores& stores = GetHTTPStores();
    if (ioDownload.UsesCache() || ioDownload.IsDownloadManager()) {
        if (std::unique_ptr<HTTPCacheEntry> entry = stores.OpenCacheEntry(ioDownload, false)) {
            const long stored = entry->GetResponseCode();
            const bool redirect = stored >= 300 && stored <= 399;
            if (!entry->MustFetch() || redirect) {
                const bool served = Serve(ioDownload, *entry);
                const long status = ioDownload.GetStatusCode();
                if (!(status >= 300 && status <= 399)) ioDownload.SetStatusCode(served ? 200 : 404);
            }
        }
    }
    if (ioDownload.GetStatusCode() < 400) return true;
    if (ioDownload.IsInline() || ioDownload.IsSilent() || ioDownload.IsDownloadManager())
        return ioDownload.GetFromInternal(nullptr);
    // The listeners may ask the user, which only the main thread may do: from the download's
    // own thread the question goes there and the thread waits for the answer.
    if (!LThread::InMainThread() &&
        ioDownload.AddRequest(nullptr, kRequestGoOnline, ioDownload.GetURL().GetURL(), nullptr, 0) != nullptr)
        ioDownload.Suspend();
    else
        ioDownload.BroadcastMessage(msg_DownloadOffline, &ioDownload.GetURL());
    if (Preferences::sOfflineMode != 0) return false;  // stays offline: the pass ends without a status
    return std::nullopt;
}

}  // namespace

SInt16 NetErrorKind(long inCode) { return ErrorKind(inCode); }

bool FetchHTTP(Download& ioDownload) {
    ioDownload.SetStatusCode(404);
    HTTPStores& stores = GetHTTPStores();
    if (Preferences::sOfflineMode != 0) {
        if (const std::optional<bool> done = Offline(ioDownload)) {
            if (*done && ioDownload.GetStatusCode() != 0) ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
            return *done || Preferences::sOfflineMode != 0;
        }
    }
    CURL& url = ioDownload.GetURL();
    const bool post = url.GetPostData() != nullptr;
    const EHTTPMethod method = ioDownload.IsHeadOnly() ? kHTTPHead : post ? kHTTPPost : kHTTPGet;
    const bool query = post || (url.GetFormEnctype() != nullptr && *url.GetFormEnctype() != '\0') ||
                       (url.GetSearchPart() != nullptr && *url.GetSearchPart() != '\0');
    ioDownload.OpenCacheFile(true);
    HTTPCacheEntry* entry = ioDownload.GetCacheEntry();
    // The entry is closed however the fetch ends.
    struct CloseEntry {
        Download& download;
        ~CloseEntry() { download.CloseCacheFile(); }
    } closeEntry{ioDownload};
    if (const std::optional<bool> done = ServeCached(ioDownload, entry, query)) {
        ioDownload.CloseCacheFile();
        entry = nullptr;
        stores.TrimCache();
        ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
        return *done;
    }

    GetLoadServices().NetworkFetchStarting();
    LHTTPMessage message;
    SetHeaders(ioDownload, message, post, entry);
    std::string host;
    std::string path;
    UInt16 port = 0;
    HTTPProxyChoice socks;
    const bool viaProxy = GetHostPortPath(ioDownload, host, port, path, socks);
    const std::string originHost = url.GetHost() != nullptr ? url.GetHost() : "";
    const bool secure = url.GetSchemeType() == kURLHTTPS;

    LHTTPResponse response;
    AnswerReader reader(ioDownload, response, entry, method == kHTTPHead);
    // The traffic log is held open for the whole request.
    struct LogHold {
        LogHold() { (void)ProtocolFile::Open(); }
        ~LogHold() { ProtocolFile::Close(); }
    } logHold;
    const long logNumber = Download::sDownloads.GetIndex(&ioDownload);
    bool finished = true;
    bool tunnelRefused = false;
    for (int dropped = 0;; ++dropped) {
        CHTTPConnection connection;
        connection.AddListener(&ioDownload);
        connection.AddListener(&reader);
        if (secure) {
            connection.UseTLS(originHost.c_str());
            connection.SetCertificateInspector(
                [&ioDownload](const LTLSSession& inSession) { AnnounceChain(ioDownload, inSession); });
        }
        if (socks.kind == HTTPProxyChoice::kSOCKS)
            connection.SetConnectThrough([&socks](LTCPEndpoint& ioEndpoint, UInt32 inTimeout) {
                SOCKS5Connect(ioEndpoint, socks.host, socks.port, inTimeout);
            });
        ioDownload.SetConnection(&connection);
        ProtocolFile::Write(logNumber, host.c_str(), port, path.c_str(), message, method);
        try {
            connection.RequestResource(host.c_str(), path.c_str(), message, response, method, port,
                                       Preferences::sHTTP11 != 0, secure && viaProxy);
            ioDownload.SetConnection(nullptr);
            tunnelRefused = connection.TunnelRefused();
            if (connection.GetReplyState() != CHTTPConnection::kAborted) reader.Finish();
            break;
        } catch (const LException& e) {
            ioDownload.SetConnection(nullptr);
            const long code = e.GetErrorCode();
            ProtocolFile::Write(logNumber, code);
            if (code == kOTCanceledErr && dropped < 10 && !ioDownload.IsAborted()) {
                LThread::Yield();
                continue;  // dropped while opening: the same attempt again
            }
            if (entry != nullptr) entry->SetStatus(HTTPCacheEntry::kOther);
            DownloadNetworkError error;
            error.code = code;
            error.host = originHost.c_str();
            if (reader.Began()) {
                // What arrived stays delivered; the listeners learn that the body is not whole.
                ioDownload.EndSendData();
                if (!ioDownload.IsAborted() && !(code == kReadTimedOutErr && ioDownload.GetBytesDone() > 1024))
                    ioDownload.BroadcastMessage(msg_DownloadNetworkError, &error);
                ioDownload.SetStatusCode(404);  // the answer did not end whole
                ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
                return true;
            }
            ioDownload.SetStatusCode(404);
            if (ioDownload.IsAborted()) return true;
            error.kind = ErrorKind(code);
            ioDownload.SetStatusCode(0);
            // The page tells of the failure, and so does the network error alert, once (for a
            // refused certificate too: the server got no byte of the request).
            ioDownload.BroadcastMessage(msg_DownloadNetworkError, &error);
            ioDownload.GetInternalNetError(error, false);
            return true;
        }
    }
    if (reader.Began()) ioDownload.EndSendData();
    const long code = response.GetResponseCode();
    if (!reader.HeaderSeen() && code != 0) ioDownload.SetStatusCode(code);
    if (code == 304 && entry != nullptr) {
        const bool served = Serve(ioDownload, *entry);
        ioDownload.SetStatusCode(served ? 200 : 404);
        ioDownload.CloseCacheFile();
        entry = nullptr;
        stores.TrimCache();
        ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
        return served;
    }
    bool refused = false;
    // A proxy that refuses the tunnel speaks for itself, not for the server: only its 407 is
    // answered; anything else, a redirect included, ends the request.
    if (!ioDownload.IsSilent() && !tunnelRefused && Redirect(ioDownload, response, refused))
        finished = false;
    else if (!ioDownload.IsSilent() && !ioDownload.NoCredentialDialog() &&
             (code == 407 || (code == 401 && !tunnelRefused)) && stores.Authentification(ioDownload, response))
        finished = false;
    if (finished && tunnelRefused) {
        if (entry != nullptr) entry->SetStatus(HTTPCacheEntry::kOther);
        ioDownload.CloseCacheFile();
        entry = nullptr;
        DownloadNetworkError error;
        error.code = code;
        error.host = originHost.c_str();
        error.kind = kRefusedErrorKind;
        ioDownload.SetStatusCode(0);
        ioDownload.GetInternalNetError(error, false);
        return true;
    }
    if (finished && (code == 401 || code == 407) && !ioDownload.IsSilent() && method != kHTTPHead) {
        ioDownload.SetStatusCode(200);
        reader.DeliverHeldBody();
        if (reader.Began()) ioDownload.EndSendData();
    }
    if (entry != nullptr && code != 304 && code != 204 && method != kHTTPHead) {
        entry->SetResponseCode(code);
        if (!MayKeep(response.GetReturnMessage())) {
            ioDownload.BroadcastMessage(msg_DownloadDoNotCache, nullptr);
            entry->SetStatus(HTTPCacheEntry::kNotKept);
        } else {
            entry->SetStatus(ioDownload.IsAborted()                              ? HTTPCacheEntry::kAborted
                             : code >= 200 && code <= 299 && !reader.IsPartial() ? HTTPCacheEntry::kKept
                                                                                 : HTTPCacheEntry::kOther);
        }
    }
    ioDownload.CloseCacheFile();
    entry = nullptr;
    if (!(ioDownload.IsDownloadManager() && ioDownload.UsesCache())) stores.TrimCache();
    if (!finished) return false;
    if (refused) {
        DownloadNetworkError error;
        error.code = code;
        error.host = originHost.c_str();
        error.kind = 7;
        ioDownload.GetInternalNetError(error, false);
        return true;
    }
    ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
    return true;
}

namespace {

constexpr int kMaxCheckRedirects = 25;

// One HEAD request of a bookmark check, redirects and stored credentials followed; the last
// answer's status, or an exception when the server cannot be reached.
long CheckHead(Download& ioDownload, LHTTPResponse& outResponse) {
    HTTPStores& stores = GetHTTPStores();
    CURL& url = ioDownload.GetURL();
    for (int redirects = 0;;) {
        LHTTPMessage message;
        SetHeaders(ioDownload, message, false, nullptr);
        std::string host;
        std::string path;
        UInt16 port = 0;
        HTTPProxyChoice socks;
        const bool viaProxy = GetHostPortPath(ioDownload, host, port, path, socks);
        const std::string originHost = url.GetHost() != nullptr ? url.GetHost() : "";
        // An https: bookmark is checked over TLS with its certificate verified, as a page
        // load would be: a plain connection to a TLS port answers nothing useful.
        const bool secure = url.GetSchemeType() == kURLHTTPS;
        outResponse.ResetResponse();
        CHTTPConnection connection;
        connection.AddListener(&ioDownload);
        if (secure) connection.UseTLS(originHost.c_str());
        if (socks.kind == HTTPProxyChoice::kSOCKS)
            connection.SetConnectThrough([&socks](LTCPEndpoint& ioEndpoint, UInt32 inTimeout) {
                SOCKS5Connect(ioEndpoint, socks.host, socks.port, inTimeout);
            });
        ioDownload.SetConnection(&connection);
        struct Unpublish {
            Download& download;
            ~Unpublish() { download.SetConnection(nullptr); }
        } unpublish{ioDownload};
        connection.RequestResource(host.c_str(), path.c_str(), message, outResponse, kHTTPHead, port,
                                   Preferences::sHTTP11 != 0, secure && viaProxy);
        const long code = outResponse.GetResponseCode();
        bool refused = false;
        if (redirects < kMaxCheckRedirects && Redirect(ioDownload, outResponse, refused)) {
            ++redirects;
            continue;
        }
        if (!ioDownload.NoCredentialDialog() && (code == 401 || code == 407) && !connection.TunnelRefused() &&
            stores.Authentification(ioDownload, outResponse))
            continue;
        return code;
    }
}

}  // namespace

void CheckHTTP(Download& ioDownload) {
    if (Preferences::sOfflineMode != 0) return;
    // The bookmarks know the URL they asked for, not the one a redirect ends at.
    const std::string checked = ioDownload.GetURL().GetURL() != nullptr ? ioDownload.GetURL().GetURL() : "";
    LoadServices& services = GetLoadServices();
    services.StartBookmarkCheck(checked.c_str());
    LHTTPResponse response;
    long status = 0;
    try {
        status = CheckHead(ioDownload, response);
    } catch (const LException&) {
        status = 0;  // not reached: neither changed nor failed by the server's word
    }
    SInt64 modified = 0;
    if (status >= 200 && status <= 299) {
        // Without a date the page counts as changed now; a date that cannot be read tells
        // nothing (0), so it reports no change.
        const auto date = response.GetReturnMessage().GetArbitraryField("Last-Modified");
        modified = date && !date->empty() ? RFC822Date2MacDate(date->c_str()) : GetDateTime64();
    }
    ioDownload.SetStatusCode(status);
    services.SetBookmarkCheckResults(checked.c_str(), modified, SInt16(status));
}

bool IsForbiddenRequestHeader(std::string_view inName) {
    // The usual forbidden names, and the fields the cache and range logic sets itself.
    static constexpr std::string_view kForbidden[] = {
        "Accept-Charset", "Accept-Encoding", "Access-Control-Request-Headers", "Access-Control-Request-Method",
        "Connection", "Content-Length", "Cookie", "Cookie2", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin",
        "Referer", "Set-Cookie", "TE", "Trailer", "Transfer-Encoding", "Upgrade", "Via", "Range", "If-Range",
        "If-None-Match", "If-Modified-Since"};
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && strnicmp(a.data(), b.data(), a.size()) == 0;
    };
    for (std::string_view name : kForbidden)
        if (same(inName, name)) return true;
    // Proxy-Authorization, Proxy-Connection and the like; Sec- names are the browser's own.
    return (inName.size() >= 6 && same(inName.substr(0, 5), "Proxy")) ||
           (inName.size() >= 4 && same(inName.substr(0, 4), "Sec-"));
}
