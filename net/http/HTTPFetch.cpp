#include "net/http/HTTPFetch.h"

#include <cctype>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <strings.h>  // layer-exception: a system call outside the platform layer, until platform/ wraps it

#include "net/http/CHTTPConnection.h"
#include "net/http/GUnZip.h"
#include "net/load/Download.h"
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
    AnswerReader(Download& ioDownload, LHTTPResponse& inResponse) : mDownload(ioDownload), mResponse(inResponse) {}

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
        if (code == 204 || code == 304)
            return;
        const bool handOver = (code >= 300 && code <= 399) || code == 401 || code == 407;
        const auto type = reply.GetArbitraryField("Content-Type");
        mDownload.SetContentType(type ? SkipNonLetters(type->c_str()) : nullptr);
        if (const auto tag = reply.GetArbitraryField("ETag"))
            mDownload.SetETag(tag->c_str());
        if (handOver)
            return;
        std::string sample = reply.GetInternalMessageBody().GetBytes();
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

    Download& mDownload;
    LHTTPResponse& mResponse;
    std::unique_ptr<GUnZip> mGzip;
    std::string mPending;
    ExceptionCode mFailure = 0;
    bool mBegan = false;
};

// The header block of a plain GET or POST of the request's URL.
void SetHeaders(Download& ioDownload, LHTTPMessage& ioMessage, bool inPost) {
    CURL& url = ioDownload.GetURL();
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
    if (ioDownload.GetReloadLevel() == 2) {
        ioMessage.SetArbitraryField("Pragma", "no-cache");
        ioMessage.SetArbitraryField("Cache-Control", "no-cache");
    }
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

}  // namespace

bool FetchHTTP(Download& ioDownload) {
    CURL& url = ioDownload.GetURL();
    const bool post = url.GetPostData() != nullptr;
    const EHTTPMethod method = ioDownload.IsHeadOnly() ? kHTTPHead : post ? kHTTPPost : kHTTPGet;
    LHTTPMessage message;
    SetHeaders(ioDownload, message, post);
    std::string path;
    url.GetPathForOnline(path);
    const std::string host = url.GetHost() != nullptr ? url.GetHost() : "";
    const UInt16 port = url.GetPort() != 0 ? url.GetPort() : 80;

    LHTTPResponse response;
    AnswerReader reader(ioDownload, response);
    CHTTPConnection connection;
    connection.AddListener(&ioDownload);
    connection.AddListener(&reader);
    ioDownload.SetStatusCode(404);
    ioDownload.SetConnection(&connection);
    try {
        connection.RequestResource(host.c_str(), path.c_str(), message, response, method, port, true);
        if (connection.GetReplyState() != CHTTPConnection::kAborted)
            reader.Finish();
    } catch (const LException& e) {
        ioDownload.SetConnection(nullptr);
        if (reader.Began()) {
            // What arrived stays delivered; the listeners learn that the body is not whole.
            ioDownload.EndSendData();
            DownloadNetworkError error;
            error.code = e.GetErrorCode();
            error.host = host.c_str();
            ioDownload.BroadcastMessage(msg_DownloadNetworkError, &error);
            ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
            return true;
        }
        if (ioDownload.IsAborted())
            return true;
        DownloadNetworkError error;
        error.code = e.GetErrorCode();
        error.host = host.c_str();
        error.kind = 7;
        ioDownload.SetStatusCode(0);
        ioDownload.GetInternalNetError(error, false);
        return true;
    }
    ioDownload.SetConnection(nullptr);
    if (reader.Began())
        ioDownload.EndSendData();
    bool refused = false;
    if (!ioDownload.IsSilent() && Redirect(ioDownload, response, refused))
        return false;
    if (refused) {
        DownloadNetworkError error;
        error.code = response.GetResponseCode();
        error.host = host.c_str();
        error.kind = 7;
        ioDownload.GetInternalNetError(error, false);
        return true;
    }
    ioDownload.BroadcastStatus(ioDownload.GetStatusCode());
    return true;
}
