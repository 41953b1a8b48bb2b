#pragma once

// The stores the HTTP fetch consults (net/http/HTTPStores.h), answered by the disk cache, the
// cookie store, the credentials list and the proxy selection. A 401 or 407 is answered from
// the credentials list, else the download thread queues a credentials request for the main
// thread (LoadServices::Authenticate, through the request helper) and waits for the answer.
//
// InstallNetStores opens the cache and reads the cookie file, then installs the stores;
// FinishNetStores (at quit) takes them out, closes the cache with the quit setting, drops the
// session cookies and writes the cookie file.

#include "net/http/HTTPStores.h"

class NetStores : public HTTPStores {
public:
    std::unique_ptr<HTTPCacheEntry> OpenCacheEntry(Download& ioDownload, bool inCreate) override;
    void TrimCache() override;
    bool GetCookies(CURL& inURL, std::string& outText) override;
    void SetProxyAuthHeader(Download& ioDownload, LHTTPMessage& ioMessage) override;
    void SetAuthHeader(Download& ioDownload, LHTTPMessage& ioMessage) override;
    bool Authentification(Download& ioDownload, LHTTPResponse& inResponse) override;
    bool FTPAuthentification(Download& ioDownload) override;
    HTTPProxyChoice FindProxy(CURL& inURL) override;
};

void InstallNetStores();
void FinishNetStores();
