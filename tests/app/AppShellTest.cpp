// The application object on the headless display: the stores it loads at start-up and saves
// at quit, in their order and for real (a second start finds what the first one kept), the
// sleep-time table, quit refusals and the main thread's watchdog.

#include "app/shell/CPPStarterApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app/shell/AppCommands.h"
#include "app/shell/AppStores.h"
#include "app/shell/IdlePolicy.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "media/codecs/CodecRegistry.h"
#include "media/codecs/PictureARGB.h"
#include "net/dlm/DLItem.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/load/LoadServices.h"
#include "platform/framework/LStream.h"
#include "platform/framework/LThread.h"
#include "net/store/Cookie.h"
#include "net/url/CURL.h"
#include "platform/framework/LPeriodical.h"
#include "platform/services/Watchdog.h"
#include "platform/views/DisplayEventSource.h"
#include "tests/support/DialogUser.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Deadline.h"

namespace {

class AppShellTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();  // this test's application object replaces the fixture's
    }
    void TearDown() override {
        SetOnlineToolsHost(nullptr);
        HeadlessUITest::TearDown();
    }
    TemporaryProfile mProfile;
};

TEST_F(AppShellTest, StoresLoadAtStartAndSaveAtQuitInTheirOrderAndForReal) {
    std::vector<std::string> startLog;
    {
        CPPStarterApp app(*mEvents);
        QuitAtOnce quit(app, [] {
            CURL url("http://example.org/");
            Cookie::Add(&url, "kept=yes; Expires=Wed, 01 Jan 2031 00:00:00 GMT", nullptr);
            Cookie::Add(&url, "session=only", nullptr);
            WindowManager::SetSize(100, 40, 60, 700, 500);  // the bookmarks window's place
        });
        app.Run();
        startLog = app.GetStoreLog();
    }
    const std::vector<std::string> expectedStart = {"load site settings",    "load settings",   "find plug-ins",
                                                    "load window positions", "load cookies",    "load kiosk lists",
                                                    "load download list",    "load history",    "load bookmarks",
                                                    "open disk cache",       "load image cache"};
    EXPECT_EQ(startLog, expectedStart);

    // A new process starts with nothing in memory; the second run finds the lasting cookie
    // the first one saved, not the session one.
    Cookie::RemoveAll();
    std::string sent;
    SInt16 place[4] = {};
    {
        CPPStarterApp app(*mEvents);
        QuitAtOnce quit(app, [&] {
            CURL url("http://example.org/");
            char header[256] = {};
            if (Cookie::Get(&url, header, sizeof header, false)) sent = header;
            WindowManager::GetSize(100, place[0], place[1], place[2], place[3]);
        });
        app.Run();
    }
    EXPECT_EQ(sent, "kept=yes");
    EXPECT_EQ(std::vector<SInt16>(place, place + 4), (std::vector<SInt16>{40, 60, 700, 500}));
    std::vector<std::string> shutdown;
    for (const AppStoreStep& step : ShutdownStoreSteps()) shutdown.push_back(step.name);
    const std::vector<std::string> expectedShutdown = {
        "save settings",   "close disk cache",   "close image cache",    "close site settings",
        "save bookmarks",  "save history",       "save cookies",         "save kiosk lists",
        "unload plug-ins", "save download list", "save window positions"};
    EXPECT_EQ(shutdown, expectedShutdown);
}

// The codec layer is emptied as the application's last step at quit, and a second
// application object in the same process starts it again: its pictures still decode.
TEST_F(AppShellTest, TheCodecLayerGoesAtQuitAndTheNextApplicationFindsItsCodecs) {
    static const uint8_t kGIF[] = {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0,   0,
                                   0,   0x2c, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1,    0,    0x3b};
    const auto decodes = [] {
        int32_t width = 0, height = 0;
        std::vector<uint8_t> argb;
        return DecodePictureARGB(kGIF, sizeof kGIF, &width, &height, &argb) && width == 1 && height == 1;
    };
    const auto registeredClasses = [] {
        uint32_t handle = 0, count = 0;
        SCI_lock_interfaces(&handle, &count);
        SCI_unlock_interfaces(handle);
        return count;
    };
    for (int run = 0; run < 2; ++run) {
        bool decoded = false;
        uint32_t classes = 0;
        {
            CPPStarterApp app(*mEvents);
            QuitAtOnce quit(app, [&] {
                decoded = decodes();
                classes = registeredClasses();
            });
            app.Run();
        }
        EXPECT_TRUE(decoded) << "run " << run;
        EXPECT_GT(classes, 0u) << "run " << run;
        EXPECT_EQ(registeredClasses(), 0u) << "run " << run << ": the registry outlived the application";
    }
}

TEST_F(AppShellTest, AStoreWithoutCodeYetIsReachedThroughItsHook) {
    int loaded = 0, saved = 0;
    {
        CPPStarterApp app(*mEvents);
        // After the application installed its own (the kiosk lists'): the test's.
        SetAppStoreHooks(
            AppStore::kKioskLists, [&] { ++loaded; }, [&] { ++saved; });
        QuitAtOnce quit(app, nullptr);
        app.Run();
        EXPECT_EQ(loaded, 1);
        EXPECT_EQ(saved, 0);
    }
    EXPECT_EQ(saved, 1);
    SetAppStoreHooks(AppStore::kKioskLists, nullptr, nullptr);
}

TEST(IdlePolicy, SleepTimesFollowTheTable) {
    struct Case {
        bool front, urgent, busy;
        UInt32 ticks;
    };
    const Case cases[] = {
        {true, true, true, 0},  {true, false, true, 1},  {true, false, false, 4},
        {false, true, true, 4}, {false, false, true, 4}, {false, false, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "front " << c.front << " urgent " << c.urgent << " busy " << c.busy);
        EXPECT_EQ(SleepTicksFor(IdleState{c.front, c.urgent, c.busy}), c.ticks);
    }
}

TEST_F(AppShellTest, GoingToTheBackgroundAndBackChangesTheSleepTime) {
    CPPStarterApp app(*mEvents);
    const uint32_t window = MakeWindow("")->GetDisplayWindow();
    mDisplay->PostEvent(DisplayEvent{DisplayEventKind::Deactivated, window});
    for (int i = 0; i < 5; ++i) app.ProcessNextEvent();
    EXPECT_FALSE(CPPStarterApp::sActive);
    EXPECT_EQ(app.GetSleepTime(), 30u);
    mDisplay->PostEvent(DisplayEvent{DisplayEventKind::Activated, window});
    for (int i = 0; i < 5; ++i) app.ProcessNextEvent();
    EXPECT_TRUE(CPPStarterApp::sActive);
    EXPECT_EQ(app.GetSleepTime(), 4u);

    // A layout pending in any document: no sleep in front, a short one behind.
    ++Document::sDoLayout;
    app.SetupIdleTime();
    EXPECT_EQ(app.GetSleepTime(), 0u);
    app.EventSuspend(EventRecord{});
    EXPECT_EQ(app.GetSleepTime(), 4u);
    app.EventResume(EventRecord{});
    --Document::sDoLayout;
}

TEST_F(AppShellTest, QuitIsRefusedInKioskModeAndConfirmedOnlyWithWindowsOpen) {
    CPPStarterApp app(*mEvents);
    KioskHost kiosk;
    SetOnlineToolsHost(&kiosk);
    EXPECT_FALSE(app.AttemptQuit(0));
    SetOnlineToolsHost(nullptr);

    Preferences::sConfirmQuit = 1;
    EXPECT_TRUE(app.AttemptQuit(0)) << "no window open: nothing to confirm";
    LWindow* window = MakeWindow("");
    (void)window;
    // The confirmation comes up as the next window; Escape cancels it, Return quits.
    uint32_t next = mDisplay->CreateWindow(Rect{0, 0, 10, 10}, "probe") + 1;
    mDisplay->DestroyWindow(next - 1);
    mDisplay->PostEvent(DisplayEvent{DisplayEventKind::KeyDown, next, {}, 0, 0, kKeyEscape});
    EXPECT_FALSE(app.AttemptQuit(0));
    mDisplay->PostEvent(DisplayEvent{DisplayEventKind::KeyDown, next + 1, {}, 0, 0, kKeyReturn});
    EXPECT_TRUE(app.AttemptQuit(0));
    Preferences::sConfirmQuit = 0;
}

TEST_F(AppShellTest, QuitWithDownloadsRunningAsksAndStopsThem) {
    CPPStarterApp app(*mEvents);
    DLItem* item = GlobalDownloadManager::Add(-1, "http://files.example/big.iso", nullptr, false);
    item->statusCode = kDLStatusRunning;
    // The question comes up as the next window; Escape keeps the downloads, Return quits.
    uint32_t next = mDisplay->CreateWindow(Rect{0, 0, 10, 10}, "probe") + 1;
    mDisplay->DestroyWindow(next - 1);
    mDisplay->PostEvent(DisplayEvent{DisplayEventKind::KeyDown, next, {}, 0, 0, kKeyEscape});
    EXPECT_FALSE(app.AttemptQuit(0));
    EXPECT_EQ(item->statusCode, kDLStatusRunning);
    mDisplay->PostEvent(DisplayEvent{DisplayEventKind::KeyDown, next + 1, {}, 0, 0, kKeyReturn});
    EXPECT_TRUE(app.AttemptQuit(0));
    EXPECT_EQ(item->statusCode, kDLStatusStopped);
    GlobalDownloadManager::RemoveAll();
}

// Going online with the offline command starts the downloads left waiting as the setting says:
// at once (2), never (3), or when the user agrees to the question (any other).
TEST_F(AppShellTest, GoingOnlineStartsTheWaitingDownloadsAsTheSettingSays) {
    struct Case {
        UInt8 setting;
        SInt16 answerKey;  // 0: no question expected
        bool started;
    };
    const Case cases[] = {{2, 0, true}, {3, 0, false}, {1, kKeyReturn, true}, {1, kKeyEscape, false}};
    Keep(Preferences::sDownloadOnline);
    Keep(Preferences::sOfflineMode);
    CPPStarterApp app(*mEvents);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "setting " << int(c.setting) << ", key " << c.answerKey);
        Preferences::sDownloadOnline = c.setting;
        Preferences::sOfflineMode = 1;
        DLItem* item = GlobalDownloadManager::Add(-1, "http://127.0.0.1:9/waiting.bin", nullptr, false);
        item->marked = 1;
        const uint32_t next = mDisplay->CreateWindow(Rect{0, 0, 10, 10}, "probe") + 1;
        mDisplay->DestroyWindow(next - 1);
        if (c.answerKey != 0) mDisplay->PostEvent(DisplayEvent{DisplayEventKind::KeyDown, next, {}, 0, 0, c.answerKey});
        EXPECT_TRUE(app.ObeyCommand(cmd_AppOffline, nullptr));
        EXPECT_EQ(Preferences::sOfflineMode, 0);
        EXPECT_EQ(item->statusCode == kDLStatusRunning, c.started);
        // The question came exactly when one was expected: its window took the next id.
        const uint32_t probe = mDisplay->CreateWindow(Rect{0, 0, 10, 10}, "probe");
        mDisplay->DestroyWindow(probe);
        EXPECT_EQ(probe == next, c.answerKey == 0);
        GlobalDownloadManager::RemoveAll();
    }
    // Going offline starts nothing.
    DLItem* item = GlobalDownloadManager::Add(-1, "http://127.0.0.1:9/waiting.bin", nullptr, false);
    item->marked = 1;
    Preferences::sDownloadOnline = 2;
    EXPECT_TRUE(app.ObeyCommand(cmd_AppOffline, nullptr));
    EXPECT_NE(Preferences::sOfflineMode, 0);
    EXPECT_NE(item->statusCode, kDLStatusRunning);
    GlobalDownloadManager::RemoveAll();
}

// A download's thread that asks the loading services for a dialog, as the loading code does.
class DialogAskingThread : public LThread {
public:
    explicit DialogAskingThread(SInt16& outAnswer) : mAnswer(outAnswer) {}

protected:
    void* Run() override {
        mAnswer = GetLoadServices().DialogDo(169);
        return nullptr;
    }

private:
    SInt16& mAnswer;
};

// Notes on which thread the front dialog is being run.
class DialogThreadWatcher : public LPeriodical {
public:
    DialogThreadWatcher() { StartRepeating(); }
    void SpendTime(const EventRecord&) override {
        LWindow* front = LWindow::GetFrontWindow();
        if (front != nullptr && front->GetPaneID() == 169) onMainThread.push_back(LThread::InMainThread());
    }
    std::vector<bool> onMainThread;
};

TEST_F(AppShellTest, TheLoadingCodeShowsItsDialogsThroughTheDialogLibrary) {
    const std::string folder = mProfile.GetPath() + "/listed";
    std::filesystem::create_directory(folder);
    std::ofstream(folder + "/listed.html") << "x";
    {
        CPPStarterApp app(*mEvents);
        // Asked on the main thread: the dialog comes up as the next window and answers its button.
        uint32_t next = mDisplay->CreateWindow(Rect{0, 0, 10, 10}, "probe") + 1;
        mDisplay->DestroyWindow(next - 1);
        mDisplay->PostEvent(DisplayEvent{DisplayEventKind::KeyDown, next, {}, 0, 0, kKeyReturn});
        EXPECT_EQ(GetLoadServices().DialogDo(169), 900);
        mDisplay->PostEvent(DisplayEvent{DisplayEventKind::KeyDown, next + 1, {}, 0, 0, kKeyEscape});
        EXPECT_EQ(GetLoadServices().DialogDo(169), 901);

        // Asked on a download's thread: the main thread shows it, the download gets the answer.
        SInt16 answer = 0;
        DialogThreadWatcher watcher;
        mDisplay->PostEvent(DisplayEvent{DisplayEventKind::KeyDown, next + 2, {}, 0, 0, kKeyReturn});
        (new DialogAskingThread(answer))->Resume();
        EventRecord event{};
        const auto start = std::chrono::steady_clock::now();
        while (answer == 0 && std::chrono::steady_clock::now() - start < TestDeadline()) {
            LPeriodical::DevoteTimeToRepeaters(event);
            LThread::Yield();
        }
        EXPECT_EQ(answer, 900);
        ASSERT_FALSE(watcher.onMainThread.empty());
        EXPECT_EQ(std::count(watcher.onMainThread.begin(), watcher.onMainThread.end(), false), 0);

        // A local folder is listed, not refused.
        CURL url(("file://localhost" + folder + "/").c_str());
        const std::unique_ptr<LStream> page = GetLoadServices().FolderPage(url);
        ASSERT_NE(page, nullptr);
        std::string text(size_t(page->GetLength()), '\0');
        SInt64 count = SInt64(text.size());
        page->GetBytes(text.data(), count);
        EXPECT_NE(text.find("listed.html"), std::string::npos) << text;
    }
    // Without the application the loading code has its own answers again.
    EXPECT_EQ(GetLoadServices().DialogDo(169), 901);
}

// A URL that no program of the desktop could be started for shows the network error alert
// with the URL, its password left out; before, only a developer's note said so.
TEST_F(AppShellTest, AURLNoProgramCouldTakeShowsTheNetworkErrorAlert) {
    CPPStarterApp app(*mEvents);
    const char* path = std::getenv("PATH");
    const std::string keptPath = path != nullptr ? path : "";
    const std::string empty = mProfile.GetPath() + "/no-programs";
    std::filesystem::create_directory(empty);
    setenv("PATH", empty.c_str(), 1);  // neither xdg-open nor xdg-email is found
    std::string shown;
    DialogUser user(174, [&](LWindow& dialog) {
        shown = WindowTools::GetText(&dialog, 2);
        mDisplay->PostEvent(DisplayEvent{DisplayEventKind::KeyDown, dialog.GetDisplayWindow(), {}, 0, 0, kKeyReturn});
    });
    const bool opened = IConfigOpenURLText("ircs://nick:secret@chat.example.test/room", nullptr, false);
    setenv("PATH", keptPath.c_str(), 1);
    EXPECT_FALSE(opened);
    ASSERT_TRUE(user.Answered()) << "no network error alert";
    EXPECT_NE(shown.find("ircs://chat.example.test/room"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
}

TEST(Watchdog, ReportsOnlyATimeOutWithoutARearm) {
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    std::vector<std::chrono::milliseconds> notices;
    Watchdog_SetClock([&] { return now; });
    Watchdog_SetNotice([&](std::chrono::milliseconds silent) { notices.push_back(silent); });
    // Re-armed in time: silent, however often.
    for (int i = 0; i < 10; ++i) {
        Watchdog_SetTimeout(200ms);
        now += 199ms;
        Watchdog_Check();
    }
    EXPECT_TRUE(notices.empty());
    // Not re-armed: reported once with how long it has been silent, again after another time-out.
    now += 1ms;
    Watchdog_Check();
    Watchdog_Check();
    EXPECT_EQ(notices, std::vector<std::chrono::milliseconds>({200ms}));
    now += 200ms;
    Watchdog_Check();
    EXPECT_EQ(notices, std::vector<std::chrono::milliseconds>({200ms, 400ms}));
    // Disarmed: never.
    Watchdog_SetTimeout(0ms);
    now += 1h;
    Watchdog_Check();
    EXPECT_EQ(notices.size(), 2u);
    Watchdog_SetClock(nullptr);
    Watchdog_SetNotice(nullptr);
}

TEST(Watchdog, ItsThreadNoticesAMainThreadThatStopsAnswering) {
    std::atomic<int> notices{0};
    Watchdog_SetNotice([&](std::chrono::milliseconds) { ++notices; });
    Watchdog_Initialize();
    Watchdog_SetTimeout(std::chrono::milliseconds(50));
    for (int i = 0; i < 6000 && notices.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(notices.load(), 1);
    Watchdog_SetTimeout(std::chrono::milliseconds(0));
    Watchdog_Finalize();
    Watchdog_SetNotice(nullptr);
}

}  // namespace
