#pragma once

// What the loading code asks of the program, answered by the subsystems that exist: dialogs
// and alerts through the dialog library (network errors, credentials), cookies by the cookie
// store under each site's settings (with the cookie question and the site rules it adds),
// bookmark checks by the bookmark store, folder and volume listings by the built-in page
// generators, mailto: links by the mail window. Everything else keeps the loading code's own answers (LoadServices). The
// application installs one at start and removes it at quit.
//
// Downloads run on threads of their own, while windows belong to the main thread: a request
// that shows or changes something is carried over to the main thread, and the download
// thread waits for its answer.

#include <functional>
#include <vector>

#include "net/load/LoadServices.h"
#include "platform/framework/LPeriodical.h"

class AppLoadServices final : public LoadServices, public LPeriodical {
public:
    AppLoadServices();
    ~AppLoadServices() override;

    void SendMailTo(CURL& inURL) override;
    SInt16 DialogDo(SInt16 inResourceID) override;
    void NetError(SInt16 inKind, const char* inText, long inCode) override;
    // Into the script console (its window, or its waiting text), a line each.
    void ConsolePrint(const char* inText) override;
    SInt16 Authenticate(const char* inURL, const char* inRealm, std::string& outUser, std::string& outPassword,
                        bool& outSave) override;
    void StoreCookie(CURL& inURL, const char* inSetCookie) override;
    void StartBookmarkCheck(const char* inURL) override;
    void SetBookmarkCheckResults(const char* inURL, SInt64 inModified, long inStatus) override;
    std::unique_ptr<LStream> FolderPage(CURL& inFolderURL) override;
    std::unique_ptr<LStream> VolumesPage() override;
    std::unique_ptr<LStream> WebCachePage(const char* inTextAfterAbout) override;
    // about:plugins: the plug-ins found at start, each with its types and their suffixes.
    std::unique_ptr<LStream> PluginsPage() override;
    std::unique_ptr<LStream> FilteredFramePage(const char* inBlockedURL) override;

    // Redirections in kiosk mode go only where the kiosk allows.
    bool KioskContainsSite(CURL& inURL) override;
    bool KioskContainsForm(const UniChar* inText) override;
    KeyboardAnswer KioskKeyboard(std::u16string& ioText) override;
    // The daily update check may start: on the main thread, by the next pass of its loop.
    void NetworkFetchStarting() override;

    void SpendTime(const EventRecord& inMacEvent) override;

private:
    struct Work;
    // Runs the work on the main thread and answers its result: at once there, else by the
    // next pass of the main thread's loop (also inside a modal dialog's) while the calling
    // thread waits (answered inIfNotDone when the services go first). The work owns what it
    // uses: its caller may be gone when it ends.
    long OnMainThread(std::function<long()> inWork, long inIfNotDone);

    std::vector<Work*> mQueue;     // waiting, oldest first; each lives on its waiting thread's stack
    Work* mRunning = nullptr;      // being done now; cleared when its thread went away meanwhile
    bool mUpdateCheckDue = false;  // a fetch went to the network since the last pass
};
