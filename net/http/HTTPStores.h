#pragma once

// What the HTTP fetch asks of the stores beside it: the disk cache, the cookie store, the
// credentials list and the proxy selection. One object answers all of them; the program
// installs the real one as the stores start, tests install their own.
//
// The defaults are the honest answers of absent stores: nothing is cached, no cookie is sent,
// no credentials are known (a 401 or 407 answer is shown as it is), and every connection is
// direct. Cookies a response sets go to the main thread as requests (LoadServices::StoreCookie).

#include <memory>
#include <string>

#include "platform/toolbox/Types.h"

class CURL;
class Download;
class LHTTPMessage;
class LHTTPResponse;
class LStream;

// One open entry of the disk cache, for one request's pass.
class HTTPCacheEntry {
public:
    enum EStatus : SInt16 { kKept = 1, kOther = 2, kAborted = 3, kNotKept = 4 };

    virtual ~HTTPCacheEntry();

    // Whether the entry must be filled from the network (new, or incomplete).
    virtual bool MustFetch() = 0;
    // Whether a stored answer is old enough that the server is to be asked again.
    virtual bool ShouldCheckForUpdate() = 0;
    virtual SInt16 GetStatus() = 0;
    virtual void SetStatus(SInt16 inStatus) = 0;
    virtual long GetResponseCode() = 0;
    virtual void SetResponseCode(long inCode) = 0;
    // The stored body's size, modification date (platform seconds, local time, 0 when unknown)
    // and entity tag.
    virtual SInt64 GetFileSize() = 0;
    virtual SInt64 GetLastModifiedDate() = 0;
    virtual std::string GetEtag() = 0;
    virtual std::string GetContentType() = 0;
    // The Content-Encoding the stored body is still in, empty when it is kept as the page got
    // it. The fetch keeps bodies decoded; only an encoding it does not know, or an entry an
    // earlier version kept compressed, names one.
    virtual std::string GetContentEncoding() = 0;
    // The stored body to serve, or null when it cannot be read.
    virtual std::unique_ptr<LStream> OpenData() = 0;
    // Appends body bytes of the answer arriving now.
    virtual void Write(const void* inData, long inLength) = 0;

    // Header fields of the answer arriving now.
    virtual void SetContentType(const char* inType) = 0;
    virtual void SetContentEncoding(const char* inEncoding) = 0;  // null: none
    virtual void SetLastModifiedDate(SInt64 inDate) = 0;
    virtual void SetEtag(const char* inTag) = 0;
    virtual void SetContentDisposition(const char* inValue) = 0;
    virtual void SetRefresh(const char* inValue) = 0;
    virtual void SetLocation(const char* inValue) = 0;
};

// Where a request's connection goes.
struct HTTPProxyChoice {
    // An FTP proxy (a gateway that logs in as "user@host") serves only ftp: URLs.
    enum EKind : SInt16 { kDirect = 0, kHTTPProxy = 1, kSOCKS = 2, kFTPProxy = 3 };
    SInt16 kind = kDirect;
    std::string host;
    UInt16 port = 0;  // 0: the scheme's default port
};

class HTTPStores {
public:
    virtual ~HTTPStores();

    // Disk cache ------------------------------------------------------------------------------
    // The entry for the request's URL; with inCreate a missing one is made (when the request
    // may use the cache). Null when there is none.
    virtual std::unique_ptr<HTTPCacheEntry> OpenCacheEntry(Download& ioDownload, bool inCreate);
    // Trims the cache to its size limit.
    virtual void TrimCache();

    // Cookie store ---------------------------------------------------------------------------
    // The "Cookie" text for a request of the URL; false when the store has none for it.
    virtual bool GetCookies(CURL& inURL, std::string& outText);

    // Credentials ----------------------------------------------------------------------------
    // Adds "Proxy-Authorization" and "Authorization" fields from the stored credentials.
    virtual void SetProxyAuthHeader(Download& ioDownload, LHTTPMessage& ioMessage);
    virtual void SetAuthHeader(Download& ioDownload, LHTTPMessage& ioMessage);
    // After a 401 or 407 answer: true when the request is to be sent again with credentials.
    virtual bool Authentification(Download& ioDownload, LHTTPResponse& inResponse);
    // After an FTP server refused the login: true when the download's URL now holds a user
    // name and password to try (stored ones first, then the user's answer).
    virtual bool FTPAuthentification(Download& ioDownload);

    // Proxy selection ------------------------------------------------------------------------
    virtual HTTPProxyChoice FindProxy(CURL& inURL);
};

// The stores in use; never null.
HTTPStores& GetHTTPStores();
// Installs stores (null puts back the defaults); the caller keeps ownership.
void SetHTTPStores(HTTPStores* inStores);
