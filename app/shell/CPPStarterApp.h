#pragma once

// The application object: the top commander of the program (a command no window handles ends
// here), owner of the stores' lifetime and of the objects that must exist before any window.
// Run calls Initialize (stores loaded in their order), then StartUp, then loops; the loop's
// idle pass chooses the next sleep time and re-arms the main thread's watchdog. Quitting is
// refused in kiosk mode or confirmed by the settings; the destructor closes the windows and
// saves the stores in their order.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/LApplication.h"

#include "platform/files/FSSpec.h"

struct SessionWindow;

class AppDownloadManagerHost;
class AppLoadServices;
class CHelpMenuAttachment;
class Dialog;
class InstanceChannel;
class LMenuBar;
class StoreAlerts;
class WindowManager;

class CPPStarterApp : public LApplication {
public:
    explicit CPPStarterApp(EventSource& inEvents);
    ~CPPStarterApp() override;

    bool AttemptQuit(SInt32 inSaveOption) override;
    void DispatchEvent(const EventRecord& inEvent) override;

    // The application's commands (app/shell/AppCommands.h), and the framework's for the rest.
    bool ObeyCommand(CommandT inCommand, void* ioParam = nullptr) override;
    // The application's keys: Command-Shift-J stops the scripts of every page.
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    // Passes a message number to every window, front to back (some numbers to browser windows
    // only); a message sent while one is being sent is dropped.
    static void SendMessage(CommandT inMessage);
    // Opens a URL at application level, where the modifier keys held now say unless told to
    // ignore them; the window that shows it comes to the front.
    static void OpenURL(const char* inURL, bool inIgnoreModifiers);
    // A new browser window with the blank page, or the home page when the settings say so.
    LCommander* MakeNewDocument();
    void ShowAboutBox();

    // The window session: the browser windows with their tabs' pages, to the given file or,
    // with none, to the session file (empty unless the save-all-windows setting is on; with
    // the setting on and no browser window open, the session file keeps the session saved as
    // the last browser window closed).
    void SaveAllWindows(const FSSpec* inFile);
    // Asks for a file and saves the session there.
    void SaveWindows();
    // Rebuilds the windows of a session file; without a file, the session file once a run and
    // only with the setting on. inReplace closes the browser windows first. True when a
    // window was made.
    bool RestoreAllWindows(const FSSpec* inFile, bool inReplace = false);
    static std::vector<SessionWindow> CollectWindows();

    // Files given to the program (app/shell/AppFiles.h): opened by their kind; true when
    // something was opened. The file remembered by IgnoreFile is skipped once.
    bool OpenDocument(const FSSpec& inFile);
    // The program's own files only; false, doing nothing, for any other file.
    bool OpenConfigFile(const FSSpec& inFile);
    // A toolbar icon set (ReadIconSet): its pictures replace the program's icons of the same
    // numbers and every window shows them. One that cannot be read is refused with a message
    // and the icons in use stay.
    bool OpenIconSet(const FSSpec& inFile);
    // Certificates, site-settings archives and bookmark files go to their stores; any other
    // file opens as a document.
    bool ImportDocument(const FSSpec& inFile);
    static void IgnoreFile(const FSSpec& inFile);

    // Takes the requests of later starts on the same profile from the channel, each on an
    // idle pass: "file PATH", "url URL", or no words for a new window.
    void ListenForLaterStarts(std::unique_ptr<InstanceChannel> inChannel);
    void OpenRequest(const std::vector<std::string>& inWords);
    // Offers the browser's interface on the session bus (app/shell/AppBus.cpp) for as long as
    // the application lives; false (noted on the console) without a bus or when another
    // browser holds the name.
    bool OfferBusInterface();
    void UseIdleTime(const EventRecord& inNullEvent) override;

    void SetupIdleTime();
    // More than one thread ready, downloads busy or waiting, or a browser window busy or with a
    // script timer.
    bool IsBusy();
    void EventSuspend(const EventRecord& inEvent);
    void EventResume(const EventRecord& inEvent);
    // Re-arms the main thread's watchdog at most once a minute of event time.
    static void UpdateWatchdog(UInt32 inEventTime);

    // What start-up opens instead of the start page when no window is open (the program's
    // entry point: the page named on its command line).
    using StartWindowOpener = std::function<void(CPPStarterApp&)>;
    void SetStartWindowOpener(StartWindowOpener inOpener) { mOpenStartWindow = std::move(inOpener); }

    // The store steps run so far, by name, in order (start-up, then shutdown).
    const std::vector<std::string>& GetStoreLog() const { return mStoreLog; }
    // What the stores report about their files, shown to the user.
    StoreAlerts& GetStoreAlerts() { return *mStoreAlerts; }

    static CPPStarterApp* self;
    static bool sActive;
    static bool sNavServicesOpen;  // a file dialog is open
    static bool sSessionRestored;
    static FSSpec
        sIgnoreFile;  // skipped by the next OpenDocument    // the session file was restored (or skipped) this run             // the program is the front process
    static UInt32 sWatchdogTimer;  // tick time after which the watchdog is re-armed next
    static constexpr UInt32 kWatchdogSeconds = 300;

protected:
    void Initialize() override;
    void StartUp() override;
    void DispatchOtherEvent(const EventRecord& inEvent) override;

private:
    class WatchdogRepeater;
    class InstancePoller;
    class NavServices;
    class BusInterface;

    std::unique_ptr<Dialog> mDialog;
    std::unique_ptr<StoreAlerts> mStoreAlerts;
    std::unique_ptr<AppDownloadManagerHost> mDownloadHost;  // the download manager's dialogs and notifications
    std::unique_ptr<AppLoadServices> mLoadServices;  // installed for the loading code while the application lives
    std::unique_ptr<LMenuBar> mMenuBar;
    CHelpMenuAttachment* mHelpMenu = nullptr;       // attached here, so owned by the application
    std::unique_ptr<WindowManager> mWindowManager;  // remembered window places, by kind
    // Modal dialogs run loops of their own without the idle pass; they serve repeaters.
    std::unique_ptr<WatchdogRepeater> mWatchdogRepeater;
    StartWindowOpener mOpenStartWindow;
    std::unique_ptr<InstancePoller> mInstancePoller;
    std::unique_ptr<NavServices> mNavServices;  // the file dialogs, installed while the application lives
    std::vector<std::string> mStoreLog;
    bool mStoresLoaded = false;
    std::unique_ptr<BusInterface> mBusInterface;  // goes first, telling listeners that the browser closes
};
