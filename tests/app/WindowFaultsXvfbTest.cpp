// What a user meets in a real browser window on an X server of its own, driven by xdotool:
// the window's title with characters beyond Latin-1, selecting page text by a quick drag and
// by double and triple clicks, the location field across new tabs, Escape and typing (with
// its completion list), typed addresses that come from no page, and the menu bar's arrow keys.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <chrono>

#include "platform/graphics/GrafPort.h"
#include "tests/app/PageInWindow.h"
#include "tests/support/XvfbBrowser.h"

namespace window_faults_xvfb_test {

// The browser window (800 by 622): the menu bar's titles in its top 22 pixels, the location
// field's text box across the location toolbar (up to its go button), the page below the
// toolbars.
constexpr int32_t kFieldLeft = 32, kFieldRight = 596, kFieldTop = 81, kFieldBottom = 96;

// The text selection's colour, and the menu bar's lit title.
bool IsHighlight(uint32_t pixel) {
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r >= 170 && r <= 190 && g >= 205 && g <= 222 && b >= 245;
}
bool IsLitTitle(uint32_t pixel) { return pixel == 0xFF2E6BC8u; }
bool IsDark(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60;
}

long Differing(const GrafPort& a, const GrafPort& b, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    long differ = 0;
    for (int32_t v = top; v < bottom; ++v)
        for (int32_t h = left; h < right; ++h) differ += a.GetPixel(h, v) != b.GetPixel(h, v);
    return differ;
}

// A page in a temporary file of its own, removed at the end of the test.
class TempPage {
public:
    TempPage(const std::string& name, const std::string& text)
        : mPath((std::filesystem::temp_directory_path() / ("tolm-wfaults-" + std::to_string(getpid()) + "-" + name))
                    .string()) {
        std::ofstream(mPath) << text;
    }
    ~TempPage() { std::filesystem::remove(mPath); }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

// Two paragraphs of text, in UTF-8, titled with an em dash.
const char* const kTextPage =
    "<html><head><meta charset=\"utf-8\"><title>Gamma \xE2\x80\x94 Page</title></head>"
    "<body style=\"margin:8px\"><p style=\"font-size:20px;margin:20px 0\">Some words to select here in the "
    "first paragraph.</p><p style=\"margin:0\">Second paragraph with more text for a triple click.</p></body></html>";
const char* const kTextTitle = "Gamma \xE2\x80\x94 Page";

TEST(WindowFaultsXvfb, ATitleBeyondLatin1NamesTheWindow) {
    const TempPage page("title.html", kTextPage);
    XvfbBrowser shown({page.Path()});
    ASSERT_TRUE(shown.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    EXPECT_NE(shown.WaitForTitle(kTextTitle), "")
        << "the window is titled \"" << (shown.Windows().empty() ? "" : shown.Title(shown.Windows()[0])) << "\"";
}

TEST(WindowFaultsXvfb, DragsAndMultipleClicksSelectPageText) {
    const TempPage page("text.html", kTextPage);
    XvfbBrowser browser({page.Path()});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle(kTextTitle);
    ASSERT_NE(w, "") << "the page was not shown";
    // Window rows from the page's top: the first paragraph's line from 16 to 46, the second's
    // from 59 to 84.
    const int32_t top = MeasurePageInWindow().top;
    auto selected = [&](int32_t left, int32_t right) {
        return [=](const GrafPort& shot) { return CountPixels(shot, left, top, right, top + 196, IsHighlight) > 200; };
    };
    auto nothingSelected = [&](const GrafPort& shot) {
        return CountPixels(shot, 0, top, 800, top + 196, IsHighlight) == 0;
    };

    // The title comes before the page is laid out: the text must be there to be selected.
    ASSERT_NE(browser.WaitForShot(
                  w, [&](const GrafPort& shot) { return CountPixels(shot, 8, top + 59, 400, top + 84, IsDark) > 200; }),
              nullptr)
        << "the page's text was not drawn";
    // A drag from the first paragraph into the second.
    ASSERT_EQ(browser.Drag(w, 100, top + 31, 300, top + 71), 0)
        << "xdotool (scripts/install-deps installs it) could not drag";
    auto shot = browser.WaitForShot(w, selected(100, 700));
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(CountPixels(*shot, 100, top + 16, 700, top + 46, IsHighlight), 200)
        << "the first paragraph was not selected";
    EXPECT_GT(CountPixels(*shot, 8, top + 59, 290, top + 84, IsHighlight), 200)
        << "the second paragraph was not selected";

    // A click elsewhere ends it; a double click selects one word; a triple click the paragraph.
    ASSERT_EQ(browser.Click(w, 400, top + 296), 0);
    EXPECT_NE(browser.WaitForShot(w, nothingSelected), nullptr);
    ASSERT_EQ(browser.Click(w, 100, top + 31, 2), 0);
    shot = browser.WaitForShot(w, selected(60, 140));
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(CountPixels(*shot, 60, top + 16, 140, top + 46, IsHighlight), 200) << "the word was not selected";
    EXPECT_EQ(CountPixels(*shot, 160, top, 800, top + 196, IsHighlight), 0) << "more than the word was selected";
    ASSERT_EQ(browser.Click(w, 60, top + 71, 3), 0);
    shot = browser.WaitForShot(w, selected(300, 420));
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(CountPixels(*shot, 8, top + 59, 400, top + 84, IsHighlight), 2000) << "the paragraph was not selected";
    EXPECT_EQ(CountPixels(*shot, 0, top, 800, top + 51, IsHighlight), 0) << "the first paragraph was selected too";
}

TEST(WindowFaultsXvfb, TheLocationFieldFollowsTabsEscapeAndTyping) {
    const TempPage page("text.html", kTextPage);
    XvfbBrowser browser({page.Path()});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle(kTextTitle);
    ASSERT_NE(w, "") << "the page was not shown";
    auto fieldText = [](const GrafPort& shot) {
        return CountPixels(shot, kFieldLeft, kFieldTop, kFieldRight, kFieldBottom, IsDark);
    };
    const auto shown = browser.WaitForShot(w, [&](const GrafPort& shot) { return fieldText(shot) > 50; });
    ASSERT_NE(shown, nullptr) << "the field does not show the page's address";

    // Typing replaces the address; Escape gives it back as it was.
    ASSERT_EQ(browser.Keys(w, "ctrl+l"), 0);
    ASSERT_EQ(browser.Type(w, "zzz"), 0);
    EXPECT_NE(browser.WaitForShot(w,
                                  [&](const GrafPort& shot) {
                                      return Differing(shot, *shown, kFieldLeft, kFieldTop, kFieldRight, kFieldBottom) >
                                             50;
                                  }),
              nullptr);
    ASSERT_EQ(browser.Keys(w, "Escape"), 0);
    EXPECT_NE(browser.WaitForShot(w,
                                  [&](const GrafPort& shot) {
                                      return Differing(shot, *shown, kFieldLeft, kFieldTop, kFieldRight,
                                                       kFieldBottom) == 0;
                                  }),
              nullptr)
        << "Escape did not put the page's address back";

    // A new tab has no page: its field is empty, not the last tab's address, and the window
    // is named by the program, not left blank.
    ASSERT_EQ(browser.Keys(w, "ctrl+t"), 0);
    const auto empty = browser.WaitForShot(w, [&](const GrafPort& shot) { return fieldText(shot) == 0; });
    ASSERT_NE(empty, nullptr) << "the new tab's field still shows an address";
    EXPECT_TRUE(XvfbBrowser::WaitFor([&] { return browser.Title(w) == "Tolm"; }))
        << "the new tab's window is titled \"" << browser.Title(w) << "\"";

    // Typing the start of an address visited in this run lists it under the field, in a
    // grey frame, over the bars below (the tab bar shows now: two tabs).
    ASSERT_EQ(browser.Type(w, "file"), 0);
    const auto listed = browser.WaitForShot(w, [&](const GrafPort& shot) {
        return CountPixels(shot, 20, kFieldBottom + 8, 640, kFieldBottom + 40, IsDark) > 100;
    });
    ASSERT_NE(listed, nullptr) << "no completion list came";
    auto isFrame = [](uint32_t pixel) {
        const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        return r == g && g == b && r >= 150 && r <= 215;
    };
    EXPECT_GT(CountPixels(*listed, kFieldLeft - 24, kFieldBottom + 6, kFieldLeft - 12, kFieldBottom + 40, isFrame), 20)
        << "the list has no frame at its left";
    // The mouse resting on the list, over the tab bar, brings up no tab's preview below it.
    ASSERT_EQ(browser.Output("xdotool mousemove --window " + w + " 100 " + std::to_string(kFieldBottom + 34) +
                             " && echo moved"),
              "moved\n");
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const auto rested = browser.Shot(w);
    ASSERT_NE(rested, nullptr);
    EXPECT_EQ(CountPixels(*rested, 0, kFieldBottom + 60, 800, 300,
                          [](uint32_t pixel) { return (pixel & 0xFFFFFF) != 0xFFFFFF; }),
              0)
        << "something of the tab bar under the list showed below it";
}

// What the user types comes from no page: the page shown before is neither sent as the
// Referer nor given to the new page as document.referrer, and a typed file: address opens
// after web pages.
TEST(WindowFaultsXvfb, TypedAddressesComeFromNoPage) {
    const TempPage local("local.html", "<html><head><title>Local Page</title></head><body>here</body></html>");
    LoopbackPageServer server(
        {{"/one.html", "<html><head><title>Web One</title></head><body>one</body></html>"},
         {"/two.html",
          "<html><head><title>Web Two</title></head><body>two<script>document.title = 'Web Two from ' + "
          "(document.referrer || 'nowhere');</script></body></html>"}});
    XvfbBrowser browser({server.URL("/one.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    std::string w = browser.WaitForTitle("Web One");
    ASSERT_NE(w, "") << "the first web page was not shown";
    ASSERT_EQ(browser.Keys(w, "ctrl+l"), 0);
    ASSERT_EQ(browser.Type(w, server.URL("/two.html")), 0);
    ASSERT_EQ(browser.Keys(w, "Return"), 0);
    EXPECT_NE(browser.WaitForTitle("Web Two from nowhere"), "")
        << "the window is titled \"" << browser.Title(w) << "\"";
    const std::string request = server.RequestFor("/two.html");
    ASSERT_NE(request, "");
    EXPECT_EQ(request.find("Referer:"), std::string::npos) << request;
    ASSERT_EQ(browser.Keys(w, "ctrl+l"), 0);
    ASSERT_EQ(browser.Type(w, "file://" + local.Path()), 0);
    ASSERT_EQ(browser.Keys(w, "Return"), 0);
    EXPECT_NE(browser.WaitForTitle("Local Page"), "") << "the typed file: address was refused";
}

TEST(WindowFaultsXvfb, LeftAndRightMoveBetweenTheOpenMenus) {
    XvfbBrowser browser({});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForFirstWindow();
    ASSERT_NE(w, "") << "no window came";
    // The lit title's left end: where the open menu's title is.
    auto litFrom = [](const GrafPort& shot) {
        for (int32_t h = 0; h < 800; ++h)
            if (IsLitTitle(shot.GetPixel(h, 10))) return h;
        return -1;
    };
    ASSERT_EQ(browser.Click(w, 24, 10), 0);  // File
    auto shot = browser.WaitForShot(w, [&](const GrafPort& s) { return litFrom(s) >= 0; });
    ASSERT_NE(shot, nullptr) << "the File menu did not open";
    const int32_t file = litFrom(*shot);
    ASSERT_EQ(browser.Keys(w, "Right"), 0);
    shot = browser.WaitForShot(w, [&](const GrafPort& s) { return litFrom(s) > file; });
    ASSERT_NE(shot, nullptr) << "Right did not open the next menu";
    const int32_t edit = litFrom(*shot);
    ASSERT_EQ(browser.Keys(w, "Left"), 0);
    EXPECT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return litFrom(s) == file; }), nullptr)
        << "Left did not go back to the File menu";
    // Left from the first menu goes round to the last.
    ASSERT_EQ(browser.Keys(w, "Left"), 0);
    EXPECT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return litFrom(s) > edit; }), nullptr);
    ASSERT_EQ(browser.Keys(w, "Escape"), 0);
    EXPECT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return litFrom(s) < 0; }), nullptr);
}

// The completion list reaching over the page leaves nothing of itself there when it shrinks
// and when it closes (the typed text matches fewer addresses, then none).
TEST(WindowFaultsXvfb, TheClosedCompletionListLeavesNothingOverThePage) {
    const TempPage page("green.html",
                        "<html><head><title>Green</title></head><body style='background:#00c000'></body></html>");
    XvfbBrowser browser({page.Path()});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Green");
    ASSERT_NE(w, "") << "the page was not shown";
    int32_t left = 0, top = 0;
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return FindPageOrigin(s, left, top); }), nullptr);
    auto overPage = [&](const GrafPort& s) {
        return CountPixels(s, left, top, 700, top + 40, [](uint32_t pixel) { return !IsPageGreen(pixel); });
    };
    ASSERT_EQ(browser.Keys(w, "ctrl+l"), 0);
    ASSERT_EQ(browser.Type(w, "file"), 0);
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return overPage(s) > 100; }), nullptr)
        << "the list did not reach over the page";
    // Two rows (the folder and the page), then one, then none.
    const auto two = browser.Shot(w);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(browser.Type(w, "://localhost/t"), 0);
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return overPage(s) != overPage(*two); }), nullptr)
        << "the list did not shrink to the page's row";
    ASSERT_EQ(browser.Type(w, "zz"), 0);
    EXPECT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return overPage(s) == 0; }), nullptr)
        << "the list left its frame over the page";
}

}  // namespace window_faults_xvfb_test
