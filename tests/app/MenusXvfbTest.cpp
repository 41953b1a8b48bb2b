// Menus and drop-down lists in a real window on an X server of its own (Xvfb), driven by
// xdotool as a user drives them: a menu taller than the window reaches past it to the screen's
// edge (and scrolls where the screen ends), a click on a title opens its menu and chooses nothing, resting on an item with a
// submenu opens it, and a click opens a drop-down list that stays open for the next click.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/GrafPort.h"
#include "tests/support/XvfbBrowser.h"

namespace menus_xvfb_test {

constexpr uint32_t kMenuFrame = 0xFF999999u;  // a menu's outline
bool IsLit(uint32_t pixel) { return pixel == 0xFF2E6BC8u; }  // a lit title or item

// A page in a temporary file of its own, removed at the end of the test.
class TempPage {
public:
    TempPage(const std::string& name, const std::string& text)
        : mPath((std::filesystem::temp_directory_path() / ("tolm-menus-" + std::to_string(getpid()) + "-" + name))
                    .string()) {
        std::ofstream(mPath) << text;
    }
    ~TempPage() { std::filesystem::remove(mPath); }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

const char* const kGreenPage =
    "<html><head><title>Green Page</title></head><body style='margin:0;background:#00c000'>green</body></html>";

// The rows of a menu's outline down the screen column: its top and bottom (exclusive) when
// the column at inTop starts one.
bool MenuRows(const GrafPort& inScreen, int32_t inH, int32_t inTop, int32_t& outBottom) {
    if (inScreen.GetPixel(inH, inTop) != kMenuFrame) return false;
    outBottom = inTop;
    while (outBottom < inScreen.Height() && inScreen.GetPixel(inH, outBottom) == kMenuFrame) ++outBottom;
    return outBottom - inTop > 40;
}

// The lit title's columns on the menu bar; false when none is lit.
bool LitTitle(const GrafPort& inShot, int32_t& outLeft, int32_t& outRight) {
    outLeft = -1;
    for (int32_t h = 0; h < inShot.Width(); ++h) {
        if (!IsLit(inShot.GetPixel(h, 10))) continue;
        if (outLeft < 0) outLeft = h;
        outRight = h + 1;
    }
    return outLeft >= 0;
}

TEST(MenusXvfb, ViewReachesPastTheWindowAndATitleClickChoosesNothing) {
    const TempPage page("green.html", kGreenPage);
    XvfbBrowser browser({page.Path()});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Green Page");
    ASSERT_NE(w, "") << "the page was not shown";
    int32_t pageLeft = 0, pageTop = 0;
    const auto before = browser.WaitForShot(w, [&](const GrafPort& s) { return FindPageOrigin(s, pageLeft, pageTop); });
    ASSERT_NE(before, nullptr) << "the page was not drawn";
    ASSERT_EQ(before->Height(), 622) << "not the default window";
    int x = 0, y = 0;
    ASSERT_TRUE(browser.WindowPlace(w, x, y));

    // Where View's title is: File, then Right twice.
    ASSERT_EQ(browser.Click(w, 24, 10), 0);
    int32_t left = 0, right = 0;
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return LitTitle(s, left, right); }), nullptr);
    const int32_t fileLeft = left;
    ASSERT_EQ(browser.Keys(w, "Right Right"), 0);
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return LitTitle(s, left, right) && left > fileLeft + 40; }),
              nullptr);
    const int32_t viewLeft = left, viewMiddle = (left + right) / 2;
    ASSERT_EQ(browser.Keys(w, "Escape"), 0);
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return !LitTitle(s, left, right); }), nullptr);

    // A click on View: the menu opens below its title, whole, past the window's bottom, and
    // stays open (the release on the title chose nothing).
    ASSERT_EQ(browser.Click(w, viewMiddle, 10), 0);
    int32_t bottom = 0;
    const auto open = browser.WaitForShot(
        "root", [&](const GrafPort& s) { return MenuRows(s, x + viewLeft, y + 22, bottom); });
    ASSERT_NE(open, nullptr) << "View did not open below its title";
    EXPECT_GT(bottom, y + 622) << "the menu stops at the window's bottom";
    // Cut at the screen's bottom, it scrolls: the mouse resting on its bottom arrow brings up
    // the rows below until the last one, Script Debugger, stands above the 4-pixel margin.
    auto menuPixels = [&](const GrafPort& s) {
        std::vector<uint32_t> pixels;
        for (int32_t v = y + 22; v < bottom; ++v)
            for (int32_t h = x + viewLeft; h < x + viewLeft + 120; ++h) pixels.push_back(s.GetPixel(h, v));
        return pixels;
    };
    const std::vector<uint32_t> opened = menuPixels(*open);
    ASSERT_EQ(browser.Output("xdotool mousemove --window " + w + " " + std::to_string(viewLeft + 40) + " " +
                             std::to_string(bottom - y - 5) + " && echo moved"),
              "moved\n");
    std::vector<uint32_t> last;
    ASSERT_NE(browser.WaitForShot("root",
                                  [&](const GrafPort& s) {
                                      std::vector<uint32_t> now = menuPixels(s);
                                      const bool settled = now != opened && now == last;
                                      last = std::move(now);
                                      return settled;
                                  }),
              nullptr)
        << "the menu did not scroll";
    ASSERT_EQ(browser.Click(w, viewLeft + 40, bottom - y - 4 - 10), 0);
    EXPECT_NE(browser.WaitForTitle("Script Debugger"), "") << "the menu's last item could not be chosen";
    // The toolbars are as they were: the click on the title toggled none of them.
    const auto after = browser.Shot(w);
    ASSERT_NE(after, nullptr);
    int32_t afterLeft = 0, afterTop = 0;
    ASSERT_TRUE(FindPageOrigin(*after, afterLeft, afterTop));
    EXPECT_EQ(afterTop, pageTop) << "a toolbar came or went";
}

TEST(MenusXvfb, RestingOnAnItemOpensItsSubmenu) {
    XvfbBrowser browser({});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForFirstWindow();
    ASSERT_NE(w, "") << "no window came";
    int x = 0, y = 0;
    ASSERT_TRUE(browser.WindowPlace(w, x, y));
    // File opens; the mouse goes right along the bar to View, which opens in its place.
    ASSERT_EQ(browser.Click(w, 24, 10), 0);
    int32_t left = 0, right = 0;
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return LitTitle(s, left, right); }), nullptr);
    const int32_t fileLeft = left;
    ASSERT_EQ(browser.Keys(w, "Right Right"), 0);
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return LitTitle(s, left, right) && left > fileLeft + 40; }),
              nullptr);
    const int32_t viewLeft = left, viewMiddle = (left + right) / 2;
    ASSERT_EQ(browser.Keys(w, "Left Left"), 0);
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return LitTitle(s, left, right) && left == fileLeft; }),
              nullptr);
    auto moveTo = [&](int32_t h, int32_t v) {
        return browser.Output("xdotool mousemove --window " + w + " " + std::to_string(h) + " " + std::to_string(v) +
                              " && echo moved");
    };
    ASSERT_EQ(moveTo(viewMiddle, 10), "moved\n");
    EXPECT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return LitTitle(s, left, right) && left == viewLeft; }),
              nullptr)
        << "the mouse on View's title did not move to its menu";
    // Toolbar Colour, the seventh item, has a submenu: resting on it opens it beside the menu.
    int32_t bottom = 0, menuRight = viewLeft + 1;
    ASSERT_NE(browser.WaitForShot("root",
                                  [&](const GrafPort& s) {
                                      if (!MenuRows(s, x + viewLeft, y + 22, bottom)) return false;
                                      for (menuRight = x + viewLeft + 1; menuRight < s.Width() &&
                                                                         s.GetPixel(menuRight, y + 22) == kMenuFrame;)
                                          ++menuRight;
                                      return true;
                                  }),
              nullptr);
    ASSERT_EQ(moveTo(viewLeft + 40, 22 + 4 + 6 * 20 + 10), "moved\n");
    EXPECT_NE(browser.WaitForShot("root",
                                  [&](const GrafPort& s) {
                                      // The submenu's outline, right of the menu, from the item's row.
                                      int32_t subBottom = 0;
                                      return MenuRows(s, menuRight - 2, y + 22 + 6 * 20, subBottom);
                                  }),
              nullptr)
        << "the submenu did not open";
    // Escape twice closes both, the keys going where the keyboard is (not given to the window).
    ASSERT_EQ(browser.Output("xdotool key --delay 60 Escape Escape && echo typed"), "typed\n");
    ASSERT_NE(browser.WaitForShot(w, [&](const GrafPort& s) { return !LitTitle(s, left, right); }), nullptr);
    // The keyboard stayed with the window: Ctrl+T opens a second tab, and the tab bar shows.
    const auto oneTab = browser.Shot(w);
    ASSERT_NE(oneTab, nullptr);
    ASSERT_EQ(browser.Output("xdotool key ctrl+t && echo typed"), "typed\n");
    EXPECT_NE(browser.WaitForShot(w,
                                  [&](const GrafPort& s) {
                                      long differ = 0;
                                      for (int32_t v = 22; v < 200; ++v)
                                          for (int32_t h = 0; h < s.Width(); ++h)
                                              differ += s.GetPixel(h, v) != oneTab->GetPixel(h, v);
                                      return differ > 500;
                                  }),
              nullptr)
        << "the keys after the menu reached no window";
}

TEST(MenusXvfb, AClickOpensADropDownListThatStaysOpen) {
    const TempPage page(
        "select.html",
        "<html><head><title>Select Page</title></head><body style='margin:0;background:#00c000'>"
        "<select style='margin:20px' onchange=\"document.title = 'Chose ' + this.value\">"
        "<option value=a>Alpha<option value=b>Beta<option value=c>Gamma</select></body></html>");
    XvfbBrowser browser({page.Path()});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Select Page");
    ASSERT_NE(w, "") << "the page was not shown";
    int32_t left = 0, top = 0;
    ASSERT_NE(browser.WaitForShot(w,
                                  [&](const GrafPort& s) {
                                      return FindPageOrigin(s, left, top) && !IsPageGreen(s.GetPixel(left + 30, top + 28));
                                  }),
              nullptr)
        << "the list was not drawn";
    int x = 0, y = 0;
    ASSERT_TRUE(browser.WindowPlace(w, x, y));
    // A click: the list opens with Alpha lit over the box, and stays open.
    ASSERT_EQ(browser.Click(w, left + 30, top + 28), 0);
    ASSERT_NE(browser.WaitForShot("root",
                                  [&](const GrafPort& s) {
                                      return CountPixels(s, x + left + 20, y + top, x + left + 120, y + top + 80,
                                                         IsLit) > 300;
                                  }),
              nullptr)
        << "the click did not leave the list open";
    // The next click, two rows down, chooses Gamma.
    ASSERT_EQ(browser.Click(w, left + 40, top + 21 + 40), 0);
    EXPECT_NE(browser.WaitForTitle("Chose c"), "") << "the second click did not choose";
    // Pressing, dragging and releasing still chooses: from Gamma, over the box, up to Beta.
    ASSERT_EQ(browser.Drag(w, left + 30, top + 28, left + 40, top + 21 - 20), 0);
    EXPECT_NE(browser.WaitForTitle("Chose b"), "") << "press, drag and release did not choose";
}

}  // namespace menus_xvfb_test
