/*
 * Extends the LURL parser with what a browser needs of a URL: fragment, POST body, form type and
 * target, resolution of relative references, and printed forms for display, requests and
 * comparison. Text setters reset the value before LURL takes the text apart; SetSchemePart moves
 * the fragment into mFragment. Printed text is cached in mURLText and mURLWithFragment, so a
 * setter that changes a part must clear what it makes stale. A file URL has its path rewritten at
 * the first GetURL, which mPathDone records.
 */
#include "net/url/CURL.h"

#include "net/url/URLServices.h"
#include "net/url/URLText.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/FSSpec.h"
#include "platform/framework/LException.h"
#include "platform/net/PublicSuffix.h"
#include "platform/toolbox/PString.h"

#include <algorithm>
#include <cstring>

using namespace urltext;

namespace {

// The error of the LException thrown for a request form of a value without host.
constexpr ExceptionCode kAssertCode = ExceptionCode(FOUR_CHAR_CODE("asrt"));

// FTP is not in this list, so callers that want it treated alike test kURLFTP next to this call.
bool IsHierarchical(EURLType type) {
    return type == kURLHTTP || type == kURLFile || type == kURLHTTPS || type == kURLFeed;
}

// Escapes what must never reach a request line raw: controls, space, DEL and bytes above 0x7F.
void AppendWireSafe(std::string& out, std::string_view text) {
    // "%" passes unchanged, so text that is already escaped is not escaped twice. A space becomes
    // "%20", and a line end cannot break the request line.
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F) {
            AppendPercentByte(out, c);
        } else {
            out += ch;
        }
    }
}

// Reads one character of a URL text for the comparison: "%XX" counts as the byte it names.
unsigned char NextComparable(std::string_view s, size_t& i) {
    // Needs i below the size, and moves it by 3 for an escape or by 1 otherwise. "%41" and "A"
    // thus compare as equal.
    unsigned char c = 0;
    if (PercentByteAt(s, i, c)) {
        i += 3;
        return c;
    }
    return static_cast<unsigned char>(s[i++]);
}

// Judges the shape only: digits and exactly three dots. The size of the numbers is not checked.
bool IsIPv4Literal(std::string_view host) {
    int dots = 0;
    for (char c : host) {
        if (c == '.') {
            ++dots;
        } else if (!IsAsciiDigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return dots == 3;
}

}  // namespace

// Construction ----------------------------------------------------------------------------------

CURL::CURL() = default;

CURL::CURL(const char* text, long length) { SetURL(text, length); }

CURL::CURL(const unsigned char* pascalText) { SetURL(pascalText); }

CURL::CURL(const char* base, const char* relative) { SetURL(base, relative); }

// The arguments are not const because resolving may rewrite them: a relative "//host/x" is parsed
// anew with the base's scheme.
CURL::CURL(CURL& base, CURL& relative) { SetURL(base, relative); }

CURL::CURL(const CURL& other) : LURL(other) { CopyFrom(other); }

CURL::CURL(const FSSpec& file) { SetURL(file); }

CURL::CURL(const UniChar* text, const char* charset) { SetURL(text, charset); }

CURL::CURL(CURL& base, const UniChar* relative, const char* charset) { SetURL(base, relative, charset); }

CURL::CURL(const char* base, const UniChar* relative, const char* charset) { SetURL(base, relative, charset); }

CURL& CURL::operator=(const CURL& other) {
    if (this != &other) SetURL(other);
    return *this;
}

CURL::~CURL() = default;

// A new member must be added here and in ResetMembers, or copies lose it and old values survive a
// new URL. mPathDone starts at 0, so the copy of a file URL goes through the path rewriting at its
// own first GetURL.
void CURL::CopyFrom(const CURL& other) {
    LURL::operator=(other);
    mRequestHeaders = other.mRequestHeaders;
    mTarget = other.mTarget;
    mURLWithFragment = other.mURLWithFragment;
    mPostData = other.mPostData;
    mHasPost = other.mHasPost;
    mFragment = other.mFragment;
    mFormEnctype = other.mFormEnctype;
    mPathDone = 0;
}

// Setting ---------------------------------------------------------------------------------------

void CURL::SetURL(const char* text, long length) {
    // A null text leaves an empty value, and a length of 0 or less means the whole zero-terminated
    // text. The reset also drops target, POST body and form type, so those are set after the URL.
    mPathDone = 0;
    ResetMembers();
    if (!text) return;
    std::string_view s(text, length > 0 ? size_t(length) : std::strlen(text));
    // The text is a zero-terminated one: a length past a zero byte does not extend it.
    s = s.substr(0, s.find('\0'));
    for (;;) {
        while (!s.empty() && IsCLocaleSpace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
        while (!s.empty() && IsCLocaleSpace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
        if (s.empty() || s.front() != '<') break;
        s.remove_prefix(1);
        if (s.empty() || s.back() != '>') break;
        s.remove_suffix(1);
    }
    // Parsed as plain http by skipping the five characters "feed:", then renamed. The raw text is
    // cleared because it belongs to the http form.
    if (StartsWithIC(s, "feed:http:")) {
        LURL::SetURL(s.data() + 5, long(s.size() - 5));
        SetScheme("FEED");
        mURLText.clear();
        return;
    }
    LURL::SetURL(s.data(), long(s.size()));
}

void CURL::SetURL(const unsigned char* pascalText) {
    const std::string text(PStringView(pascalText));
    SetURL(text.c_str(), long(text.size()));
}

void CURL::SetURL(const CURL& other) {
    if (this != &other) CopyFrom(other);
}

void CURL::SetURL(const char* base, const char* relative) {
    if (!relative || !*relative) {
        // 0L matches the length overload exactly; a plain 0 would convert just as well to a null
        // pointer and make the call ambiguous.
        SetURL(base, 0L);
        return;
    }
    if (!base || !*base) {
        SetURL(relative, 0L);
        return;
    }
    CURL baseURL(base);
    CURL relativeURL(relative);
    SetURL(baseURL, relativeURL);
}

void CURL::SetURL(const unsigned char* base, const unsigned char* relative) {
    const std::string b(PStringView(base));
    const std::string r(PStringView(relative));
    SetURL(b.c_str(), r.c_str());
}

void CURL::SetSchemePart(const char* partText) {
    std::string part = partText ? partText : "";
    // The scheme must be set before the scheme part, since it decides whether "#" starts a
    // fragment. In data, javascript and zeph texts the "#" is content and stays.
    const EURLType type = GetSchemeType();
    if (type != kURLData && type != kURLJavaScript && type != kURLZeph) {
        size_t hash = part.find('#');
        if (part.starts_with("//") && hash != std::string::npos) {
            // A "#" inside the user information is no fragment.
            const size_t slash = part.find('/', 2);
            const size_t authorityEnd = slash == std::string::npos ? part.size() : slash;
            const size_t at = part.find('@', 2);
            // For "//user:p#w@host/a#top" the first "#" is at 8, the "@" at 10 and the authority
            // ends at 15. The search starts again at 15, finds the "#" at 17, and the fragment is
            // "top".
            if (at != std::string::npos && at < authorityEnd && hash < authorityEnd) {
                hash = part.find('#', authorityEnd);
            }
        }
        if (hash != std::string::npos) {
            // The raw text kept for an opaque value must not carry the fragment as well, or
            // printing would show it twice.
            const std::string tail = part.substr(hash);
            if (mURLText.size() >= tail.size() && mURLText.ends_with(tail)) {
                mURLText.erase(mURLText.size() - tail.size());
            }
            mFragment = part.substr(hash + 1);
            part.erase(hash);
            RemoveLineEnds(mFragment);
        }
    }
    mURLWithFragment.clear();
    LURL::SetSchemePart(part.c_str());
}

const char* CURL::GetSchemePart() { return LURL::GetSchemePart(); }

EURLType CURL::SetPath(const char* path) {
    const EURLType type = LURL::SetPath(path);
    mURLWithFragment.clear();
    // The new path has not been rewritten yet, so the next GetURL must do it.
    if (type == kURLFile) mPathDone = 0;
    return type;
}

const char* CURL::GetPath() { return LURL::GetPath(); }

void CURL::GetPath(unsigned char* out) {
    std::string path = mPath;
    // Only "%20" is decoded; other escapes stay as they are. The work is done on a copy, so mPath
    // keeps its escaped form.
    for (size_t p; (p = path.find("%20")) != std::string::npos;) path.replace(p, 3, " ");
    SetPascal(out, path);
}

void CURL::SetSearchPart(const char* query) {
    const EURLType type = GetSchemeType();
    if (type == kURLJavaScript) return;
    // about:cache keeps its query inside the scheme part, as "cache?" and the text, so it is
    // written there and not handed to LURL.
    if (EqualsIC(mScheme, "about") && StartsWithIC(mSchemePart, "cache")) {
        mSchemePart = std::string("cache?") + (query ? query : "");
        mURLText.clear();
        mURLWithFragment.clear();
        return;
    }
    LURL::SetSearchPart(query);
    // The raw text and the scheme part still hold the old query; once they are cleared, printing
    // has to go by the separate parts.
    if (type != kURLOther) {
        mURLText.clear();
        mURLWithFragment.clear();
        mSchemePart.clear();
    }
}

// The qualified call stays in this class, even if a derived class has a ResetMembers of its own.
void CURL::InitMembers() { CURL::ResetMembers(); }

void CURL::ResetMembers() {
    LURL::ResetMembers();
    mRequestHeaders.clear();
    mTarget.clear();
    mURLWithFragment.clear();
    mPostData.clear();
    mHasPost = false;
    mFragment.clear();
    mFormEnctype.clear();
    mPathDone = 0;
}

// mHasPost is kept apart from the data, so an empty body still counts as a POST, while null
// removes it. A body that holds zero bytes needs its length given, because 0 or less measures up
// to the first zero.
void CURL::SetPost(const char* data, long length) {
    mPostData.clear();
    mHasPost = false;
    if (!data) return;
    mPostData.assign(data, length > 0 ? size_t(length) : std::strlen(data));
    mHasPost = true;
}

void CURL::SetFormEnctype(const char* enctype, long length) {
    // Null keeps the form type already set, unlike SetPost, where null clears.
    if (!enctype) return;
    mFormEnctype.assign(enctype, length > 0 ? size_t(length) : std::strlen(enctype));
}

// The result points into mTarget and lasts until the target changes. An empty target reads back as
// null, the same as none.
const UniChar* CURL::SetTarget(const UniChar* target) {
    mTarget.clear();
    if (!target) return nullptr;
    mTarget.assign(reinterpret_cast<const char16_t*>(target), Length16(target));
    return GetTarget();
}

const UniChar* CURL::GetTarget() const {
    return mTarget.empty() ? nullptr : reinterpret_cast<const UniChar*>(mTarget.c_str());
}

void CURL::SetFragment(const std::string& fragment) {
    mFragment = fragment;
    // Otherwise GetURL would go on returning the text with the previous fragment.
    mURLWithFragment.clear();
}

// Printing --------------------------------------------------------------------------------------

const char* CURL::GetURLwoFragment() {
    const char* text = LURL::GetURL();
    // A text that begins with ":" has no scheme and counts as no URL, so callers must be ready for
    // null.
    if (!text || text[0] == ':') return nullptr;
    return text;
}

const char* CURL::GetURL() {
    // The rewriting runs once for each path: the flag stops a path that was already converted from
    // being converted again, and the setters put it back to 0. The text with fragment is dropped
    // because it was built on the old path.
    if (GetSchemeType() == kURLFile && !mPathDone) {
        mPathDone = 1;
        if (const char* text = GetURLwoFragment()) {
            std::string rewritten = text;
            ConvertToMacOSXPath(rewritten);
            mURLText = rewritten;
        }
        mURLWithFragment.clear();
    }
    if (!mFragment.empty()) {
        // Built on first use and kept until a setter clears it. The returned pointer refers to
        // this member, so it must not be held across a change of the URL.
        if (mURLWithFragment.empty()) {
            const char* text = GetURLwoFragment();
            mURLWithFragment = std::string(text ? text : "") + "#" + mFragment;
        }
        return mURLWithFragment.c_str();
    }
    return GetURLwoFragment();
}

void CURL::GetURL(unsigned char* out) {
    const char* text = GetURL();
    SetPascal(out, text ? text : "");
}

void CURL::GetURLForDisplay(unsigned char* out) {
    const char* text = GetURL();
    Str255 clean;
    // The user information goes before the text is shown, and line ends go last so that the
    // display stays on one line.
    RemovePasswd(text ? text : "", clean);
    std::string s(PStringView(clean));
    RemoveLineEnds(s);
    SetPascal(out, s);
}

std::u16string CURL::GetUnicodeURL() {
    const EURLType type = GetSchemeType();
    // Taken only for web hosts that carry the "xn--" marker while the setting is on. The text is
    // put together from the parts, without user name and password.
    if ((type == kURLHTTP || type == kURLHTTPS || type == kURLFeed) && Preferences::sIDNSupport != 0 &&
        ContainsUnicode(mHost.c_str())) {
        std::u16string out = Widen(mScheme.empty() ? LowerASCII(GetScheme()) : mScheme);
        out += u"://";
        out += GetUnicodeHost(mHost.c_str());
        if (mPort != 0) out += Widen(":" + std::to_string(mPort));
        std::string path;
        EncodeReservedChars(mPath.c_str(), path, kURLPathMask);
        if (path.empty() || path[0] != '/') out += u"/";
        out += FromUTF8(path);
        if (mHasQuery || !mQuery.empty()) out += u"?" + FromUTF8(mQuery);
        return out;
    }
    if (mHasPassword) {
        // The credentials are blanked in a copy, because this value still needs them for its
        // requests.
        CURL copy(*this);
        copy.SetUserName("");
        copy.SetPassword("");
        const char* text = copy.GetURL();
        return FromUTF8(text ? text : "");
    }
    const char* text = GetURL();
    return FromUTF8(text ? text : "");
}

void CURL::GetURLForOnline(std::string& out, unsigned char withCredentials) {
    // A request form needs a host; a value without one throws kAssertCode, so callers must check
    // or catch.
    if (mHost.empty()) ThrowOSErr(kAssertCode);
    const EURLType type = GetSchemeType();
    out = mScheme.empty() ? LowerASCII(GetScheme()) : mScheme;
    out += ":";
    if (type == kURLFTP || IsHierarchical(type)) out += "//";
    if (withCredentials) {
        AppendWireSafe(out, mUserName);
        if (mHasPassword) {
            out += ":";
            AppendWireSafe(out, mPassword);
        }
        // The "@" is written for a password without a user name too; without it the password would
        // run into the host.
        if (!mUserName.empty() || mHasPassword) out += "@";
    }
    out += mHost;
    if (mPort != 0) out += ":" + std::to_string(mPort);
    if (mPath.empty() || mPath[0] != '/') out += "/";
    std::string path;
    GetPathForOnline(path);
    out += path;
}

// The fragment is left out, as it is not sent to a server. mHasQuery keeps "/a?" apart from "/a".
// In the query only bytes unfit for a request line are escaped: "/a" with "x=1 2" gives
// "/a?x=1%202", while "&" and "%" stay.
void CURL::GetPathForOnline(std::string& out) {
    const EURLType type = GetSchemeType();
    out.clear();
    EncodeReservedChars(mPath.c_str(), out, kURLPathMask);
    if (type == kURLFTP && mFTPTypeCode != kFTPTypeNone) {
        out += ";type=";
        out += char(mFTPTypeCode);
    } else if ((type == kURLHTTP || type == kURLHTTPS || type == kURLFeed) && (mHasQuery || !mQuery.empty())) {
        out += "?";
        AppendWireSafe(out, mQuery);
    }
}

void CURL::GetFile(unsigned char* out) {
    Str255 path;
    GetPath(path);
    std::string_view p = PStringView(path);
    // Query and fragment go first, so that a slash inside them is not taken for a folder.
    // "/dir/pic.gif?s=a/b" gives "pic.gif", and a path that ends in "/" gives an empty name.
    const size_t end = p.find_first_of("#?");
    p = p.substr(0, end);
    const size_t slash = p.find_last_of("/\\:");
    SetPascal(out, slash == std::string_view::npos ? p : p.substr(slash + 1));
}

void CURL::GetFile(const char* urlText, unsigned char* out) {
    if (!urlText) {
        SetPascal(out, "");
        return;
    }
    CURL url(urlText);
    url.GetFile(out);
}

// Resolution ------------------------------------------------------------------------------------

namespace {

// Joins and normalises a resolved path: "/./" and "/../" with its segment go, a leading "/.."
// goes, and the query is split off.
void NormaliseResolvedPath(std::string& path, std::string& query, bool& hasQuery) {
    // Line ends go first, so that they cannot hide a dot segment from the steps below.
    RemoveLineEnds(path);
    // The query is taken off before the dot segments are removed, so "/../" inside a query stays
    // as written. hasQuery is only ever raised here; the caller passes in the starting value.
    if (const size_t q = path.find('?'); q != std::string::npos) {
        hasQuery = true;
        query = path.substr(q + 1);
        path.erase(q);
    }
    // The added slash lets a dot segment at the very end be seen as "/../" or "/./", and is taken
    // off again afterwards: "/a/../b" becomes "/a/../b/", then "/b/", then "/b".
    path += "/";
    RemoveDotSegments(path);
    if (!path.empty()) path.pop_back();
}

}  // namespace

void CURL::SetURL(CURL& base, CURL& relative) {
    // Offline, a base such as http://host/dir may really have been the folder http://host/dir/;
    // that reading wins when only it is in the cache. Copies, as this value may be either one.
    URLServices& services = GetURLServices();
    std::optional<CURL> folderBase;
    std::optional<CURL> relativeCopy;
    if (Preferences::sOfflineMode && !base.mPath.empty() && base.mPath.back() != '/') {
        folderBase.emplace(base);
        folderBase->SetPath((base.mPath + "/").c_str());
        relativeCopy.emplace(relative);
    }

    const EURLType relType = relative.GetSchemeType();
    const bool relHasScheme = *relative.GetScheme() != 0;
    // A reference with an opaque scheme, such as mailto or data, stands alone and takes nothing
    // from the base.
    if (relHasScheme && relType != kURLFTP && !IsHierarchical(relType)) {
        SetURL(relative);
    } else {
        if (relative.mHost.empty() && relative.mURLText.starts_with("//")) {
            const std::string text = LowerASCII(base.GetScheme()) + ":" + relative.mURLText;
            relative.SetURL(text.c_str(), long(text.size()));
        }
        // Put together in a separate value, because this object may itself be the base or the
        // relative URL and is read until the end.
        CURL result;
        result.mFragment = relative.mFragment;
        result.SetScheme(relHasScheme ? relative.GetScheme() : base.GetScheme());
        result.mFormEnctype = relative.mFormEnctype;
        result.mPostData = relative.mPostData;
        result.mHasPost = relative.mHasPost;

        // A reference with its own host brings its path, query and credentials along. Without one,
        // host, port and credentials come from the base.
        if (!relative.mHost.empty()) {
            result.mHost = relative.mHost;
            result.mPort = relative.mPort;
            result.mPassword = relative.mPassword;
            result.mHasPassword = relative.mHasPassword;
            result.mUserName = relative.mUserName;
            result.mPath = relative.mPath;
            result.mHasQuery = relative.mHasQuery;
            result.mQuery = relative.mQuery;
            result.mFTPTypeCode = relative.mFTPTypeCode;
        } else {
            result.mHost = base.mHost;
            result.mPort = base.mPort;
            result.mPassword = base.mPassword;
            result.mHasPassword = base.mHasPassword;
            result.mUserName = base.mUserName;
            result.mQuery = relative.mQuery;
            // The first text that is not empty wins: the parsed path, then the scheme part, then
            // the raw text. The last two may still hold a fragment, which is split off next.
            std::string text = !relative.mPath.empty()         ? relative.mPath
                               : !relative.mSchemePart.empty() ? relative.mSchemePart
                                                               : relative.mURLText;
            if (const size_t hash = text.find('#'); hash != std::string::npos) {
                result.mFragment = text.substr(hash + 1);
                RemoveLineEnds(result.mFragment);
                // A reference that is only "#top" stays on the same document, so the base's query
                // is kept; with any other text the base's query is dropped.
                if (hash == 0) {
                    result.mQuery = base.mQuery;
                    result.mHasQuery = base.mHasQuery;
                }
                text.erase(hash);
            }
            std::string path;
            // With the base path "/dir/a.html": "/x" gives "/x", "b.html" gives "/dir/b.html",
            // "?q" gives "/dir/a.html?q", and an empty text keeps "/dir/a.html". A base path
            // without a slash gives "/b.html".
            if (!text.empty() && text[0] == '/') {
                path = text;
            } else if (!text.empty()) {
                const size_t lastSlash = base.mPath.rfind('/');
                if (text[0] == '?') {
                    path = base.mPath + text;
                } else if (lastSlash != std::string::npos) {
                    path = base.mPath.substr(0, lastSlash + 1) + text;
                } else {
                    path = "/" + text;
                }
            } else {
                path = base.mPath;
            }
            bool hasQuery = result.mHasQuery != 0;
            NormaliseResolvedPath(path, result.mQuery, hasQuery);
            result.mHasQuery = hasQuery ? 1 : 0;
            // Stored as a parsed query is, spaces as "%20".
            const std::string query = result.mQuery;
            // Calls LURL directly to pass by the special cases of the override here. The query is
            // copied first because the setter changes the member it would be read from.
            result.LURL::SetSearchPart(query.c_str());
            result.mPath = path;
        }
        result.mTarget = relative.mTarget.empty() ? base.mTarget : relative.mTarget;
        // Cleared so that printing goes by the resolved parts and not by an older text.
        result.mURLText.clear();
        result.mSchemePart.clear();
        CopyFrom(result);
    }

    const EURLType type = GetSchemeType();
    if (!folderBase || (type != kURLHTTP && type != kURLHTTPS && type != kURLFeed)) return;
    const char* text = GetURL();
    if (services.CacheContains(text, GetPostData())) return;
    CURL second;
    // This inner call cannot try a third reading, since the path of folderBase already ends in
    // "/".
    second.SetURL(*folderBase, *relativeCopy);
    if (const char* secondText = second.GetURL();
        secondText && services.CacheContains(secondText, second.GetPostData())) {
        SetURL(second);
    }
}

// Setting from UTF-16 text ----------------------------------------------------------------------

void CURL::SetURL(const char* base, const UniChar* relative, const char* charset) {
    CURL baseURL(base);
    SetURL(baseURL, relative, charset);
}

void CURL::SetURL(CURL& base, const UniChar* relative, const char* charset) {
    if (!relative || !*relative) {
        // The base is taken over whole, with its fragment and POST data.
        SetURL(base);
        return;
    }
    CURL relativeURL(relative, charset);
    SetURL(base, relativeURL);
}

void CURL::SetURL(const UniChar* text, const char* charset) {
    // Null leaves the old value in place, whereas the char version resets first.
    if (!text) return;
    const size_t length = Length16(text);
    std::u16string_view s(reinterpret_cast<const char16_t*>(text), length);
    // Plain ASCII text does not depend on the charset, so it takes the simple route.
    if (std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; })) {
        std::string ascii(s.begin(), s.end());
        SetURL(ascii.c_str(), long(ascii.size()));
        return;
    }
    ResetMembers();
    if (!charset || !*charset) charset = "utf-8";
    while (!s.empty() && (s[0] == '\t' || s[0] == '\n' || s[0] == '\f' || s[0] == '\r' || s[0] == ' ')) {
        s.remove_prefix(1);
    }
    auto encode = [charset](std::u16string_view t) { return EncodeInCharset(t, charset); };

    const size_t colon = s.find(u':');
    // A scheme has at most 8 characters here, with no "/", "#" or "?" before the colon. "a/b:c" is
    // therefore a relative path and is encoded as a whole.
    const bool hasScheme = !s.empty() && s[0] != u'/' && s[0] != u'#' && s[0] != u'?' &&
                           colon != std::u16string_view::npos && colon <= 8 &&
                           s.substr(0, colon).find_first_of(u"/#?") == std::u16string_view::npos;
    if (!hasScheme) {
        const std::string bytes = encode(s);
        SetURL(bytes.c_str(), long(bytes.size()));
        return;
    }
    std::string scheme;
    for (char16_t c : s.substr(0, colon)) scheme += char(c);
    SetScheme(scheme.c_str());
    std::u16string after(s.substr(colon + 1));
    const EURLType type = GetSchemeType();
    // The host is turned into Punycode before the rest is encoded, because the page's charset
    // applies to path and query but not to a host name.
    if (after.starts_with(u"//") && (type == kURLHTTP || type == kURLFeed || type == kURLHTTPS || type == kURLFTP)) {
        const size_t authEnd = std::min(after.find_first_of(u"/?#", 2), after.size());
        const std::u16string_view authority = std::u16string_view(after).substr(2, authEnd - 2);
        const size_t at = authority.rfind(u'@');
        const size_t hostStart = 2 + (at == std::u16string_view::npos ? 0 : at + 1);
        const size_t portColon = authority.rfind(u':');
        size_t hostEnd = authEnd;
        // A colon in front of the "@" separates the password and is no port. In "//user@höst:80/p"
        // the host starts at 7 and the port colon is at 11, so the characters 7 to 10 are
        // converted.
        if (portColon != std::u16string_view::npos && 2 + portColon >= hostStart) {
            hostEnd = 2 + portColon;
        }
        const UniChar* data = reinterpret_cast<const UniChar*>(after.data());
        // When no Punycode form comes back, the host stays as written and is encoded with the
        // rest.
        if (std::optional<std::u16string> ascii = GetPunycodeHost(data + hostStart, data + hostEnd)) {
            after = after.substr(0, hostStart) + *ascii + after.substr(hostEnd);
        }
    }
    const std::string bytes = encode(after);
    SetSchemePart(bytes.c_str());
}

// Questions -------------------------------------------------------------------------------------

bool CURL::IsRemote(const char* urlText) {
    if (!urlText) return false;
    for (const char* prefix : {"file:", "about:", "data:", "help:", "javascript:", "zeph:", "internal-"}) {
        if (StartsWithIC(urlText, prefix)) return false;
    }
    return true;
}

bool CURL::IsRemote(const unsigned char* pascalText) {
    if (!pascalText) return false;
    const std::string text(PStringView(pascalText));
    return IsRemote(text.c_str());
}

bool CURL::IsRemote() { return IsRemote(GetURL()); }

// An empty or null URL takes the opener's origin as well. "about:blank" has 11 characters, so the
// character at index 11 tells it from a longer name such as "about:blankx"; the terminator makes
// that read valid.
bool CURL::TakesOpenerOrigin(const char* urlText) {
    if (!urlText || !*urlText) return true;
    for (const char* prefix : {"data:", "javascript:", "zeph:"}) {
        if (StartsWithIC(urlText, prefix)) return true;
    }
    // about:blank, with or without a query or fragment; the browser's other about: pages are
    // the browser's own (each page of them a unique origin, which no remote page may load).
    return StartsWithIC(urlText, "about:blank") && (urlText[11] == 0 || urlText[11] == '?' || urlText[11] == '#');
}

// Web, file, FTP and mail schemes follow the user's settings, with feed under the http switch.
// Types the parser does not know pass only as "about" or "help".
bool CURL::Supported() {
    switch (GetSchemeType()) {
        case kURLFTP: return Preferences::sProtocolFTP != 0;
        case kURLFile: return Preferences::sProtocolFILE != 0;
        case kURLMailto: return Preferences::sProtocolMAILTO != 0;
        case kURLHTTP:
        case kURLFeed: return Preferences::sProtocolHTTP != 0;
        case kURLHTTPS: return Preferences::sProtocolHTTPS != 0;
        case kURLJavaScript:
        case kURLZeph:
        case kURLData: return true;
        case kURLTelnet:
        case kURLNNTP:
        case kURLNews: return false;
        case kURLOther: break;
    }
    return EqualsIC(GetScheme(), "about") || EqualsIC(GetScheme(), "help");
}

// Two nulls are equal, one null is not. The plain comparison is only a quick way to true; on a
// difference the texts are read again with escapes decoded, so "/a%20b" equals "/a b".
bool CURL::IsEqual(const char* a, const char* b, long length) {
    if (!a || !b) return a == b;
    const std::string_view sa(a);
    const std::string_view sb(b);
    const size_t n = length > 0 ? size_t(length) : 0;
    if (n == 0 ? sa == sb : std::strncmp(a, b, n) == 0) return true;
    const size_t limitA = n == 0 ? sa.size() : std::min(sa.size(), n);
    size_t i = 0;
    size_t j = 0;
    while (i < limitA && j < sb.size()) {
        if (NextComparable(sa, i) != NextComparable(sb, j)) return false;
    }
    // The length counts raw bytes of a. For "%41b" against "Abc" with length 4, all of a is
    // matched after two characters of b, and the rest of b does not matter.
    if (n != 0) return i >= limitA && (limitA == n || j == sb.size());
    return i == sa.size() && j == sb.size();
}

// Fragments are left out of the comparison. With comparePost the order of the arguments matters:
// when only a has a POST body, the two count as equal if b has a fragment.
bool CURL::IsEqual(CURL& a, CURL& b, unsigned char comparePost) {
    if (!IsEqual(a.GetURLwoFragment(), b.GetURLwoFragment(), 0)) return false;
    if (!IsEqual(a.GetSearchPart(), b.GetSearchPart(), 0)) return false;
    if (!comparePost) return true;
    if (!a.mHasPost) return !b.mHasPost;
    if (!b.mHasPost) return !b.mFragment.empty();
    return a.mPostData == b.mPostData;
}

std::string CURL::GetMainDomain(const char* hostText) {
    const std::string_view host = hostText ? hostText : "";
    const size_t last = host.rfind('.');
    if (last == std::string_view::npos) return std::string(host);
    const std::string_view top = host.substr(last);
    bool generic = false;
    for (const char* t : {".com", ".net", ".edu", ".org", ".gov", ".mil", ".int"}) {
        if (EqualsIC(top, t)) generic = true;
    }
    // Dots from the end: the suffix starts at the wanted one, or the whole host.
    auto fromDot = [host](int nth) {
        size_t pos = host.size();
        for (int k = 0; k < nth; ++k) {
            pos = host.rfind('.', pos == 0 ? 0 : pos - 1);
            if (pos == std::string_view::npos || (k < nth - 1 && pos == 0)) return std::string(host);
        }
        return std::string(host.substr(pos));
    };
    const size_t dots = size_t(std::count(host.begin(), host.end(), '.'));
    if (generic) return dots >= 2 ? fromDot(2) : std::string(host);
    if (dots >= 3) return fromDot(3);
    if (dots == 2) return fromDot(2);
    return std::string(host);
}

bool CURL::IsSameDomain(CURL& a, CURL& b) {
    const std::string_view hostA = a.GetHost();
    const std::string_view hostB = b.GetHost();
    if (!hostA.empty() && EqualsIC(hostA, hostB)) return true;
    // Addresses share nothing but themselves.
    if (IsIPv4Literal(hostA) || IsIPv4Literal(hostB) || hostA.starts_with("[") || hostB.starts_with("[")) {
        return false;
    }
    const std::string mainA = GetMainDomain(a.GetHost());
    if (mainA.empty() || !EqualsIC(mainA, GetMainDomain(b.GetHost()))) return false;
    // "a.co.uk" and "b.co.uk" share only a public suffix, which is no domain of anyone's.
    const std::string_view bare = std::string_view(mainA).substr(mainA[0] == '.' ? 1 : 0);
    // The suffix test gets the name without its leading dot: "a.site.com" and "b.site.com" share
    // ".site.com" and are tested as "site.com".
    return !IsPublicSuffix(bare);
}

// Looks for the Punycode marker in any case and at any place, not for bytes above 0x7F.
bool CURL::ContainsUnicode(const char* text) { return text && FindIC(text, "xn--") != std::string_view::npos; }

bool CURL::ContainsUnicode(CURL& url) { return ContainsUnicode(url.GetHost()); }

// Text tools ------------------------------------------------------------------------------------

std::string CURL::WithoutCredentials(std::string_view text) {
    // Only "scheme://" starts an authority; the scheme is what the parser takes for one.
    const size_t colon = text.find(':');
    // A text without a colon gives npos, which is also above 16, so it returns here before substr
    // could be called with a bad position.
    if (colon == 0 || colon > 16 || text.substr(colon, 3) != "://" || !IsAlpha(static_cast<unsigned char>(text[0])))
        return std::string(text);
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!IsAlpha(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return std::string(text);
    }
    // Addresses, data and script texts have no user information, whatever they hold.
    for (std::string_view opaque : {"mailto", "data", "javascript", "zeph"})
        if (EqualsIC(text.substr(0, colon), opaque)) return std::string(text);
    const size_t hostStart = colon + 3;
    // The authority ends as the parser ends it: at the first "/" or "?"; a "#" ends it too,
    // unless an "@" comes before the first "/" (the "#" then belongs to the password).
    const size_t slash = std::min(text.find('/', hostStart), text.size());
    size_t end = std::min(text.find_first_of("/?", hostStart), text.size());
    const size_t hash = text.find('#', hostStart);
    if (hash < end && text.find('@', hostStart) >= slash) end = hash;
    // The last "@" counts, so a password that itself holds an "@" is removed whole.
    const size_t at = text.substr(0, end).rfind('@');
    if (at == std::string_view::npos || at < hostStart) return std::string(text);
    return std::string(text.substr(0, hostStart)) + std::string(text.substr(at + 1));
}

bool CURL::RemovePasswd(const char* text, unsigned char* out) {
    SetPascal(out, text ? text : "");
    if (!text) return false;
    const std::string clean = WithoutCredentials(text);
    // Removing can only shorten the text, so an equal length means nothing was taken out. The
    // output already holds the full text then, and the result is false.
    if (clean.size() == std::strlen(text)) return false;
    SetPascal(out, clean);
    return true;
}

bool CURL::RemovePasswd(const unsigned char* text, unsigned char* out) {
    if (!text) {
        SetPascal(out, "");
        return false;
    }
    // The text is copied before anything is written, so input and output may be the same buffer.
    const std::string s(PStringView(text));
    return RemovePasswd(s.c_str(), out);
}

// The decoder is a member function, so an empty helper object lends it. The text must be writable
// and zero-terminated, as it is changed in place.
void CURL::DecodeReservedCharacters(char* text) {
    CURL helper;
    helper.DecodeReservedChars(text, 1);
}
