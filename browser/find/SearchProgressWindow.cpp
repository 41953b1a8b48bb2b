/*
 * Runs a keyword search over files in small steps and collects the matches in a result page.
 * SetSource and SetResultFile prepare it; then SpendTime calls SearchCache or SearchPath, which
 * handle one cache entry or folder item per pass, so the program can answer events between files.
 * Both hand a candidate to SearchInFile, which tests the whole text and writes through mResultRef.
 * While that reference is zero there is no page to write to, and the search ends at once. Stop is
 * the common way out, for the button as for a finished search.
 */
#include "browser/find/SearchProgressWindow.h"

#include <algorithm>
#include <cstring>

#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Find.h"
#include "foundation/AsciiCase.h"
#include "foundation/FSSpecList.h"
#include "foundation/settings/Preferences.h"
#include "net/store/GlobalCache.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LControl.h"
#include "platform/views/URegistrar.h"

namespace {

constexpr SInt16 kInterfaceTexts = 129, kCacheSearchTitle = 15;
constexpr UInt32 kStatusPause = 12;  // ticks between redraws of the status pane
constexpr MessageT msg_StopSearch = 901;

// The offset of the first occurrence at or after inFrom, ASCII case folded; npos when none.
size_t FindFolded(std::string_view inText, std::string_view inWord, size_t inFrom) {
    if (inWord.empty() || inText.size() < inWord.size()) return std::string_view::npos;
    for (size_t at = inFrom; at + inWord.size() <= inText.size(); ++at) {
        // Jumps to the next byte that equals the word's first letter in either case, so the full
        // comparison runs at few places. In "ab<TITLE>" a search for "<title>" goes from 0
        // straight to 2.
        at = inText.find_first_of(std::string{char(std::tolower(static_cast<unsigned char>(inWord[0]))),
                                              char(std::toupper(static_cast<unsigned char>(inWord[0])))},
                                  at);
        if (at == std::string_view::npos || at + inWord.size() > inText.size()) return std::string_view::npos;
        if (AsciiStartsWith(inText.substr(at), inWord)) return at;
    }
    return std::string_view::npos;
}

// A folder's own path with a final slash, so that "/a/b" is not taken as inside "/a/bc".
std::string FolderPrefix(const FSSpec& inFolder) {
    std::string path = inFolder.GetPath();
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// Files the search reads: plain text by their type, or files without one (most here).
bool IsSearchedFileType(OSType inType) {
    return inType == 0 || inType == FOUR_CHAR_CODE("TEXT") || inType == FOUR_CHAR_CODE("????");
}

}  // namespace

SearchProgressWindow::~SearchProgressWindow() {
    // Closed before its end (the window's close box, quitting): the page is finished unshown.
    if (mResultRef != 0) Find::CloseResultFile(mResultRef);
}

LPane* SearchProgressWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return URegistrar::MakeWindow<SearchProgressWindow>(inData, inCommander, 148);
}

void SearchProgressWindow::FinishCreateSelf() {
    LWindow::FinishCreateSelf();
    if (auto* stop = dynamic_cast<LControl*>(FindPaneByID(kStopButton))) stop->AddListener(this);
    std::memcpy(mKeywords, Preferences::sSearchKeyword, sizeof(Str255));
    std::memcpy(mKeywordsAND, Preferences::sSearchKeywordAND, sizeof(Str255));
    std::memcpy(mKeywordsNOT, Preferences::sSearchKeywordNOT, sizeof(Str255));
    mExactCase = Preferences::sSearchCase != 0;
    WindowTools::SetText(this, kDescriptionPane, Find::GetKeyString());
}

void SearchProgressWindow::SetSource(SInt16 inSource, const FSSpec* inFolder) {
    mSource = inSource;
    if (inSource == kSourceCache) {
        std::string title;
        if (GetIndexedString(kInterfaceTexts, kCacheSearchTitle, title) && !title.empty()) SetDescriptor(title);
        return;
    }
    mFolders.clear();
    if (inFolder) {
        mFolders.push_back(*inFolder);
        return;
    }
    // Each folder once, and none that lies inside another listed folder.
    std::vector<FSSpec> listed;
    for (UInt16 i = 1; i <= Preferences::sPaths.Count(); ++i)
        if (const FSSpec* folder = Preferences::sPaths.Get(i)) listed.push_back(*folder);
    // Of equal paths the first stays (j < i). With "/a", "/a/b" and "/a" listed, the first is
    // kept, the second is dropped because its prefix begins with "/a/", and the third because the
    // same prefix stands at a lower index. Otherwise files would be searched twice.
    for (size_t i = 0; i < listed.size(); ++i) {
        const std::string prefix = FolderPrefix(listed[i]);
        bool skip = false;
        for (size_t j = 0; j < listed.size() && !skip; ++j) {
            const std::string other = FolderPrefix(listed[j]);
            skip =
                other == prefix ? j < i : (prefix.size() > other.size() && prefix.compare(0, other.size(), other) == 0);
        }
        if (!skip) mFolders.push_back(listed[i]);
    }
}

void SearchProgressWindow::SetResultFile(const FSSpec& inFile) {
    mResultFile = inFile;
    mResultRef = Find::OpenResultFile(inFile);
}

void SearchProgressWindow::SetStatus(std::string_view inText) {
    WindowTools::SetText(this, kStatusPane, std::string(inText));
    if (mStatusTime == 0) {
        if (LPane* pane = FindPaneByID(kStatusPane)) pane->Refresh();
        mStatusTime = 1;
    }
}

void SearchProgressWindow::ListenToMessage(MessageT inMessage, void*) {
    if (inMessage == msg_StopSearch) Stop();
}

void SearchProgressWindow::SpendTime(const EventRecord& inMacEvent) {
    bool done = true;
    if (mSource == kSourceCache)
        done = SearchCache();
    else if (mSource == kSourceFolders)
        done = SearchPath();
    // mStatusTime has three meanings: 0 lets SetStatus ask for a redraw, 1 says it has just done
    // so, and a larger value is the tick noted for that redraw. A tick of 0 or 1 is stored as 2 to
    // keep it apart from the markers. Noted at tick 100, the gate is still shut at 112 (12 is not
    // more than 12) and opens at 113.
    if (mStatusTime == 1)
        mStatusTime = inMacEvent.when > 1 ? inMacEvent.when : 2;
    else if (mStatusTime != 0 && inMacEvent.when - mStatusTime > kStatusPause)
        mStatusTime = 0;
    if (done) Stop();
}

bool SearchProgressWindow::SearchCache() {
    if (mResultRef == 0 || mCacheIndex >= GlobalCache::Count(0)) return true;
    void* entry = GlobalCache::GetFileByIndex(mCacheIndex++, 1, 0);
    FSSpec file;
    if (!entry || !GlobalCache::GetFSSpec(entry, file)) return true;
    // A body still in a content encoding (kept compressed by an earlier version, or in one the
    // fetch does not decode) is not the page's text.
    if (const char* encoding = GlobalCache::GetContentEncoding(entry); encoding != nullptr && *encoding != 0)
        return false;
    const char* url = GlobalCache::GetURL(entry);
    const char* type = GlobalCache::GetContentType(entry);
    if (type && *type) {
        if (!AsciiStartsWith(type, "text/html") && !AsciiStartsWith(type, "text/plain")) return false;
    } else {
        FInfo info;
        // Without a content type the file's own type decides. If that cannot be read, the file is
        // searched all the same, whereas SearchInFolder leaves such a file out.
        if (FSpGetFInfo(&file, &info) == noErr && !IsSearchedFileType(info.fdType)) return false;
    }
    SearchInFile(file, url ? url : "");
    return false;
}

bool SearchProgressWindow::SearchPath() {
    if (mResultRef == 0 || mFolders.empty()) return true;
    if (!SearchInFolder(mFolders.front())) {
        // A finished folder leaves the queue and the per-folder state goes back to its start, so
        // the next pass reads the names of the new front folder. Subfolders wait at the back, so
        // the walk goes level by level.
        mFolderItem = 1;
        mFolderRead = false;
        mFolderItems.clear();
        mFolders.pop_front();
    }
    return false;
}

bool SearchProgressWindow::SearchInFolder(const FSSpec& inFolder) {
    if (!mFolderRead) {
        // A folder that cannot be read counts as finished.
        if (FSpGetFolderItems(inFolder, mFolderItems) != noErr) mFolderItems.clear();
        mFolderRead = true;
    }
    if (mFolderItem < 1 || size_t(mFolderItem) > mFolderItems.size()) return false;
    FSSpec item;
    const std::string& name = mFolderItems[size_t(mFolderItem - 1)];
    // Counted up before the checks that can return early: an item that fails one is passed over,
    // not tried again for ever. The number starts at 1, so name n sits at n - 1.
    ++mFolderItem;
    if (FSMakeFSSpec(inFolder, name, &item) != noErr) return true;
    // Links are not followed: a link to a folder above would search for ever.
    FSSpec resolved = item;
    Boolean isFolder = false, wasAlias = false;
    if (ResolveAliasFile(&resolved, true, &isFolder, &wasAlias) != noErr || wasAlias) return true;
    if (isFolder) {
        // inFolder refers to the front of this same deque. Adding at the back of a std::deque
        // leaves references to its elements valid, which a std::vector would not promise.
        mFolders.push_back(item);
        return true;
    }
    FInfo info;
    if (FSpGetFInfo(&item, &info) == noErr && IsSearchedFileType(info.fdType)) SearchInFile(item, CURL(item).GetURL());
    return true;
}

// In "<title> Hi</title>x" open is 0 and close is 10; start moves from 7 to 8, so the title is
// "Hi", and the text for the excerpt starts at 18. Without both tags the address is returned and
// the text starts at 0.
std::string SearchProgressWindow::TitleOf(std::string_view inText, std::string_view inAddress, size_t& outTextStart) {
    outTextStart = 0;
    const size_t open = FindFolded(inText, "<title>", 0);
    const size_t close = open == std::string_view::npos ? open : FindFolded(inText, "</title>", open + 7);
    if (close == std::string_view::npos) return std::string(inAddress);
    size_t start = open + 7;
    while (start < close && IsHTMLSpace(inText[start])) ++start;
    outTextStart = close + 8;
    return std::string(inText.substr(start, close - start));
}

// Steps over tags while copying; for a script or style element it first moves to the end tag, then
// to the '>' after it. lastWhite is kept across tags, so "a <b> c" becomes "a c" with one space.
std::string SearchProgressWindow::ExcerptOf(std::string_view inText, size_t inStart) {
    std::string excerpt;
    bool lastWhite = false;
    for (size_t i = inStart; i < inText.size() && excerpt.size() < kExcerptLength;) {
        const char c = inText[i];
        if (c == '<') {
            const std::string_view rest = inText.substr(i);
            if (AsciiStartsWith(rest, "<script"))
                i = inText.find("</script", i + 7);
            else if (AsciiStartsWith(rest, "<style"))
                i = inText.find("</style", i + 6);
            if (i != std::string_view::npos) i = inText.find('>', i);
            if (i == std::string_view::npos) break;  // a tag left open ends the text
            ++i;
            continue;
        }
        const bool white = IsHTMLSpace(c);
        if (!white || !lastWhite) excerpt += c;
        lastWhite = white;
        ++i;
    }
    // Not cut inside a character: a last character missing some of its bytes goes.
    if (excerpt.size() >= kExcerptLength) {
        // Steps back over UTF-8 continuation bytes to the last lead byte, whose value tells how
        // many bytes the character needs. If byte 250 is 0xC3, it wants 2 bytes but has 250 - 249
        // = 1, so the excerpt is cut to 249.
        size_t lead = excerpt.size();
        while (lead > 0 && (static_cast<unsigned char>(excerpt[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            const auto first = static_cast<unsigned char>(excerpt[lead - 1]);
            const size_t wanted = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (excerpt.size() - (lead - 1) < wanted) excerpt.resize(lead - 1);
        }
    }
    return excerpt;
}

void SearchProgressWindow::SearchInFile(const FSSpec& inFile, std::string_view inAddress) {
    SetStatus(inAddress.substr(0, 255));
    std::string text;
    if (ReadWholeFile(inFile, text) != noErr || text.empty()) return;
    if (!Find::KeyMatch(std::string_view(text), mKeywords, mKeywordsAND, mKeywordsNOT, mExactCase)) return;
    size_t textStart = 0;
    const std::string title = TitleOf(text, inAddress, textStart);
    const std::string excerpt = ExcerptOf(text, textStart);
    // Item 7 goes in once, before the first match. Stop then completes the page with item 8, or
    // with item 6 when nothing matched.
    if (!mAnyHit) {
        Find::WriteResultItem(mResultRef, 7);
        mAnyHit = true;
    }
    Find::WriteResultItem(mResultRef, 9);
    Find::WriteResult(mResultRef, Find::EscapeHTML(inAddress));
    Find::WriteResultItem(mResultRef, 10);
    Find::WriteResult(mResultRef, Find::EscapeHTML(title));
    Find::WriteResultItem(mResultRef, 11);
    Find::WriteResultItem(mResultRef, 12);
    Find::WriteResult(mResultRef, Find::EscapeHTML(excerpt));
    Find::WriteResultItem(mResultRef, 13);
}

void SearchProgressWindow::Stop() {
    if (mStopped) return;
    mStopped = true;
    StopIdling();
    if (mResultRef != 0) {
        Find::WriteResultItem(mResultRef, mAnyHit ? 8 : 6);
        // Closed before the browser opens it, so that the page is complete by then. The zero tells
        // the destructor that there is nothing left to close.
        Find::CloseResultFile(mResultRef);
        mResultRef = 0;
        (void)BrowserWindow::Open(CURL(mResultFile), true);
    }
    DoClose();
}
