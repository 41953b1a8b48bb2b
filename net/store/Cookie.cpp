/*
 * Keeps the cookie list: it takes cookies from Set-Cookie values, decides whether to store them,
 * picks those a request or script gets, and loads and saves them. The first Add parses and checks
 * a value against its URL; the second applies the settings, asks the user where they call for it,
 * and replaces or appends the entry. All state is static, and the order of sCookies is also the
 * row order, counted from 1, that the window methods, Sort and DoMove use. Changes are announced
 * through Notify.
 */
#include "net/store/Cookie.h"

#include "foundation/AsciiCase.h"
#include "foundation/DateTools.h"
#include "foundation/StoreFileGuard.h"
#include "foundation/StoreFiles.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/net/PublicSuffix.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Endian.h"

#include <algorithm>
#include <cstring>

// Asks the user about one cookie. With no hook set the answer stays "cancel", so a cookie that
// needs a question is refused.
std::function<SInt16(const CookieQuestion&)> Cookie::sAskHook;
std::function<void(const std::string&, const PrefsCookie&)> Cookie::sAddSiteRuleHook;
std::function<void()> Cookie::sCloseSiteSettingsHook;
std::vector<std::unique_ptr<CookieEntry>> Cookie::sCookies;
std::vector<SInt16> Cookie::sDragItems;
// Set once a site rule has been handed to sAddSiteRuleHook, so that Add and LoadFromBytes call the
// closing hook once at their end and not per rule.
bool Cookie::sFilterConversion = false;
// Counts up with each cookie made or loaded, to order cookies accepted in the same second.
UInt64 Cookie::sCreated = 0;

namespace {

constexpr size_t kMaxCookies = 300;
// Names and values longer than this are kept for the run but never written.
constexpr size_t kMaxStoredText = 4090;

// Each record in the file starts with one of these tags. A date record holds the acceptance time
// of the cookie record that follows it.
constexpr OSType kDateTag = FOUR_CHAR_CODE("Date");
constexpr OSType kCookTag = FOUR_CHAR_CODE("Cook");
constexpr OSType kAcceptHostTag = FOUR_CHAR_CODE("DoOK");
constexpr OSType kRejectHostTag = FOUR_CHAR_CODE("Doma");

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

std::string LowerText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != Lower(prefix[i])) return false;
    return true;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

// A colon can occur just in an IPv6 address; otherwise digits and dots alone make an IPv4 one.
// Such hosts have no parent domains, so no suffix match may apply to them.
bool IsIPHost(std::string_view host) {
    if (host.find(':') != std::string_view::npos) return true;
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// Removes a single leading dot, the mark that tells a stored domain cookie from a host-only one.
std::string_view WithoutDot(std::string_view domain) {
    return !domain.empty() && domain[0] == '.' ? domain.substr(1) : domain;
}

// Whether a cookie of this stored domain goes to the host: a host-only cookie to its own
// host, a domain cookie to the domain and the names under it, on a dot boundary.
bool DomainMatches(std::string_view host, std::string_view domain) {
    if (domain.empty() || domain[0] != '.') return EqualNoCase(host, domain);
    const std::string_view bare = domain.substr(1);
    if (EqualNoCase(host, bare)) return true;
    return host.size() > domain.size() && !IsIPHost(host) &&
           EqualNoCase(host.substr(host.size() - domain.size()), domain);
}

// A request path lies under a cookie's path when they are equal or the cookie's path is a
// prefix that ends in "/" or is followed by "/" in the request path ("/docs" is not "/docsx").
bool PathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0 || requestPath.size() < cookiePath.size())
        return false;
    // The last test reads a character that exists, because the request path is longer than the
    // cookie's path once the first test has failed.
    return requestPath.size() == cookiePath.size() || (!cookiePath.empty() && cookiePath.back() == '/') ||
           requestPath[cookiePath.size()] == '/';
}

// Dots of a domain counted as the suspicious-domain test does; -1 for a "..".
int CountDots(std::string_view domain) {
    // A missing leading dot is counted as if it were there: ".example.com" and "example.com" both
    // give 2. Counting stops at 3.
    int dots = 0;
    for (size_t i = 0; i < domain.size() && dots < 3; ++i) {
        if (domain[i] != '.') continue;
        if (i + 1 < domain.size() && domain[i + 1] == '.') return -1;
        ++dots;
    }
    if (dots < 3 && (domain.empty() || domain[0] != '.')) ++dots;
    return dots;
}

// Judges a domain that may be too wide for its host. Fewer than two dots is suspicious; with
// exactly two, a host of more than two dots and a last label outside the list, the length of the
// name decides. For host "a.b.abc.de", ".abc.de" has its last dot at index 4 and is suspicious,
// while ".example.de" has it at 8 and is not.
bool IsSuspicious(std::string_view domain, std::string_view host, bool fromAttribute) {
    const int dots = CountDots(domain);
    if (dots < 0) return true;
    if (!fromAttribute || dots > 2) return false;
    if (dots < 2) return true;
    if (std::count(host.begin(), host.end(), '.') <= 2) return false;
    const size_t last = domain.rfind('.');
    const std::string_view label = last == std::string_view::npos ? domain : domain.substr(last + 1);
    for (const char* generic : {"com", "net", "edu", "org", "gov", "mil", "int"})
        if (EqualNoCase(label, generic)) return false;
    return last != std::string_view::npos && last <= 4;
}

// An expiry of 0 marks a session cookie, which no date ends. A cookie is still good in the very
// second it expires.
bool Expired(SInt64 expiry, SInt64 now) { return expiry != 0 && expiry < now; }

void Broadcast(MessageT message, void* data = nullptr) { Cookie::Notify().BroadcastMessage(message, data); }

// Writes a 4-byte big-endian length and then the bytes, the form Reader::Text reads back.
void PutText(std::string& out, std::string_view text) {
    unsigned char length[4];
    WriteBigEndian32(length, UInt32(text.size()));
    out.append(reinterpret_cast<const char*>(length), 4);
    out.append(text);
}

// Reads the file's records; false at the data's end or at a record that cannot be read.
class Reader {
public:
    explicit Reader(std::string_view bytes) : mBytes(bytes) {}
    bool Number(UInt32& value) {
        // mAt stays at or below the size, so the subtraction cannot wrap.
        if (mBytes.size() - mAt < 4) return false;
        value = ReadBigEndian32(mBytes.data() + mAt);
        mAt += 4;
        return true;
    }
    bool Byte(UInt8& value) {
        if (mAt >= mBytes.size()) return false;
        value = UInt8(mBytes[mAt++]);
        return true;
    }
    bool Text(std::string& text) {
        UInt32 length = 0;
        // The length comes from the file, so it is compared with the bytes left before anything is
        // copied; adding it to mAt instead could overflow where size_t has 32 bits.
        if (!Number(length) || length > mBytes.size() - mAt) return false;
        text.assign(mBytes.substr(mAt, length));
        mAt += length;
        return true;
    }
    bool AtEnd() const { return mAt == mBytes.size(); }

private:
    std::string_view mBytes;
    size_t mAt = 0;
};

// The cookie file did not load cleanly: kept aside before the first save.
StoreFileGuard sCookiesGuard(kStoreNameCookies);

// ---- Reading Set-Cookie values (RFC 6265) ----

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsSpaceOrTab(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpaceOrTab(text.back())) text.remove_suffix(1);
    return text;
}

// The delimiters between the tokens of a cookie date.
bool IsDateDelimiter(unsigned char c) {
    // The colon (0x3A) is left out on purpose of the ranges, so "07:12:42" stays one token, while
    // "-" splits "16-Dec-2026" into three.
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Reads 1 to `most` digits (at least `least`) at `at`; the token must end there or go on with a
// non-digit.
bool DateDigits(std::string_view token, size_t& at, size_t least, size_t most, int& value) {
    // With most = 2, "2026" fails because a digit follows the second one, so a year is not taken
    // for a day; "16th" passes with 16.
    size_t count = 0;
    value = 0;
    while (at < token.size() && IsAsciiDigit(token[at]) && count < most) {
        value = value * 10 + (token[at++] - '0');
        ++count;
    }
    return count >= least && (at == token.size() || !IsAsciiDigit(token[at]));
}

bool DateTime(std::string_view token, int& hour, int& minute, int& second) {
    // Each part has one or two digits, so "7:12:42" is read as well. A third digit fails the
    // token, while other text after the seconds is ignored.
    size_t at = 0;
    auto field = [&](int& value) {
        size_t count = 0;
        value = 0;
        while (at < token.size() && IsAsciiDigit(token[at]) && count < 2) {
            value = value * 10 + (token[at++] - '0');
            ++count;
        }
        return count > 0;
    };
    if (!field(hour) || at >= token.size() || token[at++] != ':' || !field(minute) || at >= token.size() ||
        token[at++] != ':' || !field(second))
        return false;
    return at == token.size() || !IsAsciiDigit(token[at]);
}

// Counts the days from 1 January 1970. The year is taken to start in March, which puts the leap
// day at its end. For 1970-01-01 year becomes 1969: era 4, year of era 369, day of year 306, day
// of era 135080, and 4 x 146097 + 135080 - 719468 = 0.
SInt64 DaysFromCivil(SInt64 year, unsigned month, unsigned day) {
    year -= month <= 2;
    const SInt64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + SInt64(dayOfEra) - 719468;
}

}  // namespace

// RFC 6265 section 5.1.1: the first time, day of month, month and year tokens found, in any
// order, among any other tokens. Dates before 1970 come back as 1, a date long past.
SInt64 Cookie::ParseCookieDate(std::string_view text) {
    bool foundTime = false, foundDay = false, foundMonth = false, foundYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsDateDelimiter(static_cast<unsigned char>(text[at]))) ++at;
        const size_t start = at;
        while (at < text.size() && !IsDateDelimiter(static_cast<unsigned char>(text[at]))) ++at;
        const std::string_view token = text.substr(start, at - start);
        if (token.empty()) continue;
        // The year test sets pos back to 0, because a failed day test leaves it inside the token.
        size_t pos = 0;
        int value = 0;
        // A token goes to the first kind still unfound that accepts it. In "Wed, 16 Dec 26
        // 07:12:42 GMT" the 16 is the day and so 26 can be the year; "Wed" and "GMT" fit nothing
        // and are passed over.
        if (!foundTime && DateTime(token, hour, minute, second)) {
            foundTime = true;
        } else if (!foundDay && DateDigits(token, pos, 1, 2, value)) {
            foundDay = true;
            day = value;
        } else if (!foundMonth && token.size() >= 3 && [&] {
                       for (int m = 0; m < 12; ++m)
                           if (EqualNoCase(token.substr(0, 3), kRFC822Months[m])) {
                               month = m + 1;
                               return true;
                           }
                       return false;
                   }()) {
            foundMonth = true;
        } else if (!foundYear && (pos = 0, DateDigits(token, pos, 2, 4, value))) {
            foundYear = true;
            year = value;
        }
    }
    // Two-digit years: 70 to 99 mean 1970 to 1999, and 0 to 69 mean 2000 to 2069.
    if (year >= 70 && year <= 99)
        year += 1900;
    else if (year >= 0 && year <= 69)
        year += 2000;
    if (!foundTime || !foundDay || !foundMonth || !foundYear || day < 1 || day > 31 || year < 1601 || hour > 23 ||
        minute > 59 || second > 59)
        return 0;
    // February has 29 here, and the leap test below refuses the 29th in other years: 2100 is no
    // leap year, 2000 is one.
    static constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kMonthDays[month - 1] || (month == 2 && day == 29 && !leap)) return 0;
    const SInt64 unixTime =
        DaysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second;
    // At least 1, since 0 tells the caller that the text is no date.
    return std::max<SInt64>(1, UnixTimeToPlatformSeconds(unixTime));
}

Cookie::Cookie() = default;

// The list is static, so the end of any Cookie object empties it for all.
Cookie::~Cookie() { sCookies.clear(); }

LBroadcaster& Cookie::Notify() {
    // Built at the first call, so listeners can register before any cookie exists.
    static LBroadcaster sNotify;
    return sNotify;
}

// ---- Receiving ----

void Cookie::Add(CURL* url, const char* setCookie, const PrefsCookie* settings, Source source) {
    if (!url || !setCookie) return;
    // The name-value pair comes first: without "=" or with an empty name the whole value is
    // ignored. Attributes follow, each "name=value" or a bare name, trimmed of blanks; an
    // unknown or malformed one is skipped and the cookie kept, and the last valid one of a
    // kind wins.
    std::string_view rest(setCookie);
    const size_t firstSemicolon = rest.find(';');
    const std::string_view pair = rest.substr(0, firstSemicolon);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return;
    const std::string name(TrimBlanks(pair.substr(0, equals)));
    const std::string value(TrimBlanks(pair.substr(equals + 1)));
    if (name.empty()) return;
    rest = firstSemicolon == std::string_view::npos ? std::string_view() : rest.substr(firstSemicolon + 1);

    const SInt64 now = GetDateTime64();
    std::string domainAttribute, pathAttribute;
    bool secure = false, httpOnly = false, hasMaxAge = false;
    SInt64 expires = 0, maxAgeExpiry = 0;
    // The condition does not change inside the loop: it skips the loop when there are no
    // attributes, and the break after the last attribute ends it.
    while (firstSemicolon != std::string_view::npos) {
        const size_t semicolon = rest.find(';');
        const std::string_view attribute = rest.substr(0, semicolon);
        const size_t split = attribute.find('=');
        const std::string_view key = TrimBlanks(attribute.substr(0, split));
        const std::string_view text =
            split == std::string_view::npos ? std::string_view() : TrimBlanks(attribute.substr(split + 1));
        if (EqualNoCase(key, "expires")) {
            // A date that cannot be read gives 0 and leaves an earlier valid one in force.
            if (const SInt64 date = ParseCookieDate(text)) expires = date;
        } else if (EqualNoCase(key, "max-age")) {
            // A digit or "-" first and digits after it; zero or less expires the cookie now.
            const bool negative = !text.empty() && text[0] == '-';
            const std::string_view digits = negative ? text.substr(1) : text;
            if (!text.empty() && (negative || IsAsciiDigit(text[0])) &&
                digits.find_first_not_of("0123456789") == std::string_view::npos) {
                SInt64 seconds = 0;
                // Capped at 2^40 in each step, so a long row of digits cannot overflow: ten times
                // the cap still fits in 64 bits.
                for (char c : digits) seconds = std::min<SInt64>(seconds * 10 + (c - '0'), SInt64(1) << 40);
                hasMaxAge = true;
                // The time 1 is long past, so "0" and "-5" make the second Add remove the stored
                // cookie.
                maxAgeExpiry = negative || seconds == 0 ? 1 : now + seconds;
            }
        } else if (EqualNoCase(key, "domain")) {
            if (!text.empty()) domainAttribute = LowerText(WithoutDot(text));
        } else if (EqualNoCase(key, "path")) {
            // A path that does not start with "/" also cancels an earlier one, and the default
            // path is used.
            pathAttribute = !text.empty() && text[0] == '/' ? std::string(text) : std::string();
        } else if (EqualNoCase(key, "secure")) {
            secure = true;
        } else if (EqualNoCase(key, "httponly")) {
            httpOnly = true;
        }
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    // Max-Age wins over Expires whichever came first.
    const SInt64 expiry = hasMaxAge ? maxAgeExpiry : expires;

    const std::string host = LowerText(url->GetHost() ? url->GetHost() : "");
    if (host.empty()) return;

    // The domain: host-only without an attribute; with one, a domain the host lies in on a dot
    // boundary and no public suffix (a public suffix that is the host itself stays host-only).
    std::string domain = host;
    bool fromAttribute = false;
    if (!domainAttribute.empty()) {
        const std::string& wanted = domainAttribute;
        if (wanted.find("..") != std::string::npos) return;
        if (wanted != host) {
            if (IsIPHost(host) || host.size() <= wanted.size() ||
                host.compare(host.size() - wanted.size(), wanted.size(), wanted) != 0 ||
                host[host.size() - wanted.size() - 1] != '.')
                return;
            if (IsPublicSuffix(wanted)) return;
            domain = "." + wanted;
            fromAttribute = true;
        } else if (!IsIPHost(host) && !IsPublicSuffix(wanted)) {
            domain = "." + wanted;
            fromAttribute = true;
        }
    }

    // The default path: the URL's directory without its last "/", or "/" at the top.
    std::string path = pathAttribute;
    if (path.empty()) {
        const std::string urlPath = url->GetPath() && url->GetPath()[0] == '/' ? url->GetPath() : "/";
        const size_t slash = urlPath.rfind('/');
        // "/docs/a.html" gives "/docs", and "/a.html" gives "/".
        path = slash == 0 ? "/" : urlPath.substr(0, slash);
    }

    if (source == Source::kPage) {
        // An HttpOnly cookie is the server's alone: a page can neither make one nor, by writing
        // the same name, domain and path, overwrite or expire the server's.
        if (httpOnly) return;
        // Find ignores a leading dot in the domain, so a page cannot get round this with a
        // host-only twin of the server's cookie.
        if (const CookieEntry* old = Find(name.c_str(), domain.c_str(), path.c_str(), nullptr);
            old != nullptr && (old->flags & CookieEntry::kHttpOnly))
            return;
    }
    const bool suspicious = IsSuspicious(fromAttribute ? domain : host, host, fromAttribute);
    Add(name.c_str(), value.c_str(), path.c_str(), domain.c_str(), expiry, secure, suspicious, settings, httpOnly);
}

void Cookie::Add(const char* name, const char* value, const char* path, const char* domain, SInt64 expiry, UInt8 secure,
                 UInt8 suspicious, const PrefsCookie* settings, UInt8 httpOnly) {
    // The value may be null: the cookie is then stored without one, which GetCookieValue reports
    // as null and not as empty text.
    if (!name || !path || !domain) return;
    // The caller passes the settings that apply to the site; without them the general ones hold.
    const PrefsCookie& prefs = settings ? *settings : Preferences::sCookies;
    const UInt8 mode = prefs.mAcceptMode;
    if (suspicious && prefs.mRefuseOtherSites == 1) return;
    // Modes below 2 refuse cookies, except session cookies when the settings let those through.
    if (mode < 2 && !(prefs.mSessionCookies && expiry == 0)) return;

    const SInt64 now = GetDateTime64();
    UInt8 usage = 1;
    SInt64 accepted = now;
    UInt64 created = ++sCreated;
    bool replacing = false, replacedSession = false, replacedPersistent = false, replacedEndsWithSession = false;
    UInt16 row = 0;
    if (CookieEntry* old = Find(name, domain, path, &row)) {
        const bool sameValue = old->hasValue == (value != nullptr) && (!value || old->value == value);
        // Same value and same expiry: the use is noted, the row stays where it is, and neither a
        // question nor a message follows.
        if (sameValue && old->expiry == expiry) {
            old->lastUsed = now;
            return;
        }
        // The new entry inherits usage, acceptance date and creation number, so it keeps its place
        // in the sending order. They are copied before RemoveAt destroys the old entry.
        usage = old->usage;
        accepted = old->accepted;
        created = old->created;
        replacing = true;
        replacedEndsWithSession = old->flags & CookieEntry::kEndsWithSession;
        replacedPersistent = !replacedEndsWithSession && old->expiry != 0;
        replacedSession = !replacedEndsWithSession && old->expiry == 0;
        RemoveAt(row - 1, true);
        // The user's list already held this cookie, so its domain raises no new question.
        suspicious = false;
    }
    // This check comes after the removal, because a server deletes a cookie by sending it again
    // with a past date.
    if (Expired(expiry, now)) return;

    auto entry = std::make_unique<CookieEntry>();
    entry->name = name;
    entry->hasValue = value != nullptr;
    entry->value = value ? value : "";
    entry->domain = domain;
    entry->path = path;
    entry->expiry = expiry;
    entry->secure = secure ? 1 : 0;
    bool endsWithSession = replacedEndsWithSession;
    if (expiry && Preferences::sKioskHome && Preferences::sKioskRmHistoryCookies) endsWithSession = true;
    const bool session = expiry == 0;

    const bool silentSession = session && prefs.mSessionCookies;
    // The user is asked about a new cookie with a suspicious domain. Mode 2 asks about others too,
    // unless it is a session cookie let through silently or it replaces a persistent cookie.
    if ((!replacing && suspicious) || (mode == 2 && !silentSession && !replacedPersistent)) {
        SInt16 answer = kCookieAnswerCancel;
        if (sAskHook) {
            // Cleared before the question, so that a choice left from an earlier one makes no rule
            // for this site.
            Preferences::sCookieDomAccept = 0;
            CookieQuestion question{entry.get(), !replacing && suspicious};
            answer = sAskHook(question);
        }
        // The user can settle the whole site along with this cookie: choice 1 makes a rule with
        // mode 4, choice 2 one with mode 1, which refuses. The button in answer still decides
        // about the present cookie.
        if (Preferences::sCookieDomAccept == 1 || Preferences::sCookieDomAccept == 2) {
            PrefsCookie rule;
            rule.mSwitch = 0;
            rule.mSessionCookies = 0;
            rule.mRefuseOtherSites = Preferences::sCookies.mRefuseOtherSites;
            rule.mAcceptMode = Preferences::sCookieDomAccept == 1 ? 4 : 1;
            if (sAddSiteRuleHook) {
                sAddSiteRuleHook(std::string(WithoutDot(domain)), rule);
                sFilterConversion = true;
            }
            Preferences::sCookieDomAccept = 0;
        }
        if (answer == kCookieAnswerCancel) {
            if (sFilterConversion && sCloseSiteSettingsHook) sCloseSiteSettingsHook();
            sFilterConversion = false;
            return;
        }
        if (Preferences::sCookieIgnoreExpire) endsWithSession = true;
    }
    // Mode 5 ends cookies with the session, but a replaced persistent cookie passes its lifetime
    // on to its successor.
    if (mode == 5 && (!replacing || replacedSession)) endsWithSession = true;

    // The flag is set just for cookies with an expiry; those without one end with the session
    // anyway.
    entry->flags = UInt8((httpOnly ? CookieEntry::kHttpOnly : 0) |
                         (endsWithSession && expiry ? CookieEntry::kEndsWithSession : 0));
    // Usage 0 keeps the cookie in the list but out of requests, since Get skips it. Mode 3 stores
    // cookies that way.
    entry->usage = mode == 3 ? 0 : usage;
    entry->lastUsed = now;
    entry->accepted = accepted;
    entry->created = created;
    sCookies.push_back(std::move(entry));
    // The new entry was used just now, so older ones go before it when the list is over its limit.
    RemoveOld();
    Broadcast(msg_CookieListChanged);
    if (sFilterConversion && sCloseSiteSettingsHook) sCloseSiteSettingsHook();
    sFilterConversion = false;
}

// ---- Sending ----

bool Cookie::Get(CURL* url, char* buffer, long size, UInt8 forScript) {
    if (!url || !buffer || size < 1) return false;
    buffer[0] = 0;
    const char* hostText = url->GetHost();
    if (!hostText || !*hostText) return false;
    const std::string_view host(hostText);
    const std::string path = url->GetPath() && *url->GetPath() ? url->GetPath() : "/";
    const bool https = url->GetSchemeType() == kURLHTTPS;
    const SInt64 now = GetDateTime64();

    std::vector<CookieEntry*> matches;
    // After a removal i stays, because the next entry has moved into its place. The pointers in
    // matches remain valid, since erasing moves the owning pointers and not the entries.
    for (size_t i = 0; i < sCookies.size();) {
        CookieEntry* cookie = sCookies[i].get();
        if (Expired(cookie->expiry, now)) {
            RemoveAt(i, true);
            continue;
        }
        ++i;
        if (cookie->usage == 0 || !DomainMatches(host, cookie->domain)) continue;
        if (!PathMatches(path, cookie->path)) continue;
        matches.push_back(cookie);
    }
    // Longer paths first, then the older cookie (a replaced cookie keeps its creation).
    std::stable_sort(matches.begin(), matches.end(), [](const CookieEntry* a, const CookieEntry* b) {
        if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
        return a->accepted != b->accepted ? a->accepted < b->accepted : a->created < b->created;
    });

    // Within size - 1 characters, as the callers' buffers allow.
    const size_t room = size_t(size - 1);
    size_t used = 0;
    bool first = true;
    // Copies without a check of its own; each call must compare the remaining room first.
    auto append = [&](std::string_view text) {
        std::memcpy(buffer + used, text.data(), text.size());
        used += text.size();
    };
    for (CookieEntry* cookie : matches) {
        // A match counts as used even when one of the next two tests withholds it.
        cookie->lastUsed = now;
        if (cookie->secure && !https) continue;
        if (forScript && (cookie->flags & CookieEntry::kHttpOnly)) continue;
        if (!first && room - used >= 2) append("; ");
        first = false;
        // The strict comparison leaves a byte for the "=" after the name.
        if (room - used > cookie->name.size()) append(cookie->name);
        if (room - used > 0) append("=");
        if (room - used > cookie->value.size()) append(cookie->value);
    }
    buffer[used] = 0;
    return used > 0;
}

// ---- Finding and removing ----

CookieEntry* Cookie::Find(const char* name, const char* domain, const char* path, UInt16* outRow) {
    if (!name || !domain || !path) return nullptr;
    // Name and path must match exactly, the domain without regard to case or leading dot, so a
    // host-only and a domain cookie of one name replace each other.
    const std::string_view wanted = WithoutDot(domain);
    for (size_t i = 0; i < sCookies.size(); ++i) {
        CookieEntry* cookie = sCookies[i].get();
        if (cookie->name == name && cookie->path == path && EqualNoCase(WithoutDot(cookie->domain), wanted)) {
            // Rows count from 1, so callers subtract 1 before they pass the result to RemoveAt.
            if (outRow) *outRow = UInt16(i + 1);
            return cookie;
        }
    }
    return nullptr;
}

// Takes an index from 0, not a row. The entry is destroyed, so pointers from Find, GetEntry or the
// text getters to it end here.
void Cookie::RemoveAt(size_t index, bool notify) {
    if (index >= sCookies.size()) return;
    sCookies.erase(sCookies.begin() + ptrdiff_t(index));
    if (notify) Broadcast(msg_CookieListChanged);
}

void Cookie::RemoveEndOfSessionCookies() {
    // Takes the flagged cookies as well as the true session ones, and sends no message.
    std::erase_if(sCookies, [](const std::unique_ptr<CookieEntry>& cookie) {
        return cookie->expiry == 0 || (cookie->flags & CookieEntry::kEndsWithSession);
    });
}

void Cookie::RemoveOld() {
    // Drops the least recently used cookies without a message of its own; Add sends one for the
    // whole change.
    while (sCookies.size() > kMaxCookies) {
        auto oldest = std::min_element(sCookies.begin(), sCookies.end(),
                                       [](const auto& a, const auto& b) { return a->lastUsed < b->lastUsed; });
        sCookies.erase(oldest);
    }
}

void Cookie::RemoveAll() {
    while (!sCookies.empty()) RemoveAt(sCookies.size() - 1, true);
}

// ---- The file ----

std::string Cookie::SaveToBytes() {
    std::string out;
    const SInt64 now = GetDateTime64();
    for (const auto& cookie : sCookies) {
        // The date record is written even when the cookie itself is left out. The loader then
        // overwrites it with the next date, so no cookie gets a wrong one.
        AppendBigEndian32(out, kDateTag);
        AppendBigEndian32(out, ClampPlatformSeconds(cookie->accepted));
        if (cookie->expiry == 0 || (cookie->flags & CookieEntry::kEndsWithSession) || Expired(cookie->expiry, now) ||
            cookie->name.size() > kMaxStoredText || cookie->value.size() > kMaxStoredText)
            continue;
        AppendBigEndian32(out, kCookTag);
        // The order and width of these fields must stay in step with LoadFromBytes, which reads
        // them without names or a version.
        PutText(out, cookie->name);
        PutText(out, cookie->path);
        PutText(out, cookie->domain);
        PutText(out, cookie->value);
        AppendBigEndian32(out, ClampPlatformSeconds(cookie->expiry));
        out += char(cookie->flags);
        out += char(cookie->secure);
        out += char(cookie->usage);
        AppendBigEndian32(out, ClampPlatformSeconds(cookie->lastUsed));
    }
    return out;
}

bool Cookie::LoadFromBytes(std::string_view bytes) {
    Reader reader(bytes);
    const SInt64 now = GetDateTime64();
    UInt32 accepted = 0;
    UInt32 tag = 0;
    bool whole = false;
    // whole becomes true just when the data ends exactly between two records. Each break leaves it
    // false, and the cookies read so far are kept.
    while (!(whole = reader.AtEnd()) && reader.Number(tag)) {
        if (tag == kDateTag) {
            if (!reader.Number(accepted)) break;
        } else if (tag == kCookTag) {
            auto cookie = std::make_unique<CookieEntry>();
            UInt32 expiry = 0, lastUsed = 0;
            if (!reader.Text(cookie->name) || !reader.Text(cookie->path) || !reader.Text(cookie->domain) ||
                !reader.Text(cookie->value) || !reader.Number(expiry) || !reader.Byte(cookie->flags) ||
                !reader.Byte(cookie->secure) || !reader.Byte(cookie->usage) || !reader.Number(lastUsed))
                break;
            cookie->expiry = expiry;
            cookie->lastUsed = lastUsed;
            cookie->hasValue = true;
            cookie->accepted = accepted;
            // Numbered in file order, so cookies with equal acceptance dates keep their order when
            // sent.
            cookie->created = ++sCreated;
            // A date serves one cookie; one without a date record of its own gets 0.
            accepted = 0;
            if (!Expired(cookie->expiry, now)) sCookies.push_back(std::move(cookie));
        } else if (tag == kAcceptHostTag || tag == kRejectHostTag) {
            std::string host;
            // These records hold a bare host and become site rules, mode 4 to accept and 1 to
            // refuse. SaveToBytes writes none of them.
            if (!reader.Text(host)) break;
            PrefsCookie rule;
            rule.mSwitch = 0;
            rule.mSessionCookies = 0;
            rule.mRefuseOtherSites = 0;
            rule.mAcceptMode = tag == kAcceptHostTag ? 4 : 1;
            if (sAddSiteRuleHook && !host.empty()) {
                sAddSiteRuleHook(host, rule);
                sFilterConversion = true;
            }
        } else {
            // An unknown tag gives no length to skip by, so reading cannot go on behind it.
            break;
        }
    }
    if (sFilterConversion && sCloseSiteSettingsHook) sCloseSiteSettingsHook();
    sFilterConversion = false;
    return whole;
}

void Cookie::Load() {
    FSSpec file;
    // Without a file the list stays as it is.
    if (GetPrefsFile(&file, kCookiesItem, false) != noErr) return;
    std::string bytes;
    if (sCookiesGuard.Read(file, bytes) != noErr) return;
    // The guard learns of a damaged file here, before a later Save writes over it.
    if (!LoadFromBytes(bytes)) sCookiesGuard.NoteDamaged(file);
}

OSErr Cookie::Save() {
    FSSpec file;
    OSErr err = GetPrefsFile(&file, kCookiesItem, false);
    // A file that does not exist yet is no reason to give up, or the first save could not happen.
    if (err != noErr && err != fnfErr) return err;
    return sCookiesGuard.Write(file, SaveToBytes(), kStoreFileType);
}

// ---- The cookie window ----

UInt16 Cookie::Count() { return UInt16(std::min<size_t>(sCookies.size(), 0xFFFF)); }

// The common check of the row getters: row 0 and rows past the end give null. The pointer holds
// until the entry is removed.
const CookieEntry* Cookie::GetEntry(UInt16 row) {
    return row >= 1 && row <= sCookies.size() ? sCookies[row - 1].get() : nullptr;
}

const char* Cookie::GetCookieName(UInt16 row) {
    const CookieEntry* cookie = GetEntry(row);
    return cookie ? cookie->name.c_str() : nullptr;
}

const char* Cookie::GetCookieValue(UInt16 row) {
    const CookieEntry* cookie = GetEntry(row);
    return cookie && cookie->hasValue ? cookie->value.c_str() : nullptr;
}

const char* Cookie::GetCookieDomain(UInt16 row) {
    const CookieEntry* cookie = GetEntry(row);
    return cookie ? cookie->domain.c_str() : nullptr;
}

const char* Cookie::GetCookiePath(UInt16 row) {
    const CookieEntry* cookie = GetEntry(row);
    return cookie ? cookie->path.c_str() : nullptr;
}

SInt64 Cookie::GetCookieExpiry(UInt16 row) {
    const CookieEntry* cookie = GetEntry(row);
    return cookie ? cookie->expiry : 0;
}

SInt64 Cookie::GetCookieAcceptDate(UInt16 row) {
    const CookieEntry* cookie = GetEntry(row);
    return cookie ? cookie->accepted : 0;
}

UInt8 Cookie::GetCookieSecure(UInt16 row) {
    const CookieEntry* cookie = GetEntry(row);
    return cookie ? cookie->secure : 0;
}

UInt8 Cookie::GetCookieUsage(UInt16 row) {
    const CookieEntry* cookie = GetEntry(row);
    return cookie ? cookie->usage : 0;
}

UInt8 Cookie::GetCookieFlags(UInt16 row) {
    const CookieEntry* cookie = GetEntry(row);
    return cookie ? cookie->flags : 0;
}

namespace {
void CopyPascal(const std::string& text, unsigned char* out) {
    if (!out) return;
    // Longer text is cut to 255 bytes, the most a length byte can tell, so out needs room for 256.
    // A null out is skipped.
    const size_t n = std::min<size_t>(text.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text.data(), n);
}
}  // namespace

bool Cookie::Get(UInt16 row, unsigned char* name, unsigned char* value, unsigned char* path, unsigned char* domain,
                 SInt64* expiry, UInt8* secure, UInt8* usage, UInt8* flags) {
    const CookieEntry* cookie = GetEntry(row);
    if (!cookie) return false;
    CopyPascal(cookie->name, name);
    CopyPascal(cookie->value, value);
    CopyPascal(cookie->path, path);
    CopyPascal(cookie->domain, domain);
    if (expiry) *expiry = cookie->expiry;
    if (secure) *secure = cookie->secure;
    if (usage) *usage = cookie->usage;
    if (flags) *flags = cookie->flags;
    return true;
}

// Usage 0 stops the cookie from being sent. No message goes out; RefreshItem announces a changed
// row.
void Cookie::Set(UInt16 row, UInt8 usage) {
    if (row >= 1 && row <= sCookies.size()) sCookies[row - 1]->usage = usage;
}

void Cookie::SetExpireFlag(UInt16 row, UInt8 on) {
    if (row < 1 || row > sCookies.size()) return;
    UInt8& flags = sCookies[row - 1]->flags;
    flags = on ? UInt8(flags | CookieEntry::kEndsWithSession) : UInt8(flags & ~CookieEntry::kEndsWithSession);
}

void Cookie::Remove(UInt16 row, UInt8 notify) {
    if (row >= 1) RemoveAt(row - 1, notify);
}

void Cookie::RefreshItem(UInt16 row) {
    CookieRowChange data{nullptr, row};
    Broadcast(msg_CookieRowChanged, &data);
}

namespace {
std::string SortKey(const CookieEntry& cookie, SInt16 column) {
    char number[32];
    switch (column) {
        case 0: return cookie.domain;
        case 1: return cookie.name;
        case 2: return cookie.value;
        case 3: return cookie.path;
        case 4:
            // Padded to 20 places, so that comparing text sorts like comparing numbers: 9 comes
            // before 10. A blank sorts before "!", which puts the cookies that end with the
            // session after the others.
            std::snprintf(number, sizeof number, "%c%20lu", (cookie.flags & CookieEntry::kEndsWithSession) ? '!' : ' ',
                          static_cast<unsigned long>(cookie.expiry));
            return number;
        case 5: return cookie.secure ? "1" : "0";
        case 6:
            std::snprintf(number, sizeof number, "%20lu", static_cast<unsigned long>(cookie.accepted));
            return number;
        default: return {};
    }
}
}  // namespace

void Cookie::Sort(SInt16 column) {
    // The sort is stable, so sorting by name and then by domain leaves the names in order within
    // each domain. An unknown column gives empty keys and changes nothing.
    std::stable_sort(sCookies.begin(), sCookies.end(), [column](const auto& a, const auto& b) {
        const std::string ka = LowerText(SortKey(*a, column)), kb = LowerText(SortKey(*b, column));
        return ka < kb;
    });
    (void)Save();
}

// A move takes three steps: InitMove clears the list, Push adds each dragged row, and DoMove
// carries it out.
void Cookie::InitMove() { sDragItems.clear(); }

void Cookie::Push(SInt16 row) { sDragItems.push_back(row); }

void Cookie::DoMove(SInt16 target) {
    if (sDragItems.empty()) return;
    std::vector<std::unique_ptr<CookieEntry>> moving(sDragItems.size());
    // Taken out from the last pushed to the first, so earlier rows keep their numbers.
    std::vector<SInt16> rows = sDragItems;
    // The gap behind row target, counted after the removals. With A B C D, rows 1 and 3 pushed and
    // target 3, position falls from 3 to 1, and A and C go in behind B: B A C D.
    SInt16 position = target;
    for (size_t k = rows.size(); k-- > 0;) {
        const SInt16 row = rows[k];
        // A row outside the list leaves an empty place in moving, which the insertion passes over.
        if (row < 1 || size_t(row) > sCookies.size()) continue;
        moving[k] = std::move(sCookies[size_t(row - 1)]);
        sCookies.erase(sCookies.begin() + row - 1);
        if (row <= target) --position;
        // Rows pushed earlier with a higher number have moved up by one.
        for (size_t j = 0; j < k; ++j)
            if (rows[j] > row) --rows[j];
    }
    size_t at = size_t(std::clamp<SInt32>(position, 0, SInt32(sCookies.size())));
    for (auto& cookie : moving)
        if (cookie) sCookies.insert(sCookies.begin() + ptrdiff_t(at++), std::move(cookie));
    sDragItems.clear();
    (void)Save();
    Broadcast(msg_CookieListChanged);
}
