// Site downloads: after each page an item fetched, the page's links and embedded objects are
// collected, filtered by the item's path rule and extension filters, limited by its link
// depth, file count and total size, and queued as the next URLs the item fetches.
//
// The page is read as text, tag by tag, without a parser: comments are skipped, a BASE tag
// changes the base, and an attribute is found by its name anywhere in the tag (so DYNSRC
// also answers SRC).

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/FileTools.h"
#include "net/dlm/DLItem.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "platform/toolbox/PString.h"

namespace {

// The kind decides how a tag's URL is treated: kDLTagLink is a page link that uses up a level,
// kDLTagBase changes the base, and the other four are embedded objects that ExtractURLs switches
// on and off through embedFlags.
enum DLTagKind { kDLTagBase = 1, kDLTagImage = 2, kDLTagPlugin = 3, kDLTagApplet = 4, kDLTagSound = 5, kDLTagLink = 6 };

// One row per tag. ReadTagURL tries urlAttribute first and secondAttribute when the first is not
// in the tag. baseAttribute names a folder for that tag's own URL, except in the BASE row, where
// it holds the new base of the page. A null attribute reads as not present.
struct DLTag {
    const char* tag;
    const char* baseAttribute;
    const char* urlAttribute;
    const char* secondAttribute;
    DLTagKind kind;
};

// Sorted by tag.
constexpr DLTag kDLTags[] = {
    {"A", nullptr, "HREF", nullptr, kDLTagLink},          {"APPLET", "CODEBASE", "CODE", nullptr, kDLTagApplet},
    {"AREA", nullptr, "HREF", nullptr, kDLTagLink},       {"BASE", "HREF", nullptr, nullptr, kDLTagBase},
    {"BGSOUND", nullptr, "SRC", nullptr, kDLTagSound},    {"BODY", nullptr, "BACKGROUND", nullptr, kDLTagImage},
    {"EMBED", nullptr, "SRC", nullptr, kDLTagPlugin},     {"FRAME", nullptr, "SRC", nullptr, kDLTagLink},
    {"IFRAME", nullptr, "SRC", nullptr, kDLTagLink},      {"IMAGE", nullptr, "SRC", nullptr, kDLTagImage},
    {"IMG", nullptr, "SRC", nullptr, kDLTagImage},        {"INPUT", nullptr, "SRC", "DYNSRC", kDLTagImage},
    {"LINK", nullptr, "HREF", "URL", kDLTagLink},         {"META", nullptr, "URL", "HREF", kDLTagLink},
    {"OBJECT", "CODEBASE", "CODE", "DATA", kDLTagPlugin}, {"SCRIPT", nullptr, "SRC", nullptr, kDLTagLink},
    {"STYLE", nullptr, "SRC", nullptr, kDLTagLink},       {"TABLE", nullptr, "BACKGROUND", nullptr, kDLTagImage},
    {"TD", nullptr, "BACKGROUND", nullptr, kDLTagImage},  {"TR", nullptr, "BACKGROUND", nullptr, kDLTagImage},
};

// Orders as strcmp does but ignores case, and a prefix sorts before the longer text, so "A" comes
// before "APPLET". FindDLTag's binary search depends on kDLTags being sorted in exactly this
// order.
int CompareNoCase(std::string_view a, std::string_view b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int ca = std::toupper(static_cast<unsigned char>(a[i])),
                  cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

const DLTag* FindDLTag(std::string_view inName) {
    const auto* end = std::end(kDLTags);
    // A binary search gives the first row not less than the name, which may be a different tag or
    // the end of the table, so the row is compared once more before it is returned.
    const auto* found = std::lower_bound(std::begin(kDLTags), end, inName, [](const DLTag& t, std::string_view n) {
        return CompareNoCase(t.tag, n) < 0;
    });
    return found != end && CompareNoCase(found->tag, inName) == 0 ? found : nullptr;
}

size_t FindNoCase(std::string_view inText, std::string_view inPart, size_t inFrom) {
    // Adding the part's length to i, rather than subtracting it from the text's size, keeps the
    // unsigned test right when the part is longer than the text.
    for (size_t i = inFrom; i + inPart.size() <= inText.size(); ++i)
        if (CompareNoCase(inText.substr(i, inPart.size()), inPart) == 0) return i;
    return std::string_view::npos;
}

// The character references a link may hold: the five named ones and numeric ones.
std::string DecodeReferences(std::string_view inText) {
    std::string out;
    for (size_t i = 0; i < inText.size(); ++i) {
        if (inText[i] != '&') {
            out.push_back(inText[i]);
            continue;
        }
        const size_t semicolon = inText.find(';', i);
        // Without a semicolon the name stays empty, matches no reference, and the ampersand is
        // kept as it is.
        const std::string_view name =
            semicolon == std::string_view::npos ? std::string_view() : inText.substr(i + 1, semicolon - i - 1);
        long code = -1;
        if (name == "amp")
            code = '&';
        else if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name == "quot")
            code = '"';
        else if (name == "apos")
            code = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            // "#x26" is read as hexadecimal 26 and "#38" as decimal 38; both give the code of "&".
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            code = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
            // Trailing characters that are not digits, zero, and values beyond the last Unicode
            // code point turn the reference down.
            if (digits.empty() || *end != 0 || code <= 0 || code > 0x10FFFF) code = -1;
        }
        // An unknown reference gives back just its ampersand, and the text after it is read
        // normally. This keeps queries such as "?a=1&b=2" unchanged.
        if (code < 0) {
            out.push_back('&');
            continue;
        }
        // UTF-8 of the code point.
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
        // Moves to the semicolon, which the loop's increment then passes, so a decoded character
        // is not decoded a second time: "&amp;lt;" becomes "&lt;".
        i = semicolon;
    }
    return out;
}

// The value of an attribute in a tag's text; false when it is not there.
bool ReadAttribute(std::string_view inTag, const char* inAttribute, std::string& outValue) {
    if (inAttribute == nullptr) return false;
    for (size_t at = FindNoCase(inTag, inAttribute, 0); at != std::string_view::npos;
         at = FindNoCase(inTag, inAttribute, at + 1)) {
        size_t i = at + std::strlen(inAttribute);
        while (i < inTag.size() && std::isspace(static_cast<unsigned char>(inTag[i]))) ++i;
        // A match that is not followed by "=" is not taken as the attribute, and the search goes
        // on one character further.
        if (i >= inTag.size() || inTag[i] != '=') continue;
        ++i;
        while (i < inTag.size() && std::isspace(static_cast<unsigned char>(inTag[i]))) ++i;
        size_t end;
        if (i < inTag.size() && (inTag[i] == '"' || inTag[i] == '\'')) {
            // The value ends at the same quote character that opened it, so the other kind may
            // appear inside. If the closing quote is missing, end is npos and the value runs to
            // the end of the tag.
            end = inTag.find(inTag[i], i + 1);
            ++i;
        } else {
            end = i;
            while (end < inTag.size() && !std::isspace(static_cast<unsigned char>(inTag[end])) && inTag[end] != '>')
                ++end;
        }
        outValue = DecodeReferences(inTag.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
        // An empty value also counts as found; callers test for it separately.
        return true;
    }
    return false;
}

// The tag's URL resolved against the base, without fragment; false when there is none or it is
// a mail address.
bool ReadTagURL(std::string_view inTag, const std::string& inBase, const DLTag& inEntry, std::string& outURL) {
    std::string base = inBase;
    std::string value;
    // The tag's own base is resolved against the page's base first, so a relative CODEBASE works
    // too. It changes a local copy and leaves the base for later tags alone.
    if (inEntry.baseAttribute != nullptr && ReadAttribute(inTag, inEntry.baseAttribute, value) && !value.empty()) {
        CURL resolved(inBase.c_str(), value.c_str());
        if (const char* text = resolved.GetURLwoFragment()) base = text;
        // A relative reference resolves against a folder.
        if (!base.empty() && base.back() != '/') base += '/';
    }
    if (!ReadAttribute(inTag, inEntry.urlAttribute, value) && !ReadAttribute(inTag, inEntry.secondAttribute, value))
        return false;
    if (value.empty()) return false;
    CURL url(base.c_str(), value.c_str());
    if (url.GetSchemeType() == kURLMailto) return false;
    const char* text = url.GetURLwoFragment();
    if (text == nullptr) return false;
    outURL = text;
    return true;
}

// Applies the item's source rule: 1 takes URLs on the start URL's host in or below its folder, 2
// its domain, 3 everything, and other values nothing. An embedded object under source 0 is judged
// by rule 1, so a page's own images can pass where its links do not.
bool AcceptDLPath(DLItem* inItem, CURL& inURL, bool inEmbedded) {
    const int rule = inEmbedded && inItem->source == 0 ? 1 : inItem->source;
    CURL start(inItem->url.c_str());
    switch (rule) {
        case 1: {
            const char* host = inURL.GetHost();
            const char* startHost = start.GetHost();
            if (host == nullptr || startHost == nullptr || CompareNoCase(host, startHost) != 0) return false;
            const std::string startPath = start.GetPath() != nullptr ? start.GetPath() : "";
            const std::string path = inURL.GetPath() != nullptr ? inURL.GetPath() : "";
            // "/docs/index.html" gives "/docs/". With no slash, rfind returns npos, adding 1 wraps
            // to 0, and the empty folder matches any path.
            const std::string folder = startPath.substr(0, startPath.rfind('/') + 1);
            return path.starts_with(folder);
        }
        case 2: return CURL::IsSameDomain(inURL, start);
        case 3: return true;
        default: return false;
    }
}

// The filters are lists of extensions to leave out, so a match rejects the URL. Embedded objects
// need just an accepted scheme and skip the lists.
bool AcceptDLFilter(DLItem* inItem, CURL& inURL, bool inEmbedded) {
    const EURLType scheme = inURL.GetSchemeType();
    if (scheme != kURLHTTP && scheme != kURLHTTPS && scheme != kURLFTP && scheme != kURLFile) return false;
    if (inEmbedded) return true;
    const char* urlText = inURL.GetURLwoFragment();
    Str255 url, name, extension;
    SetPString(url, urlText != nullptr ? urlText : "");
    GetFileName(url, name, false);
    GetExtension(name, extension);
    // A zero length byte means the name has no extension, so no list can exclude it.
    if (extension[0] == 0) return true;
    // The commas on both sides make a whole entry match: ",.htm," is not found in ",.html,.gif,".
    // The list gets the same outer commas below, so its first and last entries match too.
    const std::string needle = ",." + std::string(PStringView(extension)) + ",";
    for (int n = 0; n < 6; ++n) {
        // Bit n of filterFlags turns on list n; an empty list excludes nothing.
        if (!(inItem->filterFlags & (1u << n)) || inItem->filters[size_t(n)].empty()) continue;
        std::string list = "," + inItem->filters[size_t(n)] + ",";
        list.erase(std::remove(list.begin(), list.end(), ' '), list.end());
        if (FindNoCase(list, needle, 0) != std::string::npos) return false;
    }
    return true;
}

}  // namespace

// Scans one fetched page and appends to pendingLinks and pendingLevels, which run in parallel:
// entry n of one belongs to entry n of the other, so they must be changed together. Does nothing
// once the item has no levels left or has reached its size limit.
void GlobalDownloadManager::ExtractURLs(DLItem* inItem, const std::string& inPage) {
    if (inItem == nullptr || inItem->levelsLeft < 1) return;
    // The limit is computed in 64 bits and capped at 2 GB less one byte. A maxSizeKB below 1 means
    // no limit.
    if (inItem->maxSizeKB >= 1 && std::min<SInt64>(SInt64(inItem->maxSizeKB) * 1024, 0x7FFFFFFF) <=
                                      inItem->transferredTotal + inItem->transmitted)
        return;
    std::string base = GetCurrURL(inItem);
    const std::string_view text(inPage);
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        if (text.substr(at, 4) == "<!--") {
            const size_t end = text.find("-->", at + 4);
            // A comment that is not closed hides the rest of the page, so the scan stops.
            if (end == std::string_view::npos) break;
            at = end + 3;
            continue;
        }
        // The name is letters only, so a closing tag such as "</A>" has an empty name and is
        // passed over.
        size_t nameEnd = at + 1;
        while (nameEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[nameEnd]))) ++nameEnd;
        const std::string_view name = text.substr(at + 1, nameEnd - at - 1);
        const size_t close = text.find('>', nameEnd);
        const std::string_view tag =
            text.substr(nameEnd, close == std::string_view::npos ? std::string_view::npos : close - nameEnd);
        // Moves past the tag before any of the checks below, because each of them may continue the
        // loop.
        at = close == std::string_view::npos ? text.size() : close + 1;
        const DLTag* entry = name.empty() ? nullptr : FindDLTag(name);
        if (entry == nullptr) continue;
        if (entry->kind == kDLTagBase) {
            std::string value;
            if (ReadAttribute(tag, entry->baseAttribute, value) && !value.empty()) {
                // Resolves against the base in force so far; the result applies to tags that
                // follow, not to links already queued.
                CURL resolved(base.c_str(), value.c_str());
                if (const char* resolvedText = resolved.GetURLwoFragment()) base = resolvedText;
            }
            continue;
        }
        const bool embedded = entry->kind != kDLTagLink;
        if (embedded) {
            const UInt16 flag = entry->kind == kDLTagImage    ? 1
                                : entry->kind == kDLTagSound  ? 2
                                : entry->kind == kDLTagPlugin ? 4
                                                              : 8;
            if (!(inItem->embedFlags & flag)) continue;
        }
        std::string found;
        if (!ReadTagURL(tag, base, *entry, found)) continue;
        // These are the icon names that FTPDirectoryPage puts in its listings; they are built in
        // and not files to download.
        if (embedded && found.find("internal-gopher-") != std::string::npos) continue;
        // Finished and waiting links count together, and a maxFiles of 0 or less means no limit.
        if (inItem->maxFiles > 0 && SInt64(inItem->pendingLinks.size() + inItem->doneLinks.size()) >= inItem->maxFiles)
            continue;
        CURL url(found.c_str());
        if (!AcceptDLPath(inItem, url, embedded) || !AcceptDLFilter(inItem, url, embedded)) continue;
        // Skips the start URL, the page itself and whatever is done or already queued, so pages
        // that link to each other do not loop. The comparison is of exact text, after the fragment
        // was removed.
        if (found == inItem->url || found == inItem->currentURL ||
            std::find(inItem->doneLinks.begin(), inItem->doneLinks.end(), found) != inItem->doneLinks.end() ||
            std::find(inItem->pendingLinks.begin(), inItem->pendingLinks.end(), found) != inItem->pendingLinks.end())
            continue;
        // A link costs one level, an embedded object none. With levelsLeft at 2, a link is queued
        // with 1 and an image with 2; at 1, images are still queued but links are dropped, so no
        // queued level falls below 1.
        if (!embedded && inItem->levelsLeft < 2) continue;
        // Once something is queued, the item's post-processing and opening settings are cleared.
        inItem->postProcess = 0;
        inItem->openAfter = 0;
        inItem->pendingLinks.push_back(found);
        inItem->pendingLevels.push_back(SInt16(embedded ? inItem->levelsLeft : inItem->levelsLeft - 1));
    }
}
