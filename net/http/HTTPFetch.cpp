#include "net/http/HTTPFetch.h"

#include <cctype>
#include <optional>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <strings.h>  // layer-exception: a system call outside the platform layer, until platform/ wraps it

#include "net/http/CHTTPConnection.h"
#include "net/http/GUnZip.h"
#include "net/http/HTTPStores.h"
#include "net/load/Download.h"
#include "net/load/RequestHelper.h"
#include "foundation/DateTools.h"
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

const char* SkipNonLetters(const char* inText) {
    while (*inText != '\0' && !std::isalpha(static_cast<unsigned char>(*inText)))
        ++inText;
    return inText;
}

// Turns what the connection reads into the request's state and messages: the status and type
// at header time, then every body piece as a data block. Answers that hand over to a redirect
// or a credentials request deliver no body.
class AnswerReader : public LListener {
public:
    AnswerReader(Download& ioDownload, LHTTPResponse& inResponse, HTTPCacheEntry* inEntry, bool inHead)
        : mDownload(ioDownload), mResponse(inResponse), mEntry(inHead ? nullptr : inEntry) {}

    // Nothing may be thrown through the connection's broadcast: a failure is kept, decoding
    // stops, and Finish raises it once the connection is done.
    void ListenToMessage(MessageT inMessage, void*) override {
        if (mFailure != 0)
            return;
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

private:
    void HeaderComplete() {
        LInternetMessage& reply = mResponse.GetReturnMessage();
        long code = mResponse.GetResponseCode();
        if (code == 300 && !reply.GetArbitraryField("Location"))
            code = 200;  // a choice without a target is shown as a page
        mDownload.SetStatusCode(code);
        if (code == 204)
            return;
        StoreCookies(reply);
        if (code == 304)
            return;
        const bool handOver = (code >= 300 && code <= 399) || code == 401 || code == 407;
        const auto type = reply.GetArbitraryField("Content-Type");
        mDownload.SetContentType(type ? SkipNonLetters(type->c_str()) : nullptr);
        if (const auto tag = reply.GetArbitraryField("ETag"))
            mDownload.SetETag(tag->c_str());
        if (mEntry != nullptr)
            KeepFields(reply);
        if (handOver)
            return;
        std::string sample = reply.GetInternalMessageBody().GetBytes();
        if (mEntry != nullptr && !sample.empty())
            mEntry->Write(sample.data(), long(sample.size()));  // the cache keeps the body as it came
        if (const auto encoding = reply.GetArbitraryField("Content-Encoding");
            encoding && (strncasecmp(encoding->c_str(), "gzip", 4) == 0 || strcasecmp(encoding->c_str(), "x-gzip") == 0)) {
            mGzip = std::make_unique<GUnZip>();
            std::string decoded;
            mGzip->AddCompressed(sample.data(), long(sample.size()), decoded);
            sample = decoded;
            reply.GetInternalMessageBody().ResetBuffer();
            mPending = std::move(decoded);
        }
        mDownload.BeginSendData(Download::GetSampleData(sample.data(), long(sample.size())));
        mBegan = true;
        if (mGzip) {
            if (!mPending.empty())
                mDownload.ReceiveBuffer(mPending.data(), long(mPending.size()), -1);
            mPending.clear();
            return;  // the announced length is the compressed one
        }
        if (const auto length = reply.GetArbitraryField("Content-Length")) {
            const long value = std::strtol(length->c_str(), nullptr, 10);
            if (value > 0) {
                mDownload.SetExpectedLength(value);
                mDownload.BroadcastLong(msg_DownloadExpectedLength, value);
            }
        }
    }

    void BodyArrived() {
        if (!mBegan)
            return;
        LDynamicBuffer& body = mResponse.GetReturnMessage().GetInternalMessageBody();
        const std::string bytes = body.GetBytes();
        body.ResetBuffer();
        if (bytes.empty())
            return;
        if (mEntry != nullptr)
            mEntry->Write(bytes.data(), long(bytes.size()));
        if (mGzip) {
            std::string decoded;
            mGzip->AddCompressed(bytes.data(), long(bytes.size()), decoded);
            if (!decoded.empty())
                mDownload.ReceiveBuffer(decoded.data(), long(decoded.size()), -1);
            return;
        }
        mDownload.ReceiveBuffer(bytes.data(), long(bytes.size()), -1);
    }

public:
    // A compressed body must have ended whole.
    void Finish() const {
        if (mFailure != 0)
            ThrowOSErr(mFailure);
        if (mGzip)
            mGzip->Finish();
    }

private:
    // Every non-empty "Set-Cookie" goes to the cookie store on the main thread; the request
    // waits until they are stored. A silent request (a prefetch) stores none.
    void StoreCookies(const LInternetMessage& inReply) {
        if (mDownload.IsSilent())
            return;
        const std::string& header = inReply.GetInternalHeaderString();
        Request* request = nullptr;
        const std::string url = mDownload.GetURL().GetURL() != nullptr ? mDownload.GetURL().GetURL() : "";
        for (size_t at = 0; at < header.size();) {
            size_t end = header.find('\n', at);
            if (end == std::string::npos)
                end = header.size();
            std::string line = header.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() <= 11 || strncasecmp(line.c_str(), "Set-Cookie:", 11) != 0)
                continue;
            const size_t value = line.find_first_not_of(" \t", 11);
            if (value == std::string::npos)
                continue;
            request = mDownload.AddRequest(request, kRequestStoreCookies, url.c_str(), line.c_str() + value,
                                           long(line.size() - value));
        }
        if (request != nullptr)
            mDownload.Suspend();
    }

    void KeepFields(const LInternetMessage& inReply) {
        if (mDownload.GetContentType() != nullptr)
            mEntry->SetContentType(mDownload.GetContentType());
        if (const auto value = inReply.GetArbitraryField("Content-Encoding"))
            mEntry->SetContentEncoding(value->c_str());
        if (const auto value = inReply.GetArbitraryField("ETag"))
            mEntry->SetEtag(value->c_str());
        if (const auto value = inReply.GetArbitraryField("Content-Disposition"))
            mEntry->SetContentDisposition(value->c_str());
        if (const auto value = inReply.GetArbitraryField("Refresh"))
            mEntry->SetRefresh(value->c_str());
        if (const auto value = inReply.GetArbitraryField("Location"))
            mEntry->SetLocation(value->c_str());
    }

    Download& mDownload;
    LHTTPResponse& mResponse;
    HTTPCacheEntry* mEntry;
    std::unique_ptr<GUnZip> mGzip;
    std::string mPending;
    ExceptionCode mFailure = 0;
    bool mBegan = false;
};

// The header block of a request of the request's URL, in the order servers have always seen.
void SetHeaders(Download& ioDownload, LHTTPMessage& ioMessage, bool inPost, HTTPCacheEntry* inEntry) {
    CURL& url = ioDownload.GetURL();
    HTTPStores& stores = GetHTTPStores();
    std::string host = url.GetHost() != nullptr ? url.GetHost() : "";
    for (char& c : host)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (url.GetPort() != 0)
        host += ":" + std::to_string(url.GetPort());
    ioMessage.SetArbitraryField("Host", host.c_str());
    ioMessage.SetArbitraryField("Accept",
                                "image/png;q=0.7, image/jpeg;q=0.6, image/pjpeg;q=0.6, image/gif;q=0.5, "
                                "image/x-xbitmap;q=0.4, image/xbm;q=0.4, text/html;q=0.9, application/xhtml+xml;q=0.7, "
                                "text/plain;q=0.6, */*;q=0.1");
    ioMessage.SetArbitraryField("Accept-Charset", "utf-8;q=0.9, utf-16;q=0.5, utf-7;q=0.2, ISO-8859-1;q=0.7, *;q=0.6");
    // A complete cached copy makes the request conditional, unless the page is reloaded or
    // the request carries a form or script headers.
    const bool plain = ioDownload.GetReloadLevel() <= 1 && url.GetPostData() == nullptr &&
                       (url.GetFormEnctype() == nullptr || *url.GetFormEnctype() == '\0') &&
                       url.GetRequestHeaders().empty();
    if (plain && inEntry != nullptr && inEntry->GetStatus() == HTTPCacheEntry::kKept && inEntry->GetFileSize() != 0 &&
        inEntry->GetLastModifiedDate() != 0)
        ioMessage.SetModSince(PlatformSecondsToUnixTime(inEntry->GetLastModifiedDate()));
    if (ioDownload.GetReloadLevel() == 2) {
        ioMessage.SetArbitraryField("Pragma", "no-cache");
        ioMessage.SetArbitraryField("Cache-Control", "no-cache");
    }
    std::string cookies;
    if (!ioDownload.IsSilent() && stores.GetCookies(url, cookies) && !cookies.empty())
        ioMessage.SetArbitraryField("Cookie", cookies.c_str());
    // The referrer never carries the user's name or password.
    if (const char* referer = ioDownload.GetReferer()) {
        CURL refererURL;
        refererURL.SetURL(referer, long(std::strlen(referer)));
        if (refererURL.IsRemote()) {
            std::string text;
            refererURL.GetURLForOnline(text, 0);
            ioMessage.SetArbitraryField("Referer", text.c_str());
        }
    }
    stores.SetProxyAuthHeader(ioDownload, ioMessage);
    stores.SetAuthHeader(ioDownload, ioMessage);
    ioMessage.SetArbitraryField("Connection", "close");
    if (inPost) {
        const char* type = url.GetFormEnctype();
        ioMessage.SetContentType(type != nullptr && *type != '\0' ? type : "application/x-www-form-urlencoded");
        if (url.GetPostLength() > 0)
            ioMessage.SetMessageBody(url.GetPostData(), size_t(url.GetPostLength()));
        else
            ioMessage.SetArbitraryField("Content-Length", "0");
    }
}

// Where the connection goes and what the request line names; true through a proxy.
bool GetHostPortPath(Download& ioDownload, std::string& outHost, UInt16& outPort, std::string& outPath) {
    CURL& url = ioDownload.GetURL();
    const HTTPProxyChoice proxy = GetHTTPStores().FindProxy(url);
    const bool viaProxy = proxy.kind == HTTPProxyChoice::kHTTPProxy || proxy.kind == HTTPProxyChoice::kSOCKS;
    if (viaProxy) {
        outHost = proxy.host;
        outPort = proxy.port;
        url.GetURLForOnline(outPath, 0);
    } else {
        outHost = url.GetHost() != nullptr ? url.GetHost() : "";
        outPort = url.GetPort();
        url.GetPathForOnline(outPath);
    }
    if (outPort == 0)
        outPort = url.GetSchemeType() == kURLHTTPS ? 443 : 80;
    return viaProxy;
}

// Follows a 3xx answer's Location: true when the request now names a new URL.
bool Redirect(Download& ioDownload, LHTTPResponse& inResponse, bool& outRefused) {
    outRefused = false;
    const long code = inResponse.GetResponseCode();
    if (code < 300 || code > 399 || code == 304)
        return false;
    auto location = inResponse.GetReturnMessage().GetArbitraryField("Location");
    if (!location || location->empty())
        return false;
    CURL target;
    const std::string base = ioDownload.GetURL().GetURL() != nullptr ? ioDownload.GetURL().GetURL() : "";
    target.SetURL(base.c_str(), location->c_str());
    const EURLType scheme = target.GetSchemeType();
    if (scheme != kURLHTTP && scheme != kURLHTTPS && scheme != kURLFTP && scheme != kURLFeed) {
        outRefused = true;  // a server may not send the browser to a local file or a script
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

// The certificate error for the library's verification result of a chain.
ExceptionCode CertificateError(long inResult) {
    switch (inResult) {
    case 2: case 20: return kCertUntrustedErr;   // no issuer, or none in the store
    case 18: case 19: return kCertSelfSignedErr;
    case 7: case 8: return kCertBadSignatureErr;
    case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: return kCertExpiredErr;
    default: return kCertInvalidErr;
    }
}

// Whether the server at the other end may have the request: its chain leads to a trusted
// root and its certificate names the host. Throws the certificate's error otherwise; runs
// after the handshake and before the first request byte.
void CheckCertificates(CHTTPConnection& inConnection, const std::string& inHost) {
    LTCPEndpoint* endpoint = inConnection.GetEndpoint();
    LTLSSession* session = endpoint != nullptr ? endpoint->GetTLSSession() : nullptr;
    if (session == nullptr)
        return;
    if (const long result = session->GetCertificateVerifyError(); result != 0)
        ThrowOSErr(CertificateError(result));
    if (!session->CertificateNamesHost(inHost.c_str()))
        ThrowOSErr(kCertInvalidErr);
}

// The index of the error's text in string list 144 (7 shows the code itself).
SInt16 ErrorKind(long inCode) {
    switch (inCode) {
    case kOTBadNameErr: return 1;
    case kEHOSTDOWNErr: case kEHOSTUNREACHErr: case -23033: case -23046: case kReadTimedOutErr: return 2;
    case kOTBadAddressErr: case kOTNoAddressErr: case kEFAULTErr: return 3;
    case kEPERMErr: case kEACCESErr: return 4;
    case kENXIOErr: case kENETDOWNErr: case kENETUNREACHErr: case kENETRESETErr: return 5;
    case kOTNoDataErr: case kOTCanceledErr: case kOTPortLostConnection: case -23008: case kPeerClosedErr: return 6;
    case -10: return 9;
    case kCertUntrustedErr: case kCertBadSignatureErr: case -15: return 10;
    case kCertExpiredErr: return 11;
    case kCertInvalidErr: return 12;
    case kCertSelfSignedErr: return 13;
    default: break;
    }
    if (inCode >= 0x10000000 && inCode <= 0x1000FFFF)
        return 0;
    return inCode == kAssertErr ? 0 : 7;
}

bool IsCertificateFailure(long inCode) {
    return inCode == kCertUntrustedErr || inCode == kCertSelfSignedErr || inCode == kCertInvalidErr ||
           inCode == kCertBadSignatureErr || inCode == kCertExpiredErr || inCode == -15;
}

// Whether a cached answer may be kept, by the answer's "Pragma" or "Cache-Control", or else
// its "Expires".
bool MayKeep(LInternetMessage& inReply) {
    auto directive = inReply.GetArbitraryField("Pragma");
    if (!directive)
        directive = inReply.GetArbitraryField("Cache-Control");
    if (directive) {
        for (const char* word : {"no-cache", "no-store", "private"})
            if (strncasecmp(directive->c_str(), word, std::strlen(word)) == 0 || directive->find(word) != std::string::npos)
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

// Serves the cached copy; false when it cannot be read.
bool Serve(Download& ioDownload, HTTPCacheEntry& inEntry) {
    std::unique_ptr<LStream> data = inEntry.OpenData();
    if (!data)
        return false;
    const std::string type = inEntry.GetContentType();
    if (!type.empty())
        ioDownload.SetContentType(type.c_str());
    ioDownload.SendData(data.get());
    return true;
}

// A pass served from the cache when the network cannot or need not be asked; null when the
// network must be asked.
std::optional<bool> ServeCached(Download& ioDownload, HTTPCacheEntry* inEntry, bool inQuery) {
    if (inEntry == nullptr || inEntry->MustFetch())
        return std::nullopt;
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
    if (!serve)
        return std::nullopt;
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
                if (!(status >= 300 && status <= 399))
                    ioDownload.SetStatusCode(served ? 200 : 404);
            }
        }
    }
    if (ioDownload.GetStatusCode() < 400)
        return true;
    if (ioDownload.IsInline() || ioDownload.IsSilent() || ioDownload.IsDownloadManager())
        return ioDownload.GetFromInternal(nullptr);
    ioDownload.BroadcastMessage(msg_DownloadOffline, &ioDownload.GetURL());
    if (Preferences::sOfflineMode != 0)
        return false;  // stays offline: the pass ends without a status
    return std::nullopt;
}

}  // namespace

bool FetchHTTP(Download& ioDownload) {
    ioDownload.SetStatusCode(404);
    HTTPStores& stores = GetHTTPStores();
    if (Preferences::sOfflineMode != 0) {
        if (const std::optional<bool> done = Offline(ioDownload)) {
            if (*done && ioDownload.GetStatusCode() != 0)
                ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
            return *done || Preferences::sOfflineMode != 0;
        }
    }
    CURL& url = ioDownload.GetURL();
    const bool post = url.GetPostData() != nullptr;
    const EHTTPMethod method = ioDownload.IsHeadOnly() ? kHTTPHead : post ? kHTTPPost : kHTTPGet;
    const bool query = post || (url.GetFormEnctype() != nullptr && *url.GetFormEnctype() != '\0') ||
                       (url.GetSearchPart() != nullptr && *url.GetSearchPart() != '\0');
    std::unique_ptr<HTTPCacheEntry> entry = stores.OpenCacheEntry(ioDownload, ioDownload.UsesCache());
    if (const std::optional<bool> done = ServeCached(ioDownload, entry.get(), query)) {
        entry.reset();
        stores.TrimCache();
        ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
        return *done;
    }

    LHTTPMessage message;
    SetHeaders(ioDownload, message, post, entry.get());
    std::string host;
    std::string path;
    UInt16 port = 0;
    const bool viaProxy = GetHostPortPath(ioDownload, host, port, path);
    const std::string originHost = url.GetHost() != nullptr ? url.GetHost() : "";
    const bool secure = url.GetSchemeType() == kURLHTTPS;

    LHTTPResponse response;
    AnswerReader reader(ioDownload, response, entry.get(), method == kHTTPHead);
    bool finished = true;
    for (int dropped = 0;; ++dropped) {
        CHTTPConnection connection;
        connection.AddListener(&ioDownload);
        connection.AddListener(&reader);
        if (secure) {
            if (viaProxy) {
                ioDownload.SetStatusCode(0);
                return ioDownload.GetFromInternal("HTTPS through a proxy is not available in this build.");
            }
            connection.UseTLS(originHost.c_str());
            connection.SetCertificateCheck([&connection, &originHost] { CheckCertificates(connection, originHost); });
        }
        ioDownload.SetConnection(&connection);
        try {
            connection.RequestResource(host.c_str(), path.c_str(), message, response, method, port,
                                       Preferences::sHTTP11 != 0);
            ioDownload.SetConnection(nullptr);
            if (connection.GetReplyState() != CHTTPConnection::kAborted)
                reader.Finish();
            break;
        } catch (const LException& e) {
            ioDownload.SetConnection(nullptr);
            const long code = e.GetErrorCode();
            if (code == kOTCanceledErr && dropped < 10 && !ioDownload.IsAborted()) {
                LThread::Yield();
                continue;  // dropped while opening: the same attempt again
            }
            if (entry != nullptr)
                entry->SetStatus(HTTPCacheEntry::kOther);
            DownloadNetworkError error;
            error.code = code;
            error.host = originHost.c_str();
            if (reader.Began()) {
                // What arrived stays delivered; the listeners learn that the body is not whole.
                ioDownload.EndSendData();
                if (!ioDownload.IsAborted() && !(code == kReadTimedOutErr && ioDownload.GetBytesDone() > 1024))
                    ioDownload.BroadcastMessage(msg_DownloadNetworkError, &error);
                ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
                return true;
            }
            ioDownload.SetStatusCode(404);
            if (IsCertificateFailure(code)) {
                // The server was refused before it got a byte: the alert tells the user, no page.
                if (!ioDownload.IsAborted())
                    ioDownload.BroadcastMessage(msg_DownloadNetworkError, &error);
                ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
                return true;
            }
            if (ioDownload.IsAborted())
                return true;
            error.kind = ErrorKind(code);
            ioDownload.SetStatusCode(0);
            ioDownload.GetInternalNetError(error, false);
            return true;
        }
    }
    if (reader.Began())
        ioDownload.EndSendData();
    const long code = response.GetResponseCode();
    if (code == 304 && entry != nullptr) {
        const bool served = Serve(ioDownload, *entry);
        ioDownload.SetStatusCode(served ? 200 : 404);
        entry.reset();
        stores.TrimCache();
        ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
        return served;
    }
    bool refused = false;
    if (!ioDownload.IsSilent() && Redirect(ioDownload, response, refused))
        finished = false;
    else if (!ioDownload.IsSilent() && !ioDownload.NoCredentialDialog() && (code == 401 || code == 407) &&
             stores.Authentification(ioDownload, response))
        finished = false;
    if (entry != nullptr && code != 304 && code != 204 && method != kHTTPHead) {
        entry->SetResponseCode(code);
        if (!MayKeep(response.GetReturnMessage())) {
            ioDownload.BroadcastMessage(msg_DownloadDoNotCache, nullptr);
            entry->SetStatus(HTTPCacheEntry::kNotKept);
        } else {
            entry->SetStatus(ioDownload.IsAborted()              ? HTTPCacheEntry::kAborted
                             : code >= 200 && code <= 299 ? HTTPCacheEntry::kKept
                                                          : HTTPCacheEntry::kOther);
        }
    }
    entry.reset();
    if (!(ioDownload.IsDownloadManager() && ioDownload.UsesCache()))
        stores.TrimCache();
    if (!finished)
        return false;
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
