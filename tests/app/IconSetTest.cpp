// Toolbar icon sets in the running program: a folder or a ZIP archive of pictures named by
// icon number replaces the program's icons in every window; a set without a single readable
// picture is refused with a message and the icons in use stay.

#include "app/shell/AppFiles.h"
#include "browser/toolbars/NavigationToolbar.h"
#include "browser/toolbars/WindowToolbars.h"
#include "foundation/ZipArchive.h"
#include "platform/graphics/IconSuite.h"
#include "platform/toolbox/Resources.h"
#include "tests/app/AppWiring.h"

namespace {

// A 16 by 16 picture of one opaque colour, as PNG bytes.
std::string SolidPNG(const std::string& inScratch, uint8_t inRed, uint8_t inGreen, uint8_t inBlue) {
    std::vector<uint8_t> argb;
    for (int i = 0; i < 16 * 16; ++i) argb.insert(argb.end(), {255, inRed, inGreen, inBlue});
    GrafPort port(16, 16);
    port.SetPixelsFromARGB(argb.data(), 16 * 4, 16, 16);
    EXPECT_EQ(port.WritePNG(inScratch), noErr);
    std::ifstream in(inScratch, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The numbers of the program's own icons (resources/cicns/NNN.png).
std::vector<SInt16> ProgramIconNumbers() {
    std::vector<SInt16> numbers;
    const std::string folder = std::string(std::getenv("TOLM_SOURCE_DIR")) + "/resources/cicns";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        numbers.push_back(SInt16(std::stoi(entry.path().stem().string())));
    return numbers;
}

uint32_t IconColour(SInt16 inNumber) {
    IconSuiteRef suite;
    if (GetIconSuite(&suite, inNumber) != noErr || !suite) return 0;
    const GrafPort* member = suite->BestMember(16, 16);
    return member != nullptr ? member->GetPixel(8, 8) & 0xFFFFFF : 0;
}

// Pure red pixels of the front browser window inside the pane's frame; -1 without the pane.
long RedIn(LPane* inPane) {
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    if (!window || !inPane) return -1;
    Rect frame{};
    inPane->CalcPortFrameRect(frame);
    const GrafPort* port = window->GetWindowPort();
    long red = 0;
    for (int32_t v = std::max<int32_t>(frame.top, 0); v < std::min<int32_t>(frame.bottom, port->Height()); ++v)
        for (int32_t h = std::max<int32_t>(frame.left, 0); h < std::min<int32_t>(frame.right, port->Width()); ++h)
            red += (port->GetPixel(h, v) & 0xFFFFFF) == 0xFF0000;
    return red;
}

LPane* NavigationBar() {
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    return window && window->GetToolbars() ? window->GetToolbars()->GetNavigationToolbar() : nullptr;
}

LPane* StatusBar() {
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    return window ? window->FindPaneByID(BrowserWindow::kStatusBar) : nullptr;
}

class IconSetTest : public AppWiringTest {
protected:
    void TearDown() override {
        SetResourceOverlay(kColorIconType, {});
        AppWiringTest::TearDown();
    }
    std::string Path(const std::string& inName) { return mProfile.GetPath() + "/" + inName; }
};

TEST_F(IconSetTest, AFolderOrZipOfPicturesReplacesTheToolbarIconsInEveryWindow) {
    const std::string red = SolidPNG(Path("red.png"), 255, 0, 0);
    const std::string blue = SolidPNG(Path("blue.png"), 0, 0, 255);
    const std::vector<SInt16> numbers = ProgramIconNumbers();
    ASSERT_FALSE(numbers.empty());
    // A folder of red pictures, with a file that is no picture and one named by no number.
    std::filesystem::create_directory(Path("red.tolmicons"));
    for (SInt16 number : numbers) std::ofstream(Path("red.tolmicons/" + std::to_string(number) + ".png")) << red;
    std::ofstream(Path("red.tolmicons/2001.png")) << "not a picture";
    std::ofstream(Path("red.tolmicons/back.png")) << red;
    // A ZIP archive of one blue picture in a folder of its own.
    ASSERT_EQ(ZipArchive::Create(Path("blue.tolmicons"), {{"set/" + std::to_string(numbers[0]) + ".png", blue}}),
              noErr);
    // Neither holds a picture: refused.
    std::filesystem::create_directory(Path("empty.tolmicons"));
    std::ofstream(Path("empty.tolmicons/2000.png")) << "not a picture";
    std::ofstream(Path("broken.tolmicons")) << "PK\x03\x04 but nothing else";

    std::map<SInt16, std::string> icons;
    EXPECT_EQ(ReadIconSet(FSSpec(Path("red.tolmicons")), icons), noErr);
    EXPECT_EQ(icons.size(), numbers.size() - (std::count(numbers.begin(), numbers.end(), 2001) ? 1 : 0));
    EXPECT_EQ(icons.count(2001), 0u);

    std::ofstream(Path("page.html")) << "<title>Plain</title><body style='background:#fff'>page";
    Keep(Preferences::sToolBar) = 0;  // the navigation toolbar shows its pictures
    long redBefore = -1, redAfter = -1, redInNavigation = -1, redInStatus = -1;
    uint32_t afterFolder = 0, afterZip = 0, afterRefused = 0;
    bool opened = false, zipOpened = true, refused = true;
    const std::vector<PaneIDT> dialogs = RunProgram(
        "file://" + Path("page.html"),
        [&](LWindow& dialog) { mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyReturn); },
        [&] {
            if (!Loaded(FrontPage(), "Plain")) return false;
            if (!opened) {
                // Everything drawn first: the set must redraw the pictures it changes itself.
                if (!BrowserWindow::GetTopBrowser()->GetUpdateRegion().IsEmpty()) return false;
                redBefore = CountRed();
                EXPECT_EQ(ClassifyAppFile(FSSpec(Path("red.tolmicons")), false), AppFileKind::kIconSet);
                opened = CPPStarterApp::self->OpenDocument(FSSpec(Path("red.tolmicons")));
                return false;
            }
            if (redAfter < 0) {
                // The windows draw the new icons at their next update.
                if (!BrowserWindow::GetTopBrowser()->GetUpdateRegion().IsEmpty()) return false;
                redAfter = CountRed();
                redInNavigation = RedIn(NavigationBar());
                redInStatus = RedIn(StatusBar());
                afterFolder = IconColour(numbers[0]);
                zipOpened = CPPStarterApp::self->OpenDocument(FSSpec(Path("blue.tolmicons")));
                afterZip = IconColour(numbers[0]);
                refused = CPPStarterApp::self->OpenDocument(FSSpec(Path("empty.tolmicons"))) ||
                          CPPStarterApp::self->OpenDocument(FSSpec(Path("broken.tolmicons")));
                afterRefused = IconColour(numbers[0]);
            }
            return true;
        });
    EXPECT_TRUE(opened);
    EXPECT_EQ(afterFolder, 0xFF0000u);
    EXPECT_EQ(redBefore, 0);
    EXPECT_GT(redAfter, 100) << "the toolbars do not show the set's pictures";
    // Pictures decoded before the set came (for this window or an earlier one) are not kept,
    // and buttons whose icon numbers stay are drawn again.
    EXPECT_GT(redInNavigation, 100) << "the navigation toolbar keeps the pictures it had";
    EXPECT_GT(redInStatus, 0) << "the status bar keeps the pictures it had";
    EXPECT_TRUE(zipOpened);
    EXPECT_EQ(afterZip, 0x0000FFu);
    EXPECT_FALSE(refused);
    EXPECT_EQ(afterRefused, 0x0000FFu) << "a refused set took the icons in use away";
    EXPECT_EQ(dialogs, (std::vector<PaneIDT>{272, 272}));  // one message for each refused set
}

}  // namespace
