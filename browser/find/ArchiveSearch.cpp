// The search of an article archive on a disc: the archive's HTML index ("VSDAT.HTM" in a
// folder whose name begins with "HTML", on a volume whose name begins with "C" or "IX") is a
// list of entries parted by <HR> or <P>; the entries that match the search words go into a
// result page, their relative links made into file: URLs on the disc.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "browser/dialogs/Dialog.h"
#include "browser/find/FindTargets.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Find.h"
#include "foundation/AsciiCase.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/files/Volumes.h"

namespace {

constexpr SInt16 kNoArchiveAlert = 147;
constexpr size_t kEntryLimit = 2046;

// The next entry marker ("<HR>" or "<P>", any case) at or after inFrom, with room for one
// more character after its first four; npos when none.
size_t NextMarker(std::string_view inText, size_t inFrom, size_t& outLength) {
    for (size_t at = inText.find('<', inFrom); at != std::string_view::npos && at + 3 < inText.size();
         at = inText.find('<', at + 1)) {
        const std::string_view rest = inText.substr(at);
        if (AsciiStartsWith(rest, "<HR>")) {
            outLength = 4;
            return at;
        }
        if (AsciiStartsWith(rest, "<P>")) {
            outLength = 3;
            return at;
        }
    }
    return std::string_view::npos;
}

// The tags an entry keeps: text markup and links. Anything else on a disc is shown as text.
bool IsKeptTag(const std::string& inName) {
    static const char* const kKept[] = {"a", "b", "i", "u", "em", "strong", "br", "p", "hr", "font", "small", "big"};
    return std::find_if(std::begin(kKept), std::end(kKept), [&](const char* k) { return inName == k; }) !=
           std::end(kKept);
}

// The href attribute's value of a tag's text ("a href=..."), empty when none.
std::string HrefOf(std::string_view inTag) {
    std::string lower(inTag);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("href");
    if (at == std::string::npos) return "";
    at = lower.find('=', at);
    if (at == std::string::npos) return "";
    ++at;
    while (at < inTag.size() && inTag[at] == ' ') ++at;
    if (at >= inTag.size()) return "";
    const char quote = inTag[at];
    if (quote == '"' || quote == '\'') {
        const size_t end = inTag.find(quote, at + 1);
        return std::string(inTag.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1));
    }
    const size_t end = inTag.find_first_of(" >", at);
    return std::string(inTag.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
}

// A link's address as the page's URL parser will read it (blanks and controls around it cut,
// tabs and line breaks inside dropped), kept only when it names no scheme (a relative link) or
// one of the schemes a result page may lead to. Empty when the link is dropped.
std::string SafeLinkAddress(std::string_view inHref) {
    std::string href;
    for (const char c : inHref)
        if (c != '\t' && c != '\r' && c != '\n') href += c;
    size_t start = 0, end = href.size();
    while (start < end && static_cast<unsigned char>(href[start]) <= ' ') ++start;
    while (end > start && static_cast<unsigned char>(href[end - 1]) <= ' ') --end;
    href = href.substr(start, end - start);
    const size_t colon = href.find(':');
    const size_t stop = href.find_first_of("/?#");
    if (colon == std::string::npos || (stop != std::string::npos && stop < colon)) return href;  // relative
    std::string scheme;
    for (const char c : href.substr(0, colon)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return "";  // no URL a parser would follow safely
        scheme += char(std::tolower(u));
    }
    for (const char* allowed : {"http", "https", "ftp", "file"})
        if (scheme == allowed) return href;
    return "";
}

}  // namespace

bool FindTargets::GetCtDatabase(const FSSpec& inVolume, FSSpec& outIndex) {
    const std::string name = inVolume.GetName();
    if (!AsciiStartsWith(name, "C") && !AsciiStartsWith(name, "IX")) return false;
    std::vector<std::string> items;
    if (FSpGetFolderItems(inVolume, items) != noErr) return false;
    for (const std::string& item : items) {
        FSSpec folder;
        if (!AsciiStartsWith(item, "HTML") || FSMakeFSSpec(inVolume, item, &folder) != noErr || !FSpIsFolder(folder))
            continue;
        std::vector<std::string> files;
        if (FSpGetFolderItems(folder, files) != noErr) continue;
        for (const std::string& file : files) {
            if (file.size() == 9 && AsciiStartsWith(file, "VSDAT.HTM") &&
                FSMakeFSSpec(folder, file, &outIndex) == noErr && !FSpIsFolder(outIndex))
                return true;
        }
    }
    return false;
}

bool FindTargets::GetCtResultEntry(std::string_view inText, size_t& ioPosition, std::string& outEntry,
                                   std::string_view inLinkBase) {
    outEntry.clear();
    size_t markerLength = 0;
    const size_t marker = NextMarker(inText, ioPosition, markerLength);
    if (marker == std::string_view::npos) {
        ioPosition = inText.size();
        return false;
    }
    size_t at = marker + markerLength;
    size_t nextLength = 0;
    size_t end = NextMarker(inText, at, nextLength);
    if (end == std::string_view::npos) end = inText.size() >= 4 ? inText.size() - 3 : inText.size();
    constexpr std::string_view kLink = "<A HREF=\"";
    while (at < end && outEntry.size() < kEntryLimit) {
        if (inText[at] == '<' && at + kLink.size() <= end && AsciiStartsWith(inText.substr(at), kLink)) {
            outEntry += inText.substr(at, kLink.size());
            outEntry += inLinkBase;
            at += kLink.size();
            continue;
        }
        outEntry += inText[at++];
    }
    if (outEntry.size() > kEntryLimit) outEntry.resize(kEntryLimit);
    ioPosition = end;
    return true;
}

std::string FindTargets::SafeArchiveEntry(std::string_view inEntry) {
    std::string out;
    for (size_t i = 0; i < inEntry.size(); ++i) {
        const char c = inEntry[i];
        if (c != '<') {
            if (c == '>')
                out += "&gt;";
            else
                out += c;
            continue;
        }
        const size_t close = inEntry.find('>', i);
        size_t n = i + 1;
        const bool closing = n < inEntry.size() && inEntry[n] == '/';
        if (closing) ++n;
        std::string name;
        while (n < inEntry.size() && std::isalnum(static_cast<unsigned char>(inEntry[n])))
            name += char(std::tolower(static_cast<unsigned char>(inEntry[n++])));
        if (close == std::string_view::npos || !IsKeptTag(name)) {
            out += "&lt;";
            continue;
        }
        out += closing ? "</" : "<";
        out += name;
        if (!closing && name == "a") {
            // Parsed first: a scheme checked as written passes " javascript:" with a blank.
            const std::string href = SafeLinkAddress(HrefOf(inEntry.substr(i + 1, close - i - 1)));
            if (!href.empty()) out += " href=\"" + Find::EscapeHTML(href) + "\"";
        }
        out += '>';
        i = close;
    }
    return out;
}

void FindTargets::FindInCT() {
    SInt16 results = 0;
    FSSpec resultFile;
    bool anyIndex = false;
    for (const FSSpec& volume : GetMountedVolumes()) {
        FSSpec index;
        if (!GetCtDatabase(volume, index)) continue;
        if (!anyIndex) {
            anyIndex = true;
            if (!Find::GetSearchResultFile(Find::sSearchResultFileCount++, resultFile) ||
                (results = Find::OpenResultFile(resultFile)) == 0) {
                (void)WindowTools::DoDialog(kNoArchiveAlert, nullptr);
                return;
            }
        }
        std::string text;
        if (ReadWholeFile(index, text) != noErr) continue;
        std::string base = CURL(index.GetParent()).GetURL();
        if (base.empty() || base.back() != '/') base += '/';
        bool hit = false;
        std::string entry;
        for (size_t position = 0; GetCtResultEntry(text, position, entry, base);) {
            if (!Find::KeyMatch(std::string_view(entry), Preferences::sSearchKeyword, Preferences::sSearchKeywordAND,
                                Preferences::sSearchKeywordNOT, Preferences::sSearchCase != 0))
                continue;
            if (!hit) Find::WriteResultItem(results, 7);
            hit = true;
            Find::WriteResultItem(results, 18);
            Find::WriteResult(results, SafeArchiveEntry(entry));
            Find::WriteResult(results, "<P>\r");
        }
        Find::WriteResultItem(results, hit ? 8 : 6);
    }
    if (!anyIndex) {
        (void)WindowTools::DoDialog(kNoArchiveAlert, nullptr);
        return;
    }
    Find::CloseResultFile(results);
    (void)BrowserWindow::Open(CURL(resultFile), true);
}
