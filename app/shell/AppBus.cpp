// The browser's interface on the session bus (org.tolm.Browser at /org/tolm/Browser): other
// programs of the user open URLs and files in its windows, list, describe, bring forward and
// close the windows, fetch a URL into a file or for its data, read a page's source and the
// application's settings, enter and leave kiosk mode with its password, and hear when a window
// shows a page, when a window closes, when a fetch ends and when the browser quits. Windows are named by their unique window id; -1 (any negative id)
// is the front browser window, and for opening 0 asks for a new window and -2 for a new tab
// (or window, as the tab settings say).

#include "app/shell/AppBus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "foundation/FileTools.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "net/dlm/DLItem.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/files/FSSpec.h"
#include "platform/files/ProfileFolders.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "prefs/window/KioskMode.h"

namespace {

constexpr char kBusName[] = "org.tolm.Browser";
constexpr char kBusPath[] = "/org/tolm/Browser";
// The message SetProperty sends to the windows after a toolbar setting has changed.
constexpr CommandT kToolbarsChanged = 40001;
// Used inside mPendingCloses. A caller's -1 means the front window instead, and CloseWindow turns
// that into the window's real id before queueing it, so the two meanings do not meet.
constexpr SInt32 kCloseAll = -1;  // a pending close of every browser window (ids are positive)

// The description handed to DBusService::Start. Call, GetProperty and SetProperty compare the
// names below as plain strings, so a method or property added here needs its branch there too. The
// types must agree as well: "s" is read as std::string, "i" as SInt32 and "b" as bool, and a value
// of another type is refused.
constexpr char kBusInterface[] = R"(<node>
  <interface name="org.tolm.Browser">
    <method name="OpenURL">
      <arg name="url" type="s" direction="in"/>
      <arg name="window" type="i" direction="in"/>
      <arg name="shown_in" type="i" direction="out"/>
    </method>
    <method name="ShowFile">
      <arg name="path" type="s" direction="in"/>
      <arg name="window" type="i" direction="in"/>
      <arg name="shown_in" type="i" direction="out"/>
    </method>
    <method name="ResolveURL">
      <arg name="base" type="s" direction="in"/>
      <arg name="relative" type="s" direction="in"/>
      <arg name="url" type="s" direction="out"/>
    </method>
    <method name="ActivateWindow">
      <arg name="window" type="i" direction="in"/>
      <arg name="activated" type="i" direction="out"/>
    </method>
    <method name="ListWindows">
      <arg name="windows" type="ai" direction="out"/>
    </method>
    <method name="GetWindowInfo">
      <arg name="window" type="i" direction="in"/>
      <arg name="url" type="s" direction="out"/>
      <arg name="title" type="s" direction="out"/>
    </method>
    <method name="FindPage">
      <arg name="title" type="s" direction="in"/>
      <arg name="window" type="i" direction="out"/>
      <arg name="tab" type="i" direction="out"/>
    </method>
    <method name="CloseWindow">
      <arg name="window" type="i" direction="in"/>
      <arg name="title" type="s" direction="in"/>
      <arg name="closed" type="b" direction="out"/>
    </method>
    <method name="CloseAllWindows">
      <arg name="closed" type="b" direction="out"/>
    </method>
    <method name="FetchToFile">
      <arg name="url" type="s" direction="in"/>
      <arg name="path" type="s" direction="in"/>
      <arg name="transaction" type="i" direction="out"/>
    </method>
    <method name="CancelFetch">
      <arg name="transaction" type="i" direction="in"/>
      <arg name="cancelled" type="b" direction="out"/>
    </method>
    <method name="GetSource">
      <arg name="window" type="i" direction="in"/>
      <arg name="source" type="s" direction="out"/>
    </method>
    <method name="FetchData">
      <arg name="url" type="s" direction="in"/>
      <arg name="transaction" type="i" direction="out"/>
    </method>
    <method name="GetFetchedData">
      <arg name="transaction" type="i" direction="in"/>
      <arg name="data" type="ay" direction="out"/>
    </method>
    <method name="EnterKiosk">
      <arg name="password" type="s" direction="in"/>
      <arg name="entered" type="b" direction="out"/>
    </method>
    <method name="LeaveKiosk">
      <arg name="password" type="s" direction="in"/>
      <arg name="left" type="b" direction="out"/>
    </method>
    <signal name="URLShown">
      <arg name="window" type="i"/>
      <arg name="url" type="s"/>
      <arg name="title" type="s"/>
    </signal>
    <signal name="WindowClosed">
      <arg name="window" type="i"/>
    </signal>
    <signal name="FetchEnded">
      <arg name="transaction" type="i"/>
      <arg name="url" type="s"/>
      <arg name="succeeded" type="b"/>
    </signal>
    <signal name="Closing"/>
    <property name="NavigationToolbar" type="b" access="readwrite"/>
    <property name="LocationToolbar" type="b" access="readwrite"/>
    <property name="LinksToolbar" type="b" access="readwrite"/>
    <property name="FavouritesToolbar" type="b" access="readwrite"/>
    <property name="KioskOffline" type="b" access="readwrite"/>
    <property name="KioskHomeURL" type="s" access="readwrite"/>
    <property name="KioskIdleTime" type="i" access="readwrite"/>
    <property name="FrontWindow" type="i" access="read"/>
  </interface>
</node>
)";

// Keeps the order of LWindow's list and leaves out windows of other kinds. The vector is the
// caller's own, so selecting a window does not disturb a walk over it, but a pointer in it is good
// only until its window closes.
std::vector<BrowserWindow*> BrowserWindowsFrontToBack() {
    std::vector<BrowserWindow*> windows;
    for (LWindow* window : LWindow::GetWindowList())
        if (auto* browser = dynamic_cast<BrowserWindow*>(window)) windows.push_back(browser);
    return windows;
}

// Every negative id gives the front browser window, -2 included; ShowInWindow has to deal with -2
// before it asks here. As window ids are positive, 0 finds nothing.
BrowserWindow* FindBusWindow(SInt32 inID) {
    if (inID < 0) return BrowserWindow::GetTopBrowser();
    for (BrowserWindow* window : BrowserWindowsFrontToBack())
        if (SInt32(window->GetUniqueWindowID()) == inID) return window;
    return nullptr;
}

// 0 stands for "no window" in the answers, which cannot be mistaken for a window since ids are
// positive.
SInt32 WindowID(BrowserWindow* inWindow) { return inWindow != nullptr ? SInt32(inWindow->GetUniqueWindowID()) : 0; }

// Null covers both an argument that is not there and one of another type, so callers need a single
// test. The pointer leads into inArguments and lives no longer than that vector.
const std::string* TextArgument(const std::vector<DBusValue>& inArguments, size_t inIndex) {
    return inIndex < inArguments.size() ? std::get_if<std::string>(&inArguments[inIndex]) : nullptr;
}

// A pointer rather than a number, because 0 and the negative ids have meanings of their own and
// could not also say "not given".
const SInt32* NumberArgument(const std::vector<DBusValue>& inArguments, size_t inIndex) {
    return inIndex < inArguments.size() ? std::get_if<SInt32>(&inArguments[inIndex]) : nullptr;
}

// Shows the URL as the window id says: 0 a new window, -2 a new tab (or window), another id
// that window (a new page when there is none). A window that shows the URL already reloads it.
SInt32 ShowInWindow(CURL inURL, SInt32 inWindow) {
    const bool tabs = Preferences::sUseTabs != 0;
    BrowserWindow* shown = nullptr;
    if (inWindow == 0 || (inWindow == -2 && !tabs)) {
        // The fifth argument is what tells 0 from -2. With sTabsInsteadWindows at 1 it is true
        // here and false in the -2 branch below; with the setting at 0 it is the other way round.
        shown = BrowserWindow::Open(inURL, nullptr, nullptr, true, Preferences::sTabsInsteadWindows != 0, false,
                                    nullptr, nullptr);
    } else if (inWindow == -2) {
        shown = BrowserWindow::Open(inURL, nullptr, nullptr, true, Preferences::sTabsInsteadWindows == 0, false,
                                    nullptr, nullptr);
    } else if (BrowserWindow* window = FindBusWindow(inWindow)) {
        const char* text = inURL.GetURL();
        // The null test must come first, as a std::string may not be compared with a null pointer.
        // The address has to match to the letter for a reload; otherwise the page is opened in the
        // window as usual.
        if (text != nullptr && window->GetCurrentURL() == text)
            window->Reload(true);
        else
            window->Open(inURL, "", nullptr, nullptr);
        shown = window;
    } else {
        // Reached for the id of a window that has gone, or for -1 while no browser window is open.
        shown = BrowserWindow::Open(inURL, nullptr, nullptr, true, false, false, nullptr, nullptr);
    }
    // The window comes to the front whichever branch found it. If none could be opened, the caller
    // gets 0.
    if (shown != nullptr) shown->Select();
    return WindowID(shown);
}

// SpendTime uses this to tell a finished file from one that was broken off. A four-character code
// keeps its last character in the lowest byte, so the range takes in bzy0, bzy1 and so on up to
// bzy5, while bzy6 falls outside.
bool IsPartialDownload(const FSSpec& inFile) {
    const OSType type = GetFileType(inFile);
    return type == FOUR_CHAR_CODE("abrt") || (type >= FOUR_CHAR_CODE("bzy0") && type <= FOUR_CHAR_CODE("bzy5"));
}

// A value that is not a bool leaves the setting as it was, and the false returned makes
// SetProperty refuse it.
bool SetByte(UInt8& ioSetting, const DBusValue& inValue) {
    const bool* on = std::get_if<bool>(&inValue);
    if (on == nullptr) return false;
    ioSetting = *on ? 1 : 0;
    return true;
}

}  // namespace

CPPStarterApp::BusInterface::BusInterface(CPPStarterApp& inApp) : mApp(inApp) {}

// mService is null when Start failed, and then nobody is told. Otherwise the service gets one more
// pass after the signal, since SpendTime will not run again for this object.
CPPStarterApp::BusInterface::~BusInterface() {
    if (mService != nullptr) {
        mService->EmitSignal("Closing", {});
        mService->Dispatch();
    }
}

bool CPPStarterApp::BusInterface::Start(std::string& outError) {
    mService = DBusService::Start(kBusName, kBusPath, kBusInterface, *this, outError);
    if (mService == nullptr) return false;
    // Windows already open are entered with an empty address. The first pass that finds one not
    // busy therefore announces its page, and its closing is announced as well.
    for (BrowserWindow* window : BrowserWindowsFrontToBack()) mKnownWindows[WindowID(window)] = Shown{};
    // Last, because SpendTime uses mService without testing it.
    StartRepeating();
    return true;
}

void CPPStarterApp::BusInterface::CloseWindowNow(SInt32 inID) {
    // The loop ends when GetTopBrowser finds no window, so it counts on DoClose having taken the
    // window off the list by the time it returns.
    if (inID == kCloseAll) {
        while (BrowserWindow* window = BrowserWindow::GetTopBrowser()) window->DoClose();
        return;
    }
    // The window named when the close was asked for, if it is still there.
    for (BrowserWindow* window : BrowserWindowsFrontToBack())
        if (WindowID(window) == inID) {
            // Returns at once: the rest of the vector may hold pointers that this close has made
            // stale.
            window->DoClose();
            return;
        }
}

// The order matters. Dispatch runs the calls that have come in, which may add closes and fetches;
// the closes are done next; only then are the windows and fetches compared with the last pass. A
// window closed here is thus reported in the same pass.
void CPPStarterApp::BusInterface::SpendTime(const EventRecord&) {
    mService->Dispatch();
    if (!mPendingCloses.empty() && !UEventLoop::InModalLoop()) {
        std::vector<SInt32> closes;
        // Swapped out first, so that a close queued while these run goes into the emptied member
        // and not into the vector being walked.
        closes.swap(mPendingCloses);
        for (SInt32 id : closes) CloseWindowNow(id);
    }
    // Windows that went, pages that finished showing, fetches that ended.
    std::map<SInt32, Shown> seen;
    for (BrowserWindow* window : BrowserWindowsFrontToBack()) {
        const SInt32 id = WindowID(window);
        // The count test keeps operator[] from adding an entry for a window seen for the first
        // time.
        Shown now = mKnownWindows.count(id) != 0 ? mKnownWindows[id] : Shown{};
        // A busy window keeps the address last announced, and the new one is reported on a later
        // pass, once loading is over. Loading the same address again gives no signal, because url
        // still equals now.url.
        if (!window->IsBusy()) {
            const std::string url = window->GetCurrentURL();
            if (!url.empty() && url != now.url) {
                now.url = url;
                mService->EmitSignal("URLShown", {id, url, UTF16ToUTF8(window->GetCurrentTitle())});
            }
        }
        seen[id] = now;
    }
    // What was known at the last pass and is not seen now has closed. A window that opened and
    // closed between two passes was in neither map and gives no signal.
    for (const auto& [id, shown] : mKnownWindows)
        if (seen.count(id) == 0) mService->EmitSignal("WindowClosed", {id});
    mKnownWindows = std::move(seen);
    // A fetch ends when its item leaves the list (done, it removes itself) or stops there
    // (failed, refused or cancelled): then its item goes too, as a failed fetch is none of the
    // user's downloads.
    for (auto fetch = mFetches.begin(); fetch != mFetches.end();) {
        DLItem* item = fetch->item;
        // An index of 0 means that the manager no longer lists the item. The pointer may then be
        // stale, so statusCode is read below only where listed is true.
        const bool listed = item != nullptr && GlobalDownloadManager::GetIndex(item) != 0;
        if (listed && item->statusCode != kDLStatusStopped && item->statusCode != kDLStatusDone) {
            ++fetch;
            continue;
        }
        const FSSpec file(fetch->path);
        // Three ways to get here: a copy made at once brings its result in succeeded; an item that
        // has left the list, or is marked done, counts as a success if its file exists and is not
        // of a partial type; an item that stopped fails.
        bool done = fetch->succeeded || (item != nullptr && (!listed || item->statusCode == kDLStatusDone) &&
                                          FSpExists(file) && !IsPartialDownload(file));
        // After the line above, which still reads the item's status.
        if (listed) GlobalDownloadManager::Remove(static_cast<void*>(item));
        if (fetch->forData) {
            // The data wait for the caller in memory; the private file goes.
            std::string bytes;
            if (done && ReadWholeFile(file, bytes) == noErr)
                mFetchedData[fetch->id] = std::move(bytes);
            else
                done = false;
            (void)FSpDelete(&file);
        }
        // The data are in mFetchedData by now, so a caller that answers this signal with
        // GetFetchedData finds them.
        mService->EmitSignal("FetchEnded", {fetch->id, fetch->url, done});
        // erase gives the next entry, which is why the loop's header does not advance.
        fetch = mFetches.erase(fetch);
    }
}

// Each branch checks its arguments first. False with an empty outError means that an argument was
// missing or of the wrong type; false with a text means that the request was understood and
// refused. On true, outResults holds the values in the order of the "out" arguments in
// kBusInterface.
bool CPPStarterApp::BusInterface::Call(const std::string& inMethod, const std::vector<DBusValue>& inArguments,
                                       std::vector<DBusValue>& outResults, std::string& outError) {
    if (inMethod == "OpenURL" || inMethod == "ShowFile") {
        const std::string* text = TextArgument(inArguments, 0);
        const SInt32* window = NumberArgument(inArguments, 1);
        if (text == nullptr || window == nullptr) return false;
        CURL url;
        if (inMethod == "ShowFile") {
            if (text->empty() || (*text)[0] != '/') {
                outError = "ShowFile takes a file's full path.";
                return false;
            }
            url = CURL(FSSpec(*text));
        } else if (text->empty()) {
            // Nothing given: the front window's page again, or the blank page.
            BrowserWindow* front = BrowserWindow::GetTopBrowser();
            url = CURL(front != nullptr ? front->GetCurrentURL().c_str() : "about:blank");
        } else {
            url = CURL(text->c_str());
            if (url.GetSchemeType() == kURLOther && url.GetScheme() == nullptr) url = CURL(("http://" + *text).c_str());
        }
        outResults = {ShowInWindow(url, *window)};
        return true;
    }
    if (inMethod == "ResolveURL") {
        const std::string *base = TextArgument(inArguments, 0), *relative = TextArgument(inArguments, 1);
        if (base == nullptr || relative == nullptr) return false;
        CURL resolved;
        resolved.SetURL(base->c_str(), relative->c_str());
        // An address that cannot be formed is answered with an empty text, not with an error.
        outResults = {std::string(resolved.GetURL() != nullptr ? resolved.GetURL() : "")};
        return true;
    }
    if (inMethod == "ActivateWindow") {
        const SInt32* id = NumberArgument(inArguments, 0);
        if (id == nullptr) return false;
        BrowserWindow* window = FindBusWindow(*id);
        if (window != nullptr) window->Select();
        // A window that is not there is no error here: the answer is 0.
        outResults = {WindowID(window)};
        return true;
    }
    if (inMethod == "ListWindows") {
        std::vector<SInt32> ids;
        for (BrowserWindow* window : BrowserWindowsFrontToBack()) ids.push_back(WindowID(window));
        outResults = {ids};
        return true;
    }
    if (inMethod == "GetWindowInfo" || inMethod == "GetSource") {
        const SInt32* id = NumberArgument(inArguments, 0);
        // A missing id and an unknown window end in the same error.
        BrowserWindow* window = id != nullptr ? FindBusWindow(*id) : nullptr;
        if (window == nullptr) {
            outError = "There is no such browser window.";
            return false;
        }
        if (inMethod == "GetWindowInfo") {
            outResults = {window->GetCurrentURL(), UTF16ToUTF8(window->GetCurrentTitle())};
            return true;
        }
        // The tab, its document and the decoder can each be missing, and each is tested before the
        // next is asked for.
        Document* page = window->GetCurrentTab() != nullptr ? window->GetCurrentTab()->GetDocument() : nullptr;
        const UnicodeText* decoder = page != nullptr ? page->GetDecoder() : nullptr;
        if (decoder == nullptr || decoder->mInput == nullptr || decoder->mInputLength <= 0) {
            outError = "The window's page keeps no source.";
            return false;
        }
        outResults = {std::string(reinterpret_cast<const char*>(decoder->mInput), size_t(decoder->mInputLength))};
        return true;
    }
    if (inMethod == "FindPage") {
        // The first tab, over the windows from front to back and their tabs in order, whose
        // page has exactly that title.
        const std::string* title = TextArgument(inArguments, 0);
        if (title == nullptr) return false;
        for (BrowserWindow* window : BrowserWindowsFrontToBack())
            for (int tab = 1; tab <= window->CountTabs(); ++tab) {
                // Tabs count from 1, in this loop and in the answer.
                BrowserArea* area = window->GetTab(tab);
                Document* page = area != nullptr ? area->GetDocument() : nullptr;
                if (page != nullptr && UTF16ToUTF8(page->GetTitle()) == *title) {
                    outResults = {WindowID(window), SInt32(tab)};
                    return true;
                }
            }
        outError = "There is no page of that title.";
        return false;
    }
    if (inMethod == "CloseWindow") {
        const SInt32* id = NumberArgument(inArguments, 0);
        const std::string* title = TextArgument(inArguments, 1);
        if (id == nullptr || title == nullptr) return false;
        // The id is tried first, and the title, as the start of a window's title, only when the id
        // names no window. An empty title has to be kept out of that search, since starts_with is
        // true of every title for an empty text.
        BrowserWindow* window = FindBusWindow(*id);
        if (window == nullptr && !title->empty())
            for (BrowserWindow* candidate : BrowserWindowsFrontToBack())
                if (UTF16ToUTF8(candidate->GetCurrentTitle()).starts_with(*title)) {
                    window = candidate;
                    break;
                }
        // The window is settled now even if its close has to wait: the queue holds the id of the
        // window that was in front when asked, not of the one in front later.
        if (window != nullptr) {
            if (UEventLoop::InModalLoop())
                mPendingCloses.push_back(WindowID(window));
            else
                window->DoClose();
        }
        outResults = {true};
        return true;
    }
    if (inMethod == "CloseAllWindows") {
        // A waiting kCloseAll is worked out when it runs, so windows opened in the meantime close
        // too.
        if (UEventLoop::InModalLoop())
            mPendingCloses.push_back(kCloseAll);
        else
            CloseWindowNow(kCloseAll);
        outResults = {true};
        return true;
    }
    if (inMethod == "FetchToFile" || inMethod == "FetchData") {
        const bool forData = inMethod == "FetchData";
        const std::string* text = TextArgument(inArguments, 0);
        const std::string* given = forData ? nullptr : TextArgument(inArguments, 1);
        // FetchData has no path argument, so given is null for it by design.
        if (text == nullptr || (!forData && given == nullptr)) return false;
        std::string path;
        if (forData) {
            // Fetched into a file of the private temporary folder that nobody else can open.
            FSSpec temporary;
            if (CreateTemporaryFileWith("bus-fetch-", "", &temporary) != noErr) {
                outError = "There is no room for the data.";
                return false;
            }
            path = temporary.GetPath();
        } else {
            path = *given;
            // The file itself need not exist, but its folder must: /a/b/c is refused when /a/b is
            // not a folder.
            if (path.empty() || path[0] != '/' ||
                !std::filesystem::is_directory(std::filesystem::path(path).parent_path())) {
                outError = "FetchToFile takes a full path in a folder that exists.";
                return false;
            }
        }
        CURL url(text->c_str());
        // Ids start at 1 and are not given twice. One is used up even if the fetch is then
        // refused: after a refused 4 the next is 5.
        Fetch fetch{++mLastFetch, url.GetURL() != nullptr ? url.GetURL() : "", path, nullptr, false, forData};
        FSSpec local;
        // A local file, or a page the disk cache holds as it is, is copied at once; anything
        // else is downloaded into the file by the download manager.
        if (url.GetSchemeType() == kURLFile || url.GetFSSpec(local, 0)) {
            // Asked again because for a file URL the test above stops at the scheme, before local
            // has been filled.
            fetch.succeeded = url.GetFSSpec(local, 0) && CopyFile(local, FSSpec(path)) == noErr;
        } else {
            fetch.item = GlobalDownloadManager::SaveInFile(fetch.url.c_str(), nullptr, FSSpec(path), true);
            if (fetch.item == nullptr) {
                // No Fetch is recorded on this path, so SpendTime would not come to delete the
                // private file.
                if (forData) {
                    const FSSpec file(path);
                    (void)FSpDelete(&file);
                }
                outError = "The URL cannot be fetched.";
                return false;
            }
        }
        // A copy that is already finished is listed too. With no item to wait for, it is ended by
        // the next look at mFetches, so the caller hears FetchEnded for it as for a download.
        mFetches.push_back(fetch);
        outResults = {fetch.id};
        return true;
    }
    if (inMethod == "CancelFetch") {
        const SInt32* id = NumberArgument(inArguments, 0);
        if (id == nullptr) return false;
        bool cancelled = false;
        for (const Fetch& fetch : mFetches)
            if (fetch.id == *id && fetch.item != nullptr && GlobalDownloadManager::GetIndex(fetch.item) != 0) {
                // Only stops the item. SpendTime then finds it stopped, removes it and reports the
                // fetch as failed. A fetch done at once has no item, and the answer for it is
                // false.
                GlobalDownloadManager::Stop(static_cast<void*>(fetch.item));
                cancelled = true;
            }
        outResults = {cancelled};
        return true;
    }
    if (inMethod == "GetFetchedData") {
        // Handed over once: the data are the caller's, and are not kept after.
        const SInt32* id = NumberArgument(inArguments, 0);
        if (id == nullptr) return false;
        const auto found = mFetchedData.find(*id);
        if (found == mFetchedData.end()) {
            outError = "No data of that fetch are waiting: it has not ended, it failed, or they were taken.";
            return false;
        }
        // Copied before the erase, which destroys the text that found points at.
        outResults = {std::vector<UInt8>(found->second.begin(), found->second.end())};
        mFetchedData.erase(found);
        return true;
    }
    if (inMethod == "EnterKiosk" || inMethod == "LeaveKiosk") {
        const std::string* given = TextArgument(inArguments, 0);
        if (given == nullptr) return false;
        // The password is compared with (or kept as) its salted hash by the kiosk code, and is
        // written nowhere else; the copy here is wiped.
        std::string password = *given;
        bool changed = false;
        // Refused outright, where a window's close would be queued: the password is not kept for
        // later.
        if (UEventLoop::InModalLoop()) {
            outError = "The browser is waiting for an answer in a dialog.";
        } else if (inMethod == "EnterKiosk" && password.empty()) {
            // No dialog asks for one on the screen for another program.
            outError = "Entering kiosk mode takes a password.";
        } else {
            changed = inMethod == "EnterKiosk" ? KioskMode::EnterKiosk(password, false)
                                               : KioskMode::LeaveKioskQuietly(password);
        }
        // The branches above set outError instead of returning, so that each of them passes this
        // line.
        std::fill(password.begin(), password.end(), '\0');
        // outError doubles as the sign of a refusal here. It must be empty when Call is entered,
        // or a mode change that succeeded would be answered as an error.
        if (!outError.empty()) return false;
        outResults = {changed};
        return true;
    }
    outError = "The browser has no method " + inMethod + ".";
    return false;
}

// An unknown name gives nullopt, which differs from a property that is false or empty.
std::optional<DBusValue> CPPStarterApp::BusInterface::GetProperty(const std::string& inName) {
    // Values below 3 are the styles of a bar that is shown; a hidden bar has 3 added to its style.
    if (inName == "NavigationToolbar") return DBusValue(Preferences::sToolBar < 3);
    if (inName == "LocationToolbar") return DBusValue(Preferences::sTBURL != 0);
    if (inName == "LinksToolbar") return DBusValue(Preferences::sTBLINK != 0);
    if (inName == "FavouritesToolbar") return DBusValue(Preferences::sTBFavorites != 0);
    if (inName == "KioskOffline") return DBusValue(Preferences::sKioskOffline != 0);
    if (inName == "KioskHomeURL")
        return DBusValue(std::string(Preferences::sKioskHomeURL != nullptr ? Preferences::sKioskHomeURL : ""));
    // -1 says that the idle time is switched off, whatever number is still stored.
    if (inName == "KioskIdleTime")
        return DBusValue(SInt32(Preferences::sKioskIdle != 0 ? Preferences::sKioskIdleTime : -1));
    if (inName == "FrontWindow") return DBusValue(WindowID(BrowserWindow::GetTopBrowser()));
    return std::nullopt;
}

bool CPPStarterApp::BusInterface::SetProperty(const std::string& inName, const DBusValue& inValue) {
    // Stays true for the four toolbar settings, which the windows have to be told about.
    bool toolbar = true;
    if (inName == "NavigationToolbar") {
        // With style 1, hiding stores 4 and showing brings back 1. The change is made only when
        // the bar is not yet as asked, so setting the same value twice does not move the number
        // twice.
        const bool* on = std::get_if<bool>(&inValue);
        if (on == nullptr) return false;
        // As the menu's switch: the bar's style is kept while it is hidden (3 added).
        if (*on == (Preferences::sToolBar >= 3))
            Preferences::sToolBar = UInt8(*on ? Preferences::sToolBar - 3 : Preferences::sToolBar + 3);
    } else if (inName == "LocationToolbar") {
        if (!SetByte(Preferences::sTBURL, inValue)) return false;
    } else if (inName == "LinksToolbar") {
        if (!SetByte(Preferences::sTBLINK, inValue)) return false;
    } else if (inName == "FavouritesToolbar") {
        if (!SetByte(Preferences::sTBFavorites, inValue)) return false;
    } else {
        toolbar = false;
        if (inName == "KioskOffline") {
            if (!SetByte(Preferences::sKioskOffline, inValue)) return false;
        } else if (inName == "KioskHomeURL") {
            const std::string* text = std::get_if<std::string>(&inValue);
            if (text == nullptr) return false;
            // The setting owns memory from strdup, hence free here. The type was tested before, so
            // a wrong value does not cost the old address. At most 255 bytes are kept, and an
            // empty text is stored as null, which GetProperty reads back as an empty text.
            std::free(Preferences::sKioskHomeURL);
            Preferences::sKioskHomeURL = text->empty() ? nullptr : strdup(text->substr(0, 255).c_str());
        } else if (inName == "KioskIdleTime") {
            const SInt32* minutes = std::get_if<SInt32>(&inValue);
            if (minutes == nullptr) return false;
            // 0 and negative numbers switch the idle time off and store 0. Larger ones are cut to
            // what an SInt16 holds: 40000 becomes 32767.
            Preferences::sKioskIdle = *minutes > 0 ? 1 : 0;
            Preferences::sKioskIdleTime = SInt16(std::clamp<SInt32>(*minutes, 0, 0x7FFF));
        } else {
            // FrontWindow ends here as well, being read-only.
            return false;
        }
    }
    // The windows redraw their toolbars before the settings are stored.
    if (toolbar) CPPStarterApp::SendMessage(kToolbarsChanged);
    // A failed save is only logged. The new value is already in force for this run, so the caller
    // is still told true.
    if (Preferences::Save() != noErr) DebugMessage("The settings changed over the bus could not be stored.\n");
    return true;
}

bool CPPStarterApp::OfferBusInterface() {
    // The old interface goes first, and its service with it, so that the new one does not ask for
    // the bus name while the old still holds it.
    mBusInterface.reset();
    auto bus = std::make_unique<BusInterface>(*this);
    std::string error;
    if (!bus->Start(error)) {
        DebugMessage(("The browser offers no bus interface: " + error + "\n").c_str());
        return false;
    }
    // Stored only after a successful Start; after a failure mBusInterface stays null.
    mBusInterface = std::move(bus);
    return true;
}
