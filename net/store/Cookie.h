#pragma once

// The cookie store (Netscape cookies): parses the Set-Cookie values a URL sends, decides by
// the site's cookie settings whether to keep each one, builds the Cookie header for a URL,
// expires cookies, keeps them in the order the user arranges in the cookie window, and
// reads and writes the cookie file (store file 2).
//
// Set-Cookie values are read, and cookies matched and sent, as RFC 6265 says: names, values
// and attributes trimmed of blanks, a pair without "=" ignored, unknown or malformed attributes
// skipped, Max-Age before Expires, the default path the URL's directory, and the Cookie header
// ordered by longer path and then by older cookie. Domains follow the cookie rules browsers share: a cookie without a Domain attribute goes
// back only to the host that set it (stored without a leading "."); one with a Domain
// attribute is stored as "." + domain and goes to that domain and the hosts under it, on a
// dot boundary, and never to a public suffix. Dates are 64-bit platform seconds in memory; the
// file's 32-bit date fields are clamped when written, never wrapped into the past.
//
// Main thread only: download threads hand their Set-Cookie values over through the request
// helper; the Cookie header is built on a download thread from the shared list, which the
// cooperative threading makes safe.

#include "foundation/settings/PrefsRecords.h"
#include "platform/toolbox/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CURL;
class LBroadcaster;

// Messages of Cookie::sNotify.
inline constexpr MessageT msg_CookieListChanged = 4221;  // no data
inline constexpr MessageT msg_CookieRowChanged = 4223;   // a CookieRowChange

// The data of msg_CookieRowChanged: laid out as a list window's row (a parent pointer, null for
// the flat cookie list, then the 1-based row), which the window reads it as.
struct CookieRowChange {
    void* parent;
    SInt32 row;
};

struct CookieEntry {
    enum : UInt8 { kEndsWithSession = 1, kHttpOnly = 2 };

    std::string name;
    std::string value;
    bool hasValue = false;  // false: the Set-Cookie value had no "="
    std::string domain;     // a leading "." marks a domain cookie
    std::string path;
    SInt64 expiry = 0;  // platform seconds; 0 for a session cookie
    SInt64 lastUsed = 0;
    SInt64 accepted = 0;  // the creation date, which a replacing cookie keeps
    UInt64 created = 0;   // creation order in memory, for cookies accepted in the same second
    UInt8 flags = 0;
    UInt8 secure = 0;
    UInt8 usage = 1;  // 1 sent, 0 kept but not sent
};

// What the user answered to the cookie question.
struct CookieQuestion {
    const CookieEntry* cookie = nullptr;
    bool suspicious = false;  // only for a new cookie
};
inline constexpr SInt16 kCookieAnswerCancel = 901;

class Cookie {
public:
    Cookie();
    ~Cookie();  // removes every cookie from memory
    Cookie(const Cookie&) = delete;
    Cookie& operator=(const Cookie&) = delete;

    // ---- Seams set by the browser ----
    // The cookie question; answers kCookieAnswerCancel or any other item (accept) and may set
    // Preferences::sCookieDomAccept and sCookieIgnoreExpire. Without it no question can be
    // put, so a cookie that needs one is refused.
    static std::function<SInt16(const CookieQuestion&)> sAskHook;
    // Adds a rule for a domain to the default site settings, with the cookie settings given.
    static std::function<void(const std::string& domain, const PrefsCookie& settings)> sAddSiteRuleHook;
    // Saves the site settings after rules were added.
    static std::function<void()> sCloseSiteSettingsHook;

    // ---- Receiving and sending ----
    // Who gives a cookie: the server's reply, or the page itself (document.cookie, a meta
    // element's Set-Cookie), which may neither make an HttpOnly cookie nor replace or delete one.
    enum class Source : UInt8 { kServer, kPage };
    // One Set-Cookie value received for a URL, with the site's settings (null: the global ones).
    static void Add(CURL* url, const char* setCookie, const PrefsCookie* settings, Source source = Source::kServer);
    // A cookie date (Expires) read as RFC 6265 reads it; 0 when it is no date.
    static SInt64 ParseCookieDate(std::string_view text);
    // The decision and the new entry; name, path and domain must not be null. value may be
    // null (no "=").
    static void Add(const char* name, const char* value, const char* path, const char* domain, SInt64 expiry,
                    UInt8 secure, UInt8 suspicious, const PrefsCookie* settings, UInt8 httpOnly);
    // Writes the Cookie header value for a URL into a buffer of size bytes; forScript leaves
    // out HttpOnly cookies. True when something was written.
    static bool Get(CURL* url, char* buffer, long size, UInt8 forScript);

    // ---- The file ----
    // A file that does not load cleanly is kept under a second name by the next save.
    static void Load();
    // Writes the cookie file atomically; on failure the old file stays, the error is reported
    // and answered.
    [[nodiscard]] static OSErr Save();
    // The file's bytes for the cookies in memory, and the list from such bytes (appended):
    // false when reading stopped before the end of the data.
    static std::string SaveToBytes();
    static bool LoadFromBytes(std::string_view bytes);

    // ---- Expiry ----
    static void RemoveEndOfSessionCookies();
    static void RemoveOld();  // cuts the list to 300, least recently used first
    static void RemoveAll();

    // ---- The cookie window, by 1-based row ----
    static UInt16 Count();
    static const CookieEntry* GetEntry(UInt16 row);
    static const char* GetCookieName(UInt16 row);
    static const char* GetCookieValue(UInt16 row);
    static const char* GetCookieDomain(UInt16 row);
    static const char* GetCookiePath(UInt16 row);
    static SInt64 GetCookieExpiry(UInt16 row);
    static SInt64 GetCookieAcceptDate(UInt16 row);
    static UInt8 GetCookieSecure(UInt16 row);
    static UInt8 GetCookieUsage(UInt16 row);
    static UInt8 GetCookieFlags(UInt16 row);
    static bool Get(UInt16 row, unsigned char* name, unsigned char* value, unsigned char* path, unsigned char* domain,
                    SInt64* expiry, UInt8* secure, UInt8* usage, UInt8* flags);
    static void Set(UInt16 row, UInt8 usage);
    static void SetExpireFlag(UInt16 row, UInt8 on);
    static void Remove(UInt16 row, UInt8 notify);
    static void RefreshItem(UInt16 row);
    static void Sort(SInt16 column);
    static void InitMove();
    static void Push(SInt16 row);
    static void DoMove(SInt16 target);

    // The cookie of that exact name, domain (any case, a leading "." ignored on both sides)
    // and path, or null; outRow gets its row.
    static CookieEntry* Find(const char* name, const char* domain, const char* path, UInt16* outRow);

    static LBroadcaster& Notify();

private:
    static void RemoveAt(size_t index, bool notify);
    static std::vector<std::unique_ptr<CookieEntry>> sCookies;
    static std::vector<SInt16> sDragItems;
    static bool sFilterConversion;
    static UInt64 sCreated;
};
