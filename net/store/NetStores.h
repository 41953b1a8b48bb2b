#pragma once

// The stores the HTTP fetch consults (net/http/HTTPStores.h), answered by the disk cache, the
// cookie store and the proxy selection. Credentials keep the fetch's defaults until the
// credentials dialog is joined to the download threads.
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
    HTTPProxyChoice FindProxy(CURL& inURL) override;
};

void InstallNetStores();
void FinishNetStores();
