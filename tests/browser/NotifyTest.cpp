// Desktop notifications reach a notification service on a private session bus: a test
// receiver (tests/support/notification-receiver.py) owns org.freedesktop.Notifications on the
// bus that ctest "browser-notifications" starts with dbus-run-session. Outside it the tests
// are skipped, so that no test ever shows anything on the desktop of whoever runs them.

#include "browser/dialogs/Dialog.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "browser/controls/ControlClasses.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LWindow.h"
#include "tests/support/HeadlessUI.h"

namespace {

class DesktopNotificationsTest : public HeadlessUITest {
protected:
    void SetUp() override {
        if (std::getenv("TOLM_NOTIFY_TEST") == nullptr)
            GTEST_SKIP() << "needs the private session bus of ctest browser-notifications";
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        mOut = (std::filesystem::temp_directory_path() / ("tolm-notify-" + std::to_string(getpid()))).string();
        std::filesystem::remove(mOut);
        StartReceiver();
    }
    void TearDown() override {
        StopReceiver();
        std::filesystem::remove(mOut);
        if (std::getenv("TOLM_NOTIFY_TEST") != nullptr) HeadlessUITest::TearDown();
    }

    void StartReceiver() {
        const char* source = std::getenv("TOLM_SOURCE_DIR");
        const std::string script = std::string(source ? source : ".") + "/tests/support/notification-receiver.py";
        mReceiver = fork();
        if (mReceiver == 0) {
            execl("/usr/bin/python3", "python3", script.c_str(), mOut.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(mReceiver, 0);
        for (int i = 0; i < 1000 && Lines().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(Lines(), std::vector<std::string>{"ready"})
            << "the receiver did not start (python3-dbus, python3-gi)";
    }
    void StopReceiver() {
        if (mReceiver <= 0) return;
        kill(mReceiver, SIGTERM);
        waitpid(mReceiver, nullptr, 0);
        mReceiver = -1;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        std::ifstream in(mOut);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The notifications received after "ready", waited for briefly.
    std::vector<std::string> Received(size_t inCount) {
        for (int i = 0; i < 300 && Lines().size() < inCount + 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines = Lines();
        if (!lines.empty()) lines.erase(lines.begin());
        return lines;
    }

    std::string mOut;
    pid_t mReceiver = -1;
};

// Answers every dialog with Return as soon as it is in front.
class ReturnKeyUser : public LPeriodical {
public:
    explicit ReturnKeyUser(HeadlessDisplay* inDisplay) : mDisplay(inDisplay) { StartRepeating(); }
    void SpendTime(const EventRecord&) override {
        LWindow* front = LWindow::GetFrontWindow();
        if (!front || front->GetPaneID() <= 0 || front->GetDisplayWindow() == mLast) return;
        mLast = front->GetDisplayWindow();
        mDisplay->PostKey(front->GetDisplayWindow(), kKeyReturn);
    }

private:
    HeadlessDisplay* mDisplay;
    uint32_t mLast = 0;
};

TEST_F(DesktopNotificationsTest, ADialogInTheBackgroundAndAFinishedDownloadReachTheService) {
    // In front: nothing is posted.
    LWindow* page = MakeWindow("");
    {
        ReturnKeyUser user(mDisplay);
        Dialog::ScriptAlert(false, "example.org", "Hello", nullptr);
    }
    // In the background: the dialog asks for attention through the service, not the window.
    EXPECT_TRUE(Received(0).empty());
    page->Deactivate();
    const int32_t attention = mDisplay->CountAttentionRequests();
    {
        ReturnKeyUser user(mDisplay);
        Dialog::ScriptAlert(false, "example.org", "Hello", nullptr);
    }
    EXPECT_EQ(mDisplay->CountAttentionRequests(), attention);
    Notify::DownloadFinished("http://files.test/dir/archive.zip?session=1");
    Notify::DownloadFinished("http://files.test/dir/");
    Notify::DownloadFinished(nullptr);
    EXPECT_EQ(
        Received(3),
        (std::vector<std::string>{
            R"({"app": "Tolm", "summary": "Tolm needs your attention.", "body": "A dialog of Tolm waits for your answer."})",
            R"({"app": "Tolm", "summary": "Download finished.", "body": "archive.zip"})",
            R"({"app": "Tolm", "summary": "Download finished.", "body": "files.test"})"}));

    // Without the service the window asks for attention instead.
    StopReceiver();
    page->Deactivate();  // the closed dialog gave the activation back to it
    Notify::AttentionWhenSuspended();
    EXPECT_EQ(mDisplay->CountAttentionRequests(), attention + 1);
}

}  // namespace
