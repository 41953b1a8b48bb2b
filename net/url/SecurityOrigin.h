#pragma once

// The origin of a document: what decides whose scripts may reach it and which addresses its
// scripts may read. A value, fixed when the document's page starts and copied, never looked
// up again, by the pages that take another page's origin (about:blank, an empty frame, the
// result of a javascript: URL).
//
// Network pages have the (scheme, host, port) of their address. A local file is an origin of
// its own, named by its path: it reaches no other file. Everything else (data:, the browser's
// own about: pages, a page that was never given an address) is unique: no other page shares it.

#include <cstdint>
#include <string>

class CURL;

class SecurityOrigin {
public:
    // A unique origin, equal only to its own copies.
    SecurityOrigin();
    // The origin of a page read from the address (a unique one for addresses without hosts).
    static SecurityOrigin ForURL(CURL& url);
    // The origin of a page read from a local file (a web archive's page is the archive's).
    static SecurityOrigin ForFile(const std::string& path);

    bool IsUnique() const { return mKind == Kind::Unique; }
    bool IsFile() const { return mKind == Kind::File; }
    // A network origin: cookies and requests of its site belong to it.
    bool IsNetwork() const { return mKind == Kind::Network; }

    // The one answer to "may a script of this origin reach a page of that one": the same
    // origin, or, when both pages set document.domain, the same scheme and the same domain.
    bool MayScript(const SecurityOrigin& target) const;
    // Whether a script of this origin may read the reply of the address: the same scheme, host
    // and port (for a local file, the same file). document.domain does not widen it.
    bool MayRead(CURL& url) const;

    // The security domain: the host, with ":port" when the address named one; empty for
    // unique and file origins.
    const std::string& GetDomain() const { return mDomain; }
    bool IsDomainSet() const { return mDomainSet; }
    // document.domain: accepted when the text is the host or an ending of it at a label
    // boundary and not a public suffix; the port is then dropped.
    bool SetDomain(const char* domain);

    // For messages and tests: "http://host:80", "file:///path", "unique:<n>".
    std::string ToString() const;

private:
    enum class Kind : uint8_t { Unique, Network, File };
    bool SameTuple(const SecurityOrigin& other) const;

    Kind mKind = Kind::Unique;
    uint64_t mSerial = 0;  // unique origins: told apart by this
    std::string mScheme;   // lower case
    std::string mHost;     // lower case; the path for a file origin
    int mPort = 0;         // the effective port (80 for http without one)
    std::string mDomain;
    bool mDomainSet = false;
};
