// http: requests against nginx, started on a free loopback port with a configuration written
// for the test and run as the test's own process: validators, revalidation, ranges,
// redirect chains and loops, and compressed bodies as a real server sends them.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "net/http/CHTTPConnection.h"
#include "net/http/HTTPFetch.h"
#include "platform/toolbox/Clock.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/net/NginxServer.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/TableStores.h"

namespace {

// One nginx for the whole suite: starting it costs more than the tests.
class Nginx : public NginxServer {
public:
    // The locations give the tests their routes: /first answers 302 to /second, which answers 301
    // to /page.html, so that chain has two redirects, while /loop names itself without end. With
    // gzip_static always, nginx sends packed.txt.gz for /packed.txt whether or not the client says
    // it takes gzip.
    Nginx()
        : NginxServer(
              "    location = /first { return 302 /second; }\n    location = /second { return 301 /page.html; }\n"
              "    location = /loop { return 302 /loop; }\n"
              "    location = /packed.txt { gzip_static always; }\n") {
        Make("page.html", "<p>served by nginx</p>\n");
        std::string big;
        // Each line carries its own number, so data placed at a wrong offset shows in a
        // comparison. The text comes to 162890 bytes: 37 fixed characters a line, and 14890 digits
        // in all.
        for (int i = 0; i < 4000; ++i) big += "line " + std::to_string(i) + " of a text that compresses well\n";
        mBig = big;
        Make("big.txt", big);
        // Only the .gz file is made, so there is no plain packed.txt that could hide a missing
        // decoder.
        Make("packed.txt.gz", RunWithInput("gzip -9 -c", big));
        Start();
    }
    // The reference is into this object and ends with it, at TearDownTestSuite.
    const std::string& Big() const { return mBig; }

private:
    std::string mBig;
};

// The server is shared by the suite, but the stores and the HTTP services are members, so each
// test starts with fresh ones.
class NginxTest : public LoadTest {
protected:
    // The object is made even where nginx cannot run. Start then leaves it stopped, and SetUp can
    // still ask Running().
    static void SetUpTestSuite() { sNginx = new Nginx; }
    static void TearDownTestSuite() {
        // The destructor stops nginx and waits for it to exit, so no child outlives the suite.
        delete sNginx;
        sNginx = nullptr;
    }
    void SetUp() override {
        LoadTest::SetUp();
        // A skip here returns from SetUp before the services and stores are installed. The test
        // body does not run then, but TearDown does, so it must work in both cases.
        if (!sNginx->Running()) GTEST_SKIP() << "nginx is not installed (scripts/install-deps)";
        // This comes after LoadTest::SetUp so that these services are the ones in force during the
        // test.
        SetLoadServices(&mHTTP);
        SetHTTPStores(&mStores);
    }
    void TearDown() override {
        // The stores are detached while mStores still exists. LoadTest::TearDown then runs with
        // mHTTP still installed, and the last step replaces that pointer before the member is
        // destroyed.
        SetHTTPStores(nullptr);
        LoadTest::TearDown();
        SetLoadServices(&mServices);
    }
    // Loads a path of the site, which must begin with a slash, and pumps until the listener is
    // told it is gone. A failed ASSERT leaves only this function, not the calling test, so the
    // caller's checks still run.
    void Fetch(const std::string& inPath, RecordingListener& ioListener) {
        ASSERT_TRUE(
            GlobalDownloadManager::Add((sNginx->Base() + inPath).c_str(), nullptr, &ioListener, nullptr, 0, false));
        ASSERT_TRUE(PumpUntil([&] { return ioListener.gone; }, 2000000));
    }
    // Compares whole trace entries: "75001" does not match "75001 200".
    static bool Has(const RecordingListener& inListener, const std::string& inMessage) {
        return std::find(inListener.messages.begin(), inListener.messages.end(), inMessage) !=
               inListener.messages.end();
    }
    static size_t Count(const RecordingListener& inListener, const std::string& inMessage) {
        return size_t(std::count(inListener.messages.begin(), inListener.messages.end(), inMessage));
    }

    static Nginx* sNginx;
    RealHTTPServices mHTTP;
    TableStores mStores;
};

Nginx* NginxTest::sNginx = nullptr;

}  // namespace

// The entry is marked mustFetch, so the page has to come from nginx, and the test then looks at
// what the load left in the entry.
TEST_F(NginxTest, APageComesWithItsValidatorsAndIsKept) {
    mStores.entry = std::make_unique<TableCacheEntry>();
    mStores.entry->mustFetch = true;
    mStores.entry->status = 0;
    RecordingListener listener;
    Fetch("/page.html", listener);
    EXPECT_EQ(listener.body, "<p>served by nginx</p>\n");
    EXPECT_TRUE(Has(listener, "75022")) << listener.Trace();
    EXPECT_TRUE(Has(listener, "75013"));
    struct stat info {};
    stat(sNginx->Path("page.html").c_str(), &info);
    // nginx takes Last-Modified from the file's modification time, so the expected value is read
    // from the disk and converted to the platform's seconds.
    EXPECT_EQ(mStores.entry->modified, UnixTimeToPlatformSeconds(info.st_mtime));
    // The server makes up the tag itself, so only its presence can be checked.
    EXPECT_FALSE(mStores.entry->tag.empty());
    EXPECT_EQ(mStores.entry->status, HTTPCacheEntry::kKept);
    EXPECT_EQ(mStores.entry->written, "<p>served by nginx</p>\n");
}

// The cached text differs from the file on purpose: the body alone tells whether the cache or the
// server supplied it. The entry's date equals the file's, which makes nginx answer 304, yet the
// listener is told 200.
TEST_F(NginxTest, AnUnchangedPageIsServedFromTheCacheAfter304) {
    struct stat info {};
    stat(sNginx->Path("page.html").c_str(), &info);
    mStores.entry = std::make_unique<TableCacheEntry>();
    mStores.entry->data = "<p>the cached copy</p>";
    mStores.entry->modified = UnixTimeToPlatformSeconds(info.st_mtime);
    RecordingListener listener;
    Fetch("/page.html", listener);
    EXPECT_EQ(listener.body, "<p>the cached copy</p>") << listener.Trace();
    EXPECT_EQ(listener.messages.back(), "75001 200");

    mStores.entry->modified -= 3600;  // older than the file: the new page comes
    RecordingListener changed;
    Fetch("/page.html", changed);
    EXPECT_EQ(changed.body, "<p>served by nginx</p>\n");
}

TEST_F(NginxTest, RedirectChainsAreFollowedAndLoopsEnd) {
    RecordingListener chain;
    Fetch("/first", chain);
    EXPECT_EQ(chain.body, "<p>served by nginx</p>\n");
    // One message for each hop: /first to /second, and /second to /page.html.
    EXPECT_EQ(Count(chain, "75003"), 2u) << chain.Trace();
    EXPECT_EQ(chain.messages.back(), "75001 200");

    RecordingListener loop;
    Fetch("/loop", loop);
    EXPECT_EQ(loop.body.find("served by nginx"), std::string::npos);
    // The load must follow a fair number of redirects before it gives up. The bound is a minimum,
    // so the exact limit may change without breaking the test.
    EXPECT_GE(Count(loop, "75003"), 20u);
    EXPECT_NE(loop.messages.back(), "75001 200") << loop.Trace();
}

// The listener must receive the unpacked text, byte for byte as it was before gzip.
TEST_F(NginxTest, ACompressedBodyIsDecoded) {
    RecordingListener listener;
    Fetch("/packed.txt", listener);
    EXPECT_EQ(listener.body, sNginx->Big()) << listener.Trace();
}

// Uses CHTTPConnection directly, without the download manager, so the headers are set by hand, the
// Host field with its port included.
TEST_F(NginxTest, ARangeRequestGetsThePartialContent) {
    LHTTPMessage message;
    message.SetArbitraryField("Host", ("127.0.0.1:" + std::to_string(sNginx->Port())).c_str());
    message.SetArbitraryField("Range", "bytes=100-");
    LHTTPResponse response;
    CHTTPConnection connection;
    connection.RequestResource("127.0.0.1", "/big.txt", message, response, kHTTPGet, sNginx->Port(), true);
    EXPECT_EQ(response.GetResponseCode(), 206);
    // The last position is inclusive, hence the size less one: for 162890 bytes the field reads
    // "bytes 100-162889/162890".
    EXPECT_EQ(response.GetReturnMessage().GetArbitraryField("Content-Range"),
              "bytes 100-" + std::to_string(sNginx->Big().size() - 1) + "/" + std::to_string(sNginx->Big().size()));
    EXPECT_EQ(response.GetReturnMessage().GetInternalMessageBody().GetBytes(), sNginx->Big().substr(100));
}

namespace {

// A download-manager item's listener: it answers the resume question with what its partial
// file holds, and writes every data block where its offset says.
class ResumingListener : public RecordingListener {
public:
    // The base class records the message first, so Trace and Has work for these listeners too.
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        RecordingListener::ListenToMessage(inMessage, ioParam);
        if (inMessage == msg_DownloadResume) {
            auto* resume = static_cast<DownloadResumeQuery*>(ioParam);
            // The query gets a pointer into this object's string, so eTag must not change while
            // the answer is in use.
            resume->eTag = eTag.c_str();
            resume->partialSize = long(file.size());
        } else if (inMessage == msg_DownloadData) {
            const auto* buffer = static_cast<const DownloadBuffer*>(ioParam);
            if (firstOffset < 0) firstOffset = buffer->offset;
            // Cutting the file at the block's offset drops what a new copy replaces. With 1000
            // bytes held, a block at 1000 is appended, while one at 0 empties the file first.
            file.resize(size_t(buffer->offset));
            file.append(buffer->data, size_t(buffer->length));
        } else if (inMessage == msg_DownloadETag) {
            seenTag = static_cast<const char*>(ioParam);
        }
    }
    std::string eTag;
    std::string file;  // the partial file
    std::string seenTag;
    // Stays at -1 until a data block comes, then keeps the offset of the first one only.
    long firstOffset = -1;
};

}  // namespace

// The first load holds no partial file and learns the tag nginx gives big.txt. The cases then
// resume with that tag and with a foreign one.
TEST_F(NginxTest, ADownloadManagerItemResumesWhereItsFileEnds) {
    ResumingListener first;
    Fetch("/big.txt", first);
    ASSERT_FALSE(first.seenTag.empty()) << first.Trace();
    const std::string& big = sNginx->Big();
    struct Case {
        const char* name;
        std::string tag;
        long from;  // where the data must begin
    };
    const Case cases[] = {
        {"same entity: the rest comes as 206", first.seenTag, 1000},
        {"the file changed: the whole file comes again", "\"other\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResumingListener item;
        item.eTag = c.tag;
        // The partial file is a true beginning of the text in both cases, so the final content
        // cannot tell them apart. The first offset and the status code do.
        item.file = big.substr(0, 1000);
        CURL url((sNginx->Base() + "/big.txt").c_str());
        // A download-manager item as the scheduler makes one, listened to by the item.
        auto* download = new Download(&url, nullptr, nullptr, 0, false, false, false, false, true, false, false, true,
                                      &item, false, false, false);
        // The load reports to item, a local of this loop, so the pump below must see it gone
        // before the pass ends.
        download->Resume();
        ASSERT_TRUE(PumpUntil([&] { return item.gone; }, 2000000));
        EXPECT_EQ(item.firstOffset, c.from) << item.Trace();
        EXPECT_EQ(item.file, big);
        EXPECT_TRUE(Has(item, c.from > 0 ? "75023 206" : "75023 200")) << item.Trace();
    }
}
