/*
 * Answers Basic and Digest challenges of servers and proxies, and keeps the credentials given for
 * them. A 401 or 407 goes through Authentification, which parses the challenge, looks for known
 * credentials or asks through the hook, and hands them to SetAuthUserPasswd. SetAuthHeader and
 * SetProxyAuthHeader later build the request fields, so the challenge must have been parsed before
 * a Digest answer can be made. WWWAuthList keeps records in memory and, when saving is wanted, in
 * the keychain or the preferences list. The memory records and the proxy's flag and realm are
 * shared by all authenticators.
 */
#include "net/store/WWWAuth.h"

#include "foundation/StringList.h"
#include "foundation/OnlineTools.h"
#include "foundation/StringTools.h"
#include "foundation/settings/Preferences.h"
#include "net/load/LoadServices.h"
#include "net/url/CURL.h"
#include "platform/net/LHTTPMessage.h"
#include "platform/net/LInternetMessage.h"
#include "platform/services/Crypto.h"
#include "platform/services/Keychain.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>

std::vector<WWWAuthList::Record> WWWAuthList::sCache;
// Set by a 407 in any download; from then on SetProxyAuthHeader offers credentials without waiting
// for a challenge of its own.
bool HTTPAuthenticator::sNeedsHTTPProxyAuthorisation = false;
// Realm of the latest proxy challenge, needed because a later request looks up the proxy's
// credentials before it has seen a challenge.
std::string HTTPAuthenticator::sHTTPProxyAuthorisationRealm;

namespace {

// Added to a memory record's index to form KeyFind's result, so that index 0 still differs from
// "not found". Add subtracts it again to erase the record.
constexpr SInt32 kCacheBase = 30000;
constexpr std::string_view kInternetPasswordService = "Internet password";

char AuthLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool AuthEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AuthLower(a[i]) != AuthLower(b[i])) return false;
    return true;
}

bool AuthStartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AuthEqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::string MD5Hex(std::string_view text) {
    unsigned char digest[16];
    CryptoMD5(text.data(), text.size(), digest);
    return CvtHex(digest);
}

// The directory of a request path: cut after its last "/".
std::string Directory(std::string_view path) {
    const size_t slash = path.rfind('/');
    // "/docs/a.html" gives "/docs/". A path without a slash gives "", which as a record's path is
    // a prefix of every path in KeyFind.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// A persistent entry's name: the scheme in front unless it is http, then host and port.
std::string EntryName(std::string_view scheme, std::string_view host, UInt16 port) {
    std::string name;
    if (!scheme.empty() && scheme != "http") name = std::string(scheme) + "://";
    name += host;
    if (port) name += ":" + std::to_string(port);
    return name;
}

// Splits an entry's name; an entry without scheme (older files) has the scheme "".
void SplitName(std::string_view name, std::string& scheme, std::string& host, UInt16& port) {
    scheme.clear();
    if (const size_t at = name.find("://"); at != std::string_view::npos) {
        scheme = name.substr(0, at);
        name.remove_prefix(at + 3);
    }
    port = 0;
    host = name;
    if (const size_t colon = name.rfind(':'); colon != std::string_view::npos) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(name.data() + colon + 1, name.data() + name.size(), value);
        // The text after the last colon is a port only when all of it is a number up to 65535.
        // "h.example:8080" splits into host and port; "h.example:99999" stays whole as the host,
        // with port 0.
        if (ec == std::errc() && end == name.data() + name.size() && value <= 0xFFFF) {
            port = UInt16(value);
            host = name.substr(0, colon);
        }
    }
}

// An entry of an older file (no scheme) goes with any scheme: nothing tells where it was given.
bool SchemeMatches(std::string_view entryScheme, std::string_view scheme) {
    return entryScheme.empty() || entryScheme == scheme;
}

std::string KeychainAccount(std::string_view scheme, std::string_view host, UInt16 port, std::string_view path,
                            std::string_view realm, bool basic) {
    std::string account(scheme);
    account += "://";
    account += host;
    account += ":" + std::to_string(port);
    account += path;
    account += '\n';
    account += realm;
    account += basic ? "\ndflt" : "\nhttd";
    return account;
}

bool KeychainOn(bool allowed) {
    return allowed && Preferences::sUseKeychainManager && Keychain::KeychainManagerAvailable();
}

// The user name in the challenge's charset: ISO Latin 1 unless the server names UTF-8; a name
// Latin 1 cannot hold stays UTF-8.
std::string UserInCharset(std::string_view user, std::string_view charset) {
    if (AuthEqualNoCase(charset, "utf-8")) return std::string(user);
    std::string out;
    for (size_t i = 0; i < user.size(); ++i) {
        const auto c = static_cast<unsigned char>(user[i]);
        if (c < 0x80) {
            out += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < user.size()) {
            // The lead bytes C2 and C3 cover exactly U+0080 to U+00FF. For C3 A9 the result is (3
            // << 6) | 0x29 = 0xE9, the Latin 1 "é".
            out += char(((c & 0x1F) << 6) | (static_cast<unsigned char>(user[++i]) & 0x3F));
        } else {
            // The whole name is returned unconverted, so the two encodings are never mixed in one
            // name.
            return std::string(user);
        }
    }
    return out;
}

// Every field of that name in a received header block, in order.
std::vector<std::string> Fields(const LInternetMessage& message, std::string_view name) {
    std::vector<std::string> out;
    // Reads the raw block because a server may send one field per scheme under the same name, and
    // each is wanted separately.
    const std::string& header = message.GetInternalHeaderString();
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find('\n', at);
        if (end == std::string::npos) end = header.size();
        std::string_view line(header.data() + at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The colon must follow the name directly, or a longer field name beginning the same way
        // would match.
        if (line.size() > name.size() && line[name.size()] == ':' &&
            AuthEqualNoCase(line.substr(0, name.size()), name)) {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            out.emplace_back(value);
        }
        at = end + 1;
    }
    return out;
}

}  // namespace

// ---- RFC 2617 ----

std::optional<std::string> GetAuthValue(std::string_view challenge, std::string_view key) {
    // Finds key=value anywhere in the challenge, ignoring the key's case, and returns the first
    // hit. From Digest realm="a b", nonce="x1" the key nonce gives x1. A key present with an empty
    // value gives "", an absent one nullopt.
    for (size_t at = 0; at + key.size() <= challenge.size(); ++at) {
        if (!AuthEqualNoCase(challenge.substr(at, key.size()), key)) continue;
        // A whole key only: not the end of a longer one ("cnonce" holds "nonce").
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(challenge[at - 1])) || challenge[at - 1] == '-'))
            continue;
        size_t i = at + key.size();
        while (i < challenge.size() && challenge[i] == ' ') ++i;
        // The word can also occur inside another value, as in a realm's text; without an equals
        // sign after it the search goes on.
        if (i >= challenge.size() || challenge[i] != '=') continue;
        ++i;
        while (i < challenge.size() && challenge[i] == ' ') ++i;
        if (i < challenge.size() && challenge[i] == '"') {
            const size_t end = challenge.find('"', i + 1);
            // Without a closing quote the rest of the challenge is the value.
            return std::string(challenge.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
        }
        // An unquoted value ends at a comma or blank: "algorithm=MD5, qop=auth" gives "MD5".
        const size_t end = challenge.find_first_of(", \t", i);
        return std::string(challenge.substr(i, end == std::string_view::npos ? end : end - i));
    }
    return std::nullopt;
}

// High half of each byte first: 0xA7 becomes "a7". The digits must be lower case, because
// DigestCalcResponse hashes this text again and the server compares the outcome.
std::string CvtHex(const unsigned char digest[16]) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

std::string DigestCalcHA1(std::string_view algorithm, std::string_view user, std::string_view realm,
                          std::string_view password, std::string_view nonce, std::string_view cnonce) {
    const std::string text = std::string(user) + ":" + std::string(realm) + ":" + std::string(password);
    unsigned char digest[16];
    CryptoMD5(text.data(), text.size(), digest);
    if (!AuthEqualNoCase(algorithm, "md5-sess")) return CvtHex(digest);
    // For md5-sess the 16 raw digest bytes, not their hex text, are hashed again with both nonces.
    // The result thus depends on cnonce, which the header must then carry even without a qop.
    std::string session(reinterpret_cast<const char*>(digest), 16);
    session += ":" + std::string(nonce) + ":" + std::string(cnonce);
    return MD5Hex(session);
}

// Hashes HA1:nonce:HA2, or with a qop HA1:nonce:count:cnonce:qop:HA2. Every part must be the same
// text the header sends, and method and uri those of the request, or the server arrives at another
// value.
std::string DigestCalcResponse(std::string_view ha1, std::string_view nonce, std::string_view nonceCount,
                               std::string_view cnonce, std::string_view qop, std::string_view method,
                               std::string_view uri) {
    const std::string ha2 = MD5Hex(std::string(method) + ":" + std::string(uri));
    std::string text = std::string(ha1) + ":" + std::string(nonce) + ":";
    if (!qop.empty()) text += std::string(nonceCount) + ":" + std::string(cnonce) + ":" + std::string(qop) + ":";
    return MD5Hex(text + ha2);
}

// Gives the scheme credentials are filed under; whatever is neither https nor ftp counts as http.
// Storing and finding must both use it, or a record would not be found again.
std::string AuthScheme(CURL& url) {
    switch (url.GetSchemeType()) {
        case kURLHTTPS: return "https";
        case kURLFTP: return "ftp";
        default: return "http";
    }
}

// ---- The credentials list ----

UInt16 WWWAuthList::CountEntries() { return UInt16(Preferences::sInternetAuth.Count() / 3); }

// Reads an entry, numbered from 1, out of three consecutive strings: name, login and realm. Entry
// 2 is strings 4, 5 and 6. False for an index out of range or a missing name or login; a missing
// realm reads as "".
bool WWWAuthList::Get(UInt16 index, std::string& host, std::string& user, std::string& password, std::string& realm,
                      bool& save, UInt16& port, bool& basic, std::string* scheme) {
    const StringList& list = Preferences::sInternetAuth;
    if (index < 1 || index > CountEntries()) return false;
    const char* name = list.Get(UInt16(3 * index - 2));
    const char* login = list.Get(UInt16(3 * index - 1));
    const char* realmText = list.Get(UInt16(3 * index));
    if (!name || !login) return false;
    std::string entryScheme;
    SplitName(name, entryScheme, host, port);
    if (scheme) *scheme = entryScheme;
    const std::string_view rest(login);
    const size_t lf = rest.find('\n');
    user = rest.substr(0, lf);
    password.clear();
    save = false;
    basic = true;
    // After the user come a line feed and the password, then a line feed if saved and a carriage
    // return if not Basic. "joe\npw\n\r" gives password "pw", save true, basic false; "joe\npw\r"
    // gives save false, basic false.
    if (lf != std::string_view::npos) {
        const std::string_view after = rest.substr(lf + 1);
        const size_t end = after.find_first_of("\n\r");
        password = after.substr(0, end);
        const std::string_view tail = end == std::string_view::npos ? std::string_view() : after.substr(end);
        save = !tail.empty() && tail[0] == '\n';
        basic = tail.find('\r') == std::string_view::npos;
    }
    realm = realmText ? realmText : "";
    return true;
}

// Rewrites an existing entry only; an index out of range is ignored, and new entries are appended
// by Add.
void WWWAuthList::Set(UInt16 index, std::string_view host, std::string_view user, std::string_view password,
                      std::string_view realm, bool save, UInt16 port, bool basic, std::string_view scheme) {
    if (index < 1 || index > CountEntries()) return;
    std::string login = std::string(user) + "\n" + std::string(password);
    // The line feed must precede the carriage return: Get takes the save mark only from the first
    // character after the password.
    if (save) login += '\n';
    if (!basic) login += '\r';
    StringList& list = Preferences::sInternetAuth;
    list.Set(UInt16(3 * index - 2), EntryName(scheme, host, port).c_str());
    list.Set(UInt16(3 * index - 1), login.c_str());
    list.Set(UInt16(3 * index), std::string(realm).c_str());
}

// Forgets the records in memory only; saved entries in the preferences or the keychain stay.
void WWWAuthList::DeleteCache() { sCache.clear(); }

// Searches the memory records in order and returns kCacheBase plus the index of the first match,
// or 0 with the output arguments untouched. The index holds only until Add next changes the list.
SInt32 WWWAuthList::KeyFind(std::string_view host, std::string_view realm, UInt16 port, std::string_view scheme,
                            std::string& user, std::string& password, bool& basic, bool anyRealm,
                            std::string_view path) {
    for (size_t i = 0; i < sCache.size(); ++i) {
        const Record& record = sCache[i];
        // The directory matters only when one side has no realm: a record for "/docs/" then serves
        // "/docs/sub/" but not "/other/". When both have one, the realm alone decides.
        if ((realm.empty() || record.realm.empty()) && !path.empty() &&
            path.substr(0, record.path.size()) != record.path)
            continue;
        if (record.host != host || record.scheme != scheme) continue;
        // A given realm must match exactly. Without one, a record that has a realm is passed over
        // unless anyRealm is set, as Find does for a lookup in memory only.
        if (!realm.empty() ? record.realm != realm : (!record.realm.empty() && !anyRealm)) continue;
        // A record with port 0 serves every port.
        if (record.port != 0 && record.port != port) continue;
        user = record.user;
        password = record.password;
        basic = record.basic;
        return kCacheBase + SInt32(i);
    }
    return 0;
}

// Returns the number of a matching preferences entry, or 0. With exactPort only an entry of that
// very port will do; otherwise one without a port is the second choice. Given "h" and "h:8080",
// port 8080 finds the second entry and port 81 falls back on the first.
SInt32 WWWAuthList::ScanEntries(std::string_view host, std::string_view realm, UInt16 port, std::string_view scheme,
                                bool exactPort) {
    SInt32 withoutPort = 0;
    for (UInt16 i = 1; i <= CountEntries(); ++i) {
        std::string entryHost, user, password, entryRealm, entryScheme;
        bool save = false, basic = true;
        UInt16 entryPort = 0;
        if (!Get(i, entryHost, user, password, entryRealm, save, entryPort, basic, &entryScheme)) continue;
        if (entryHost != host || !SchemeMatches(entryScheme, scheme)) continue;
        // The case of the realm is ignored here, while KeyFind compares it exactly.
        if (!realm.empty() && !AuthEqualNoCase(entryRealm, realm)) continue;
        if (exactPort ? entryPort == port : (port == 0 || entryPort == port)) return i;
        if (entryPort == 0 && !exactPort) withoutPort = i;
    }
    return withoutPort;
}

// Puts the credentials into memory in any case and, with save, also into the keychain or the
// preferences list. False only when the keychain does not take the item; the memory record exists
// even then.
bool WWWAuthList::Add(std::string_view host, std::string_view user, std::string_view password, std::string_view realm,
                      bool save, UInt16 port, bool basic, bool keychainAllowed, std::string_view scheme,
                      std::string_view path) {
    const std::string directory = Directory(path);
    std::string u, p;
    bool b = true;
    // Removes the record the new one replaces; otherwise KeyFind, which stops at the first match,
    // would go on returning the old password.
    if (const SInt32 found = KeyFind(host, realm, port, scheme, u, p, b, false, directory))
        sCache.erase(sCache.begin() + (found - kCacheBase));
    sCache.push_back(Record{std::string(host), std::string(user), std::string(password), std::string(realm), directory,
                            std::string(scheme), port, basic});

    // In kiosk mode with these two preferences set nothing is stored permanently, even if saving
    // was asked for.
    if (!save || (GetOnlineToolsHost().IsKioskMode() && Preferences::sKioskHome && Preferences::sKioskRmHistoryCookies))
        return true;
    // The keychain takes the place of the preferences list. The old item is deleted first and the
    // result ignored, since there may be none.
    if (KeychainOn(keychainAllowed)) {
        // Items with a realm are found by the realm, the others by the directory.
        const std::string account =
            KeychainAccount(scheme, host, port, realm.empty() ? std::string_view(directory) : "", realm, basic);
        (void)Keychain::DeleteGenericPassword(kInternetPasswordService, account);
        // Find splits this text at its first line feed.
        const std::string data = std::string(user) + '\n' + std::string(password);
        return Keychain::AddGenericPassword(kInternetPasswordService, account, data) == noErr;
    }
    // Only the entry of this very port is rewritten: one without a port serves the others.
    if (const SInt32 entry = ScanEntries(host, realm, port, scheme, true)) {
        Set(UInt16(entry), host, user, password, realm, save, port, basic, scheme);
        return true;
    }
    StringList& list = Preferences::sInternetAuth;
    // Same form as Set writes; the save mark is unconditional because unsaved credentials have
    // returned above.
    std::string login = std::string(user) + "\n" + std::string(password) + "\n";
    if (!basic) login += '\r';
    // The three strings must go in together and in this order, as Get computes positions in steps
    // of three.
    list.Add(EntryName(scheme, host, port).c_str());
    list.Add(login.c_str());
    list.Add(std::string(realm).c_str());
    return true;
}

// Looks up credentials, returning nonzero when found. With the keychain on, memory is searched
// first and then the keychain; otherwise the preferences list comes first and then memory. Only a
// result from the preferences list is an entry number: a hit on the keychain path returns 1, a
// plain memory hit kCacheBase plus an index.
SInt32 WWWAuthList::Find(std::string_view host, std::string_view realm, UInt16 port, std::string& user,
                         std::string& password, bool& save, bool& basic, bool keychainAllowed, std::string_view scheme,
                         bool cacheOnly, std::string_view path) {
    user.clear();
    password.clear();
    save = false;
    basic = true;
    const std::string directory = Directory(path);
    // Accepts a record of any realm, since a caller without a challenge cannot name one.
    if (cacheOnly) return KeyFind(host, realm, port, scheme, user, password, basic, true, directory);
    if (KeychainOn(keychainAllowed)) {
        if (KeyFind(host, realm, port, scheme, user, password, basic, false, directory)) return 1;
        // Mirrors Add: the directory is part of the key only when there is no realm.
        const std::string_view itemPath = !directory.empty() && realm.empty() ? std::string_view(directory) : "";
        // The kind of authentication is part of the key, so both are tried, the Digest item first.
        // The one that hits sets basic.
        for (const bool tryBasic : {false, true}) {
            std::string data;
            const std::string account = KeychainAccount(scheme, host, port, itemPath, realm, tryBasic);
            if (Keychain::FindGenericPassword(kInternetPasswordService, account, data) != noErr) continue;
            const size_t lf = data.find('\n');
            user = data.substr(0, lf);
            password = lf == std::string::npos ? std::string() : data.substr(lf + 1);
            basic = tryBasic;
            save = true;
            return 1;
        }
        user.clear();
        password.clear();
        return 0;
    }
    // Without exactPort, so an entry saved without a port can answer for this one.
    if (const SInt32 entry = ScanEntries(host, realm, port, scheme)) {
        std::string entryHost, entryRealm;
        UInt16 entryPort = 0;
        Get(UInt16(entry), entryHost, user, password, entryRealm, save, entryPort, basic);
        return entry;
    }
    return KeyFind(host, realm, port, scheme, user, password, basic, false, directory);
}

// ---- One download's side ----

HTTPAuthenticator::HTTPAuthenticator(CURL& url, AskHook ask, ProxyHook proxy)
    : mURL(url), mAsk(std::move(ask)), mProxy(std::move(proxy)) {}

// Takes the first Basic or Digest challenge of a 401 or 407 and obtains credentials for it. True
// means they are in place; false means the response stands as it is.
bool HTTPAuthenticator::Authentification(const LHTTPResponse& response) {
    const SInt32 status = response.GetResponseCode();
    if (mAborted || (status != 401 && status != 407)) return false;
    // A challenge for the site icon is declined, so that fetching it never raises a question.
    if (mURL.GetPath() && std::string_view(mURL.GetPath()) == "/favicon.ico") return false;
    const bool proxy = status == 407;
    if (proxy) sNeedsHTTPProxyAuthorisation = true;

    auto& message = const_cast<LHTTPResponse&>(response).GetReturnMessage();
    const std::string contentType = message.GetArbitraryField("Content-Type").value_or("");
    bool found = false;
    for (const std::string& field : Fields(message, proxy ? "Proxy-Authenticate" : "WWW-Authenticate")) {
        const size_t charset = contentType.find("charset=");
        mCharset = charset == std::string::npos ? "" : contentType.substr(charset + 8);
        // Cleared for each field, so that values of an earlier challenge cannot get into the
        // answer to this one.
        mNonce.clear();
        mOpaque.clear();
        mAlgorithm.clear();
        mQop.clear();
        mChallengeRealm.clear();
        std::string_view text(field);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        if (text.empty()) continue;
        // The order of the fields decides: with Negotiate, Digest and Basic in three fields, the
        // first is passed over, Digest is taken and Basic is not looked at.
        if (AuthStartsWithNoCase(text, "basic")) {
            mAuthBasic = true;
            mChallengeRealm = GetAuthValue(text, "realm").value_or("");
            found = true;
            break;
        }
        mAuthBasic = false;
        if (AuthStartsWithNoCase(text, "digest")) {
            mNonce = GetAuthValue(text, "nonce").value_or("");
            mOpaque = GetAuthValue(text, "opaque").value_or("");
            mAlgorithm = GetAuthValue(text, "algorithm").value_or("");
            mChallengeRealm = GetAuthValue(text, "realm").value_or("");
            // qop="auth,auth-int": only auth is spoken.
            const std::string qop = GetAuthValue(text, "qop").value_or("");
            // Walks the comma-separated options, trimming spaces. "auth-int, auth" sets mQop to
            // "auth"; "auth-int" alone leaves it empty, and the answer then takes the form without
            // a qop.
            size_t at = 0;
            while (at <= qop.size()) {
                size_t end = qop.find(',', at);
                if (end == std::string::npos) end = qop.size();
                std::string_view option(qop.data() + at, end - at);
                while (!option.empty() && option.front() == ' ') option.remove_prefix(1);
                while (!option.empty() && option.back() == ' ') option.remove_suffix(1);
                if (AuthEqualNoCase(option, "auth")) mQop = "auth";
                at = end + 1;
            }
            found = true;
            break;
        }
    }
    if (!found) return false;
    // Kept for all downloads: SetProxyAuthHeader looks up the proxy's credentials by this realm.
    if (proxy) sHTTPProxyAuthorisationRealm = mChallengeRealm;
    return Authentification(mChallengeRealm, proxy);
}

// Finds or asks for credentials for the realm. Stored ones are tried at the first challenge only;
// a second one in the same download means they were not accepted, so the user is asked.
bool HTTPAuthenticator::Authentification(const std::string& realm, bool proxy) {
    if (mAborted) return false;
    ++mAttempts;
    // Proxy credentials are filed under http whatever the URL's scheme, which is also how
    // SetProxyAuthHeader looks for them.
    const std::string scheme = proxy ? std::string("http") : AuthScheme(mURL);
    const std::string path = scheme == "ftp" ? std::string() : std::string(mURL.GetPath() ? mURL.GetPath() : "");
    std::string host = mURL.GetHost() ? mURL.GetHost() : "";
    // For a proxy, the hook below replaces host and port by the proxy's own.
    UInt16 port = mURL.GetPort();
    // A 407 from a server the request reached directly is no proxy's: nothing is asked or sent.
    if (proxy && (!mProxy || !mProxy(mURL, host, port))) {
        mAborted = true;
        return false;
    }
    if (mAttempts == 1) {
        std::string user, password;
        bool save = false, basic = true;
        // What is found goes on with save false: it enters the memory records but is not written
        // to permanent storage again.
        if (WWWAuthList::Find(host, realm, port, user, password, save, basic, true, scheme, false,
                              proxy ? std::string_view() : path) &&
            (!user.empty() || !password.empty()))
            return SetAuthUserPasswd(host, realm, user, password, false, proxy, port);
    }
    Answer answer;
    if (!mAsk || !mAsk(Question{host, realm, proxy}, answer)) {
        // After a refusal, or without a hook, further challenges in this download end at once
        // instead of asking again.
        mAborted = true;
        return false;
    }
    return SetAuthUserPasswd(host, realm, answer.user, answer.password, answer.save, proxy, port);
}

// Hands the credentials on to the coming request. A proxy's go only into WWWAuthList, always as
// Basic; a server's also go into mURL, where SetAuthHeader reads them.
bool HTTPAuthenticator::SetAuthUserPasswd(const std::string& host, const std::string& realm, const std::string& user,
                                          const std::string& password, bool save, bool proxy, UInt16 proxyPort) {
    if (proxy) return WWWAuthList::Add(host, user, password, realm, save, proxyPort, true, true, "http", "");
    const char* urlHost = mURL.GetHost();
    std::string path;
    // Only credentials for the URL's own host go into the URL; mRealm is set along with them
    // because the Digest answer needs it.
    if (urlHost && AuthEqualNoCase(host, urlHost)) {
        mURL.SetUserName(user.c_str());
        mURL.SetPassword(password.c_str());
        mRealm = realm;
        if (AuthScheme(mURL) != "ftp" && mURL.GetPath()) path = mURL.GetPath();
    }
    // The result is ignored: with the credentials in the URL the request can be repeated even if
    // saving them failed.
    WWWAuthList::Add(host, user, password, realm, save, mURL.GetPort(), mAuthBasic, true, AuthScheme(mURL), path);
    return true;
}

void HTTPAuthenticator::SetAuthHeader(LHTTPMessage& message, std::string_view method) {
    const char* user = mURL.GetUserName();
    const char* password = mURL.GetPassword();
    // A user name or a password alone is enough; with neither, no field is set.
    if ((!user || !*user) && (!password || !*password)) return;
    std::string uri;
    // The Digest hash covers this text, so it must be the path the request itself is sent with.
    mURL.GetPathForOnline(uri);
    CreateAndSetAuthHeader(message, "Authorization", user ? user : "", password ? password : "", method, uri);
}

void HTTPAuthenticator::SetProxyAuthHeader(LHTTPMessage& message, std::string_view) {
    std::string host;
    UInt16 port = 0;
    // Nothing is sent before a proxy has asked, nor when the hook reports no proxy for this URL.
    if (!sNeedsHTTPProxyAuthorisation || !mProxy || !mProxy(mURL, host, port)) return;
    std::string user, password;
    bool save = false, basic = true;
    // Only Basic is spoken to a proxy, so credentials marked otherwise are left out.
    if (!WWWAuthList::Find(host, sHTTPProxyAuthorisationRealm, port, user, password, save, basic, true, "http", false,
                           {}) ||
        !basic || (user.empty() && password.empty()))
        return;
    const std::string text = UserInCharset(user, mCharset) + ":" + password;
    // Goes in as the length of the text and comes back as the length of the encoded result, which
    // is released with free.
    long count = long(text.size());
    char* encoded = Base64Encode(text.c_str(), count);
    if (!encoded) return;
    message.SetArbitraryField("Proxy-Authorization", ("Basic " + std::string(encoded, size_t(count))).c_str());
    std::free(encoded);
}

// Builds the value for a server, Basic or Digest as the last challenge set mAuthBasic. If encoding
// or the random source fails, the message is left without the field.
void HTTPAuthenticator::CreateAndSetAuthHeader(LHTTPMessage& message, const char* name, std::string_view user,
                                               std::string_view password, std::string_view method,
                                               std::string_view uri) {
    const std::string userName = UserInCharset(user, mCharset);
    std::string value;
    if (mAuthBasic) {
        const std::string text = userName + ":" + std::string(password);
        long count = long(text.size());
        char* encoded = Base64Encode(text.c_str(), count);
        if (!encoded) return;
        value = "Basic " + std::string(encoded, size_t(count));
        std::free(encoded);
    } else {
        // The default serves the calculation only; the header names an algorithm only if the
        // server did.
        const std::string algorithm = mAlgorithm.empty() ? "md5" : mAlgorithm;
        // A fresh client nonce for each answer, from the system's random source.
        unsigned char random[8];
        if (!CryptoRandomBytes(random, sizeof random)) return;
        std::string cnonce;
        // Eight random bytes become 16 hex digits.
        for (const unsigned char byte : random) {
            cnonce += "0123456789abcdef"[byte >> 4];
            cnonce += "0123456789abcdef"[byte & 15];
        }
        // The nonce count runs on across downloads: a server nonce outlives one request, and
        // servers refuse a count that goes back.
        static std::map<std::string, UInt32> sNonceCounts;
        // Eight hex digits and the closing zero; the first use of a nonce gives "00000001".
        // Without a qop it stays empty and is not sent.
        char nc[9] = "";
        if (!mQop.empty()) {
            // Bounds the map: with more than 256 nonces held, a new one empties it first, while a
            // nonce already known keeps its count.
            if (sNonceCounts.size() > 256 && !sNonceCounts.contains(mNonce)) sNonceCounts.clear();
            std::snprintf(nc, sizeof nc, "%08x", ++sNonceCounts[mNonce]);
        }
        // Uses mRealm, which SetAuthUserPasswd set together with the URL's credentials; the same
        // realm must appear in the header.
        const std::string ha1 = DigestCalcHA1(algorithm, userName, mRealm, password, mNonce, cnonce);
        const std::string response = DigestCalcResponse(ha1, mNonce, nc, cnonce, mQop, method, uri);
        value = "Digest username=\"" + userName + "\",realm=\"" + mRealm + "\",nonce=\"" + mNonce + "\",uri=\"" +
                std::string(uri) + "\",response=\"" + response + "\"";
        if (!mAlgorithm.empty()) value += ",algorithm=" + mAlgorithm;
        // The server needs cnonce to repeat the calculation: with a qop it is part of the
        // response, with md5-sess part of HA1.
        if (!mQop.empty() || AuthEqualNoCase(algorithm, "md5-sess")) value += ",cnonce=\"" + cnonce + "\"";
        if (!mQop.empty()) value += ",qop=auth,nc=" + std::string(nc);
        // The server's opaque text goes back unchanged, and only if there was one.
        if (!mOpaque.empty()) value += ",opaque=\"" + mOpaque + "\"";
    }
    message.SetArbitraryField(name, value.c_str());
}
