// The browser's interface on a private session bus (CTest runs this under dbus-run-session),
// called as other programs call it: with gdbus, while the application's loop turns.

#include <gtest/gtest.h>

#include <algorithm>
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

#include "app/shell/AppStores.h"
#include "app/shell/CPPStarterApp.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LWindow.h"
#include "prefs/Kiosk.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/URLServices.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/LoopbackTCP.h"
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
                               "GetWindowInfo(", "FindPage(", "URLShown(i window", "readwrite b NavigationToolbar"})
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
    // A page found by its title: the window and the tab that show it.
    EXPECT_EQ(Call("FindPage", "'Over the bus'"), "(" + id + ", 1)\n");
    EXPECT_NE(Call("FindPage", "'over the bus'", &ok).find("no page of that title"), std::string::npos);
    EXPECT_FALSE(ok);  // the title matches exactly, case included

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

// The bus's signals as another program sees them: gdbus monitor, stopped when this goes.
class BusMonitor {
public:
    explicit BusMonitor(const std::string& inFolder)
        : mSignals(inFolder + "/signals.out"), mPidFile(inFolder + "/monitor.pid") {
        EXPECT_EQ(std::system(("timeout 120 gdbus monitor --session --dest org.tolm.Browser --object-path "
                               "/org/tolm/Browser >'" +
                               mSignals + "' 2>&1 & echo $! >'" + mPidFile + "'")
                                  .c_str()),
                  0);
    }
    ~BusMonitor() {
        std::ifstream pid(mPidFile);
        long monitor = 0;
        if (pid >> monitor && monitor > 0) kill(pid_t(monitor), SIGTERM);
    }
    std::string Text() const {
        std::ifstream in(mSignals);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Started() const { return Text().find("Monitoring") != std::string::npos; }
    // Whether the fetch of the URL ended with this done value ("true" or "false").
    bool Ended(const std::string& inURL, const char* inDone) const {
        const std::string text = Text();
        return text.find("FetchEnded (") != std::string::npos &&
               text.find("'" + inURL + "', " + inDone + ")") != std::string::npos;
    }

private:
    std::string mSignals, mPidFile;
};

std::string FileText(const std::string& inPath) {
    std::ifstream in(inPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every fetch ends with its FetchEnded signal: a served page done; a missing page and a port
// that refuses the connection not done. A failed fetch leaves nothing in the user's download
// list.
TEST_F(AppBusTest, EveryFetchEndsWithItsSignal) {
    LoopbackPageServer server(std::map<std::string, std::string>{{"/page.html", "served bytes"}});
    RefusingPort refusing;
    BusMonitor monitor(mProfile.GetPath());
    ASSERT_TRUE(PumpUntil([&] { return monitor.Started(); })) << monitor.Text();
    const SInt16 listed = GlobalDownloadManager::Count();
    const std::string folder = mProfile.GetPath();
    const std::string served = server.URL("/page.html"), missing = server.URL("/missing.html");
    const std::string refused = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/page.html";
    bool ok = false;
    for (const auto& [url, file] :
         {std::pair{served, "/served.txt"}, {missing, "/missing.txt"}, {refused, "/refused.txt"}}) {
        const std::string answer = Call("FetchToFile", "'" + url + "' '" + folder + file + "'", &ok);
        EXPECT_TRUE(ok) << answer;
    }
    EXPECT_TRUE(PumpUntil([&] {
        return monitor.Ended(served, "true") && monitor.Ended(missing, "false") && monitor.Ended(refused, "false");
    })) << monitor.Text();
    EXPECT_FALSE(monitor.Ended(missing, "true")) << monitor.Text();
    EXPECT_FALSE(monitor.Ended(refused, "true")) << monitor.Text() << FileText(folder + "/refused.txt");
    EXPECT_EQ(FileText(folder + "/served.txt"), "served bytes");
    EXPECT_EQ(GlobalDownloadManager::Count(), listed);
}

// A page the cache holds is copied from there, not asked for again; the cache keeps a page
// sent compressed as the page is, so the copy is the page, not the compressed bytes.
TEST_F(AppBusTest, FetchToFileCopiesACachedCompressedPageAsThePage) {
    // "<html><head><title>Zipped</title></head><body>zipped body</body></html>", as gzip -n writes it.
    static const char kZipped[] =
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xb3\xc9\x28\xc9\xcd\xb1\xb3\xc9\x48\x4d\x4c\xb1\xb3\x29\xc9\x2c\xc9"
        "\x49\xb5\x8b\xca\x2c\x28\x48\x4d\xb1\xd1\x87\xf0\x6c\xf4\x21\x72\x49\xf9\x29\x95\x76\x55\x60\x29\x05\x10\xdb"
        "\x46\x1f\x2c\x02\x94\x06\x19\x00\x00\xdb\x35\x8e\x2f\x47\x00\x00\x00";
    // The disk cache as the program opens it at start (this test's program is not run).
    const auto step = [](const std::vector<AppStoreStep>& inSteps, const std::string& inName) {
        for (const AppStoreStep& s : inSteps)
            if (s.name == inName) s.run();
    };
    step(StartupStoreSteps(), "open disk cache");
    struct CloseCache {
        std::function<void()> close;
        ~CloseCache() { close(); }
    } closeCache{[&] { step(ShutdownStoreSteps(), "close disk cache"); }};
    LoopbackPageServer server(
        std::map<std::string, std::string>{{"/zipped.html", std::string(kZipped, sizeof kZipped - 1)}});
    server.SetType("/zipped.html", "text/html");
    server.SetHeaders("/zipped.html", "Content-Encoding: gzip\r\n");
    const std::string url = server.URL("/zipped.html");
    bool ok = false;
    Call("OpenURL", "'" + url + "' 0", &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(PumpUntil([&] { return GetURLServices().CacheContains(url.c_str(), nullptr); }))
        << "the page was not cached";
    const auto asked = [&] {
        const std::vector<std::string> requests = server.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const std::string& r) { return r.starts_with("GET /zipped.html"); });
    };
    const auto askedBefore = asked();
    BusMonitor monitor(mProfile.GetPath());
    ASSERT_TRUE(PumpUntil([&] { return monitor.Started(); })) << monitor.Text();
    const std::string copy = mProfile.GetPath() + "/copy.html";
    const std::string answer = Call("FetchToFile", "'" + url + "' '" + copy + "'", &ok);
    EXPECT_TRUE(ok) << answer;
    EXPECT_TRUE(PumpUntil([&] { return monitor.Ended(url, "true"); })) << monitor.Text();
    EXPECT_EQ(FileText(copy), "<html><head><title>Zipped</title></head><body>zipped body</body></html>");
    EXPECT_EQ(asked(), askedBefore) << "the cached page was downloaded again";
}

// The bytes as gdbus prints an array of bytes.
std::string PrintedBytes(const std::string& inBytes) {
    std::string printed = "([byte ";
    char hex[8];
    for (size_t i = 0; i < inBytes.size(); ++i) {
        std::snprintf(hex, sizeof hex, "%s0x%02x", i == 0 ? "" : ", ", unsigned(UInt8(inBytes[i])));
        printed += hex;
    }
    return printed + "],)\n";
}

// FetchData: the URL is fetched, never shown, and its bytes (any bytes, not only text) are
// handed to the caller once; a fetch that fails has none, and nothing stays on disk.
TEST_F(AppBusTest, FetchDataHandsTheBytesOverOnceAndKeepsNoFile) {
    const std::string bytes("data\0\xff\x01 end", 11);
    LoopbackPageServer server(std::map<std::string, std::string>{{"/data.bin", bytes}});
    server.SetType("/data.bin", "application/octet-stream");
    BusMonitor monitor(mProfile.GetPath());
    ASSERT_TRUE(PumpUntil([&] { return monitor.Started(); })) << monitor.Text();
    const std::string served = server.URL("/data.bin"), missing = server.URL("/missing.bin");
    bool ok = false;
    const std::string first = Call("FetchData", "'" + served + "'", &ok);
    ASSERT_TRUE(ok) << first;
    const std::string second = Call("FetchData", "'" + missing + "'", &ok);
    ASSERT_TRUE(ok) << second;
    ASSERT_TRUE(PumpUntil([&] { return monitor.Ended(served, "true") && monitor.Ended(missing, "false"); }))
        << monitor.Text();
    EXPECT_TRUE(LWindow::GetWindowList().empty()) << "a fetched page was shown";
    const std::string id = first.substr(1, first.find(',') - 1), failed = second.substr(1, second.find(',') - 1);
    EXPECT_EQ(Call("GetFetchedData", id, &ok), PrintedBytes(bytes));
    EXPECT_TRUE(ok);
    // Once only: then they are gone, as are a failed fetch's and an unknown one's.
    for (const std::string& again : {id, failed, std::string("4711")}) {
        SCOPED_TRACE(again);
        EXPECT_NE(Call("GetFetchedData", again, &ok).find("No data of that fetch"), std::string::npos);
        EXPECT_FALSE(ok);
    }
    const std::filesystem::path temporary = std::filesystem::path(mProfile.GetPath()) / "tmp";
    if (std::filesystem::exists(temporary))
        for (const auto& entry : std::filesystem::directory_iterator(temporary))
            EXPECT_EQ(entry.path().filename().string().find("bus-fetch-"), std::string::npos) << entry.path();
}

// Kiosk mode entered and left by another program with the password: no dialog comes up on the
// kiosk's screen, a wrong password leaves the kiosk as it is, and the password is kept only as
// its hash.
TEST_F(AppBusTest, KioskModeIsEnteredAndLeftWithItsPassword) {
    const std::string password = "bus-kiosk-s3cret";
    bool ok = false;
    EXPECT_NE(Call("EnterKiosk", "''", &ok).find("takes a password"), std::string::npos);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Kiosk::IsKioskMode());
    EXPECT_EQ(Call("EnterKiosk", "'" + password + "'", &ok), "(true,)\n");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Kiosk::IsKioskMode());
    EXPECT_EQ(Call("EnterKiosk", "'" + password + "'"), "(false,)\n");  // already in it

    struct LeaveCase {
        std::string given;
        const char* answer;
    };
    for (const LeaveCase& c : {LeaveCase{"", "(false,)\n"}, LeaveCase{"wrong", "(false,)\n"},
                               LeaveCase{password + "x", "(false,)\n"}, LeaveCase{password, "(true,)\n"}}) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(Call("LeaveKiosk", "'" + c.given + "'", &ok), c.answer);
        for (LWindow* window : LWindow::GetWindowList())
            EXPECT_EQ(dynamic_cast<LDialogBox*>(window), nullptr) << "a dialog came up";
    }
    EXPECT_FALSE(Kiosk::IsKioskMode());
    EXPECT_EQ(Call("LeaveKiosk", "'" + password + "'"), "(false,)\n");  // not in it

    // Nothing the program keeps holds the password as it is.
    const std::string settings = Preferences::SaveToBytes();
    EXPECT_EQ(settings.find(password), std::string::npos);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mProfile.GetPath()))
        if (entry.is_regular_file() && entry.path().filename() != "gdbus.out")
            EXPECT_EQ(FileText(entry.path().string()).find(password), std::string::npos) << entry.path();
}

}  // namespace
