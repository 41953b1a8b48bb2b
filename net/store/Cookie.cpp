#include "net/store/Cookie.h"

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

std::function<SInt16(const CookieQuestion&)> Cookie::sAskHook;
std::function<void(const std::string&, const PrefsCookie&)> Cookie::sAddSiteRuleHook;
std::function<void()> Cookie::sCloseSiteSettingsHook;
std::vector<std::unique_ptr<CookieEntry>> Cookie::sCookies;
std::vector<SInt16> Cookie::sDragItems;
bool Cookie::sFilterConversion = false;

namespace {

constexpr size_t kMaxCookies = 300;
// Names and values longer than this are kept for the run but never written.
constexpr size_t kMaxStoredText = 4090;

constexpr OSType kDateTag = FOUR_CHAR_CODE("Date");
constexpr OSType kCookTag = FOUR_CHAR_CODE("Cook");
constexpr OSType kAcceptHostTag = FOUR_CHAR_CODE("DoOK");
constexpr OSType kRejectHostTag = FOUR_CHAR_CODE("Doma");

SInt64 Now() { return GetDateTime64(); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

std::string LowerText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != Lower(prefix[i]))
            return false;
    return true;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsIPHost(std::string_view host) {
    if (host.find(':') != std::string_view::npos)
        return true;
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

std::string_view WithoutDot(std::string_view domain) {
    return !domain.empty() && domain[0] == '.' ? domain.substr(1) : domain;
}

// Whether a cookie of this stored domain goes to the host: a host-only cookie to its own
// host, a domain cookie to the domain and the names under it, on a dot boundary.
bool DomainMatches(std::string_view host, std::string_view domain) {
    if (domain.empty() || domain[0] != '.')
        return EqualNoCase(host, domain);
    const std::string_view bare = domain.substr(1);
    if (EqualNoCase(host, bare))
        return true;
    return host.size() > domain.size() && EqualNoCase(host.substr(host.size() - domain.size()), domain);
}

// A flag attribute ("secure", "httponly") at the start of a segment: only when the word
// ends the segment or white space follows it.
bool IsFlagAttribute(std::string_view segment, std::string_view word) {
    if (!StartsWithNoCase(segment, word))
        return false;
    return segment.size() == word.size() || IsSpace(segment[word.size()]);
}

// A domain or path attribute's value: up to white space, double quotes dropped.
std::string AttributeValue(std::string_view rest) {
    std::string out;
    for (char c : rest) {
        if (IsSpace(c) || c == ';')
            break;
        if (c != '"')
            out += c;
    }
    return out;
}

// Dots of a domain counted as the suspicious-domain test does; -1 for a "..".
int CountDots(std::string_view domain) {
    int dots = 0;
    for (size_t i = 0; i < domain.size() && dots < 3; ++i) {
        if (domain[i] != '.')
            continue;
        if (i + 1 < domain.size() && domain[i + 1] == '.')
            return -1;
        ++dots;
    }
    if (dots < 3 && (domain.empty() || domain[0] != '.'))
        ++dots;
    return dots;
}

bool IsSuspicious(std::string_view domain, std::string_view host, bool fromAttribute) {
    const int dots = CountDots(domain);
    if (dots < 0)
        return true;
    if (!fromAttribute || dots > 2)
        return false;
    if (dots < 2)
        return true;
    if (std::count(host.begin(), host.end(), '.') <= 2)
        return false;
    const size_t last = domain.rfind('.');
    const std::string_view label = last == std::string_view::npos ? domain : domain.substr(last + 1);
    for (const char* generic : {"com", "net", "edu", "org", "gov", "mil", "int"})
        if (EqualNoCase(label, generic))
            return false;
    return last != std::string_view::npos && last <= 4;
}

bool Expired(SInt64 expiry, SInt64 now) { return expiry != 0 && expiry < now; }

void Broadcast(MessageT message, void* data = nullptr) { Cookie::Notify().BroadcastMessage(message, data); }

void PutText(std::string& out, std::string_view text) {
    unsigned char length[4];
    WriteBigEndian32(length, UInt32(text.size()));
    out.append(reinterpret_cast<const char*>(length), 4);
    out.append(text);
}

void PutNumber(std::string& out, UInt32 value) {
    unsigned char bytes[4];
    WriteBigEndian32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

// Reads the file's records; false at the data's end or at a record that cannot be read.
class Reader {
public:
    explicit Reader(std::string_view bytes) : mBytes(bytes) {}
    bool Number(UInt32& value) {
        if (mBytes.size() - mAt < 4)
            return false;
        value = ReadBigEndian32(mBytes.data() + mAt);
        mAt += 4;
        return true;
    }
    bool Byte(UInt8& value) {
        if (mAt >= mBytes.size())
            return false;
        value = UInt8(mBytes[mAt++]);
        return true;
    }
    bool Text(std::string& text) {
        UInt32 length = 0;
        if (!Number(length) || length > mBytes.size() - mAt)
            return false;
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
StoreFileGuard sFileGuard(kStoreNameCookies);

}  // namespace

Cookie::Cookie() = default;

Cookie::~Cookie() { sCookies.clear(); }

LBroadcaster& Cookie::Notify() {
    static LBroadcaster sNotify;
    return sNotify;
}

// ---- Receiving ----

void Cookie::Add(CURL* url, const char* setCookie, const PrefsCookie* settings) {
    if (!url || !setCookie)
        return;
    std::string name, value, domainAttribute, pathAttribute;
    bool hasCookie = false, hasValue = false, secure = false, httpOnly = false;
    bool hasExpires = false, hasDomain = false, hasPath = false;
    SInt64 expires = 0;

    std::string_view rest(setCookie);
    while (true) {
        const size_t semicolon = rest.find(';');
        std::string_view segment = rest.substr(0, semicolon);
        while (!segment.empty() && IsSpace(segment.front())) segment.remove_prefix(1);
        if (!hasExpires && StartsWithNoCase(segment, "expires=")) {
            std::string date(segment.substr(8));
            if (!date.empty() && date[0] == '"')
                date.erase(0, 1);
            expires = GMTDate2MacDate(date.c_str());
            hasExpires = expires != 0;
        } else if (!hasDomain && StartsWithNoCase(segment, "domain=")) {
            domainAttribute = AttributeValue(segment.substr(7));
            hasDomain = true;
        } else if (!hasPath && StartsWithNoCase(segment, "path=")) {
            pathAttribute = AttributeValue(segment.substr(5));
            hasPath = true;
        } else if (!secure && IsFlagAttribute(segment, "secure")) {
            secure = true;
        } else if (!httpOnly && IsFlagAttribute(segment, "httponly")) {
            httpOnly = true;
        } else if (!hasCookie) {
            hasCookie = true;
            const size_t equals = segment.find('=');
            name = segment.substr(0, equals);
            if (equals != std::string_view::npos) {
                hasValue = true;
                value = segment.substr(equals + 1);
            }
        }
        if (semicolon == std::string_view::npos)
            break;
        rest.remove_prefix(semicolon + 1);
    }
    if (name.empty())
        return;

    const std::string host = LowerText(url->GetHost() ? url->GetHost() : "");
    if (host.empty())
        return;

    // The domain: host-only without an attribute; with one, a domain that holds the host on
    // a dot boundary and is no public suffix (one the host itself is stays host-only).
    std::string domain = host;
    bool fromAttribute = false;
    if (!domainAttribute.empty()) {
        const std::string wanted = LowerText(WithoutDot(domainAttribute));
        if (wanted.empty() || wanted.find("..") != std::string::npos)
            return;
        if (wanted != host) {
            if (IsIPHost(host) || host.size() <= wanted.size() ||
                host.compare(host.size() - wanted.size(), wanted.size(), wanted) != 0 ||
                host[host.size() - wanted.size() - 1] != '.')
                return;
            if (IsPublicSuffix(wanted))
                return;
            domain = "." + wanted;
            fromAttribute = true;
        } else if (!IsIPHost(host) && !IsPublicSuffix(wanted)) {
            domain = "." + wanted;
            fromAttribute = true;
        }
    }

    std::string path = pathAttribute;
    if (path.empty()) {
        const std::string urlPath = url->GetPath() ? url->GetPath() : "/";
        const size_t slash = urlPath.rfind('/');
        path = slash == std::string::npos || slash == 0 ? urlPath.substr(0, 1) : urlPath.substr(0, slash + 1);
        if (path.empty())
            path = "/";
    }

    const bool suspicious = IsSuspicious(fromAttribute ? domain : host, host, fromAttribute);
    Add(name.c_str(), hasValue ? value.c_str() : nullptr, path.c_str(), domain.c_str(),
        hasExpires ? expires : 0, secure, suspicious, settings, httpOnly);
}

void Cookie::Add(const char* name, const char* value, const char* path, const char* domain, SInt64 expiry,
                 UInt8 secure, UInt8 suspicious, const PrefsCookie* settings, UInt8 httpOnly) {
    if (!name || !path || !domain)
        return;
    const PrefsCookie& prefs = settings ? *settings : Preferences::sCookies;
    const UInt8 mode = prefs.mAcceptMode;
    if (suspicious && prefs.mRefuseOtherSites == 1)
        return;
    if (mode < 2 && !(prefs.mSessionCookies && expiry == 0))
        return;

    const SInt64 now = Now();
    UInt8 usage = 1;
    bool replacing = false, replacedSession = false, replacedPersistent = false, replacedEndsWithSession = false;
    UInt16 row = 0;
    if (CookieEntry* old = Find(name, domain, path, &row)) {
        const bool sameValue = old->hasValue == (value != nullptr) && (!value || old->value == value);
        if (sameValue && old->expiry == expiry) {
            old->lastUsed = now;
            return;
        }
        usage = old->usage;
        replacing = true;
        replacedEndsWithSession = old->flags & CookieEntry::kEndsWithSession;
        replacedPersistent = !replacedEndsWithSession && old->expiry != 0;
        replacedSession = !replacedEndsWithSession && old->expiry == 0;
        RemoveAt(row - 1, true);
        suspicious = false;
    }
    if (Expired(expiry, now))
        return;

    auto entry = std::make_unique<CookieEntry>();
    entry->name = name;
    entry->hasValue = value != nullptr;
    entry->value = value ? value : "";
    entry->domain = domain;
    entry->path = path;
    entry->expiry = expiry;
    entry->secure = secure ? 1 : 0;
    bool endsWithSession = replacedEndsWithSession;
    if (expiry && Preferences::sKioskHome && Preferences::sKioskRmHistoryCookies)
        endsWithSession = true;
    const bool session = expiry == 0;

    const bool silentSession = session && prefs.mSessionCookies;
    if ((!replacing && suspicious) || (mode == 2 && !silentSession && !replacedPersistent)) {
        SInt16 answer = kCookieAnswerCancel;
        if (sAskHook) {
            Preferences::sCookieDomAccept = 0;
            CookieQuestion question{entry.get(), !replacing && suspicious};
            answer = sAskHook(question);
        }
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
            if (sFilterConversion && sCloseSiteSettingsHook)
                sCloseSiteSettingsHook();
            sFilterConversion = false;
            return;
        }
        if (Preferences::sCookieIgnoreExpire)
            endsWithSession = true;
    }
    if (mode == 5 && (!replacing || replacedSession))
        endsWithSession = true;

    entry->flags = UInt8((httpOnly ? CookieEntry::kHttpOnly : 0) |
                         (endsWithSession && expiry ? CookieEntry::kEndsWithSession : 0));
    entry->usage = mode == 3 ? 0 : usage;
    entry->lastUsed = now;
    entry->accepted = now;
    sCookies.push_back(std::move(entry));
    RemoveOld();
    Broadcast(msg_CookieListChanged);
    if (sFilterConversion && sCloseSiteSettingsHook)
        sCloseSiteSettingsHook();
    sFilterConversion = false;
}

// ---- Sending ----

bool Cookie::Get(CURL* url, char* buffer, long size, UInt8 forScript) {
    if (!url || !buffer || size < 1)
        return false;
    buffer[0] = 0;
    const char* hostText = url->GetHost();
    if (!hostText || !*hostText)
        return false;
    const std::string_view host(hostText);
    const std::string path = url->GetPath() && *url->GetPath() ? url->GetPath() : "/";
    const bool https = url->GetSchemeType() == kURLHTTPS;
    const SInt64 now = Now();

    std::vector<CookieEntry*> matches;
    for (size_t i = 0; i < sCookies.size();) {
        CookieEntry* cookie = sCookies[i].get();
        if (Expired(cookie->expiry, now)) {
            RemoveAt(i, true);
            continue;
        }
        ++i;
        if (cookie->usage == 0 || !DomainMatches(host, cookie->domain))
            continue;
        if (path.compare(0, cookie->path.size(), cookie->path) != 0)
            continue;
        matches.push_back(cookie);
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const CookieEntry* a, const CookieEntry* b) { return a->path.size() > b->path.size(); });

    // Within size - 1 characters, as the callers' buffers allow.
    const size_t room = size_t(size - 1);
    size_t used = 0;
    bool first = true;
    auto append = [&](std::string_view text) {
        std::memcpy(buffer + used, text.data(), text.size());
        used += text.size();
    };
    for (CookieEntry* cookie : matches) {
        cookie->lastUsed = now;
        if (cookie->secure && !https)
            continue;
        if (forScript && (cookie->flags & CookieEntry::kHttpOnly))
            continue;
        if (!first && room - used >= 2)
            append("; ");
        first = false;
        if (room - used > cookie->name.size())
            append(cookie->name);
        if (room - used > 0)
            append("=");
        if (room - used > cookie->value.size())
            append(cookie->value);
    }
    buffer[used] = 0;
    return used > 0;
}

// ---- Finding and removing ----

CookieEntry* Cookie::Find(const char* name, const char* domain, const char* path, UInt16* outRow) {
    if (!name || !domain || !path)
        return nullptr;
    const std::string_view wanted = WithoutDot(domain);
    for (size_t i = 0; i < sCookies.size(); ++i) {
        CookieEntry* cookie = sCookies[i].get();
        if (cookie->name == name && cookie->path == path && EqualNoCase(WithoutDot(cookie->domain), wanted)) {
            if (outRow)
                *outRow = UInt16(i + 1);
            return cookie;
        }
    }
    return nullptr;
}

void Cookie::RemoveAt(size_t index, bool notify) {
    if (index >= sCookies.size())
        return;
    sCookies.erase(sCookies.begin() + ptrdiff_t(index));
    if (notify)
        Broadcast(msg_CookieListChanged);
}

void Cookie::RemoveEndOfSessionCookies() {
    std::erase_if(sCookies, [](const std::unique_ptr<CookieEntry>& cookie) {
        return cookie->expiry == 0 || (cookie->flags & CookieEntry::kEndsWithSession);
    });
}

void Cookie::RemoveOld() {
    while (sCookies.size() > kMaxCookies) {
        auto oldest = std::min_element(sCookies.begin(), sCookies.end(), [](const auto& a, const auto& b) {
            return a->lastUsed < b->lastUsed;
        });
        sCookies.erase(oldest);
    }
}

void Cookie::RemoveAll() {
    while (!sCookies.empty()) RemoveAt(sCookies.size() - 1, true);
}

// ---- The file ----

std::string Cookie::SaveToBytes() {
    std::string out;
    const SInt64 now = Now();
    for (const auto& cookie : sCookies) {
        PutNumber(out, kDateTag);
        PutNumber(out, ClampPlatformSeconds(cookie->accepted));
        if (cookie->expiry == 0 || (cookie->flags & CookieEntry::kEndsWithSession) || Expired(cookie->expiry, now) ||
            cookie->name.size() > kMaxStoredText || cookie->value.size() > kMaxStoredText)
            continue;
        PutNumber(out, kCookTag);
        PutText(out, cookie->name);
        PutText(out, cookie->path);
        PutText(out, cookie->domain);
        PutText(out, cookie->value);
        PutNumber(out, ClampPlatformSeconds(cookie->expiry));
        out += char(cookie->flags);
        out += char(cookie->secure);
        out += char(cookie->usage);
        PutNumber(out, ClampPlatformSeconds(cookie->lastUsed));
    }
    return out;
}

bool Cookie::LoadFromBytes(std::string_view bytes) {
    Reader reader(bytes);
    const SInt64 now = Now();
    UInt32 accepted = 0;
    UInt32 tag = 0;
    bool whole = false;
    while (!(whole = reader.AtEnd()) && reader.Number(tag)) {
        if (tag == kDateTag) {
            if (!reader.Number(accepted))
                break;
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
            accepted = 0;
            if (!Expired(cookie->expiry, now))
                sCookies.push_back(std::move(cookie));
        } else if (tag == kAcceptHostTag || tag == kRejectHostTag) {
            std::string host;
            if (!reader.Text(host))
                break;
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
            break;
        }
    }
    if (sFilterConversion && sCloseSiteSettingsHook)
        sCloseSiteSettingsHook();
    sFilterConversion = false;
    return whole;
}

void Cookie::Load() {
    FSSpec file;
    if (GetPrefsFile(&file, kCookiesItem, false) != noErr)
        return;
    std::string bytes;
    if (sFileGuard.Read(file, bytes) != noErr)
        return;
    if (!LoadFromBytes(bytes))
        sFileGuard.NoteDamaged(file);
}

OSErr Cookie::Save() {
    FSSpec file;
    OSErr err = GetPrefsFile(&file, kCookiesItem, false);
    if (err != noErr && err != fnfErr)
        return err;
    return sFileGuard.Write(file, SaveToBytes(), kStoreFileType);
}

// ---- The cookie window ----

UInt16 Cookie::Count() { return UInt16(std::min<size_t>(sCookies.size(), 0xFFFF)); }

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
    if (!out)
        return;
    const size_t n = std::min<size_t>(text.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text.data(), n);
}
}  // namespace

bool Cookie::Get(UInt16 row, unsigned char* name, unsigned char* value, unsigned char* path, unsigned char* domain,
                 SInt64* expiry, UInt8* secure, UInt8* usage, UInt8* flags) {
    const CookieEntry* cookie = GetEntry(row);
    if (!cookie)
        return false;
    CopyPascal(cookie->name, name);
    CopyPascal(cookie->value, value);
    CopyPascal(cookie->path, path);
    CopyPascal(cookie->domain, domain);
    if (expiry)
        *expiry = cookie->expiry;
    if (secure)
        *secure = cookie->secure;
    if (usage)
        *usage = cookie->usage;
    if (flags)
        *flags = cookie->flags;
    return true;
}

void Cookie::Set(UInt16 row, UInt8 usage) {
    if (row >= 1 && row <= sCookies.size())
        sCookies[row - 1]->usage = usage;
}

void Cookie::SetExpireFlag(UInt16 row, UInt8 on) {
    if (row < 1 || row > sCookies.size())
        return;
    UInt8& flags = sCookies[row - 1]->flags;
    flags = on ? UInt8(flags | CookieEntry::kEndsWithSession) : UInt8(flags & ~CookieEntry::kEndsWithSession);
}

void Cookie::Remove(UInt16 row, UInt8 notify) {
    if (row >= 1)
        RemoveAt(row - 1, notify);
}

void Cookie::RefreshItem(UInt16 row) {
    SInt32 data[2] = {0, row};
    Broadcast(msg_CookieRowChanged, data);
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
    std::stable_sort(sCookies.begin(), sCookies.end(), [column](const auto& a, const auto& b) {
        const std::string ka = LowerText(SortKey(*a, column)), kb = LowerText(SortKey(*b, column));
        return ka < kb;
    });
    (void)Save();
}

void Cookie::InitMove() { sDragItems.clear(); }

void Cookie::Push(SInt16 row) { sDragItems.push_back(row); }

void Cookie::DoMove(SInt16 target) {
    if (sDragItems.empty())
        return;
    std::vector<std::unique_ptr<CookieEntry>> moving(sDragItems.size());
    // Taken out from the last pushed to the first, so earlier rows keep their numbers.
    std::vector<SInt16> rows = sDragItems;
    SInt16 position = target;
    for (size_t k = rows.size(); k-- > 0;) {
        const SInt16 row = rows[k];
        if (row < 1 || size_t(row) > sCookies.size())
            continue;
        moving[k] = std::move(sCookies[size_t(row - 1)]);
        sCookies.erase(sCookies.begin() + row - 1);
        if (row <= target)
            --position;
        for (size_t j = 0; j < k; ++j)
            if (rows[j] > row)
                --rows[j];
    }
    size_t at = size_t(std::clamp<SInt32>(position, 0, SInt32(sCookies.size())));
    for (auto& cookie : moving)
        if (cookie)
            sCookies.insert(sCookies.begin() + ptrdiff_t(at++), std::move(cookie));
    sDragItems.clear();
    (void)Save();
    Broadcast(msg_CookieListChanged);
}
