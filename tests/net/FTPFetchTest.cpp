// ftp: requests end to end against real FTP servers on 127.0.0.1 (pyftpdlib, and a server
// that misbehaves on purpose): listings as pages, files, logins, both transfer modes, and the
// replies no request may hang on. Also the listing and reply readers on their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/DateTools.h"
#include "foundation/settings/Preferences.h"
#include "net/dlm/DLItem.h"
#include "net/ftp/FTPDirectory.h"
#include "net/ftp/FTPFetch.h"
#include "net/ftp/FTPReply.h"
#include "net/store/NetStores.h"
#include "net/store/WWWAuth.h"
#include "platform/files/Files.h"
#include "platform/framework/LException.h"
#include "platform/net/NetErrors.h"
#include "platform/toolbox/Clock.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/Deadline.h"

namespace {

class RealFTPServices : public FakeLoadServices {
public:
    bool GetFromFTP(Download& ioDownload) override { return FetchFTP(ioDownload); }
};

// Sets an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* inName, const char* inValue) : mName(inName) {
        if (const char* old = std::getenv(inName)) {
            mOld = old;
            mHad = true;
        }
        setenv(inName, inValue, 1);
    }
    ~ScopedEnv() {
        if (mHad)
            setenv(mName.c_str(), mOld.c_str(), 1);
        else
            unsetenv(mName.c_str());
    }

private:
    std::string mName;
    std::string mOld;
    bool mHad = false;
};

std::string ReadFile(const std::string& inPath) {
    std::ifstream in(inPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FTPFetchTest : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        SetLoadServices(&mFTP);
        mSavedSecureEmail = Preferences::sSecureFTPEmail;
        mRoot.Make("pub/readme.txt", "Hello over FTP.\n");
        mRoot.Make("pub/My Folder/inner.txt", "inner");
        mRoot.Make("data.bin", std::string("\x00\x01\x02binary\xff", 10));
    }
    void TearDown() override {
        LoadTest::TearDown();
        SetLoadServices(&mServices);
        SetHTTPStores(nullptr);
        Preferences::sSecureFTPEmail = mSavedSecureEmail;
    }
    std::unique_ptr<LoopbackServer> Start(std::vector<std::string> inExtra = {}) {
        std::vector<std::string> argv = {"/usr/bin/python3", SourceDir() + "/tests/net/oracles/ftp_server.py",
                                         mRoot.Path(), "--log", mLog.Path() + "/commands"};
        argv.insert(argv.end(), inExtra.begin(), inExtra.end());
        auto server = std::make_unique<LoopbackServer>(argv);
        if (server->Port() == 0)
            ADD_FAILURE() << "the FTP server did not start (python3-pyftpdlib, scripts/install-deps)";
        return server;
    }
    std::string Commands() const { return ReadFile(mLog.Path() + "/commands"); }
    void Fetch(const std::string& inURL, RecordingListener& ioListener) {
        ASSERT_TRUE(GlobalDownloadManager::Add(inURL.c_str(), nullptr, &ioListener, nullptr, 0, false));
        ASSERT_TRUE(PumpUntil([&] { return ioListener.gone; }, 2000000));
    }
    static std::string Base(const LoopbackServer& inServer) {
        return "ftp://127.0.0.1:" + std::to_string(inServer.Port());
    }

    RealFTPServices mFTP;
    TempFolder mRoot;
    TempFolder mLog;
    UInt8 mSavedSecureEmail = 0;
};

TEST_F(FTPFetchTest, AFolderIsListedAsAPageWithOrWithoutItsFinalSlash) {
    auto server = Start();
    for (const std::string path : {"/pub/", "/pub"}) {
        RecordingListener listener;
        Fetch(Base(*server) + path, listener);
        const std::string& page = listener.body;
        EXPECT_NE(listener.Trace().find("75009 text/html"), std::string::npos) << listener.Trace();
        EXPECT_NE(page.find("<title>" + Base(*server) + "/pub/</title>"), std::string::npos) << page;
        // Each entry links below the folder; a name with a blank is %-encoded in its link.
        EXPECT_NE(page.find("<a href=\"" + Base(*server) + "/pub/readme.txt\"><img src=\"internal-gopher-unknown\""),
                  std::string::npos)
            << page;
        EXPECT_NE(page.find("<a href=\"" + Base(*server) + "/pub/My%20Folder/\"><img src=\"internal-gopher-menu\""),
                  std::string::npos)
            << page;
        EXPECT_NE(page.find(">readme.txt</a>"), std::string::npos) << page;
        EXPECT_NE(page.find("16 Bytes,  "), std::string::npos) << page;
        // The heading links every folder above the current one.
        EXPECT_NE(page.find("<h2>ftp://<a href=\"ftp://127.0.0.1:"), std::string::npos) << page;
    }
}

TEST_F(FTPFetchTest, AFileArrivesWholeInBinaryModeAndAnonymousLoginsSendThePlaceholder) {
    auto server = Start();
    RecordingListener text;
    Fetch(Base(*server) + "/pub/readme.txt", text);
    EXPECT_EQ(text.body, "Hello over FTP.\n");
    EXPECT_NE(text.Trace().find("75009 text/plain"), std::string::npos) << text.Trace();
    EXPECT_NE(text.Trace().find("75023 200"), std::string::npos) << text.Trace();

    RecordingListener binary;
    Fetch(Base(*server) + "/data.bin", binary);
    EXPECT_EQ(binary.body, std::string("\x00\x01\x02binary\xff", 10));

    const std::string commands = Commands();
    EXPECT_NE(commands.find("USER anonymous\n"), std::string::npos) << commands;
    EXPECT_NE(commands.find(std::string("PASS ") + kAnonymousFTPPassword + "\n"), std::string::npos) << commands;
    EXPECT_NE(commands.find("TYPE I\n"), std::string::npos) << commands;
    EXPECT_NE(commands.find("RETR readme.txt\n"), std::string::npos) << commands;
    EXPECT_NE(commands.find("PASV\n"), std::string::npos) << commands;
}

TEST_F(FTPFetchTest, TheUsersAddressIsTheAnonymousPasswordOnlyWhenTheSettingSaysSo) {
    auto server = Start();
    ScopedEnv email("EMAIL", "someone@example.org");
    Preferences::sSecureFTPEmail = 1;
    RecordingListener listener;
    Fetch(Base(*server) + "/pub/readme.txt", listener);
    EXPECT_EQ(listener.body, "Hello over FTP.\n");
    EXPECT_NE(Commands().find("PASS someone@example.org\n"), std::string::npos) << Commands();
}

TEST_F(FTPFetchTest, ActiveModeIsUsedWhenChosenAndPassiveTakesOverWhenTheServerRefusesIt) {
    ScopedEnv active("FTP_PASSIVE", "0");
    {
        auto server = Start();
        RecordingListener listener;
        Fetch(Base(*server) + "/pub/readme.txt", listener);
        EXPECT_EQ(listener.body, "Hello over FTP.\n");
        EXPECT_NE(Commands().find("PORT 127,0,0,1,"), std::string::npos) << Commands();
        EXPECT_EQ(Commands().find("PASV"), std::string::npos) << Commands();
    }
    std::remove((mLog.Path() + "/commands").c_str());
    auto refusing = Start({"--no-active"});
    RecordingListener listener;
    Fetch(Base(*refusing) + "/pub/readme.txt", listener);
    EXPECT_EQ(listener.body, "Hello over FTP.\n");
    const std::string commands = Commands();
    EXPECT_LT(commands.find("PORT"), commands.find("PASV")) << commands;
    RecordingListener folder;
    Fetch(Base(*refusing) + "/pub/", folder);
    EXPECT_NE(folder.body.find(">readme.txt</a>"), std::string::npos) << folder.body;
}

TEST_F(FTPFetchTest, ALoginIsAskedForOnceAndKeptInTheCredentialsList) {
    StoreProfile profile;
    NetStores stores;
    SetHTTPStores(&stores);
    WWWAuthList::DeleteCache();
    // The user answers "user" and "secret".
    mFTP.dialogAnswer = 900;
    auto server = Start({"--no-anonymous", "--user", "user:secret"});
    RecordingListener first;
    Fetch(Base(*server) + "/pub/readme.txt", first);
    EXPECT_EQ(first.body, "Hello over FTP.\n");
    ASSERT_EQ(mFTP.dialogs.size(), 1u);
    EXPECT_EQ(mFTP.dialogs[0].rfind("auth " + Base(*server) + "/pub/readme.txt", 0), 0u) << mFTP.dialogs[0];
    std::string user, password;
    bool save = false, basic = true;
    EXPECT_NE(WWWAuthList::Find("127.0.0.1", "", server->Port(), user, password, save, basic, false, "ftp", false, ""),
              0);
    EXPECT_EQ(user, "user");
    EXPECT_EQ(password, "secret");

    RecordingListener second;
    Fetch(Base(*server) + "/pub/readme.txt", second);
    EXPECT_EQ(second.body, "Hello over FTP.\n");
    EXPECT_EQ(mFTP.dialogs.size(), 1u);  // the list answered
    WWWAuthList::DeleteCache();
}

TEST_F(FTPFetchTest, CredentialsInTheURLLogInAndARefusedLoginShowsTheServersReply) {
    auto server = Start({"--no-anonymous", "--user", "alice:wonder land"});
    RecordingListener listener;
    Fetch("ftp://alice:wonder%20land@127.0.0.1:" + std::to_string(server->Port()) + "/pub/readme.txt", listener);
    EXPECT_EQ(listener.body, "Hello over FTP.\n");
    EXPECT_NE(Commands().find("USER alice\n"), std::string::npos) << Commands();

    // No stores to ask and a user who cancels: the server's refusal is the page.
    mFTP.dialogAnswer = 901;
    RecordingListener refused;
    Fetch(Base(*server) + "/pub/readme.txt", refused);
    EXPECT_EQ(refused.body.rfind("<title>FTP</title><plaintext>530", 0), 0u) << refused.body;
}

TEST_F(FTPFetchTest, AMissingFileShowsTheServersReplyAndAnUnreachableServerTheErrorPage) {
    auto server = Start();
    RecordingListener missing;
    Fetch(Base(*server) + "/pub/nothing.txt", missing);
    EXPECT_EQ(missing.body.rfind("<title>FTP</title><plaintext>550", 0), 0u) << missing.body;

    UInt16 port = 0;
    {
        LoopbackTCPServer closed(nullptr);
        port = closed.Port();
    }
    RecordingListener unreachable;
    Fetch("ftp://127.0.0.1:" + std::to_string(port) + "/", unreachable);
    EXPECT_NE(unreachable.body.find("The server \u201c127.0.0.1\u201d does not answer."), std::string::npos)
        << unreachable.body;
    EXPECT_NE(unreachable.Trace().find("75019 -3260"), std::string::npos) << unreachable.Trace();
}

// Hostile servers: each request ends with an error page, none hangs or takes what it was sent
// as markup or as a path.
TEST_F(FTPFetchTest, HostileRepliesEndInAnErrorAndNeverHang) {
    struct Case {
        const char* mode;
        const char* path;
    };
    for (const Case& c :
         {Case{"endless-reply", "/"}, Case{"endless-listing", "/pub/"}, Case{"endless-line", "/pub/"}}) {
        SCOPED_TRACE(c.mode);
        LoopbackServer server(
            {"/usr/bin/python3", SourceDir() + "/tests/net/oracles/ftp_server.py", "--hostile", c.mode});
        ASSERT_NE(server.Port(), 0);
        RecordingListener listener;
        Fetch(Base(server) + c.path, listener);
        EXPECT_NE(listener.Trace().find("75019"), std::string::npos) << listener.Trace();
        EXPECT_EQ(listener.body.find("again and again"), std::string::npos);
    }
    LoopbackServer server(
        {"/usr/bin/python3", SourceDir() + "/tests/net/oracles/ftp_server.py", "--hostile", "dotdot-listing"});
    RecordingListener listener;
    Fetch(Base(server) + "/pub/", listener);
    const std::string& page = listener.body;
    EXPECT_NE(page.find("href=\"" + Base(server) + "/pub/..%2Fevil\""), std::string::npos) << page;
    EXPECT_NE(page.find("href=\"" + Base(server) + "/pub/..%2F..%2Fetc%2Fpasswd\""), std::string::npos) << page;
    EXPECT_NE(page.find("&lt;b&gt;bold&lt;/b&gt;</a>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
}

// ---- The readers on their own ----

SInt64 TodayAtMidnight(SInt64 inNow) {
    DateFields fields = SecondsToDateFields(Mac2UnixDate(inNow));
    fields.hour = fields.minute = fields.second = 0;
    return Unix2MacDate(DateFieldsToSeconds(fields));
}

TEST(FTPListingTest, UnixAndDOSLinesGiveKindNameSizeAndDate) {
    const SInt64 now = GetDateTime64();
    const SInt64 today = TodayAtMidnight(now);
    const DateFields todayFields = SecondsToDateFields(Mac2UnixDate(today));
    struct Case {
        const char* line;
        FTPListingEntry::EKind kind;
        const char* name;
        const char* target;
        SInt64 size;
        SInt64 year;  // 0: this year, or last year when 5 January is more than a day ahead
        int month;
        int day;
    };
    const Case cases[] = {
        {"drwxr-xr-x   2 user group     4096 Jan  5 12:30 My Folder", FTPListingEntry::kDirectory, "My Folder", "", -1,
         0, 1, 5},
        {"-rw-r--r--   1 user group    12345 Nov 17  2003 notes.txt", FTPListingEntry::kFile, "notes.txt", "", 12345,
         2003, 11, 17},
        {"lrwxrwxrwx   1 user group        2 Mar  1  2004 x -> /y", FTPListingEntry::kLink, "x", "/y", 2, 2004, 3, 1},
        {"03-15-99  10:30AM       <DIR>          pub", FTPListingEntry::kDirectory, "pub", "", -1, 1999, 3, 15},
        {"12-01-05  09:00PM                 1234 read me.txt", FTPListingEntry::kFile, "read me.txt", "", 1234, 2005,
         12, 1},
        {"something the reader does not know", FTPListingEntry::kFile, "something the reader does not know", "", -1,
         todayFields.year, todayFields.month, todayFields.day},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FTPListingEntry entry;
        ASSERT_TRUE(ParseFTPListingLine(c.line, today, now, entry));
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.linkTarget, c.target);
        EXPECT_EQ(entry.size, c.size);
        const DateFields date = SecondsToDateFields(Mac2UnixDate(entry.date));
        SInt64 year = c.year;
        if (year == 0) {
            DateFields expected = todayFields;
            expected.month = c.month;
            expected.day = c.day;
            year = Unix2MacDate(DateFieldsToSeconds(expected)) > now + 86400 ? todayFields.year - 1 : todayFields.year;
        }
        EXPECT_EQ(date.year, year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
    }
    FTPListingEntry entry;
    EXPECT_FALSE(ParseFTPListingLine("total 42", today, now, entry));
    EXPECT_FALSE(ParseFTPListingLine("   ", today, now, entry));
}

TEST(FTPListingTest, ALinkToAnAbsolutePathIsNotPrefixedAndLongLinesAreCut) {
    const std::string page = FTPDirectoryPage("ftp://h/a/b",
                                              "lrwxrwxrwx 1 u g 2 Mar  1  2004 x -> /y\r\n"
                                              "lrwxrwxrwx 1 u g 2 Mar  1  2004 z -> rel/w\r\n" +
                                                  std::string(5000, 'q'));
    EXPECT_NE(page.find("<title>ftp://h/a/b/</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("<h2>ftp://<a href=\"ftp://h/\">h</a>/<a href=\"ftp://h/a/\">a</a>/b/</h2>"), std::string::npos)
        << page;
    EXPECT_NE(page.find("<a href=\"/y\"><img src=\"internal-gopher-link\""), std::string::npos) << page;
    EXPECT_NE(page.find("<a href=\"ftp://h/a/b/rel/w\">"), std::string::npos) << page;
    // 5000 bytes without a line end: three entries of at most 2047 bytes.
    EXPECT_NE(page.find(">" + std::string(2047, 'q') + "</a>"), std::string::npos);
    EXPECT_EQ(page.find(std::string(2048, 'q')), std::string::npos);
}

TEST(FTPReplyTest, RepliesEndAtTheirLastLineAndUnendingOnesAreRefused) {
    FTPReplyReader reader;
    EXPECT_TRUE(reader.AddLine("220 ready"));
    EXPECT_EQ(reader.GetReply().code, 220);
    reader.Reset();
    EXPECT_FALSE(reader.AddLine("211-Features"));
    EXPECT_FALSE(reader.AddLine(" SIZE"));
    EXPECT_FALSE(reader.AddLine("200 another code is not the end"));
    EXPECT_TRUE(reader.AddLine("211 End"));
    EXPECT_EQ(reader.GetReply().code, 211);
    EXPECT_EQ(reader.GetReply().text, "211-Features\r\n SIZE\r\n200 another code is not the end\r\n211 End");
    for (const char* bad : {"", "HTTP/1.1 200 OK", "22 short", "220x"}) {
        reader.Reset();
        EXPECT_THROW(reader.AddLine(bad), LException) << bad;
    }
    reader.Reset();
    reader.AddLine("220-and on");
    EXPECT_THROW(
        {
            for (int i = 0; i < 2000; ++i) reader.AddLine("220-and on");
        },
        LException);

    std::string host;
    UInt16 port = 0;
    EXPECT_TRUE(ParsePassiveReply("227 Entering Passive Mode (127,0,0,1,195,80).", host, port));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 195 * 256 + 80);
    EXPECT_FALSE(ParsePassiveReply("227 Entering Passive Mode (127,0,0,1,300,80)", host, port));
    EXPECT_FALSE(ParsePassiveReply("227 nothing", host, port));
    EXPECT_TRUE(ParseExtendedPassiveReply("229 Entering Extended Passive Mode (|||6446|)", port));
    EXPECT_EQ(port, 6446);
    EXPECT_FALSE(ParseExtendedPassiveReply("229 (|||99999|)", port));
    EXPECT_EQ(ParseTransferSize("150 Opening BINARY mode data connection for f (1234 bytes)."), 1234);
    EXPECT_EQ(ParseTransferSize("150 Opening"), -1);
}

}  // namespace

// ---- Downloads through the download manager ----

namespace {

class FTPDownloadTest : public FTPFetchTest {
protected:
    void SetUp() override {
        FTPFetchTest::SetUp();
        mSavedFolder = Preferences::sDownloadPath;
        mSavedPostProcess = Preferences::sDownloadPostProcess;
        Preferences::sDownloadPostProcess = 0;  // finished files are not handed to other programs here
        mFolder = mProfile.Path() + "/Downloads";
        std::filesystem::create_directories(mFolder);
        Preferences::sDownloadPath = FSSpec(mFolder);
    }
    void TearDown() override {
        GlobalDownloadManager::RemoveAll();
        Preferences::sDownloadPath = mSavedFolder;
        Preferences::sDownloadPostProcess = mSavedPostProcess;
        FTPFetchTest::TearDown();
    }
    static bool PumpFor(const std::function<bool()>& inDone, int inSeconds = int(TestDeadline().count())) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(inSeconds);
        while (!inDone()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            Turn();
        }
        return true;
    }
    DLItem* AddFile(const std::string& inURL) {
        EXPECT_TRUE(GlobalDownloadManager::Add(inURL.c_str(), nullptr, false, true));
        return GlobalDownloadManager::GetItem(GlobalDownloadManager::Count());
    }
    static bool Done(DLItem* inItem) { return inItem->statusCode != kDLStatusRunning; }
    std::vector<std::string> ProfileFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mProfile.Path()))
            if (entry.is_regular_file())
                names.push_back(std::filesystem::relative(entry.path(), mProfile.Path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    StoreProfile mProfile;
    std::string mFolder;
    FSSpec mSavedFolder;
    UInt8 mSavedPostProcess = 0;
};

TEST_F(FTPDownloadTest, AStoppedDownloadGoesOnFromWhereItsPartialFileEndsByRestart) {
    std::string bytes(1200 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919) >> 3);
    mRoot.Make("file.bin", bytes);
    auto server = Start({"--slow"});
    DLItem* item = AddFile(Base(*server) + "/file.bin");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(PumpFor([&] { return item->transmitted > 200 * 1024 || Done(item); }));
    ASSERT_FALSE(Done(item)) << "the transfer ended before it could be stopped";
    GlobalDownloadManager::Stop(static_cast<void*>(item));
    const SInt64 kept = ::GetFileSize(FSSpec(mFolder + "/file.bin.part"));
    EXPECT_GT(kept, 0);
    GlobalDownloadManager::Start(GlobalDownloadManager::GetIndex(item), false);
    ASSERT_TRUE(PumpFor([&] { return Done(item); }));
    EXPECT_EQ(item->statusCode, kDLStatusDone) << item->statusText;
    EXPECT_TRUE(ReadFile(mFolder + "/file.bin") == bytes) << "the file differs from the server's";
    const std::string commands = Commands();
    EXPECT_NE(commands.find("REST " + std::to_string(kept) + "\n"), std::string::npos) << commands;
}

TEST_F(FTPDownloadTest, NamesWithParentFoldersStayInTheDownloadFolder) {
    LoopbackServer server(
        {"/usr/bin/python3", SourceDir() + "/tests/net/oracles/ftp_server.py", "--hostile", "dotdot-listing"});
    ASSERT_NE(server.Port(), 0);
    const std::vector<std::string> before = ProfileFiles();
    for (const char* path : {"/pub/..%2Fevil", "/pub/..%2F..%2F..%2Fevil", "/pub/../../evil"}) {
        SCOPED_TRACE(path);
        DLItem* item = AddFile(Base(server) + path);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(PumpFor([&] { return Done(item); }));
    }
    for (const std::string& name : ProfileFiles()) {
        if (std::find(before.begin(), before.end(), name) != before.end()) continue;
        // Each file lies in the download folder itself, under a name that is no folder step.
        EXPECT_EQ(name.rfind("Downloads/", 0), 0u) << name;
        EXPECT_EQ(name.find('/', 10), std::string::npos) << name;
        EXPECT_NE(name, "Downloads/..");
    }
}

}  // namespace
