// A site the download manager saved into a web archive opens in the program as the page it
// keeps, read from the archive once the server is gone.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "net/dlm/DLItem.h"
#include "net/load/GlobalDownloadManager.h"
#include "platform/files/FSSpec.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/XvfbBrowser.h"
#include "tests/support/Deadline.h"

namespace {

// Runs the real download manager and application object inside one test process. Both download
// preferences are static and outlive a test, so SetUp keeps their old values before pointing
// downloads at the temporary profile's folder, and TearDown puts them back, which GoogleTest runs
// even when an ASSERT has ended the test body early.
class DownloadedArchiveTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();  // this test's application object replaces the fixture's
        mSavedFolder = Preferences::sDownloadPath;
        mSavedPostProcess = Preferences::sDownloadPostProcess;
        Preferences::sDownloadPath = FSSpec(mProfile.GetPath());
        Preferences::sDownloadPostProcess = 0;
    }
    void TearDown() override {
        // The manager's list is global too: an item left in it would still be there for the next
        // test.
        GlobalDownloadManager::RemoveAll();
        Preferences::sDownloadPath = mSavedFolder;
        Preferences::sDownloadPostProcess = mSavedPostProcess;
        HeadlessUITest::TearDown();
    }
    TemporaryProfile mProfile;
    FSSpec mSavedFolder;
    UInt8 mSavedPostProcess = 0;
};

TEST_F(DownloadedArchiveTest, ASiteSavedAsAWebArchiveOpensAsItsStartPage) {
    PageLoadingScope loading;
    WindowManager::Clear();
    CPPStarterApp browser(*mEvents);
    const auto turnUntil = [&](const std::function<bool()>& inDone) {
        // Events are handled on this thread, so waiting means turning the loop here. The deadline
        // turns a condition that stays false into a failed expectation, and the last call counts a
        // change made by the final event.
        const auto end = TestDeadlineFromNow();
        while (!inDone() && std::chrono::steady_clock::now() < end) browser.ProcessNextEvent();
        return inDone();
    };
    // Declared outside the block because the server ends with it, while the address is compared at
    // the end.
    std::string start;
    {
        LoopbackPageServer server({{"/site/kept.html", "<title>Kept</title><p>kept <a href='more.html'>more</a>"},
                                   {"/site/more.html", "<title>More</title><p>more"}});
        start = server.URL("/site/kept.html");
        DLItem* item = GlobalDownloadManager::Add(-1, start.c_str(), nullptr, false);
        ASSERT_NE(item, nullptr);
        // Set between Add and Start, so the item already has its destination when it begins.
        item->destination = kDLDestArchive;
        GlobalDownloadManager::Start(GlobalDownloadManager::GetIndex(item), false);
        // A failed download ends this wait as well; the next check tells the two apart and prints
        // the item's own text.
        EXPECT_TRUE(turnUntil([&] { return item->statusCode != kDLStatusRunning; }));
        EXPECT_EQ(item->statusCode, kDLStatusDone) << item->statusText;
    }
    // The server is gone: the page comes from the archive.
    ASSERT_TRUE(browser.OpenDocument(FSSpec(mProfile.GetPath() + "/127.0.0.1.zip")));
    BrowserWindow* opened = BrowserWindow::GetTopBrowser();
    ASSERT_NE(opened, nullptr);
    // Tab and document are fetched anew on each turn, since either may be null while the page
    // loads. The title alone would not show where the page came from; the non-null web archive
    // does.
    EXPECT_TRUE(turnUntil([&] {
        Document* page = opened->GetCurrentTab() ? opened->GetCurrentTab()->GetDocument() : nullptr;
        return page != nullptr && !opened->IsBusy() && opened->GetCurrentTitle() == u"Kept" &&
               page->GetWebArchive() != nullptr;
    })) << "the archive's page was not shown";
    // The page keeps the address it was saved from, not the path of the zip file.
    EXPECT_EQ(opened->GetCurrentURL(), start);
}

}  // namespace
