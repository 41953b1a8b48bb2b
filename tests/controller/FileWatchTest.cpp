// "Watch Local Files": a page shown from a local file is read again when the file or a local
// style sheet of it is saved, as soon as the system tells of the change; with watching off a
// change is taken as seen.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Deadline.h"

namespace file_watch_test {

struct WatchSetting {
    UInt8 saved = Preferences::sCheckFile;
    ~WatchSetting() { Preferences::sCheckFile = saved; }
};

// Saves as an editor that writes a new file and renames it over the old one.
void SaveByRename(const std::string& inPath, const std::string& inText) {
    std::ofstream(inPath + ".new") << inText;
    std::filesystem::rename(inPath + ".new", inPath);
}

TEST(FileWatch, SavingAWatchedPageOrItsStyleSheetReloadsIt) {
    PinTestFonts();
    TemporaryProfile profile;
    WatchSetting setting;
    Preferences::sCheckFile = 1;
    const std::string page = profile.GetPath() + "/page.html", sheet = profile.GetPath() + "/look.css";
    std::ofstream(sheet) << "p { margin-top: 10px }";
    std::ofstream(page) << "<title>First</title><link rel=stylesheet href=look.css><p>first";
    HeadlessPage view{400, 300};
    Document& document = view.GetDocument();
    std::string error;
    ASSERT_TRUE(view.Load(("file://" + page).c_str(), 60, error)) << error;
    auto title = [&] { return std::u16string(document.GetTitle()); };
    ASSERT_EQ(title(), u"First");

    std::ofstream(page) << "<title>Second</title><link rel=stylesheet href=look.css><p>second";  // written in place
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return title() == u"Second" && document.IsLoadComplete(); },
                                        TestDeadline().count()));
    SaveByRename(page, "<title>Third</title><link rel=stylesheet href=look.css><p>third");
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return title() == u"Third" && document.IsLoadComplete(); },
                                        TestDeadline().count()));

    // The style sheet is watched too: the page reloads and takes the new sheet.
    auto height = [&] {
        SInt32 width = 0, tall = 0;
        document.GetDocumentSize(width, tall);
        return tall;
    };
    ASSERT_LT(height(), 500);
    SaveByRename(sheet, "p { margin-top: 600px }");
    ASSERT_TRUE(
        HeadlessPage::PumpUntil([&] { return height() > 600 && document.IsLoadComplete(); }, TestDeadline().count()));
    EXPECT_EQ(title(), u"Third");

    // Off: a change is taken as seen, and is not shown later either.
    Preferences::sCheckFile = 0;
    SaveByRename(page, "<title>Unseen</title><p>unseen");
    HeadlessPage::PumpUntil([] { return false; }, 1);
    Preferences::sCheckFile = 1;
    HeadlessPage::PumpUntil([] { return false; }, 1);
    EXPECT_EQ(title(), u"Third");
}

// A page loaded while watching is off is watched from when it is turned on.
TEST(FileWatch, TurningWatchingOnWatchesAPageLoadedWhileItWasOff) {
    PinTestFonts();
    TemporaryProfile profile;
    WatchSetting setting;
    Preferences::sCheckFile = 0;
    const std::string page = profile.GetPath() + "/page.html";
    std::ofstream(page) << "<title>First</title><p>first";
    HeadlessPage view{400, 300};
    Document& document = view.GetDocument();
    std::string error;
    ASSERT_TRUE(view.Load(("file://" + page).c_str(), 60, error)) << error;
    SaveByRename(page, "<title>Unseen</title><p>unseen");
    HeadlessPage::PumpUntil([] { return false; }, 1);
    Preferences::sCheckFile = 1;
    HeadlessPage::PumpUntil([] { return false; }, 1);
    EXPECT_EQ(std::u16string(document.GetTitle()), u"First") << "a change made while off was shown";
    SaveByRename(page, "<title>Second</title><p>second");
    EXPECT_TRUE(HeadlessPage::PumpUntil(
        [&] { return std::u16string(document.GetTitle()) == u"Second" && document.IsLoadComplete(); }, 60));
}

}  // namespace file_watch_test
