/*
 * Splits the text of a URL into scheme, credentials, host, port, path and query, and prints it
 * again from those parts. SetURL finds the scheme and hands the rest to SetSchemePart, which fills
 * the members; GetURL and GetSchemePart go the other way and keep their result in mURLText and
 * mSchemePart. Those two strings also hold the raw text of a value that was not split, so a
 * non-empty one is returned as it stands, and the parser empties them once the members describe
 * the value. The number of a scheme given as text is worked out on first use.
 */
#include "net/url/LURL.h"

#include "foundation/AsciiCase.h"
#include "net/url/URLText.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace urltext;

namespace {

// One flag per character from 0x20 to 0x7F. 7: letters, digits and "*+-._@";
// 4: "!#$&(),/;=~"; 0: everything else (space, quotes, "%", ":", "<>?[\]^`{|}", DEL).
constexpr std::array<uint8_t, 96> MakeAcceptable() {
    std::array<uint8_t, 96> t{};
    for (int c = 0x20; c < 0x80; ++c) {
        uint8_t flag = 0;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsAsciiDigit(c)) flag = 7;
        for (char s : std::string_view("*+-._@")) {
            if (c == s) flag = 7;
        }
        for (char s : std::string_view("!#$&(),/;=~")) {
            if (c == s) flag = 4;
        }
        t[c - 0x20] = flag;
    }
    return t;
}

// The flags are bit sets tested against an EncodingMask: kURLPathMask (4) meets both 7 and 4,
// while a mask of 1 or 2 would keep only the characters flagged 7.
constexpr std::array<uint8_t, 96> URLAcceptable = MakeAcceptable();
static_assert(URLAcceptable['a' - 0x20] == 7 && URLAcceptable['/' - 0x20] == 4 && URLAcceptable[' ' - 0x20] == 0 &&
              URLAcceptable[0x7F - 0x20] == 0);

// Indexed by EURLType, so the order must follow the enum: entry 3 is HTTP because kURLHTTP is 3. A
// new scheme needs its name here and a higher upper bound where kURLFeed ends the range.
constexpr const char* kSchemeNames[] = {"",     "FTP",    "MAILTO", "HTTP", "FILE", "HTTPS", "JAVASCRIPT",
                                        "DATA", "TELNET", "NNTP",   "NEWS", "ZEPH", "FEED"};

}  // namespace

LURL::LURL() = default;
LURL::~LURL() = default;

const char* LURL::SchemeName(EURLType type) {
    const int i = static_cast<int>(type);
    return (i >= 0 && i <= kURLFeed) ? kSchemeNames[i] : "";
}

// Stores the raw text first, then tries to split it. Each early return leaves that raw text as the
// whole value, which GetURL then hands back unchanged. The length is used as given, so the text
// needs no terminator.
void LURL::SetURL(const char* text, long length) {
    mURLText.assign(text ? text : "", text ? size_t(length) : 0);
    // Relative references keep only their raw text.
    if (mURLText.empty() || mURLText[0] == '/' || mURLText[0] == '#') return;

    std::string_view rest(mURLText);
    if (rest[0] == '(') rest.remove_prefix(1);
    const size_t colon = rest.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 16) return;
    // A colon behind "#" or "?" belongs to a fragment or query, not to a scheme: "page?a:b" stays
    // a relative reference.
    const size_t hashOrQuery = rest.find_first_of("#?");
    if (hashOrQuery != std::string_view::npos && hashOrQuery < colon) return;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(rest[i]);
        if (!IsAlpha(c) && !IsAsciiDigit(c)) return;
    }
    // Copied out of the view because the setters take terminated strings.
    const std::string scheme(rest.substr(0, colon));
    size_t partStart = colon + 1;
    while (partStart < rest.size() && IsCLocaleSpace(rest[partStart])) {
        ++partStart;
    }
    const std::string part(rest.substr(partStart));
    SetScheme(scheme.c_str());
    SetSchemePart(part.c_str());
}

// Returns the cached or raw text if there is one, else joins the scheme and GetSchemePart and
// caches the result. The pointer refers to mURLText and so lasts only until that string changes.
const char* LURL::GetURL() {
    if (mURLText.empty()) {
        const char* scheme = GetScheme();
        if (*scheme == 0) return nullptr;
        // A scheme set by number comes back in upper case ("HTTP"), so it is lowered for printing.
        const std::string lower = LowerASCII(scheme);
        std::string text = lower + ":" + GetSchemePart();
        mURLText = std::move(text);
    }
    return mURLText.c_str();
}

// Only marks the number as unknown; GetSchemeType looks it up when it is next asked for.
void LURL::SetScheme(const char* scheme) {
    mScheme = LowerASCII(scheme ? scheme : "");
    mSchemeType = kURLOther;
    mSchemeTypeKnown = false;
}

void LURL::SetScheme(EURLType type) {
    // With no text stored, GetScheme falls back to the name that belongs to the number.
    mScheme.clear();
    mSchemeType = type;
    mSchemeTypeKnown = true;
}

const char* LURL::GetScheme() const { return mScheme.empty() ? SchemeName(mSchemeType) : mScheme.c_str(); }

EURLType LURL::GetSchemeType() {
    if (!mSchemeTypeKnown) {
        mSchemeType = kURLOther;
        // Starts at 1 because entry 0 is the empty name of kURLOther. A scheme missing from the
        // table keeps kURLOther, and that answer is remembered too.
        for (int i = 1; i <= kURLFeed; ++i) {
            if (EqualsIC(mScheme, kSchemeNames[i])) mSchemeType = static_cast<EURLType>(i);
        }
        mSchemeTypeKnown = true;
    }
    return mSchemeType;
}

namespace {

// A host that could change what a request says: controls, space, DEL and the authority's
// own delimiters; and "%", which would read as another host when the text is parsed again.
// A bracketed IPv6 literal may hold ":".
bool IsAcceptableHost(const std::string& host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        for (size_t i = 1; i + 1 < host.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(host[i]);
            if (!IsHexDigit(c) && c != ':' && c != '.') return false;
        }
        return true;
    }
    for (char ch : host) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
        // test against 0x20 would refuse them.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F || c == '/' || c == '@' || c == ':' || c == '\\' || c == '[' || c == ']' ||
            c == '%' || c == '#' || c == '?') {
            return false;
        }
    }
    return true;
}

// Makes one pass only: "%2541" gives "%41", which is not decoded again. A "%" that starts no valid
// escape is copied as it is.
std::string DecodeEscapes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char byte = 0;
        if (PercentByteAt(s, i, byte)) {
            out += char(byte);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// Fills the members from the text after "scheme:". An unknown scheme, or an authority that is
// empty or refused, leaves the raw part in mSchemePart and mHost unset. The scheme must be set
// beforehand, since its type picks the rules.
void LURL::SetSchemePart(const char* partText) {
    std::string part = partText ? partText : "";
    mSchemePart = part;
    const EURLType type = GetSchemeType();
    if (type == kURLOther) return;

    // For example "a(note)b?subject=(x)" becomes "ab?subject=(x)". A parenthesis that is never
    // closed drops the remainder of the address but not the query.
    if (type == kURLMailto && part.find('(') != std::string::npos) {
        // Comments in the address go; from the "?" on the text stays as it is.
        const size_t query = part.find('?');
        std::string head = part.substr(0, query);
        std::string cleaned;
        for (size_t i = 0; i < head.size(); ++i) {
            if (head[i] != '(') {
                cleaned += head[i];
                continue;
            }
            const size_t close = head.find(')', i);
            if (close == std::string::npos) break;
            i = close;
        }
        part = cleaned + (query == std::string::npos ? "" : part.substr(query));
        mSchemePart = part;
    }

    // Without "//" there is no authority. A file: URL becomes a path on localhost; other schemes
    // keep the part as opaque text, and clearing mURLText makes GetURL print it behind the
    // lower-case scheme.
    if (!part.starts_with("//")) {
        if (type == kURLFile) {
            mHost = "localhost";
            mPath = part.empty() ? "/" : part;
            RemoveLineEnds(mPath);
            mSchemePart.clear();
        }
        mURLText.clear();
        return;
    }
    if (type == kURLMailto || type == kURLData) {
        mSchemePart = part.substr(2);
        mURLText.clear();
        return;
    }
    std::string rest = part.substr(2);
    if (type == kURLFile && (rest.empty() || rest[0] == '/')) {
        mHost = "localhost";
        mPath = rest.empty() ? "/" : rest;
        RemoveLineEnds(mPath);
        mSchemePart.clear();
        mURLText.clear();
        return;
    }
    if (rest.find_first_not_of("/?") == std::string::npos) return;

    std::string authority;
    std::string path;
    const size_t slash = rest.find('/');
    const size_t query = rest.find('?');
    // A "?" ahead of the first slash also ends the authority: "host?q=a/b" gives the authority
    // "host" and the path "/?q=a/b", from which the query is split further down.
    if (query != std::string::npos && (slash == std::string::npos || query < slash)) {
        authority = rest.substr(0, query);
        path = "/?" + rest.substr(query + 1);
    } else if (slash != std::string::npos) {
        authority = rest.substr(0, slash);
        path = rest.substr(slash);
    } else {
        authority = rest;
        path = "/";
    }

    RemoveLineEnds(authority);
    std::string userInfo;
    std::string hostPort = authority;
    // The last "@" separates the credentials, so "a@b@host" has the user name "a@b" and the host
    // "host".
    if (const size_t at = authority.rfind('@'); at != std::string::npos) {
        userInfo = authority.substr(0, at);
        hostPort = authority.substr(at + 1);
    }
    std::replace(hostPort.begin(), hostPort.end(), ',', '.');

    std::string host;
    long port = 0;
    size_t portColon = std::string::npos;
    // The brackets are handled first because the colons inside them are not port separators:
    // "[::1]:80" gives the host "[::1]" and a port colon at index 5.
    if (hostPort.starts_with("[") && hostPort.find(']') != std::string::npos) {
        const size_t close = hostPort.find(']');
        host = hostPort.substr(0, close + 1);
        if (close + 1 < hostPort.size() && hostPort[close + 1] == ':') portColon = close + 1;
    } else if (const size_t colon = hostPort.find(':'); colon != std::string::npos) {
        host = hostPort.substr(0, colon);
        portColon = colon;
    } else {
        // Decoded ahead of the host check, which therefore judges the real bytes: "a%2Fb" turns
        // into "a/b" and is refused. Line ends are removed again because an escape can produce
        // one.
        host = DecodeEscapes(hostPort);
        RemoveLineEnds(host);
    }
    if (!host.empty() && host.size() <= 31 && host.find_first_not_of("0123456789") == std::string::npos) {
        // A host written as one decimal number is an IPv4 address, whatever follows it (the
        // printed form must read back as the same host); a number too big for 32 bits stays
        // as it was written.
        uint64_t value = 0;
        for (char c : host) {
            value = value * 10 + uint64_t(c - '0');
            if (value > 0xFFFFFFFFu) break;
        }
        if (value <= 0xFFFFFFFFu) {
            host = std::to_string((value >> 24) & 0xFF) + "." + std::to_string((value >> 16) & 0xFF) + "." +
                   std::to_string((value >> 8) & 0xFF) + "." + std::to_string(value & 0xFF);
        }
    }
    bool portOK = true;
    if (portColon != std::string::npos) {
        const std::string digits = hostPort.substr(portColon + 1);
        // Reads digits up to the first other character, so "80x" is port 80 and an empty port is
        // 0, meaning none. The limit is tested after each digit, before the number can overflow.
        for (char c : digits) {
            if (!IsAsciiDigit(static_cast<unsigned char>(c))) break;
            port = port * 10 + (c - '0');
            if (port > 65535) {
                portOK = false;
                break;
            }
        }
    }
    if (!portOK || !IsAcceptableHost(host)) {
        // Refused: the value keeps its raw text but has no host, so it is never requested.
        return;
    }
    // Host, port and credentials are stored only from here on, after the checks, so a refused
    // authority changes none of them.
    mHost = host;
    mPort = static_cast<unsigned short>(port);
    // The first colon splits, so "u:p:q" has the password "p:q". With "u:" the password is empty
    // but still counts as given, and the colon is printed again.
    if (const size_t colon = userInfo.find(':'); colon != std::string::npos) {
        mUserName = userInfo.substr(0, colon);
        mPassword = userInfo.substr(colon + 1);
        mHasPassword = 1;
    } else {
        mUserName.clear();
        mPassword.clear();
        mHasPassword = 0;
    }

    switch (type) {
        case kURLHTTP:
        case kURLFile:
        case kURLHTTPS:
        case kURLFeed:
            // The query is taken off before the dot segments are resolved, so dots inside it are
            // left alone: "/a/../b?x=/../y" keeps the query "x=/../y".
            if (const size_t q = path.find('?'); q != std::string::npos) {
                mHasQuery = 1;
                // Line ends go from the query too: a printed URL must never carry one.
                std::string search = path.substr(q + 1);
                RemoveLineEnds(search);
                path.erase(q);
                SetSearchPart(search.c_str());
            }
            RemoveLineEnds(path);
            RemoveDotSegments(path);
            break;
        case kURLFTP:
            RemoveLineEnds(path);
            // "/file;type=i" sets the image type and leaves the path "/file". Everything from the
            // semicolon on is dropped, even when the code is not one of the two known ones.
            if (const size_t semi = path.find(';'); semi != std::string::npos) {
                const size_t eq = path.find('=', semi);
                mFTPTypeCode = kFTPTypeNone;
                if (eq != std::string::npos && eq + 1 < path.size()) {
                    const char code = ToUpperASCII(path[eq + 1]);
                    if (code == 'A') mFTPTypeCode = kFTPTypeASCII;
                    if (code == 'I') mFTPTypeCode = kFTPTypeImage;
                }
                path.erase(semi);
            }
            break;
        default: RemoveLineEnds(path); break;
    }
    mPath = path;
    // With both texts empty, the next GetURL prints from the members, so the caller sees the
    // normalised form and not what was typed.
    mSchemePart.clear();
    mURLText.clear();
}

// Returns the stored text if there is any, or if there is no host to print; otherwise it builds
// the text and caches it. Host "h", port 8080, path "/a b" and query "q" under http give
// "//h:8080/a%20b?q".
const char* LURL::GetSchemePart() {
    if (mHost.empty() || !mSchemePart.empty()) return mSchemePart.c_str();
    const EURLType type = GetSchemeType();
    std::string s;
    if (type != kURLMailto && type != kURLJavaScript && type != kURLData && type != kURLZeph) {
        s += "//";
    }
    s += mUserName;
    if (mHasPassword) s += ":" + mPassword;
    // An empty user name with a password still needs the "@" to end the credentials.
    if (!mUserName.empty() || mHasPassword) s += "@";
    s += mHost;
    if (mPort != 0) s += ":" + std::to_string(mPort);
    // Keeps the host or port from running into a path stored without its leading slash.
    if (mPath.empty() || mPath[0] != '/') s += "/";
    if (type != kURLOther) {
        EncodeReservedChars(mPath.c_str(), s, kURLPathMask);
    } else {
        s += mPath;
    }
    if (type == kURLFTP && mFTPTypeCode != kFTPTypeNone) {
        s += ";type=";
        s += char(mFTPTypeCode);
    }
    // The flag covers a bare "?" from the parsed text; the second test covers a query set later
    // through SetSearchPart, which leaves the flag alone.
    if ((type == kURLHTTP || type == kURLFile || type == kURLHTTPS || type == kURLFeed) &&
        (mHasQuery || !mQuery.empty())) {
        s += "?" + mQuery;
    }
    mSchemePart = std::move(s);
    return mSchemePart.c_str();
}

void LURL::SetHost(const char* host) { mHost = host ? host : ""; }
const char* LURL::GetHost() const { return mHost.c_str(); }
void LURL::SetPort(unsigned short port) { mPort = port; }
unsigned short LURL::GetPort() const { return mPort; }

void LURL::SetUserName(const char* user) {
    mUserName = user ? user : "";
    mURLText.clear();
}
const char* LURL::GetUserName() const { return mUserName.c_str(); }

void LURL::SetPassword(const char* password) {
    mPassword = password ? password : "";
    // An empty password counts as none here, unlike in the parser, where the colon alone sets the
    // flag.
    mHasPassword = mPassword.empty() ? 0 : 1;
    mURLText.clear();
}
const char* LURL::GetPassword() const { return mPassword.c_str(); }

// Drops both stored texts, so the next print is built from the members with the new path. Returns
// the scheme type.
EURLType LURL::SetPath(const char* path) {
    mPath = path ? path : "";
    mURLText.clear();
    mSchemePart.clear();
    return GetSchemeType();
}
const char* LURL::GetPath() { return mPath.c_str(); }

void LURL::SetSearchPart(const char* query) {
    mQuery.clear();
    // Blanks are kept escaped: a printed address that ended in one would lose it when read back.
    for (const char* p = query ? query : ""; *p; ++p) {
        // A space becomes "%20" and a tab "%09". Other characters, existing escapes included, are
        // copied unchanged.
        if (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            mQuery += '%';
            mQuery += kHex[(*p >> 4) & 0xF];
            mQuery += kHex[*p & 0xF];
        } else {
            mQuery += *p;
        }
    }
}
const char* LURL::GetSearchPart() const { return mQuery.c_str(); }

void LURL::SetFTPTypeCode(EFTPTransferType code) { mFTPTypeCode = code; }
EFTPTransferType LURL::GetFTPTypeCode() const { return mFTPTypeCode; }

// The qualified call bypasses virtual dispatch, so an override of ResetMembers in a derived class
// does not run from here.
void LURL::InitMembers() { LURL::ResetMembers(); }

// Has to run before SetURL on a used value: the parser often returns early and would otherwise
// leave the host, path or query of the previous URL in place.
void LURL::ResetMembers() {
    mURLText.clear();
    mScheme.clear();
    mSchemePart.clear();
    mSchemeType = kURLOther;
    mSchemeTypeKnown = false;
    mUserName.clear();
    mPassword.clear();
    mHasPassword = 0;
    mHost.clear();
    mPort = 0;
    mPath.clear();
    mFTPTypeCode = kFTPTypeNone;
    mQuery.clear();
    mHasQuery = 0;
}

// Works in the caller's buffer, which is large enough because the text can only shrink: an escape
// turns three bytes into one.
void LURL::DecodeReservedChars(char* text, unsigned char decodeEscapes) {
    if (!text) return;
    char* out = text;
    char* const start = text;
    // Read ahead of the writes: out never passes the byte being read.
    const std::string_view source(text);
    for (size_t in = 0; in < source.size();) {
        if (source[in] == '\r' || source[in] == '\n') {
            // Runs for CR and LF separately, so "ab  \r\nc" loses both spaces and becomes "abc".
            if (out > start + 1 && out[-1] == ' ') --out;
            ++in;
            continue;
        }
        unsigned char byte = 0;
        if (decodeEscapes && PercentByteAt(source, in, byte)) {
            *out++ = char(byte);
            in += 3;
            continue;
        }
        *out++ = source[in++];
    }
    *out = 0;
}

void LURL::EncodeReservedChars(const char* text, std::string& out, EncodingMask mask) {
    if (!text) return;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // The range test comes before the table lookup and keeps the index within 0 to 95; bytes
        // from 0x80 up fail it and are escaped. Existing escapes are kept so they are not encoded
        // twice, while "%zz" becomes "%25zz". If the text ends right after "%", the terminator is
        // no hexadecimal digit and p[2] is not read.
        const bool keep = c == ':' || (c >= 0x20 && c < 0x80 && (URLAcceptable[c - 0x20] & mask)) ||
                          (c == '%' && IsHexDigit(p[1]) && IsHexDigit(p[2]));
        if (keep) {
            out += char(c);
        } else {
            AppendPercentByte(out, c);
        }
    }
}
