// The program's stores and the files they could not read: started on damaged or unreadable
// store files, the program keeps each under a second name before it saves over it, and tells
// the user in an alert; a save that fails at quit asks whether to try again.

#include "app/shell/CPPStarterApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "browser/dialogs/StoreAlerts.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "foundation/StoreFiles.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/WindowSession.h"
#include "net/store/Cookie.h"
#include "net/store/GlobalCache.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/framework/LPeriodical.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/Endian.h"
#include "prefs/GlobalFilterManager.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"

namespace {

// The user: reads every store alert that comes to the front and answers it with a key
// (Return: OK or Try Again; Escape: Don't Save). Modal loops serve repeaters.
class AlertReader : public LPeriodical {
public:
    AlertReader(HeadlessDisplay& inDisplay, std::function<int32_t(PaneIDT)> inKey)
        : mDisplay(inDisplay), mKey(std::move(inKey)) {
        StartRepeating();
    }
    void SpendTime(const EventRecord&) override {
        LWindow* front = LWindow::GetFrontWindow();
        if (!front || front->GetDisplayWindow() == mLast) return;
        const PaneIDT id = front->GetPaneID();
        if (id != StoreAlerts::kStoreAlert && id != StoreAlerts::kStoreRetryAlert) return;
        mLast = front->GetDisplayWindow();
        shown.push_back({id, WindowTools::GetText(front, 3)});
        DisplayEvent key;
        key.kind = DisplayEventKind::KeyDown;
        key.window = mLast;
        key.key = mKey(id);
        mDisplay.PostEvent(key);
    }
    std::vector<std::pair<PaneIDT, std::string>> shown;

private:
    HeadlessDisplay& mDisplay;
    std::function<int32_t(PaneIDT)> mKey;
    uint32_t mLast = 0;
};

std::string StoreFileBytes(const std::string& inPath) {
    std::ifstream in(inPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void PutStoreFile(const std::string& inPath, const std::string& inBytes) {
    std::ofstream(inPath, std::ios::binary | std::ios::trunc) << inBytes;
}

std::string StoreFilePath(SInt16 inItem) {
    FSSpec file;
    (void)GetPrefsFile(&file, inItem, false);
    return file.GetPath();
}

std::string CacheIndexPath() {
    FSSpec folder;
    EXPECT_EQ(GetCacheFolder(&folder), noErr);
    return folder.MakeChild("Tolm Cache 2").GetPath();
}

// One cache index record for a URL: the format's fields, every text empty.
std::string CacheIndexRecord(const std::string& inURL, UInt32 inFileNumber) {
    std::string out;
    auto number = [&out](UInt32 value) {
        unsigned char bytes[4];
        WriteBigEndian32(bytes, value);
        out.append(reinterpret_cast<const char*>(bytes), 4);
    };
    number(UInt32(inURL.size()));
    out += inURL;
    for (int text = 0; text < 5; ++text) number(0);
    for (UInt32 value : {UInt32(3000000000u), UInt32(3000000000u), UInt32(0), inFileNumber, UInt32(5), UInt32(5)})
        number(value);
    out += std::string("\0\xC8\0\1", 4);  // response 200, complete
    number(0);                            // not gzip
    out += std::string(126, '\0');        // reserved
    return out;
}

struct StoreCase {
    const char* name;
    std::function<std::string()> path;
    std::function<std::string()> goodBytes;  // a file as the store writes it
};

class AppStoreFilesTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();  // this test's application object replaces the fixture's
        Cookie::RemoveAll();
        WindowManager::Clear();
        // A first run leaves settings that save and restore the window session, as the user's
        // would; its other store files are replaced by each test's.
        RunChangingEveryStore([](PaneIDT) { return kKeyReturn; });
        for (const StoreCase& store : mStores) std::filesystem::remove_all(store.path());
    }
    void TearDown() override {
        Cookie::RemoveAll();
        WindowManager::Clear();
        Preferences::sSaveAllWindows = 0;
        HeadlessUITest::TearDown();
    }

    // A run of the program that changes every store, so that each one saves at quit; the
    // alerts it shows are answered by inKey.
    std::vector<std::pair<PaneIDT, std::string>> RunChangingEveryStore(std::function<int32_t(PaneIDT)> inKey,
                                                                       std::function<void()> inAlso = {}) {
        AlertReader reader(*mDisplay, std::move(inKey));
        {
            CPPStarterApp app(*mEvents);
            CPPStarterApp::sSessionRestored = false;  // a new run of the program
            QuitAtOnce quit(app, [&inAlso] {
                if (inAlso) inAlso();
                CURL url("http://example.org/");
                Cookie::Add(&url, "late=yes; Expires=Wed, 01 Jan 2031 00:00:00 GMT", nullptr);
                WindowManager::SetSize(1, 30, 40, 500, 400);
                GlobalFilterManager::AddConfig("Later", nullptr, nullptr, 256, 2, 0, 1);
                if (void* entry = GlobalCache::GetFileByIndex(0, true, 0)) GlobalCache::SetResponseCode(entry, 203);
                Preferences::sSaveAllWindows = 1;
                BrowserWindow::OpenNewWindow(false);
            });
            app.Run();
        }
        return reader.shown;
    }

    TemporaryProfile mProfile;
    const std::vector<StoreCase> mStores = {
        {"cookies", [] { return StoreFilePath(kCookiesItem); },
         [] {
             CURL url("http://example.org/");
             Cookie::Add(&url, "a=1; Expires=Wed, 01 Jan 2031 00:00:00 GMT", nullptr);
             Cookie::Add(&url, "b=2; Expires=Wed, 01 Jan 2031 00:00:00 GMT", nullptr);
             const std::string bytes = Cookie::SaveToBytes();
             Cookie::RemoveAll();
             return bytes;
         }},
        {"window positions", [] { return StoreFilePath(kWindowPositionsItem); },
         [] {
             WindowManager::SetSize(1, 10, 20, 300, 200);
             const std::string bytes = WindowManager::SaveToBytes();
             WindowManager::Clear();
             return bytes;
         }},
        {"site settings", [] { return StoreFilePath(kSiteSettingsItem); },
         [] {
             GlobalFilterManager::AddConfig("First", nullptr, nullptr, 256, 2, 0, 1);
             GlobalFilterManager::AddConfig("Second", nullptr, nullptr, 256, 2, 0, 1);
             std::string bytes;
             EXPECT_TRUE(GlobalFilterManager::SaveAll(bytes));
             GlobalFilterManager::Finalize();
             return bytes;
         }},
        {"window session", [] { return StoreFilePath(kWindowSessionItem); },
         [] {
             SessionWindow window;
             window.bounds = WindowBounds{40, 40, 400, 600};
             SessionPage page;
             page.url = "about:blank";
             window.pages.push_back(page);
             return WriteWindowSession({window, window});
         }},
        {"disk cache index", [] { return CacheIndexPath(); },
         [] {
             return CacheIndexRecord("http://a.example/", 1) + CacheIndexRecord("http://b.example/", 2) +
                    std::string("\0\0\0\4", 4);
         }},
    };
};

TEST_F(AppStoreFilesTest, DamagedStoreFilesAreKeptBeforeTheFirstSaveAndTheUserIsTold) {
    std::vector<std::string> damaged;
    for (const StoreCase& store : mStores) {
        const std::string good = store.goodBytes();
        ASSERT_GT(good.size(), 3u) << store.name;
        damaged.push_back(good.substr(0, good.size() - 3));  // cut inside the last record
        std::filesystem::create_directories(std::filesystem::path(store.path()).parent_path());
        PutStoreFile(store.path(), damaged.back());
    }
    const auto shown = RunChangingEveryStore([](PaneIDT) { return kKeyReturn; });

    for (size_t i = 0; i < mStores.size(); ++i) {
        const StoreCase& store = mStores[i];
        SCOPED_TRACE(store.name);
        const std::string path = store.path();
        EXPECT_EQ(StoreFileBytes(path + ".damaged"), damaged[i]);  // exactly as the program found it
        const std::string saved = StoreFileBytes(path);
        EXPECT_FALSE(saved.empty());
        EXPECT_NE(saved, damaged[i]);
        bool told = false;
        for (const auto& [id, text] : shown)
            told = told || (id == StoreAlerts::kStoreAlert && text.find(path + ".damaged") != std::string::npos &&
                            text.find(store.name) != std::string::npos);
        EXPECT_TRUE(told);
    }
    EXPECT_EQ(shown.size(), mStores.size());

    // The next run loads the new files cleanly: nothing more is kept aside, nothing is said.
    const auto again = RunChangingEveryStore([](PaneIDT) { return kKeyReturn; });
    EXPECT_TRUE(again.empty());
    for (const StoreCase& store : mStores)
        EXPECT_FALSE(std::filesystem::exists(store.path() + ".damaged.1")) << store.name;
}

TEST_F(AppStoreFilesTest, UnreadableStoreFilesMoveAsideAndTheStoresStartOver) {
    // A folder where the file should be opens but cannot be read, like a file with read errors
    // (the tests run as root, whom no file mode keeps out).
    for (const StoreCase& store : mStores) std::filesystem::create_directories(store.path() + "/inside");
    const auto shown = RunChangingEveryStore([](PaneIDT) { return kKeyReturn; });
    for (const StoreCase& store : mStores) {
        SCOPED_TRACE(store.name);
        EXPECT_TRUE(std::filesystem::is_directory(store.path() + ".unreadable/inside"));
        EXPECT_TRUE(std::filesystem::is_regular_file(store.path()));
    }
    EXPECT_EQ(shown.size(), mStores.size());
}

TEST_F(AppStoreFilesTest, ASaveThatFailsAtQuitAsksAndCanBeTriedAgain) {
    // Something the program did not find at start comes in the way of the window positions
    // file: the save at quit fails, and the user is asked.
    const std::string path = StoreFilePath(kWindowPositionsItem);
    const auto blocked = [&] { std::filesystem::create_directories(path + "/in the way"); };
    struct Answer {
        const char* name;
        int32_t key;
        bool saved;
    };
    for (const Answer& answer :
         {Answer{"try again once the way is free", kKeyReturn, true}, Answer{"don't save", kKeyEscape, false}}) {
        SCOPED_TRACE(answer.name);
        std::filesystem::remove_all(path);
        int asked = 0;
        const auto shown = RunChangingEveryStore(
            [&](PaneIDT id) {
                if (id == StoreAlerts::kStoreRetryAlert && ++asked == 1 && answer.saved)
                    std::filesystem::remove_all(path);  // the user frees the place first
                return id == StoreAlerts::kStoreRetryAlert ? answer.key : kKeyReturn;
            },
            blocked);
        EXPECT_EQ(asked, 1);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].second.find("window positions"), std::string::npos) << shown[0].second;
        EXPECT_NE(shown[0].second.find(path), std::string::npos) << shown[0].second;
        if (answer.saved) {
            ASSERT_TRUE(std::filesystem::is_regular_file(path));
            WindowManager::Clear();
            ASSERT_TRUE(WindowManager::LoadFromBytes(StoreFileBytes(path)));
            SInt16 place[4] = {};
            WindowManager::GetSize(1, place[0], place[1], place[2], place[3]);
            EXPECT_EQ(std::vector<SInt16>(place, place + 4), (std::vector<SInt16>{30, 40, 500, 400}));
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(path + "/in the way"));  // nothing replaced
        }
    }
}

// A keychain that will not take a remembered password: the settings are saved at quit, and the
// user is told in an alert that the password did not reach the keychain.
TEST_F(AppStoreFilesTest, AKeychainThatTakesNoPasswordIsToldInAnAlert) {
    const std::string keychain = Keychain::GetFilePath();
    // The credentials list is the process's: a password left in it would be saved, and read
    // back on top of itself, by every later test that loads its settings again.
    struct Forget {
        ~Forget() { Preferences::sInternetAuth.RemoveAll(); }
    } forget;
    const auto shown = RunChangingEveryStore([](PaneIDT) { return kKeyReturn; },
                                             [&] {
                                                 std::filesystem::remove_all(keychain);
                                                 std::filesystem::create_directories(keychain + "/in the way");
                                                 Preferences::sInternetAuth.Add("kept.example");
                                                 Preferences::sInternetAuth.Add("erin\nkept-secret\n");
                                                 Preferences::sInternetAuth.Add("Realm");
                                             });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, StoreAlerts::kStoreAlert);
    EXPECT_NE(shown[0].second.find("could not be put in the keychain"), std::string::npos) << shown[0].second;
    EXPECT_NE(shown[0].second.find(StoreFilePath(kSettingsItem)), std::string::npos) << shown[0].second;
    EXPECT_NE(StoreFileBytes(StoreFilePath(kSettingsItem)).find("kept.example"), std::string::npos);
    std::filesystem::remove_all(keychain);
}

}  // namespace
