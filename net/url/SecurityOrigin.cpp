/*
 * Reduces an address or a file path to a value that can be compared, and answers from it which
 * pages may script or read one another. ForURL and ForFile build the value, and SetDomain can
 * change it later. From then on MayScript goes by mDomain, while MayRead still compares scheme,
 * host and port with a fresh origin made from the address. Whatever yields no host or path ends as
 * a unique origin, so an address that cannot be read matches nothing.
 */
#include "net/url/SecurityOrigin.h"

#include "foundation/AsciiCase.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/net/PublicSuffix.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string_view>

namespace {

std::atomic<uint64_t> sNextSerial{1};

std::string Lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values, so a char above 0x7F has to pass through unsigned
    // char first.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

std::string_view Text(const char* text) { return text != nullptr ? text : ""; }

int DefaultPort(EURLType type) {
    switch (type) {
        case kURLHTTP: return 80;
        case kURLHTTPS: return 443;
        case kURLFTP: return 21;
        default: return 0;
    }
}

// An IPv4 address (digits and points) or an IPv6 one (in brackets, or with colons).
bool IsAddress(const std::string& host) {
    if (host.find(':') != std::string::npos || host.starts_with("[")) return true;
    return std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || IsAsciiDigit(c); });
}

}  // namespace

SecurityOrigin::SecurityOrigin() : mSerial(sNextSerial++) {}

SecurityOrigin SecurityOrigin::ForURL(CURL& url) {
    const EURLType type = url.GetSchemeType();
    if (type == kURLFile) {
        FSSpec file;
        if (url.GetFSSpec(file, 0) && !file.IsEmpty()) return ForFile(file.GetPath());
        // A file that is not there (yet) is still the one its path names.
        std::string_view path = Text(url.GetPath());
        // Query and fragment do not name another file: "/a.html?x#y" and "/a.html" give one
        // origin. Without either mark the search answers npos and the whole text stays.
        path = path.substr(0, path.find_first_of("?#"));
        return path.empty() ? SecurityOrigin() : ForFile(std::string(path));
    }
    // Only the schemes whose pages come from a host have an origin others can share.
    if (type != kURLHTTP && type != kURLHTTPS && type != kURLFTP && type != kURLFeed) return SecurityOrigin();
    const std::string host = Lower(Text(url.GetHost()));
    if (host.empty()) return SecurityOrigin();
    SecurityOrigin origin;
    origin.mKind = Kind::Network;
    origin.mScheme = Lower(Text(url.GetScheme()));
    origin.mHost = host;
    origin.mPort = url.GetPort() != 0 ? url.GetPort() : DefaultPort(type);
    origin.mDomain = host;
    if (url.GetPort() != 0) origin.mDomain += ":" + std::to_string(url.GetPort());
    return origin;
}

SecurityOrigin SecurityOrigin::ForFile(const std::string& path) {
    SecurityOrigin origin;
    origin.mKind = Kind::File;
    origin.mScheme = "file";
    origin.mHost = path;
    return origin;
}

bool SecurityOrigin::SameTuple(const SecurityOrigin& other) const {
    if (mKind != other.mKind) return false;
    // Each construction takes a new serial and a copy keeps it, so a copied unique origin matches
    // its source and nothing else.
    if (mKind == Kind::Unique) return mSerial == other.mSerial;
    return mScheme == other.mScheme && mHost == other.mHost && mPort == other.mPort;
}

bool SecurityOrigin::MayScript(const SecurityOrigin& target) const {
    // The choice must be mutual: when just one page has set its domain, even two pages of the same
    // host are kept apart.
    if (mDomainSet || target.mDomainSet) {
        return mDomainSet && target.mDomainSet && mKind == Kind::Network && target.mKind == Kind::Network &&
               mScheme == target.mScheme && EqualNoCase(mDomain, target.mDomain);
    }
    return SameTuple(target);
}

bool SecurityOrigin::MayRead(CURL& url) const {
    if (mKind == Kind::Unique) return false;
    return SameTuple(ForURL(url));
}

// Measures the text against mHost, not the current mDomain, so a page that shortened its domain
// can set the full host again. A refused text leaves mDomain and mDomainSet as they were.
bool SecurityOrigin::SetDomain(const char* domain) {
    if (mKind != Kind::Network) return false;
    const std::string& host = mHost;
    const std::string_view text = Text(domain);
    if (host.empty() || domain == nullptr || text.empty() || text.find('/') != std::string_view::npos) return false;
    if (text.size() > host.size() || !EqualNoCase(text, std::string_view(host).substr(host.size() - text.size())))
        return false;
    const bool whole = text.size() == host.size();
    // An ending must start at a label; an address has no labels to shorten.
    if (!whole && (IsAddress(host) || (text.front() != '.' && host[host.size() - text.size() - 1] != '.')))
        return false;
    std::string value(text);
    if (value.front() == '.') value.erase(0, 1);
    if (!whole && (value.empty() || IsPublicSuffix(value))) return false;
    // The caller's letter case is kept, which is why MayScript compares domains without regard to
    // case.
    mDomain = std::move(value);
    mDomainSet = true;
    return true;
}

std::string SecurityOrigin::ToString() const {
    switch (mKind) {
        case Kind::Network: return mScheme + "://" + mHost + ":" + std::to_string(mPort);
        case Kind::File: return "file://" + mHost;
        case Kind::Unique: break;
    }
    return "unique:" + std::to_string(mSerial);
}
