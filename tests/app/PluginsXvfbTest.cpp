// The test plug-in in a real window on an X server of its own (Xvfb), driven by xdotool: a click
// on it gives it the keyboard focus and reaches it as a mouse press and release at the point
// clicked in its area, and the keys typed then go to it; it has its null events meanwhile.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/PluginFolder.h"
#include "platform/graphics/GrafPort.h"
#include "tests/support/XvfbBrowser.h"

namespace plugins_xvfb_test {

std::string Read(const std::string& inPath) {
    std::ifstream file(inPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(PluginsXvfb, ClicksAndKeysReachAnEmbeddedPlugIn) {
    const char* library = std::getenv("TOLM_TEST_PLUGIN");
    ASSERT_TRUE(library) << "TOLM_TEST_PLUGIN names the test plug-in";
    const std::string log =
        (std::filesystem::temp_directory_path() / ("tolm-plugin-events-" + std::to_string(getpid()) + ".log")).string();
    std::filesystem::remove(log);
    setenv("TOLM_TEST_PLUGIN_LOG", log.c_str(), 1);
    // The plug-in paints its area magenta, the colour its stream names, on the page's green.
    LoopbackPageServer server({
        {"/page.html",
         "<html><head><title>Plug-in Events</title></head><body style='margin:0; background:#00c000'>"
         "<embed src=colour.ttst type=application/x-tolm-test width=200 height=100></body></html>"},
        {"/colour.ttst", "#FF00FF"},
    });
    server.SetType("/colour.ttst", "application/x-tolm-test");
    XvfbBrowser browser({server.URL("/page.html")},
                        [&](const std::string& inProfile) { InstallTestPlugin(inProfile, library); });
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Plug-in Events");
    ASSERT_NE(w, "") << "the page was not shown";
    int32_t left = -1, top = -1;
    ASSERT_NE(browser.WaitForShot(w,
                                  [&](const GrafPort& shot) {
                                      for (int32_t v = 0; v < shot.Height(); ++v)
                                          for (int32_t h = 0; h < shot.Width(); ++h)
                                              if ((shot.GetPixel(h, v) & 0xFFFFFF) == 0xFF00FF) {
                                                  left = h;
                                                  top = v;
                                                  return true;
                                              }
                                      return false;
                                  }),
              nullptr)
        << "the plug-in did not paint its area";
    auto logged = [&](const std::string& inLine) {
        for (int i = 0; i < 600; ++i) {
            if (Read(log).find(inLine) != std::string::npos) return true;
            usleep(50000);
        }
        return false;
    };
    // Its null events come while it runs.
    EXPECT_TRUE(logged("event 0\n")) << Read(log);
    ASSERT_EQ(browser.Click(w, left + 30, top + 20), 0) << "xdotool could not click";
    EXPECT_TRUE(logged("event 31\n")) << "no focus: " << Read(log);
    EXPECT_TRUE(logged("event 1 at 30,20\n")) << Read(log);
    EXPECT_TRUE(logged("event 2 at 30,20\n")) << Read(log);
    // The mouse moved onto it first.
    EXPECT_NE(Read(log).find("event 33 at "), std::string::npos) << Read(log);
    // Typed letters, then a key whose release the window reports too (the left arrow, 28).
    ASSERT_EQ(browser.Type(w, "qz"), 0);
    EXPECT_TRUE(logged("event 3 key 113\n")) << Read(log);
    EXPECT_TRUE(logged("event 3 key 122\n")) << Read(log);
    ASSERT_EQ(browser.Keys(w, "Left"), 0);
    EXPECT_TRUE(logged("event 3 key 28\n")) << Read(log);
    EXPECT_TRUE(logged("event 4 key 28\n")) << Read(log);
    unsetenv("TOLM_TEST_PLUGIN_LOG");
    std::filesystem::remove(log);
}

}  // namespace plugins_xvfb_test
