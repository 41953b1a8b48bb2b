#include "app/shell/CPPStarterApp.h"

#include "app/print/PrintCommands.h"
#include "app/shell/AboutBox.h"
#include "app/shell/IEWebArchiveImporter.h"
#include "app/shell/AppBus.h"
#include "app/shell/AppInstance.h"
#include "app/shell/Speak.h"
#include "app/shell/UpdateChecker.h"
#include "app/shell/AppDownloads.h"
#include "app/shell/AppLoadServices.h"
#include "app/shell/AppMenus.h"
#include "app/shell/AppStores.h"
#include "app/shell/IdlePolicy.h"
#include "app/shell/PageContextMenu.h"
#include "browser/controls/CHelpMenuAttachment.h"
#include "browser/controls/ControlClasses.h"
#include "browser/dialogs/Dialog.h"
#include "browser/dialogs/FileDialog.h"
#include "browser/dialogs/StoreAlerts.h"
#include "browser/dialogs/PageScriptDialogs.h"
#include "browser/fields/FormTextEditor.h"
#include "browser/toolbars/FavoritesToolbar.h"
#include "browser/toolbars/TabPreview.h"
#include "browser/toolbars/TabToolbar.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowCommands.h"
#include "browser/window/WindowManager.h"
#include "browser/page/BrowserArea.h"
#include "document/controller/Document.h"
#include "document/controller/Find.h"
#include "document/controller/InternalHTML.h"
#include "foundation/AppearanceThemes.h"
#include "foundation/OnlineTools.h"
#include "foundation/ToolboxTools.h"
#include "foundation/settings/Preferences.h"
#include "media/codecs/CodecClient.h"
#include "media/objects/ImageDecoder.h"
#include "media/objects/JavaObjectData.h"
#include "media/plugins/PluginHandler.h"
#include "net/http/ProtocolFile.h"
#include "net/store/SessionProtocol.h"
#include "net/load/GlobalDownloadManager.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "platform/services/InstanceChannel.h"
#include "platform/services/Watchdog.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/DisplayEventSource.h"
#include "userdata/listwindows/StoreMenus.h"
#include "prefs/Kiosk.h"
#include "prefs/window/KioskMode.h"
#include "prefs/window/PreferencesWindow.h"
#include "platform/views/LMenuBarView.h"
#include "platform/views/LWindow.h"
#include "net/url/CURL.h"
#include "platform/display/Display.h"
#include "scripting/bridge/ScriptBridge.h"
#include "userdata/history/GlobalHistory.h"
#include "browser/dialogs/SiteSettingsDialogs.h"
#include "foundation/FileTools.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/forms/PageForms.h"
#include "userdata/listwindows/BookmarkDialogs.h"
#include "userdata/listwindows/ListWindows.h"

CPPStarterApp* CPPStarterApp::self = nullptr;
bool CPPStarterApp::sActive = true;
bool CPPStarterApp::sNavServicesOpen = false;
UInt32 CPPStarterApp::sWatchdogTimer = 0;

namespace {

constexpr SInt16 kConfirmQuitDialog = 206;

// Windows are closed at quit by kind, browser windows first and the settings window last.
constexpr PaneIDT kCloseOrder[] = {1200, 133, 144, 137, 145, 139, 153, 162, 142, 214, 229, 230, 233, 232, 215, 132};

// The application whose session a finished page load saves.
CPPStarterApp* gSessionApp = nullptr;

void SaveSessionAfterLoad() {
    if (gSessionApp) gSessionApp->SaveAllWindows(nullptr);
}

// The session the user last saw is the one with the last browser window in it, not the empty
// one left after it closed.
void SaveSessionBeforeLastWindowCloses() {
    if (gSessionApp && Preferences::sSaveAllWindows) gSessionApp->SaveAllWindows(nullptr);
}

// The browser window's Stop button.
constexpr PaneIDT kStopButton = 828;

// What stops a script that runs too long: Escape, the Stop command's key (Command-period), the
// stop-scripts key (Command-Shift-J), and, seen on the main thread, a click on a browser
// window's Stop button.
bool IsScriptStopGesture(const DisplayEvent& inEvent, bool inMainThread) {
    if (inEvent.kind == DisplayEventKind::KeyDown) {
        const bool command = (inEvent.modifiers & kCmdKeyMask) != 0;
        return inEvent.key == kKeyEscape || (command && inEvent.key == '.') ||
               (command && (inEvent.modifiers & kShiftKeyMask) != 0 && (inEvent.key == 'j' || inEvent.key == 'J'));
    }
    if (inEvent.kind != DisplayEventKind::MouseDown || inEvent.button != 1 || !inMainThread) return false;
    auto* window = dynamic_cast<BrowserWindow*>(LWindow::FetchWindowObject(inEvent.window));
    if (window == nullptr) return false;
    const Rect bounds = window->GetGlobalBounds();
    Point where{inEvent.where.v + bounds.top, inEvent.where.h + bounds.left};
    window->GlobalToPortPoint(where);
    for (LPane* pane = window->FindDeepSubPaneContaining(where.h, where.v); pane != nullptr;
         pane = pane->GetSuperView())
        if (pane->GetPaneID() == kStopButton) return pane->IsVisible();
    return false;
}

bool AnyWindowOpen() {
    for (LWindow* window : LWindow::GetWindowList())
        if (window->IsVisible()) return true;
    return false;
}

}  // namespace

class CPPStarterApp::WatchdogRepeater : public LPeriodical {
public:
    WatchdogRepeater() { StartRepeating(); }
    void SpendTime(const EventRecord& inEvent) override { UpdateWatchdog(inEvent.when); }
};

// The file dialogs; the editor takes no keys and the window commands wait while one is open.
class CPPStarterApp::NavServices final : public FileChooser {
public:
    NavServices() {
        // A chooser installed before the application (a test's answers) stays in use.
        if (!GetFileChooser()) SetFileChooser(this);
    }
    ~NavServices() override {
        if (GetFileChooser() == this) SetFileChooser(nullptr);
    }
    bool ChooseFilesToOpen(const OpenFileRequest& inRequest, std::vector<FSSpec>& outFiles) override {
        StOpen open;
        return mDialog.ChooseFilesToOpen(inRequest, outFiles);
    }
    bool ChooseFileToSave(const SaveFileRequest& inRequest, SaveFileAnswer& outAnswer) override {
        StOpen open;
        return mDialog.ChooseFileToSave(inRequest, outAnswer);
    }
    bool ChooseFolder(const std::string& inMessage, FSSpec& outFolder) override {
        StOpen open;
        return mDialog.ChooseFolder(inMessage, outFolder);
    }

private:
    struct StOpen {
        bool mWasOpen = CPPStarterApp::sNavServicesOpen;
        StOpen() { CPPStarterApp::sNavServicesOpen = true; }
        ~StOpen() { CPPStarterApp::sNavServicesOpen = mWasOpen; }
    };
    FileDialog mDialog;
};

CPPStarterApp::CPPStarterApp(EventSource& inEvents) : LApplication(inEvents) {
    // Controls of the program and of pages draw through the theme from the first window on.
    AppearanceThemes::Init();
    CI_init();  // the codecs, built in and from the plug-in folder
    mDialog = std::make_unique<Dialog>();
    mStoreAlerts = std::make_unique<StoreAlerts>();
    mLoadServices = std::make_unique<AppLoadServices>();
    mDownloadHost = std::make_unique<AppDownloadManagerHost>();
    mWindowManager = std::make_unique<WindowManager>();
    // A failed save is reported by the store itself.
    SetAppStoreHooks(
        AppStore::kWindowPositions, [] { WindowManager::Load(); }, [] { (void)WindowManager::Save(); });
    mWatchdogRepeater = std::make_unique<WatchdogRepeater>();
    mNavServices = std::make_unique<NavServices>();
    RegisterInterfaceClasses();
    RegisterBrowserWindowClasses();
    RegisterListWindows();
    RegisterPreferencesWindowClasses();
    KioskMode::Install();
    SetAppStoreHooks(
        AppStore::kKioskLists, [] { Kiosk::Load(); }, [] { (void)Kiosk::Save(); });
    GlobalHotlist::sImportChooser = &ChooseBookmarkImportSource;
    SiteSettingsUI::Install(true);
    // The further files chosen in an open or import dialog are opened or imported as well.
    SetFurtherFileHandler([](FSSpec& inFile, bool inImport) {
        if (!gSessionApp) return;
        if (inImport)
            (void)gSessionApp->ImportDocument(inFile);
        else
            (void)gSessionApp->OpenDocument(inFile);
    });
    RegisterAboutBox();
    RegisterIEImporterWindow();
    mMenuBar = BuildMenuBar();
    mHelpMenu = new CHelpMenuAttachment(kHelpMenu);
    AddAttachment(mHelpMenu);
    LMenuBarView::SetOpeningHook(&RebuildMenusBeforeOpening);
    InstallBrowserWindowServices(true);
    // A reading aloud belongs to the page in front: another tab ends it.
    BrowserWindow::sTabChanged = [] { Speak::Stop(); };
    // The script engine with its application-wide listener: pages get their engines from now on.
    ScriptBridge::Install(true);
    if (auto* display = dynamic_cast<DisplayEventSource*>(&inEvents)) {
        DisplayEventSource::SetInterruptTest(&IsScriptStopGesture);
        // A run that ends stops its scripts as the user's stop gesture does: a script that
        // never returns must not keep the program past its quit time.
        ScriptBridge::SetStopCheck([display, this] {
            return display->TakeInterrupt(LThread::InMainThread() || LThread::GetCurrentThread() == nullptr) ||
                   IsEnding();
        });
    }
    InstallPageScriptDialogs(true);
    InstallFormTextEditor(true);
    PageContextMenu::Install(true);
    InstallPrinting(true);
    // Keys every window shares, seen by the application before (Tab, Return) or after the
    // target (Ctrl-Alt-W).
    AddAttachment(new TabKeyAttachment);
    AddAttachment(new CloseAllWindowsAttachment);
    gSessionApp = this;
    Document::sSaveWindowSession = &SaveSessionAfterLoad;
    Document::sFillInForms = [](Document& inDocument) { (void)FillInOwnForms(inDocument); };
    BrowserWindow::sLastWindowClosing = &SaveSessionBeforeLastWindowCloses;
    FavoritesToolbar::sOpenItem = &OpenBookmarkItem;
    BrowserWindow::sBookmarkTab = [](BrowserWindow& inWindow, int inTabIndex) {
        BrowserArea* tab = inWindow.GetTab(inTabIndex);
        Document* page = tab != nullptr ? tab->GetDocument() : nullptr;
        if (page != nullptr && page->GetURL() != nullptr)
            (void)AddBookmarkWithDialog(page->GetURL(), page->GetTitle(), nullptr, &inWindow);
    };
    BrowserWindow::sBookmarkTabGroup = &AddHotlistTabGroup;
    // Going on- or offline, by command or from a dialog, is told to the browser windows.
    Preferences::sOnlineChangedHook = [] { CPPStarterApp::SendMessage(cmd_OnlineChanged); };
    Preferences::sCmdWShortcutHook = &SetupCmdWShortcut;
    SetSleepTime(0);
}

CPPStarterApp::~CPPStarterApp() {
    // The session was saved when quitting was accepted; closing the windows now changes nothing.
    if (gSessionApp == this) BrowserWindow::sLastWindowClosing = nullptr;
    BrowserWindow::sBookmarkTab = nullptr;
    BrowserWindow::sBookmarkTabGroup = nullptr;
    GlobalHotlist::sImportChooser = nullptr;
    PageContextMenu::Install(false);
    ScriptBridge::SetStopCheck({});
    DisplayEventSource::SetInterruptTest(nullptr);
    FavoritesToolbar::sOpenItem = nullptr;
    SiteSettingsUI::Install(false);
    KioskMode::Uninstall();
    SetFurtherFileHandler(nullptr);
    BrowserWindow::sTabChanged = nullptr;
    Speak::Stop();
    UpdateChecker::Stop();
    // Windows go without asking, by kind in the fixed order, then whatever is left.
    for (const PaneIDT id : kCloseOrder) {
        for (bool found = true; found;) {
            found = false;
            for (LWindow* window : LWindow::GetWindowList()) {
                if (window->GetPaneID() == id) {
                    window->DoClose();
                    found = true;
                    break;
                }
            }
        }
    }
    while (!LWindow::GetWindowList().empty()) LWindow::GetWindowList().front()->DoClose();
    if (mStoresLoaded) {
        // No save comes after these: a failed one asks whether to try again.
        mStoreAlerts->SetClosing(true);
        for (const AppStoreStep& step : ShutdownStoreSteps()) {
            mStoreLog.push_back(step.name);
            step.run();
        }
    }
    mInstancePoller.reset();
    Find::Finalize();             // the result pages of this run
    InternalHTML::Finalize();     // the link lists of this run
    SessionProtocol::Finalize();  // recordings end; their archives keep what was written
    if (gSessionApp == this) {
        gSessionApp = nullptr;
        Document::sSaveWindowSession = nullptr;
        Document::sFillInForms = nullptr;
        Preferences::sOnlineChangedHook = nullptr;
        Preferences::sCmdWShortcutHook = nullptr;
    }
    SetAppStoreHooks(AppStore::kWindowPositions, {}, {});
    LMenuBarView::SetOpeningHook(nullptr);
    RemoveAttachment(mHelpMenu);
    delete mHelpMenu;  // takes the Help menu out of the bar while the bar is still there
    mMenuBar.reset();
    InstallPrinting(false);
    InstallFormTextEditor(false);
    InstallPageScriptDialogs(false);
    ScriptBridge::Install(false);
    InstallBrowserWindowServices(false);
    mWindowManager.reset();
    mNavServices.reset();
    mWatchdogRepeater.reset();
    mDownloadHost.reset();
    mLoadServices.reset();
    mStoreAlerts.reset();
    mDialog.reset();
    // Last: no codec is used after this, and the next application object starts the layer again.
    // A picture still decoding reads the codec list: the decoders stop first, and should one
    // not end, the layer stays rather than go from under it.
    if (ImageDecoder::StopAll(10000)) CI_reset();
    if (self == this) self = nullptr;
}

void CPPStarterApp::Initialize() {
    LApplication::Initialize();
    self = this;
    GlobalHistory::Initialize();
    for (const AppStoreStep& step : StartupStoreSteps()) {
        mStoreLog.push_back(step.name);
        step.run();
    }
    mStoresLoaded = true;
    // Before any window draws text.
    (void)XFrameworks::QDAntiAliasing(Preferences::sQuartzTextRendering);
    if (Preferences::sProtocolFileReset) (void)ProtocolFile::Empty();
    // The history and bookmark windows when the settings ask for them at start, through the
    // commands of their menu items.
    if (Preferences::sStartupHistory) ObeyCommand(kShowHistory, nullptr);
    if (Preferences::sStartupHotlist) ObeyCommand(kShowBookmarks, nullptr);
    // The download window by the settings (1: when downloads wait, 2: always); items left
    // pending at the last quit start as the settings say.
    if (Preferences::sStartupDLM == 2 || (Preferences::sStartupDLM == 1 && GlobalDownloadManager::Pending()))
        GlobalDownloadManager::Open(true);
    GlobalDownloadManager::Startup();
    // Bookmarks whose schedule says "at start" are checked now.
    GlobalHotlist::Check(kHotlistCheckAtStart);
    if (Preferences::sKioskMode) KioskMode::EnterKioskAtStart();
}

void CPPStarterApp::StartUp() {
    // Only a browser window counts: the list windows the settings open at start do not.
    if (BrowserWindow::GetTopBrowser() != nullptr) return;
    if (mOpenStartWindow) {
        mOpenStartWindow(*this);
        return;
    }
    // Alt held at start: no saved windows.
    if (!(DisplayEventSource::GetKeyModifiers() & optionKey) && RestoreAllWindows(nullptr)) return;
    // The start page by the settings: 1 a blank page, 2 the home page, else none.
    if (Preferences::sStartupBrowser == 1)
        OpenURL("about:blank", false);
    else if (Preferences::sStartupBrowser == 2 && Preferences::HomePage())
        OpenURL(Preferences::HomePage(), false);
}

void CPPStarterApp::DispatchEvent(const EventRecord& inEvent) {
    if (inEvent.what == keyDown) {
        if (OpenMenuByKey(inEvent)) return;
        // The help key opens the help page, where the settings say.
        if (char(inEvent.message & charCodeMask) == char(kKeyHelp) && !(inEvent.modifiers & (cmdKey | optionKey)) &&
            !sNavServicesOpen) {
            const char* help = Preferences::HelpPage();
            OpenURL(help ? help : "help:introduction", true);
            return;
        }
    }
    LApplication::DispatchEvent(inEvent);
}

bool CPPStarterApp::AttemptQuit(SInt32) {
    if (GetOnlineToolsHost().IsKioskMode()) return false;
    // Running downloads stop at quit: the user is asked first, and a cancel keeps them running.
    if (GlobalDownloadManager::IsBusy()) {
        if (Dialog::Do(kDLAskQuit) != kDLAnswerOK) return false;
        GlobalDownloadManager::StopAllItems();
    } else if (Preferences::sConfirmQuit && AnyWindowOpen() && Dialog::Do(kConfirmQuitDialog) == msg_Cancel) {
        return false;
    }
    SaveAllWindows(nullptr);
    return true;
}

void CPPStarterApp::DispatchOtherEvent(const EventRecord& inEvent) {
    if (inEvent.what == osEvt && (inEvent.message >> 24) == kSuspendResumeMessage) {
        if (inEvent.message & kResumeFlag)
            EventResume(inEvent);
        else
            EventSuspend(inEvent);
        return;
    }
    LWindow::DispatchEvent(inEvent);
}

void CPPStarterApp::UpdateWatchdog(UInt32 inEventTime) {
    if (inEventTime > sWatchdogTimer) {
        sWatchdogTimer = inEventTime + 3600;
        Watchdog_Set(kWatchdogSeconds);
    }
}

void CPPStarterApp::UseIdleTime(const EventRecord& inNullEvent) {
    UpdateWatchdog(inNullEvent.when);
    LWindow::DispatchEvent(inNullEvent);
    LApplication::UseIdleTime(inNullEvent);
    SetupIdleTime();
    // Without a menu bar outside the windows, a program with no window left cannot be reached.
    if (mState == programState_ProcessingEvents && LWindow::GetWindowList().empty()) DoQuit();
}

namespace {

// Downloads running or queued (page requests, inline objects, bookmark checks).
bool DownloadsBusyOrWaiting() {
    return GlobalDownloadManager::sStarter != nullptr && GlobalDownloadManager::sStarter->IsBusy();
}

// Plug-ins with users: they get idle time as pages do, and hear when the program goes to the
// background and comes back.
bool PluginsLoaded() { return !PluginHandler::sModules.empty() && PluginHandler::sPluginsCount > 0; }

}  // namespace

bool CPPStarterApp::IsBusy() {
    if (LThread::sReadyThreadCount > 1 || DownloadsBusyOrWaiting()) return true;
    for (LWindow* window : LWindow::GetWindowList())
        if (auto* browser = dynamic_cast<BrowserWindow*>(window);
            browser && (browser->IsBusy() || browser->HasScriptTimer()))
            return true;
    return false;
}

void CPPStarterApp::SetupIdleTime() {
    IdleState state;
    state.front = sActive;
    BrowserWindow* top = BrowserWindow::GetTopBrowser();
    state.urgent = Document::sDoLayout > 0 || (top && top->HasFastScriptTimer());
    state.busy = state.urgent || LThread::sReadyThreadCount > 0 || DownloadsBusyOrWaiting() || PluginsLoaded() ||
                 IsBusy();
    SetSleepTime(SleepTicksFor(state));
}

void CPPStarterApp::EventSuspend(const EventRecord&) {
    sActive = false;
    SetupIdleTime();
    if (JavaObjectData::IsJavaRunning() || PluginsLoaded()) JavaObjectData::Resume(false);
}

void CPPStarterApp::EventResume(const EventRecord&) {
    sActive = true;
    SetupIdleTime();
    if (JavaObjectData::IsJavaRunning() || PluginsLoaded()) JavaObjectData::Resume(true);
    // The window now in front decides whether Ctrl-W closes a tab or the window.
    Preferences::SetupCmdWShortcut(0);
}
