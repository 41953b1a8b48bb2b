/*
 * Stores a page and its resources in one ZIP file and finds them again by URL. EntryPath turns a
 * URL into an entry name and FindEntry compares such names, for the readers and the writer alike,
 * so a change to either also changes what is found in archives already on disk. The reading
 * functions keep no state and go to ZipArchive with the file's path on each call. Writer gathers
 * entries in memory behind the kind marker and touches the disk only in Write.
 */
#include "net/store/WebArchive.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string_view>

#include "foundation/FileTools.h"
#include "foundation/cstringtools.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/toolbox/Clock.h"

namespace {

// The decoder works in place and returns no length, so the copy is cut at its new terminator;
// leftover bytes would make equal paths compare as different.
std::string DecodedEntryPath(std::string inPath) {
    CURL::DecodeReservedCharacters(inPath.data());
    inPath.resize(std::strlen(inPath.c_str()));
    return inPath;
}

std::string SchemeOf(CURL& inURL) { return inURL.GetScheme() != nullptr ? inURL.GetScheme() : ""; }

// A lookup without a scheme, or for "http" in any case, finds entries without a scheme and
// "http" ones; any other scheme only its own (case counts).
bool SchemeMatches(const std::string& inEntry, const std::string& inSought) {
    if (inSought.empty() || stricmp(inSought.c_str(), "http") == 0) return inEntry.empty() || inEntry == "http";
    return inEntry == inSought;
}

// The 0-based index of the entry of the path and scheme, paths compared with their %XX escapes
// decoded; -1 when there is none.
template <typename Entries>
long FindEntry(const Entries& inEntries, const std::string& inPath, const std::string& inScheme) {
    const std::string sought = DecodedEntryPath(inPath);
    for (size_t i = 0; i < inEntries.size(); ++i)
        if (SchemeMatches(inEntries[i].comment, inScheme) && DecodedEntryPath(inEntries[i].name) == sought)
            return long(i);
    return -1;
}

bool IsOwnEntry(const std::string& inName) {
    return inName == ZipArchive::kWebArchiveKind || inName == WebArchive::kFrameEntry;
}

}  // namespace

std::string WebArchive::EntryPath(CURL& inURL) {
    std::string path = inURL.GetHost() != nullptr ? inURL.GetHost() : "";
    if (inURL.GetPort() != 0) path += ":" + std::to_string(inURL.GetPort());
    if (const char* own = inURL.GetPath()) path += own;
    if (path.empty() && inURL.GetSchemePart() != nullptr) path = inURL.GetSchemePart();
    // The fragment goes before the query, unlike in a URL: "/a?x=1#top" on host:8080 becomes
    // "host:8080/a#top?x=1". A path of 1495 bytes or more takes neither; a shorter one may grow
    // past the limit and is cut to 1500 below.
    if (!inURL.GetFragment().empty() && path.size() < kMaxEntryPath - 5) path += "#" + inURL.GetFragment();
    if (const char* search = inURL.GetSearchPart(); search != nullptr && *search && path.size() < kMaxEntryPath - 5)
        path += std::string("?") + search;
    if (path.size() > kMaxEntryPath) path.resize(kMaxEntryPath);
    return path;
}

bool WebArchive::IsWebArchive(const FSSpec& inFile) { return ZipArchive::StartsAsWebArchive(inFile.GetPath()); }

std::optional<std::string> WebArchive::Read(const FSSpec& inArchive, CURL& inURL, SInt64* outModified) {
    const auto entries = ZipArchive::Directory(inArchive.GetPath());
    if (!entries) return std::nullopt;
    const long index = FindEntry(*entries, EntryPath(inURL), SchemeOf(inURL));
    if (index < 0) return std::nullopt;
    // Read by position, not by name: FindEntry may have matched a name that is equal only after
    // decoding.
    std::optional<std::string> data = ZipArchive::ReadAt(inArchive.GetPath(), size_t(index), size_t(1) << 30);
    if (data && outModified) {
        // A zero date stays 0, meaning unknown, and is not converted. outModified is left
        // untouched when the read fails.
        const std::time_t when = (*entries)[size_t(index)].modified;
        *outModified = when != 0 ? UnixTimeToPlatformSeconds(SInt64(when)) : 0;
    }
    return data;
}

std::optional<std::string> WebArchive::StartURL(const FSSpec& inArchive) {
    const auto entries = ZipArchive::Directory(inArchive.GetPath());
    if (!entries || entries->size() < 2 || (*entries)[0].name != ZipArchive::kWebArchiveKind) return std::nullopt;
    // The page comes first; an empty entry there (a page the recorder could not keep) gives way
    // to the next one with data.
    for (size_t i = 1; i < entries->size(); ++i) {
        const ZipArchive::Info& entry = (*entries)[i];
        // An empty entry is passed over only while another follows, so an archive whose single
        // resource is empty still yields that resource's URL.
        if (IsOwnEntry(entry.name) || (entry.size == 0 && i + 1 < entries->size())) continue;
        return (entry.comment.empty() ? std::string("http") : entry.comment) + "://" + entry.name;
    }
    return std::nullopt;
}

std::vector<WebArchive::FrameLine> WebArchive::FrameLayout(const FSSpec& inArchive) {
    std::vector<FrameLine> lines;
    const std::optional<std::string> text = ZipArchive::Read(inArchive.GetPath(), kFrameEntry);
    if (!text) return lines;
    size_t at = 0;
    auto nextLine = [&](std::string& out) {
        if (at >= text->size()) return false;
        size_t end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
        out = text->substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string depth, url;
    while (nextLine(depth) && nextLine(url)) {
        char* end = nullptr;
        const long value = std::strtol(depth.c_str(), &end, 10);
        // The depth must be a whole number from 0 to 1000, which also makes the cast to int exact.
        // The first bad pair ends the reading; the pairs before it are kept.
        if (depth.empty() || *end != 0 || value < 0 || value > 1000) break;
        lines.push_back({int(value), url});
    }
    return lines;
}

// The kind marker must stay at index 0, where StartURL looks for it, so CountEntries is 1 before
// anything is added.
WebArchive::Writer::Writer() { mEntries.push_back({ZipArchive::kWebArchiveKind, "", std::time(nullptr), ""}); }

// Stricter on the scheme than Add: for a path kept under http, the https URL gives false here, yet
// Add refuses it.
bool WebArchive::Writer::Contains(CURL& inURL) const {
    return FindEntry(mEntries, EntryPath(inURL), SchemeOf(inURL)) >= 0;
}

bool WebArchive::Writer::Add(CURL& inURL, std::string inData, SInt64 inModified) {
    // A ZIP file holds one entry of a name: the same path under another scheme (a page's http
    // and https copies of one file) keeps the first.
    const std::string path = EntryPath(inURL);
    if (std::any_of(mEntries.begin(), mEntries.end(),
                    [&](const ZipArchive::Entry& entry) { return entry.name == path; }))
        return false;
    ZipArchive::Entry entry;
    entry.name = path;
    entry.comment = SchemeOf(inURL);
    entry.data = std::move(inData);
    entry.modified = inModified != 0 ? std::time_t(PlatformSecondsToUnixTime(inModified)) : std::time(nullptr);
    mEntries.push_back(std::move(entry));
    return true;
}

void WebArchive::Writer::SetFrameLayout(const std::vector<FrameLine>& inLines) {
    // Dropping the old tree first lets a second call replace it, and lets a list of fewer than two
    // lines remove it.
    std::erase_if(mEntries, [](const ZipArchive::Entry& entry) { return entry.name == kFrameEntry; });
    if (inLines.size() < 2) return;  // a page without frames has no tree
    std::string text;
    for (const FrameLine& line : inLines) text += std::to_string(line.depth) + "\n" + line.url + "\n";
    mEntries.push_back({kFrameEntry, std::move(text), 0, ""});
}

OSErr WebArchive::Writer::Write(const FSSpec& inFile) const {
    const OSErr err = ZipArchive::Create(inFile.GetPath(), mEntries);
    // The type is set only on a file that was written; a failure to set it is ignored, as the
    // archive itself is complete.
    if (err == noErr) (void)SetFileTypeCreator(inFile, kFileType, FOUR_CHAR_CODE("TOLM"));
    return err;
}
