#include "app/shell/AppLoadServices.h"
#include "app/shell/UpdateChecker.h"
#include "prefs/Kiosk.h"

#include <algorithm>
#include <string>

#include "browser/dialogs/Dialog.h"
#include "browser/dialogs/KioskDialogs.h"
#include "foundation/StringTools.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "media/plugins/Plugins.h"
#include "net/store/Cookie.h"
#include "net/url/CURL.h"
#include "prefs/GlobalFilterManager.h"
#include "scripting/diagnostics/Console.h"
#include "browser/mail/CEmailWindow.h"
#include "document/controller/InternalHTML.h"
#include "platform/framework/LStream.h"
#include "platform/framework/LThread.h"
#include "platform/text/UTF.h"
#include "userdata/bookmarks/GlobalHotlist.h"

struct AppLoadServices::Work {
    std::function<long()> run;
    long result;             // the answer when the work cannot be done
    AppLoadServices* owner;  // null once the services are gone
    LThread* waiter;         // suspended until the work is done
    bool done = false;

    void Finish() {
        done = true;
        if (waiter->IsSuspended()) waiter->Resume();
    }
};

namespace {

std::string FromPString(const unsigned char* inText) {
    return std::string(reinterpret_cast<const char*>(inText + 1), inText[0]);
}

// The cookie question, and the site rules its per-site answer adds to the site settings.
void InstallCookieHooks(bool inInstall) {
    if (!inInstall) {
        Cookie::sAskHook = nullptr;
        Cookie::sAddSiteRuleHook = nullptr;
        Cookie::sCloseSiteSettingsHook = nullptr;
        return;
    }
    Cookie::sAskHook = [](const CookieQuestion& inQuestion) -> SInt16 {
        const CookieEntry& cookie = *inQuestion.cookie;
        return SInt16(Dialog::CookieAccept(cookie.name.c_str(), cookie.value.c_str(), cookie.domain.c_str(),
                                           cookie.path.c_str(), cookie.expiry, inQuestion.suspicious, nullptr));
    };
    Cookie::sAddSiteRuleHook = [](const std::string& inDomain, const PrefsCookie& inSettings) {
        GlobalFilterManager::AddToDefaultConfig(inDomain.c_str(), inSettings, 1);
    };
    Cookie::sCloseSiteSettingsHook = [] { (void)GlobalFilterManager::Close(); };
}

}  // namespace

AppLoadServices::AppLoadServices() {
    SetLoadServices(this);
    InstallCookieHooks(true);
}

AppLoadServices::~AppLoadServices() {
    InstallCookieHooks(false);
    if (&GetLoadServices() == this) SetLoadServices(nullptr);
    // Threads still waiting get the answer of work that could not be done.
    for (Work* work : mQueue) {
        work->owner = nullptr;
        work->Finish();
    }
    if (mRunning != nullptr) mRunning->owner = nullptr;
}

long AppLoadServices::OnMainThread(std::function<long()> inWork, long inIfNotDone) {
    LThread* waiter = LThread::GetCurrentThread();
    if (LThread::InMainThread() || waiter == nullptr) return inWork();  // no thread of ours to hold
    Work work{std::move(inWork), inIfNotDone, this, waiter};
    // A download deleted while it waits is unwound from the wait: its work leaves the queue
    // (or, when it is being done, is no longer answered).
    struct Guard {
        Work& work;
        ~Guard() {
            if (work.owner == nullptr) return;
            std::erase(work.owner->mQueue, &work);
            if (work.owner->mRunning == &work) work.owner->mRunning = nullptr;
        }
    } guard{work};
    mQueue.push_back(&work);
    StartRepeating();
    while (!work.done) waiter->Suspend();
    return work.result;
}

void AppLoadServices::NetworkFetchStarting() {
    // Only a flag here: the download's thread must not open the checker's dialogs or windows.
    mUpdateCheckDue = true;
    StartRepeating();
}

void AppLoadServices::SpendTime(const EventRecord&) {
    if (!LThread::InMainThread() || mRunning != nullptr) return;  // one at a time, never nested
    if (mUpdateCheckDue) {
        mUpdateCheckDue = false;
        UpdateChecker::CanCheckNow(false);
    }
    while (!mQueue.empty()) {
        mRunning = mQueue.front();
        mQueue.erase(mQueue.begin());
        const std::function<long()> run = mRunning->run;  // the waiter may be gone when it returns
        const long result = run();
        if (mRunning != nullptr) {
            mRunning->result = result;
            mRunning->Finish();
        }
        mRunning = nullptr;
    }
    StopRepeating();
}

SInt16 AppLoadServices::DialogDo(SInt16 inResourceID) {
    return SInt16(OnMainThread([inResourceID] { return long(Dialog::Do(inResourceID)); }, msg_Cancel));
}

void AppLoadServices::ConsolePrint(const char* inText) {
    if (inText == nullptr) return;
    // The console's window is the main thread's: a download's thread waits for its turn.
    (void)OnMainThread(
        [line = std::string(inText) + "\n"] {
            Console::Print(line);
            return 0L;
        },
        0);
}

void AppLoadServices::NetError(SInt16 inKind, const char* inText, long inCode) {
    // The network error reporter calls from the main thread's idle time, one report at a time;
    // a URL handed to another program may fail on a download's thread, which waits.
    OnMainThread(
        [inKind, inCode, text = std::string(inText != nullptr ? inText : "")] {
            if (inKind == 7)
                Dialog::NetError(inKind, inCode, nullptr);
            else
                Dialog::NetError(inKind, text.c_str(), nullptr);
            return 0L;
        },
        0);
}

SInt16 AppLoadServices::Authenticate(const char* inURL, const char* inRealm, std::string& outUser,
                                     std::string& outPassword, bool& outSave) {
    const std::string url = inURL != nullptr ? inURL : "";
    const std::string realm = inRealm != nullptr ? inRealm : "";
    Str255 user{}, password{};
    bool save = false;
    // The request helper asks on the main thread while the download's thread waits.
    const MessageT button = Dialog::Authenticate(url.c_str(), realm.c_str(), user, password, save, nullptr);
    if (button == msg_OK) {
        outUser = FromPString(user);
        outPassword = FromPString(password);
        outSave = save;
    }
    return SInt16(button);
}

void AppLoadServices::StoreCookie(CURL& inURL, const char* inSetCookie) {
    // The site's own cookie settings decide, through the cookie question when they ask.
    PrefsCookie settings;
    GlobalFilterManager::GetPreferences(inURL.GetURL(), settings);
    Cookie::Add(&inURL, inSetCookie, &settings);
}

void AppLoadServices::StartBookmarkCheck(const char* inURL) {
    OnMainThread(
        [url = std::string(inURL != nullptr ? inURL : "")] {
            GlobalHotlist::StartCheck(url.c_str());
            return 0L;
        },
        0);
}

void AppLoadServices::SetBookmarkCheckResults(const char* inURL, SInt64 inModified, long inStatus) {
    OnMainThread(
        [url = std::string(inURL != nullptr ? inURL : ""), inModified, inStatus] {
            GlobalHotlist::SetCheckResults(url.c_str(), inModified, SInt32(inStatus));
            return 0L;
        },
        0);
}

void AppLoadServices::SendMailTo(CURL& inURL) { (void)CEmailWindow::SendMailTo(inURL); }

std::unique_ptr<LStream> AppLoadServices::FolderPage(CURL& inFolderURL) { return InternalHTML::Folder(inFolderURL); }

std::unique_ptr<LStream> AppLoadServices::VolumesPage() { return InternalHTML::MacVolumes(); }

std::unique_ptr<LStream> AppLoadServices::WebCachePage(const char* inTextAfterAbout) {
    return InternalHTML::WebCache(inTextAfterAbout);
}

std::unique_ptr<LStream> AppLoadServices::PluginsPage() {
    std::vector<InternalHTML::PluginDescription> plugins;
    for (const auto& plugin : Plugins::sPluginList) {
        InternalHTML::PluginDescription& shown = plugins.emplace_back();
        shown.name = plugin->name;
        shown.description = plugin->description;
        for (size_t i = 0; i < plugin->types.size(); ++i)
            shown.types.push_back({plugin->types[i], plugin->extensions[i], plugin->typeDescriptions[i]});
    }
    return InternalHTML::Plugins(plugins);
}

std::unique_ptr<LStream> AppLoadServices::FilteredFramePage(const char* inBlockedURL) {
    return InternalHTML::IFRAMEFilter(inBlockedURL);
}

bool AppLoadServices::KioskContainsSite(CURL& inURL) {
    return Kiosk::ContainsSite(inURL.GetURL() ? inURL.GetURL() : "");
}

bool AppLoadServices::KioskContainsForm(const UniChar* inText) {
    return inText != nullptr && Kiosk::ContainsForm(reinterpret_cast<const char16_t*>(inText));
}

LoadServices::KeyboardAnswer AppLoadServices::KioskKeyboard(std::u16string& ioText) {
    if (!Kiosk::IsKioskMode() || Preferences::sKioskMouseInput == 0) return KeyboardAnswer::NotShown;
    // The keyboard edits at most 255 bytes of UTF-8, cut on a character's boundary.
    Str255 text = {0};
    PStrCopy(text, UTF16ToUTF8(ioText).c_str());
    if (!KioskDialogs::Keyboard(text, nullptr)) return KeyboardAnswer::Cancelled;
    ioText = UTF8ToUTF16(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    std::fill(std::begin(text), std::end(text), 0);  // it may have held a password
    return KeyboardAnswer::Edited;
}
