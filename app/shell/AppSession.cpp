// The window session: the open browser windows, back to front, with their tabs and each tab's
// page, handed to the session file and rebuilt from it.

#include <ctime>

#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/controller/HistoryDocument.h"
#include "foundation/DateTools.h"
#include "foundation/StoreFileGuard.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/WindowSession.h"
#include "platform/services/FileChooser.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LWindow.h"

// Set by the first call to restore the program's own session, even when the setting is off or
// nothing comes back, so that session is restored at most once a run.
bool CPPStarterApp::sSessionRestored = false;

namespace {

constexpr CommandT kTakeToolbarIcons = 9989;

// Copies a history entry, its forms and, by calling itself, its child entries into plain data.
// EntryOf does the reverse; a field added to one has to be added to the other or it is lost on the
// way.
SessionPage PageOf(HistoryDocument& inEntry) {
    SessionPage page;
    const char* url = inEntry.GetURL().GetURL();
    page.url = url ? url : "";
    page.scrollX = inEntry.mScrollX;
    page.scrollY = inEntry.mScrollY;
    // An empty referrer counts as none, so EntryOf leaves the new entry's referrer unset.
    if (const char* referrer = inEntry.GetReferer(); referrer && *referrer) page.referrer = referrer;
    if (const FSSpec* archive = inEntry.GetWebArchive()) page.webArchive = *archive;
    for (SInt16 i = 1; i <= inEntry.CountForms(); ++i)
        if (std::unique_ptr<HistoryForm> form = inEntry.GetForm(i)) page.forms.push_back(form->GetFlatData());
    for (SInt16 i = 1; i <= inEntry.CountChildren(); ++i)
        if (HistoryDocument* child = inEntry.GetChildPtr(i)) page.children.push_back(PageOf(*child));
    return page;
}

std::unique_ptr<HistoryDocument> EntryOf(const SessionPage& inPage) {
    auto entry = std::make_unique<HistoryDocument>();
    entry->SetURL(inPage.url.c_str());
    if (inPage.referrer) entry->SetReferer(inPage.referrer->c_str(), -1);
    entry->mScrollX = inPage.scrollX;
    entry->mScrollY = inPage.scrollY;
    if (inPage.webArchive) entry->SetWebArchive(&*inPage.webArchive);
    for (const std::string& flat : inPage.forms) {
        auto form = std::make_unique<HistoryForm>();
        form->SetFlatData(flat);
        entry->AddForm(std::move(form));
    }
    for (const SessionPage& child : inPage.children) entry->AddChild(EntryOf(child));
    return entry;
}

}  // namespace

// Only browser windows are taken, even those with no page to keep. The walk starts at the back
// because RestoreAllWindows opens windows in the saved order, so the front one is opened last.
std::vector<SessionWindow> CPPStarterApp::CollectWindows() {
    std::vector<SessionWindow> windows;
    const std::vector<LWindow*>& list = LWindow::GetWindowList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {  // back to front
        auto* browser = dynamic_cast<BrowserWindow*>(*it);
        if (!browser) continue;
        SessionWindow window;
        // Tabs count from 1 and 0 means none. A negative index is raised to 0 first, since -1 as a
        // UInt32 would be 4294967295.
        window.currentTab = UInt32(std::max(browser->GetCurrentIndex(), 0));
        SInt16 left = 0, top = 0, width = 0, height = 0;
        WindowTools::GetWindSize(browser, left, top, width, height);
        // Edges, not sizes: a window at left 10, top 20, 300 wide and 200 high is kept as top 20,
        // left 10, bottom 220, right 310.
        window.bounds = WindowBounds{top, left, SInt16(top + height), SInt16(left + width)};
        for (int i = 1; i <= browser->CountTabs(); ++i) {
            BrowserArea* area = browser->GetTab(i);
            Document* document = area ? area->GetDocument() : nullptr;
            // The page as it is now, where it is scrolled to; an empty tab is not kept.
            if (document && document->GetHistoryEntry()) window.pages.push_back(PageOf(*document->GetHistory(false)));
        }
        windows.push_back(std::move(window));
    }
    return windows;
}

// Null stands for the program's own session file, saved after page loads, before the last browser
// window closes and at quit, and subject to the setting. A given file is written whatever the
// setting says.
void CPPStarterApp::SaveAllWindows(const FSSpec* inFile) {
    // Without the setting, the session at quit is empty: the next start restores nothing.
    std::vector<SessionWindow> windows;
    if (inFile || Preferences::sSaveAllWindows) windows = CollectWindows();
    // With no browser window left, the session saved as the last one closed stands.
    if (!inFile && Preferences::sSaveAllWindows && windows.empty()) return;
    // The session file's own failures are reported by the store; a file of the user's is told here.
    if (const OSErr err = SaveWindowSession(windows, inFile); err != noErr && inFile) {
        StoreReport report;
        report.store = kStoreNameWindowSession;
        report.path = inFile->GetPath();
        report.error = err;
        (void)ReportStoreProblem(report);
    }
}

void CPPStarterApp::SaveWindows() {
    FileChooser* chooser = GetFileChooser();
    if (!chooser) return;
    // A Pascal string: byte 0 holds the length and the text starts at byte 1. An empty result
    // falls back to "Session".
    Str255 item = {0};
    GetIndString(item, kInterfaceStrings, 77);
    std::string name = item[0] ? std::string(reinterpret_cast<const char*>(item + 1), item[0]) : "Session";
    unsigned char when[256] = {0};
    MacDateToString(SInt64(std::time(nullptr)), when, true);
    name += " " + std::string(reinterpret_cast<const char*>(when + 1), when[0]);
    // A file name holds no folder separator.
    for (char& c : name)
        if (c == '/') c = '-';
    SaveFileRequest request;
    request.suggestedName = name;
    SaveFileAnswer answer;
    if (!chooser->ChooseFileToSave(request, answer)) return;
    // The user may have changed the suggested name, so it is tested again: a separator, as in a/b,
    // would lead out of the chosen folder.
    if (answer.name.empty() || answer.name.find('/') != std::string::npos) return;
    const FSSpec file(answer.folder.GetPath() + "/" + answer.name);
    SaveAllWindows(&file);
}

// True only when a window was opened; otherwise StartUp goes on to the start page. inReplace has
// an effect only with a file.
bool CPPStarterApp::RestoreAllWindows(const FSSpec* inFile, bool inReplace) {
    if (!inFile) {
        if (sSessionRestored) return false;
        sSessionRestored = true;
        if (!Preferences::sSaveAllWindows) return false;
    } else if (inReplace) {
        // Closing a window changes the list being walked, so the browser windows are gathered
        // first and closed afterwards.
        std::vector<LWindow*> browsers;
        for (LWindow* window : LWindow::GetWindowList())
            if (window->GetPaneID() == BrowserWindow::kWindowID) browsers.push_back(window);
        for (LWindow* window : browsers) window->DoClose();
    }
    std::vector<SessionWindow> windows;
    // A failed read is only logged; if no windows were read, the loop does nothing and the answer
    // is false.
    if (LoadWindowSession(windows, inFile) != noErr) DebugMessage("The window session could not be read.\n");
    bool restored = false;
    for (const SessionWindow& saved : windows) {
        if (saved.pages.empty() && !saved.bounds) continue;
        auto* window = dynamic_cast<BrowserWindow*>(WindowTools::Open(BrowserWindow::kWindowID, this));
        if (!window) continue;  // its pages go with it
        restored = true;
        window->ProcessCommand(kTakeToolbarIcons, nullptr);
        if (saved.bounds) {
            const WindowBounds& b = *saved.bounds;
            WindowTools::ResizeForScreen(window, b.left, b.top, SInt16(b.right - b.left), SInt16(b.bottom - b.top));
        }
        bool first = true;
        for (const SessionPage& page : saved.pages) {
            // The new window's current tab takes the first page, so no blank tab stays in front of
            // it; each further page gets a new tab.
            BrowserArea* area = first ? window->GetCurrentTab() : nullptr;
            if (!area) area = window->CreateTab(-1, true, true);
            first = false;
            if (!area) continue;  // a tab that cannot be had loses its page
            std::unique_ptr<HistoryDocument> entry = EntryOf(page);
            const CURL url(entry->GetURL());
            const std::string referrer = page.referrer.value_or("");
            const FSSpec* archive = page.webArchive ? &*page.webArchive : nullptr;
            area->Open(url, page.referrer ? referrer.c_str() : nullptr, archive, std::move(entry));
        }
        // Done after the pages have their tabs, since the number counts tabs; 0 or a number past
        // the last one leaves the selection as it is.
        if (saved.currentTab != 0 && int(saved.currentTab) <= window->CountTabs())
            window->SetCurrentTab(int(saved.currentTab));
    }
    return restored;
}
