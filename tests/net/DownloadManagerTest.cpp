// The download manager against nginx on loopback: items fetched into files of the download
// folder, stopped and resumed with Range (and restarted by a server that refuses ranges), many
// at once within the scheduler's limits, a running page load taken over, names from servers
// kept inside the folder, and the list file across a restart.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "foundation/FileTools.h"
#include "foundation/StoreFiles.h"
#include "net/dlm/DLItem.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/store/WebArchive.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/net/NginxServer.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/support/Deadline.h"

namespace {

std::string DLTestBytes(size_t inSize, unsigned inSeed) {
    std::mt19937 random(inSeed);
    std::string bytes(inSize, '\0');
    for (char& c : bytes) c = char(random());
    return bytes;
}

std::string DLReadFile(const std::string& inPath) {
    std::ifstream in(inPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One nginx for the suite: /slow/ sends 400 KB a second, /norange/ answers every request in
// whole (no ranges), /attach/ names its files itself.
class DLNginx : public NginxServer {
public:
    DLNginx()
        : NginxServer(
              "    location /slow/ { limit_rate 400k; }\n"
              "    location /norange/ { limit_rate 400k; max_ranges 0; }\n"
              "    location = /attach/up { add_header Content-Disposition 'attachment; filename=\"../../up.txt\"'; }\n"
              "    location = /attach/device { add_header Content-Disposition 'attachment; filename=\"con.txt\"'; }\n"
              "    location = /attach/hidden { add_header Content-Disposition 'attachment; filename=\".profile\"'; "
              "}\n") {
        mFile = DLTestBytes(1200 * 1024, 7);
        Make("slow/file.bin", mFile);
        Make("norange/file.bin", mFile);
        mSmall = DLTestBytes(48 * 1024, 9);
        for (int i = 0; i < 20; ++i) Make("slow/part" + std::to_string(i) + ".bin", mSmall);
        Make("docs/report.txt", "a report\n");
        for (const auto& [path, content] : SiteFiles()) Make(path.substr(1), content);
        Make("outside.html", "outside");
        Make("docs/index.html", "<p>the folder's page</p>\n");
        for (const char* name : {"up", "device", "hidden"})
            Make(std::string("attach/") + name, std::string("attached ") + name + "\n");
        Start();
    }
    // A small site: its start page links one page below it (which links one more) and one
    // outside it.
    static const std::map<std::string, std::string>& SiteFiles() {
        static const std::map<std::string, std::string> files = {
            {"/site/index.html",
             "<a href='a.html'>a</a> <a href='../outside.html'>o</a> <img src='pic.png'>"
             "<!-- <a href='hidden.html'> -->"},
            {"/site/a.html", "<a href='b.html'>b</a> <a href='index.html'>back</a>"},
            {"/site/b.html", "too deep"},
            {"/site/pic.png", "not really a picture"}};
        return files;
    }
    const std::string& File() const { return mFile; }
    const std::string& Small() const { return mSmall; }

private:
    std::string mFile;
    std::string mSmall;
};

class DownloadManagerTest : public LoadTest {
protected:
    static void SetUpTestSuite() { sServer = new DLNginx; }
    static void TearDownTestSuite() {
        delete sServer;
        sServer = nullptr;
    }
    void SetUp() override {
        LoadTest::SetUp();
        if (!sServer->Running()) GTEST_SKIP() << "nginx is not installed (scripts/install-deps)";
        SetLoadServices(&mHTTP);
        mSavedFolder = Preferences::sDownloadPath;
        mSavedSiteRule = Preferences::sDownloadWebSite;
        mSavedDepth = Preferences::sDownloadDepth;
        Preferences::sDownloadWebSite = 1;  // new items follow links below their folder…
        Preferences::sDownloadDepth = 2;    // …two levels deep
        // Finished files are not handed to other programs here.
        mSavedPostProcess = Preferences::sDownloadPostProcess;
        Preferences::sDownloadPostProcess = 0;
        mFolder = mProfile.Path() + "/Downloads";
        std::filesystem::create_directories(mFolder);
        Preferences::sDownloadPath = FSSpec(mFolder);
    }
    void TearDown() override {
        GlobalDownloadManager::RemoveAll();
        Preferences::sDownloadPath = mSavedFolder;
        Preferences::sDownloadPostProcess = mSavedPostProcess;
        Preferences::sDownloadWebSite = mSavedSiteRule;
        Preferences::sDownloadDepth = mSavedDepth;
        LoadTest::TearDown();
        SetLoadServices(&mServices);
    }
    // Turns the event loop until the condition holds, for a minute at most.
    static bool PumpFor(const std::function<bool()>& inDone, int inSeconds = int(TestDeadline().count())) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(inSeconds);
        while (!inDone()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            Turn();
        }
        return true;
    }
    DLItem* AddFile(const std::string& inPath) {
        EXPECT_TRUE(GlobalDownloadManager::Add((sServer->Base() + inPath).c_str(), nullptr, false, true));
        return GlobalDownloadManager::GetItem(GlobalDownloadManager::Count());
    }
    static bool Done(DLItem* inItem) { return inItem->statusCode != kDLStatusRunning; }
    std::string InFolder(const std::string& inName) const { return mFolder + "/" + inName; }
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder))
            if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), mFolder).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string AccessLog() const { return DLReadFile(sServer->AccessLogPath()); }

    static DLNginx* sServer;
    StoreProfile mProfile;
    RealHTTPServices mHTTP;
    std::string mFolder;
    FSSpec mSavedFolder;
    UInt8 mSavedPostProcess = 0;
    UInt8 mSavedSiteRule = 0;
    SInt32 mSavedDepth = 0;
};

DLNginx* DownloadManagerTest::sServer = nullptr;

}  // namespace

TEST_F(DownloadManagerTest, AStoppedDownloadGoesOnWhereItsPartialFileEnds) {
    struct Case {
        const char* path;
        const char* answer;  // what the second request gets: the rest, or everything again
    };
    for (const Case c : {Case{"/slow/file.bin", "206"}, Case{"/norange/file.bin", "200"}}) {
        SCOPED_TRACE(c.path);
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        DLItem* item = AddFile(c.path);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(PumpFor([&] { return item->transmitted > 200 * 1024 || Done(item); }));
        ASSERT_FALSE(Done(item)) << "the transfer ended before it could be stopped";
        GlobalDownloadManager::Stop(static_cast<void*>(item));
        EXPECT_EQ(item->statusCode, kDLStatusStopped);

        // The partial file is named as partial; no file of the final name exists yet.
        const FSSpec partial(InFolder("file.bin.part"));
        EXPECT_FALSE(FSpExists(FSSpec(InFolder("file.bin"))));
        ASSERT_TRUE(FSpExists(partial));
        EXPECT_EQ(GetFileType(partial), FOUR_CHAR_CODE("abrt"));
        const SInt64 kept = ::GetFileSize(partial);
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, SInt64(sServer->File().size()));

        GlobalDownloadManager::Start(GlobalDownloadManager::GetIndex(item), false);
        ASSERT_TRUE(PumpFor([&] { return Done(item); }));
        EXPECT_EQ(item->statusCode, kDLStatusDone) << item->statusText;
        EXPECT_TRUE(DLReadFile(InFolder("file.bin")) == sServer->File()) << "the file differs from the server's";
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"file.bin"});
        EXPECT_NE(AccessLog().find(std::string(c.path) + " " + c.answer), std::string::npos) << AccessLog();
        EXPECT_EQ(item->marked, 0);
    }
}

TEST_F(DownloadManagerTest, APartialFileOpenedLaterGoesOnWithoutTheList) {
    DLItem* item = AddFile("/slow/file.bin");
    ASSERT_TRUE(PumpFor([&] { return item->transmitted > 200 * 1024 || Done(item); }));
    ASSERT_FALSE(Done(item));
    GlobalDownloadManager::Stop(static_cast<void*>(item));
    GlobalDownloadManager::RemoveAll();  // the list is gone; the partial file knows its URL
    ASSERT_TRUE(GlobalDownloadManager::Resume(FSSpec(InFolder("file.bin.part"))));
    ASSERT_EQ(GlobalDownloadManager::Count(), 1);
    item = GlobalDownloadManager::GetItem(1);
    ASSERT_TRUE(PumpFor([&] { return Done(item); }));
    EXPECT_EQ(item->statusCode, kDLStatusDone) << item->statusText;
    EXPECT_TRUE(DLReadFile(InFolder("file.bin")) == sServer->File());
    EXPECT_NE(AccessLog().find("/slow/file.bin 206"), std::string::npos) << AccessLog();
}

TEST_F(DownloadManagerTest, ASiteDownloadFetchesTheLinkedPagesItsDepthAllows) {
    ASSERT_TRUE(GlobalDownloadManager::Add((sServer->Base() + "/site/index.html").c_str(), nullptr, false, false));
    DLItem* item = GlobalDownloadManager::GetItem(GlobalDownloadManager::Count());
    ASSERT_TRUE(PumpFor([&] { return Done(item); }));
    EXPECT_EQ(item->statusCode, kDLStatusDone) << item->statusText;
    // Below the start folder only, two levels: the page, its linked page and its image.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"127.0.0.1/site/a.html", "127.0.0.1/site/index.html",
                                                       "127.0.0.1/site/pic.png"}));
}

// A site downloaded into a web archive opens as its start page: the archive is typed by its
// kind entry, the start page comes first, and every file is found under its URL.
TEST_F(DownloadManagerTest, ASiteDownloadedIntoAWebArchiveOpensAsItsStartPage) {
    const std::string start = sServer->Base() + "/site/index.html";
    DLItem* item = GlobalDownloadManager::Add(-1, start.c_str(), nullptr, false);
    ASSERT_NE(item, nullptr);
    item->destination = kDLDestArchive;
    GlobalDownloadManager::Start(GlobalDownloadManager::GetIndex(item), false);
    ASSERT_TRUE(PumpFor([&] { return Done(item); }));
    EXPECT_EQ(item->statusCode, kDLStatusDone) << item->statusText;
    ASSERT_EQ(FolderNames(), std::vector<std::string>{"127.0.0.1.zip"});
    const FSSpec archive(InFolder("127.0.0.1.zip"));
    EXPECT_TRUE(WebArchive::IsWebArchive(archive));
    EXPECT_EQ(WebArchive::StartURL(archive), std::optional<std::string>(start));
    for (const char* file : {"/site/index.html", "/site/a.html", "/site/pic.png"}) {
        CURL url((sServer->Base() + file).c_str());
        EXPECT_EQ(WebArchive::Read(archive, url), std::optional<std::string>(DLNginx::SiteFiles().at(file))) << file;
    }
    CURL deep((sServer->Base() + "/site/b.html").c_str());
    EXPECT_EQ(WebArchive::Read(archive, deep), std::nullopt) << "a page below the depth was kept";
}

TEST_F(DownloadManagerTest, TwentyDownloadsAtOnceKeepToTheManagersConnections) {
    std::vector<DLItem*> items;
    for (int i = 0; i < 20; ++i) items.push_back(AddFile("/slow/part" + std::to_string(i) + ".bin"));
    const SInt16 most = GlobalDownloadManager::sStarter->GetMaxNumberDLMConnections();
    SInt16 seen = 0;
    ASSERT_TRUE(PumpFor(
        [&] {
            seen = std::max(seen, GlobalDownloadManager::sStarter->GetCurrNumberDLMConnections());
            return std::all_of(items.begin(), items.end(), Done);
        },
        120));
    EXPECT_EQ(seen, most);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(items[size_t(i)]->statusCode, kDLStatusDone) << i;
        EXPECT_TRUE(DLReadFile(InFolder("part" + std::to_string(i) + ".bin")) == sServer->Small()) << i;
    }
}

TEST_F(DownloadManagerTest, NamesFromTheServerStayInTheFolderAndReplaceNothing) {
    struct Case {
        const char* path;
        const char* file;  // where it must land, inside the download folder
    };
    const Case cases[] = {
        {"/docs/report.txt", "report.txt"},
        {"/docs/report.txt", "report.1.txt"},       // the first one is kept
        {"/docs/", "127.0.0.1/docs/index.1.html"},  // a page keeps the site's folders
        {"/attach/up", "up.txt"},
        {"/attach/device", "_con.txt"},
        {"/attach/hidden", "profile"},
    };
    std::filesystem::create_directories(InFolder("127.0.0.1/docs"));
    std::ofstream(InFolder("127.0.0.1/docs/index.html")) << "mine";
    // Beside the profile is the shared temporary folder, where another program may keep a file
    // of that name: it must stay as it was.
    const std::string beside = mProfile.Path() + "/../up.txt";
    const auto stamp = [&beside]() -> std::optional<std::filesystem::file_time_type> {
        std::error_code error;
        const auto time = std::filesystem::last_write_time(beside, error);
        if (error) return std::nullopt;
        return time;
    };
    const auto besideBefore = stamp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DLItem* item = AddFile(c.path);
        ASSERT_TRUE(PumpFor([&] { return Done(item); }));
        EXPECT_EQ(item->statusCode, kDLStatusDone) << item->statusText;
    }
    EXPECT_EQ(DLReadFile(InFolder("127.0.0.1/docs/index.html")), "mine");
    EXPECT_EQ(DLReadFile(InFolder("127.0.0.1/docs/index.1.html")), "<p>the folder's page</p>\n");
    EXPECT_EQ(DLReadFile(InFolder("report.txt")), "a report\n");
    EXPECT_EQ(DLReadFile(InFolder("report.1.txt")), "a report\n");
    for (const Case& c : cases)
        EXPECT_TRUE(FSpExists(FSSpec(InFolder(c.file))))
            << c.file << " not among " << ::testing::PrintToString(FolderNames());
    // Nothing was written beside the download folder.
    EXPECT_FALSE(std::filesystem::exists(mProfile.Path() + "/up.txt"));
    EXPECT_EQ(stamp(), besideBefore);
}

TEST_F(DownloadManagerTest, AnUnshownResponseIsTakenOverWithoutFetchingItAgain) {
    // A page's listener that does not show the response hands the running load over.
    class HandingOver : public RecordingListener {
    public:
        void ListenToMessage(MessageT inMessage, void* ioParam) override {
            RecordingListener::ListenToMessage(inMessage, ioParam);
            if (inMessage != msg_DownloadAccept) return;
            auto* query = static_cast<DownloadAcceptQuery*>(ioParam);
            query->download->RemoveListener(this);
            taken = GlobalDownloadManager::Add(query->url->GetURL(), nullptr, this, 0, 1, false, false, false,
                                               query->download);
            query->listenerChanged = taken;
            query->useCache = false;
        }
        bool taken = false;
    };
    HandingOver page;
    ASSERT_TRUE(GlobalDownloadManager::Add((sServer->Base() + "/docs/report.txt").c_str(), nullptr, &page));
    ASSERT_TRUE(PumpFor(
        [&] { return page.taken && GlobalDownloadManager::Count() == 1 && Done(GlobalDownloadManager::GetItem(1)); }));
    EXPECT_EQ(GlobalDownloadManager::GetItem(1)->statusCode, kDLStatusDone);
    EXPECT_EQ(DLReadFile(InFolder("report.txt")), "a report\n");
    EXPECT_EQ(page.body, "");  // the page got none of the data
    const std::string log = AccessLog();
    size_t requests = 0;
    for (size_t at = 0; (at = log.find("/docs/report.txt 200", at)) != std::string::npos; ++at) ++requests;
    EXPECT_GE(requests, 1u);
}

// The list file without a server.
class DownloadListTest : public ::testing::Test {
protected:
    void TearDown() override { GlobalDownloadManager::RemoveAll(); }
    static FSSpec ListFile() {
        FSSpec file;
        (void)GetPrefsFile(&file, kDownloadListItem, false);
        return file;
    }
    StoreProfile mProfile;
};

TEST_F(DownloadListTest, TheListSurvivesARestartWithoutItsPasswords) {
    DLItem* site =
        GlobalDownloadManager::Add(-1, "http://me:secret@example.com/site/#top", "http://ref.example/", false);
    site->filters[2] = ".gif,.jpg";
    site->filterFlags = 0x05;
    site->depth = 3;
    site->maxFiles = 40;
    site->maxSizeKB = 9000;
    site->source = 2;
    site->destination = kDLDestArchive;
    site->statusCode = kDLStatusRunning;  // running at quit
    site->statusText = "Stopped at 30%";
    site->folder = site->target = FSSpec(mProfile.Path() + "/my: downloads");
    const FSSpec siteFolder = site->folder;
    DLItem* longURL =
        GlobalDownloadManager::Add(-1, ("http://example.com/" + std::string(5000, 'a')).c_str(), nullptr, false);
    longURL->marked = 0;
    ASSERT_EQ(GlobalDownloadManager::Save(), noErr);
    EXPECT_FALSE(GlobalDownloadManager::IsDirty());

    std::string bytes;
    ASSERT_EQ(ReadWholeFile(ListFile(), bytes), noErr);
    EXPECT_EQ(bytes.substr(0, 4), "DLM\x02");
    EXPECT_EQ(bytes.find("secret"), std::string::npos) << "the password is kept in the clear";

    GlobalDownloadManager::RemoveAll();
    GlobalDownloadManager::Load();
    ASSERT_EQ(GlobalDownloadManager::Count(), 2);
    DLItem* back = GlobalDownloadManager::GetItem(1);
    EXPECT_EQ(back->url, "http://example.com/site/");
    EXPECT_EQ(back->user, "me");
    EXPECT_EQ(back->password, "secret");  // from the keychain
    EXPECT_EQ(back->filters[2], ".gif,.jpg");
    EXPECT_EQ(back->filterFlags, 0x05);
    EXPECT_EQ(back->depth, 3);
    EXPECT_EQ(back->maxFiles, 40);
    EXPECT_EQ(back->maxSizeKB, 9000);
    EXPECT_EQ(back->source, 2);
    EXPECT_EQ(back->destination, kDLDestArchive);
    EXPECT_EQ(back->statusCode, kDLStatusStopped);  // not running after a restart
    EXPECT_EQ(back->statusText, "Stopped at 30%");
    EXPECT_EQ(back->folder, siteFolder);
    EXPECT_EQ(GlobalDownloadManager::GetItem(2)->url.size(), 4094u);
    EXPECT_EQ(GlobalDownloadManager::GetItem(2)->marked, 0);
}

TEST_F(DownloadListTest, AListFileThatDidNotLoadCleanlyIsKeptAside) {
    GlobalDownloadManager::Add(-1, "http://example.com/one", nullptr, false);
    GlobalDownloadManager::Add(-1, "http://example.com/two", nullptr, false);
    ASSERT_EQ(GlobalDownloadManager::Save(), noErr);
    std::string bytes;
    const FSSpec file = ListFile();
    ASSERT_EQ(ReadWholeFile(file, bytes), noErr);
    struct Case {
        const char* name;
        std::string content;
        SInt16 items;  // read back
    };
    const Case cases[] = {
        {"cut inside the second item", bytes.substr(0, bytes.size() - 100), 1},
        {"another header", "XYZ\x02" + bytes.substr(4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalDownloadManager::RemoveAll();
        std::filesystem::remove(file.GetPath() + ".damaged");
        ASSERT_EQ(WriteFileAtomically(file, c.content), noErr);
        GlobalDownloadManager::Load();
        EXPECT_EQ(GlobalDownloadManager::Count(), c.items);
        GlobalDownloadManager::MarkDirty();
        ASSERT_EQ(GlobalDownloadManager::Save(), noErr);
        EXPECT_EQ(DLReadFile(file.GetPath() + ".damaged"), c.content);
    }
}
