/*
 * Reads and writes search engines as groups of three neighbouring strings in a list owned
 * elsewhere, so each change reaches that list at once. Engines are known only by their 1-based
 * place, and removing one moves the later ones down. For a search, GetSearchURL fetches the engine
 * with Get, has EncodeQuery convert and escape the text, and fills the URL object from the result.
 */
#include "browser/search/INSearchList.h"

#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/text/UTF.h"

namespace {

constexpr std::string_view kFormEncoding = "application/x-www-form-urlencoded";

std::string Entry(const StringList& inList, UInt16 inIndex) {
    const char* text = inIndex <= inList.Count() ? inList.Get(inIndex) : nullptr;
    std::string value = text ? text : "";
    if (value.size() > 255) value.resize(255);
    return value;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The query in the engine's charset; a lone surrogate, or a character Latin-1 lacks, is "?".
std::string ToCharset(std::u16string_view inText, bool inUTF8) {
    // One pass prepares both charsets. The copy keeps valid surrogate pairs for UTF-8 and gets "?"
    // for lone ones, while latin1 gets a single "?" for a whole pair, as it is one character.
    std::u16string text(inText);
    std::string latin1;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool pair = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
        if (pair) {
            latin1 += '?';
            ++i;
            continue;
        }
        if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) text[i] = u'?';
        // ISO 8859-1 matches the first 256 code points, so U+00E9 becomes the byte E9, while
        // U+20AC becomes "?".
        latin1 += text[i] <= 0xFF ? char(text[i]) : '?';
    }
    return inUTF8 ? UTF16ToUTF8(text) : latin1;
}

}  // namespace

INSearchList::INSearchList() : mEntries(Preferences::sInternetSearch) {}

// Leftover entries are not counted: 7 entries make 2 engines.
UInt16 INSearchList::Count() const { return UInt16(mEntries.Count() / 3); }

bool INSearchList::Get(UInt16 inIndex, SearchEngine& outEngine) const {
    outEngine = SearchEngine{};
    // Only the first of the three entries has to exist, so Get accepts an incomplete last engine
    // that Count leaves out: with 7 entries, engine 3 has a name and two empty strings. The
    // product is taken in 32 bits so that a large index cannot wrap around to a valid entry.
    if (inIndex < 1 || UInt32(inIndex) * 3 - 2 > mEntries.Count()) return false;
    const UInt16 first = UInt16(inIndex * 3 - 2);
    outEngine.name = Entry(mEntries, first);
    outEngine.urlPrefix = Entry(mEntries, UInt16(first + 1));
    outEngine.postPrefix = Entry(mEntries, UInt16(first + 2));
    return true;
}

bool INSearchList::Set(UInt16 inIndex, const SearchEngine& inEngine) {
    if (inIndex < 1 || inIndex > Count()) return false;
    const UInt16 first = UInt16(inIndex * 3 - 2);
    bool replaced = mEntries.Set(first, inEngine.name.c_str());
    // The call stands before the || so that it runs whatever the earlier result was. The answer is
    // true when at least one of the three strings was replaced.
    replaced = mEntries.Set(UInt16(first + 1), inEngine.urlPrefix.c_str()) || replaced;
    replaced = mEntries.Set(UInt16(first + 2), inEngine.postPrefix.c_str()) || replaced;
    return replaced;
}

bool INSearchList::Add(const SearchEngine& inEngine) {
    const UInt16 before = mEntries.Count();
    for (const std::string* part : {&inEngine.name, &inEngine.urlPrefix, &inEngine.postPrefix}) {
        if (!mEntries.Add(part->c_str())) {
            while (mEntries.Count() > before) mEntries.Remove(mEntries.Count());
            return false;
        }
    }
    return true;
}

void INSearchList::Remove(UInt16 inIndex) {
    if (inIndex < 1 || inIndex > Count()) return;
    // Entries go from the last to the first, 6, 5, 4 for engine 2, because each removal moves the
    // later ones down and would shift the numbers still to come.
    for (UInt16 entry = UInt16(inIndex * 3); entry > UInt16(inIndex * 3 - 3); --entry) mEntries.Remove(entry);
}

void INSearchList::RemoveAll() { mEntries.RemoveAll(); }

void INSearchList::Set(const INSearchList& inOther) {
    // The lists are compared, not the objects, since two views can share one list. RemoveAll would
    // then empty the source before it was copied.
    if (&inOther.mEntries == &mEntries) return;
    RemoveAll();
    SearchEngine engine;
    for (UInt16 i = 1; i <= inOther.Count(); ++i)
        if (inOther.Get(i, engine)) Add(engine);
}

char INSearchList::ShortcutOf(std::string_view inName) {
    if (inName.size() > 2 && ((inName[0] == '[' && inName[2] == ']') || (inName[0] == '{' && inName[2] == '}')))
        return inName[1];
    return 0;
}

std::string_view INSearchList::DisplayName(std::string_view inName) {
    // The result points into inName's characters, so the name must outlive it. A space after the
    // shortcut stays: "[g] Web" gives " Web".
    if (inName.size() > 3 && (inName[2] == ']' || inName[2] == '}')) return inName.substr(3);
    return inName;
}

std::string INSearchList::EncodeQuery(std::u16string_view inQuery, bool inUTF8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char byte : ToCharset(inQuery, inUTF8)) {
        // char may be signed; as an unsigned value a byte from 128 up compares correctly and gives
        // valid indexes into kHex.
        const auto b = static_cast<unsigned char>(byte);
        if (b == ' ') {
            out += '+';
        } else if (b < 32 || b >= 127 || b == '&' || b == '+' || b == '%' || b == '"' || b == '\'') {
            // The letter U+00E9 comes out as "%E9" in ISO 8859-1 and as "%C3%A9" in UTF-8.
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += char(b);
        }
    }
    return out;
}

bool INSearchList::GetSearchURL(UInt16 inIndex, CURL& ioURL, std::u16string_view inQuery) const {
    SearchEngine engine;
    // All the reasons to refuse are tested before ioURL is first written.
    if (inQuery.empty() || !Get(inIndex, engine) || engine.urlPrefix.empty()) return false;
    const std::string query = EncodeQuery(inQuery, !engine.name.empty() && engine.name[0] == '{');
    // The POST prefix decides the kind of request. With the prefix "q=" the query "a b" is posted
    // as "q=a+b", and the URL prefix is used unchanged as the address.
    if (engine.postPrefix.empty()) {
        const std::string url = engine.urlPrefix + query;
        ioURL.SetURL(url.c_str(), long(url.size()));
        ioURL.SetPost(nullptr, 0);
    } else {
        ioURL.SetURL(engine.urlPrefix.c_str(), long(engine.urlPrefix.size()));
        const std::string body = engine.postPrefix + query;
        ioURL.SetPost(body.c_str(), long(body.size()));
    }
    ioURL.SetFormEnctype(kFormEncoding.data(), long(kFormEncoding.size()));
    return true;
}
