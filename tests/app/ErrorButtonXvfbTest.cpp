// The error button of a real window on an X server of its own (Xvfb), driven by xdotool: a
// page whose script fails turns the button left of the address field to the red error sign,
// and a click on it opens the page's error window, whose rows are drawn in the error colour.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/GrafPort.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Xvfb.h"

namespace error_button_xvfb_test {

std::string ProgramDir() {
    const char* dir = std::getenv("TOLM_BINARY_DIR");
    return dir != nullptr ? dir : "build";
}

std::string TempFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("tolm-errbutton-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// The error button sits at the left end of the location toolbar, below the menu bar (22) and
// the navigation toolbar: its 20-pixel icon lies within this box of the browser window.
constexpr int32_t kButtonLeft = 0, kButtonRight = 30, kButtonTop = 70, kButtonBottom = 106;

bool IsRed(uint32_t pixel) {
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 0x90 && g < 0x50 && b < 0x50;
}

long RedPixels(const GrafPort& image, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    long count = 0;
    for (int32_t v = std::max(0, top); v < std::min(bottom, image.Height()); ++v)
        for (int32_t h = std::max(0, left); h < std::min(right, image.Width()); ++h) count += IsRed(image.GetPixel(h, v));
    return count;
}

class RunningBrowser {
public:
    explicit RunningBrowser(const std::string& page) {
        if (mX.Display().empty()) return;
        mEnv = {"DISPLAY=" + mX.Display(), "TOLM_DISPLAY=sdl2", "ASAN_OPTIONS=detect_leaks=0",
                "TOLM_PROFILE=" + mProfile.GetPath()};
        if (RunProgram({ProgramDir() + "/app/tolm", page}, mEnv, &mProgram) != 0) mProgram = 0;
    }
    ~RunningBrowser() {
        if (mProgram > 0) {
            kill(mProgram, SIGTERM);
            waitpid(mProgram, nullptr, 0);
        }
        std::filesystem::remove(TempFile("shot.png"));
    }
    RunningBrowser(const RunningBrowser&) = delete;
    RunningBrowser& operator=(const RunningBrowser&) = delete;

    bool Running() const { return mProgram > 0; }

    // Waits (up to 60 seconds) for a window of that exact title.
    bool WaitForWindow(const std::string& title) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit) {
            if (RunProgram({"sh", "-c", "[ -n \"$(xdotool search --name '^" + title + "$' | head -1)\" ]"}, mEnv) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    // A picture of the window of that title; null when none could be taken.
    std::unique_ptr<GrafPort> Shot(const std::string& title) {
        const std::string shot = TempFile("shot.png");
        if (RunProgram({"sh", "-c",
                        "w=$(xdotool search --name '^" + title + "$' | head -1); [ -n \"$w\" ] && timeout 10 import -window \"$w\" png:" +
                            shot + " 2>/dev/null"},
                       mEnv) != 0)
            return nullptr;
        return GrafPort::ReadPNG(shot);
    }

    // Takes pictures of the window until enough of the box is red (60 seconds at most); the
    // last count.
    long WaitForRed(const std::string& title, int32_t left, int32_t top, int32_t right, int32_t bottom, long enough) {
        long red = -1;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (red < enough && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (auto image = Shot(title)) red = RedPixels(*image, left, top, right, bottom);
        }
        return red;
    }

    int Click(const std::string& title, int32_t h, int32_t v) {
        return RunProgram({"sh", "-c",
                           "w=$(xdotool search --name '^" + title + "$' | head -1); [ -n \"$w\" ] && xdotool mousemove "
                           "--window \"$w\" " + std::to_string(h) + " " + std::to_string(v) + " sleep 0.2 click 1"},
                          mEnv);
    }

private:
    TemporaryProfile mProfile;
    Xvfb mX;
    std::vector<std::string> mEnv;
    pid_t mProgram = 0;
};

TEST(ErrorButtonXvfb, AScriptErrorTurnsTheButtonRedAndItOpensTheErrorWindow) {
    const std::string page = TempFile("broken.html");
    std::ofstream(page) << "<html><head><title>Broken</title></head><body><p>text</p>"
                           "<script>notDefinedAnywhere();</script></body></html>";
    RunningBrowser browser(page);
    ASSERT_TRUE(browser.Running()) << "Xvfb did not start or the program did not run";
    ASSERT_TRUE(browser.WaitForWindow("Broken")) << "the page was not shown";
    // The icon is a red disc of some 200 pixels; the tick it replaces has none.
    EXPECT_GT(browser.WaitForRed("Broken", kButtonLeft, kButtonTop, kButtonRight, kButtonBottom, 60), 60)
        << "the error button does not show the error sign";
    EXPECT_EQ(browser.Click("Broken", (kButtonLeft + kButtonRight) / 2, (kButtonTop + kButtonBottom) / 2), 0)
        << "xdotool (scripts/install-deps installs it) could not click";
    ASSERT_TRUE(browser.WaitForWindow("Page Errors")) << "the click did not open the error window";
    // The page's row and, under it, the error's row in the error colour with its red sign.
    EXPECT_GT(browser.WaitForRed("Page Errors", 0, 30, 680, 360, 40), 40) << "the window shows no error row";
    std::filesystem::remove(page);
}

}  // namespace error_button_xvfb_test
