/*
 * Decides in kiosk mode which URLs may be shown and which texts hold a form entry, and keeps the
 * visit log. ContainsSite tries the site entries as patterns, combines the result with the
 * settings, then logs the visit and updates the activity time and the home flag, so a call changes
 * state as well as answering. The lists go to and from disk as tagged records, with the byte
 * conversion separate from the file access. Loading adds to the lists, so entries already held
 * stay unless RemoveAll comes first.
 */
#include "prefs/Kiosk.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "foundation/AsciiCase.h"
#include "foundation/UnicodeText.h"
#include "foundation/DateTools.h"
#include "foundation/StoreFiles.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/FSSpec.h"
#include "platform/files/Files.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Endian.h"
#include "platform/toolbox/PString.h"
#include "prefs/SitePattern.h"

StringList Kiosk::mSite;
StringList Kiosk::mForm;
SInt64 Kiosk::sSessionStart = 0;
SInt64 Kiosk::sLastActivity = 0;
bool Kiosk::sStillOnHome = false;
bool Kiosk::sKioskMode = false;

namespace {

constexpr UInt32 kSiteTag = FOUR_CHAR_CODE("Site");
constexpr UInt32 kFormTag = FOUR_CHAR_CODE("Form");
constexpr size_t kMaxEntry = 255;
// The longest URL the site check matches. It matches the whole URL, never a cut one (a URL cut
// short can hide where it really goes: "http://allowed:<many characters>@evil/"); a longer one
// is refused rather than matched in part.
constexpr size_t kMaxCheckedURL = 8192;

// Set only once a log has opened, so testing the pointer is enough to know whether to write.
std::unique_ptr<std::ofstream> sLog;

// Schemes a kiosk never shows unless a site entry names the URL: the local files and the
// script inspector.
bool IsLocalScheme(std::string_view inURL) {
    const size_t colon = inURL.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(inURL.substr(0, colon));
    for (char& c : scheme) c = AsciiLower(c);
    return scheme == "file" || scheme == "zeph";
}

bool EntryMatches(StringList& inList, std::string_view inURL) {
    // List positions run from 1 to Count(). Null and empty entries are passed over and never
    // become patterns.
    for (UInt16 i = 1; i <= inList.Count(); ++i) {
        const char* entry = inList.Get(i);
        if (entry && *entry && SitePattern(entry).Matches(inURL)) return true;
    }
    return false;
}

std::string TwoDigits(SInt64 inValue) {
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(inValue));
    return text;
}

}  // namespace

void Kiosk::RemoveAll() {
    mSite.RemoveAll();
    mForm.RemoveAll();
}

bool Kiosk::ContainsSite(std::string_view inURL) {
    // This return comes before any state changes: such a call neither counts as activity nor
    // reaches the log.
    if (!sKioskMode || inURL.empty()) return true;
    const std::string url(inURL);
    sLastActivity = GetDateTime64();
    // An overlong URL counts as named by no entry, so the site list, when on, refuses it, and a
    // local one is refused either way.
    const bool tooLong = url.size() > kMaxCheckedURL;
    const bool named = !tooLong && EntryMatches(mSite, url);
    bool allowed = Preferences::sKioskSite ? named : true;
    if (IsLocalScheme(url) && !named) allowed = false;
    // Refused URLs are logged only when the format holds "\flag"; without it their lines would
    // look just like those of allowed visits.
    if (sLog && (allowed || PStringView(Preferences::sKioskLogFormat).find("\\flag") != std::string_view::npos)) {
        *sLog << LogLine(PStringView(Preferences::sKioskLogFormat), url, allowed, GetDateTime64(), sSessionStart)
              << '\r';
        sLog->flush();
    }
    const char* home = Preferences::sKioskHomeURL;
    if (allowed && !(home && url == home)) sStillOnHome = false;
    return allowed;
}

bool Kiosk::ContainsForm(std::u16string_view inText) {
    if (!Preferences::sKioskForm || !sKioskMode || inText.empty()) return false;
    // The view need not end in a null, and the search below takes bare pointers, so it needs this
    // terminated copy.
    const std::u16string text(inText);
    for (UInt16 i = 1; i <= mForm.Count(); ++i) {
        const char* entry = mForm.Get(i);
        if (!entry || !*entry) continue;
        const std::u16string needle = UTF8ToUTF16(entry);
        if (UnicodeText::Contains(reinterpret_cast<const UniChar*>(text.c_str()),
                                  reinterpret_cast<const UniChar*>(needle.c_str()), true) >= 0)
            return true;
    }
    return false;
}

// --- The lists file ---

void Kiosk::LoadFromBytes(std::string_view inBytes) {
    // Fewer than 8 bytes cannot hold a tag and a length, so a short remainder ends the loop.
    while (inBytes.size() >= 8) {
        const UInt32 tag = ReadBigEndian32(inBytes.data());
        const UInt32 length = ReadBigEndian32(inBytes.data() + 4);
        // Subtracting from the size cannot wrap, since the loop guarantees 8 bytes; a length
        // reaching past the end stops the reading here.
        if ((tag != kSiteTag && tag != kFormTag) || length > inBytes.size() - 8) break;
        const std::string entry(inBytes.substr(8, std::min<size_t>(length, kMaxEntry)));
        if (!entry.empty()) (tag == kSiteTag ? mSite : mForm).Add(entry.c_str());
        // Steps by the stored length, not the cut one, to land on the next header: a 300-character
        // entry keeps 255 characters but moves on 308 bytes.
        inBytes.remove_prefix(8 + length);
    }
}

std::string Kiosk::SaveToBytes() {
    std::string bytes;
    for (const auto& [tag, list] : {std::pair<UInt32, StringList*>{kSiteTag, &mSite}, {kFormTag, &mForm}}) {
        for (UInt16 i = 1; i <= list->Count(); ++i) {
            // A null entry is written as a record of length 0, which LoadFromBytes skips.
            const std::string_view entry = list->Get(i) ? std::string_view(list->Get(i)) : std::string_view();
            AppendBigEndian32(bytes, tag);
            AppendBigEndian32(bytes, UInt32(entry.size()));
            bytes += entry;
        }
    }
    return bytes;
}

void Kiosk::Load() {
    FSSpec file;
    std::string bytes;
    if (GetPrefsFile(&file, kKioskListsItem, false) != noErr || ReadWholeFile(file, bytes) != noErr) return;
    LoadFromBytes(bytes);
}

OSErr Kiosk::Save() {
    FSSpec file;
    const OSErr err = GetPrefsFile(&file, kKioskListsItem, true);
    // fnfErr only means that the file does not exist yet, as on a first save, so writing goes
    // ahead.
    if (err != noErr && err != fnfErr) return err;
    return WriteFileAtomically(file, SaveToBytes(), kStoreFileType);
}

// --- The log ---

std::string Kiosk::LogLine(std::string_view inFormat, std::string_view inURL, bool inAllowed, SInt64 inNow,
                           SInt64 inSession) {
    const DateFields now = SecondsToDateFields(inNow);
    // Taken from the session's start, so these fields and "\sid" stay the same on every line of
    // one session.
    const DateFields session = SecondsToDateFields(inSession);
    // Token names in the order they are tried.
    const std::pair<const char*, std::string> tokens[] = {
        {"year", std::to_string(now.year)},
        {"month", TwoDigits(now.month)},
        {"day", TwoDigits(now.day)},
        {"hour", TwoDigits(now.hour)},
        {"min", TwoDigits(now.minute)},
        {"sec", TwoDigits(now.second)},
        {"tab", "\t"},
        {"flag", inAllowed ? "OK" : "forbidden"},
        {"url", std::string(inURL)},
        {"syear", std::to_string(session.year)},
        {"smonth", TwoDigits(session.month)},
        {"sday", TwoDigits(session.day)},
        {"shour", TwoDigits(session.hour)},
        {"smin", TwoDigits(session.minute)},
        {"ssec", TwoDigits(session.second)},
        {"sid", std::to_string(inSession / 2)},
    };
    std::string line;
    for (size_t i = 0; i < inFormat.size(); ++i) {
        if (inFormat[i] != '\\') {
            line += inFormat[i];
            continue;
        }
        // No token name begins another, so the order does not affect the result. A new name that
        // extends an old one must come before it: now, "\minute" at 9:05 gives "05ute".
        const std::string_view rest = inFormat.substr(i + 1);
        if (rest.starts_with('\\')) {
            line += '\\';
            ++i;
            continue;
        }
        bool matched = false;
        for (const auto& [name, value] : tokens) {
            if (!rest.starts_with(name)) continue;
            line += value;
            // Leaves i on the last letter of the name, and the loop's own step moves past it. The
            // inserted value is not scanned again, so a backslash in a URL stays as it is.
            i += std::string_view(name).size();
            matched = true;
            break;
        }
        // An unknown name keeps its backslash and is then copied as plain text.
        if (!matched) line += '\\';
    }
    return line;
}

void Kiosk::OpenLog() {
    // A second call keeps the log already open instead of starting another file.
    if (sLog) return;
    const DateFields now = SecondsToDateFields(GetDateTime64());
    const std::string name = "Kiosk Log (" + std::to_string(now.year) + TwoDigits(now.month) + TwoDigits(now.day) +
                             TwoDigits(now.hour) + TwoDigits(now.minute) + TwoDigits(now.second) + ")";
    Str255 pname;
    SetPString(pname, name.c_str());
    FSSpec file;
    const OSErr err = GetPrefsFile(pname, &file, FOUR_CHAR_CODE("TEXT"), true);
    if (err != noErr && err != fnfErr) return;
    auto log = std::make_unique<std::ofstream>(file.GetPath(), std::ios::binary | std::ios::app);
    if (*log) sLog = std::move(log);  // a log that cannot be opened leaves logging off
}

void Kiosk::CloseLog() { sLog.reset(); }
