// External style sheets and scripts loaded for a document, and the queue of network errors.

#include <gtest/gtest.h>

#include "net/load/ExternalFileLoader.h"
#include "net/load/NetworkError.h"
#include "platform/framework/LStream.h"
#include "platform/toolbox/Clock.h"
#include "net/http/HTTPStores.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/net/TableStores.h"
#include "tests/support/LoopbackTCP.h"

namespace {

// A document that writes down what its loaders tell it.
class RecordingDocument : public ExternalFileDocument {
public:
    const char* GetCharset() override { return "iso-8859-1"; }
    bool IsReloading() override { return false; }
    FSSpec* GetWebArchive() override { return nullptr; }
    const char* GetReferer() override { return "http://a.test/page.html"; }
    long GetSessionID() override { return 0; }

    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        if (inMessage == msg_BroadcasterDied || inMessage == msg_DownloadStatusText) return;
        messages.push_back(inMessage);
        if (inMessage == msg_ExternalFileFinished) {
            const auto* finished = static_cast<const ExternalFileFinished*>(ioParam);
            failed = finished->failed;
            charset = finished->charset != nullptr ? finished->charset : "";
            type = finished->contentType != nullptr ? finished->contentType : "";
            index = finished->index;
            hadData = finished->data != nullptr;
            if (finished->data != nullptr) {
                body.resize(size_t(finished->data->GetLength()));
                finished->data->SetMarker(0, streamFrom_Start);
                finished->data->ReadData(body.data(), SInt64(body.size()));
            }
        }
    }
    bool Ended() const {
        return !messages.empty() &&
               (messages.back() == msg_ExternalFileFinished || messages.back() == msg_ExternalFileStopped);
    }

    std::vector<MessageT> messages;
    bool failed = false;
    bool hadData = false;
    std::string charset;
    std::string type;
    std::string body;
    long index = -1;
};

FetchStep Answer(long status, const char* type, std::vector<std::string> blocks) {
    FetchStep step;
    step.status = status;
    step.text = type;
    step.blocks = std::move(blocks);
    return step;
}

}  // namespace

using ExternalFileLoaderTest = LoadTest;

TEST_F(ExternalFileLoaderTest, SheetArrivesWithTheServersCharset) {
    mServices.scripts["http://a.test/s.css"] = {Answer(200, "text/css; charset=utf-8", {"p { ", "color: red }"})};
    RecordingDocument document;
    ExternalFileLoader loader(&document, "http://a.test/s.css", "http://a.test/page.html", 3, false, true, nullptr);
    loader.Start();
    loader.Start();  // a second start does nothing
    ASSERT_TRUE(PumpUntil([&] { return document.Ended(); }));
    EXPECT_EQ(document.messages, (std::vector<MessageT>{msg_ExternalFilePlaced, msg_ExternalFileFinished}));
    EXPECT_FALSE(document.failed);
    EXPECT_EQ(document.body, "p { color: red }");
    EXPECT_EQ(document.charset, "utf-8");
    EXPECT_EQ(document.type, "text/css; charset=utf-8");
    EXPECT_EQ(document.index, 3);
    EXPECT_EQ(mServices.fetches, std::vector<std::string>{"http://a.test/s.css"});
}

TEST_F(ExternalFileLoaderTest, NetworkErrorDiscardsTheBodyAndFails) {
    mServices.scripts["http://a.test/gone.js"] = {Answer(404, "text/html", {"<h1>Not found</h1>"})};
    RecordingDocument document;
    ExternalFileLoader loader(&document, "http://a.test/gone.js", nullptr, 0, false, true, nullptr);
    loader.Start();
    ASSERT_TRUE(PumpUntil([&] { return document.Ended(); }));
    EXPECT_EQ(document.messages.back(), msg_ExternalFileFinished);
    EXPECT_TRUE(document.failed);
    EXPECT_FALSE(document.hadData);
    EXPECT_EQ(document.charset, "iso-8859-1");  // the document's, as the server named none
}

TEST_F(ExternalFileLoaderTest, HeadOnlyLoadSucceedsWithoutData) {
    mServices.scripts["http://a.test/h.css"] = {Answer(200, "text/css", {})};
    RecordingDocument document;
    ExternalFileLoader loader(&document, "http://a.test/h.css", nullptr, 0, true, true, "utf-8");
    loader.Start();
    ASSERT_TRUE(PumpUntil([&] { return document.Ended(); }));
    EXPECT_EQ(document.messages.back(), msg_ExternalFileFinished);
    EXPECT_FALSE(document.failed);
    EXPECT_FALSE(document.hadData);
}

TEST_F(ExternalFileLoaderTest, StoppedLoadTellsTheDocumentOnceAndIgnoresTheRest) {
    FetchStep wait;
    wait.kind = FetchStep::kWaitRelease;
    mServices.scripts["http://a.test/slow.js"] = {wait, Answer(200, "text/javascript", {"late"})};
    RecordingDocument document;
    {
        ExternalFileLoader loader(&document, "http://a.test/slow.js", nullptr, 0, false, true, nullptr);
        loader.Start();
        ASSERT_TRUE(PumpUntil([&] { return mServices.fetches.size() == 1; }));
        loader.Stop();
        EXPECT_FALSE(loader.IsRunning());
    }  // deleting a stopped loader says nothing more
    ASSERT_TRUE(PumpUntil([&] { return Download::sDownloads.Count() == 0; }));
    EXPECT_EQ(document.messages, (std::vector<MessageT>{msg_ExternalFilePlaced, msg_ExternalFileStopped}));
}

TEST(NetworkError, ShowsEachErrorOnceAndForgetsStoppedDocuments) {
    FakeLoadServices services;
    NetworkError reporter;
    reporter.Add(1, -3170, "a.test", 1);
    reporter.Add(2, -3170, "b.test", 1);  // the same error of another document: shown once
    reporter.Add(2, -3260, "b.test", 7);
    reporter.Add(3, 0, "", 0);
    reporter.Add(4, -3264, "d.test", 2);
    reporter.Remove(4);  // its document stopped before it was shown
    EXPECT_EQ(reporter.CountWaiting(), 3u);
    EXPECT_TRUE(reporter.IsIdling());
    const EventRecord idle{};
    for (int i = 0; i < 5; ++i) reporter.SpendTime(idle);
    EXPECT_EQ(services.dialogs, (std::vector<std::string>{"net 1 a.test", "net 7 -3260"}));
    EXPECT_FALSE(reporter.IsIdling());
}

// A style sheet in the cache is checked with its server when the cache says it is due, as a
// page is: the server's fresh copy replaces the stored one.
TEST_F(ExternalFileLoaderTest, ACachedSheetIsCheckedWithItsServerAsAPageIs) {
    ::RealHTTPServices http;
    SetLoadServices(&http);
    TableStores stores;
    stores.entry = std::make_unique<TableCacheEntry>();
    stores.entry->data = "p { color: blue }";
    stores.entry->type = "text/css";
    stores.entry->modified = UnixTimeToPlatformSeconds(784111777);
    SetHTTPStores(&stores);
    ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: 16\r\n\r\np { color: red }"},
                          false);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/s.css";
    RecordingDocument document;
    ExternalFileLoader loader(&document, url.c_str(), "http://127.0.0.1/page.html", 0, false, true, nullptr);
    loader.Start();
    const bool ended = PumpUntil([&] { return document.Ended(); }, 2000000);
    SetHTTPStores(nullptr);
    SetLoadServices(&mServices);
    ASSERT_TRUE(ended);
    EXPECT_EQ(document.body, "p { color: red }");
    EXPECT_NE(server.Request().find("If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n"), std::string::npos);
}
