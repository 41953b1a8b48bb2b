// The update check as a user meets it, against an update server on loopback that the test
// starts: Help > Check for Updates with version files that name a newer, the same or an older
// version, a test release, releases for other regions, nothing readable, or that cannot be
// fetched; the daily check that a page load starts; and the version file's reader on its own.

#include <cstring>

#include "app/shell/UpdateChecker.h"
#include "platform/toolbox/Version.h"
#include "tests/app/AppWiring.h"

namespace {

// ---- The version file's reader ----

struct ParseCase {
    const char* name;
    std::string text;
    std::vector<UpdateChecker::ReleaseEntry> releases;
    bool hasTest = false;
    uint16_t testNumber = 0;
    const char* testURL = "";
};

const std::string kLongURL = "http://h/" + std::string(247, 'a');  // 256 characters: one too many

const ParseCase kParseCases[] = {
    {"one entry", "***X 0 0331 http://a/b\n", {{0, 0x0331, "http://a/b"}}},
    {"more asterisks, no spaces, any case of scheme", "*****X12 12HTTPS://h/x", {{12, 0x0012, "HTTPS://h/x"}}},
    {"regions are taken modulo 256", "***X 300 0100 http://a", {{44, 0x0100, "http://a"}}},
    {"another letter is another kind of entry", "***Y 0 9999 http://a ***X 1 0001 http://b", {{1, 0x0001, "http://b"}}},
    {"five version digits", "***X 0 12345 http://a", {}},
    {"a hexadecimal letter in the version", "***X 0 01A0 http://a", {}},
    {"no address", "***X 0 0100\n", {}},
    {"no region", "***X  http://a", {}},
    {"only http and https addresses",
     "***X 0 0100 ftp://a ***X 0 0100 file:///etc/passwd "
     "***X 0 0100 javascript:alert(1) ***X 0 0100 http://",
     {}},
    {"an address longer than 255", "***X 0 0100 " + kLongURL, {}},
    {"a NUL ends the text", std::string("***X 0 0100 http://a\0***X 0 0200 http://b", 40), {{0, 0x0100, "http://a"}}},
    {"the first test release counts", "###12 http://t ###99 http://u", {}, true, 12, "http://t"},
    {"a test release past 16 bits", "###70000 http://t", {}},
    {"a malformed first test release hides later ones", "###x http://t ###5 http://u", {}},
    {"garbage", "<html><body>Not Found</body></html>", {}},
};

TEST(UpdateChecker, ReadsTheVersionFileStrictly) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        const UpdateChecker::VersionFile file = UpdateChecker::ParseVersionFile(c.text);
        ASSERT_EQ(file.releases.size(), c.releases.size());
        for (size_t i = 0; i < c.releases.size(); ++i) {
            EXPECT_EQ(file.releases[i].region, c.releases[i].region);
            EXPECT_EQ(file.releases[i].version, c.releases[i].version);
            EXPECT_EQ(file.releases[i].url, c.releases[i].url);
        }
        EXPECT_EQ(file.hasTestRelease, c.hasTest);
        EXPECT_EQ(file.testNumber, c.testNumber);
        EXPECT_EQ(file.testURL, c.testURL);
    }
}

TEST(UpdateChecker, PacksVersionsAsTheVersionFileWritesThem) {
    const std::pair<const char*, uint16_t> cases[] = {
        {"0.1.0", 0x0010}, {"1.2.3", 0x0123}, {"12.3.4", 0x1234}, {"100.12.0", 0x9990},
        {"1.2", 0},        {"1..2", 0},       {"a.b.c", 0},       {"", 0},
    };
    for (const auto& [text, number] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(PackVersionNumber(text), number);
    }
    EXPECT_NE(GetTolmVersionNumber(), 0);
}

// ---- The check in the running program ----

// The version file's text for a number: its hexadecimal digits, which are decimal ones for
// every packed version.
std::string VersionDigits(uint16_t inNumber) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", unsigned(inNumber));
    return text;
}

class UpdateCheckTest : public AppWiringTest {
protected:
    void SetUp() override {
        AppWiringTest::SetUp();
        mServer = std::make_unique<PageServer>([this](const std::string& request) { return Answer(request); });
        mBase = "http://127.0.0.1:" + std::to_string(mServer->Port());
        Keep(Preferences::sLastUpdateCheck) = 0;
        Keep(Preferences::sUpdateDownload) = 0;
        Keep(Preferences::sBeta) = 0;
        Keep(Preferences::sOfflineMode) = 0;
        SetText(Preferences::sUpdateFileURL, (mBase + "/version").c_str());
        SetText(Preferences::sUpdateReleasePage, (mBase + "/release-page").c_str());
    }
    void TearDown() override {
        SetText(Preferences::sUpdateFileURL, nullptr);
        SetText(Preferences::sUpdateReleasePage, nullptr);
        AppWiringTest::TearDown();
    }
    static void SetText(char*& ioSetting, const char* inText) {
        std::free(ioSetting);
        ioSetting = inText ? strdup(inText) : nullptr;
    }

    // "/version" answers the version file (a 404 while it is empty); "/NAME" a page titled NAME.
    std::string Answer(const std::string& inRequest) {
        const size_t start = inRequest.find(' ') + 1;
        const std::string path = inRequest.substr(start, inRequest.find(' ', start) - start);
        if (path == "/version") {
            std::lock_guard<std::mutex> lock(mMutex);
            return mVersionFile.empty() ? PageServer::Answer(404, "<title>Not Found</title>")
                                        : PageServer::Answer(200, mVersionFile, "", "text/plain");
        }
        return PageServer::Answer(200, "<html><head><title>" + path.substr(1) + "</title></head></html>");
    }
    void SetVersionFile(const std::string& inText) {
        std::lock_guard<std::mutex> lock(mMutex);
        mVersionFile = inText;
    }

    // Runs the program on a start page; once it is shown, the user chooses Help > Check for
    // Updates and answers Check Now, then OK to whatever comes. The run ends once the check is
    // over and, when inOpens is given, a page of that title is in front. Answers the dialogs.
    std::vector<PaneIDT> CheckFromTheMenu(const std::string& inOpens) {
        (void)Preferences::Save();  // the settings the program loads at start
        bool asked = false;
        return RunProgram(
            mBase + "/start",
            [&](LWindow& dialog) {
                if (dialog.GetPaneID() == 195) mShownReleasePage = WindowTools::GetText(&dialog, 5);
                if (dialog.GetPaneID() == 193)
                    ClickPane(dialog, 3);
                else
                    mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyReturn);
            },
            [&] {
                if (!asked) {
                    if (!Loaded(FrontPage(), "start")) return false;
                    asked = true;
                    EXPECT_TRUE(FindAppCommand(cmd_AppHelpCheckUpdate)->status(cmd_AppHelpCheckUpdate).enabled);
                    LCommander::GetTopCommander()->ProcessCommand(cmd_AppHelpCheckUpdate, nullptr);
                    return false;
                }
                if (UpdateChecker::sChecker != nullptr) return false;
                return inOpens.empty() || Loaded(FrontPage(), inOpens);
            });
    }

    std::unique_ptr<PageServer> mServer;
    std::string mBase;
    std::mutex mMutex;
    std::string mVersionFile;
    std::string mShownReleasePage;
};

struct MenuCheckCase {
    const char* name;
    std::string file;            // "" answers 404
    UInt8 download;              // the stored choice of opening the release itself
    std::vector<PaneIDT> shown;  // the dialogs after Check for Updates
    const char* opens;           // the page that opens in front, or ""
};

TEST_F(UpdateCheckTest, HelpCheckForUpdatesOffersOnlyANewerVersion) {
    const uint16_t installed = GetTolmVersionNumber();
    const std::string same = VersionDigits(installed);
    const std::string url = mBase + "/";
    const MenuCheckCase cases[] = {
        {"newer: the release page", "***X 0 9999 " + url + "release-9999\n", 0, {193, 195}, "release-page"},
        {"newer: the release itself", "***X 0 9999 " + url + "release-9999\n", 1, {193, 195}, "release-9999"},
        {"a later newer entry of this region wins",
         "***X 7 9999 " + url + "release-other\n***X 0 9998 " + url + "release-home\n",
         1,
         {193, 195},
         "release-home"},
        {"without one of this region, the first newer entry",
         "***X 7 9999 " + url + "release-first\n***X 8 9999 " + url + "release-second\n***X 0 " + same + " " + url +
             "release-same\n",
         1,
         {193, 195},
         "release-first"},
        {"the same version", "***X 0 " + same + " " + url + "release-same\n", 0, {193, 194}, ""},
        {"an older version", "***X 0 0000 " + url + "release-old\n", 0, {193, 194}, ""},
        {"a newer address that is no web address", "***X 0 9999 file:///etc/passwd\n", 1, {193, 194}, ""},
        {"a test release not above this build's", "###1 " + url + "beta-1\n", 0, {193, 194}, ""},
        {"malformed", "<html><title>Moved</title></html>", 0, {193, 194}, ""},
        {"unreachable: silent", "", 0, {193}, ""},
    };
    for (const MenuCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetVersionFile(c.file);
        Preferences::sUpdateDownload = c.download;
        mShownReleasePage.clear();
        const size_t before = mServer->CountRequests("/version");
        EXPECT_EQ(CheckFromTheMenu(c.opens), c.shown);
        EXPECT_EQ(mServer->CountRequests("/version"), before + 1);
        if (c.shown.size() > 1 && c.shown[1] == 195) {
            EXPECT_EQ(mShownReleasePage, mBase + "/release-page");
        }
        // Automatic checks were off, and the user's check leaves them off.
        EXPECT_EQ(Preferences::sLastUpdateCheck, 0u);
    }
}

TEST_F(UpdateCheckTest, ANewerTestReleaseOpensAndOnlyANumberBelow9999IsRemembered) {
    for (const uint16_t number : {uint16_t(9999), uint16_t(4000)}) {
        SCOPED_TRACE(number);
        Preferences::sBeta = 0;
        SetVersionFile("***X 0 0000 " + mBase + "/release-old\n###" + std::to_string(number) + " " + mBase + "/beta-" +
                       std::to_string(number) + "\n");
        EXPECT_EQ(CheckFromTheMenu("beta-" + std::to_string(number)), std::vector<PaneIDT>{193});
        EXPECT_EQ(Preferences::sBeta, number == 9999 ? 0 : number);
    }
}

TEST_F(UpdateCheckTest, APageLoadStartsTheDailyCheckOnceADayAndNeverWhileItIsOff) {
    SetVersionFile("***X 0 9999 " + mBase + "/release-9999\n");
    const auto pageLoadsTwice = [&] {
        (void)Preferences::Save();
        bool second = false;
        int passes = 0;
        return RunProgram(
            mBase + "/start", [&](LWindow& dialog) { mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyEscape); },
            [&] {
                if (!second) {
                    if (!Loaded(FrontPage(), "start") || UpdateChecker::sChecker != nullptr) return false;
                    second = true;
                    BrowserWindow::Open(CURL((mBase + "/second").c_str()), true);
                    return false;
                }
                // The second page is in, and some time went by for a second check to start.
                return Loaded(FrontPage(), "second") && UpdateChecker::sChecker == nullptr && ++passes > 100;
            });
    };

    Preferences::sLastUpdateCheck = 0;
    EXPECT_TRUE(pageLoadsTwice().empty());
    EXPECT_EQ(mServer->CountRequests("/version"), 0u);

    Preferences::sLastUpdateCheck = 1;  // at the next chance
    UInt32 before = 0;
    GetDateTime(&before);
    EXPECT_EQ(pageLoadsTwice(), std::vector<PaneIDT>{195});  // declined
    EXPECT_EQ(mServer->CountRequests("/version"), 1u);
    EXPECT_GE(Preferences::sLastUpdateCheck, before + 86400);
    EXPECT_LE(Preferences::sLastUpdateCheck, before + 86400 + 3600);

    // The next day has not come: no check in a later run either.
    EXPECT_TRUE(pageLoadsTwice().empty());
    EXPECT_EQ(mServer->CountRequests("/version"), 1u);
}

TEST_F(UpdateCheckTest, TheMenuItemIsMarkedWhileDailyChecksRunAndGreyWithoutAVersionFile) {
    const AppCommandRow* row = FindAppCommand(cmd_AppHelpCheckUpdate);
    ASSERT_TRUE(row != nullptr && row->status != nullptr);
    AppCommandStatus status = row->status(cmd_AppHelpCheckUpdate);
    EXPECT_TRUE(status.enabled);
    EXPECT_EQ(status.mark, 0);
    Preferences::sLastUpdateCheck = 5;
    status = row->status(cmd_AppHelpCheckUpdate);
    EXPECT_TRUE(status.usesMark);
    EXPECT_NE(status.mark, 0);
    SetText(Preferences::sUpdateFileURL, nullptr);
    EXPECT_FALSE(row->status(cmd_AppHelpCheckUpdate).enabled);  // this build names no update server of its own
    EXPECT_EQ(UpdateChecker::VersionFileURL(), "");
}

}  // namespace
