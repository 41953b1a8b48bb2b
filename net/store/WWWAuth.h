#pragma once

// HTTP authentication (Basic and Digest, for servers and proxies) and the credentials list.
//
// HTTPAuthenticator holds one download's side: the challenge it answers, how often it asked,
// whether the user cancelled, and it writes the Authorization and Proxy-Authorization fields.
// WWWAuthList keeps the credentials: a cache for the run, the keychain for saved ones, and the
// list the settings store keeps (Preferences::sInternetAuth, whose passwords the settings
// store moves to the keychain too).
//
// Credentials are kept per scheme: a password given over https is never sent over http.
// Persistent entries name the scheme in front of the host ("https://host:port") except for
// http, so entries of older files (no scheme) stay usable. Digest answers with a random
// client nonce and qop=auth with a nonce count when the server offers qop; without qop the
// RFC 2069 form stays for the servers that want it. Challenge values may be quoted or tokens.

#include "platform/toolbox/Types.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CURL;
class LHTTPMessage;
class LHTTPResponse;
class LInternetMessage;

// ---- RFC 2617 ----

// A challenge's value for a key ("realm", "nonce"...): the quoted text, or the token up to the
// next comma or blank; nullopt when the key is not there. The key is found ignoring case.
std::optional<std::string> GetAuthValue(std::string_view challenge, std::string_view key);
// 32 lower-case hexadecimal digits.
std::string CvtHex(const unsigned char digest[16]);
// HA1 for "md5" and "md5-sess" (any case).
std::string DigestCalcHA1(std::string_view algorithm, std::string_view user, std::string_view realm,
                          std::string_view password, std::string_view nonce, std::string_view cnonce);
// The request digest; an empty qop gives the form without quality of protection.
std::string DigestCalcResponse(std::string_view ha1, std::string_view nonce, std::string_view nonceCount,
                               std::string_view cnonce, std::string_view qop, std::string_view method,
                               std::string_view uri);

// ---- The credentials list ----

// The scheme credentials are kept under: "https", "ftp", else "http".
std::string AuthScheme(CURL& url);

class WWWAuthList {
public:
    struct Record {
        std::string host, user, password, realm, path, scheme;
        UInt16 port = 0;  // 0 matches any port
        bool basic = true;
    };

    // Records credentials: in the run's cache always; when save is set (and the kiosk does not
    // forget private data), in the keychain when it is allowed and on, else in the settings' list.
    static bool Add(std::string_view host, std::string_view user, std::string_view password, std::string_view realm,
                    bool save, UInt16 port, bool basic, bool keychainAllowed, std::string_view scheme,
                    std::string_view path);
    // 0 when nothing is found; 1 the keychain; 1 to 29999 a persistent entry; 30000 + index
    // a cache record.
    static SInt32 Find(std::string_view host, std::string_view realm, UInt16 port, std::string& user,
                       std::string& password, bool& save, bool& basic, bool keychainAllowed, std::string_view scheme,
                       bool cacheOnly, std::string_view path);
    // The persistent entry at a 1-based index.
    static bool Get(UInt16 index, std::string& host, std::string& user, std::string& password, std::string& realm,
                    bool& save, UInt16& port, bool& basic, std::string* scheme = nullptr);
    static void Set(UInt16 index, std::string_view host, std::string_view user, std::string_view password,
                    std::string_view realm, bool save, UInt16 port, bool basic, std::string_view scheme = "http");
    static UInt16 CountEntries();
    static void DeleteCache();

private:
    static SInt32 KeyFind(std::string_view host, std::string_view realm, UInt16 port, std::string_view scheme,
                          std::string& user, std::string& password, bool& basic, bool anyRealm, std::string_view path);
    static SInt32 ScanEntries(std::string_view host, std::string_view realm, UInt16 port, std::string_view scheme,
                              bool exactPort = false);
    static std::vector<Record> sCache;
};

// ---- One download's side ----

class HTTPAuthenticator {
public:
    // How the download asks the user (through the request helper, while it waits): true with
    // the credentials when given, false when cancelled or when no question can be put.
    struct Question {
        std::string host;
        std::string realm;
        bool proxy = false;
    };
    struct Answer {
        std::string user;
        std::string password;
        bool save = false;
    };
    using AskHook = std::function<bool(const Question&, Answer&)>;
    // The proxy that serves a URL for authentication: true with its host and port.
    using ProxyHook = std::function<bool(CURL&, std::string& host, UInt16& port)>;

    HTTPAuthenticator(CURL& url, AskHook ask, ProxyHook proxy = nullptr);

    // A final response: true when the request is to be sent again with credentials.
    bool Authentification(const LHTTPResponse& response);
    // Credentials for the URL's server or, with proxy, its proxy; true when they are set.
    bool Authentification(const std::string& realm, bool proxy);
    // Puts credentials into use (in the URL for the server) and into the list. Proxy
    // credentials are kept under the proxy's port and the scheme the proxy speaks (http), even
    // when the proxy runs on the server's host.
    bool SetAuthUserPasswd(const std::string& host, const std::string& realm, const std::string& user,
                           const std::string& password, bool save, bool proxy = false, UInt16 proxyPort = 0);
    void AbortAuthorisation() { mAborted = true; }

    // The fields of an outgoing request; method and uri as on the request line.
    void SetAuthHeader(LHTTPMessage& message, std::string_view method);
    void SetProxyAuthHeader(LHTTPMessage& message, std::string_view method);
    void CreateAndSetAuthHeader(LHTTPMessage& message, const char* name, std::string_view user,
                                std::string_view password, std::string_view method, std::string_view uri);

    bool IsAborted() const { return mAborted; }
    bool IsBasic() const { return mAuthBasic; }
    int GetAttempts() const { return mAttempts; }
    const std::string& GetRealm() const { return mRealm; }

    // Shared by every download: a proxy asked for credentials once (never cleared), and the
    // realm of its latest challenge.
    static bool sNeedsHTTPProxyAuthorisation;
    static std::string sHTTPProxyAuthorisationRealm;

private:
    CURL& mURL;
    AskHook mAsk;
    ProxyHook mProxy;
    bool mAuthBasic = true;
    bool mAborted = false;
    int mAttempts = 0;
    std::string mNonce, mOpaque, mAlgorithm, mQop, mChallengeRealm, mCharset;
    std::string mRealm;
};
