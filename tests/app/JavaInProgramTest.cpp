// A page's scripts reach Java in the running program: with the setting for the Java connection
// on, an inline script (run on the page's parser thread) calls a Java method and builds a Java
// list, and the page's title shows the answers; with it off, as on a new profile, the script
// gets the runtime error for no Java and no VM starts. While the VM starts, the page's window
// says so in its status bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/framework/LListener.h"
#include "platform/services/JavaVM.h"
#include "tests/support/ProgramInProcess.h"

namespace {

// Each status a page's area shows, with whether the VM ran at that moment.
class StatusRecorder : public LListener {
public:
    void ListenToMessage(MessageT message, void* param) override {
        if (message == msg_AreaStatusChanged)
            shown.emplace_back(static_cast<BrowserArea*>(param)->GetStatus(), RunningJavaVM() != nullptr);
    }
    std::vector<std::pair<std::string, bool>> shown;
};

class JavaInProgramTest : public ProgramInProcessTest {
protected:
    StatusRecorder mStatus;

    // Opens a page whose script sets the title; the title it showed, once it is not "Start".
    std::u16string TitleAfterScript(const std::string& name, const std::string& script) {
        const std::string path = mProfile.GetPath() + "/" + name;
        std::ofstream(path) << "<html><head><title>Start</title><script>" << script
                            << "</script></head><body></body></html>";
        BrowserWindow* window = BrowserWindow::Open(CURL(("file://" + path).c_str()), true);
        if (!window) return u"(no window)";
        if (BrowserArea* area = window->GetCurrentTab()) area->AddListener(&mStatus);
        WaitFor([&] {
            return !window->IsBusy() && !window->GetCurrentTitle().empty() && window->GetCurrentTitle() != u"Start";
        });
        return window->GetCurrentTitle();
    }
};

TEST_F(JavaInProgramTest, APageScriptCallsJavaOnlyWithTheSettingOn) {
    const std::string script =
        "try { var list = new java.util.ArrayList(); list.add('a'); list.add('b');"
        " document.title = 'max ' + java.lang.Math.max(1, 2) + ' size ' + list.size(); }"
        " catch (e) { document.title = e.message; }";
    EXPECT_EQ(Preferences::sScript.mJavaAccess, 0) << "Java is off on a new profile";
    EXPECT_EQ(TitleAfterScript("off.html", script), u"Java is not available");
    EXPECT_EQ(RunningJavaVM(), nullptr) << "a VM started while Java is off";
    Preferences::sScript.mJavaAccess = 1;
    const std::pair<std::string, bool> starting{"Starting Java…", false};
    EXPECT_EQ(std::count(mStatus.shown.begin(), mStatus.shown.end(), starting), 0) << "Java is off";
    EXPECT_EQ(TitleAfterScript("on.html", script), u"max 2 size 2");
    const auto shown = std::find(mStatus.shown.begin(), mStatus.shown.end(), starting);
    ASSERT_NE(shown, mStatus.shown.end()) << "no status before the VM ran";
    ASSERT_NE(shown + 1, mStatus.shown.end());
    EXPECT_EQ(shown[1], std::make_pair(std::string(), true)) << "the status is cleared once the VM runs";
}

}  // namespace
