/*
 * Splits the search strings of the settings into words, looks for them in texts and writes the
 * HTML pages that list results. The searches go through GetKeyword, which cuts one word at a time;
 * UTF-16 text is then searched by UnicodeText and 8-bit text by WordSearch. Result pages live in a
 * map of open streams keyed by a small reference number: OpenResultFile enters a stream and writes
 * the head, WriteResult appends by reference, and CloseResultFile writes the end and drops the
 * stream. Finalize deletes the numbered files counted in sSearchResultFileCount.
 */
#include "document/controller/Find.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "foundation/StoreFiles.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/framework/LException.h"
#include "platform/framework/LFileStream.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Resources.h"

namespace {

constexpr SInt16 kResultStrings = 502;

std::vector<std::string> Words(const unsigned char* inList) {
    std::vector<std::string> out;
    std::string keyword;
    // Starts at 1 because byte 0 holds the length; GetKeyword moves index on by reference.
    for (int index = 1; Find::GetKeyword(inList, index, keyword) > 0;) out.push_back(keyword);
    return out;
}

// The keywords of the settings in UTF-16 (the settings hold them in the system encoding).
std::vector<std::u16string> Keywords() {
    std::vector<std::u16string> out;
    for (const std::string& word : Words(Preferences::sSearchKeyword)) out.push_back(UTF8ToUTF16(word));
    return out;
}

// The first occurrence of a keyword in text[start, length); -1 when none.
long Occurrence(const UniChar* text, long length, long start, const std::u16string& keyword) {
    if (start >= length || keyword.empty()) return -1;
    const long at = UnicodeText::Contains(
        text + start, length - start, reinterpret_cast<const UniChar*>(keyword.c_str()), Preferences::sSearchCase == 0);
    // The hit is counted from text + start, so start is added to make it an offset in the whole
    // text.
    return at < 0 ? -1 : start + at;
}

// ASCII case folding, as the 8-bit searches compare.
const std::array<unsigned char, 256>& FoldTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = (i >= 'A' && i <= 'Z') ? (unsigned char)(i + 32) : (unsigned char)i;
        return t;
    }();
    return table;
}

// One word to look for in 8-bit texts: a Horspool search, folded without exact case. Files
// read whole are long, so the skip table pays for itself at once.
class WordSearch {
public:
    // The word is folded once here, so that In has to fold the text only. In keeps no state
    // between calls, and one object can search many texts.
    WordSearch(std::string_view inWord, bool inExactCase) : mWord(inWord), mExact(inExactCase) {
        const auto& fold = FoldTable();
        if (!mExact)
            for (char& c : mWord) c = char(fold[static_cast<unsigned char>(c)]);
        // A byte that does not occur in the word lets the search jump by the word's whole length.
        mSkip.fill(mWord.size());
        // The last byte is left out, which keeps each skip at 1 or more; a skip of 0 would make In
        // loop forever. A byte that occurs twice keeps the smaller distance. For "abca" the skips
        // are a 3, b 2, c 1 and 4 for the rest.
        for (size_t i = 0; i + 1 < mWord.size(); ++i) {
            const auto c = static_cast<unsigned char>(mWord[i]);
            mSkip[c] = mWord.size() - 1 - i;
            // In looks skips up by the raw text byte, not the folded one, so the capital needs the
            // same entry as its small letter.
            if (!mExact && c >= 'a' && c <= 'z') mSkip[c - 32] = mSkip[c];
        }
    }
    // The offset of the first occurrence in text[0, length), -1 when none.
    long In(const char* inText, size_t inLength) const {
        const size_t n = mWord.size();
        // An empty word counts as found at offset 0; a text shorter than the word cannot hold it.
        if (n == 0 || inLength < n) return n == 0 ? 0 : -1;
        const auto& fold = FoldTable();
        const auto* text = reinterpret_cast<const unsigned char*>(inText);
        const auto* word = reinterpret_cast<const unsigned char*>(mWord.data());
        const unsigned char last = word[n - 1];
        // The text byte under the word's last byte is tested first and also decides the jump.
        // Looking for "abca" in "xxabca", offset 0 has b there, which skips 2; at offset 2 the
        // last byte is a, the rest agrees, and 2 is returned.
        for (size_t at = 0; at + n <= inLength;) {
            const unsigned char c = text[at + n - 1];
            if ((mExact ? c : fold[c]) == last) {
                size_t i = 0;
                if (mExact) {
                    if (std::memcmp(text + at, word, n - 1) == 0) return long(at);
                } else {
                    while (i + 1 < n && fold[text[at + i]] == word[i]) ++i;
                    // The last byte has matched already, so reaching n - 1 is a full match; a word
                    // of one byte gets here at once.
                    if (i + 1 >= n) return long(at);
                }
            }
            at += mSkip[c];
        }
        return -1;
    }
    size_t Size() const { return mWord.size(); }

private:
    std::string mWord;
    bool mExact;
    std::array<size_t, 256> mSkip{};
};

// An empty list gives true, so an empty AND string rules nothing out.
bool AllOf(std::string_view inText, const std::vector<std::string>& inWords, bool inExact) {
    for (const std::string& word : inWords)
        if (WordSearch(word, inExact).In(inText.data(), inText.size()) < 0) return false;
    return true;
}

// An empty list gives false, which is why KeyMatch tests for missing keywords itself.
bool AnyOf(std::string_view inText, const std::vector<std::string>& inWords, bool inExact) {
    for (const std::string& word : inWords)
        if (WordSearch(word, inExact).In(inText.data(), inText.size()) >= 0) return true;
    return false;
}

// Open result files by the reference handed out.
std::map<SInt16, std::unique_ptr<LFileStream>>& ResultFiles() {
    static std::map<SInt16, std::unique_ptr<LFileStream>> files;
    return files;
}

std::string ResultString(SInt16 inItem) {
    std::string text;
    GetIndexedString(kResultStrings, inItem, text);
    return text;
}

std::string PString(const unsigned char* inText) {
    return inText ? std::string(reinterpret_cast<const char*>(inText + 1), inText[0]) : std::string();
}

}  // namespace

bool FindText::Search(bool) {
    SysBeep(1);
    return false;
}

SInt32 Find::sSearchResultFileCount = 0;

// Quotes count only as the first character of a keyword, so don't is one word. For the string foo
// "bar baz" the calls give foo and leave index at 4, then bar baz with index 14, then 0. A null
// string is treated as an empty one.
int Find::GetKeyword(const unsigned char* keywords, int& index, std::string& keyword) {
    keyword.clear();
    const int length = keywords != nullptr ? keywords[0] : 0;
    int i = index < 1 ? 1 : index;
    while (i <= length && keywords[i] == ' ') ++i;
    if (i > length) {
        index = i;
        return 0;
    }
    const unsigned char quote = keywords[i];
    if (quote == '"' || quote == '\'') {
        ++i;
        while (i <= length && keywords[i] != quote) keyword.push_back(char(keywords[i++]));
        if (i <= length) ++i;  // past the closing quote
    } else {
        while (i <= length && keywords[i] != ' ') keyword.push_back(char(keywords[i++]));
    }
    index = i;
    return int(keyword.size());
}

bool Find::FindNext(const UniChar* text, long length, long start, long& position, long& hitLength) {
    if (text == nullptr || start < 0) return false;
    bool found = false;
    for (const std::u16string& keyword : Keywords()) {
        const long at = Occurrence(text, length, start, keyword);
        // Strictly less, so on a tie the keyword listed first keeps the hit, even if a later one
        // is longer.
        if (at >= 0 && (!found || at < position)) {
            position = at;
            // Counted in UTF-16 units here, in bytes in the 8-bit version.
            hitLength = long(keyword.size());
            found = true;
        }
    }
    return found;
}

bool Find::FindNext(const char* text, long length, long start, long& position, long& hitLength) {
    // A start at or past the end has to be turned away here: length - start is cast to size_t
    // below, and a negative difference would become a huge length.
    if (text == nullptr || start < 0 || start >= length) return false;
    bool found = false;
    for (const std::string& keyword : Words(Preferences::sSearchKeyword)) {
        const long at = WordSearch(keyword, Preferences::sSearchCase != 0).In(text + start, size_t(length - start));
        if (at >= 0 && (!found || start + at < position)) {
            position = start + at;
            hitLength = long(keyword.size());
            found = true;
        }
    }
    return found;
}

bool Find::FindPrev(const UniChar* text, long length, long start, long& position, long& hitLength) {
    if (text == nullptr || start < 0) return false;
    bool found = false;
    for (const std::u16string& keyword : Keywords()) {
        // Walks forward through each hit and keeps the last one. Going on from at + 1 rather than
        // past the hit also finds overlapping ones: "aa" in "aaaa" is met at 0, 1 and 2, and 2
        // wins. The cost grows with the number of hits after start.
        for (long at = Occurrence(text, length, start, keyword); at >= 0;
             at = Occurrence(text, length, at + 1, keyword)) {
            if (!found || at > position) {
                position = at;
                hitLength = long(keyword.size());
                found = true;
            }
        }
    }
    return found;
}

bool Find::ContainsKeywords(const unsigned char* text) {
    if (text == nullptr) return false;
    long position = 0, length = 0;
    return FindNext(reinterpret_cast<const char*>(text + 1), text[0], 0, position, length);
}

// Words match anywhere, also inside longer ones: cat is found in concatenate. With keywords "red
// blue", AND "cat" and NOT "dog", the text "blue cat" matches, "cat" fails for want of a keyword,
// and "blue cat dog" fails on NOT.
bool Find::KeyMatch(std::string_view text, const unsigned char* inKeywords, const unsigned char* inAND,
                    const unsigned char* inNOT, bool inExactCase) {
    if (!AllOf(text, Words(inAND), inExactCase)) return false;
    for (const std::string& word : Words(inNOT))
        if (WordSearch(word, inExactCase).In(text.data(), text.size()) >= 0) return false;
    const std::vector<std::string> keywords = Words(inKeywords);
    return keywords.empty() || AnyOf(text, keywords, inExactCase);
}

bool Find::KeyMatch(const char* text, const unsigned char* inKeywords, const unsigned char* inAND,
                    const unsigned char* inNOT, bool inExactCase) {
    // A null text is matched as an empty one, which passes only when the AND string and the
    // keywords hold no words.
    return KeyMatch(std::string_view(text ? text : ""), inKeywords, inAND, inNOT, inExactCase);
}

std::string Find::GetKeyString() {
    std::string text = PString(Preferences::sSearchKeyword);
    if (Preferences::sSearchKeywordAND[0] > 0) text += " " + PString(Preferences::sSearchKeywordAND);
    if (Preferences::sSearchKeywordNOT[0] > 0) text += " \u00AC[" + PString(Preferences::sSearchKeywordNOT) + "]";
    return text;
}

void Find::GetKeyString(Str255 outText) {
    const std::string text = GetKeyString();
    // text[length] is the first byte left out. While it continues a UTF-8 character, the cut moves
    // back to that character's start: with a two-byte character at 254 and 255, the length drops
    // from 255 to 254.
    size_t length = std::min<size_t>(text.size(), 255);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    outText[0] = static_cast<unsigned char>(length);
    std::memcpy(outText + 1, text.data(), length);
}

// --- Result pages ---

bool Find::GetSearchResultFile(SInt32 inNumber, FSSpec& outFile) {
    FSSpec folder;
    if (FindProfileFolder(ProfileFolder::Temporary, true, &folder) != noErr) return false;
    std::string base;
    // A missing or empty name string falls back to a fixed one, so number 3 becomes
    // search-results3.html.
    if (!GetIndexedString(kStoreFileNames, kSearchResultsItem, base) || base.empty()) base = "search-results";
    const std::string name = base + std::to_string(inNumber) + ".html";
    if (FSMakeFSSpec(folder, name, &outFile) == noErr) return true;
    return FSpCreate(&outFile, kTolmCreator, FOUR_CHAR_CODE("TEXT"), smSystemScript) == noErr;
}

void Find::RemoveSearchResultFile(SInt32 inNumber) {
    FSSpec file;
    // The lookup creates a file that is missing, so this may make an empty one just to delete it.
    if (GetSearchResultFile(inNumber, file)) (void)FSpDelete(&file);
}

void Find::Finalize() {
    for (SInt32 i = 0; i < sSearchResultFileCount; ++i) RemoveSearchResultFile(i);
    sSearchResultFileCount = 0;
}

// Failures while creating, opening or emptying the file end as 0, which is never a valid reference
// because numbering starts at 1.
SInt16 Find::OpenResultFile(const FSSpec& inFile) {
    auto stream = std::make_unique<LFileStream>(inFile);
    try {
        if (!FSpExists(inFile)) stream->CreateNewDataFile(kTolmCreator, FOUR_CHAR_CODE("TEXT"), smSystemScript);
        stream->OpenDataFork(fsWrPerm);
        // A file left from an earlier search would otherwise keep its old tail behind a shorter
        // new page.
        stream->SetLength(0);
    } catch (const LException&) {
        return 0;
    }
    auto& files = ResultFiles();
    // Takes the lowest free number: with 1 and 3 open, the next is 2. References are thus reused
    // after closing.
    SInt16 ref = 1;
    while (files.count(ref)) ++ref;
    // The stream must be in the map before the head is written, since WriteResult finds it there
    // by reference.
    files[ref] = std::move(stream);
    WriteResult(ref, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r<!--Tolm-->\r");
    for (SInt16 item : {3, 4, 16}) WriteResultItem(ref, item);
    // The user's search words go into HTML, so a < among them must not start a tag.
    WriteResult(ref, EscapeHTML(GetKeyString()));
    WriteResultItem(ref, 17);
    return ref;
}

void Find::CloseResultFile(SInt16 inFileRef) {
    auto& files = ResultFiles();
    auto it = files.find(inFileRef);
    if (it == files.end()) return;
    // Written while the entry still exists; after the erase the reference leads nowhere.
    WriteResultItem(inFileRef, 5);
    files.erase(it);  // closes the file
}

void Find::WriteResultItem(SInt16 inFileRef, SInt16 inItem) { WriteResult(inFileRef, ResultString(inItem)); }

void Find::WriteResult(SInt16 inFileRef, std::string_view inText) {
    auto& files = ResultFiles();
    auto it = files.find(inFileRef);
    // An unknown reference, such as the 0 of a failed open, is ignored, so callers can go on
    // writing without a check.
    if (it == files.end() || inText.empty()) return;
    SInt64 count = SInt64(inText.size());
    (void)it->second->PutBytes(inText.data(), count);  // write errors leave the page short, nothing more
}

std::string Find::EscapeHTML(std::string_view inText) {
    std::string out;
    out.reserve(inText.size());
    // Each input character is looked at once, so the & of a replacement is not escaped again.
    // Bytes beyond ASCII pass unchanged, which keeps UTF-8 text whole.
    for (char c : inText) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}
