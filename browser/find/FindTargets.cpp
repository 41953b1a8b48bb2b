/*
 * Dispatches a search by the stored target: the dialog leaves words and target in Preferences, and
 * the search functions read them from there instead of taking them as arguments. A front-window
 * search runs directly on the top window, while an Internet search becomes one or two URLs opened
 * in browser windows. Disk and cache searches first reserve a numbered result file, then share one
 * routine that sets up the progress window and starts its idle work.
 */
#include "browser/find/FindTargets.h"

#include <string>

#include "browser/dialogs/Dialog.h"
#include "browser/find/SearchProgressWindow.h"
#include "browser/search/INSearchList.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Find.h"
#include "foundation/FSSpecList.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/services/FileChooser.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Resources.h"

namespace {

constexpr SInt16 kSearchOnlineAlert = 146;
constexpr SInt16 kFolderPrompt = 601;
constexpr SInt16 kSearchProgressWindow = 148;
constexpr PaneIDT kHistoryWindow = 144, kBookmarkWindow = 133;

// Pascal string to std::string: byte 0 holds the length, so the bytes 3,'c','a','t' give "cat" and
// a length of 0 gives an empty string.
std::string WordsOf(const unsigned char* inText) {
    return std::string(reinterpret_cast<const char*>(inText + 1), inText[0]);
}

// The next result file of this run; false when it cannot be made.
bool NextResultFile(FSSpec& outFile) { return Find::GetSearchResultFile(Find::sSearchResultFileCount++, outFile); }

}  // namespace

void FindTargets::FindDialog() {
    if (Dialog::Find(nullptr) != msg_OK) return;
    switch (Preferences::sSearchTarget) {
        case kSearchFrontWindow: FindAgain(false); break;
        case kSearchFiles: FindOnDisk(); break;
        case kSearchArchiveCD: FindInCT(); break;
        case kSearchInternet: FindInInternet(); break;
        case kSearchCache: FindInWebCache(); break;
        default: break;
    }
}

void FindTargets::FindAgain(bool inAgain) {
    if (Preferences::sSearchTarget != kSearchFrontWindow) return;
    // The cast yields null when no window is open or the top one does not implement FindText, and
    // the command then does nothing.
    if (auto* text = dynamic_cast<FindText*>(WindowTools::GetTop())) (void)text->Search(inAgain);
}

bool FindTargets::IsFindAgainValid() {
    if (Preferences::sSearchTarget != kSearchFrontWindow) return false;
    if (Preferences::sSearchKeyword[0] > 0 && WindowTools::GetTop() != nullptr) return true;
    if (WindowTools::FindWindowByID(kHistoryWindow) || WindowTools::FindWindowByID(kBookmarkWindow))
        return Preferences::sSearchKeywordAND[0] > 0 || Preferences::sSearchKeywordNOT[0] > 0;
    return false;
}

bool FindTargets::GetSearchURL(UInt16 inIndex, CURL& outURL, std::u16string_view inText) {
    return INSearchList().GetSearchURL(inIndex, outURL, inText);
}

void FindTargets::FindInInternet() {
    if (Preferences::sOfflineMode && WindowTools::DoDialog(kSearchOnlineAlert, nullptr) == msg_OK)
        Preferences::GoOffline(0);
    // Read again because the user may have declined the alert; no browser window is opened while
    // the flag is still set.
    if (Preferences::sOfflineMode) return;
    FindInInternet(Preferences::sSearchEngine);
    // The setting is the engine index plus 2, and values up to 2 mean no second engine: 3 searches
    // engine 1 as well.
    if (Preferences::sSearchEngineMore > 2) FindInInternet(UInt16(Preferences::sSearchEngineMore - 2));
}

void FindTargets::FindInInternet(UInt16 inIndex) {
    // Keyword "cat", AND "dog" and NOT "bird" become "cat +dog -bird".
    std::string text = WordsOf(Preferences::sSearchKeyword);
    if (Preferences::sSearchKeywordAND[0] > 0) text += " +" + WordsOf(Preferences::sSearchKeywordAND);
    if (Preferences::sSearchKeywordNOT[0] > 0) text += " -" + WordsOf(Preferences::sSearchKeywordNOT);
    CURL url;
    if (GetSearchURL(inIndex, url, UTF8ToUTF16(text))) (void)BrowserWindow::Open(url, true);
}

void FindTargets::FindOnDisk() {
    FSSpec chosen;
    const bool ask = Preferences::sPaths.Count() == 0;
    if (ask) {
        std::string prompt;
        (void)GetStringResource(kFolderPrompt, prompt);
        FileChooser* chooser = GetFileChooser();
        // Cancelling leaves before NextResultFile, which advances the shared file counter even
        // when it fails.
        if (!chooser || !chooser->ChooseFolder(prompt, chosen)) return;
    }
    FSSpec results;
    if (!NextResultFile(results)) return;
    (void)NewSearchWindow(results, SearchProgressWindow::kSourceFolders, ask ? &chosen : nullptr);
}

void FindTargets::FindInWebCache() {
    FSSpec results;
    if (!NextResultFile(results)) return;
    (void)NewSearchWindow(results, SearchProgressWindow::kSourceCache, nullptr);
}

// inFolder may point to a caller's local, as in FindOnDisk, so it is valid only during this call.
SearchProgressWindow* FindTargets::NewSearchWindow(const FSSpec& inResultFile, SInt16 inSource,
                                                   const FSSpec* inFolder) {
    auto* window = dynamic_cast<SearchProgressWindow*>(WindowTools::Open(kSearchProgressWindow, nullptr));
    if (!window) return nullptr;
    window->SetSource(inSource, inFolder);
    window->SetResultFile(inResultFile);
    // Comes last, so the source and result file are set before idling begins.
    window->StartIdling();
    return window;
}
