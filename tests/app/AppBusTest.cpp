// The browser's interface on a private session bus (CTest runs this under dbus-run-session),
// called as other programs call it: with gdbus, while the application's loop turns.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <map>
#include <utility>
#include <csignal>
#include <sys/types.h>

#include "app/shell/CPPStarterApp.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LWindow.h"
#include "net/load/GlobalDownloadManager.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/XvfbBrowser.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Deadline.h"

namespace {

class AppBusTest : public HeadlessUITest {
protected:
    void SetUp() override {
        if (std::getenv("TOLM_BUS_TEST") == nullptr) GTEST_SKIP() << "runs on a private session bus (CTest app-bus)";
        HeadlessUITest::SetUp();
        mApp.reset();
        mLoading = std::make_unique<PageLoadingScope>();
        WindowManager::Clear();
        mBrowser = std::make_unique<CPPStarterApp>(*mEvents);
        ASSERT_TRUE(mBrowser->OfferBusInterface());
    }
    void TearDown() override {
        mBrowser.reset();
        mLoading.reset();
        if (std::getenv("TOLM_BUS_TEST") != nullptr) HeadlessUITest::TearDown();
    }

    // Runs gdbus with the arguments while the browser's loop turns (a call waits for the
    // browser's answer); what it printed, and whether it succeeded.
    std::string Gdbus(const std::string& inArguments, bool* outSucceeded = nullptr) {
        const std::string output = mProfile.GetPath() + "/gdbus.out";
        const std::string command = "timeout 60 gdbus " + inArguments + " >" + output + " 2>&1";
        std::atomic<bool> done{false};
        int status = -1;
        std::thread caller([&] {
            status = std::system(command.c_str());
            done = true;
        });
        const auto end = TestDeadlineFromNow();
        while (!done && std::chrono::steady_clock::now() < end) mBrowser->ProcessNextEvent();
        caller.join();
        if (outSucceeded != nullptr) *outSucceeded = status == 0;
        std::ifstream in(output);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Call(const std::string& inMethod, const std::string& inArguments = "", bool* outSucceeded = nullptr) {
        return Gdbus(
            "call --session --dest org.tolm.Browser --object-path /org/tolm/Browser --method org.tolm.Browser." +
                inMethod + " " + inArguments,
            outSucceeded);
    }
    bool PumpUntil(const std::function<bool()>& inDone) {
        const auto end = TestDeadlineFromNow();
        while (!inDone() && std::chrono::steady_clock::now() < end) mBrowser->ProcessNextEvent();
        return inDone();
    }

    TemporaryProfile mProfile;
    std::unique_ptr<PageLoadingScope> mLoading;
    std::unique_ptr<CPPStarterApp> mBrowser;
};

TEST_F(AppBusTest, OtherProgramsOpenURLsListAndCloseWindowsOverTheBus) {
    const std::string introspection =
        Gdbus("introspect --session --dest org.tolm.Browser --object-path /org/tolm/Browser");
    for (const char* member : {"interface org.tolm.Browser", "OpenURL(", "ListWindows(", "CloseWindow(", "FetchToFile(",
                               "GetWindowInfo(", "URLShown(i window", "readwrite b NavigationToolbar"})
        EXPECT_NE(introspection.find(member), std::string::npos) << member << "\n" << introspection;

    const std::string page = mProfile.GetPath() + "/page.html";
    std::ofstream(page) << "<title>Over the bus</title><p>opened";
    EXPECT_EQ(Call("ListWindows"), "(@ai [],)\n");
    bool ok = false;
    const std::string opened = Call("OpenURL", "'file://" + page + "' 0", &ok);
    ASSERT_TRUE(ok) << opened;
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    ASSERT_NE(window, nullptr);
    const std::string id = std::to_string(window->GetUniqueWindowID());
    EXPECT_EQ(opened, "(" + id + ",)\n");
    EXPECT_EQ(Call("ListWindows"), "([" + id + "],)\n");
    ASSERT_TRUE(PumpUntil([&] { return !window->IsBusy() && window->GetCurrentTitle() == u"Over the bus"; }));
    const std::string info = "('" + window->GetCurrentURL() + "', 'Over the bus')\n";
    EXPECT_NE(info.find(page), std::string::npos);
    EXPECT_EQ(Call("GetWindowInfo", id), info);
    EXPECT_EQ(Call("GetWindowInfo", "-- -1"), info);  // the front window
    EXPECT_NE(Call("GetWindowInfo", "99999", &ok).find("no such browser window"), std::string::npos);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Call("ResolveURL", "'http://h/a/b.html' '../c.html'"), "('http://h/c.html',)\n");

    // Properties read and set the settings.
    const UInt8 links = Preferences::sTBLINK;
    Gdbus(
        "call --session --dest org.tolm.Browser --object-path /org/tolm/Browser --method "
        "org.freedesktop.DBus.Properties.Set org.tolm.Browser LinksToolbar '<" +
        std::string(links ? "false" : "true") + ">'");
    EXPECT_EQ(Preferences::sTBLINK, links ? 0 : 1);
    Preferences::sTBLINK = links;
    EXPECT_EQ(Gdbus("call --session --dest org.tolm.Browser --object-path /org/tolm/Browser --method "
                    "org.freedesktop.DBus.Properties.Get org.tolm.Browser FrontWindow"),
              "(<" + id + ">,)\n");

    // Closed by title, then nothing is left.
    EXPECT_EQ(Call("CloseWindow", "-- 99999 'Over the'"), "(true,)\n");
    EXPECT_EQ(BrowserWindow::GetTopBrowser(), nullptr);
    EXPECT_EQ(Call("ListWindows"), "(@ai [],)\n");
}

// Another program's CloseWindow that arrives while the page shows a script's alert waits until
// the alert ends: the page's script is on the stack under the dialog, and its window (with the
// page) may not be deleted there. Closed after the dialog, the window goes.
TEST_F(AppBusTest, ACloseWhileAPageShowsAnAlertWaitsForTheAlertToEnd) {
    const std::string page = mProfile.GetPath() + "/alert.html";
    std::ofstream(page) << "<title>Alerting</title><script>setTimeout(function () { alert('hold');"
                           " document.title = 'After the alert'; }, 0);</script>";
    bool ok = false;
    Call("OpenURL", "'file://" + page + "' 0", &ok);
    ASSERT_TRUE(ok);
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    ASSERT_NE(window, nullptr);
    const std::string id = std::to_string(window->GetUniqueWindowID());

    // The user of the alert: once it shows, another program asks to close the window; when
    // that call has been answered the alert is ended.
    class AlertUser : public LPeriodical {
    public:
        AlertUser(AppBusTest& inTest, const std::string& inID, const std::string& inOutput)
            : mTest(inTest), mID(inID), mOutput(inOutput) {
            StartRepeating();
        }
        ~AlertUser() override {
            if (mCaller.joinable()) mCaller.join();
        }
        void SpendTime(const EventRecord&) override {
            LWindow* front = LWindow::GetFrontWindow();
            if (front == nullptr || front->GetPaneID() != 197 || mEnded) return;
            if (!mCaller.joinable()) {
                const std::string command =
                    "timeout 60 gdbus call --session --dest org.tolm.Browser --object-path /org/tolm/Browser "
                    "--method org.tolm.Browser.CloseWindow -- " +
                    mID + " '' >" + mOutput + " 2>&1";
                mCaller = std::thread([this, command] {
                    mStatus = std::system(command.c_str());
                    mAnswered = true;
                });
                return;
            }
            if (!mAnswered) return;
            mWindowUnderAlert = BrowserWindow::GetTopBrowser() != nullptr;
            mEnded = true;
            mTest.Key(front, 0x1B);
        }
        AppBusTest& mTest;
        std::string mID;
        std::string mOutput;
        std::thread mCaller;
        std::atomic<bool> mAnswered{false};
        int mStatus = -1;
        bool mEnded = false;
        bool mWindowUnderAlert = false;
    } user(*this, id, mProfile.GetPath() + "/close.out");

    ASSERT_TRUE(PumpUntil([&] { return user.mEnded && BrowserWindow::GetTopBrowser() == nullptr; }))
        << "alert ended: " << user.mEnded;
    EXPECT_EQ(user.mStatus, 0) << "the close call failed";
    EXPECT_TRUE(user.mWindowUnderAlert) << "the window was closed under the page's alert";
}

TEST_F(AppBusTest, FetchToFileCopiesALocalFileAndRefusesAPathThatIsNotFull) {
    const std::string source = mProfile.GetPath() + "/data.txt", target = mProfile.GetPath() + "/copy.txt";
    std::ofstream(source) << "fetched bytes";
    bool ok = false;
    // A path that is not a full path is refused.
    Call("FetchToFile", "'file://" + source + "' 'relative.txt'", &ok);
    EXPECT_FALSE(ok);
    const std::string answer = Call("FetchToFile", "'file://" + source + "' '" + target + "'", &ok);
    ASSERT_TRUE(ok) << answer;
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "fetched bytes");
}

// Every fetch ends with its FetchEnded signal: a served page done, a missing page not done; a
// failed fetch leaves nothing in the user's download list.
TEST_F(AppBusTest, EveryFetchEndsWithItsSignal) {
    LoopbackPageServer server(std::map<std::string, std::string>{{"/page.html", "served bytes"}});
    // The signals as another program sees them.
    const std::string signals = mProfile.GetPath() + "/signals.out", pidFile = mProfile.GetPath() + "/monitor.pid";
    ASSERT_EQ(std::system(("timeout 120 gdbus monitor --session --dest org.tolm.Browser --object-path "
                           "/org/tolm/Browser >'" + signals + "' 2>&1 & echo $! >'" + pidFile + "'")
                              .c_str()),
              0);
    auto text = [&] {
        std::ifstream in(signals);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_TRUE(PumpUntil([&] { return text().find("Monitoring") != std::string::npos; })) << text();
    const SInt16 listed = GlobalDownloadManager::Count();
    const std::string folder = mProfile.GetPath();
    const std::string served = server.URL("/page.html"), missing = server.URL("/missing.html");
    bool ok = false;
    for (const auto& [url, file] : {std::pair{served, "/served.txt"}, {missing, "/missing.txt"}}) {
        const std::string answer = Call("FetchToFile", "'" + url + "' '" + folder + file + "'", &ok);
        EXPECT_TRUE(ok) << answer;
    }
    auto ended = [&](const std::string& inURL, const char* inDone) {
        return text().find("FetchEnded (") != std::string::npos &&
               text().find("'" + inURL + "', " + inDone + ")") != std::string::npos;
    };
    EXPECT_TRUE(PumpUntil([&] { return ended(served, "true") && ended(missing, "false"); })) << text();
    std::ifstream in(folder + "/served.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "served bytes");
    EXPECT_EQ(GlobalDownloadManager::Count(), listed);
    std::ifstream pid(pidFile);
    long monitor = 0;
    if (pid >> monitor && monitor > 0) kill(pid_t(monitor), SIGTERM);
}

}  // namespace
