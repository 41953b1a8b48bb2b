// The bookmark file: bookmark HTML (nested definition lists of links and folder headings) with
// extra attributes for the store's own fields, lines ended by CR, text in UTF-8. The same
// reader takes other browsers' bookmark HTML, XML property lists and the Opera hotlist text;
// binary property lists are turned into the XML form first (BinaryPropertyList.h).
//
// Every attribute value is written escaped ("&amp;", "&quot;", "&lt;") and decoded when read,
// so a quote in a URL or user name can never end the value early or add an attribute. Titles
// and comments are element text: only "<" and "&" are escaped there.
//
// The reader works on a view of the data and never writes into it. Its searches are case-
// insensitive and only move forward; each needle remembers where it was last found, so one
// pass over a large file stays linear.

#include "userdata/bookmarks/GlobalHotlist.h"

#include "document/controller/HistoryDocument.h"
#include "document/tree/parser/DocumentParser.h"
#include "foundation/AsciiCase.h"
#include "foundation/DateTools.h"
#include "foundation/StringTools.h"
#include "foundation/StoreFileGuard.h"
#include "foundation/StoreFiles.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "net/url/URLText.h"
#include "platform/files/Files.h"
#include "platform/services/FileChooser.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"
#include "userdata/bookmarks/BinaryPropertyList.h"
#include "userdata/bookmarks/ChromiumBookmarks.h"
#include "userdata/bookmarks/HotlistSaver.h"

#include <charconv>
#include <unordered_map>
#include <cstdio>
#include <cstring>

namespace {

constexpr SInt16 kHeaderStrings = 132;
constexpr SInt16 kImportedFolderItem = 49;
constexpr char kCR = '\r';

using urltext::FindIC;

// ---- Writing ----

void AppendEscapedText(std::string& out, std::u16string_view text) {
    const std::string utf8 = urltext::ToUTF8(text);
    if (utf8.find_first_of("<&") == std::string::npos) {
        out += utf8;
        return;
    }
    for (char c : utf8) {
        if (c == '<')
            out += "&lt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
}

void AppendEscapedValue(std::string& out, std::string_view value) {
    // Runs without a character to escape are copied whole.
    for (size_t at = 0; at < value.size();) {
        const size_t special = value.find_first_of("&\"<>", at);
        out.append(value.substr(at, special == std::string_view::npos ? std::string_view::npos : special - at));
        if (special == std::string_view::npos) break;
        switch (value[special]) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            default: out += "&gt;"; break;
        }
        at = special + 1;
    }
}

void AppendAttribute(std::string& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscapedValue(out, value);
    out += '"';
}

void AppendDateAttribute(std::string& out, const char* name, SInt64 date) {
    if (date != 0) AppendAttribute(out, name, std::to_string(Mac2UnixDate(date)));
}

// One FRAME_CONTENT attribute per entry with a URL, parent before children: depth, date in
// seconds since 1970, URL. An entry without URL is left out with everything below it.
void AppendFrameset(std::string& out, HistoryDocument& entry, int depth) {
    const char* url = entry.GetURL().GetURL();
    if (!url || !*url) return;
    AppendAttribute(out, "FRAME_CONTENT",
                    std::to_string(depth) + ";" + std::to_string(Mac2UnixDate(entry.mDate)) + ";" + url);
    for (SInt16 i = 1; i <= entry.CountChildren(); ++i) AppendFrameset(out, *entry.GetChildPtr(i), depth + 1);
}

void AppendFolder(std::string& out, const HotlistEntry* folder) {
    for (const HotlistEntry* item = folder->firstChild; item; item = item->next) {
        if (GlobalHotlist::HasChilds(item)) {
            out += "<DT><H3";
            if (item->kind & kHotlistFoldedFolder) out += " FOLDED";
            if (item == GlobalHotlist::sFavorites) out += " FAVORITE";
            if (item->kind & kHotlistTabGroup) out += " TABGROUP";
            out += '>';
            AppendEscapedText(out, item->title);
            out += "</H3>\r<DL><p>\r";
            AppendFolder(out, item);
            out += "</DL><p>\r";
        } else if (GlobalHotlist::IsSeparator(item)) {
            out += "<HR>\r";
        } else if (!item->url.empty()) {
            out += "<DT><A HREF=\"";
            AppendEscapedValue(out, item->url);
            out += '"';
            AppendDateAttribute(out, "ADD_DATE", item->addDate);
            AppendDateAttribute(out, "LASTUPDATE", item->lastUpdate);
            AppendDateAttribute(out, "DATE_FROM", item->dateFrom);
            AppendDateAttribute(out, "DATE_TO", item->dateTo);
            AppendDateAttribute(out, "LAST_MODIFIED", item->lastModified);
            if (item->flags != 0) AppendAttribute(out, "UPDATE", std::to_string(SInt32(item->flags)));
            if (item->subscribe) out += " SUBSCRIBE";
            if ((item->lastResult & 0xF) == kHotlistResultChanged) out += " LAST_MODIFIED_CHANGED";
            if ((item->lastResult & 0xF) == kHotlistResultError) out += " LAST_MODIFIED_ERROR";
            if (!item->user.empty()) AppendAttribute(out, "USER", item->user);
            // The password lives in the keychain only (Save puts it there).
            if (!item->realm.empty()) {
                // The realm keeps the scrambled form older readers expect; it is no secret.
                Str255 scrambled;
                if (Crypt(item->realm.c_str(), scrambled)) AppendAttribute(out, "REALM", PStringView(scrambled));
            }
            if (item->framePage) AppendFrameset(out, *item->framePage, 0);
            out += '>';
            if (item->title.empty())
                out += ' ';
            else
                AppendEscapedText(out, item->title);
            out += "</A>\r";
            if (!item->comment.empty()) {
                out += "<DD>";
                AppendEscapedText(out, item->comment);
                out += kCR;
            }
        }
    }
}

std::string PasswordAccount(const HotlistEntry* item) { return item->user + "\n" + item->url; }

// Puts the passwords not yet in the keychain there. Answers the first failure.
OSStatus StorePasswords() {
    OSStatus result = noErr;
    for (HotlistEntry* item = GlobalHotlist::FirstItem(nullptr); item;
         item = GlobalHotlist::NextItem(GlobalHotlist::sRoot, item)) {
        if (item->password.empty() || item->passwordStored) continue;
        const OSStatus err =
            Keychain::AddGenericPassword(kHotlistPasswordService, PasswordAccount(item), item->password);
        if (err == noErr)
            item->passwordStored = 1;
        else if (result == noErr)
            result = err;
    }
    return result;
}

// ---- Reading ----

// Case-insensitive forward search that remembers its last answer. Valid while the starting
// positions it is asked for do not go backwards past where it last searched from.
class Needle {
public:
    explicit Needle(std::string_view needle) : mNeedle(needle) {}
    size_t Find(std::string_view text, size_t from) {
        if (mValid && from >= mFrom && (mFound == std::string_view::npos || from <= mFound)) return mFound;
        mValid = true;
        mFrom = from;
        if (from >= text.size()) {
            mFound = std::string_view::npos;
            return mFound;
        }
        const size_t at = FindIC(text.substr(from), mNeedle);
        mFound = at == std::string_view::npos ? at : from + at;
        return mFound;
    }

private:
    std::string_view mNeedle;
    bool mValid = false;
    size_t mFrom = 0;
    size_t mFound = std::string_view::npos;
};

constexpr size_t npos = std::string_view::npos;

// The ">" that ends a tag: the first one outside a quoted value (older files wrote scrambled
// values with ">" in them unescaped). A line end closes an unbalanced quote.
size_t FindTagEnd(std::string_view text, size_t from) {
    bool quoted = false;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == '\r' || c == '\n')
            quoted = false;
        else if (c == '>' && !quoted)
            return i;
    }
    return npos;
}

// The tag with every quoted value blanked out, so names are only found outside values.
std::string BareTag(std::string_view tag) {
    std::string bare(tag);
    bool quoted = false;
    for (char& c : bare) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            c = 'x';
    }
    return bare;
}

// Decodes character references in UTF-8 text. In attribute values a reference without its
// ";" is taken only where HTML takes it, so "&copy=1" in a query stays as written.
std::string DecodeEntities(std::string_view text, unsigned char mode) {
    if (text.find('&') == npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        unsigned long codePoint = 0;
        short report = 0;
        const long used =
            DocumentParser::ResolveEntity(text.data() + i + 1, long(text.size() - i - 1), codePoint, mode, report);
        if (used <= 0) {
            out += '&';
            continue;
        }
        if (codePoint != 0) UnicodeText::AppendUTF8(out, codePoint);
        i += size_t(used);
    }
    return out;
}

std::u16string ReadText(std::string_view bytes) {
    std::string text(bytes);
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return urltext::FromUTF8(DecodeEntities(text, DocumentParser::kEntityModeText));
}

// The value of an attribute in a tag: the name preceded by a blank and followed directly by
// ="; the value runs to the next double quote. nullopt for a missing attribute, an empty value
// or a missing closing quote. from is where to look (for repeated attributes) and is moved
// behind the value.
std::optional<std::string_view> RawAttribute(std::string_view tag, std::string_view name, size_t* from = nullptr) {
    const std::string bare = BareTag(tag);
    size_t start = from ? *from : 0;
    for (;;) {
        if (start > bare.size()) return std::nullopt;
        const size_t found = FindIC(std::string_view(bare).substr(start), name);
        if (found == npos) return std::nullopt;
        const size_t position = start + found;
        const size_t after = position + name.size();
        start = position + 1;
        if (position == 0 || !IsHTMLSpace(tag[position - 1])) continue;
        if (after + 1 >= tag.size() || tag[after] != '=' || tag[after + 1] != '"') continue;
        const size_t close = tag.find('"', after + 2);
        if (from) *from = close == npos ? tag.size() : close + 1;
        if (close == npos || close == after + 2) return std::nullopt;
        return tag.substr(after + 2, close - after - 2);
    }
}

std::optional<std::string> ReadAttributValue(std::string_view tag, std::string_view name, size_t* from = nullptr) {
    const auto raw = RawAttribute(tag, name, from);
    if (!raw) return std::nullopt;
    return DecodeEntities(*raw, DocumentParser::kEntityModeAttribute);
}

bool HasWord(std::string_view quotedTag, std::string_view name) {
    const std::string tag = BareTag(quotedTag);
    size_t start = 0;
    for (;;) {
        const size_t found = FindIC(std::string_view(tag).substr(start), name);
        if (found == npos) return false;
        const size_t position = start + found;
        const size_t after = position + name.size();
        start = position + 1;
        if (position > 0 && IsHTMLSpace(tag[position - 1]) &&
            (after >= tag.size() || IsHTMLSpace(tag[after]) || tag[after] == '>' || tag[after] == '='))
            return true;
    }
}

// Decimal digits (a leading "-" allowed, as the schedule is written signed) read as a 32-bit
// value; no digits give 0.
UInt32 ReadNumber(std::string_view value) {
    bool negative = false;
    size_t i = 0;
    if (!value.empty() && value[0] == '-') {
        negative = true;
        i = 1;
    }
    UInt64 number = 0;
    for (; i < value.size() && IsAsciiDigit(value[i]); ++i)
        number = (number * 10 + UInt64(value[i] - '0')) & 0xFFFFFFFFFFull;
    const UInt32 low = UInt32(number);
    return negative ? UInt32(0u - low) : low;
}

SInt64 ReadUnixSeconds(std::string_view value) {
    SInt64 number = 0;
    for (size_t i = 0; i < value.size() && IsAsciiDigit(value[i]) && number < (SInt64(1) << 40); ++i)
        number = number * 10 + (value[i] - '0');
    return number;
}

SInt64 ReadDate(std::string_view tag, std::string_view name) {
    const auto value = ReadAttributValue(tag, name);
    if (!value) return 0;
    const SInt64 seconds = ReadUnixSeconds(*value);
    return seconds == 0 ? 0 : Unix2MacDate(seconds);
}

bool IsFavoritesName(std::u16string_view title) {
    static const char* const kNames[] = {
        "Personal Toolbar Folder",
        "Pers\xC3\xB6nliche Symbolleiste",
        "Symbolleistenfavoriten",
        "Favorites",
        "Personal Bar",
        "Toolbar Favorite",
    };
    const std::string text = urltext::ToUTF8(title);
    for (const char* name : kNames)
        if (urltext::EqualsIC(text, name)) return true;
    return false;
}

}  // namespace

// Reads one block of file data into a folder of the store.
class HotlistFileReader {
public:
    explicit HotlistFileReader(std::string_view text) : mText(text) {}

    void ReadHTML(HotlistEntry* folder) { (void)ReadFolder(0, folder); }
    void ReadSafari(HotlistEntry* folder);
    void ReadOpera(HotlistEntry* folder);

    bool mMovedPasswords = false;

private:
    size_t ReadFolder(size_t position, HotlistEntry* folder);
    size_t ReadEntry(size_t position, HotlistEntry* parent);
    void ReadBookmark(HotlistEntry* item, size_t position, size_t end, bool hasEnd);
    void ReadFolderHeading(HotlistEntry* item, size_t position, size_t end);
    void ReadFrameset(HotlistEntry* item, std::string_view tag);

    size_t ReadSafariLevel(size_t position, HotlistEntry* folder);
    size_t ReadOperaLevel(size_t position, HotlistEntry* folder);
    HotlistEntry* Append(HotlistEntry* parent);
    void MakeFolder(HotlistEntry* item, bool folded);

    std::string_view mText;
    bool mStopped = false;
    std::unordered_map<HotlistEntry*, HotlistEntry*> mLastChild;
    Needle mDL{"<DL>"};
    Needle mEndDL{"</DL>"};
    Needle mDT{"<DT>"};
    Needle mHR{"<HR>"};
    Needle mItemDT{"<DT>"};
    Needle mItemDL{"<DL>"};
    Needle mItemEndDL{"</DL>"};
    Needle mItemHR{"<HR>"};
};

HotlistEntry* HotlistFileReader::Append(HotlistEntry* parent) {
    // The reader only appends, so each folder's last child is remembered rather than sought.
    auto [at, fresh] = mLastChild.try_emplace(parent, nullptr);
    HotlistEntry* last = fresh ? parent->firstChild : at->second;
    while (last && last->next) last = last->next;
    at->second = GlobalHotlist::NewItem(parent, last);
    return at->second;
}

void HotlistFileReader::MakeFolder(HotlistEntry* item, bool folded) {
    item->kind = folded ? kHotlistFoldedFolder : kHotlistOpenFolder;
    item->folderNumber = GlobalHotlist::sFolderID++;
}

size_t HotlistFileReader::ReadFolder(size_t position, HotlistEntry* folder) {
    const size_t dl = mDL.Find(mText, position);
    if (dl == npos) return mText.size();
    const size_t dt = mDT.Find(mText, position);
    const size_t hr = mHR.Find(mText, position);
    if ((dt != npos && dt < dl) || (hr != npos && hr < dl))
        return position;  // an empty folder: its items belong to the level above
    position = dl + 4;
    for (;;) {
        const size_t end = mEndDL.Find(mText, position);
        if (end == npos) {
            mStopped = true;
            return mText.size();
        }
        size_t nextDT = mDT.Find(mText, position);
        size_t nextHR = mHR.Find(mText, position);
        if (nextDT != npos && nextDT > end) nextDT = npos;
        if (nextHR != npos && nextHR > end) nextHR = npos;
        if (nextDT == npos && nextHR == npos) {
            position = end + 5;
            break;
        }
        const size_t start = (nextHR != npos && (nextDT == npos || nextHR < nextDT)) ? nextHR : nextDT + 4;
        position = ReadEntry(start, folder);
        if (mStopped) return mText.size();
    }
    return position;
}

size_t HotlistFileReader::ReadEntry(size_t position, HotlistEntry* parent) {
    // The item ends at the nearest following <DT>, <DL> or </DL> (only when a <DT> follows at
    // all), or at a nearer <HR> found from its fifth character on.
    size_t end = npos;
    if (const size_t dt = mItemDT.Find(mText, position); dt != npos) {
        end = dt;
        if (const size_t dl = mItemDL.Find(mText, position); dl != npos && dl < end) end = dl;
        if (const size_t endDL = mItemEndDL.Find(mText, position); endDL != npos && endDL < end) end = endDL;
    }
    if (const size_t hr = mItemHR.Find(mText, position + 4); hr != npos && hr < end) end = hr;
    const bool hasEnd = end != npos;
    if (!hasEnd) end = mText.size();

    HotlistEntry* item = Append(parent);
    const std::string_view body = mText.substr(position, end - position);
    if (FindIC(body, "<H3") == npos) {
        const size_t href = FindIC(body, "HREF=");
        if ((FindIC(body, "<HR>") != npos && href == npos) ||
            (href != npos && body.substr(href + 5, 2) == "\"\"" && body.find(">-<") != npos)) {
            item->kind = kHotlistSeparator;
            return end;
        }
        ReadBookmark(item, position, end, hasEnd);
        return end;
    }
    ReadFolderHeading(item, position, end);
    return ReadFolder(end, item);
}

void HotlistFileReader::ReadBookmark(HotlistEntry* item, size_t position, size_t end, bool hasEnd) {
    item->kind = kHotlistBookmark;
    const size_t close = FindTagEnd(mText, position);
    if (close == npos) {
        item->title.assign(1, u'?');
        item->url = "#";
        return;
    }
    const std::string_view tag = mText.substr(position, close - position);
    item->subscribe = HasWord(tag, "SUBSCRIBE") ? 1 : 0;
    if (HasWord(tag, "LAST_MODIFIED_CHANGED")) item->lastResult |= kHotlistResultChanged;
    if (HasWord(tag, "LAST_MODIFIED_ERROR")) item->lastResult |= kHotlistResultError;
    item->addDate = ReadDate(tag, "ADD_DATE");
    item->lastUpdate = ReadDate(tag, "LASTUPDATE");
    item->dateFrom = ReadDate(tag, "DATE_FROM");
    item->dateTo = ReadDate(tag, "DATE_TO");
    item->lastModified = ReadDate(tag, "LAST_MODIFIED");
    if (const auto flags = ReadAttributValue(tag, "UPDATE")) item->flags = ReadNumber(*flags);
    if (auto url = ReadAttributValue(tag, "HREF")) item->url = std::move(*url);
    if (auto user = ReadAttributValue(tag, "USER")) item->user = std::move(*user);
    if (auto realm = ReadAttributValue(tag, "REALM")) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%s", realm->c_str());
        item->realm = DeCrypt(buffer);
    }
    if (auto password = ReadAttributValue(tag, "PASSWORD")) {
        // Older files kept it scrambled here; it moves to the keychain with the next save.
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%s", password->c_str());
        item->password = DeCrypt(buffer);
        if (!item->password.empty()) mMovedPasswords = true;
    } else if (!item->user.empty()) {
        std::string secret;
        if (Keychain::FindGenericPassword(kHotlistPasswordService, PasswordAccount(item), secret) == noErr) {
            item->password = std::move(secret);
            item->passwordStored = 1;
        }
    }
    ReadFrameset(item, tag);

    const std::string_view body = mText.substr(position, end - position);
    if (const size_t dd = FindIC(body, "<DD>"); dd != npos && hasEnd) {
        std::u16string comment = ReadText(body.substr(dd + 4));
        while (!comment.empty() && IsHTMLSpace(comment.back())) comment.pop_back();
        item->comment = std::move(comment);
    }
    const size_t titleEnd = mText.find("</", close + 1);
    item->title = titleEnd == npos ? std::u16string(1, u'?') : ReadText(mText.substr(close + 1, titleEnd - close - 1));
    GlobalHotlist::AddCheck(item);
}

void HotlistFileReader::ReadFrameset(HotlistEntry* item, std::string_view tag) {
    size_t from = 0;
    std::unique_ptr<HistoryDocument> page;
    for (;;) {
        const auto value = ReadAttributValue(tag, "FRAME_CONTENT", &from);
        if (!value) break;
        // depth;date;URL
        const std::string& text = *value;
        size_t i = 0;
        auto digits = [&](UInt64& number) {
            const size_t start = i;
            number = 0;
            while (i < text.size() && IsAsciiDigit(text[i]) && number < (UInt64(1) << 40))
                number = number * 10 + UInt64(text[i++] - '0');
            return i > start && i < text.size() && text[i] == ';';
        };
        UInt64 depth = 0, date = 0;
        if (!digits(depth)) break;
        ++i;
        if (!digits(date)) break;
        ++i;
        auto entry = std::make_unique<HistoryDocument>(text.c_str() + i, std::u16string_view(), nullptr, nullptr, 0,
                                                       date ? Unix2MacDate(SInt64(date)) : 0, -1, -1, nullptr);
        if (!page) {
            if (depth != 0) break;
            page = std::move(entry);
            continue;
        }
        HistoryDocument* parent = page.get();
        for (UInt64 level = 1; parent && level < depth; ++level) parent = parent->GetChildPtr(parent->CountChildren());
        if (!parent) break;  // a missing level drops the entry and keeps what was read
        parent->AddChild(std::move(entry));
    }
    if (page) item->framePage = std::move(page);
}

void HotlistFileReader::ReadFolderHeading(HotlistEntry* item, size_t position, size_t end) {
    const std::string_view body = mText.substr(position, end - position);
    const size_t h3 = FindIC(body, "<H3");
    const size_t close = FindTagEnd(body, h3);
    const std::string_view tag = body.substr(h3, close == npos ? npos : close - h3);
    MakeFolder(item, close == npos || HasWord(tag, "FOLDED"));
    if (HasWord(tag, "TABGROUP")) item->kind |= kHotlistTabGroup;
    // Another browser's toolbar folder stands for the favourites folder.
    const bool toolbar = ReadAttributValue(tag, "PERSONAL_TOOLBAR_FOLDER").value_or("") == "true";
    if (GlobalHotlist::sImportFavorites && HasWord(tag, "FAVORITE")) GlobalHotlist::sFavorites = item;
    size_t titleStart = close == npos ? npos : position + close + 1;
    if (titleStart != npos) {
        const size_t titleEnd = mText.find("</", titleStart);
        const size_t link = mText.find("<a ", titleStart);
        if (link != npos && (titleEnd == npos || link < titleEnd)) {
            const size_t linkClose = mText.find('>', link);
            titleStart = linkClose == npos ? npos : linkClose + 1;
        }
    }
    const size_t titleEnd = titleStart == npos ? npos : mText.find("</", titleStart);
    item->title =
        titleEnd == npos ? std::u16string(1, u'?') : ReadText(mText.substr(titleStart, titleEnd - titleStart));
    if (!GlobalHotlist::sFavorites && GlobalHotlist::sImportFavorites && (toolbar || IsFavoritesName(item->title)))
        GlobalHotlist::sFavorites = item;
}

// ---- XML property lists ----

namespace {

// The text of the next <string> element from position; npos when there is none.
size_t StringElement(std::string_view text, size_t position, std::u16string& out) {
    const size_t open = FindIC(text.substr(position), "<string>");
    if (open == npos) return npos;
    const size_t start = position + open + 8;
    const size_t close = FindIC(text.substr(start), "</string>");
    if (close == npos) return npos;
    out = urltext::FromUTF8(DecodeEntities(text.substr(start, close), DocumentParser::kEntityModeText));
    return start + close + 9;
}

size_t FindFrom(std::string_view text, size_t position, std::string_view needle) {
    if (position == npos || position > text.size()) return npos;
    const size_t found = FindIC(text.substr(position), needle);
    return found == npos ? npos : position + found;
}

}  // namespace

void HotlistFileReader::ReadSafari(HotlistEntry* folder) {
    size_t position = FindFrom(mText, 0, "<key>");
    position = FindFrom(mText, position, "<array>");
    position = FindFrom(mText, position, "<key>");
    if (position == npos) return;
    (void)ReadSafariLevel(position, folder);
}

size_t HotlistFileReader::ReadSafariLevel(size_t position, HotlistEntry* folder) {
    for (;;) {
        const size_t key = FindFrom(mText, position, "<key>");
        if (key == npos) return npos;
        const std::string_view name = mText.substr(key + 5);
        position = key + 5;
        if (urltext::StartsWithIC(name, "Children")) {
            HotlistEntry* item = Append(folder);
            MakeFolder(item, true);
            position = ReadSafariLevel(position, item);
            const size_t titleKey = FindFrom(mText, position, "<key>title</key>");
            if (titleKey == npos || StringElement(mText, titleKey, item->title) == npos) return npos;
            position = FindFrom(mText, titleKey, "</dict>");
            if (position == npos) return npos;
            position += 7;
        } else if (urltext::StartsWithIC(name, "URIDictionary")) {
            HotlistEntry* item = Append(folder);
            item->kind = kHotlistBookmark;
            std::u16string url;
            const size_t urlKey = FindFrom(mText, position, "<key></key>");
            if (urlKey == npos || StringElement(mText, urlKey, url) == npos) return npos;
            item->url = urltext::ToUTF8(url);
            const size_t titleKey = FindFrom(mText, position, "<key>title</key>");
            const size_t afterTitle = titleKey == npos ? npos : StringElement(mText, titleKey, item->title);
            if (afterTitle == npos) return npos;
            position = FindFrom(mText, afterTitle, "</dict>");
            position = FindFrom(mText, position == npos ? npos : position + 7, "</dict>");
            if (position == npos) return npos;
            position += 7;
            GlobalHotlist::AddCheck(item);
        } else {
            continue;
        }
        while (position < mText.size() && IsHTMLSpace(mText[position])) ++position;
        if (urltext::StartsWithIC(mText.substr(position), "</array>")) return position + 8;
    }
}

// ---- The Opera hotlist ----

void HotlistFileReader::ReadOpera(HotlistEntry* folder) {
    const size_t lineEnd = mText.find_first_of("\r\n");
    (void)ReadOperaLevel(lineEnd == npos ? mText.size() : lineEnd, folder);
}

size_t HotlistFileReader::ReadOperaLevel(size_t position, HotlistEntry* folder) {
    auto nextLine = [&](size_t at) {
        const size_t end = mText.find_first_of("\r\n", at);
        if (end == npos) return mText.size();
        size_t next = end + 1;
        if (mText[end] == '\r' && next < mText.size() && mText[next] == '\n') ++next;
        return next;
    };
    auto restOfLine = [&](size_t at) {
        const size_t end = mText.find_first_of("\r\n", at);
        return mText.substr(at, end == npos ? npos : end - at);
    };
    while (position < mText.size()) {
        while (position < mText.size() && (mText[position] == '\r' || mText[position] == '\n')) ++position;
        if (position >= mText.size()) break;
        const std::string_view line = mText.substr(position);
        if (line.starts_with("#FOLDER")) {
            const size_t name = mText.find("\tNAME=", position);
            if (name == npos) return mText.size();
            HotlistEntry* item = Append(folder);
            const size_t nextMark = mText.find('#', name);
            const size_t expanded = mText.find("\tEXPANDED=", name);
            MakeFolder(item, !(expanded != npos && (nextMark == npos || expanded < nextMark)));
            item->title = urltext::FromUTF8(DecodeEntities(restOfLine(name + 6), DocumentParser::kEntityModeText));
            if (!GlobalHotlist::sFavorites && GlobalHotlist::sImportFavorites &&
                urltext::StartsWithIC(urltext::ToUTF8(item->title), "Personal Bar"))
                GlobalHotlist::sFavorites = item;
            position = ReadOperaLevel(nextLine(name), item);
            continue;
        }
        if (line.starts_with("#URL")) {
            const size_t url = mText.find("\tURL=", position);
            const size_t name = mText.find("\tNAME=", position);
            if (url != npos && name != npos) {
                HotlistEntry* item = Append(folder);
                item->kind = kHotlistBookmark;
                item->url = restOfLine(url + 5);
                item->title = urltext::FromUTF8(restOfLine(name + 6));
                GlobalHotlist::AddCheck(item);
            }
        } else if (line.starts_with("-")) {
            return nextLine(position);
        }
        position = nextLine(position);
    }
    return mText.size();
}

// ---- The store's file functions ----

std::string GlobalHotlist::Write(HotlistEntry* folder) {
    // The last file's size is a good guess for this one and spares the copies of growing.
    static size_t sLastSize = 0;
    std::string out;
    out.reserve(sLastSize + sLastSize / 8);
    for (SInt16 item = 1; item <= 3; ++item) {
        std::string line;
        (void)GetIndexedString(kHeaderStrings, item, line);
        out += line;
        out += kCR;
    }
    out += "<DL><p>\r";
    AppendFolder(out, GetFolder(folder));
    out += "</DL><p>\r";
    sLastSize = out.size();
    return out;
}

bool GlobalHotlist::Export(HotlistEntry* folder) {
    FileChooser* chooser = GetFileChooser();
    if (chooser == nullptr) return false;
    SaveFileRequest request;
    (void)GetIndexedString(kStoreFileNames, kOldBookmarksItem, request.suggestedName);
    SaveFileAnswer answer;
    if (!chooser->ChooseFileToSave(request, answer)) return false;
    return Save(answer.folder.MakeChild(answer.name), folder) == noErr;
}

OSErr GlobalHotlist::Save(const FSSpec& file, HotlistEntry* folder) {
    return WriteFileAtomically(file, Write(folder), FOUR_CHAR_CODE("TEXT"));
}

namespace {

// The bookmark file Load could not read: kept under a second name before a save replaces it,
// so bookmarks a passing read error hid are not lost.
StoreFileGuard sBookmarksGuard(kStoreNameBookmarks);

// The bookmark file, with a name that ends in ".bak" shortened to the file it backs up.
OSErr FindBookmarkFile(FSSpec& file, bool create) {
    OSErr err = GetPrefsFile(&file, kBookmarksItem, create);
    std::string name = file.GetName();
    if (name.size() > 5 && name.ends_with(".bak")) {
        name.resize(name.size() - 4);
        file.SetName(name);
    }
    return err;
}

}  // namespace

OSErr GlobalHotlist::Save() {
    if (!sDirty) return noErr;
    FSSpec file;
    OSErr err = noErr;
    do {
        err = FindBookmarkFile(file, false);
        if (err == noErr) err = sBookmarksGuard.KeepAsideBeforeSave(file);
        if (err == noErr || err == fnfErr) {
            if (sBackup && FSpExists(file)) {
                // The first save of a run keeps the file as it was as the backup (a file that
                // cannot be read now gives no backup, rather than an empty one over the last).
                FSSpec backup = file;
                backup.SetName(file.GetName() + ".bak");
                std::string bytes;
                err = ReadWholeFile(file, bytes);
                if (err == noErr) err = WriteFileAtomically(backup, bytes, FOUR_CHAR_CODE("TEXT"));
                if (err == noErr) sBackup = 0;
            } else {
                err = noErr;
            }
            if (err == noErr) err = Save(file, nullptr);
            if (err == noErr) err = StorePasswords();
        }
        // Kept dirty otherwise, so the next save or the one at quit tries again; reported once.
    } while (err != noErr && sBookmarksGuard.ShouldTryAgain(file, err));
    sLastSaveError = err;
    if (err != noErr) return err;
    sBookmarksGuard.NoteSaved();
    sDirty = 0;
    return noErr;
}

void GlobalHotlist::Read(std::string_view data, bool import, const unsigned char* sourceName, ImportSave inSave) {
    if (data.empty()) return;
    sMenuChanged = 1;
    sDirty = import ? 1 : 0;
    HotlistEntry* target = MakeRoot();
    if (import && target->firstChild) {
        std::string title;
        (void)GetIndexedString(kInterfaceStrings, kImportedFolderItem, title);
        title += " (";
        if (sourceName && sourceName[0]) {
            title += PStringView(sourceName);
            title += ", ";
        }
        Str255 now;
        DateTimeString(GetDateTime64(), now, false);
        title += PStringView(now);
        title += ")";
        target = Add(nullptr, -1, nullptr, urltext::FromUTF8(title), nullptr, true);
    }
    // Data is read as zero-terminated text, as it always was.
    const std::string_view text = data.substr(0, data.find('\0'));
    std::string converted;
    HotlistFileReader reader(text);
    if (text.starts_with("bplist")) {
        if (BinaryPropertyList::ToXML(data, converted) == noErr) {
            HotlistFileReader plist(converted);
            plist.ReadSafari(target);
        }
    } else if (const size_t doctype = text.find("<!DOCTYPE plist PUBLIC \"");
               doctype != npos && text.substr(doctype + 24).starts_with("-//Apple Computer")) {
        reader.ReadSafari(target);
    } else if (text.starts_with("Opera")) {
        reader.ReadOpera(target);
    } else if (ChromiumBookmarks::IsChromiumBookmarks(text)) {
        if (ChromiumBookmarks::ToHTML(text, converted)) {
            HotlistFileReader html(converted);
            html.ReadHTML(target);
        }
    } else {
        reader.ReadHTML(target);
    }
    if (reader.mMovedPasswords) {
        sDirty = 1;
        StartSaver();
    }
    // Check marks older than the expiry period are cleared.
    const UInt8 unit = Preferences::sHotlistMarkPopup;
    const SInt64 minutes = unit >= 1 && unit <= 5 ? Preferences::Minutes[unit] : Preferences::Minutes[3];
    const SInt64 expiry = SInt64(Preferences::sHotlistMark) * minutes * 60;
    const SInt64 now = GetDateTime64();
    for (HotlistEntry* item = FirstItem(nullptr); item; item = NextItem(sRoot, item))
        if (item->lastUpdate + expiry < now) item->lastResult = kHotlistResultNone;
    AdjustFavorites(nullptr);
    if (import && inSave == kSaveAtOnce) (void)Save();
    if (import && inSave == kSaveLater) StartSaver();
}

void GlobalHotlist::Load() {
    FSSpec file;
    OSErr err = FindBookmarkFile(file, false);
    if (err == fnfErr) {
        FSSpec older;
        if (GetPrefsFile(&older, kOldBookmarksItem, false) == noErr)
            file = older;
        else
            err = FindBookmarkFile(file, true);
    }
    std::string data;
    if (const OSErr readErr = sBookmarksGuard.Read(file, data); readErr != noErr && readErr != fnfErr) {
        // Not a new file: the bookmarks are there but cannot be read now. Nothing is imported
        // over them, and the first save keeps the file under a second name.
        sBackup = 0;
        return;
    }
    if (!data.empty()) {
        Read(data, false, nullptr);
        return;
    }
    // A new or empty file: nothing to back up, and other browsers' bookmarks are offered. They
    // are saved by the autosave or at quit: until then the file stays empty, so a start that
    // ends first imports them again.
    sBackup = 0;
    std::string imported;
    Str255 source = {0};
    if (CopyImportData(imported, source, false)) Read(imported, true, source[0] ? source : nullptr, kSaveLater);
}

bool GlobalHotlist::IsHotlist(const FSSpec& file) {
    std::string data;
    if (ReadWholeFile(file, data) != noErr) return false;
    std::string head = urltext::LowerASCII(std::string_view(data).substr(0, 255));
    for (char& c : head) c = urltext::ToUpperASCII(c);
    return head.find("<!DOCTYPE NETSCAPE-BOOKMARK-FILE") != npos ||
           head.find("<!DOCTYPE PLIST PUBLIC \"-//APPLE COMPUTER") != npos || head.starts_with("OPERA ") ||
           head.starts_with("BPLIST") || ChromiumBookmarks::IsChromiumBookmarks(data);
}
