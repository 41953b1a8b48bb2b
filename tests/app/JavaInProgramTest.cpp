// A page's scripts reach Java in the running program: with the setting for the Java connection
// on, an inline script (run on the page's parser thread) calls a Java method and builds a Java
// list, and the page's title shows the answers; with it off, as on a new profile, the script
// gets the runtime error for no Java and no VM starts.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "browser/window/BrowserWindow.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/services/JavaVM.h"
#include "tests/support/ProgramInProcess.h"

namespace {

class JavaInProgramTest : public ProgramInProcessTest {
protected:
    // Opens a page whose script sets the title; the title it showed, once it is not "Start".
    std::u16string TitleAfterScript(const std::string& name, const std::string& script) {
        const std::string path = mProfile.GetPath() + "/" + name;
        std::ofstream(path) << "<html><head><title>Start</title><script>" << script
                            << "</script></head><body></body></html>";
        BrowserWindow* window = BrowserWindow::Open(CURL(("file://" + path).c_str()), true);
        if (!window) return u"(no window)";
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
    EXPECT_EQ(TitleAfterScript("on.html", script), u"max 2 size 2");
}

}  // namespace
