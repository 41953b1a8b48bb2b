// Finding words as a user does, in a real browser window on an X server of its own: Ctrl+F
// opens the find dialog, and the words are found in the page (selected there) and, with the
// disk cache as target, in the pages the cache keeps (a result page opens in a new window).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/graphics/GrafPort.h"
#include "tests/app/PageInWindow.h"
#include "tests/support/XvfbBrowser.h"

namespace find_xvfb_test {

// The text selection's colour.
bool IsSelected(uint32_t pixel) {
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r >= 170 && r <= 190 && g >= 205 && g <= 222 && b >= 245;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FindXvfb, TheFindDialogFindsInThePageAndInTheDiskCache) {
    const char* const kPage =
        "<html><head><title>Cached Needle Page</title></head><body style=\"margin:8px\">"
        "<p style=\"font-size:20px\">Somewhere in this hay lies the needle we look for.</p></body></html>";
    LoopbackPageServer server(std::map<std::string, std::string>{{"/needle.html", kPage}});
    XvfbBrowser browser({server.URL("/needle.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Cached Needle Page");
    ASSERT_NE(w, "") << "the page was not shown";
    const auto selectedPixels = [](const GrafPort& shot) {
        return CountPixels(shot, 0, MeasurePageInWindow().top, shot.Width(), shot.Height(), IsSelected);
    };
    auto before = browser.Shot(w);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(selectedPixels(*before), 0);

    // The page: the word comes out selected.
    ASSERT_EQ(browser.Keys(w, "ctrl+f"), 0);
    std::string dialog = browser.WaitForTitle("Find");
    ASSERT_NE(dialog, "") << "no find dialog";
    browser.Type(dialog, "needle");
    browser.Keys(dialog, "Return");
    auto shot = browser.WaitForShot(w, [&](const GrafPort& s) { return selectedPixels(s) > 100; });
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(selectedPixels(*shot), 100) << "the word was not selected";

    // The disk cache: the page it keeps is listed by its address and title.
    ASSERT_TRUE(XvfbBrowser::WaitFor([&] { return browser.WindowTitled("Find").empty(); }));
    browser.Keys(w, "ctrl+f");
    dialog = browser.WaitForTitle("Find");
    ASSERT_NE(dialog, "");
    browser.Click(dialog, 36, 229);  // "The disk cache"
    browser.Keys(dialog, "Return");
    ASSERT_NE(browser.WaitForTitle("Search Results"), "") << "no result page";
    const std::string results =
        ReadText(std::filesystem::path(browser.Profile().GetPath()) / "tmp" / "search-results0.html");
    EXPECT_NE(results.find(server.URL("/needle.html")), std::string::npos) << results;
    EXPECT_NE(results.find(">Cached Needle Page<"), std::string::npos) << results;
}

}  // namespace find_xvfb_test
