/*
 * Holds the one pointer through which the HTTP code reaches its stores, along with base-class
 * answers that mean "nothing stored". An override replaces only the answers it knows.
 */
#include "net/http/HTTPStores.h"

#include "platform/framework/LStream.h"

namespace {

HTTPStores sDefaults;
HTTPStores* sInstalled = nullptr;

}  // namespace

HTTPCacheEntry::~HTTPCacheEntry() = default;

HTTPStores::~HTTPStores() = default;

std::unique_ptr<HTTPCacheEntry> HTTPStores::OpenCacheEntry(Download&, bool) { return nullptr; }

void HTTPStores::TrimCache() {}

bool HTTPStores::GetCookies(CURL&, std::string&) { return false; }

void HTTPStores::SetProxyAuthHeader(Download&, LHTTPMessage&) {}

void HTTPStores::SetAuthHeader(Download&, LHTTPMessage&) {}

bool HTTPStores::Authentification(Download&, LHTTPResponse&) { return false; }
bool HTTPStores::FTPAuthentification(Download&) { return false; }

HTTPProxyChoice HTTPStores::FindProxy(CURL&) { return {}; }

// Falls back to the static default object, so callers can use the reference without a null test.
HTTPStores& GetHTTPStores() { return sInstalled != nullptr ? *sInstalled : sDefaults; }

// Only the pointer is kept: put null back before the installed object is destroyed.
void SetHTTPStores(HTTPStores* inStores) { sInstalled = inStores; }
