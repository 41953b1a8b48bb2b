// Entry point of the browser: the application object loads the stores, opens a browser window
// on the display (a real window when there is one, headless otherwise) and runs the event loop
// until the last window is closed or Quit is chosen; then the stores are saved.
//
//   tolm [--screenshot FILE] [--quit-after TICKS] [FILE|URL]
//
// Given a file or a URL, a browser window shows that page in its tab (scrolled by keys, wheel
// and its scroll bars); without one the start page of the settings (a blank page by default).
// --quit-after ends the loop after TICKS ticks (1/60 s): what still loads then is stopped and
// drawn as far as it came; with --screenshot the window as the display shows it is written to
// FILE (PNG) just before. Both serve tests and CI. The quit time holds whatever is under way
// then: an open dialog is answered with its cancel button and a running script is stopped.
//
// One program runs per profile: a later start hands its file or URL to the running one (over
// a socket in $XDG_RUNTIME_DIR, see platform/services/InstanceChannel.h) and ends.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/StoreFiles.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/display/Display.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/framework/LApplication.h"
#include "platform/framework/LPeriodical.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/services/InstanceChannel.h"
#include "platform/services/Watchdog.h"
#include "platform/text/TextFonts.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextStyle.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Version.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/LWindow.h"
#include "platform/views/URegistrar.h"

namespace {

// Ends the loop after a number of ticks, writing a screenshot first when asked.
class QuitTimer : public LPeriodical {
public:
    QuitTimer(LApplication& app, UInt32 ticks, std::string screenshot)
        : mApp(app), mDue(TickCount() + ticks), mScreenshot(std::move(screenshot)) {}

    void SpendTime(const EventRecord&) override {
        if (TickCount() < mDue) return;
        // Whatever still loads at the quit time is stopped (a stalled or endless server must
        // not keep the program), and the window is drawn once more with what came.
        if (!mStopped) {
            mStopped = true;
            StopLoading();
            return;
        }
        StopRepeating();
        if (!mScreenshot.empty()) TakeScreenshot();
        // The quit time holds: a question the quit would ask, or a kiosk that refuses it,
        // keeps no run past it.
        mApp.DoQuit();
        if (mApp.GetState() != programState_Quitting) mApp.QuitWithoutAsking();
    }

    bool failed = false;

private:
    void TakeScreenshot() {
        LWindow* window = LWindow::GetFrontWindow();
        GrafPort* port = window ? window->GetWindowPort() : nullptr;
        if (!port) {
            std::fprintf(stderr, "tolm: no window to take a screenshot of\n");
            failed = true;
            return;
        }
        GrafPort shot(port->Width(), port->Height());
        if (!GetDisplay().ReadScreenPixels(window->GetDisplayWindow(), shot) || shot.WritePNG(mScreenshot) != noErr) {
            std::fprintf(stderr, "tolm: cannot write the screenshot %s\n", mScreenshot.c_str());
            failed = true;
        }
    }

    static void StopLoading() {
        for (LWindow* window : LWindow::GetWindowList()) {
            auto* browser = dynamic_cast<BrowserWindow*>(window);
            for (int i = 0; browser != nullptr && i < browser->CountTabs(); ++i)
                if (BrowserArea* area = browser->GetTab(i); area != nullptr && area->IsBusy()) area->Stop();
        }
    }

    LApplication& mApp;
    UInt32 mDue;
    bool mStopped = false;
    std::string mScreenshot;
};

int Usage() {
    std::fprintf(stderr, "usage: tolm [--screenshot FILE] [--quit-after TICKS] [FILE|URL]\n");
    return 2;
}

// Offers the program's interface on the session bus at the first turn of the loop, after the
// first window was drawn: the bus's connection (and the desktop module that makes it) is
// nothing that window waits for.
class BusOffer : public LPeriodical {
public:
    explicit BusOffer(CPPStarterApp& app) : mApp(app) {}

    void SpendTime(const EventRecord&) override {
        StopRepeating();
        (void)mApp.OfferBusInterface();
    }

private:
    CPPStarterApp& mApp;
};

// A URL as given (it names its scheme), or a local file's URL with the file's full path in
// outFile; empty with a message when the file cannot be read.
std::string PageURL(const std::string& given, std::string& outFile) {
    const size_t colon = given.find(':');
    const bool hasScheme =
        colon != std::string::npos && colon > 1 && given.find_first_of("/\\") > colon;  // "c:" alone is no scheme here
    if (hasScheme) return given;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(given, error);
    if (error || !std::filesystem::is_regular_file(path, error)) {
        std::fprintf(stderr, "tolm: cannot read %s\n", given.c_str());
        return {};
    }
    outFile = path.string();
    CURL local;
    CURL::MacPathToURL(FSSpec(path.string()), local);
    return local.GetURL() ? local.GetURL() : "";
}

// The folder of the stores: one running program per folder.
std::string ProfileFolder() {
    FSSpec settings;
    if (GetPrefsFile(&settings, kSettingsItem, false) != noErr && settings.GetPath().empty()) return {};
    return std::filesystem::path(settings.GetPath()).parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    std::string screenshot, page, file;
    long quitAfter = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) {
            char* end = nullptr;
            quitAfter = std::strtol(argv[++i], &end, 10);
            if (*end || quitAfter < 0) return Usage();
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Tolm %s\n", GetTolmVersionText());
            return 0;
        } else if (argv[i][0] != '-' && page.empty()) {
            page = PageURL(argv[i], file);
            if (page.empty()) return 1;
        } else {
            return Usage();
        }
    }
    if (!screenshot.empty() && quitAfter < 0) quitAfter = 60;

    // TOLM_DISPLAY=sdl2 asks for a real window and nothing else (tests under Xvfb).
    const char* wanted = std::getenv("TOLM_DISPLAY");
    if (wanted && std::strcmp(wanted, "sdl2") == 0 && std::strcmp(GetDisplay().Name(), "sdl2") != 0) {
        std::fprintf(stderr, "tolm: TOLM_DISPLAY=sdl2, but no window can be opened\n");
        return 1;
    }
    // Headless, nothing but the system clock moves time: the loop's sleep is slept.
    if (auto* headless = dynamic_cast<HeadlessDisplay*>(&GetDisplay())) headless->SetWaitsInRealTime(true);
    // A program already running on this profile takes the request, and this start ends. The
    // test and tool runs (--screenshot, --quit-after) always run on their own.
    const std::string profile = ProfileFolder();
    const bool toolRun = quitAfter >= 0;
    if (!toolRun && !profile.empty()) {
        std::vector<std::string> request;
        if (!file.empty())
            request = {"file", file};
        else if (!page.empty())
            request = {"url", page};
        if (InstanceChannel::Send(profile, request) == noErr) return 0;
    }
    std::unique_ptr<InstanceChannel> channel;
    if (!profile.empty()) {
        OSErr err = noErr;
        channel = InstanceChannel::Listen(profile, err);
        if (!channel && err == dupFNErr && !toolRun) {
            std::fprintf(stderr, "tolm: another Tolm runs on this profile and does not answer\n");
            return 1;
        }
    }
    DisplayEventSource events;
    std::unique_ptr<QuitTimer> timer;
    bool failed = false;
    Watchdog_Initialize();
    try {
        // Page loading outlives the application, which closes the windows (and their pages).
        PageLoadingScope loading;
        // Closes the windows and saves the stores when it goes, before the display does.
        CPPStarterApp app(events);
        if (!page.empty()) {
            app.SetStartWindowOpener([&page, &file, &failed](CPPStarterApp& inApp) {
                // A file goes where its kind says (a saved session restores its windows); a
                // URL opens in a browser window.
                const bool opened = file.empty() ? BrowserWindow::Open(CURL(page.c_str()), false) != nullptr
                                                 : inApp.OpenDocument(FSSpec(file));
                if (!opened) {
                    std::fprintf(stderr, "tolm: the browser window could not be opened\n");
                    failed = true;
                    inApp.DoQuit();
                }
            });
        }
        app.ListenForLaterStarts(std::move(channel));
        // Other programs drive the browser over the session bus; the tool runs stay to themselves.
        BusOffer busOffer(app);
        if (!toolRun) busOffer.StartRepeating();
        if (quitAfter >= 0) {
            timer = std::make_unique<QuitTimer>(app, UInt32(quitAfter), screenshot);
            // From the quit time on, dialogs end and scripts stop, so the timer gets its turn
            // also when a modal dialog or a script that never returns holds the loop.
            app.SetEndTick(TickCount() + UInt32(quitAfter) + 1);
            timer->StartRepeating();
        }
        app.Run();
        Watchdog_Set(0);
        failed = failed || (timer && timer->failed);
        timer.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolm: %s\n", e.what());
        failed = true;
    }
    Watchdog_Finalize();
    return failed ? 1 : 0;
}
